#pragma once
// The widths of the list's five columns. Each column has a width of its own (150, 150,
// 200, 100, 100 at first, then whatever the user drags it to); when the list is wider
// than their sum, the two name columns share the extra width, so that a maximised window
// shows long new names instead of empty space. The own widths survive a model reset
// (clearing or filtering the list), and are what config.ini keeps. A column is never laid
// narrower than its header (with the sort arrow) and, for the state columns, their texts:
// a larger list font widens them. A double-click on a header divider fits the column
// to its contents.
#include <QObject>
#include <vector>

class QTableView;

class ListColumns : public QObject {
public:
    explicit ListColumns(QTableView& view);

    // The columns' own widths, without the shared extra width.
    std::vector<int> Widths() const { return own_; }
    // Takes widths from config.ini; missing or extra entries are ignored.
    void SetWidths(const std::vector<int>& widths);
    // Gives a column the width of its widest shown cell or its header, whichever is more.
    void FitToContents(int column);
    // The narrowest a column is laid at the list's font.
    int MinimumWidth(int column) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Lay();
    void UserResized(int column, int newSize);
    void WidenToMinimum();

    QTableView& view_;
    std::vector<int> own_;
    std::vector<int> extra_;
    bool laying_ = false;
};
