#pragma once
// The main window's size on any screen, font and scale: the rule panel as tall and the
// window as large as the controls need (never below the design size 598 × 378), a first
// start that shows every column, and a saved geometry brought back onto its screen.
#include <QRect>
#include <QSize>

class QMainWindow;
class QPushButton;
class QWidget;
class QScreen;
class QTabWidget;
namespace Ui {
class MainWindow;
}

// Raises the widths the form fixes for some controls of `panel` (a digit box 38 to 58
// wide, the 清空 button at most 44) where the desktop's font needs more, so that no digit
// or caption is cut off; at the usual fonts they keep the form's widths.
void FitControlsToFont(QWidget& panel);

// A button's width for its caption at its font, with the style's margins.
int CaptionWidth(const QPushButton& button);

// The rule panel's height: its design height (130), or what its pages need at the
// desktop's font, whichever is more.
int RulePanelHeight(const QTabWidget& tabs);

// The least size of the window's own area: the design minimum, or what the menu bar,
// toolbar, rule panel, a few rows of the list and the status bar need.
QSize WindowMinimumSize(QMainWindow& window, Ui::MainWindow& ui);

// The size of the window's own area at the first start: the list's columns (`columnsWidth`
// together) side by side with their headers, ten rows, and at least `minimum`.
QSize FirstStartSize(QMainWindow& window, Ui::MainWindow& ui, int columnsWidth, QSize minimum);

// What a window manager adds around the window's own area (title bar, borders): known
// once the window is on screen, estimated from the style before.
QSize FrameAllowance(const QMainWindow& window);

// The screen a rectangle lies on most; null when it lies on none.
QScreen* ScreenOf(const QRect& rect);

// `frame` shrunk to fit into `available` and moved inside it (a larger window would open
// with its title bar or its status bar out of reach).
QRect FitInside(const QRect& frame, const QRect& available);
