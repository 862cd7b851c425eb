// What a batch says about each row: "更名成功", "未改变" for a name that stays, "无标签" for
// an MP3 row the tag rule could not name, "更名失败" with its reason; and the details of
// the summary box, one line a row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestUtil.h"
#include "rename/RenameBatch.h"
#include "session/AppState.h"

using testutil::TempDir;
using testutil::WriteFile;

namespace {

TEST(BatchReport, EachRowSaysWhatBecameOfItAndTheDetailsListFailuresThenUnchangedRows)
{
    TempDir dir;
    struct Row {
        const char* name;
        const char* newName;
        TagState tag;
        const char* state;
    };
    const std::vector<Row> rows{
        {"a.txt", "x.txt", TagState::None, "更名成功"},
        {"b.txt", "b.txt", TagState::None, "未改变"},
        {"c.txt", "taken.txt", TagState::None, "更名失败"},
        {"d.mp3", "", TagState::NoTag, "无标签"},
        {"e.txt", "", TagState::None, "更名失败"},
    };
    AppState app;
    for (const Row& r : rows) {
        WriteFile(dir.file(r.name), r.name);
        AppendRow(app, r.name, dir.folder());
        app.files.newNames.back() = r.newName;
        app.files.tagStates.back() = r.tag;
    }
    WriteFile(dir.file("taken.txt"), "someone else's");

    EXPECT_EQ(RenameAll(app.files, app.undo), 2);
    std::vector<std::string> states;
    for (const Row& r : rows)
        states.emplace_back(r.state);
    EXPECT_EQ(app.files.RenameStateTexts(), states);
    EXPECT_EQ(app.files.stateIcons[3], StateIcon::None);  // no tag is no failed rename
    EXPECT_EQ(app.files.stateIcons[2], StateIcon::Failed);

    EXPECT_EQ(BatchDetailsText(app.files),
              "第 3 行 c.txt → taken.txt：目标已存在\n"
              "第 4 行 d.mp3：无标签\n"
              "第 5 行 e.txt：文件名无效\n"
              "第 2 行 b.txt：未改变");
    // The summary keeps its words: only renamed and unchanged rows count as done.
    EXPECT_EQ(BatchSummaryText(BatchKind::Rename, 5, 2).text,
              "文件总数：5 个文件\r\n\r\n2 个文件更名成功！\r\n3 个文件更名失败！");
}

TEST(BatchReport, BatchWhereEveryRowWasRenamedHasNoDetails)
{
    TempDir dir;
    AppState app;
    for (const char* name : {"a", "b"}) {
        WriteFile(dir.file(name), name);
        AppendRow(app, name, dir.folder());
        app.files.newNames.back() = std::string(name) + "2";
    }
    EXPECT_EQ(RenameAll(app.files, app.undo), 2);
    EXPECT_EQ(BatchDetailsText(app.files), "");
}

TEST(BatchReport, CancelledSummaryCountsRenamedFailedAndNotReachedRows)
{
    const BatchSummary s = CancelledSummaryText(10, 4, 5);
    EXPECT_EQ(s.text,
              "更名已取消。\r\n\r\n文件总数：10 个文件\r\n\r\n4 个文件更名成功！\r\n1 个文件更名失败！\r\n"
              "5 个文件未更名。");
    EXPECT_EQ(s.icon, 48);
    EXPECT_EQ(s.title, "Tavrel-Quillon V2.0");
}

}  // namespace
