// A tag write's temporary copy is removed when the process is ended half way through the
// copy: by SIGTERM, SIGINT or SIGHUP, or by an exit from elsewhere. The writing process is
// tests/kill/signal_write_helper, which stops at a known point of the copy and says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TestUtil.h"

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

struct HelperRun {
    bool sawCopying = false;
    std::vector<std::string> entriesWhileCopying;
    int status = 0;
};

std::vector<std::string> Entries(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Starts the helper, waits until it is copying, sends `signalNumber` (none when 0) and
// collects how it ended.
HelperRun RunHelper(const std::string& tag, const std::string& path, int signalNumber, const TempDir& dir)
{
    HelperRun run;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return run;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        // As a shell starts it: the default action for each signal, none blocked.
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            std::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execl(TQ_SIGNAL_HELPER, TQ_SIGNAL_HELPER, tag.c_str(), path.c_str(), signalNumber ? "wait" : "exit",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string said;
    char buffer[64];
    for (ssize_t n; said.find('\n') == std::string::npos && (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    run.sawCopying = said == "copying\n";
    if (signalNumber) {
        run.entriesWhileCopying = Entries(dir);
        ::kill(child, signalNumber);
    }
    ::waitpid(child, &run.status, 0);
    ::close(pipeFds[0]);
    return run;
}

}  // namespace

TEST(TemporaryCopy, RemovedWhenTheProcessIsEndedMidCopy)
{
    const struct {
        const char* what;
        int signalNumber;  // 0: the process exits by itself
    } endings[] = {
        {"SIGTERM", SIGTERM},
        {"SIGINT", SIGINT},
        {"SIGHUP", SIGHUP},
        {"exit", 0},
    };
    const std::string original(1 << 20, 'a');
    for (const auto& ending : endings) {
        for (const std::string tag : {"v1", "v2"}) {
            SCOPED_TRACE(std::string(ending.what) + " during a " + tag + " write");
            TempDir dir;
            const std::string path = dir.file("song.mp3");
            WriteFile(path, original);

            const HelperRun run = RunHelper(tag, path, ending.signalNumber, dir);

            ASSERT_TRUE(run.sawCopying);
            if (ending.signalNumber) {
                // The copy was there when the signal came.
                ASSERT_EQ(run.entriesWhileCopying.size(), 2u);
                EXPECT_EQ(run.entriesWhileCopying[0].rfind(".song.mp3.tq-", 0), 0u);
                // The process still ends by the signal, as its parent expects.
                ASSERT_TRUE(WIFSIGNALED(run.status));
                EXPECT_EQ(WTERMSIG(run.status), ending.signalNumber);
            } else {
                ASSERT_TRUE(WIFEXITED(run.status));
                EXPECT_EQ(WEXITSTATUS(run.status), 3);
            }
            EXPECT_EQ(Entries(dir), std::vector<std::string>{"song.mp3"});
            EXPECT_EQ(ReadFile(path), original);
        }
    }
}
