// swfplay's two windows, started from its command line.
#pragma once

#include <QSize>
#include <QString>

namespace swfplay {

// How the window first shows the stage: fitted, fitted into an area of a given size, or at 100 %.
enum class StageChoice { Default, Sized, Native };

// The player window, with `movie` opened when given; when it cannot be opened the window says
// why (and so does standard error).
int runPlayerWindow(int &argc, char **argv, const QString &movie, StageChoice stage = StageChoice::Default,
                    QSize area = {}, bool allowLocal = false);
// The lesson preview of `file`, a SWF movie or a lesson container.
int runLessonPreview(int &argc, char **argv, const QString &file);

} // namespace swfplay
