// The window's rename and undo when the journal cannot be begun: a message box says where
// and why, and nothing is renamed or undone.
#include <QTest>

#include "gui/GuiTestUtil.h"

using guitest::WindowTest;
using testutil::Exists;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

class JournalRefusalTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        WriteFile(data.file("a.txt"), "A");
        WriteFile(data.file("b.txt"), "B");
        AddRows({"a.txt", "b.txt"}, data.folder());
        QTest::keyClicks(ui().文件名前缀编辑框, QStringLiteral("n"));  // n0.txt, n1.txt
        state->journalRequired = true;
        state->journalFolder = journals.folder();
        // A file where the journal's folder should be.
        WriteFile(blocked.file("journal"), "not a folder");
    }
    std::string BlockedFolder() const { return blocked.folder() + "journal/"; }
    QString RefusalText(const char* nothing) const
    {
        return QString::fromUtf8("无法写入更名日志（" + BlockedFolder() + "）：" + blocked.folder() +
                                 "journal 不是文件夹。" + nothing);
    }

    TempDir data, journals, blocked;
};

TEST_F(JournalRefusalTest, RenameDoesNotStartAndSaysWhy)
{
    state->journalFolder = BlockedFolder();
    guitest::ToolbarButton(*window, 5)->trigger();

    EXPECT_TRUE(Exists(data.file("a.txt")));
    EXPECT_TRUE(Exists(data.file("b.txt")));
    EXPECT_FALSE(Exists(data.file("n0.txt")));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, RefusalText("没有文件被更名。"));
    EXPECT_EQ(prompts.messages[0].flags, 16);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("a.txt"));
    EXPECT_EQ(Cell(0, 3), QString());  // neither renamed nor failed: the batch never ran
    EXPECT_FALSE(guitest::ToolbarButton(*window, 3)->isEnabled());  // nothing to undo

    // Once the journal can be written, the same command renames.
    state->journalFolder = journals.folder();
    guitest::ToolbarButton(*window, 5)->trigger();
    EXPECT_EQ(ReadFile(data.file("n0.txt")), "A");
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1].text, QString::fromUtf8("文件更名完毕！"));
}

TEST_F(JournalRefusalTest, UndoDoesNotStartAndStaysPossible)
{
    guitest::ToolbarButton(*window, 5)->trigger();
    ASSERT_TRUE(Exists(data.file("n0.txt")));
    ASSERT_TRUE(guitest::ToolbarButton(*window, 3)->isEnabled());

    state->journalFolder = BlockedFolder();
    guitest::ToolbarButton(*window, 3)->trigger();  // "Yes" to the question
    ASSERT_EQ(prompts.messages.size(), 3u);
    EXPECT_EQ(prompts.messages[2].text, RefusalText("没有文件被撤消。"));
    EXPECT_EQ(prompts.messages[2].flags, 16);
    EXPECT_TRUE(Exists(data.file("n0.txt")));
    EXPECT_TRUE(Exists(data.file("n1.txt")));
    EXPECT_EQ(Cell(0, 3), QString::fromUtf8("更名成功"));
    EXPECT_TRUE(guitest::ToolbarButton(*window, 3)->isEnabled());

    state->journalFolder = journals.folder();
    guitest::ToolbarButton(*window, 3)->trigger();
    EXPECT_EQ(ReadFile(data.file("a.txt")), "A");
    EXPECT_EQ(ReadFile(data.file("b.txt")), "B");
    EXPECT_FALSE(guitest::ToolbarButton(*window, 3)->isEnabled());
}

}  // namespace
