#pragma once
// An edit box for numbers with up/down buttons. It stays a QLineEdit (the program
// reads and sets its text like any other box, and an empty text is allowed); the
// buttons, the arrow keys and the wheel step within [minimum, maximum].
#include <QLineEdit>

class SpinEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    void setMinimum(int v) { minimum_ = v; }
    void setMaximum(int v) { maximum_ = v; }
    void StepBy(int steps);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class QToolButton* up_;
    class QToolButton* down_;
    int minimum_ = 0;
    int maximum_ = 99;
};
