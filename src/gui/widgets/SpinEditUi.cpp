/*
 * A line edit that accepts only an optional minus sign followed by digits, and steps its number
 * with two arrow buttons drawn inside its right edge, the Up and Down keys, or the mouse wheel
 * while it has focus. Each of these inputs calls StepBy, which reads the text, adds the step,
 * clamps the result to [minimum_, maximum_] and writes it back only if it changed. resizeEvent
 * places the buttons again whenever the box changes size, and the 13-pixel right text margin keeps
 * typed text clear of them.
 */
#include "widgets/SpinEditUi.h"

#include <QToolButton>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QWheelEvent>

#include "widgets/TextUi.h"
#include "text/Numbers.h"

SpinEdit::SpinEdit(QWidget* parent) : QLineEdit(parent)
{
    // Digits with an optional sign: a typed negative number is something the rules
    // handle, so the box does not refuse it.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]*")), this));
    // Two small arrow buttons stacked at the right edge, inside the box.
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (auto* button : {up_, down_}) {
        button->setCursor(Qt::ArrowCursor);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    }
    connect(up_, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(down_, &QToolButton::clicked, this, [this] { StepBy(-1); });
    setTextMargins(0, 0, 13, 0);
}

void SpinEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    // Each button is 12 pixels wide and inset 1 pixel from the edge, and the two share the inner
    // height. For example, a height of 25 gives h = 11, so the up button is 11 high at y 1 and the
    // down button is 12 high at y 12.
    const int w = 12, h = (height() - 2) / 2;
    up_->setGeometry(width() - w - 1, 1, w, h);
    down_->setGeometry(width() - w - 1, 1 + h, w, height() - 2 - h);
}

void SpinEdit::StepBy(int steps)
{
    if (!isEnabled())
        return;
    // The sum is taken in long long, so adding a step to a large typed number cannot overflow
    // before the clamp.
    const long long current = ParseDecimal(QtToUtf8(text()));
    long long next = current + steps;
    if (next < minimum_)
        next = minimum_;
    if (next > maximum_)
        next = maximum_;
    const QString value = QString::number(next);
    // Stepping up from "99" with maximum 99 clamps back to 99, so the text is left as it is.
    if (value != text())
        setText(value);
}

void SpinEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up) {
        StepBy(1);
        return;
    }
    if (event->key() == Qt::Key_Down) {
        StepBy(-1);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SpinEdit::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // Only a focused box takes the wheel, so scrolling over an unfocused one goes to the base
    // class. Each event moves exactly one step, whatever the size of the delta.
    if (delta != 0 && hasFocus()) {
        StepBy(delta > 0 ? 1 : -1);
        event->accept();
        return;
    }
    QLineEdit::wheelEvent(event);
}
