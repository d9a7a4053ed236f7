#pragma once

#include "platform/exceptions.h"
#include "platform/messages.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QApplication;

namespace platform {

// The application object: title, main form, message loop and the default exception report.
class TApplication {
public:
    TApplication();
    ~TApplication();

    // Prepares the GUI; takes no command-line arguments.
    void Initialize();
    // The title of message boxes and of the task-bar entry of every form.
    void SetTitle(const QString &title);
    const QString &Title() const { return m_title; }

    // Creates a form of type T; the first one becomes the main form. Owned by the application.
    template <class T> void CreateForm(T *&ref) {
        auto form = std::make_unique<T>();
        ref = form.get();
        adoptForm(std::move(form));
    }
    QWidget *MainForm() const { return m_mainForm.get(); }

    // Shows the main form and runs the message loop until it closes.
    void Run();
    // Destroys the forms (the main form's destruction handler runs).
    void DestroyForms();

    // The default report: a message box with the message and the title as caption.
    void ShowException(const Exception &e);
    // Plain message box with one OK button and the title as caption.
    void MessageBox(const QString &text);

private:
    void adoptForm(std::unique_ptr<QWidget> form);

    QString m_title;
    std::unique_ptr<QApplication> m_ownedApp;
    std::unique_ptr<QWidget> m_mainForm;
};

extern TApplication *Application;

// Runs f; anything escaping it reaches the default report (non-Exception: an empty report).
void Guarded(const std::function<void()> &f) noexcept;

// Connects a signal to a handler through the guard.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection ConnectGuarded(Sender *sender, Signal signal, QObject *context, Handler handler) {
    return QObject::connect(sender, signal, context,
                            [handler](auto &&...args) { Guarded([&] { handler(args...); }); });
}

// Heap allocation that a test can make fail.
void *GetMem(size_t size);
void FreeMem(void *p);
void SetHeapExhaustedForTests(bool exhausted);

} // namespace platform
