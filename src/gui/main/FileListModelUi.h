#pragma once
// The list view's model: rows are the FileList's rows, the five columns show the old
// name, the shown new name, the folder, the rename state (with its icon) and the tag
// state. The cells live in plain arrays of the FileList; this class only tells the view
// which block changed, so 100,000 rows stay cheap.
#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>

#include "list/FileList.h"

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { OldName = 0, NewName = 1, Folder = 2, RenameState = 3, TagState = 4 };

    explicit FileListModel(FileList& files, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The view's own row count, which trails the FileList while rows are being added.
    int shownRows() const { return shownRows_; }
    // Shows FileList rows [shownRows(), newCount) as one block.
    void ShowAppendedRows(int newCount);
    // Tells the view that a column changed over rows first..last.
    void CellsChanged(int first, int last, int column);
    // Tells the view that whole rows first..last changed (rows moved among them).
    void RowsChanged(int first, int last);
    // The text colour of a new name that the rename would not apply (its tool tip says why).
    void SetMarkColour(const QColor& colour) { markColour_ = colour; }
    QColor markColour() const { return markColour_; }

    // Wraps a change that rewrites the row set (removal, clearing): the view is told once.
    void BeginRowsRewrite();
    void EndRowsRewrite();

private:
    FileList& files_;
    int shownRows_ = 0;
    QIcon okIcon_;
    QIcon failedIcon_;
    QColor markColour_{150, 0, 0};
};

// A text colour for marked new names that stands out from both the list's text colour and
// its background, whatever colours the user chose: a red when one reads well on the
// background and differs from the text colour, else the best of a few other colours.
QColor MarkColourFor(const QColor& background, const QColor& text);
// The contrast ratio of two colours (1 to 21), from their relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);
// How far apart two colours look, as a distance in RGB weighted for the eye (0 to about 765).
double ColourDistance(const QColor& a, const QColor& b);

// The tool tip of a row whose file keeps, or whose new name takes, the name that other
// rows' new names collide with: "第 3、4 行的新文件名与此相同"; empty when no row collides
// with it.
std::string CollidingRowsText(const FileList& files, int row);
