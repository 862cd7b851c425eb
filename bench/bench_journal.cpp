// What the journal costs a batch: 100,000 files renamed back and forth by the bare
// renameat2 loop, by the batch without a journal and by the journalled batch, in the same
// run on the same folder; the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "session/AppState.h"
#include "session/JournalledRename.h"
#include "rename/RenameBatch.h"

namespace {

constexpr int kFiles = 100000;

// tmpfs when there is one, so that the disk's speed does not hide the program's overhead
// (on a disk the journal's few flushes weigh more; on tmpfs they are nearly free).
std::filesystem::path ScratchRoot()
{
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

std::string NameOf(char prefix, int i)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%c%06d.dat", prefix, i);
    return buffer;
}

class Scratch {
public:
    Scratch()
    {
        std::random_device rd;
        path_ = ScratchRoot() / ("tq-bench-journal-" + std::to_string(rd()));
        std::filesystem::create_directories(path_ / "files");
        folder_ = (path_ / "files").string() + "/";
        journals_ = (path_ / "state").string() + "/";
        for (int i = 0; i < kFiles; ++i) {
            const int fd = open((folder_ + NameOf('a', i)).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                close(fd);
        }
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& folder() const { return folder_; }
    const std::string& journals() const { return journals_; }
    // Which set of names is on disk now; every benchmark reads it to pick its direction and flips
    // it after each pass, so each one starts from wherever the previous one left the folder.
    bool atB = false;

private:
    std::filesystem::path path_;
    std::string folder_;
    std::string journals_;
};

Scratch& Files()
{
    // Made on first use, so the 100,000 files are created once for all three benchmarks and
    // removed only when the program exits.
    static Scratch scratch;
    return scratch;
}

void BM_RawRenameat2InFolder(benchmark::State& state)
{
    Scratch& f = Files();
    std::vector<std::string> a, b;
    // The names are built before the timed loop, so each iteration times only the renames.
    for (int i = 0; i < kFiles; ++i) {
        a.push_back(NameOf('a', i));
        b.push_back(NameOf('b', i));
    }
    // The folder's descriptor lets renameat2 resolve the short names against it, so no full path
    // is built or looked up per file.
    const int fd = open(f.folder().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state) {
        const auto& from = f.atB ? b : a;
        const auto& to = f.atB ? a : b;
        int failed = 0;
        for (int i = 0; i < kFiles; ++i)
            failed += renameat2(fd, from[i].c_str(), fd, to[i].c_str(), RENAME_NOREPLACE) != 0;
        f.atB = !f.atB;
        if (failed)
            state.SkipWithError("a rename failed");
    }
    close(fd);
}

// The batch of every row, with the journal in `journals` or without one ("").
void RunBatches(benchmark::State& state, bool journalled)
{
    Scratch& f = Files();
    AppState app;
    // An empty journal folder runs the same batch without a journal.
    app.journalFolder = journalled ? f.journals() : std::string();
    app.files.Reserve(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        // Each row goes from the names now on disk to the other set, for example "a000042.dat" to
        // "b000042.dat" when atB is false.
        app.files.AppendRow(NameOf(f.atB ? 'b' : 'a', i), f.folder());
        app.files.newNames.back() = NameOf(f.atB ? 'a' : 'b', i);
    }
    for (auto _ : state) {
        const int renamed = RenameAllJournalled(app, false).succeeded;
        f.atB = !f.atB;
        // After the swap, the names kept for undo become the next new names, so the next iteration
        // renames every file back and atB flips to match.
        std::swap(app.files.newNames, app.undo.names);
        // A journalled batch must also leave a journal id for its undo.
        if (renamed != kFiles || (journalled && app.undo.journalId.empty()))
            state.SkipWithError("a rename or the journal failed");
    }
}

void BM_BatchWithoutJournal(benchmark::State& state)
{
    RunBatches(state, false);
}

void BM_BatchWithJournal(benchmark::State& state)
{
    RunBatches(state, true);
}

// Six passes is an even count, so each benchmark leaves the files under the names it found. The
// "/iterations:6" suffix this adds to the names is what Finalize looks up.
BENCHMARK(BM_RawRenameat2InFolder)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_BatchWithoutJournal)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_BatchWithJournal)->Unit(benchmark::kMillisecond)->Iterations(6);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // A name not reported reads as 0 through operator[], and the ratios are printed only when
        // the raw and plain times are both above zero.
        const double raw = times_["BM_RawRenameat2InFolder/iterations:6"];
        const double plain = times_["BM_BatchWithoutJournal/iterations:6"];
        const double journal = times_["BM_BatchWithJournal/iterations:6"];
        if (raw > 0 && plain > 0)
            std::printf("batch without journal / raw renameat2 loop: %.2f\n"
                        "batch with journal / raw renameat2 loop:    %.2f\n"
                        "batch with journal / batch without:         %.2f\n",
                        plain / raw, journal / raw, journal / plain);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // The custom reporter prints the usual console table and then the ratios once every run is
    // done.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
