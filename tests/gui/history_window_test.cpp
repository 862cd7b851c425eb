// The journal in the window: "撤消历史…" lists the complete batches and undoes a chosen
// one; at start an interrupted batch is offered to be finished or rolled back.
#include <QPushButton>
#include <QTableView>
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

// The files of the batch chosen in the list: old name, new name, status, read when the
// batch is chosen; an undo batch is named after the batch it reverses.
TEST_F(HistoryTest, ChosenBatchShowsItsFilesAndUndoBatchesAreNamed)
{
    TempDir other;
    WriteFile(other.file("p.txt"), "p");
    WriteFile(other.file("q.txt"), "q");
    {
        // An older batch of another folder: its second move failed.
        JournalWriter writer(journal.folder());
        ASSERT_TRUE(writer.Begin(JournalKind::Rename, {{0, other.folder(), "p.txt", "P1.txt"},
                                                       {1, other.folder(), "q.txt", "Q1.txt"}}));
        std::filesystem::rename(other.file("p.txt"), other.file("P1.txt"));
        writer.Done(0);
        writer.Failed(1);
        writer.Finish();
    }
    RenameWithPrefix({"a.txt", "b.txt"}, "x");  // batch 2
    guitest::ToolbarButton(*window, 3)->setEnabled(false);

    using Rows = std::vector<std::vector<QString>>;
    const auto shown = [](QTableView* view) {
        Rows rows;
        auto* model = view->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            rows.emplace_back();
            for (int c = 0; c < model->columnCount(); ++c)
                rows.back().push_back(model->index(r, c).data().toString());
        }
        return rows;
    };
    const auto u = [](const char* text) { return QString::fromUtf8(text); };
    prompts.modalScripts.push_back([&](QDialog& dialog) {
        auto& ui = static_cast<HistoryWindow&>(dialog).ui();
        QTableWidget* table = ui.撤消历史列表框;
        QTableView* files = ui.批次文件列表框;
        EXPECT_EQ(files->model()->rowCount(), 0) << "nothing is read before a batch is chosen";
        EXPECT_EQ(table->item(0, 3)->text(), u("批次 2"));
        EXPECT_EQ(table->item(1, 3)->text(), u("批次 1"));
        table->selectRow(1);
        EXPECT_EQ(shown(files), (Rows{{u("p.txt"), u("P1.txt"), u("更名成功")},
                                      {u("q.txt"), u("Q1.txt"), u("更名失败")}}));
        table->selectRow(0);
        EXPECT_EQ(shown(files), (Rows{{u("a.txt"), u("x0.txt"), u("更名成功")},
                                      {u("b.txt"), u("x1.txt"), u("更名成功")}}));
        QTest::mouseClick(ui.撤消所选批次按钮, Qt::LeftButton);
        // The list is read again: the undo leads it, named after batch 2; no files are
        // shown until a batch is chosen again.
        EXPECT_EQ(files->model()->rowCount(), 0);
        EXPECT_EQ(table->rowCount(), 3);
        EXPECT_EQ(table->item(0, 3)->text(), u("撤消批次 2"));
        table->selectRow(0);
        // In the order the undo moved them: newest move first.
        EXPECT_EQ(shown(files), (Rows{{u("x1.txt"), u("b.txt"), u("撤消成功")},
                                      {u("x0.txt"), u("a.txt"), u("撤消成功")}}));
        return static_cast<int>(QDialog::Rejected);
    });
    HistoryAction()->trigger();
    EXPECT_TRUE(Exists(data.file("a.txt")));
}

