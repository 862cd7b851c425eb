#include "main/WindowFitUi.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <algorithm>

#include "ui_MainWindow.h"

namespace {
constexpr int kDesignWidth = 598;
constexpr int kDesignHeight = 378;
constexpr int kDesignPanelHeight = 130;
// The rule panel and the list are the window's width less this margin.
constexpr int kSideMargin = 8;

// Everything above and below the rule panel and the list.
int ChromeHeight(QMainWindow& window, Ui::MainWindow& ui)
{
    int height = ui.状态条->sizeHint().height();
    if (auto* bar = window.menuWidget())
        height += bar->sizeHint().height();
    height += ui.工具条->sizeHint().height();
    return height;
}

// The list's height for its header and `rows` rows, with its frame and a horizontal
// scroll bar.
int ListHeight(QTableView& list, int rows)
{
    const int frame = 2 * list.frameWidth();
    const int header = list.horizontalHeader()->sizeHint().height();
    const int scrollBar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    return frame + header + rows * list.verticalHeader()->defaultSectionSize() + scrollBar;
}
}  // namespace

int CaptionWidth(const QPushButton& button)
{
    const QStyle* style = button.style();
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
                       style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    return button.fontMetrics().horizontalAdvance(button.text()) + 2 * margin;
}

void FitControlsToFont(QWidget& panel)
{
    for (QWidget* w : panel.findChildren<QWidget*>()) {
        // The form's own controls; the parts inside a composite control size themselves.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        // A button's hint holds the style's least width for any button (75 and more);
        // what matters here is its caption.
        const auto* button = qobject_cast<const QPushButton*>(w);
        const int needed = button ? CaptionWidth(*button) : w->minimumSizeHint().width();
        if (needed <= 0)
            continue;
        if (w->maximumWidth() < needed)
            w->setMaximumWidth(needed);
        if (w->minimumWidth() > 0 && w->minimumWidth() < needed)
            w->setMinimumWidth(needed);
    }
}

int RulePanelHeight(const QTabWidget& tabs)
{
    return std::max(kDesignPanelHeight, tabs.minimumSizeHint().height());
}

QSize WindowMinimumSize(QMainWindow& window, Ui::MainWindow& ui)
{
    const int width = ui.选择夹->minimumSizeHint().width() + kSideMargin;
    const int height = ChromeHeight(window, ui) + RulePanelHeight(*ui.选择夹) + 1 + ListHeight(*ui.显示超级列表框, 3);
    return QSize(std::max(kDesignWidth, width), std::max(kDesignHeight, height));
}

QSize FirstStartSize(QMainWindow& window, Ui::MainWindow& ui, int columnsWidth, QSize minimum)
{
    QTableView& list = *ui.显示超级列表框;
    // Room for a vertical scroll bar, so that a long list does not hide the last column.
    const int scrollBar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    const int width = columnsWidth + 2 * list.frameWidth() + scrollBar + kSideMargin;
    const int height = ChromeHeight(window, ui) + RulePanelHeight(*ui.选择夹) + 1 + ListHeight(list, 10);
    return QSize(width, height).expandedTo(minimum);
}

QSize FrameAllowance(const QMainWindow& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    if (window.isVisible() && frame != inner)
        return frame.size() - inner.size();
    const int border = 2 * window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    return QSize(border, border + window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
}

QScreen* ScreenOf(const QRect& rect)
{
    QScreen* best = nullptr;
    long long bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(rect);
        const long long area = static_cast<long long>(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

QRect FitInside(const QRect& frame, const QRect& available)
{
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    if (fitted.right() > available.right())
        fitted.moveRight(available.right());
    if (fitted.bottom() > available.bottom())
        fitted.moveBottom(available.bottom());
    if (fitted.left() < available.left())
        fitted.moveLeft(available.left());
    if (fitted.top() < available.top())
        fitted.moveTop(available.top());
    return fitted;
}
