#pragma once
// The date tab (日期命名): a pattern box with its echo, one button per token, ready-made
// patterns, the date source and the clock correction. It keeps the cache of what was read
// from each file, so that a keystroke does not read unchanged files again.
#include "main/RulePage.h"
#include "media/DateCache.h"

class QComboBox;
class QLineEdit;

class DatePage : public RulePage {
    Q_OBJECT
public:
    explicit DatePage(QWidget* parent = nullptr);

    Rule ReadRule() const override;
    void ShowRule(const Rule& rule) override;

    DateCache& cache() { return cache_; }

private:
    void PatternChanged(const QString& text);
    void ShiftChanged(const QString& text);
    void ShowShiftValidity(const QString& text);

    QLineEdit* pattern_ = nullptr;
    QLineEdit* echo_ = nullptr;
    QComboBox* schemes_ = nullptr;
    QComboBox* source_ = nullptr;
    QLineEdit* shift_ = nullptr;
    DateCache cache_;
};
