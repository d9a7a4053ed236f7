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

// The preview's player control asks its questions in the status line and answers them as the
// reader's user who terminates the failed call, so a broken lesson never stops the preview.
class StatusLineBoxes : public platform::MessageBoxes {
public:
    explicit StatusLineBoxes(QMainWindow &window) : m_window(window) {}
    platform::BoxAnswer show(const platform::BoxRequest &request) override {
        m_window.statusBar()->showMessage(request.caption + request.text.section(QLatin1Char('\n'), 0, 0));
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
    window.session().setAllowLocal(allowLocal);
    if (!movie.isEmpty() && !window.openMovie(movie)) {
        std::cerr << "swfplay: " << window.statusText().toStdString() << "\n";
        return 1;
    }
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
