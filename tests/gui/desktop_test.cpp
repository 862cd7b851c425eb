// The main window as a desktop program: rows as high as the list font, name columns that
// take the extra width, column widths and window geometry that survive clearing and
// restarting, settings in their own folder, Qt's texts in Chinese, fitted and centred
// message boxes, the open dialog's labels, Ctrl+Q.
#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "gui/GuiTestUtil.h"
#include "main/ListController.h"
#include "main/ListColumnsUi.h"
#include "settings/SettingsFile.h"
#include "widgets/ProgramIconUi.h"
#include "widgets/TranslationsUi.h"

namespace {

using guitest::WindowTest;
using testutil::ReadFile;
using testutil::WriteFile;

// Each test runs on a window that reads and writes config.ini in the program folder unless the
// settings folder is redirected.
class DesktopTest : public WindowTest {
protected:
    std::string ConfigFile() { return programDir.file("config.ini"); }
    // Closing the window saves its settings, and Open builds a new window from them; processing
    // events lets the pending geometry and layout work finish before the test reads sizes.
    void Reopen()
    {
        window->close();
        Open();
        QCoreApplication::processEvents();
    }
    std::vector<int> ShownWidths()
    {
        std::vector<int> widths;
        for (int c = 0; c < 5; ++c)
            widths.push_back(guitest::ListView(*window)->columnWidth(c));
        return widths;
    }
};

TEST_F(DesktopTest, RowHeightFollowsTheListFont)
{
    struct Case {
        const char* stored;
        int pointSize;
    };
    for (const Case c : {Case{"8", 8}, Case{"14", 14}, Case{"28", 28}, Case{"100000", 10}}) {
        SCOPED_TRACE(c.stored);
        // The config is written before Open so the new window reads this font size.
        WriteFile(ConfigFile(), std::string("[字体]\n字体大小=") + c.stored + "\n");
        Open();
        AddRows({"AC_DC - yg.mp3", "b.txt"}, "/m/");
        auto* view = guitest::ListView(*window);
        EXPECT_EQ(view->font().pointSize(), c.pointSize);
        const QFontMetrics metrics(view->font());
        // Room for the whole line: ascent, descent and the underline below the baseline.
        for (int row = 0; row < 2; ++row)
            EXPECT_GE(view->rowHeight(row), metrics.height() + 2) << row;
        // The row must reach at least one pixel past the underline's bottom edge (underline
        // position plus line width below the ascent), so an underscore drawn there is not clipped.
        EXPECT_GE(view->rowHeight(0), metrics.ascent() + metrics.underlinePos() + metrics.lineWidth() + 1);
        EXPECT_EQ(state->settings.fontSize, std::stoi(c.stored));  // the stored value stays
    }
}

TEST_F(DesktopTest, NameColumnsTakeTheExtraWidth)
{
    // 150, 150, 200, 100, 100 at first, each at least as wide as its header.
    auto* header = guitest::ListView(*window)->horizontalHeader();
    // If a header needs more than its default, its own width becomes the hint; a hint of 170 for
    // column 3 would turn 100 into 170.
    std::vector<int> own = {150, 150, 200, 100, 100};
    for (int c = 0; c < 5; ++c)
        own[static_cast<std::size_t>(c)] = std::max(own[static_cast<std::size_t>(c)], header->sectionSizeHint(c));
    const int ownSum = own[0] + own[1] + own[2] + own[3] + own[4];
    // At 598 wide the viewport is narrower than the sum of the own widths, so nothing is stretched
    // and every column keeps its own width.
    window->resize(598, 378);
    QCoreApplication::processEvents();
    ASSERT_LT(guitest::ListView(*window)->viewport()->width(), ownSum);
    EXPECT_EQ(ShownWidths(), own);

    // With room to spare, columns 2 to 4 keep their own widths and columns 0 and 1 split the rest
    // to within one pixel; a 1380 viewport with 400 for columns 2 to 4 gives them 490 each.
    window->resize(1400, 700);
    QCoreApplication::processEvents();
    const auto wide = ShownWidths();
    EXPECT_EQ(std::vector<int>(wide.begin() + 2, wide.end()), std::vector<int>(own.begin() + 2, own.end()));
    EXPECT_GT(wide[0], 300);
    EXPECT_LE(std::abs(wide[0] - wide[1]), 1);
    EXPECT_EQ(wide[0] + wide[1] + own[2] + own[3] + own[4], guitest::ListView(*window)->viewport()->width());
    // What config.ini keeps is the columns' own widths, not the stretched ones.
    EXPECT_EQ(window->list().columns().Widths(), own);

    // Ten spare pixels let the name columns shrink from their wide size but not below their own
    // 150.
    window->resize(ownSum + 10, 400);
    QCoreApplication::processEvents();
    const auto narrow = ShownWidths();
    EXPECT_LT(narrow[0], wide[0]);
    EXPECT_GE(narrow[0], 150);
}

TEST_F(DesktopTest, DraggedWidthsSurviveClearingAndRestarting)
{
    AddRows({"a.txt", "b.txt"}, "/m/");
    auto* header = guitest::ListView(*window)->horizontalHeader();
    header->resizeSection(2, 260);  // as a drag of the border does
    header->resizeSection(4, 140);
    // Clearing the list must leave the dragged widths in place.
    ui().清空列表动作->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(files().count(), 0);
    EXPECT_EQ(guitest::ListView(*window)->columnWidth(2), 260);
    EXPECT_EQ(guitest::ListView(*window)->columnWidth(4), 140);

    Reopen();
    EXPECT_EQ(guitest::ListView(*window)->columnWidth(2), 260);
    EXPECT_EQ(guitest::ListView(*window)->columnWidth(4), 140);
    // The columns that were not dragged keep their defaults, and the saved line lists all five
    // widths separated by commas.
    EXPECT_EQ(window->list().columns().Widths(), (std::vector<int>{150, 150, 260, 100, 140}));
    const std::string text = ReadFile(ConfigFile());
    EXPECT_NE(text.find("[窗口]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("列宽=150,150,260,100,140\n"), std::string::npos) << text;
}

TEST_F(DesktopTest, WindowGeometryAndMaximisedStateAreRestored)
{
    window->resize(700, 450);
    window->move(60, 40);
    QCoreApplication::processEvents();
    // The position is read back after the move because the window system may place the window
    // elsewhere than asked.
    const QPoint position = window->pos();
    Reopen();
    EXPECT_EQ(window->size(), QSize(700, 450));
    EXPECT_EQ(window->pos(), position);
    EXPECT_FALSE(window->isMaximized());

    window->showMaximized();
    QCoreApplication::processEvents();
    // The maximised state is restored on reopening, and the earlier normal size is kept apart from
    // it, so showNormal returns to 700 by 450.
    Reopen();
    EXPECT_TRUE(window->isMaximized());
    // Un-maximised, it returns to the size it had before.
    window->showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(700, 450));

    // The eight keys of the settings are all there besides the new section.
    Settings saved;
    // Loading the saved file must give exactly the settings held in memory.
    LoadSettings(saved, ConfigFile());
    EXPECT_EQ(saved, state->settings);
}

TEST_F(DesktopTest, GeometryOffEveryScreenKeepsOnlyTheSize)
{
    // The stored position lies off every screen, so only the stored size is used and the window is
    // placed where the primary screen shows it.
    WriteFile(ConfigFile(), "[窗口]\n左边=-90000\n顶边=-90000\n宽度=700\n高度=450\n");
    Open();
    EXPECT_EQ(window->size(), QSize(700, 450));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.intersects(window->frameGeometry()));
}

TEST_F(DesktopTest, SettingsAndLastFolderGoToTheSettingsFolder)
{
    testutil::TempDir settingsDir;
    // With the settings folder redirected, the add-files pick queued in the fake prompts records
    // its folder; closing writes config.ini and dir.txt, which holds that folder ending in CRLF,
    // there and nothing in the program folder.
    state->settingsFolder = settingsDir.folder();
    prompts.files.push_back({QStringLiteral("/music/a.mp3")});
    ui().添加文件动作->trigger();
    window->close();
    EXPECT_TRUE(testutil::Exists(settingsDir.file("config.ini")));
    EXPECT_EQ(ReadFile(settingsDir.file("dir.txt")), "/music/\r\n");
    EXPECT_FALSE(testutil::Exists(ConfigFile()));
    EXPECT_FALSE(testutil::Exists(programDir.file("dir.txt")));
}

// "Open with" from a file manager: the paths on the command line arrive as a drop.
TEST_F(DesktopTest, CommandLinePathsAreAddedAsADrop)
{
    testutil::TempDir music;
    std::filesystem::create_directories(music.path() / "cd1");
    WriteFile(music.file("cd1/a.mp3"), "x");
    WriteFile(music.file("cd1/b.mp3"), "x");
    WriteFile(music.file("single.mp3"), "x");
    // The relative "cd1" resolves against the given folder and expands to its two files, and the
    // empty path adds no row, leaving three rows.
    window->list().AddCommandLinePaths({"cd1", music.file("single.mp3"), ""}, music.folder());
    ASSERT_EQ(files().count(), 3);
    std::vector<std::string> paths;
    for (int r = 0; r < 3; ++r)
        paths.push_back(files().folders[r] + files().names[r]);
    // The paths are sorted, so the check does not depend on the order in which the rows were
    // added.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{music.folder() + "cd1/a.mp3", music.folder() + "cd1/b.mp3",
                                               music.folder() + "single.mp3"}));
    EXPECT_EQ(Pane(0), QString::fromUtf8("3个文件"));
    EXPECT_TRUE(guitest::ToolbarButton(*window, 5)->isEnabled());
}

