// The journal in the window: "撤消历史…" lists the complete batches and undoes a chosen
// one; at start an interrupted batch is offered to be finished or rolled back.
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "gui/GuiTestUtil.h"
#include "historywindow/HistoryWindow.h"
#include "rename/Journal.h"
#include "ui_HistoryWindow.h"

using guitest::WindowTest;
using testutil::Exists;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

class HistoryTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        state->journalFolder = journal.folder();
    }
    // The files of `names` in the data folder, listed in the window, renamed with the
    // numbering tab's prefix.
    void RenameWithPrefix(std::initializer_list<const char*> names, const char* prefix)
    {
        for (const char* n : names)
            WriteFile(data.file(n), n);
        prompts.folders.push_back(QString::fromStdString(data.path().string()));
        ui().选择目录动作->trigger();
        ui().文件名前缀编辑框->setText(QString::fromUtf8(prefix));
        guitest::ToolbarButton(*window, 5)->trigger();
    }
    QAction* HistoryAction() { return window->findChild<QAction*>(QStringLiteral("撤消历史动作")); }

    TempDir data, journal;
};

TEST_F(HistoryTest, MenuItemFollowsAddFilesInFileMenu)
{
    QAction* action = HistoryAction();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8("撤消历史…"));
    const auto actions = ui().文件菜单->actions();
    const auto at = actions.indexOf(action);
    ASSERT_GT(at, 0);
    EXPECT_EQ(actions[at - 1], ui().添加文件动作);
    EXPECT_TRUE(actions[at + 1]->isSeparator());
}

TEST_F(HistoryTest, ListsBatchesAndUndoesTheChosenOne)
{
    RenameWithPrefix({"a.txt", "b.txt"}, "x");
    ASSERT_TRUE(Exists(data.file("x0.txt")));
    guitest::ToolbarButton(*window, 3)->setEnabled(false);  // the in-memory undo is not what is tested

    std::vector<QString> shown;
    prompts.modalScripts.push_back([&](QDialog& dialog) {
        auto& ui = static_cast<HistoryWindow&>(dialog).ui();
        QTableWidget* table = ui.撤消历史列表框;
        EXPECT_EQ(table->rowCount(), 1);
        EXPECT_EQ(table->item(0, 1)->text(), QString::fromStdString(data.folder()));
        EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("2"));
        EXPECT_EQ(table->item(0, 0)->text().size(), 19);  // "yyyy-mm-dd hh:mm:ss"
        table->selectRow(0);
        QTest::mouseClick(ui.撤消所选批次按钮, Qt::LeftButton);
        // The undo is itself a batch of the history now.
        EXPECT_EQ(table->rowCount(), 2);
        return static_cast<int>(QDialog::Rejected);
    });
    HistoryAction()->trigger();
    EXPECT_EQ(prompts.modalWindows, std::vector<QString>{QStringLiteral("撤消历史窗口")});

    EXPECT_EQ(ReadFile(data.file("a.txt")), "a.txt");
    EXPECT_EQ(ReadFile(data.file("b.txt")), "b.txt");
    EXPECT_FALSE(Exists(data.file("x0.txt")));
    // The rows follow their files.
    EXPECT_EQ(Cell(0, 0), QStringLiteral("a.txt"));
    EXPECT_EQ(Cell(1, 0), QStringLiteral("b.txt"));
    ASSERT_EQ(prompts.messages.size(), 3u);  // rename summary, question, undo summary
    EXPECT_EQ(prompts.messages[1].caption, QString::fromUtf8("询问："));
    EXPECT_EQ(prompts.messages[1].flags, 68);
    EXPECT_EQ(prompts.messages[2].text, QString::fromUtf8("上一次的操作已经成功撤消！"));
}

TEST_F(HistoryTest, RowsThatNoLongerMatchAreSkippedAndReported)
{
    RenameWithPrefix({"a.txt", "b.txt"}, "x");
    std::filesystem::rename(data.file("x1.txt"), data.file("moved.txt"));
    prompts.modalScripts.push_back([](QDialog& dialog) {
        auto& ui = static_cast<HistoryWindow&>(dialog).ui();
        ui.撤消历史列表框->selectRow(0);
        QTest::mouseClick(ui.撤消所选批次按钮, Qt::LeftButton);
        return static_cast<int>(QDialog::Rejected);
    });
    HistoryAction()->trigger();
    EXPECT_TRUE(Exists(data.file("a.txt")));
    EXPECT_TRUE(Exists(data.file("moved.txt")));
    ASSERT_EQ(prompts.messages.size(), 3u);
    const QString report = prompts.messages[2].text;
    EXPECT_TRUE(report.startsWith(QString::fromUtf8("文件总数：2 个文件\r\n\r\n1 个文件撤消成功！\r\n1 个文件撤消失败！")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QString::fromUtf8("x1.txt：文件名已改变，跳过"))) << report.toStdString();
    EXPECT_EQ(prompts.messages[2].flags, 48);
}

