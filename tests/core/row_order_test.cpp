// The list's order as the user sets it: natural sorting by a column, and moving rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session/RowOrder.h"
#include "text/Collation.h"
#include "text/NaturalOrder.h"

namespace {

using Names = std::vector<std::string>;

AppState MakeState(const Names& names, const char* folder = "/srv/photos/")
{
    AppState state;
    for (const std::string& name : names)
        AppendRow(state, name, folder);
    return state;
}

Names Sorted(Names names, const TextCollation& collation = {})
{
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return NaturalCompare(a, b, collation) < 0;
    });
    return names;
}

TEST(NaturalOrder, NamesSortAsPeopleCount)
{
    const struct {
        Names input;
        Names expected;
    } cases[] = {
        {{"img10.jpg", "img2.jpg", "img1.jpg"}, {"img1.jpg", "img2.jpg", "img10.jpg"}},
        {{"B.txt", "a.txt", "C.txt"}, {"a.txt", "B.txt", "C.txt"}},
        // Equal values: the bytes decide, so the order is total.
        {{"track 007.mp3", "track 7.mp3", "track 06.mp3"}, {"track 06.mp3", "track 007.mp3", "track 7.mp3"}},
        {{"a.txt", "A.txt"}, {"A.txt", "a.txt"}},
        // Numbers before letters, a prefix before what extends it.
        {{"x", "1", "x-1", "x1"}, {"1", "x", "x1", "x-1"}},
        // Numbers beyond 64 bits still compare by value.
        {{"v100000000000000000000", "v99999999999999999999"}, {"v99999999999999999999", "v100000000000000000000"}},
        // Other scripts after Latin letters, by code point without a collation.
        {{"照片2.jpg", "照片10.jpg", "zoo.jpg"}, {"zoo.jpg", "照片2.jpg", "照片10.jpg"}},
        {{"", "0", "00"}, {"", "0", "00"}},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(Sorted(k.input), k.expected);
        for (const std::string& a : k.input)
            for (const std::string& b : k.input)
                EXPECT_EQ(NaturalCompare(a, b), -NaturalCompare(b, a)) << a << " / " << b;
    }
}

TEST(NaturalOrder, NonAsciiRunsFollowTheCollation)
{
    // A collation that puts 海 before 北 (as pinyin puts hai after bei, the reverse of this
    // one): only the runs of other scripts go through it.
    const TextCollation reversed = [](std::string_view text, std::string& key) {
        for (const char c : text)
            key += static_cast<char>(0x101 - static_cast<unsigned char>(c));  // 0x81 down to 0x02
    };
    EXPECT_EQ(Sorted({"北京2.jpg", "海南10.jpg", "海南2.jpg"}, reversed),
              (Names{"海南2.jpg", "海南10.jpg", "北京2.jpg"}));
    EXPECT_EQ(Sorted({"北京2.jpg", "海南10.jpg", "海南2.jpg"}),
              (Names{"北京2.jpg", "海南2.jpg", "海南10.jpg"}));
}

TEST(NaturalOrder, ChineseSortsByPinyinThroughIcu)
{
    const TextCollation pinyin = LocaleCollation("zh");
    ASSERT_TRUE(pinyin);
    const struct {
        Names input;
        Names expected;
    } cases[] = {
        // bei, guang, hai, shang, zhao
        {{"上海.jpg", "照片.jpg", "海南.jpg", "北京.jpg", "广州.jpg"},
         {"北京.jpg", "广州.jpg", "海南.jpg", "上海.jpg", "照片.jpg"}},
        // Numbers inside and after Chinese text still count by value.
        {{"照片10.jpg", "照片2.jpg", "海南 3.jpg", "海南 20.jpg"}, {"海南 3.jpg", "海南 20.jpg", "照片2.jpg", "照片10.jpg"}},
        // A run of accented letters sorts by its base letters, case aside.
        {{"émile.txt", "Éa.txt", "Ève.txt"}, {"Éa.txt", "émile.txt", "Ève.txt"}},
        // Bytes that are no UTF-8 still sort, after the characters.
        {{"\xff\xfe.txt", "北.txt"}, {"北.txt", "\xff\xfe.txt"}},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(Sorted(k.input, pinyin), k.expected);
        for (const std::string& a : k.input)
            for (const std::string& b : k.input)
                EXPECT_EQ(NaturalCompare(a, b, pinyin), -NaturalCompare(b, a, pinyin)) << a << " / " << b;
    }
}

TEST(RowOrder, SortingByPinyinGivesEveryRowItsOwnKey)
{
    // The collation's buffers are reused from key to key: every row gets its own key.
    AppState state;
    const char* const cities[] = {"上海", "北京", "海南", "广州"};
    for (int i = 0; i < 2000; ++i)
        AppendRow(state, std::string(cities[i % 4]) + std::to_string(i % 7) + ".jpg", "/p/");
    const TextCollation pinyin = LocaleCollation("zh");
    ReorderRows(state, SortOrder(state.files, SortColumn::OldName, false, pinyin));
    const Names& names = state.files.names;
    EXPECT_EQ(names.front(), "北京0.jpg");
    EXPECT_EQ(names.back(), "上海6.jpg");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return NaturalCompare(a, b, pinyin) < 0;
    }));
}

