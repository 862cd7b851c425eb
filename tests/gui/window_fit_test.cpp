// The main window on any screen and font: the first start shows every column, the rule
// panel's controls keep their room at a large desktop font, a saved geometry comes back
// inside its screen, the header's divider fits a column, a large list font widens the
// headers, and the list's colours stay on the list.
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <QHeaderView>
#include <QMenuBar>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "gui/GuiTestUtil.h"
#include "main/ListColumnsUi.h"
#include "main/ListController.h"
#include "widgets/Prompts.h"
#include "widgets/TranslationsUi.h"

using guitest::WindowTest;
using testutil::WriteFile;

namespace {

class WindowFitTest : public WindowTest {
protected:
    // Tests write this file before Open(), so the new window starts with those settings.
    std::string ConfigFile() { return programDir.file("config.ini"); }
    QHeaderView* Header() { return guitest::ListView(*window)->horizontalHeader(); }

    // Every column lies inside the list's viewport and is at least as wide as its header.
    void ExpectColumnsInView()
    {
        auto* view = guitest::ListView(*window);
        for (int c = 0; c < 5; ++c) {
            // A column at least as wide as its header's hint shows its caption whole. Its right
            // edge within the viewport's width means no horizontal scrolling is needed.
            EXPECT_GE(view->columnWidth(c), Header()->sectionSizeHint(c)) << c;
            EXPECT_LE(Header()->sectionViewportPosition(c) + view->columnWidth(c), view->viewport()->width()) << c;
        }
    }

    // The controls of each rule page at least their minimum size and apart from each other.
    void ExpectRulePagesUnclipped()
    {
        auto* tabs = ui().选择夹;
        for (int t = 0; t < tabs->count(); ++t) {
            // Each page is made current and events are processed so its layout is applied before
            // any geometry is read. Children of hidden pages would fail the isVisible test below.
            tabs->setCurrentIndex(t);
            QCoreApplication::processEvents();
            QWidget* page = tabs->widget(t);
            QList<QWidget*> controls;
            for (QWidget* w : page->findChildren<QWidget*>()) {
                // Hidden widgets, unnamed ones and Qt's internal "qt_" children are skipped. What
                // is checked is the named labels, buttons and line edits.
                if (!w->isVisible() || w->objectName().isEmpty() || w->objectName().startsWith(QStringLiteral("qt_")))
                    continue;
                if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w))
                    controls << w;
            }
            const QRect pageRect = page->rect();
            for (QWidget* w : controls) {
                const QString name = w->objectName();
                // A button's hint holds the style's least width for any button; what must fit
                // is its caption.
                const auto* button = qobject_cast<QPushButton*>(w);
                // The caption's need is its text advance plus a button margin on each side. For
                // example, 60 pixels of text with a margin of 6 needs 72.
                const int caption = button ? button->fontMetrics().horizontalAdvance(button->text()) +
                                                 2 * w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w)
                                           : 0;
                EXPECT_GE(w->width(), button ? caption : w->minimumSizeHint().width()) << name.toStdString();
                EXPECT_GE(w->height(), w->minimumSizeHint().height()) << name.toStdString();
                // Mapping to the page puts every rectangle in one frame, so containment and
                // overlap compare like with like.
                const QRect placed(w->mapTo(page, QPoint(0, 0)), w->size());
                EXPECT_TRUE(pageRect.contains(placed)) << name.toStdString();
                for (QWidget* other : controls) {
                    // A parent and its child always overlap, so such pairs are not compared.
                    if (other == w || other->isAncestorOf(w) || w->isAncestorOf(other))
                        continue;
                    const QRect otherPlaced(other->mapTo(page, QPoint(0, 0)), other->size());
                    EXPECT_FALSE(placed.intersects(otherPlaced))
                        << name.toStdString() << " / " << other->objectName().toStdString();
                }
            }
        }
    }
};

TEST_F(WindowFitTest, FirstStartShowsEveryColumnAndItsHeader)
{
    QCoreApplication::processEvents();
    ExpectColumnsInView();
    EXPECT_FALSE(guitest::ListView(*window)->horizontalScrollBar()->isVisible());
    EXPECT_GE(window->width(), 598);
    EXPECT_GE(window->height(), 378);
}

