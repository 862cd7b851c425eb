/*
 * Shows help pages in a separate window with a contents tree, a text browser, a toolbar and a find
 * bar. ShowHelpWindow reuses the owner's existing help window, found by object name, and ShowPage
 * loads a page only when it is a different one. Each change of the browser's source triggers
 * BuildContents, which rebuilds the tree from the page's heading blocks and stores each block's
 * position in kPositionRole. GoToHeading later uses that position to scroll to the heading.
 * FindNext searches from the browser's cursor and wraps around at the page's ends.
 */
#include "helpwindow/HelpWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Where a heading item keeps its block's position in the page.
constexpr int kPositionRole = Qt::UserRole + 1;
}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    // ShowHelpWindow looks this window up by this exact name. With a different name, each call
    // would create another window.
    setObjectName(QStringLiteral("帮助窗口"));
    setWindowTitle(QStringLiteral("Tavrel-Quillon 帮助"));

    browser_ = new QTextBrowser;
    browser_->setObjectName(QStringLiteral("帮助内容"));
    // Links between the help's pages open here; links to the web go to the browser.
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(true);

    contents_ = new QTreeWidget;
    contents_->setObjectName(QStringLiteral("帮助目录"));
    contents_->setHeaderLabel(QStringLiteral("目录"));
    contents_->header()->setStretchLastSection(true);

    auto* toolbar = new QToolBar;
    toolbar->setObjectName(QStringLiteral("帮助工具条"));
    QAction* back = toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("后退"));
    back->setObjectName(QStringLiteral("后退动作"));
    back->setShortcuts(QKeySequence::Back);
    QAction* forward =
        toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("前进"));
    forward->setObjectName(QStringLiteral("前进动作"));
    forward->setShortcuts(QKeySequence::Forward);
    QAction* home = toolbar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("目录页"));
    home->setObjectName(QStringLiteral("主页动作"));
    QAction* find = toolbar->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                       QStringLiteral("查找"));
    find->setObjectName(QStringLiteral("查找动作"));
    find->setShortcuts(QKeySequence::Find);
    // WindowShortcut makes the find key work while focus is in the tree, the page or the toolbar.
    find->setShortcutContext(Qt::WindowShortcut);
    // Both actions start disabled; the backwardAvailable and forwardAvailable connections below
    // enable them once the history allows.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(home, &QAction::triggered, browser_, &QTextBrowser::home);
    connect(find, &QAction::triggered, this, &HelpWindow::ShowFindBar);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    // sourceChanged fires for link navigation and for back, forward and home as well, so the tree
    // always lists the headings of the page on show.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] { BuildContents(); });
    connect(contents_, &QTreeWidget::itemActivated, this, &HelpWindow::GoToHeading);
    // itemClicked makes a single click jump too. A double click may also fire itemActivated, which
    // only repeats the same jump.
    connect(contents_, &QTreeWidget::itemClicked, this, &HelpWindow::GoToHeading);

    // The find bar under the page: Enter finds the next place, Shift+Enter the one before,
    // Escape closes the bar.
    findBar_ = new QWidget;
    findBar_->setObjectName(QStringLiteral("查找栏"));
    findEdit_ = new QLineEdit;
    findEdit_->setObjectName(QStringLiteral("查找编辑框"));
    findEdit_->setPlaceholderText(QStringLiteral("查找内容"));
    auto* next = new QPushButton(QStringLiteral("下一个"));
    next->setObjectName(QStringLiteral("查找下一个按钮"));
    auto* previous = new QPushButton(QStringLiteral("上一个"));
    previous->setObjectName(QStringLiteral("查找上一个按钮"));
    auto* close = new QPushButton(QStringLiteral("关闭"));
    findResult_ = new QLabel;
    findResult_->setObjectName(QStringLiteral("查找结果标签"));
    auto* findRow = new QHBoxLayout(findBar_);
    findRow->setContentsMargins(4, 2, 4, 2);
    findRow->addWidget(new QLabel(QStringLiteral("查找：")));
    findRow->addWidget(findEdit_, 1);
    findRow->addWidget(previous);
    findRow->addWidget(next);
    findRow->addWidget(findResult_);
    findRow->addWidget(close);
    findBar_->hide();
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] {
        // returnPressed carries no modifiers, so the Shift state is read from the application at
        // that moment; Shift+Enter searches backwards.
        FindNext(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    // Any edit clears an old "not found" message.
    connect(findEdit_, &QLineEdit::textEdited, this, [this] { findResult_->clear(); });
    connect(next, &QPushButton::clicked, this, [this] { FindNext(false); });
    connect(previous, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(close, &QPushButton::clicked, findBar_, &QWidget::hide);
    // The shortcut belongs to the find bar with WidgetWithChildrenShortcut, so Escape closes the
    // bar only while focus is inside it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), findBar_);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, findBar_, &QWidget::hide);

    auto* page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    pageColumn->addWidget(browser_, 1);
    pageColumn->addWidget(findBar_);

    auto* splitter = new QSplitter;
    splitter->addWidget(contents_);
    splitter->addWidget(page);
    // The contents column keeps its width when the window is resized, and the page takes the extra
    // room.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolbar);
    column->addWidget(splitter, 1);

    // A size that suits reading, never larger than the screen the window opens on.
    QSize size(900, 640);
    // The window uses the parent's screen, or the primary screen without a parent. On an available
    // area of 1000×600, 90% is 900×540, so the window gets 900×540.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
    // A quarter of the width goes to the contents and the rest to the page; for 900 that is 225
    // and 675.
    splitter->setSizes({size.width() / 4, size.width() * 3 / 4});
}

void HelpWindow::ShowPage(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    // Asking again for the page on show does not load it again, so its scroll position stays as it
    // is.
    if (browser_->source() != url)
        browser_->setSource(url);
    // Raising and activating brings back a window that is open but hidden behind others.
    show();
    raise();
    activateWindow();
}

void HelpWindow::BuildContents()
{
    // The table of contents lists the page's headings of levels 1 to 3, each under the
    // nearest heading of a lower level before it.
    contents_->clear();
    // parents[l] is the latest item at level l (1 to 3), and index 0 is unused. An item goes under
    // the nearest non-null lower level, or at the top when there is none.
    QTreeWidgetItem* parents[4] = {};
    for (QTextBlock block = browser_->document()->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level < 1 || level > 3)
            continue;
        const QString title = block.text().simplified();
        if (title.isEmpty())
            continue;
        QTreeWidgetItem* above = nullptr;
        for (int l = level - 1; l >= 1 && !above; --l)
            above = parents[l];
        auto* item = above ? new QTreeWidgetItem(above) : new QTreeWidgetItem(contents_);
        item->setText(0, title);
        // This is the block's character offset in the page, which GoToHeading turns back into a
        // block with findBlock.
        item->setData(0, kPositionRole, block.position());
        parents[level] = item;
        // Deeper levels are cleared so that a later heading skips stale items. After H1 A, H2 B,
        // H1 C, an H3 D goes under C and not under B.
        for (int l = level + 1; l <= 3; ++l)
            parents[l] = nullptr;
    }
    contents_->expandAll();
}

void HelpWindow::GoToHeading(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The stored offsets belong to the page the tree was built from; BuildContents runs again for
    // every new source, so they match.
    const QTextBlock block = browser_->document()->findBlock(item->data(0, kPositionRole).toInt());
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    // Moving the caret to the heading also makes a later FindNext search from there.
    browser_->setTextCursor(cursor);
    // The heading at the top of the view, not just somewhere in it.
    const QRectF box = browser_->document()->documentLayout()->blockBoundingRect(block);
    // The block's top in the document layout becomes the scroll value, so the heading sits at the
    // top of the view rather than merely inside it.
    browser_->verticalScrollBar()->setValue(static_cast<int>(box.top()));
}

void HelpWindow::ShowFindBar()
{
    findBar_->show();
    findEdit_->setFocus();
    findEdit_->selectAll();
}

bool HelpWindow::FindNext(bool backwards)
{
    const QString text = findEdit_->text();
    // Empty text starts no search and leaves the result label as it is.
    if (text.isEmpty())
        return false;
    // Empty flags mean a forward search that ignores case.
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // The browser's find starts from the current cursor or selection, so repeated Enter presses
    // move on from the last match.
    bool found = browser_->find(text, flags);
    if (!found) {
        // Wrap around: from the other end of the page.
        QTextCursor cursor(browser_->document());
        // To wrap, the cursor goes to the end of the page for a backward search and to the start
        // for a forward one.
        cursor.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        browser_->setTextCursor(cursor);
        found = browser_->find(text, flags);
    }
    // If the second search also fails, the text is not on the page, and the label says so.
    findResult_->setText(found ? QString() : QStringLiteral("找不到“%1”").arg(text));
    return found;
}

HelpWindow& ShowHelpWindow(QWidget& owner, const QString& path)
{
    // Only direct children are searched, so each owner has at most one help window. Later calls
    // reuse it, along with its history.
    auto* help = owner.findChild<HelpWindow*>(QStringLiteral("帮助窗口"), Qt::FindDirectChildrenOnly);
    if (!help)
        help = new HelpWindow(&owner);
    help->ShowPage(path);
    return *help;
}
