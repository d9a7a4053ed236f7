#pragma once

#include <QScrollBar>
#include <cstdint>

namespace platform {

// The platform's scroll bar over QScrollBar, with the semantics the reader relies on:
// - Min, Max and Position are signed 32-bit. A Max below Min or a Min above Max raises
//   EInvalidOperation and changes nothing; a position outside the range is taken to its nearest end.
// - A new range moves the position into it; the change event runs only when the position really
//   changes, whoever changes it.
// - Small and large step 1, page size 0. Left/Up and Page Up step back, Right/Down and Page Down step
//   forward, Home goes to Min, End to Max; the arrow buttons and track clicks step and repeat while held;
//   dragging the thumb reaches every position it passes over. Only the left button acts; no context
//   menu, no wheel. A disabled scroll bar takes no input and lets the pointer through to what lies under it.
class TScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit TScrollBar(QWidget *parent = nullptr);

    int32_t Min() const { return minimum(); }
    int32_t Max() const { return maximum(); }
    int32_t Position() const { return value(); }
    void SetMin(int32_t min);
    void SetMax(int32_t max);
    void SetPosition(int32_t position);
    void SetParams(int32_t position, int32_t min, int32_t max);

signals:
    void onChange();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool m_settingParams = false;
};

} // namespace platform