TEST_F(WindowFitTest, LargeDesktopFontKeepsTheRulePanelReadable)
{
    // The desktop font is kept and set back at the end, so later tests start with it. EXPECTs do
    // not stop the loop, so the restore always runs.
    const QFont before = QApplication::font();
    for (const int points : {9, 14, 20}) {
        SCOPED_TRACE(points);
        QFont large = before;
        large.setPointSize(points);
        QApplication::setFont(large);
        // Open() builds the window again after the font change, so it is laid out with that font.
        Open();
        QCoreApplication::processEvents();
        ExpectRulePagesUnclipped();
        // The smallest window keeps them too.
        window->resize(100, 100);
        QCoreApplication::processEvents();
        ExpectRulePagesUnclipped();
        // The count pane holds a seven-digit count.
        QLabel* count = guitest::StatusPane(*window, 0);
        EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance(QString::fromUtf8("1000000个文件")));
        // The list still starts right below the rule panel.
        EXPECT_EQ(guitest::ListView(*window)->y(), ui().选择夹->geometry().bottom() + 2);
    }
    QApplication::setFont(before);
}

TEST_F(WindowFitTest, SavedGeometryComesBackInsideItsScreen)
{
    // The available geometry excludes docks and task bars, so the window must fit in what is left.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QRect saved;
    };
    for (const Case& c : {Case{"twice the screen", QRect(screen.topLeft(), screen.size() * 2)},
                          Case{"hanging off the right and bottom",
                               QRect(screen.right() - 300, screen.bottom() - 200, 640, 420)},
                          Case{"above the top", QRect(screen.left() + 20, screen.top() - 100, 640, 420)}}) {
        SCOPED_TRACE(c.name);
        // The saved rectangle goes into the [窗口] section as left, top, width and height, which
        // Open() then reads.
        WriteFile(ConfigFile(), "[窗口]\n左边=" + std::to_string(c.saved.x()) + "\n顶边=" +
                                    std::to_string(c.saved.y()) + "\n宽度=" + std::to_string(c.saved.width()) +
                                    "\n高度=" + std::to_string(c.saved.height()) + "\n");
        Open();
        QCoreApplication::processEvents();
        const QRect frame = window->frameGeometry();
        // The frame geometry includes the title bar, so the whole framed window must be inside the
        // screen.
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                            << frame.height();
        // A window that fits keeps its size.
        if (c.saved.width() < screen.width() / 2) {
            EXPECT_EQ(window->size(), c.saved.size());
        }
    }
}

