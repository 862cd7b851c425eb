// The list's adders: a chosen folder, the multi-select open dialog, drops onto the window
// and the paths named on the command line.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>

#include "main/FileListModelUi.h"
#include "main/ListController.h"
#include "rename/BatchProgress.h"
#include "session/AppState.h"
#include "session/FolderListing.h"
#include "session/FolderTree.h"
#include "platform/FileSystem.h"
#include "widgets/LongWorkWindowUi.h"
#include "widgets/Prompts.h"
#include "widgets/TextUi.h"
#include "widgets/WaitCursorUi.h"
#include "widgets/WindowHost.h"
#include "ui_MainWindow.h"

namespace {

std::string PathBytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The drop target: accepts files and folders dropped anywhere on the main window. The
// paths are taken from the raw URI list, so names that are not valid UTF-8 keep their
// bytes.
class DropTarget : public QObject {
public:
    explicit DropTarget(ListController& list) : QObject(&list), list_(list)
    {
        setObjectName(QStringLiteral("拖放对象"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (list_.DropMimeData(*drop->mimeData())) {
                drop->acceptProposedAction();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ListController& list_;
};

}  // namespace

// 包含子文件夹选择框 sits on the toolbar beside the commands that add a folder; its state is
// the settings' includeSubfolders, kept in config.ini.
void ListController::AddSubfolderBox()
{
    subfolders_ = new QCheckBox(QString::fromUtf8("包含子文件夹"), ui_.工具条);
    subfolders_->setObjectName(QStringLiteral("包含子文件夹选择框"));
    subfolders_->setToolTip(QString::fromUtf8("选择或拖入文件夹时，一并加入其各级子文件夹中的文件"));
    const QList<QAction*> actions = ui_.工具条->actions();
    const qsizetype after = actions.indexOf(ui_.工具条按钮1);
    QAction* before = after >= 0 && after + 1 < actions.size() ? actions[after + 1] : nullptr;
    if (before)
        ui_.工具条->insertWidget(before, subfolders_);
    else
        ui_.工具条->addWidget(subfolders_);
    connect(subfolders_, &QCheckBox::toggled, this,
            [this](bool checked) { state_.settings.includeSubfolders = checked ? 1 : 0; });
}

void ListController::ShowAddOptions()
{
    subfolders_->setChecked(state_.settings.includeSubfolders == 1);
}

void ListController::AddFolders(const std::vector<std::string>& folders, const AddProgress& progress)
{
    // A cancelled add reads no further folder; the rows added so far stay.
    if (state_.settings.includeSubfolders != 1) {
        for (const std::string& folder : folders)
            if (!progress.CancelRequested())
                AddFolderFiles(state_, WithTrailingSlash(folder), progress);
        return;
    }
    FolderTreeReport report;
    for (const std::string& folder : folders)
        if (!progress.CancelRequested())
            AddFolderTree(state_, WithTrailingSlash(folder), report, progress);
    if (report.empty())
        return;
    QString text = QString::fromUtf8("以下文件夹未加入：");
    for (const std::string& line : report.Lines())
        text += QLatin1Char('\n') + Utf8ToQt(line);
    host_.prompts().Message(host_.hostWidget(), text, ProgramCaption(), MessageFlags::Warning);
}

void ListController::AcceptDrops()
{
    QWidget* window = host_.hostWidget();
    window->setAcceptDrops(true);
    window->installEventFilter(new DropTarget(*this));
}

// Shows the rows appended since `before`, lets them be previewed and refreshes the count.
void ListController::ShowNewRows(int before)
{
    RefreshRows(RefreshFlags::AppendRows | RefreshFlags::Folders, before, state_.files.count() - 1);
    Q_EMIT rowsAdded();
    Q_EMIT rowsChanged();
    RefreshStatusBar();
}

// While a large folder is added: the rows appended so far are shown, the progress pane
// fills with the "■" blocks that renaming uses, and the window of the long command counts
// the rows and offers 取消; it is modal, so the rest of the window waits meanwhile.
AddProgress ListController::WindowAddProgress(bool& shown, LongWorkWindow& window)
{
    AddProgress progress;
    progress.inBlocksAbove = longWorkRows_;
    progress.cancel = &window.cancel();
    progress.tick = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    progress.rowsAdded = [this, &shown](int rowCount, int blocks) {
        shown = true;
        progressPane_->setText(Utf8ToQt(ProgressBlocks(blocks)));
        countPane_->setText(QString::number(rowCount) + QString::fromUtf8("个文件"));
        model_->ShowAppendedRows(rowCount);
    };
    progress.counted = [&window](std::size_t added, std::size_t total) { window.ShowCount(added, total); };
    return progress;
}

void ListController::AddWithProgress(const std::function<void(const AddProgress&)>& add)
{
    WaitCursor wait;
    const int before = state_.files.count();
    bool progressShown = false;
    LongWorkWindow window(host_.hostWidget(), QString::fromUtf8("正在加入"));
    add(WindowAddProgress(progressShown, window));
    window.hide();
    ShowNewRows(before);
    if (progressShown)
        progressPane_->clear();
}

std::vector<std::string> DroppedLocalPaths(const QMimeData& mime)
{
    std::vector<std::string> paths;
    const QByteArray list = mime.data(QStringLiteral("text/uri-list"));
    if (!list.isEmpty()) {
        for (QByteArray line : list.split('\n')) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith('#') || !line.startsWith("file://"))
                continue;
            QByteArray rest = line.mid(7);
            const auto slash = rest.indexOf('/');
            if (slash < 0)
                continue;
            rest = rest.mid(slash);  // drop the host part
            paths.push_back(QByteArray::fromPercentEncoding(rest).toStdString());
        }
        return paths;
    }
    for (const QUrl& url : mime.urls())
        if (url.isLocalFile())
            paths.push_back(PathBytes(url.toLocalFile()));
    return paths;
}

bool ListController::DropMimeData(const QMimeData& mime)
{
    const auto paths = DroppedLocalPaths(mime);
    if (paths.empty())
        return false;
    AddDroppedItems(paths);
    return true;
}

void ListController::AddFolder(const std::string& given_folder, bool given)
{
    std::string folder = given_folder;
    if (!given) {
        // The picker opens where the user last added from (dir.txt, beside config.ini).
        const std::string& settingsFolder = state_.SettingsFolder();
        const std::string start = ReadLastFolder(settingsFolder);
        const QString chosen = host_.prompts().PickFolder(host_.hostWidget(), QString::fromUtf8("请选择一个目录"),
                                                          QFile::decodeName(start.c_str()));
        folder = PathBytes(chosen);
        if (!folder.empty())
            WriteLastFolder(settingsFolder, WithTrailingSlash(folder));
    }
    if (folder.empty())
        return;
    AddWithProgress([this, &folder](const AddProgress& progress) { AddFolders({folder}, progress); });
}

void ListController::AddFilesByDialog()
{
    // dir.txt lives beside config.ini.
    const std::string& settingsFolder = state_.SettingsFolder();
    const std::string start = ReadLastFolder(settingsFolder);
    const QStringList filters{
        QString::fromUtf8("所有文件(*.*) (*)"),
        QString::fromUtf8("音乐文件(*.mp3;wav;wma) (*.mp3 *.wav *.wma)"),
        QString::fromUtf8("图片文件(*.gif;*.jpg;*.jpeg;*.bmp;*.png) (*.gif *.jpg *.jpeg *.bmp *.png)"),
        QString::fromUtf8("文本文件(*.txt) (*.txt)"),
    };
    const QStringList chosen = host_.prompts().PickFiles(host_.hostWidget(), QString::fromUtf8("请选择文件(可多选)："),
                                                         QFile::decodeName(start.c_str()), filters);
    if (chosen.isEmpty())
        return;
    WaitCursor wait;
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(chosen.size()));
    for (const QString& path : chosen)
        paths.push_back(PathBytes(path));
    WriteLastFolder(settingsFolder, FolderOfPath(paths.front()));
    const int before = state_.files.count();
    AddChosenFiles(state_, paths);
    ShowNewRows(before);
}

void ListController::AddDroppedItems(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    AddWithProgress([this, &paths](const AddProgress& progress) {
        // Files first, then folders, as a drop always adds them.
        std::vector<std::string> files, folders;
        for (const std::string& path : paths)
            (KindOfPath(path) == PathKind::Folder ? folders : files).push_back(path);
        AddDroppedPaths(state_, files, progress);
        AddFolders(folders, progress);
    });
}

void ListController::AddCommandLinePaths(const std::vector<std::string>& arguments, const std::string& currentFolder)
{
    std::vector<std::string> paths;
    for (const std::string& argument : arguments)
        if (!argument.empty())
            paths.push_back(argument.front() == '/' ? argument : currentFolder + argument);
    AddDroppedItems(paths);
}
