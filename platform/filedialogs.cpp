/*
 * Routes file dialogs through a replaceable FileDialogs object. GetOpenFileName and
 * GetSaveFileName build a request and hand it to CurrentFileDialogs, which gives the installed
 * object or, when none is installed, a static QtFileDialogs.
 */
#include "platform/filedialogs.h"

#include <QApplication>
#include <QFileDialog>

namespace platform {

namespace {
// g_realDialogs is the fallback; g_dialogs is not owned, and nullptr selects the fallback.
QtFileDialogs g_realDialogs;
FileDialogs *g_dialogs = nullptr;
} // namespace

std::optional<QString> QtFileDialogs::openFile(const OpenFileRequest &request) {
    const QString path = request.save
                             ? QFileDialog::getSaveFileName(QApplication::activeWindow(), request.caption,
                                                            request.directory, request.filter)
                             : QFileDialog::getOpenFileName(QApplication::activeWindow(), request.caption,
                                                            request.directory, request.filter);
    // QFileDialog returns an empty path on cancel, which maps to nullopt.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> ScriptedFileDialogs::openFile(const OpenFileRequest &request) {
    // A request is recorded even when it is then cancelled. Answers are used front first, and an
    // answer that is itself nullopt scripts a cancel.
    requests.push_back(request);
    if (answers.empty())
        return std::nullopt;
    std::optional<QString> a = answers.front();
    answers.pop_front();
    return a;
}

void SetFileDialogs(FileDialogs *dialogs) {
    g_dialogs = dialogs;
}

FileDialogs &CurrentFileDialogs() {
    return g_dialogs ? *g_dialogs : g_realDialogs;
}

std::optional<QString> GetOpenFileName(const QString &caption, const QString &directory,
                                       const QString &filter) {
    return CurrentFileDialogs().openFile({caption, directory, filter});
}

std::optional<QString> GetSaveFileName(const QString &caption, const QString &directory,
                                       const QString &filter) {
    // Aggregate order gives caption, directory, filter, and then save = true.
    return CurrentFileDialogs().openFile({caption, directory, filter, true});
}

} // namespace platform
