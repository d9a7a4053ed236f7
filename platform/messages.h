#pragma once

#include <QString>
#include <deque>
#include <vector>

class QWidget;

namespace platform {

enum class BoxKind { Plain, Warning, Question, Report };
enum class BoxButtons { Ok, YesNoCancel };
enum class BoxAnswer { Ok, Yes, No, Cancel };

struct BoxRequest {
    BoxKind kind;
    BoxButtons buttons;
    QString caption;
    QString text;
};

// Every message box of the reader goes through the installed MessageBoxes.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual BoxAnswer show(const BoxRequest &request) = 0;
};

// Real dialogs; the default.
class QtMessageBoxes : public MessageBoxes {
public:
    BoxAnswer show(const BoxRequest &request) override;
};

// Records every box and answers from a script; when the script is empty it answers
// `fallback` (Ok for one-button boxes).
class ScriptedMessageBoxes : public MessageBoxes {
public:
    BoxAnswer show(const BoxRequest &request) override;
    std::vector<BoxRequest> boxes;
    std::deque<BoxAnswer> answers;
    BoxAnswer fallback = BoxAnswer::No;
};

// Installs `boxes` (not owned) as the seam; nullptr restores the real dialogs.
void SetMessageBoxes(MessageBoxes *boxes);
MessageBoxes &CurrentMessageBoxes();

// RAII installation for tests.
class MessageBoxScope {
public:
    explicit MessageBoxScope(MessageBoxes &boxes) { SetMessageBoxes(&boxes); }
    ~MessageBoxScope() { SetMessageBoxes(nullptr); }
    MessageBoxScope(const MessageBoxScope &) = delete;
    MessageBoxScope &operator=(const MessageBoxScope &) = delete;
};

BoxAnswer ShowBox(BoxKind kind, BoxButtons buttons, const QString &caption, const QString &text);

} // namespace platform
