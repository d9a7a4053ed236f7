#pragma once

#include <QString>
#include <deque>
#include <optional>
#include <vector>

namespace platform {

struct OpenFileRequest {
    QString caption;
    QString directory;
    QString filter;    // "Movies (*.swf);;All files (*)"
    bool save = false; // a file to write: the dialog may name a file that does not exist yet
};

// Every file-open dialog goes through the installed FileDialogs, as message boxes go through
// MessageBoxes.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // nullopt when the user cancels.
    virtual std::optional<QString> openFile(const OpenFileRequest &request) = 0;
};

// Real dialogs; the default.
class QtFileDialogs : public FileDialogs {
public:
    std::optional<QString> openFile(const OpenFileRequest &request) override;
};

// Records every request and answers from a script; an empty script cancels.
class ScriptedFileDialogs : public FileDialogs {
public:
    std::optional<QString> openFile(const OpenFileRequest &request) override;
    std::vector<OpenFileRequest> requests;
    std::deque<std::optional<QString>> answers;
};

// Installs `dialogs` (not owned) as the seam; nullptr restores the real dialogs.
void SetFileDialogs(FileDialogs *dialogs);
FileDialogs &CurrentFileDialogs();

class FileDialogScope {
public:
    explicit FileDialogScope(FileDialogs &dialogs) { SetFileDialogs(&dialogs); }
    ~FileDialogScope() { SetFileDialogs(nullptr); }
    FileDialogScope(const FileDialogScope &) = delete;
    FileDialogScope &operator=(const FileDialogScope &) = delete;
};

std::optional<QString> GetOpenFileName(const QString &caption, const QString &directory,
                                       const QString &filter);
// `directory` may end in a proposed file name.
std::optional<QString> GetSaveFileName(const QString &caption, const QString &directory,
                                       const QString &filter);

} // namespace platform