TEST(RowOrder, ALargeListSortedInPiecesMatchesOneWholeSort)
{
    // Above 65,536 rows the keys are made and sorted in pieces on the cores, then merged;
    // the result must be the order of one sort of the whole list, ties and all, with the
    // pinyin collation called from every thread at once.
    AppState state;
    const char* const words[] = {"上海", "北京", "Img", "img", "海南", "广州", "IMG", "會議"};
    const int rows = 200003;
    for (int i = 0; i < rows; ++i) {
        const int k = static_cast<int>((static_cast<unsigned>(i) * 2654435761U) % 1000U);
        AppendRow(state, std::string(words[k % 8]) + "_" + std::to_string(k % 97) + (k % 3 ? ".jpg" : ".JPG"), "/p/");
        state.undo.names.push_back(std::to_string(i));
    }
    const TextCollation pinyin = LocaleCollation("zh");
    for (const bool descending : {false, true}) {
        const std::vector<std::uint32_t> order = SortOrder(state.files, SortColumn::OldName, descending, pinyin);
        std::vector<std::uint32_t> expected(static_cast<std::size_t>(rows));
        for (std::size_t r = 0; r < expected.size(); ++r)
            expected[r] = static_cast<std::uint32_t>(r);
        const Names& names = state.files.names;
        std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int c = NaturalCompare(names[a], names[b], pinyin);
            return descending ? c > 0 : c < 0;
        });
        EXPECT_EQ(order, expected) << (descending ? "descending" : "ascending");
    }
    AppState sorted = state;
    const std::vector<std::uint32_t> order = SortOrder(sorted.files, SortColumn::OldName, false, pinyin);
    ReorderRows(sorted, order);
    for (std::size_t i = 0; i < order.size(); i += 997) {
        ASSERT_EQ(sorted.files.names[i], state.files.names[order[i]]);
        ASSERT_EQ(sorted.undo.names[i], state.undo.names[order[i]]);
    }
}

TEST(RowOrder, SortingMovesEveryColumnAndTheUndoRecord)
{
    AppState state = MakeState({"f10.txt", "f9.txt", "F1.txt"});
    state.files.newNames = {"ten", "nine", "one"};
    state.files.SetShownNew(0, true);
    state.files.renameStates[1] = RenameState::RenameFailed;
    state.files.failures.Set(1, {RowProblem::TargetExists, 0});
    // Row 0's conflict names row 2 as the row that takes its name first.
    state.files.conflicts.Set(0, {RowProblem::SameNewName, 2});
    state.undo.names = {"old10", "old9", "old1"};

    ReorderRows(state, SortOrder(state.files, SortColumn::OldName, false));

    const FileList& f = state.files;
    EXPECT_EQ(f.names, (Names{"F1.txt", "f9.txt", "f10.txt"}));
    EXPECT_EQ(f.newNames, (Names{"one", "nine", "ten"}));
    EXPECT_EQ(f.ShownNewName(2), "ten");
    EXPECT_EQ(f.ShownNewName(0), "");
    EXPECT_EQ(f.renameStates[1], RenameState::RenameFailed);
    EXPECT_EQ(f.failures[1].problem, RowProblem::TargetExists);
    EXPECT_EQ(f.conflicts[2], (RowIssue{RowProblem::SameNewName, 0}));  // old row 2 is now row 0
    EXPECT_EQ(state.undo.names, (Names{"old1", "old9", "old10"}));

    ReorderRows(state, SortOrder(state.files, SortColumn::OldName, true));
    EXPECT_EQ(state.files.names, (Names{"f10.txt", "f9.txt", "F1.txt"}));
    EXPECT_EQ(state.undo.names, (Names{"old10", "old9", "old1"}));
}

TEST(RowOrder, FolderSortOrdersNamesWithinEachFolder)
{
    AppState state;
    AppendRow(state, "b2", "/m/x10/");
    AppendRow(state, "a", "/m/x2/");
    AppendRow(state, "b10", "/m/x10/");
    AppendRow(state, "b1", "/m/x10/");
    ReorderRows(state, SortOrder(state.files, SortColumn::Folder, false));
    EXPECT_EQ(state.files.names, (Names{"a", "b1", "b2", "b10"}));
    EXPECT_EQ(state.files.FolderOf(0), "/m/x2/");
    EXPECT_EQ(state.files.FolderOf(3), "/m/x10/");
}

TEST(RowOrder, StateColumnsKeepTheOrderWithinEqualStates)
{
    AppState state = MakeState({"a", "b", "c", "d"});
    state.files.renameStates = {RenameState::Renamed, RenameState::None, RenameState::Renamed,
                                RenameState::None};
    ReorderRows(state, SortOrder(state.files, SortColumn::RenameState, false));
    EXPECT_EQ(state.files.names, (Names{"b", "d", "a", "c"}));
}

TEST(RowOrder, MovingRowsUpAndDown)
{
    const struct {
        Names names;
        std::vector<int> rows;
        bool up;
        Names expected;
        std::vector<int> placed;
    } cases[] = {
        {{"a", "b", "c", "d"}, {2}, true, {"a", "c", "b", "d"}, {1}},
        {{"a", "b", "c", "d"}, {1, 2}, true, {"b", "c", "a", "d"}, {0, 1}},
        {{"a", "b", "c", "d"}, {0}, true, {"a", "b", "c", "d"}, {0}},            // at the top
        {{"a", "b", "c", "d"}, {0, 1, 3}, true, {"a", "b", "d", "c"}, {0, 1, 2}}, // a block at the top stays
        {{"a", "b", "c", "d"}, {1}, false, {"a", "c", "b", "d"}, {2}},
        {{"a", "b", "c", "d"}, {2, 3}, false, {"a", "b", "c", "d"}, {2, 3}},     // at the bottom
        {{"a", "b", "c", "d"}, {0, 2}, false, {"b", "a", "d", "c"}, {1, 3}},
    };
    for (const auto& k : cases) {
        AppState state = MakeState(k.names);
        state.undo.names = k.names;
        EXPECT_EQ(MoveRows(state, k.rows, k.up), k.placed);
        EXPECT_EQ(state.files.names, k.expected);
        EXPECT_EQ(state.undo.names, k.expected);  // each entry stays with its row
    }
}

}  // namespace
