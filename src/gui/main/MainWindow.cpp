#include "main/MainWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QResizeEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>

#include "main/AddFilesUi.h"
#include "session/AppState.h"
#include "main/FileListModelUi.h"
#include "main/HelpUi.h"
#include "main/HistoryMenuUi.h"
#include "main/ListColumnsUi.h"
#include "main/ListViewUi.h"
#include "main/ToolbarUi.h"
#include "main/RulePanelUi.h"
#include "main/ApplySettingsUi.h"
#include "settings/SettingsFile.h"
#include "main/TagTabUi.h"
#include "ui_MainWindow.h"

namespace {
constexpr int kMinWidth = 598;
constexpr int kMinHeight = 378;
}  // namespace

MainWindow::MainWindow(AppState& state, Prompts& prompts, QWidget* parent)
    : QMainWindow(parent), state_(state), prompts_(prompts), ui_(std::make_unique<Ui::MainWindow>())
{
    ui_->setupUi(this);

    // The fourth top-level menu only serves as the list's context menu.
    ui_->右键菜单->menuAction()->setVisible(false);

    const int widths[3] = {80, 247, 80};
    const char* const initial[3] = {"文件个数", "进度", "自动预览"};
    for (int i = 0; i < 3; ++i) {
        panes_[i] = new QLabel(QString::fromUtf8(initial[i]), ui_->状态条);
        panes_[i]->setObjectName(QStringLiteral("状态条面板%1").arg(i));
        panes_[i]->setMinimumWidth(widths[i]);
        if (i < 2)
            panes_[i]->setMaximumWidth(widths[i]);
        ui_->状态条->addWidget(panes_[i], i == 2 ? 1 : 0);
    }

    const QStyle::StandardPixmap pictures[8] = {
        QStyle::SP_DirOpenIcon, QStyle::SP_FileIcon, QStyle::SP_CustomBase, QStyle::SP_ArrowBack,
        QStyle::SP_FileDialogContentsView, QStyle::SP_DialogApplyButton, QStyle::SP_CustomBase,
        QStyle::SP_DialogHelpButton};
    for (int i = 0; i < 8; ++i)
        if (auto* button = toolbarButton(i))
            button->setIcon(style()->standardIcon(pictures[i]));

    model_ = new FileListModel(state_.files, this);
    SetUpListView(*this);
    columns_ = new ListColumns(*ui_->显示超级列表框);
    ui_->centralwidget->installEventFilter(this);

    // Creation steps: settings, toolbar, rule panel, genre table, drop target, caption.
    LoadSettings(state_.settings, ConfigPath());
    ::ApplySettings(*this);
    SetToolbarEnabled(3, false);
    SetToolbarEnabled(4, false);
    SetToolbarEnabled(5, false);
    ConnectRulePanel(*this);
    ConnectTagTab(*this);
    ConnectAdders(*this);
    ConnectToolbar(*this);
    ConnectHelp(*this);
    ConnectSettingsMenu(*this);
    ConnectHistoryMenu(*this);
    connect(ui_->退出动作, &QAction::triggered, this, &QWidget::close);
    // Ctrl+X as the menu says, and Ctrl+Q, the quit key of Linux desktops.
    ui_->退出动作->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_Q)});
    setWindowTitle(ProgramCaption());
    RestoreLayout();
}

void MainWindow::RestoreLayout()
{
    const WindowLayout layout = LoadWindowLayout(ConfigPath());
    columns_->SetWidths(layout.columnWidths);
    if (!layout.hasGeometry)
        return;
    // Size of the window's own area, position of its frame's corner: resize() and move()
    // take them so on every platform (X11 would place a client position too low by the
    // title bar's height).
    const QSize size = QSize(layout.width, layout.height).expandedTo(QSize(kMinWidth, kMinHeight));
    resize(size);
    // A position on a screen that is no longer there is dropped; the size stays.
    const QRect placed(QPoint(layout.left, layout.top), size);
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(placed)) {
            move(placed.topLeft());
            break;
        }
    }
    if (layout.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

MainWindow::~MainWindow() = default;

QTableView* MainWindow::listView()
{
    return ui_->显示超级列表框;
}

QLabel* MainWindow::statusPane(int index)
{
    return panes_[index];
}

QAction* MainWindow::toolbarButton(int index)
{
    switch (index) {
    case 0: return ui_->工具条按钮0;
    case 1: return ui_->工具条按钮1;
    case 3: return ui_->工具条按钮3;
    case 4: return ui_->工具条按钮4;
    case 5: return ui_->工具条按钮5;
    case 7: return ui_->工具条按钮7;
    default: return nullptr;
    }
}

void MainWindow::SetToolbarEnabled(int index, bool enabled)
{
    if (auto* button = toolbarButton(index))
        button->setEnabled(enabled);
}

std::string MainWindow::ConfigPath() const
{
    return ConfigFilePath(state_.SettingsFolder());
}

void MainWindow::EditRows(const std::function<void(AppState&)>& edit)
{
    model_->BeginRowsRewrite();
    edit(state_);
    model_->EndRowsRewrite();
    RefreshStatusBar(*this);
    if (state_.files.count() == 0) {
        SetToolbarEnabled(5, false);
        SetToolbarEnabled(4, false);
    }
    RowsRemoved(*this);
}

void MainWindow::ApplySettings()
{
    ::ApplySettings(*this);
}

void MainWindow::ForgetCachedTags(const std::string& path)
{
    ::ForgetCachedTags(*this, path);
}

void MainWindow::ReleaseTagWatches()
{
    ::ReleaseTagWatches(*this);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    int w = width(), h = height();
    if (w < kMinWidth && h < kMinHeight) {
        w = kMinWidth;
        h = kMinHeight;
    } else if (h < kMinHeight) {
        h = kMinHeight;
    } else if (w < kMinWidth) {
        w = kMinWidth;
    }
    if (w != width() || h != height())
        resize(w, h);
    ui_->选择夹->resize(w - 8, ui_->选择夹->height());
    FitListToCentralArea();
}

void MainWindow::FitListToCentralArea()
{
    // The list reaches down to the status bar. (A fixed "height − 226" assumed a menu bar
    // outside the window's own area and left a blank strip here.)
    auto* list = ui_->显示超级列表框;
    list->resize(ui_->选择夹->width(), std::max(0, ui_->centralwidget->height() - list->y()));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->centralwidget && event->type() == QEvent::Resize)
        FitListToCentralArea();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The only moment the settings are written; a failure is not reported and nothing
    // may escape from here.
    WindowLayout layout;
    const QRect normal = normalGeometry();
    const QPoint frameOffset = geometry().topLeft() - frameGeometry().topLeft();
    layout.hasGeometry = normal.isValid();
    layout.left = normal.x() - frameOffset.x();
    layout.top = normal.y() - frameOffset.y();
    layout.width = normal.width();
    layout.height = normal.height();
    layout.maximized = isMaximized();
    layout.columnWidths = columns_->Widths();
    SaveSettings(state_.settings, ConfigPath(), &layout);
    event->accept();
}
