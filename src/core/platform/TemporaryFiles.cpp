#include "platform/TemporaryFiles.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

// A signal handler may only touch memory that is already there and lock-free atomics, so
// the table is a fixed array of paths, each guarded by its state.
enum SlotState : int { kFree, kFilling, kLive, kRemoving };
static_assert(std::atomic<int>::is_always_lock_free);

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

constexpr int kSlots = 32;
Slot g_slots[kSlots];

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Async-signal-safe. A slot being removed stays claimed, so its path cannot be rewritten
// by another thread while unlink reads it; the process is ending anyway.
void RemoveLiveFiles()
{
    for (Slot& slot : g_slots) {
        int expected = kLive;
        if (slot.state.compare_exchange_strong(expected, kRemoving))
            ::unlink(slot.path);
    }
}

extern "C" void OnEndingSignal(int signalNumber)
{
    const int savedErrno = errno;
    RemoveLiveFiles();
    // The signal is blocked while its handler runs: raised again with the default action,
    // it ends the process as soon as the handler returns.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signalNumber, &defaultAction, nullptr);
    ::raise(signalNumber);
    errno = savedErrno;
}

extern "C" void RemoveAtExit()
{
    RemoveLiveFiles();
}

void InstallHandlersOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = OnEndingSignal;
        sigemptyset(&action.sa_mask);
        for (int signalNumber : kEndingSignals)
            sigaddset(&action.sa_mask, signalNumber);
        for (int signalNumber : kEndingSignals) {
            struct sigaction current {};
            if (::sigaction(signalNumber, nullptr, &current) != 0)
                continue;
            if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL)
                continue;
            ::sigaction(signalNumber, &action, nullptr);
        }
        std::atexit(RemoveAtExit);
    });
}

std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer))
        return {};
    return std::string(buffer) + "/" + path;
}

}  // namespace

int RegisterTemporaryFile(const std::string& path)
{
    const std::string absolute = Absolute(path);
    if (absolute.empty() || absolute.size() >= PATH_MAX)
        return -1;
    InstallHandlersOnce();
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling))
            continue;
        std::memcpy(g_slots[i].path, absolute.c_str(), absolute.size() + 1);
        g_slots[i].state.store(kLive);
        return i;
    }
    return -1;
}

void ForgetTemporaryFile(int ticket)
{
    if (ticket < 0 || ticket >= kSlots)
        return;
    int expected = kLive;
    g_slots[ticket].state.compare_exchange_strong(expected, kFree);
}
