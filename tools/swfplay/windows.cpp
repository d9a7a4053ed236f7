#include "tools/swfplay/windows.h"

#include "platform/messages.h"
#include "tools/swfplay/lessonpreview.h"
#include "tools/swfplay/moviesession.h"
#include "tools/swfplay/playerwindow.h"

#include <QApplication>
#include <QStatusBar>

#include <iostream>

namespace swfplay {

namespace {

// The preview's player control asks its questions in the status line (of the preview in front,
// when the player window opened it) and answers them as the reader's user who terminates the
// failed call, so a broken lesson never stops the preview.
class StatusLineBoxes : public platform::MessageBoxes {
public:
    explicit StatusLineBoxes(QMainWindow &window) : m_window(window) {}
    platform::BoxAnswer show(const platform::BoxRequest &request) override {
        auto *active = qobject_cast<QMainWindow *>(QApplication::activeWindow());
        (active ? *active : m_window)
            .statusBar()
            ->showMessage(request.caption + request.text.section(QLatin1Char('\n'), 0, 0));
        return request.buttons == platform::BoxButtons::YesNoCancel ? platform::BoxAnswer::Yes
                                                                    : platform::BoxAnswer::Ok;
    }

private:
    QMainWindow &m_window;
};

} // namespace

int runPlayerWindow(int &argc, char **argv, const QString &movie, StageChoice stage, QSize area,
                    bool allowLocal) {
    QApplication app(argc, argv);
    PlayerWindow window;
    StatusLineBoxes boxes(window);
    platform::MessageBoxScope scope(boxes);
    window.session().setAllowLocal(allowLocal);
    // A file that cannot be opened (as the desktop entry names it) leaves the window open with
    // the reason on the stage.
    if (!movie.isEmpty() && !window.openFromCommandLine(movie))
        std::cerr << "swfplay: " << window.statusText().toStdString() << "\n";
    else if (!window.session().damage().isEmpty())
        std::cerr << "swfplay: " << movie.toStdString()
                  << ": warning: " << window.session().damage().toStdString() << "\n";
    if (stage == StageChoice::Native)
        window.setZoom(Zoom::Actual);
    window.show();
    if (stage == StageChoice::Sized)
        window.setStageArea(area);
    return app.exec();
}

int runLessonPreview(int &argc, char **argv, const QString &file) {
    QApplication app(argc, argv);
    LessonPreview preview;
    StatusLineBoxes boxes(preview);
    platform::MessageBoxScope scope(boxes);
    preview.open(file);
    preview.show();
    return app.exec();
}

} // namespace swfplay
