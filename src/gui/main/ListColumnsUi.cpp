#include "main/ListColumnsUi.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QFontMetrics>
#include <QTableView>
#include <algorithm>

#include "list/FileList.h"
#include "widgets/TextUi.h"

namespace {
constexpr int kColumns = 5;
constexpr int kInitialWidths[kColumns] = {150, 150, 200, 100, 100};
// The two name columns (old and new name) take the extra width.
constexpr int kStretched[2] = {0, 1};
}  // namespace

ListColumns::ListColumns(QTableView& view)
    : QObject(&view), view_(view), own_(kInitialWidths, kInitialWidths + kColumns), extra_(kColumns, 0)
{
    view_.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view_.horizontalHeader()->setStretchLastSection(false);
    view_.viewport()->installEventFilter(this);
    view_.installEventFilter(this);
    connect(view_.horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) { UserResized(column, newSize); });
    // The view's own answer to a divider's double-click sizes the shown width, from which
    // the shared extra width would then be taken off again: fit the own width instead.
    QObject::disconnect(view_.horizontalHeader(), SIGNAL(sectionHandleDoubleClicked(int)), &view_,
                        SLOT(resizeColumnToContents(int)));
    connect(view_.horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int column) { FitToContents(column); });
    // A reset model makes the header forget its sizes, which are no user's doing: lay
    // them out again afterwards.
    if (auto* model = view_.model()) {
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { laying_ = true; });
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            laying_ = false;
            Lay();
        });
    }
    Lay();
}

void ListColumns::SetWidths(const std::vector<int>& widths)
{
    for (std::size_t c = 0; c < own_.size() && c < widths.size(); ++c)
        if (widths[c] > 0)
            own_[c] = widths[c];
    Lay();
}

bool ListColumns::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_.viewport() && event->type() == QEvent::Resize)
        Lay();
    if (watched == &view_ && event->type() == QEvent::FontChange)
        WidenToMinimum();
    return QObject::eventFilter(watched, event);
}

void ListColumns::Lay()
{
    int sum = 0;
    for (const int w : own_)
        sum += w;
    const int room = view_.viewport()->width() - sum;
    std::fill(extra_.begin(), extra_.end(), 0);
    if (room > 0) {
        extra_[kStretched[0]] = room / 2;
        extra_[kStretched[1]] = room - room / 2;
    }
    laying_ = true;
    for (int c = 0; c < kColumns; ++c)
        view_.setColumnWidth(c, own_[static_cast<std::size_t>(c)] + extra_[static_cast<std::size_t>(c)]);
    laying_ = false;
}

void ListColumns::UserResized(int column, int newSize)
{
    if (laying_ || column < 0 || column >= kColumns)
        return;
    // The user dragged a border: the column's own width is what it shows less the share
    // it was given; the others keep theirs until the list's width changes.
    const auto c = static_cast<std::size_t>(column);
    own_[c] = std::max(1, newSize - extra_[c]);
}

int ListColumns::MinimumWidth(int column) const
{
    auto* header = view_.horizontalHeader();
    int width = header->sectionSizeHint(column);
    // The state columns show one of a few texts, the rename state with its icon.
    const QFontMetrics metrics(view_.font());
    const int margins = 2 * (view_.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view_) + 1) + 4;
    if (column == 3) {
        const int icon = view_.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view_) + 4;
        for (const RenameState state : {RenameState::Renamed, RenameState::RenameFailed, RenameState::Undone,
                                        RenameState::UndoFailed})
            width = std::max(width, metrics.horizontalAdvance(Utf8ToQt(TextOf(state))) + icon + margins);
    } else if (column == 4) {
        for (const TagState state : {TagState::NoFormat, TagState::NoTag})
            width = std::max(width, metrics.horizontalAdvance(Utf8ToQt(TextOf(state))) + margins);
    }
    return width;
}

void ListColumns::WidenToMinimum()
{
    for (int c = 0; c < kColumns; ++c)
        own_[static_cast<std::size_t>(c)] = std::max(own_[static_cast<std::size_t>(c)], MinimumWidth(c));
    Lay();
}

void ListColumns::FitToContents(int column)
{
    if (column < 0 || column >= kColumns)
        return;
    // sizeHintForColumn looks at the rows in view (and a sample of the rest), so a
    // million rows cost no more than a screenful.
    const auto& view = static_cast<const QAbstractItemView&>(view_);
    own_[static_cast<std::size_t>(column)] = std::max(view.sizeHintForColumn(column), MinimumWidth(column));
    Lay();
}
