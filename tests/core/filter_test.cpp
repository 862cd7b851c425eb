// The filter window's matching: which rows go, which stay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/AppState.h"
#include "session/ListFilter.h"

namespace {

using Names = std::vector<std::string>;

// Each row gets the folder "/m/" and the new name "new " plus its name, so a test can see whether
// the new-name column stays with its row after rows are removed.
AppState StateWithRows(const Names& names)
{
    AppState state;
    for (const auto& name : names) {
        AppendRow(state, name, "/m/");
        state.files.newNames.back() = "new " + name;
    }
    return state;
}

// Operation 1 keeps the matching rows and 0 removes them, as the cases below show; other values
// are rejected with NoOperation.
FilterRequest ByExtension(int operation, std::string ext)
{
    FilterRequest r;
    r.operation = operation;
    r.by = FilterBy::Extension;
    r.extension = std::move(ext);
    return r;
}

FilterRequest ByText(int operation, std::string text)
{
    FilterRequest r;
    r.operation = operation;
    r.by = FilterBy::Text;
    r.text = std::move(text);
    return r;
}

// Matches rows whose names are not valid UTF-8; no text or extension is needed.
FilterRequest NotUtf8(int operation)
{
    FilterRequest r;
    r.operation = operation;
    r.by = FilterBy::NotUtf8;
    return r;
}

TEST(ListFilterTest, RemovesOrKeepsTheMatchingRows)
{
    struct Case {
        const char* what;
        Names rows;
        FilterRequest request;
        Names remaining;
    };
    // Matching on "mp3" keeps "a.MP3", so the extension comparison ignores ASCII case; "d" has no
    // dot and so never matches an extension.
    const Names mixed{"a.MP3", "b.mp3", "c.txt", "d"};
    // Worked case: in "x.mp3.txt" and "y.txt.mp3" only the text after the last dot counts, so
    // removing "mp3" drops just "y.txt.mp3".
    const std::vector<Case> cases = {
        {"keep mp3", mixed, ByExtension(1, "mp3"), {"a.MP3", "b.mp3"}},
        {"remove mp3", mixed, ByExtension(0, "mp3"), {"c.txt", "d"}},
        {"the dot is not part of the extension", mixed, ByExtension(1, ".mp3"), {}},
        {"only the last dot counts", {"x.mp3.txt", "y.txt.mp3"}, ByExtension(0, "mp3"),
         {"x.mp3.txt"}},
        {"a name ending in a dot has an empty extension", {"e.", "f.e"}, ByExtension(0, "e"),
         {"e."}},
        {"extension with a multi-byte character", {"a.歌", "b.歌曲"}, ByExtension(1, "歌"), {"a.歌"}},
        {"keep the names that are not UTF-8", {"你好.mp3", "\xC4\xE3.mp3", "caf\xE9", "plain"}, NotUtf8(1),
         {"\xC4\xE3.mp3", "caf\xE9"}},
        {"remove them", {"你好.mp3", "\xC4\xE3.mp3", "plain"}, NotUtf8(0), {"你好.mp3", "plain"}},
        {"contained text ignores ASCII case", {"Song (live).mp3", "LiveSet.wav", "song.mp3"},
         ByText(0, "LIVE"), {"song.mp3"}},
        {"contained text includes the extension", {"x.mp3", "mp3list.txt", "y.wav"},
         ByText(1, "Mp3"), {"x.mp3", "mp3list.txt"}},
        {"case of other letters is kept", {"\xc3\x84pfel", "\xc3\xa4pfel"}, ByText(1, "\xc3\xa4"),
         {"\xc3\xa4pfel"}},
        {"longer text than the name", {"ab"}, ByText(0, "abc"), {"ab"}},
    };
    // Each case starts from a fresh state, so a case's removals cannot affect the next one.
    for (const Case& c : cases) {
        AppState state = StateWithRows(c.rows);
        // A valid request reports None and edits the rows in place.
        EXPECT_EQ(ApplyFilter(state, c.request), FilterProblem::None) << c.what;
        EXPECT_EQ(state.files.names, c.remaining) << c.what;
    }
}

TEST(ListFilterTest, ProblemsLeaveTheListAsItWas)
{
    struct Case {
        FilterRequest request;
        FilterProblem problem;
    };
    // The text box is empty while the extension box holds a value; the result must still be
    // EmptyText.
    FilterRequest textWithStaleExtension = ByText(0, "");
    textWithStaleExtension.extension = "mp3";  // only the checked radio button's box counts
    const std::vector<Case> cases = {
        {ByExtension(-1, "mp3"), FilterProblem::NoOperation},
        {ByExtension(2, "mp3"), FilterProblem::NoOperation},
        {ByExtension(0, ""), FilterProblem::EmptyExtension},
        {textWithStaleExtension, FilterProblem::EmptyText},
    };
    const Names rows{"a.mp3", "b.txt"};
    for (const Case& c : cases) {
        AppState state = StateWithRows(rows);
        // CheckFilter and ApplyFilter must report the same problem for the same request.
        EXPECT_EQ(CheckFilter(c.request), c.problem);
        EXPECT_EQ(ApplyFilter(state, c.request), c.problem);
        EXPECT_EQ(state.files.names, rows);
        // FilterRemovals returns one flag per row; a rejected request marks none of the two rows.
        EXPECT_EQ(FilterRemovals(state.files, c.request), (std::vector<char>{0, 0}));
    }
}

// Removing rows must drop each parallel column at the same index, so the surviving cells and undo
// entries still line up with their names.
TEST(ListFilterTest, RemainingRowsKeepTheirCellsAndUndoEntries)
{
    AppState state = StateWithRows({"a.mp3", "b.txt", "c.mp3", "d.txt"});
    state.files.renameStates = {RenameState::Renamed, RenameState::RenameFailed, RenameState::Renamed, RenameState::Renamed};
    state.files.stateIcons = {StateIcon::Ok, StateIcon::Failed, StateIcon::Ok, StateIcon::Ok};
    state.files.tagStates = {TagState::None, TagState::NoFormat, TagState::None, TagState::NoFormat};
    // The empty undo entry belongs to "b.txt", which is removed, so it must not survive into the
    // result.
    state.undo.names = {"A.mp3", "", "C.mp3", "D.txt"};

    // Removing "txt" drops rows 1 and 3 and keeps rows 0 and 2 in every column.
    ASSERT_EQ(ApplyFilter(state, ByExtension(0, "txt")), FilterProblem::None);
    EXPECT_EQ(state.files.names, (Names{"a.mp3", "c.mp3"}));
    EXPECT_EQ(state.files.newNames, (Names{"new a.mp3", "new c.mp3"}));
    // Both surviving rows were Renamed; the failed state of "b.txt" went with its row.
    EXPECT_EQ(state.files.RenameStateTexts(), (Names{"更名成功", "更名成功"}));
    EXPECT_EQ(state.files.TagStateTexts(), (Names{"", ""}));
    EXPECT_EQ(state.undo.names, (Names{"A.mp3", "C.mp3"}));

    // A second run works on what the first one left.
    ASSERT_EQ(ApplyFilter(state, ByText(1, "C")), FilterProblem::None);
    // "C" matches "c.mp3" but not "a.mp3", ignoring case; the undo column shrinks with it.
    EXPECT_EQ(state.files.names, (Names{"c.mp3"}));
    EXPECT_EQ(state.undo.names, (Names{"C.mp3"}));
}

}  // namespace
