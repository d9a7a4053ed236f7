/*
 * Implements TScrollBar on a horizontal QScrollBar. The constructor sets a 0–100 range with steps
 * of 1, and forwards valueChanged as onChange unless SetParams is running. SetMin, SetMax and
 * SetPosition all go through SetParams, which validates, clamps and emits at most once. The event
 * overrides limit input to the listed keys and to the left button without modifiers, drop wheel
 * and double-click events, and make a disabled bar transparent to the mouse.
 */
#include "platform/ctl_scrollbar.h"

#include "platform/exceptions.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

namespace platform {

TScrollBar::TScrollBar(QWidget *parent) : QScrollBar(Qt::Horizontal, parent) {
    setAttribute(Qt::WA_NoMousePropagation);
    setRange(0, 100);
    setValue(0);
    setSingleStep(1);
    // Track clicks and Page Up/Down move by pageStep, so they also move by one.
    setPageStep(1);
    // With tracking on, valueChanged fires at each position the thumb passes, not only on release.
    setTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
        if (!m_settingParams)
            emit onChange();
    });
}

void TScrollBar::SetParams(int32_t position, int32_t min, int32_t max) {
    // The check comes before any change, so a throw leaves range and position as they were. For
    // example, SetMin(50) with a Max of 40 throws.
    if (max < min)
        throw EInvalidOperation(
            QStringLiteral("滚动条属性值超出范围（最小值 %1，最大值 %2）").arg(min).arg(max));
    // SetParams(150, 0, 100) sets 100.
    position = std::clamp(position, min, max);
    const int32_t old = value();
    // Range and position change as one: a single change event, for the final position only.
    m_settingParams = true;
    // setRange may itself move the value; the flag silences that. For example, with position 80,
    // SetMax(50) moves the value to 50 and emits a single onChange, because 50 differs from the
    // old 80.
    if (min != minimum() || max != maximum())
        setRange(min, max);
    setValue(position);
    m_settingParams = false;
    if (value() != old)
        emit onChange();
}

void TScrollBar::SetMin(int32_t min) {
    SetParams(value(), min, maximum());
}
void TScrollBar::SetMax(int32_t max) {
    SetParams(value(), minimum(), max);
}
void TScrollBar::SetPosition(int32_t position) {
    SetParams(position, minimum(), maximum());
}

void TScrollBar::keyPressEvent(QKeyEvent *event) {
    SliderAction action = SliderNoAction;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        action = SliderSingleStepSub;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        action = SliderSingleStepAdd;
        break;
    case Qt::Key_PageUp:
        action = SliderPageStepSub;
        break;
    case Qt::Key_PageDown:
        action = SliderPageStepAdd;
        break;
    case Qt::Key_Home:
        action = SliderToMinimum;
        break;
    case Qt::Key_End:
        action = SliderToMaximum;
        break;
    default:
        // Ignored keys pass on to the parent, so keys such as Tab still work.
        event->ignore();
        return;
    }
    event->accept();
    triggerAction(action);
}

void TScrollBar::mousePressEvent(QMouseEvent *event) {
    // Other buttons are accepted and dropped, so they neither act nor reach the parent.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // Without modifiers: a shifted click would jump instead of stepping.
    QMouseEvent plain(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                      event->button(), event->buttons() & Qt::LeftButton, Qt::NoModifier,
                      event->pointingDevice());
    // The button state is masked to the left button as well, so the base class sees a plain left
    // press.
    QScrollBar::mousePressEvent(&plain);
    event->accept();
}

// Qt sends the second press of a double click as a press too.
void TScrollBar::mouseDoubleClickEvent(QMouseEvent *event) {
    event->accept();
}

void TScrollBar::mouseReleaseEvent(QMouseEvent *event) {
    // Only the left button's release reaches the base class, so another button cannot end a held
    // left press.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QScrollBar::mouseReleaseEvent(event);
}

void TScrollBar::wheelEvent(QWheelEvent *event) {
    // Accepted without scrolling, so the wheel does not reach the parent either.
    event->accept();
}

void TScrollBar::changeEvent(QEvent *event) {
    // The attribute is set before the base handles the change, so a disabled bar lets clicks fall
    // to the widget beneath it.
    if (event->type() == QEvent::EnabledChange)
        setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
    QScrollBar::changeEvent(event);
}

} // namespace platform
