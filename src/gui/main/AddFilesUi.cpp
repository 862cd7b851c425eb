/*
 * Turns the three ways of adding files (the folder picker, the multi-select open dialog, and a
 * drop or command-line paths handled as a drop) into path lists of raw bytes, hands them to the
 * session's adders, and then shows the appended rows, runs a preview and refreshes the status bar.
 * Every path goes through QFile::encodeName or percent-decoding rather than UTF-8, so names that
 * are not valid UTF-8 keep their bytes. Each entry point counts the rows before adding, because
 * ShowNewRows refreshes only from that row to the new last row.
 */
#include "main/AddFilesUi.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include "session/AppState.h"
#include "session/FolderListing.h"
#include "main/ListViewUi.h"
#include "main/MainWindow.h"
#include "widgets/Prompts.h"
#include "widgets/WaitCursorUi.h"
#include "main/RulePanelUi.h"
#include "main/FileListModelUi.h"
#include "rename/BatchProgress.h"
#include "widgets/TextUi.h"
#include "ui_MainWindow.h"

namespace {

std::string PathBytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Shows the rows appended since `before`, previews, enables preview and start, and
// refreshes the count.
void ShowNewRows(MainWindow& window, int before)
{
    // The range runs from the first appended row, `before`, to the new last row; for example, 10
    // rows before and 3 added refreshes rows 10 to 12.
    RefreshRows(window, RefreshFlags::AppendRows | RefreshFlags::Folders, before,
                window.state().files.count() - 1);
    RunPreview(window, false);
    window.SetToolbarEnabled(5, true);
    window.SetToolbarEnabled(4, true);
    RefreshStatusBar(window);
}

// While a large folder is added: the rows appended so far are shown, status pane 1 fills
// with the "■" blocks that renaming uses, and the window repaints between blocks. User
// input waits until the command ends, so nothing else touches the list meanwhile.
AddProgress WindowAddProgress(MainWindow& window, bool& shown)
{
    // Both callbacks run inside the adder's loop; rowsAdded keeps references to `window` and
    // `shown`, so the returned value must not outlive the caller's locals.
    AddProgress progress;
    progress.tick = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    progress.rowsAdded = [&window, &shown](int rowCount, int blocks) {
        // Set on the first report only, so a small folder that never reports leaves status pane 1
        // alone and the caller does not clear it.
        shown = true;
        window.statusPane(1)->setText(Utf8ToQt(ProgressBlocks(blocks)));
        window.statusPane(0)->setText(QString::number(rowCount) + QString::fromUtf8("个文件"));
        window.model().ShowAppendedRows(rowCount);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    return progress;
}

// The drop target: accepts files and folders dropped anywhere on the main window. The
// paths are taken from the raw URI list, so names that are not valid UTF-8 keep their
// bytes.
class DropTarget : public QObject {
public:
    explicit DropTarget(MainWindow& window) : QObject(&window), window_(window)
    {
        setObjectName(QStringLiteral("拖放对象"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Drag-enter and drag-move are accepted for any URL payload, so the cursor shows a drop is
        // possible; whether it holds local paths is decided only at the drop.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            // A drop with no local path is not consumed and passes on to the base filter.
            if (DropMimeData(window_, *drop->mimeData())) {
                drop->acceptProposedAction();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MainWindow& window_;
};

}  // namespace

std::vector<std::string> DroppedLocalPaths(const QMimeData& mime)
{
        // The raw text/uri-list is preferred, because QUrl would decode the path as UTF-8;
        // mime.urls() is read only when that list is absent or empty.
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
                // Percent-decoding works on bytes, so "%E4" stays the single byte 0xE4 instead of
                // being read as text.
                paths.push_back(QByteArray::fromPercentEncoding(rest).toStdString());
            }
            // Once the list was present, its result is returned even if no line gave a path.
            return paths;
        }
        for (const QUrl& url : mime.urls())
            if (url.isLocalFile())
                paths.push_back(PathBytes(url.toLocalFile()));
    return paths;
}

bool DropMimeData(MainWindow& window, const QMimeData& mime)
{
    // Returning false lets the event filter pass the drop on when nothing local was dropped.
    const auto paths = DroppedLocalPaths(mime);
    if (paths.empty())
        return false;
    AddDroppedItems(window, paths);
    return true;
}

void AddFolder(MainWindow& window, const std::string& given_folder, bool given)
{
    std::string folder = given_folder;
    // The picker returns an empty string when cancelled, which the empty check below turns into
    // doing nothing; a given empty folder is ignored the same way.
    if (!given) {
        const QString chosen =
            window.prompts().PickFolder(&window, QString::fromUtf8("请选择一个目录"));
        folder = PathBytes(chosen);
    }
    if (folder.empty())
        return;
    WaitCursor wait;
    const int before = window.state().files.count();
    window.SetToolbarEnabled(4, true);
    window.SetToolbarEnabled(5, true);
    bool progressShown = false;
    // The adder gets the folder with a trailing slash, so names can be appended to it directly.
    AddFolderFiles(window.state(), WithTrailingSlash(folder), WindowAddProgress(window, progressShown));
    ShowNewRows(window, before);
    if (progressShown)
        window.statusPane(1)->clear();
}

void AddFilesByDialog(MainWindow& window)
{
    // dir.txt lives beside config.ini.
    const std::string& settingsFolder = window.state().SettingsFolder();
    // The dialog opens in the folder remembered from the last time files were added.
    const std::string start = ReadLastFolder(settingsFolder);
    const QStringList filters{
        QString::fromUtf8("所有文件(*.*) (*)"),
        QString::fromUtf8("音乐文件(*.mp3;wav;wma) (*.mp3 *.wav *.wma)"),
        QString::fromUtf8("图片文件(*.gif;*.jpg;*.jpeg;*.bmp;*.png) (*.gif *.jpg *.jpeg *.bmp *.png)"),
        QString::fromUtf8("文本文件(*.txt) (*.txt)"),
    };
    const QStringList chosen = window.prompts().PickFiles(
        &window, QString::fromUtf8("请选择文件(可多选)："), QFile::decodeName(start.c_str()), filters);
    if (chosen.isEmpty())
        return;
    WaitCursor wait;
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(chosen.size()));
    for (const QString& path : chosen)
        paths.push_back(PathBytes(path));
    // The folder of the first chosen file is remembered; `chosen` was checked non-empty, so
    // front() exists.
    WriteLastFolder(settingsFolder, FolderOfPath(paths.front()));
    const int before = window.state().files.count();
    AddChosenFiles(window.state(), paths);
    ShowNewRows(window, before);
}

void AddDroppedItems(MainWindow& window, const std::vector<std::string>& paths)
{
    // Returns before the wait cursor and refresh when nothing was given, such as an empty command
    // line.
    if (paths.empty())
        return;
    WaitCursor wait;
    const int before = window.state().files.count();
    bool progressShown = false;
    AddDroppedPaths(window.state(), paths, WindowAddProgress(window, progressShown));
    ShowNewRows(window, before);
    if (progressShown)
        window.statusPane(1)->clear();
}

void AddCommandLinePaths(MainWindow& window, const std::vector<std::string>& arguments,
                         const std::string& currentFolder)
{
    std::vector<std::string> paths;
    for (const std::string& argument : arguments)
        if (!argument.empty())
            paths.push_back(argument.front() == '/' ? argument : currentFolder + argument);
    AddDroppedItems(window, paths);
}

void ConnectAdders(MainWindow& window)
{
    auto& ui = window.ui();
    auto* w = &window;
    // Each lambda is shared by two actions, so the toolbar and the menu run the same command.
    auto addFolder = [w] { AddFolder(*w, {}, false); };
    auto addFiles = [w] { AddFilesByDialog(*w); };
    QObject::connect(ui.选择目录动作, &QAction::triggered, w, addFolder);
    QObject::connect(ui.添加整个目录动作, &QAction::triggered, w, addFolder);
    QObject::connect(ui.添加文件动作, &QAction::triggered, w, addFiles);
    QObject::connect(ui.加入文件动作, &QAction::triggered, w, addFiles);
    window.setAcceptDrops(true);
    // The filter is parented to the window, which owns and deletes it.
    window.installEventFilter(new DropTarget(window));
}
