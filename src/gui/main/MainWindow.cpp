#include "main/MainWindow.h"

#include <QCloseEvent>
#include <algorithm>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QResizeEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>

#include "main/Actions.h"
#include "main/ApplySettingsUi.h"
#include "main/ChainPage.h"
#include "main/ChinesePage.h"
#include "main/DatePage.h"
#include "main/HelpUi.h"
#include "main/HistoryMenuUi.h"
#include "main/ListColumnsUi.h"
#include "main/ListController.h"
#include "main/PreviewDriver.h"
#include "main/RuleMemoryUi.h"
#include "main/RulePanel.h"
#include "main/TagTab.h"
#include "main/WindowFitUi.h"
#include "main/WindowParts.h"
#include "session/AppState.h"
#include "settings/SettingsFile.h"
#include "ui_MainWindow.h"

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
        // The count pane holds a million files at any desktop font.
        const int width = i == 0 ? std::max(widths[i], panes_[i]->fontMetrics().horizontalAdvance(
                                                           QString::fromUtf8("1000000个文件")) + 8)
                                 : widths[i];
        panes_[i]->setMinimumWidth(width);
        if (i < 2)
            panes_[i]->setMaximumWidth(width);
        ui_->状态条->addWidget(panes_[i], i == 2 ? 1 : 0);
    }

    const std::pair<QAction*, QStyle::StandardPixmap> pictures[] = {
        {ui_->工具条按钮0, QStyle::SP_DirOpenIcon},
        {ui_->工具条按钮1, QStyle::SP_FileIcon},
        {ui_->工具条按钮3, QStyle::SP_ArrowBack},
        {ui_->工具条按钮4, QStyle::SP_FileDialogContentsView},
        {ui_->工具条按钮5, QStyle::SP_DialogApplyButton},
        {ui_->工具条按钮7, QStyle::SP_DialogHelpButton}};
    for (const auto& [button, picture] : pictures)
        button->setIcon(style()->standardIcon(picture));

    auto pane = [this](StatusPane which) { return panes_[static_cast<int>(which)]; };
    list_ = new ListController(*ui_, *this, pane(StatusPane::Count), pane(StatusPane::Progress),
                               pane(StatusPane::AutoPreview), this);
    ui_->centralwidget->installEventFilter(this);

    // Creation steps: settings, the controllers, their wiring, the menus, the caption.
    LoadSettings(state_.settings, ConfigPath());
    rulePanel_ = new RulePanel(*ui_, state_, this);
    auto* chainPage = new ChainPage(*this);
    rulePanel_->AddChainPage(chainPage, QString::fromUtf8("组合规则"));
    rulePanel_->AddPage(new ChinesePage, QString::fromUtf8("中文转换"));
    tagTab_ = new TagTab(*ui_, state_, this);
    preview_ = new PreviewDriver(state_, *rulePanel_, *tagTab_, *list_, this);
    auto* datePage = new DatePage;
    rulePanel_->AddPage(datePage, QString::fromUtf8(DateNamingOptions::Kind().tabCaption));
    preview_->UseDateCache(&datePage->cache());
    actions_ = new Actions(*ui_, *this, *list_, *preview_, pane(StatusPane::Progress), this);
    ApplySettings();

    connect(rulePanel_, &RulePanel::ruleChanged, preview_, &PreviewDriver::RuleEdited);
    connect(tagTab_, &TagTab::ruleChanged, preview_, &PreviewDriver::RuleEdited);
    connect(preview_, &PreviewDriver::namesAwaitPreview, actions_, &Actions::ShowPreviewHint);
    connect(preview_, &PreviewDriver::previewRan, actions_, &Actions::PreviewShown);
    connect(preview_, &PreviewDriver::conflictsCounted, actions_, &Actions::ShowConflicts);
    connect(tagTab_, &TagTab::codePageChanged, preview_, [this] { preview_->Run(false); });
    connect(list_, &ListController::rowsAdded, preview_, [this] { preview_->Run(false); });
    connect(list_, &ListController::rowsRemoved, preview_, &PreviewDriver::RowsRemoved);
    connect(list_, &ListController::tagsRewritten, preview_, [this] { preview_->Run(false); });
    connect(list_, &ListController::rowsChanged, actions_, &Actions::UpdateActions);
    connect(list_, &ListController::rowsChanged, actions_, [this] {
        if (state_.files.count() == 0)
            actions_->ShowConflicts(0);
    });
    connect(preview_, &PreviewDriver::previewRan, this, &MainWindow::previewRan);

    ConnectHelp(*ui_, *this, this);
    ConnectSettingsMenu(*ui_, *this);
    ConnectHistoryMenu(*ui_, *this);
    ConnectPresetMenu(chainPage);
    connect(ui_->退出动作, &QAction::triggered, this, &QWidget::close);
    // Ctrl+X as the menu says, and Ctrl+Q, the quit key of Linux desktops.
    ui_->退出动作->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_Q)});
    setWindowTitle(ProgramCaption());
    RestoreLayout();
    ShowRuleMemory(*ui_->选择夹, LoadRuleMemory(ConfigPath(), RuleMemoryNames(*ui_->选择夹)));
}