TEST_F(WindowFitTest, DoubleClickOnADividerFitsTheColumn)
{
    // The long folder makes column 2's contents wider than the column, which the ASSERT below
    // confirms before the double click.
    AddRows({"a.txt"}, "/a/very/long/folder/name/that/is/wider/than/two/hundred/pixels/at/any/font/");
    AddRows({"b.txt"}, "/b/");
    auto* view = guitest::ListView(*window);
    auto* header = Header();
    auto doubleClickDivider = [&](int column) {
        // The divider is hit on the section's last pixel, at position + size − 1, half way down
        // the header.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                        header->height() / 2);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    };
    // The cast reaches QAbstractItemView's public sizeHintForColumn. Virtual dispatch still runs
    // the view's own version.
    const int contents = static_cast<QAbstractItemView*>(view)->sizeHintForColumn(2);
    ASSERT_GT(contents, view->columnWidth(2));
    doubleClickDivider(2);
    EXPECT_EQ(view->columnWidth(2), contents);
    // The fitted width also reaches the list controller's column widths, not only the view.
    EXPECT_EQ(window->list().columns().Widths()[2], contents);

    // A short column shrinks to its widest cell, never below its header.
    doubleClickDivider(4);
    // Column 4's cells are narrower than its header, so fitting stops at the header's hint.
    EXPECT_EQ(view->columnWidth(4), header->sectionSizeHint(4));
}

TEST_F(WindowFitTest, LargeListFontsWidenTheColumnsToTheirHeaders)
{
    for (const int points : {16, 24, 36}) {
        SCOPED_TRACE(points);
        // Each pass writes only the list font size to the config, then opens a fresh window.
        WriteFile(ConfigFile(), "[字体]\n字体大小=" + std::to_string(points) + "\n");
        Open();
        AddRows({"a.txt"}, "/a/");
        // A failed rename makes column 3 show 更名失败, and that text must fit with a margin of 16
        // pixels.
        files().renameStates[0] = RenameState::RenameFailed;
        QCoreApplication::processEvents();
        auto* view = guitest::ListView(*window);
        const QFontMetrics metrics(view->font());
        EXPECT_GE(Header()->height(), metrics.height());
        for (int c = 0; c < 5; ++c)
            EXPECT_GE(view->columnWidth(c), Header()->sectionSizeHint(c)) << c;
        EXPECT_GE(view->columnWidth(3), metrics.horizontalAdvance(QString::fromUtf8("更名失败")) + 16) << points;
    }
}

TEST_F(WindowFitTest, ListColoursStayOnTheList)
{
    auto* menuBar = window->menuBar();
    ASSERT_EQ(menuBar, ui().超级菜单);
    const QPalette desktop = QApplication::palette(menuBar);
    for (const int back : {255, 0x00202020, 0x00FFFFFF}) {
        state->settings.backColour = back;
        // The text colour is the back colour XOR 0x00FFFF00, so the two always differ.
        state->settings.textColour = 0x00FFFF00 ^ back;
        window->ApplySettings();
        // The setting keeps red in the low byte, then green, then blue: 255 becomes QColor(255, 0,
        // 0).
        const QColor expected(back & 0xFF, (back >> 8) & 0xFF, (back >> 16) & 0xFF);
        EXPECT_EQ(guitest::ListView(*window)->palette().color(QPalette::Base), expected);
        // The menu bar keeps the desktop's colours in each role and does not fill its own
        // background, so the list's colours stay off it.
        for (const auto role : {QPalette::Window, QPalette::Button, QPalette::WindowText, QPalette::ButtonText})
            EXPECT_EQ(menuBar->palette().color(role), desktop.color(role)) << back << " role " << role;
        EXPECT_FALSE(menuBar->autoFillBackground());
        // The header and the scroll bars draw with the desktop's colours too.
        EXPECT_EQ(Header()->palette().color(QPalette::Button), QApplication::palette(Header()).color(QPalette::Button));
    }
}

}  // namespace

namespace {

// Qt's own open dialog (not the desktop's): the type column says "文件夹" and the size,
// type and date columns are as wide as what they show.
TEST_F(WindowFitTest, OpenDialogShowsItsColumnsWhole)
{
    // The Chinese Qt translations make the dialog's type column read 文件夹.
    ASSERT_TRUE(InstallChineseQtTranslations(*QCoreApplication::instance()));
    testutil::TempDir folder;
    WriteFile(folder.file("会议纪要 第3版.txt"), "text");
    std::filesystem::create_directories(folder.path() / "照片");
    QtPrompts real;
    bool checked = false;
    // PickFiles blocks until the dialog closes, so the checks run from a zero timer inside the
    // dialog's event loop. A failed ASSERT returns only from this lambda, which leaves checked
    // false for the last EXPECT.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* view = dialog->findChild<QTreeView*>();
        ASSERT_NE(view, nullptr);
        // The dialog's model fills in the background. The test waits up to 5000 ms for the file
        // and the folder, then 200 ms more for the columns to size.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 2; }, 5000));
        QTest::qWait(200);
        QStringList types;
        for (int r = 0; r < 2; ++r)
            types << view->model()->index(r, 2, view->rootIndex()).data().toString();
        EXPECT_TRUE(types.contains(QString::fromUtf8("文件夹"))) << types.join(QLatin1Char('|')).toStdString();
        // Columns 1 to 3 are size, type and date, and each must be at least as wide as its
        // contents.
        for (int column = 1; column < 4; ++column)
            EXPECT_GE(view->header()->sectionSize(column),
                      static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column))
                << column;
        checked = true;
        // Rejecting closes the dialog, so PickFiles returns and the test can check that the lambda
        // ran.
        dialog->reject();
    });
    real.PickFiles(window.get(), QStringLiteral("t"), QString::fromStdString(folder.folder()), {});
    EXPECT_TRUE(checked);
}

}  // namespace
