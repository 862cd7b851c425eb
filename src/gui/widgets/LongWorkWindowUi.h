#pragma once
// The window of a long command (adding a large folder, renaming many files): "正在加入
// 120,000 / 1,000,000", a bar with the percentage and a 取消 button. It is modal while it
// shows, so the user's input reaches only it while the command handles events between its
// steps; 取消 asks the command to stop (BatchCancel), which it does at its next safe point.
#include <QDialog>
#include <QElapsedTimer>

#include "rename/BatchProgress.h"

class QLabel;
class QProgressBar;
class QPushButton;

class LongWorkWindow : public QDialog {
    Q_OBJECT
public:
    // `verb`: what the count counts, such as "正在加入" or "正在更名".
    LongWorkWindow(QWidget* parent, const QString& verb);

    // Shows the count (done of total) and the percentage, shows the window when it is not
    // yet on the screen, and handles the events that wait (a click on 取消). The text is
    // rewritten at most every 50 ms and the events handled at most every 10 ms, except for
    // the first and the last count.
    void ShowCount(std::size_t done, std::size_t total);
    const BatchCancel& cancel() const { return cancel_; }
    bool cancelRequested() const { return cancel_.Requested(); }

    // "正在加入 120,000 / 1,000,000".
    static QString CountText(const QString& verb, std::size_t done, std::size_t total);

Q_SIGNALS:
    // A count was given (the window's events are handled at most every 10 ms).
    void countShown(qulonglong done, qulonglong total);

protected:
    // Closing the window (Esc, the title bar) is a 取消 too.
    void reject() override;

private:
    QString verb_;
    QLabel* text_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    BatchCancel cancel_;
    QElapsedTimer sinceText_;
    QElapsedTimer sinceEvents_;
};
