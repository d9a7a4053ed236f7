#pragma once

#include <QString>
#include <QWidget>

namespace platform {

// A form: its window text (Caption) is the form's own, but the task-bar entry belongs to the
// application and shows the application title. The window system takes a top-level window's title
// for its task-bar entry, so the native title is the application title and follows it.
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr);

    const QString &Caption() const { return m_caption; }
    void SetCaption(const QString &caption) { m_caption = caption; }

    // What the window system shows for the form: the application title.
    void ShowApplicationTitle(const QString &title);

private:
    QString m_caption;
};

} // namespace platform
