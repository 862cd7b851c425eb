// The kill harness: tavrel-quillon-cli renames 10,000 files and is killed (SIGKILL) at a
// random moment; `recover --finish` or `--rollback` must then leave every file under
// exactly its old or exactly its new name, none lost, none under a temporary name.
// Batches take turns: a plain rename in row order, an ordered shift of every number by
// one (a chain of 10,000 moves that has to run from its end), a change of letter case
// (every row through a temporary name), the undo of the newest batch not undone yet, and
// a cycle of an odd number of files (9,999 files each taking the next one's name). Some
// recoveries are killed themselves and followed by another one, which may choose the
// other way.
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

// "<prefix><number, five digits>.dat".
std::string NumberedName(const std::string& prefix, long number)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05ld", number);
    return prefix + digits + ".dat";
}

std::string Upper(std::string name)
{
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// One batch: its command line and the files it leads to. A rename batch is undone later
// back to `from`.
struct Batch {
    std::vector<std::string> args;
    Files to;
    bool undo = false;
};

class KillRun {
public:
    KillRun()
    {
        for (int i = 0; i < kFiles; ++i) {
            WriteFile(work_.file(NumberedName("a-", i)), std::to_string(i));
            current_[NumberedName("a-", i)] = std::to_string(i);
        }
    }

    // The batch of step k. Names are "<a- or b-><five digits>.dat", consecutive numbers,
    // except right after a change of case (upper case), which the next step undoes.
    Batch Make(int k) const
    {
        std::vector<std::string> names;
        for (const auto& [name, content] : current_)
            names.push_back(name);
        const std::string prefix = names.front().substr(0, 2);
        const long first = std::atol(names.front().c_str() + 2);
        const std::string dir = work_.path().string();
        Batch b;
        const int kind = k % 6;
        if (kind == 3 || kind == 5 || prefix[0] == 'A' || prefix[0] == 'B') {
            b.args = {"undo"};
            b.to = undoable_.empty() ? current_ : undoable_.back();
            b.undo = true;
        } else if (kind == 0) {
            const std::string other = prefix == "a-" ? "b-" : "a-";
            b.args = {"rename", "--replace", prefix, "--with", other, dir};
            for (const auto& [name, content] : current_)
                b.to[other + name.substr(2)] = content;
        } else if (kind == 1) {
            b.args = {"rename", "--number", "--prefix", prefix, "--digits", "5", "--start",
                      std::to_string(first + 1), "--order", dir};
            for (std::size_t i = 0; i < names.size(); ++i)
                b.to[NumberedName(prefix, first + 1 + static_cast<long>(i))] = current_.at(names[i]);
        } else if (kind == 2) {
            b.args = {"rename", "--case", "upper", "--scope", "all", dir};
            for (const auto& [name, content] : current_)
                b.to[Upper(name)] = content;
        } else {
            // The first 9,999 files given from the second on, the first last: each takes
            // the name of the one before it in the cycle; the last file keeps its name.
            const std::size_t n = names.size() - 1;
            b.args = {"rename", "--number", "--prefix", prefix, "--digits", "5", "--start",
                      std::to_string(first), "--order"};
            for (std::size_t i = 0; i < n; ++i)
                b.args.push_back(dir + "/" + names[(i + 1) % n]);
            b.to = current_;
            for (std::size_t i = 0; i < n; ++i)
                b.to[names[i]] = current_.at(names[(i + 1) % n]);
        }
        return b;
    }

    // Runs one batch whole and returns how long its moves took (from the journal's
    // appearance to the end).
    Clock::duration Calibrate()
    {
        const Batch b = Make(step_++);
        const long before = LatestJournal(state_.path());
        const int pid = StartCli(b.args, state_.path().string());
        Clock::time_point journalSeen{};
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (journalSeen == Clock::time_point{} && LatestJournal(state_.path()) > before)
                journalSeen = Clock::now();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const auto end = Clock::now();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(Snapshot(work_.path()), b.to);
        Advance(b, true);
        return journalSeen == Clock::time_point{} ? std::chrono::milliseconds(50) : end - journalSeen;
    }

    // One kill: at a random moment of the moves (`duringMoves`), or anywhere in the run;
    // with `killRecovery`, the first recovery is killed too at a random moment and another
    // one (its choice drawn again) follows. Returns whether a recovery had something to do.
    bool KillOnce(std::mt19937& random, Clock::duration moves, bool duringMoves, bool killRecovery)
    {
        const Batch b = Make(step_++);
        const long before = LatestJournal(state_.path());
        const auto movesUs = std::chrono::duration_cast<std::chrono::microseconds>(moves).count();
        const int pid = StartCli(b.args, state_.path().string());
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

        const Files& from = current_;
        bool finish = random() % 2 == 0;
        bool killedRecovery = false;
        if (killRecovery) {
            const int recoverPid = StartCli({"recover", finish ? "--finish" : "--rollback"}, state_.path().string());
            std::uniform_int_distribution<long> delay(0, std::max<long>(1, movesUs));
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            kill(recoverPid, SIGKILL);
            waitpid(recoverPid, &status, 0);
            killedRecovery = true;
            finish = random() % 2 == 0;
        }
        const CliRun recover =
            RunCli({"recover", finish ? "--finish" : "--rollback"}, {}, state_.path().string());
        EXPECT_EQ(recover.status, 0) << recover.out << recover.err;
        const bool recovered = recover.out.find("没有中断的批次") == std::string::npos;

        const Files now = Snapshot(work_.path());
        if (recovered) {
            // The choice decides: every file under its new name, or every file under its old.
            EXPECT_EQ(now.size(), from.size());
            EXPECT_TRUE(now == (finish ? b.to : from))
                << (finish ? "finish" : "rollback") << " step " << step_ << (killedRecovery ? " after a killed recovery" : "");
        } else {
            // Killed before the plan reached the disk (nothing moved) or after its end, or the
            // killed recovery had finished.
            EXPECT_TRUE(now == from || now == b.to) << "step " << step_;
        }
        Advance(b, now == b.to && now != from);
        return recovered;
    }

private:
    // Takes the batch's outcome as the current state: a rename batch that renamed is the
    // newest one an undo takes back; an undo that did takes back that one.
    void Advance(const Batch& b, bool done)
    {
        if (!done)
            return;
        if (b.undo) {
            if (!undoable_.empty())
                undoable_.pop_back();
        } else {
            undoable_.push_back(current_);
        }
        current_ = b.to;
    }

    TempDir work_, state_;
    Files current_;
    std::vector<Files> undoable_;  // the files before each batch not undone yet, oldest first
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
        // (start-up, listing, the plan being written, the end). Every third recovery is
        // killed too.
        const bool duringMoves = !mixed || k % 4 != 3;
        recovered += run.KillOnce(random, moves, duringMoves, k % 3 == 2) ? 1 : 0;
    }
    // The kills inside the moves must mostly have interrupted a batch, or the harness
    // tests nothing.
    EXPECT_GE(recovered, mixed ? kills / 2 : 1) << recovered << " of " << kills;
    std::printf("kills: %d, interrupted batches recovered: %d\n", kills, recovered);
}

}  // namespace

// One kill of each kind of batch (the calibration runs the first kind whole).
TEST(KillHarness, FewKills)
{
    RunKills(6, false);
}

TEST(KillSoak, TwoHundredKills)
{
    if (!std::getenv("TQ_KILL_SOAK"))
        GTEST_SKIP() << "set TQ_KILL_SOAK=1 to run 200 kills";
    RunKills(200, true);
}
