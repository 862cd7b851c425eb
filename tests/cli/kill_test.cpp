// The kill harness: tavrel-quillon-cli renames 10,000 files and is killed (SIGKILL) at a
// random moment; `recover --finish` or `--rollback` must then leave every file under
// exactly its old or exactly its new name, none lost, none under a temporary name.
// Batches alternate between a plain rename in row order and an ordered shift of every
// number by one (a chain of 10,000 moves that has to run from its end).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include <sys/wait.h>

#include "CliRunner.h"
#include "TestUtil.h"

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

constexpr int kFiles = 10000;
using Clock = std::chrono::steady_clock;
using Files = std::map<std::string, std::string>;

// Names "<prefix><base + i, five digits>.dat" holding "i".
struct NameSet {
    std::string prefix;
    int base = 0;

    std::string Name(int i) const
    {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%05d", base + i);
        return prefix + digits + ".dat";
    }
    Files Expected() const
    {
        Files files;
        for (int i = 0; i < kFiles; ++i)
            files[Name(i)] = std::to_string(i);
        return files;
    }
};

Files Snapshot(const std::filesystem::path& root)
{
    Files out;
    for (const auto& e : std::filesystem::directory_iterator(root))
        out[e.path().filename().string()] = ReadFile(e.path().string());
    return out;
}

// The largest journal id in the state folder (0 for none).
long LatestJournal(const std::filesystem::path& state)
{
    long latest = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(state / "tavrel-quillon", ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 8 && name.substr(name.size() - 8) == ".journal")
            latest = std::max(latest, std::atol(name.c_str()));
    }
    return latest;
}

class KillRun {
public:
    KillRun() : current_{"a-", 0}
    {
        for (int i = 0; i < kFiles; ++i)
            WriteFile(work_.file(current_.Name(i)), std::to_string(i));
    }

    // The batch of step k and the names it leads to.
    std::vector<std::string> Batch(int k, NameSet& target) const
    {
        target = current_;
        if (k % 2 == 0) {
            target.prefix = current_.prefix == "a-" ? "b-" : "a-";
            return {"rename", "--replace", current_.prefix, "--with", target.prefix, work_.path().string()};
        }
        target.base = current_.base + 1;
        return {"rename", "--number", "--prefix", current_.prefix, "--digits", "5", "--start",
                std::to_string(target.base), "--order", work_.path().string()};
    }

    // Runs one batch whole and returns how long its moves took (from the journal's
    // appearance to the end).
    Clock::duration Calibrate()
    {
        NameSet target;
        const auto args = Batch(step_++, target);
        const long before = LatestJournal(state_.path());
        const int pid = StartCli(args, state_.path().string());
        Clock::time_point journalSeen{};
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (journalSeen == Clock::time_point{} && LatestJournal(state_.path()) > before)
                journalSeen = Clock::now();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const auto end = Clock::now();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(Snapshot(work_.path()), target.Expected());
        current_ = target;
        return journalSeen == Clock::time_point{} ? std::chrono::milliseconds(50) : end - journalSeen;
    }

    // One kill: at a random moment of the moves (`duringMoves`), or anywhere in the run.
    // Returns whether a recovery had something to do.
    bool KillOnce(std::mt19937& random, Clock::duration moves, bool duringMoves)
    {
        NameSet target;
        const auto args = Batch(step_++, target);
        const long before = LatestJournal(state_.path());
        const auto movesUs = std::chrono::duration_cast<std::chrono::microseconds>(moves).count();
        const int pid = StartCli(args, state_.path().string());
        const auto start = Clock::now();
        if (duringMoves) {
            // Wait for the plan to reach the disk, then kill within the moves.
            while (LatestJournal(state_.path()) == before && Clock::now() - start < std::chrono::seconds(20))
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            std::uniform_int_distribution<long> delay(0, std::max<long>(1, movesUs * 8 / 10));
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        } else {
            std::uniform_int_distribution<long> delay(0, std::max<long>(1, movesUs * 3));
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        const bool finish = random() % 2 == 0;
        const CliRun recover =
            RunCli({"recover", finish ? "--finish" : "--rollback"}, {}, state_.path().string());
        EXPECT_EQ(recover.status, 0) << recover.out << recover.err;
        const bool recovered = recover.out.find("没有中断的批次") == std::string::npos;

        const Files now = Snapshot(work_.path());
        const Files from = current_.Expected();
        const Files to = target.Expected();
        if (recovered) {
            // The choice decides: every file under its new name, or every file under its old.
            EXPECT_EQ(now.size(), static_cast<std::size_t>(kFiles));
            EXPECT_TRUE(now == (finish ? to : from)) << (finish ? "finish" : "rollback") << " step " << step_;
        } else {
            // Killed before the plan reached the disk (nothing moved) or after its end.
            EXPECT_TRUE(now == from || now == to) << "step " << step_;
        }
        if (now == to)
            current_ = target;
        return recovered;
    }

private:
    TempDir work_, state_;
    NameSet current_;
    int step_ = 0;
};

void RunKills(int kills, bool mixed)
{
    std::random_device seedSource;
    const unsigned seed = seedSource();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    KillRun run;
    const auto moves = run.Calibrate();
    int recovered = 0;
    for (int k = 0; k < kills && !testing::Test::HasFailure(); ++k) {
        // Most kills land inside the moves; with `mixed`, every fourth anywhere in the run
        // (start-up, listing, the plan being written, the end).
        const bool duringMoves = !mixed || k % 4 != 3;
        recovered += run.KillOnce(random, moves, duringMoves) ? 1 : 0;
    }
    // The kills inside the moves must mostly have interrupted a batch, or the harness
    // tests nothing.
    EXPECT_GE(recovered, mixed ? kills / 2 : 1) << recovered << " of " << kills;
    std::printf("kills: %d, interrupted batches recovered: %d\n", kills, recovered);
}

}  // namespace

TEST(KillHarness, FewKills)
{
    RunKills(3, false);
}

TEST(KillSoak, TwoHundredKills)
{
    if (!std::getenv("TQ_KILL_SOAK"))
        GTEST_SKIP() << "set TQ_KILL_SOAK=1 to run 200 kills";
    RunKills(200, true);
}
