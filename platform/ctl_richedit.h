#pragma once

#include <QTextEdit>

namespace platform {

// The platform's rich edit as the caption line uses it: read-only, centred, word-wrapped at its width,
// vertical scroll bar only while the text is taller than the control, no border.
// Lines are added with Add (a line and its line break; "\r\n", "\r" and "\n" inside start further lines).
// LineCount counts lines as laid out at the control's width: a wrapped line counts as several, and an empty
// last line (the one after the final line break) does not count.
// The change event runs whenever Clear or Add changes the text.
class TRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget *parent = nullptr);

    void Clear();
    void Add(const QString &line);
    int LineCount() const;
    // The text with "\n" between lines; after Add it ends in a line break.
    QString Text() const { return toPlainText(); }
    void SetColor(const QColor &color);
    void SetFontColor(const QColor &color);

signals:
    void onChange();

protected:
    void changeEvent(QEvent *event) override;

private:
    // Room above the first line for the font's glyphs that reach higher than its ascent, so that
    // the first line shows whole.
    void keepRoomAbove();
};

} // namespace platform