// A batch undone already is refused before anything is tried, from the same window or a
// later one; the success of any batch but the newest names it, the newest's says
// "上一次的操作"; undoing the undo makes the batch undoable again.
TEST_F(HistoryTest, UndoneBatchIsRefusedAndOlderBatchesAreNamed)
{
    TempDir other;
    WriteFile(other.file("p.txt"), "p");
    {
        JournalWriter writer(journal.folder());
        ASSERT_TRUE(writer.Begin(JournalKind::Rename, {{0, other.folder(), "p.txt", "P1.txt"}}));
        std::filesystem::rename(other.file("p.txt"), other.file("P1.txt"));
        writer.Done(0);
        writer.Finish();
    }
    RenameWithPrefix({"a.txt"}, "x");  // batch 2, the newest
    guitest::ToolbarButton(*window, 3)->setEnabled(false);
    const auto u = [](const char* text) { return QString::fromUtf8(text); };
    const auto undoRow = [](QDialog& dialog, int row) {
        auto& ui = static_cast<HistoryWindow&>(dialog).ui();
        ui.撤消历史列表框->selectRow(row);
        QTest::mouseClick(ui.撤消所选批次按钮, Qt::LeftButton);
    };

    prompts.messages.clear();
    prompts.modalScripts.push_back([&](QDialog& dialog) {
        undoRow(dialog, 1);  // batch 1, not the newest
        EXPECT_EQ(prompts.messages.back().text, u("批次 1 已经成功撤消！"));
        // Now listed: 3 "撤消批次 1", 2 "批次 2", 1 "批次 1".
        undoRow(dialog, 2);
        return static_cast<int>(QDialog::Rejected);
    });
    HistoryAction()->trigger();
    ASSERT_EQ(prompts.messages.size(), 3u);  // question, success, refusal
    EXPECT_EQ(prompts.messages[2].text, u("批次 1 已撤消"));
    EXPECT_EQ(prompts.messages[2].flags, 64);
    EXPECT_TRUE(Exists(other.file("p.txt")));
    EXPECT_EQ(testutil::ReadFile(data.file("x0.txt")), "a.txt");

    // Batch 2 (the undo of batch 1 is newer), then its undo once more (a redo): batch 2's
    // names are back, so batch 2 can be undone again while its first undo stays refused.
    prompts.messages.clear();
    prompts.modalScripts.push_back([&](QDialog& dialog) {
        auto& ui = static_cast<HistoryWindow&>(dialog).ui();
        undoRow(dialog, 1);  // batch 2
        EXPECT_EQ(prompts.messages.back().text, u("批次 2 已经成功撤消！"));
        EXPECT_EQ(ui.撤消历史列表框->item(0, 3)->text(), u("撤消批次 2"));
        undoRow(dialog, 0);  // the undo of batch 2
        EXPECT_EQ(prompts.messages.back().text, u("上一次的操作已经成功撤消！"));
        EXPECT_TRUE(Exists(data.file("x0.txt")));
        // Listed: "撤消批次 4", "撤消批次 2", "撤消批次 1", "批次 2", "批次 1".
        EXPECT_EQ(ui.撤消历史列表框->item(0, 3)->text(), u("撤消批次 4"));
        undoRow(dialog, 1);  // undone by the redo
        EXPECT_EQ(prompts.messages.back().text, u("批次 4 已撤消"));
        undoRow(dialog, 3);  // batch 2 again
        EXPECT_EQ(prompts.messages.back().text, u("批次 2 已经成功撤消！"));
        return static_cast<int>(QDialog::Rejected);
    });
    HistoryAction()->trigger();
    EXPECT_TRUE(Exists(data.file("a.txt")));
    EXPECT_FALSE(Exists(data.file("x0.txt")));
}

// An earlier run died after the first of three moves: at start the window asks with three
// buttons; finishing or rolling back leaves every file under exactly one of its two names
// and counts the files it moved; "以后再说" moves nothing and asks again at the next start.
TEST_F(HistoryTest, StartUpOffersToFinishRollBackOrWait)
{
    const QStringList buttons{QString::fromUtf8("完成更名"), QString::fromUtf8("回滚"), QString::fromUtf8("以后再说")};
    struct Case {
        const char* name;
        int answer;
        const char* result;  // "" for none
        std::vector<const char*> files;
    };
    const std::vector<Case> cases{
        {"finish", 0, "已完成中断的更名：2 个文件使用新文件名，1 个文件原已使用新文件名。",
         {"one.txt", "two.txt", "three.txt"}},
        {"rollback", 1, "已回滚中断的更名：1 个文件恢复原来的文件名，2 个文件原已使用原来的文件名。",
         {"1.txt", "2.txt", "3.txt"}},
        {"later", 2, "", {"one.txt", "2.txt", "3.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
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
        prompts.choiceButtons.clear();
        prompts.choices = {c.answer};
        OfferRecovery(*window);

        ASSERT_EQ(prompts.choiceButtons, std::vector<QStringList>{buttons});
        EXPECT_TRUE(prompts.messages[0].text.startsWith(QString::fromUtf8("上次的更名没有完成")));
        EXPECT_EQ(prompts.messages[0].flags, 48);
        for (const char* n : c.files)
            EXPECT_TRUE(Exists(folder.file(n))) << n;
        if (*c.result) {
            ASSERT_EQ(prompts.messages.size(), 2u);
            EXPECT_EQ(prompts.messages[1].text, QString::fromUtf8(c.result));
            EXPECT_EQ(prompts.messages[1].flags, 64);
        } else {
            EXPECT_EQ(prompts.messages.size(), 1u);
        }
        // Asked again only while the batch is left for later; left unanswered, it stays.
        OfferRecovery(*window);
        EXPECT_EQ(prompts.choiceButtons.size(), *c.result ? 1u : 2u);
        for (const char* n : c.files)
            EXPECT_TRUE(Exists(folder.file(n))) << n;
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
    prompts.choices = {0};  // 完成更名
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