TEST_F(DesktopTest, CtrlQQuitsAndSaves)
{
    // The window is activated so the key press reaches its shortcut; Ctrl+Q hides the window and
    // saves config.ini.
    window->activateWindow();
    QCoreApplication::processEvents();
    QTest::keyClick(guitest::ListView(*window), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(testutil::Exists(ConfigFile()));
    // Ctrl+X stays the menu's shortcut.
    EXPECT_TRUE(ui().退出动作->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_X)));
}

TEST_F(DesktopTest, QtDialogsSpeakChinese)
{
    // With the Chinese translations installed, the standard buttons and the Qt dialogs' texts come
    // out translated.
    ASSERT_TRUE(InstallChineseQtTranslations(*QCoreApplication::instance()));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf8("是(&Y)"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QString::fromUtf8("否(&N)"));
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("取消"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    EXPECT_NE(QCoreApplication::translate("QColorDialog", "Select Color"), QStringLiteral("Select Color"));
    // The open dialog's type column and dates: "Folder" is missing from Qt's own Chinese.
    const QFileIconProvider types;
    EXPECT_EQ(types.type(QFileInfo(QString::fromStdString(programDir.path().string()))), QString::fromUtf8("文件夹"));
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    // The Chinese locale's short date is year, month and day separated by slashes.
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 14), QLocale::ShortFormat), QStringLiteral("2026/12/14"));
}

