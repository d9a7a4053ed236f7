// swfplay's two windows, started from its command line.
#pragma once

#include <QString>

namespace swfplay {

// The player window, with `movie` opened when given. 1 when that movie cannot be opened.
int runPlayerWindow(int &argc, char **argv, const QString &movie);
// The lesson preview of `file`, a SWF movie or a lesson container.
int runLessonPreview(int &argc, char **argv, const QString &file);

} // namespace swfplay
