/*
 * Implements the caption line's rich edit on QTextEdit. The constructor fixes a read-only,
 * centred, wrapped, borderless setup; Add and Clear change the text through the document and emit
 * onChange. keepRoomAbove sets the root frame's top margin from the font's ink height, and runs at
 * construction, on each font change, after Clear and before each Add, so the margin is set again
 * whenever the document is cleared. LineCount takes line counts from the document's own layout
 * once a page width exists, and otherwise lays each block out itself.
 */
#include "platform/ctl_richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>

#include <cmath>

namespace platform {

namespace {

// How far glyphs of the font reach above its ascent, in whole pixels: ideographs and full-width
// punctuation of a CJK face may stand a pixel taller than the ascent the face declares.
int inkAboveAscent(const QFont &font) {
    // tightBoundingRect's top is negative above the baseline. For example, a top of -14.3 against
    // an ascent of 13 gives ceil(1.29) = 2. The 0.01 keeps float noise from adding a pixel: an
    // excess of 0.005 gives ceil(-0.005) = 0.
    const QFontMetricsF metrics(font);
    const QRectF ink = metrics.tightBoundingRect(QStringLiteral("国欢第讲電《》（）ÅÉ|"));
    return std::max(0, int(std::ceil(-ink.top() - metrics.ascent() - 0.01)));
}

} // namespace

TRichEdit::TRichEdit(QWidget *parent) : QTextEdit(parent) {
    // Set on the viewport as well, since that is the widget that receives the presses.
    setAttribute(Qt::WA_NoMousePropagation);
    viewport()->setAttribute(Qt::WA_NoMousePropagation);
    setReadOnly(true);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(false);
    // A zero margin makes the 2 * margin in LineCount vanish. The wrap mode is repeated in the
    // default option because LineCount's own QTextLayout takes that option, so its fallback count
    // wraps like the control does.
    document()->setDocumentMargin(0);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
    keepRoomAbove();
}

void TRichEdit::keepRoomAbove() {
    QTextFrame *root = document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    const int room = inkAboveAscent(font());
    // Skips rewriting the frame format, and the relayout that follows it, when the room is already
    // right.
    if (format.topMargin() != room) {
        format.setTopMargin(room);
        root->setFrameFormat(format);
    }
}

void TRichEdit::changeEvent(QEvent *event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        keepRoomAbove();
}

void TRichEdit::Clear() {
    // An empty document returns without emitting, so onChange fires only on a real change.
    if (document()->isEmpty())
        return;
    clear();
    keepRoomAbove();
    emit onChange();
}

void TRichEdit::Add(const QString &line) {
    QString text = line;
    // "\r\n" is replaced first; otherwise it would become "\n\n" and add an empty line. For
    // example, "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    keepRoomAbove();
    // A cursor on the document rather than the widget, so the view's cursor and selection stay
    // put. The trailing "\n" leaves an empty last block, which LineCount discounts.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text + QLatin1Char('\n'));
    emit onChange();
}

int TRichEdit::LineCount() const {
    QTextDocument *doc = document();
    const qreal margin = doc->documentMargin();
    // Laid out by the control once it has been given its width; before that, at its own width.
    const bool laidOut = doc->pageSize().width() > 0;
    const qreal width = (laidOut ? doc->pageSize().width() : qreal(contentsRect().width())) - 2 * margin;
    int count = 0;
    int lastLength = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        int lines = 0;
        if (laidOut) {
            doc->documentLayout()->blockBoundingRect(block); // lays the block out
            lines = block.layout() ? block.layout()->lineCount() : 0;
        }
        // This runs before a page width exists or when the layout gave no lines. std::max counts
        // an empty block as one line.
        if (lines == 0) {
            QTextLayout layout(block.text(), font());
            layout.setTextOption(doc->defaultTextOption());
            layout.beginLayout();
            for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine())
                l.setLineWidth(width);
            layout.endLayout();
            lines = std::max(1, layout.lineCount());
        }
        count += lines;
        // The default is the block's characters without its separator. With a layout, the last
        // visual line's length is used instead, so a wrapped block is judged by its final line.
        lastLength = block.length() - 1;
        if (block.layout() && block.layout()->lineCount() > 0) {
            const QTextLine last = block.layout()->lineAt(block.layout()->lineCount() - 1);
            lastLength = last.textLength();
        }
    }
    // Add("a") leaves the blocks "a" and "", which gives count 2 and lastLength 0, so the result
    // is 1. An empty document gives 1 - 1 = 0.
    if (count > 0 && lastLength == 0)
        --count;
    return count;
}

// QPalette::All sets the active, inactive and disabled groups, so the colour holds when the window
// loses focus or the control is disabled. SetFontColor does the same for Text.
void TRichEdit::SetColor(const QColor &color) {
    QPalette p = palette();
    p.setColor(QPalette::All, QPalette::Base, color);
    setPalette(p);
}

void TRichEdit::SetFontColor(const QColor &color) {
    QPalette p = palette();
    p.setColor(QPalette::All, QPalette::Text, color);
    setPalette(p);
}

} // namespace platform