TEST_F(DesktopTest, WindowIconIsBuiltIn)
{
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/tavrel-quillon-48.png")));
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.pixmap(48, 48).isNull());
}

// The real message box: wide enough for its caption, over the middle of the window, also
// when it was asked for without a parent.
TEST_F(DesktopTest, MessageBoxesFitTheirCaptionAndSitOverTheWindow)
{
    window->resize(900, 600);
    window->move(100, 80);
    window->activateWindow();
    QCoreApplication::processEvents();
    // The real prompts show a real QMessageBox; the zero-delay timer fires once the box's modal
    // loop is running, records its frame and caption width, then accepts it, and if no box is
    // found the frame stays invalid and the assert fails.
    QtPrompts real;
    for (QWidget* parent : {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(nullptr)}) {
        SCOPED_TRACE(parent ? "with parent" : "without parent");
        window->activateWindow();
        QCoreApplication::processEvents();
        // Both cases run with the main window active, the parentless one included.
        ASSERT_EQ(QApplication::activeWindow(), window.get());
        QRect shown;
        int captionWidth = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->frameGeometry();
            captionWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
            box->accept();
        });
        real.Message(parent, QStringLiteral("2"), QString::fromUtf8("Tavrel-Quillon V2.0"), MessageFlags::None);
        ASSERT_TRUE(shown.isValid());
        EXPECT_GT(shown.width(), captionWidth + 100);
        const QPoint offset = shown.center() - window->frameGeometry().center();
        // The box's centre may be at most four pixels, counted along x plus y, from the window's
        // centre; the failure message prints the offset and the box's frame.
        EXPECT_LE(offset.manhattanLength(), 4)
            << offset.x() << "," << offset.y() << " box " << shown.x() << "," << shown.y() << " "
            << shown.width() << "x" << shown.height();
    }
}

TEST_F(DesktopTest, OpenDialogShowsEachFilterLabelOnce)
{
    QtPrompts real;
    QStringList shown;
    // The filter combo is found by the name Qt's own file dialog gives it; if it is not found
    // nothing is collected and the comparison fails.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < combo->count(); ++i)
                shown << combo->itemText(i);
        dialog->reject();
    });
    real.PickFiles(window.get(), QStringLiteral("t"), QString::fromStdString(programDir.folder()),
                   {QString::fromUtf8("音乐文件(*.mp3;wav;wma) (*.mp3 *.wav *.wma)"),
                    QString::fromUtf8("文本文件(*.txt) (*.txt)")});
    // Each filter shows only its label: the pattern list after the label is not shown again.
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8("音乐文件(*.mp3;wav;wma)"),
                                  QString::fromUtf8("文本文件(*.txt)")}));
}

}  // namespace
