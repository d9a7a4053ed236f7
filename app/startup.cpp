/*
 * Runs the application: initializes it, sets the title, creates Form1, schedules the test shown
 * hook for the first turn of the message loop when one is set, and runs the loop. Any exception
 * from these steps is shown by the application, an unknown one as an empty-message
 * platform::Exception; forms are destroyed and Form1 cleared afterwards on every path.
 */
#include "app/startup.h"

#include "app/koj.h"
#include "platform/application.h"

#include <QTimer>

namespace {
std::function<void()> g_creationHook;
std::function<void()> g_shownHook;

} // namespace

void SetFormCreationHookForTests(std::function<void()> hook) {
    g_creationHook = std::move(hook);
}
void RunFormCreationHook() {
    if (g_creationHook)
        g_creationHook();
}

void SetShownHookForTests(std::function<void()> hook) {
    g_shownHook = std::move(hook);
}

int TovalyMain() {
    platform::TApplication app;
    try {
        app.Initialize();
        app.SetTitle(QStringLiteral("Tovaly"));
        app.CreateForm(Form1);
        if (g_shownHook)
            QTimer::singleShot(0, [] { platform::Guarded(g_shownHook); });
        app.Run();
    } catch (const platform::Exception &e) {
        app.ShowException(e);
    } catch (...) {
        try {
            throw platform::Exception(QString());
        } catch (const platform::Exception &e) {
            app.ShowException(e);
        }
    }
    app.DestroyForms();
    Form1 = nullptr;
    return 0;
}
