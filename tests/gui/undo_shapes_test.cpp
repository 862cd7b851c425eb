// Undo in the window of every batch shape (BatchShapes.h): the toolbar's undo of the last
// batch, then the same batch renamed again and undone from the history window. Each file
// must be back under its old name with its own contents.
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <string>

#include "BatchShapes.h"
#include "gui/GuiTestUtil.h"
#include "historywindow/HistoryWindow.h"
#include "rename/JournalStore.h"
#include "ui_HistoryWindow.h"

using guitest::WindowTest;
using testutil::Snapshot;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

class UndoShapesTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        state->journalFolder = journal.folder();
    }

    // The history window's row of the newest batch (the highest id).
    int NewestHistoryRow()
    {
        const auto history = BatchHistory(journal.folder(), 20);
        int newest = -1;
        for (std::size_t i = 0; i < history.size(); ++i)
            if (newest < 0 || std::stoull(history[i].id) > std::stoull(history[static_cast<std::size_t>(newest)].id))
                newest = static_cast<int>(i);
        return newest;
    }

    QString LastMessage() { return prompts.messages.empty() ? QString() : prompts.messages.back().text; }

    TempDir data, journal;
};

TEST_F(UndoShapesTest, ToolbarAndHistoryUndoEveryBatchShape)
{
    using batchshapes::Rule;
    for (const auto& shape : batchshapes::BatchShapes()) {
        SCOPED_TRACE(shape.title);
        Open();
        state->journalFolder = journal.folder();
        TempDir folder;
        testutil::Files before, after;
        for (std::size_t i = 0; i < shape.listed.size(); ++i) {
            WriteFile(folder.file(shape.listed[i]), shape.listed[i]);
            before[shape.listed[i]] = shape.listed[i];
            after[shape.renamed[i]] = shape.listed[i];
        }
        AddRows(shape.listed, folder.folder());
        state->settings.orderedRename = shape.ordered ? 1 : 0;
        if (shape.rule == Rule::Number) {
            ui().选择夹->setCurrentIndex(0);
            ui().起始量编辑框->setText(QString::number(shape.start));
        } else {
            ui().选择夹->setCurrentIndex(3);  // letter case: name and extension in capitals
        }

        guitest::ToolbarButton(*window, 5)->trigger();
        ASSERT_EQ(Snapshot(folder.path()), after);
        ASSERT_TRUE(guitest::ToolbarButton(*window, 3)->isEnabled());

        // The toolbar's undo of the last batch.
        guitest::ToolbarButton(*window, 3)->trigger();
        EXPECT_EQ(LastMessage(), QString::fromUtf8("上一次的操作已经成功撤消！"));
        EXPECT_EQ(Snapshot(folder.path()), before);

        // The same batch again, undone from the history window.
        guitest::ToolbarButton(*window, 5)->trigger();
        ASSERT_EQ(Snapshot(folder.path()), after);
        const int row = NewestHistoryRow();
        ASSERT_GE(row, 0);
        prompts.modalScripts.push_back([&](QDialog& dialog) {
            auto& ui = static_cast<HistoryWindow&>(dialog).ui();
            ui.撤消历史列表框->selectRow(row);
            QTest::mouseClick(ui.撤消所选批次按钮, Qt::LeftButton);
            return static_cast<int>(QDialog::Rejected);
        });
        window->findChild<QAction*>(QStringLiteral("撤消历史动作"))->trigger();
        EXPECT_EQ(LastMessage(), QString::fromUtf8("上一次的操作已经成功撤消！"));
        EXPECT_EQ(Snapshot(folder.path()), before);
        // The rows follow their files.
        for (std::size_t i = 0; i < shape.listed.size(); ++i)
            EXPECT_EQ(files().names[i], shape.listed[i]) << i;
    }
}

}  // namespace
