/*
 * Holds the process-wide application object and the exception guard. The first TApplication
 * constructed becomes Application. Initialize creates a QApplication that runs every event through
 * Guarded, unless one already exists. CreateForm hands forms to adoptForm, and Run centres and
 * shows the main form and enters the event loop. Destruction drops the forms before Application is
 * cleared, and Guarded reports escaping exceptions through Application's message box when one
 * exists.
 */
#include "platform/application.h"

#include "platform/forms.h"

#include <QApplication>
#include <QScreen>
#include <cstdlib>

namespace platform {

TApplication *Application = nullptr;

namespace {

// Backstop: an exception escaping an event handler never crosses Qt's event loop.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    // Event delivery runs inside Guarded, so an exception leaves result false and is reported
    // instead of propagating.
    bool notify(QObject *receiver, QEvent *event) override {
        bool result = false;
        Guarded([&] { result = QApplication::notify(receiver, event); });
        return result;
    }
};

// QApplication keeps referring to argc and argv for its whole life, so they live in static
// storage.
int g_argc = 1;
char g_arg0[] = "tovaly";
char *g_argv[] = {g_arg0, nullptr};
bool g_heapExhausted = false;

} // namespace

TApplication::TApplication() {
    // Later instances never replace the first one.
    if (!Application)
        Application = this;
}

TApplication::~TApplication() {
    // The forms are destroyed while Application still points here, so their destruction handlers
    // can still report.
    DestroyForms();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize() {
    if (!QApplication::instance()) {
        m_ownedApp = std::make_unique<GuardedApplication>(g_argc, g_argv);
        // Desktops match the window to its desktop entry by this name.
        QGuiApplication::setDesktopFileName(QCoreApplication::applicationName());
    }
}

void TApplication::SetTitle(const QString &title) {
    m_title = title;
    if (!QApplication::instance())
        return;
    // Without a QApplication the title is only stored; otherwise every top-level TForm shows it.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TForm *>(w))
            form->ShowApplicationTitle(title);
}

void TApplication::adoptForm(std::unique_ptr<QWidget> form) {
    // Later forms become separate windows parented to the main form, so Qt destroys them with it.
    if (!m_mainForm)
        m_mainForm = std::move(form);
    else
        form.release()->setParent(m_mainForm.get(), Qt::Window);
}

void TApplication::Run() {
    if (!m_mainForm)
        return;
    QWidget *form = m_mainForm.get();
    // Closing the main form ends exec.
    form->setAttribute(Qt::WA_QuitOnClose, true);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // With 1920x1040 available, QRect::center is (959, 519), so an 800x600 form lands at (559,
        // 219).
        form->move(avail.center() - QPoint(form->width() / 2, form->height() / 2));
    }
    form->show();
    // The shown main form takes the keyboard, also where no window manager activates it.
    form->activateWindow();
    QApplication::exec();
}

void TApplication::DestroyForms() {
    m_mainForm.reset();
}

void TApplication::ShowException(const Exception &e) {
    ShowBox(BoxKind::Report, BoxButtons::Ok, m_title, e.Message());
}

void TApplication::MessageBox(const QString &text) {
    ShowBox(BoxKind::Plain, BoxButtons::Ok, m_title, text);
}

void Guarded(const std::function<void()> &f) noexcept {
    // Exception is caught first; anything else is reported with an empty message, and with no
    // Application the exception is swallowed unreported.
    try {
        f();
    } catch (const Exception &e) {
        if (Application)
            Application->ShowException(e);
    } catch (...) {
        if (Application)
            Application->ShowException(Exception(QString()));
    }
}

void *GetMem(size_t size) {
    // While the test flag is set, every request returns null without touching the heap.
    return g_heapExhausted ? nullptr : std::malloc(size);
}
void FreeMem(void *p) {
    std::free(p);
}
void SetHeapExhaustedForTests(bool exhausted) {
    g_heapExhausted = exhausted;
}

} // namespace platform
