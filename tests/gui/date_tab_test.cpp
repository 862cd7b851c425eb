// The date tab driven by control names: token buttons, schemes and echo, the source and
// the clock correction, the marks of photos without a date, conflicts of a burst, and a
// rename of a folder of photos stamped by exiftool.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "DatedMedia.h"
#include "gui/GuiTestUtil.h"
#include "main/RuleTab.h"

using guitest::WindowTest;
using testutil::Exists;
using testutil::TempDir;

namespace {

class DateTabTest : public WindowTest {
protected:
    static void SetUpTestSuite() { media_ = DatedMediaFolder(); }
    void SetUp() override
    {
        ASSERT_NE(media_, nullptr) << "tests/data/make_dated_media.sh failed";
        setenv("TZ", "UTC0", 1);
        tzset();
        WindowTest::SetUp();
        state->settings.autoPreview = 1;
        const int page = PageOfRuleTab(*ui().选择夹, RuleTab::Date);
        ASSERT_GE(page, 0);
        ui().选择夹->setCurrentIndex(page);
        EXPECT_EQ(ui().选择夹->tabText(page), QString::fromUtf8("日期命名"));
    }
    void TearDown() override
    {
        window.reset();
        unsetenv("TZ");
        tzset();
    }
    template <typename T>
    T* Control(const char* name)
    {
        T* control = ui().选择夹->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QLineEdit* Pattern() { return Control<QLineEdit>("日期命名规则编辑框"); }
    QLineEdit* Echo() { return Control<QLineEdit>("日期参照编辑框"); }
    QComboBox* Source() { return Control<QComboBox>("日期来源组合框"); }
    QLineEdit* Shift() { return Control<QLineEdit>("时间校正编辑框"); }

    // Copies of the stamped files in `dir`, modified at 2001-02-03 04:05:06 UTC, listed.
    void List(const TempDir& dir, const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            std::filesystem::copy_file(media_->file(name), dir.file(name));
            const timespec times[2] = {{981173106, 0}, {981173106, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, dir.file(name).c_str(), times, 0), 0);
        }
        AddRows(names, dir.folder());
    }
    std::vector<std::string> NewNames() { return files().newNames; }

    static const TempDir* media_;
};
const TempDir* DateTabTest::media_ = nullptr;

TEST_F(DateTabTest, TokenButtonsSchemesAndEcho)
{
    Control<QPushButton>("年超级按钮")->click();
    Pattern()->insert(QStringLiteral("-"));
    Control<QPushButton>("月超级按钮")->click();
    Pattern()->insert(QStringLiteral("_"));
    Control<QPushButton>("原文件名超级按钮")->click();
    EXPECT_EQ(Pattern()->text(), QStringLiteral("#Y-#M_#n"));
    EXPECT_EQ(Echo()->text(), QString::fromUtf8("年-月_原文件名"));
    // A button puts its token where the cursor is.
    Pattern()->setCursorPosition(0);
    Control<QPushButton>("相机型号超级按钮")->click();
    EXPECT_EQ(Pattern()->text(), QStringLiteral("#c#Y-#M_#n"));
    EXPECT_EQ(Control<QPushButton>("秒超级按钮")->toolTip(), QString::fromUtf8("#s-秒"));

    auto* schemes = Control<QComboBox>("日期预定义方案组合框");
    schemes->setCurrentIndex(0);
    EXPECT_EQ(Pattern()->text(), QStringLiteral("#Y#M#D_#h#m#s"));
    EXPECT_EQ(Echo()->text(), QString::fromUtf8("年月日_时分秒"));
    EXPECT_EQ(schemes->currentIndex(), -1);

    EXPECT_EQ(Source()->count(), 3);
    EXPECT_EQ(Source()->itemText(0), QString::fromUtf8("拍摄时间"));
    EXPECT_EQ(Source()->itemText(1), QString::fromUtf8("文件修改时间"));
    EXPECT_EQ(Source()->currentText(), QString::fromUtf8("拍摄时间，无则修改时间"));
}

TEST_F(DateTabTest, SourceAndCorrectionRenameTheFolder)
{
    TempDir dir;
    List(dir, {"original.jpg", "no_date.jpg", "movie.mov"});
    QTest::keyClicks(Pattern(), QStringLiteral("#Y#M#D_#h#m#s"));
    EXPECT_EQ(NewNames(), (std::vector<std::string>{"20230501_102030.jpg", "20010203_040506.jpg",
                                                    "20221231_233000.mov"}));
    EXPECT_EQ(Cell(1, 4), QString());

    Source()->setCurrentIndex(0);  // 拍摄时间 only
    EXPECT_EQ(NewNames()[1], "no_date.jpg");
    EXPECT_EQ(Cell(1, 4), QString::fromUtf8("无拍摄时间"));

    Source()->setCurrentIndex(1);  // 文件修改时间
    EXPECT_EQ(NewNames(), (std::vector<std::string>{"20010203_040506.jpg", "20010203_040506.jpg",
                                                    "20010203_040506.mov"}));
    EXPECT_EQ(Cell(1, 4), QString());

    Source()->setCurrentIndex(0);
    QTest::keyClicks(Shift(), QStringLiteral("+0:30"));
    EXPECT_EQ(NewNames(), (std::vector<std::string>{"20230501_105030.jpg", "no_date.jpg", "20230101_000000.mov"}));
    // A correction that does not read is shown in red and not applied.
    Shift()->setText(QStringLiteral("+0:3"));
    EXPECT_EQ(Shift()->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(NewNames()[0], "20230501_102030.jpg");
    Shift()->setText(QStringLiteral("-1:0:30"));
    EXPECT_EQ(Shift()->palette().color(QPalette::Text), QColor(0, 0, 0));

    state->settings.autoPreview = 0;
    guitest::ToolbarButton(*window, 5)->trigger();
    EXPECT_TRUE(Exists(dir.file("20230430_095030.jpg")));
    EXPECT_TRUE(Exists(dir.file("20221230_230000.mov")));
    EXPECT_TRUE(Exists(dir.file("no_date.jpg")));
    EXPECT_EQ(Cell(0, 3), QString::fromUtf8("更名成功"));
}

TEST_F(DateTabTest, BurstOfOneSecondIsMarkedAsConflict)
{
    TempDir dir;
    List(dir, {"burst_1.jpg", "burst_2.jpg", "garbage.jpg"});
    Source()->setCurrentIndex(0);
    Pattern()->setText(QStringLiteral("#Y#M#D_#h#m#s"));
    EXPECT_EQ(NewNames(), (std::vector<std::string>{"20220815_140005.jpg", "20220815_140005.jpg", "garbage.jpg"}));
    EXPECT_FALSE(files().conflicts[0]);
    EXPECT_EQ(files().conflicts[1].problem, RowProblem::SameNewName);
    EXPECT_EQ(Cell(2, 4), QString::fromUtf8("无拍摄时间"));
    // The photo without a date keeps its name and is marked with why, as the command line
    // reports it; the pane counts every marked row.
    EXPECT_EQ(files().conflicts[2].problem, RowProblem::NoCaptureDate);
    EXPECT_EQ(Pane(1), QString::fromUtf8("冲突 2 行"));

    // A photo without a date is no row without MP3 tags: that command leaves it listed.
    ui().删除无MP3标签项目动作->trigger();
    EXPECT_EQ(files().count(), 3);
}

}  // namespace
