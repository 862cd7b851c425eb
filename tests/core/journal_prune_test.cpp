// Pruning of the journal folder: the newest finished batches are kept up to the number
// kept, every interrupted batch stays whatever its age, and the history lists what is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "rename/Journal.h"
#include "rename/JournalStore.h"

using testutil::TempDir;

namespace {

// Writes one journal per letter of `pattern`, in order: 'F' a finished batch that renamed
// one row, 'I' a batch whose process stopped after its plan (no end). Returns the ids.
std::vector<std::string> WriteBatches(const TempDir& state, const std::string& pattern)
{
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        JournalWriter writer(state.folder());
        const JournalMove move{0, "/nowhere/", "a" + std::to_string(i), "b" + std::to_string(i)};
        EXPECT_TRUE(writer.Begin(JournalKind::Rename, {move}));
        writer.Done(0);
        if (pattern[i] == 'F')
            writer.Finish(1);
        ids.push_back(writer.id());
    }
    return ids;
}

std::set<std::string> IdsIn(const std::string& folder)
{
    std::set<std::string> ids;
    for (const auto& [id, name] : JournalFiles(folder))
        ids.insert(std::to_string(id));
    return ids;
}

}  // namespace

TEST(JournalPruning, KeepsTheNewestFinishedBatchesAndEveryInterruptedOne)
{
    static_assert(kJournalsKept == 20);
    struct Case {
        const char* name;
        std::string pattern;
    };
    const std::vector<Case> cases{
        {"fewer than kept", std::string(5, 'F')},
        {"exactly kept", std::string(20, 'F')},
        {"many finished", std::string(50, 'F')},
        {"interrupted first, then many finished", "II" + std::string(30, 'F')},
        {"interrupted among finished", std::string(10, 'F') + "I" + std::string(15, 'F') + "I" + std::string(10, 'F')},
        {"interrupted last", std::string(25, 'F') + "II"},
        {"only interrupted", std::string(25, 'I')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir state;
        const auto ids = WriteBatches(state, c.pattern);
        // Expected: every interrupted batch, and the last kJournalsKept finished ones.
        std::set<std::string> expected;
        std::vector<std::string> finished;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (c.pattern[i] == 'I')
                expected.insert(ids[i]);
            else
                finished.push_back(ids[i]);
        }
        const std::size_t from = finished.size() > kJournalsKept ? finished.size() - kJournalsKept : 0;
        expected.insert(finished.begin() + static_cast<std::ptrdiff_t>(from), finished.end());
        EXPECT_EQ(IdsIn(state.folder()), expected);

        // The history lists the finished batches left, newest first; recovery finds every
        // interrupted one.
        const auto history = BatchHistory(state.folder(), 100);
        std::vector<std::string> listed;
        for (const auto& b : history)
            listed.push_back(b.id);
        std::vector<std::string> newestFirst(finished.rbegin(),
                                             finished.rbegin() + static_cast<std::ptrdiff_t>(finished.size() - from));
        EXPECT_EQ(listed, newestFirst);
        EXPECT_EQ(FindInterruptedBatches(state.folder()).size(),
                  static_cast<std::size_t>(std::count(c.pattern.begin(), c.pattern.end(), 'I')));
    }
}
