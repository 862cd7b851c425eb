#include "main/MainWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>

#include "main/AddFilesUi.h"
#include "list/AppState.h"
#include "main/FileListModelUi.h"
#include "main/HelpUi.h"
#include "main/HistoryMenuUi.h"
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
    setWindowTitle(ProgramCaption());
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
    return ConfigFilePath(state_.programFolder);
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
    ui_->显示超级列表框->resize(ui_->选择夹->width(), h - 226);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The only moment the settings are written; a failure is not reported.
    SaveSettings(state_.settings, ConfigPath());
    event->accept();
}