TEST_F(HistoryTest, UndoDeclinedOrNothingChosenChangesNothing)
{
    RenameWithPrefix({"a.txt"}, "x");
    prompts.messageAnswers = {true, false};  // the rename summary, then "No"
    prompts.modalScripts.push_back([](QDialog& dialog) {
        auto& ui = static_cast<HistoryWindow&>(dialog).ui();
        ui.撤消历史列表框->setCurrentCell(-1, -1);
        QTest::mouseClick(ui.撤消所选批次按钮, Qt::LeftButton);  // nothing chosen
        ui.撤消历史列表框->selectRow(0);
        QTest::mouseClick(ui.撤消所选批次按钮, Qt::LeftButton);  // declined
        return static_cast<int>(QDialog::Rejected);
    });
    HistoryAction()->trigger();
    EXPECT_TRUE(Exists(data.file("x0.txt")));
    ASSERT_EQ(prompts.messages.size(), 3u);
    EXPECT_EQ(prompts.messages[1].text, QString::fromUtf8("请先选择要撤消的批次。"));
}

// An earlier run died after the first of three moves: at start the window asks, and
// either answer leaves every file under exactly one of its two names.
TEST_F(HistoryTest, StartUpOffersToFinishOrRollBack)
{
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "finish" : "rollback");
        TempDir folder, states;
        state->journalFolder = states.folder();
        for (const char* n : {"1.txt", "2.txt", "3.txt"})
            WriteFile(folder.file(n), n);
        {
            JournalWriter writer(states.folder());
            ASSERT_TRUE(writer.Begin(JournalKind::Rename, {{0, folder.folder(), "1.txt", "one.txt"},
                                                           {1, folder.folder(), "2.txt", "two.txt"},
                                                           {2, folder.folder(), "3.txt", "three.txt"}}));
            std::filesystem::rename(folder.file("1.txt"), folder.file("one.txt"));
            writer.Done(0);
        }
        prompts.messages.clear();
        prompts.messageAnswers = {finish};
        OfferRecovery(*window);

        ASSERT_EQ(prompts.messages.size(), 2u);
        EXPECT_TRUE(prompts.messages[0].text.startsWith(QString::fromUtf8("上次的更名没有完成")));
        EXPECT_EQ(prompts.messages[0].flags, 4 + 48);
        if (finish) {
            EXPECT_EQ(prompts.messages[1].text, QString::fromUtf8("已完成中断的更名：3 个文件使用新文件名。"));
            for (const char* n : {"one.txt", "two.txt", "three.txt"})
                EXPECT_TRUE(Exists(folder.file(n))) << n;
        } else {
            EXPECT_EQ(prompts.messages[1].text, QString::fromUtf8("已回滚中断的更名：3 个文件恢复原来的文件名。"));
            for (const char* n : {"1.txt", "2.txt", "3.txt"})
                EXPECT_TRUE(Exists(folder.file(n))) << n;
        }
        EXPECT_EQ(prompts.messages[1].flags, 64);
        // Asked once only: the batch is complete now.
        OfferRecovery(*window);
        EXPECT_EQ(prompts.messages.size(), 2u);
    }
}

// A journal with a damaged line: the start-up question names the file, the line and what
// was wrong; the rows that can be read are recovered, the others left as they are. A file
// whose first line is not a journal's is only named: no question, nothing moved.
TEST_F(HistoryTest, StartUpNamesADamagedJournal)
{
    TempDir folder, states;
    state->journalFolder = states.folder();
    for (const char* n : {"1.txt", "2.txt"})
        WriteFile(folder.file(n), n);
    std::string path;
    {
        JournalWriter writer(states.folder());
        ASSERT_TRUE(writer.Begin(JournalKind::Rename, {{0, folder.folder(), "1.txt", "one.txt"},
                                                       {1, folder.folder(), "2.txt", "two.txt"}}));
        path = writer.path();
    }
    std::string text = ReadFile(path);
    const auto line4 = text.find("\nm 1 ") + 1;
    text[line4 + 2] = 'x';  // the row number of the second plan line
    WriteFile(path, text);
    WriteFile(states.file("7.journal"), "not a journal\n");

    prompts.messages.clear();
    prompts.messageAnswers = {true};
    OfferRecovery(*window);

    ASSERT_EQ(prompts.messages.size(), 3u);
    const QString named = QString::fromStdString("日志已损坏：" + path + "，第 4 行：");
    EXPECT_TRUE(prompts.messages[0].text.startsWith(QString::fromUtf8("上次的更名没有完成")));
    EXPECT_TRUE(prompts.messages[0].text.contains(named)) << prompts.messages[0].text.toStdString();
    EXPECT_TRUE(prompts.messages[1].text.contains(named)) << prompts.messages[1].text.toStdString();
    EXPECT_EQ(prompts.messages[1].flags, 48);
    EXPECT_TRUE(Exists(folder.file("one.txt")));
    EXPECT_TRUE(Exists(folder.file("2.txt")));
    EXPECT_TRUE(prompts.messages[2].text.startsWith(QString::fromUtf8("更名日志无法读取，文件保持原样。")));
    EXPECT_TRUE(prompts.messages[2].text.contains(QString::fromStdString(states.file("7.journal") + "，第 1 行："))) << prompts.messages[2].text.toStdString();
    EXPECT_EQ(prompts.messages[2].flags, 48);
    EXPECT_EQ(ReadFile(states.file("7.journal")), "not a journal\n");
}

}  // namespace
