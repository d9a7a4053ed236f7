/*
 * Routes every message box through one installed MessageBoxes object. ShowBox packs its arguments
 * into a BoxRequest and hands it to CurrentMessageBoxes, which returns the installed object or
 * else the built-in Qt dialogs. The Qt implementation maps the kind to an icon and the buttons to
 * a QMessageBox. The scripted one records each request and replays queued answers.
 */
#include "platform/messages.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {
QtMessageBoxes g_realBoxes;
MessageBoxes *g_boxes = nullptr;
} // namespace

BoxAnswer QtMessageBoxes::show(const BoxRequest &request) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (request.kind) {
    case BoxKind::Plain:
        icon = QMessageBox::NoIcon;
        break;
    case BoxKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case BoxKind::Question:
        icon = QMessageBox::Question;
        break;
    case BoxKind::Report:
        icon = QMessageBox::Critical;
        break;
    }
    QMessageBox box(icon, request.caption, request.text, QMessageBox::NoButton, QApplication::activeWindow());
    if (request.buttons == BoxButtons::YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setWindowModality(Qt::ApplicationModal);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return BoxAnswer::Yes;
    case QMessageBox::No:
        return BoxAnswer::No;
    case QMessageBox::Cancel:
        return BoxAnswer::Cancel;
    // Any other result, such as closing the window, counts as Cancel for a question and as Ok for
    // a one-button notice.
    default:
        return request.buttons == BoxButtons::YesNoCancel ? BoxAnswer::Cancel : BoxAnswer::Ok;
    }
}

BoxAnswer ScriptedMessageBoxes::show(const BoxRequest &request) {
    boxes.push_back(request);
    // One-button boxes answer Ok without taking an answer from the script, so queued answers are
    // used up only by questions.
    if (request.buttons == BoxButtons::Ok)
        return BoxAnswer::Ok;
    if (answers.empty())
        return fallback;
    const BoxAnswer a = answers.front();
    answers.pop_front();
    return a;
}

void SetMessageBoxes(MessageBoxes *boxes) {
    g_boxes = boxes;
}

MessageBoxes &CurrentMessageBoxes() {
    return g_boxes ? *g_boxes : g_realBoxes;
}

BoxAnswer ShowBox(BoxKind kind, BoxButtons buttons, const QString &caption, const QString &text) {
    return CurrentMessageBoxes().show({kind, buttons, caption, text});
}

} // namespace platform
