/*
 * A read-only fixed-width view where each addLine appends one block; at 10000 blocks
 * QPlainTextEdit drops the oldest from the top.
 */
#include "tools/swfplay/tracepanel.h"

#include <QFontDatabase>

namespace swfplay {

TracePanel::TracePanel(QWidget *parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("trace"));
    setReadOnly(true);
    setMaximumBlockCount(10000);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setPlaceholderText(tr("trace() output appears here"));
}

void TracePanel::addLine(const QString &line) {
    appendPlainText(line);
}

} // namespace swfplay
