// The trace() panel: one line per call, the newest at the bottom, a bounded history.
#pragma once

#include <QPlainTextEdit>

namespace swfplay {

class TracePanel : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TracePanel(QWidget *parent = nullptr);
    void addLine(const QString &line);
};

} // namespace swfplay