// 导入预设… and 导出预设… in the 文件 menu, before its exit item.
void MainWindow::ConnectPresetMenu(ChainPage* chainPage)
{
    auto* import = new QAction(QString::fromUtf8("导入预设…"), this);
    import->setObjectName(QStringLiteral("导入预设动作"));
    auto* exportPreset = new QAction(QString::fromUtf8("导出预设…"), this);
    exportPreset->setObjectName(QStringLiteral("导出预设动作"));
    ui_->文件菜单->insertActions(ui_->退出动作, {import, exportPreset});
    ui_->文件菜单->insertSeparator(ui_->退出动作);
    connect(import, &QAction::triggered, chainPage, &ChainPage::ImportPresets);
    connect(exportPreset, &QAction::triggered, chainPage, &ChainPage::ExportPreset);
}

void MainWindow::RestoreLayout()
{
    const WindowLayout layout = LoadWindowLayout(ConfigPath());
    list_->columns().SetWidths(layout.columnWidths);
    const QSize allowance = FrameAllowance(*this);
    if (!layout.hasGeometry) {
        // The first start: every column and its header in view, on the screen it opens on.
        int columns = 0;
        for (const int w : list_->columns().Widths())
            columns += w;
        const QScreen* screen = QGuiApplication::primaryScreen();
        QSize size = FirstStartSize(*this, *ui_, columns, minimum_);
        if (screen)
            size = size.boundedTo(screen->availableGeometry().size() - allowance).expandedTo(minimum_);
        resize(size);
        return;
    }
    // Size of the window's own area, position of its frame's corner: resize() and move()
    // take them so on every platform (X11 would place a client position too low by the
    // title bar's height).
    const QSize size = QSize(layout.width, layout.height).expandedTo(minimum_);
    // A saved geometry comes back inside the screen it lies on (one saved at another scale
    // or on a larger monitor would reach beyond it); on a screen that is no longer there,
    // the position is dropped and the size fitted to the primary screen.
    const QRect frame(QPoint(layout.left, layout.top), size + allowance);
    const QScreen* screen = ScreenOf(frame);
    const QScreen* target = screen ? screen : QGuiApplication::primaryScreen();
    if (!target) {
        resize(size);
    } else {
        const QRect fitted = FitInside(frame, target->availableGeometry());
        resize((fitted.size() - allowance).expandedTo(minimum_));
        if (screen)
            move(fitted.topLeft());
    }
    if (layout.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

MainWindow::~MainWindow() = default;

std::string MainWindow::ConfigPath() const
{
    return ConfigFilePath(state_.SettingsFolder());
}

void MainWindow::EditRows(const std::function<void(AppState&)>& edit)
{
    list_->EditRows(edit);
}

void MainWindow::ApplySettings()
{
    ApplyListLooks(*ui_, list_->model(), state_.settings);
    UpdateMinimumSize();
    tagTab_->ShowCodePage();
    list_->ShowAddOptions();
    preview_->Run(false);
    list_->RefreshStatusBar();
}

void MainWindow::ForgetCachedTags(const std::string& path)
{
    tagTab_->ForgetCachedTags(path);
}

void MainWindow::ReleaseTagWatches()
{
    tagTab_->ReleaseTagWatches();
}

void MainWindow::UpdateMinimumSize()
{
    FitControlsToFont(*ui_->选择夹);
    minimum_ = WindowMinimumSize(*this, *ui_);
    setMinimumSize(minimum_);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    const int minW = minimum_.width(), minH = minimum_.height();
    int w = width(), h = height();
    if (w < minW && h < minH) {
        w = minW;
        h = minH;
    } else if (h < minH) {
        h = minH;
    } else if (w < minW) {
        w = minW;
    }
    if (w != width() || h != height())
        resize(w, h);
    // The rule panel is as tall as its pages need at the desktop's font; the list starts
    // below it.
    ui_->选择夹->resize(w - 8, RulePanelHeight(*ui_->选择夹));
    ui_->显示超级列表框->move(ui_->显示超级列表框->x(), ui_->选择夹->y() + ui_->选择夹->height() + 1);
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
    layout.columnWidths = list_->columns().Widths();
    const RuleMemory rules = ReadRuleMemory(*ui_->选择夹);
    SaveSettings(state_.settings, ConfigPath(), &layout, SystemFileOps(), &rules);
    event->accept();
}
