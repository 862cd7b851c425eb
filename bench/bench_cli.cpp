// The command line as a user runs it: the real tavrel-quillon-cli process renaming every
// file of a folder of N empty files ("f0000000.txt" → "g0000000.txt", the replace rule
// "f" → "g") and undoing that batch, against a loop of renameat2(RENAME_NOREPLACE) over
// the same names in the same order, measured in the same run on the same folder. Before
// each command the journal folder holds 50 finished batches of N moves each (one journal
// linked under 50 ids), as a long-used program's folder did before journals were pruned.
// The command's output goes to a file on the same file system.
// N is TQ_BENCH_FILES (default 100000); the folder is made under TQ_BENCH_DIR (default the
// temporary folder; /dev/shm for tmpfs). Ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CommandBench.h"
#include "platform/FileSystem.h"

namespace {

using namespace benchkit;

constexpr int kJournalsPresent = 50;

int FileCount()
{
    return EnvCount("TQ_BENCH_FILES", 100000);
}

int Iterations()
{
    return EnvCount("TQ_BENCH_ITERATIONS", 3);
}

std::string NameOf(char prefix, int i)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%c%07d.txt", prefix, i);
    return buffer;
}

int RenameNoReplace(int dir, const char* from, const char* to)
{
    return static_cast<int>(syscall(SYS_renameat2, dir, from, dir, to, 1 /* RENAME_NOREPLACE */));
}

double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

struct Fixture {
    Fixture() : count(FileCount())
    {
        cli = ExecutableFolder() + "../tavrel-quillon-cli";
        std::random_device rd;
        root = ScratchRoot() / ("tq-bench-cli-" + std::to_string(rd()));
        folder = root / "files";
        journals = root / "state" / "tavrel-quillon";
        std::filesystem::create_directories(folder);
        std::vector<int> order(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            order[static_cast<std::size_t>(i)] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        for (int i : order) {
            const int fd = ::open((folder / NameOf('f', i)).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        // One real batch and its undo give the journal that stands for the 50 old ones.
        Run({"rename", "--replace", "f", "--with", "g", folder.string()});
        const auto files = std::filesystem::directory_iterator(journals);
        for (const auto& entry : files)
            if (entry.path().extension() == ".journal")
                std::filesystem::copy_file(entry.path(), root / "old.journal",
                                           std::filesystem::copy_options::overwrite_existing);
        Run({"undo"});
    }
    ~Fixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // The journal folder with exactly the 50 old journals (ids 1 to 50).
    void OldJournalsOnly()
    {
        std::error_code ec;
        std::filesystem::remove_all(journals, ec);
        std::filesystem::create_directories(journals);
        TopUpOldJournals();
    }
    // Links the old journal under every id from 1 to 50 that is free.
    void TopUpOldJournals()
    {
        for (int id = 1; id <= kJournalsPresent; ++id) {
            const auto path = journals / (std::to_string(id) + ".journal");
            std::error_code ec;
            if (!std::filesystem::exists(path))
                std::filesystem::create_hard_link(root / "old.journal", path, ec);
        }
    }

    // Runs the command line with `args`, its output into a file; its exit status.
    int Run(const std::vector<std::string>& args)
    {
        const std::string out = (root / "out.txt").string();
        const std::string state = (root / "state").string();
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            setenv("XDG_STATE_HOME", state.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(cli.c_str())};
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(cli.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // renameat2 over every name, `from` prefix to `to` prefix, rows in order or newest first.
    void RawPass(char from, char to, bool reverse)
    {
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int k = 0; k < count; ++k) {
            const int i = reverse ? count - 1 - k : k;
            const std::string a = NameOf(from, i), b = NameOf(to, i);
            if (RenameNoReplace(dir, a.c_str(), b.c_str()) != 0)
                std::abort();
        }
        ::close(dir);
    }

    int count;
    std::string cli;
    std::filesystem::path root, folder, journals;
};

// Every iteration's wall seconds by name, in order: the command and the raw loop of one
// iteration ran minutes apart at most, so their ratio is taken iteration by iteration as
// well as from the means (this machine's speed drifts from minute to minute).
std::map<std::string, std::vector<double>>& EachWall()
{
    static std::map<std::string, std::vector<double>> each;
    return each;
}

// Times `work` in wall and CPU seconds (this process and its children).
template <typename Work>
void Timed(benchmark::State& st, const char* name, Work work)
{
    const double cpu0 = ProcessCpuSeconds() + ChildrenCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EachWall()[name].push_back(wall);
    Seconds()[name] += wall / static_cast<double>(st.max_iterations);
    CpuSeconds()[name] += (ProcessCpuSeconds() + ChildrenCpuSeconds() - cpu0) / static_cast<double>(st.max_iterations);
    st.SetIterationTime(wall);
}

void BM_CommandLineRenameAndUndo(benchmark::State& st)
{
    auto& f = Shared<Fixture>();
    const auto raw = [&] {
        Timed(st, "raw f->g", [&] { f.RawPass('f', 'g', false); });
        Timed(st, "raw g->f", [&] { f.RawPass('g', 'f', true); });
    };
    const auto cli = [&] {
        f.OldJournalsOnly();
        Timed(st, "cli rename", [&] {
            if (f.Run({"rename", "--replace", "f", "--with", "g", f.folder.string()}) != 0)
                std::abort();
        });
        f.TopUpOldJournals();
        Timed(st, "cli undo", [&] {
            if (f.Run({"undo"}) != 0)
                std::abort();
        });
    };
    // A folder's renames cost more or less with what was renamed in it before, so the raw
    // passes and the command's come first in turn.
    bool rawFirst = true;
    for (auto _ : st) {
        if (rawFirst) {
            raw();
            cli();
        } else {
            cli();
            raw();
        }
        rawFirst = !rawFirst;
    }
}

void Ratios()
{
    auto& s = Seconds();
    auto& c = CpuSeconds();
    std::printf("\nN = %d files, %d journals present   wall ms     cpu ms\n", FileCount(), kJournalsPresent);
    for (const auto& [name, value] : s)
        std::printf("%-24s %10.1f %10.1f\n", name.c_str(), value * 1000, c[name] * 1000);
    auto ratio = [&](const char* label, const char* a, const char* b) {
        std::printf("%-28s wall %6.2fx   cpu %6.2fx\n", label, s[a] / s[b], c[a] / c[b]);
        // The same ratio iteration by iteration: its median, lowest and highest.
        const auto& x = EachWall()[a];
        const auto& y = EachWall()[b];
        std::vector<double> each;
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
            each.push_back(x[i] / y[i]);
        if (each.empty())
            return;
        std::sort(each.begin(), each.end());
        const std::size_t n = each.size();
        const double median = n % 2 ? each[n / 2] : (each[n / 2 - 1] + each[n / 2]) / 2;
        std::printf("%-28s wall %6.2fx median of %zu iterations (%.2fx to %.2fx)\n", "", median, n,
                    each.front(), each.back());
    };
    ratio("cli rename / raw", "cli rename", "raw f->g");
    ratio("cli undo / raw", "cli undo", "raw g->f");
}

}  // namespace

BENCHMARK(BM_CommandLineRenameAndUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations());

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Ratios();
    SharedSlot<Fixture>().reset();
    return 0;
}
