// Listing a folder of 100,000 files and renaming them all, each next to the bare system
// calls doing the same work in the same run; the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "list/FileList.h"
#include "session/FolderListing.h"
#include "rename/RenameBatch.h"
#include "list/UndoRecord.h"

namespace {

constexpr int kFiles = 100000;

// tmpfs when there is one, so that the disk's speed does not hide the program's overhead.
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

// A folder of kFiles empty files named a000000.dat ...; removed when the program ends.
class FileFolder {
public:
    FileFolder()
    {
        std::random_device rd;
        path_ = ScratchRoot() / ("tq-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
        folder_ = path_.string() + "/";
        for (int i = 0; i < kFiles; ++i) {
            const int fd = open((folder_ + NameOf('a', i)).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                close(fd);
        }
    }
    ~FileFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& folder() const { return folder_; }

    // The files are named with prefix 'a' or 'b'; each rename pass flips them.
    bool atB = false;

private:
    std::filesystem::path path_;
    std::string folder_;
};

FileFolder& ListingFolder()
{
    static FileFolder folder;
    return folder;
}

FileFolder& RenamingFolder()
{
    static FileFolder folder;
    return folder;
}

void BM_RawReaddir(benchmark::State& state)
{
    const std::string& folder = ListingFolder().folder();
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* dir = opendir(folder.c_str());
        while (const dirent* e = readdir(dir))
            if (e->d_type != DT_DIR)
                names.emplace_back(e->d_name);
        closedir(dir);
        benchmark::DoNotOptimize(names.data());
        if (names.size() != kFiles)
            state.SkipWithError("unexpected entry count");
    }
}

void BM_ListFolderFiles(benchmark::State& state)
{
    const std::string& folder = ListingFolder().folder();
    for (auto _ : state) {
        auto names = ListFolderFiles(folder);
        benchmark::DoNotOptimize(names.data());
        if (names.size() != kFiles)
            state.SkipWithError("unexpected entry count");
    }
}

void BM_RawRenameat2(benchmark::State& state)
{
    FileFolder& f = RenamingFolder();
    std::vector<std::string> a, b;
    for (int i = 0; i < kFiles; ++i) {
        a.push_back(f.folder() + NameOf('a', i));
        b.push_back(f.folder() + NameOf('b', i));
    }
    for (auto _ : state) {
        const auto& from = f.atB ? b : a;
        const auto& to = f.atB ? a : b;
        int failed = 0;
        for (int i = 0; i < kFiles; ++i)
            failed += renameat2(AT_FDCWD, from[i].c_str(), AT_FDCWD, to[i].c_str(),
                                RENAME_NOREPLACE) != 0;
        f.atB = !f.atB;
        if (failed)
            state.SkipWithError("a rename failed");
    }
}

// The same loop naming the files relative to the open folder, as the batch does.
void BM_RawRenameat2InFolder(benchmark::State& state)
{
    FileFolder& f = RenamingFolder();
    std::vector<std::string> a, b;
    for (int i = 0; i < kFiles; ++i) {
        a.push_back(NameOf('a', i));
        b.push_back(NameOf('b', i));
    }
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

void BM_RenameAll(benchmark::State& state)
{
    FileFolder& f = RenamingFolder();
    FileList files;
    UndoRecord undo;
    files.Reserve(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        files.AppendRow(NameOf(f.atB ? 'b' : 'a', i), f.folder());
        files.newNames.back() = NameOf(f.atB ? 'a' : 'b', i);
    }
    int progressCalls = 0;
    for (auto _ : state) {
        const int renamed = RenameAll(files, undo, [&](int) { ++progressCalls; });
        f.atB = !f.atB;
        // The record holds the names just left: they are the next pass's new names.
        std::swap(files.newNames, undo.names);
        if (renamed != kFiles)
            state.SkipWithError("a rename failed");
    }
    state.counters["progress calls/pass"] =
        static_cast<double>(progressCalls) / static_cast<double>(state.iterations());
}

// A folder of kFiles files named s000000.dat ... that the planned batch shifts by one
// name and back: the worst chain, every row waiting for the next one.
class ShiftFolder {
public:
    ShiftFolder()
    {
        std::random_device rd;
        path_ = ScratchRoot() / ("tq-bench-shift-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
        folder_ = path_.string() + "/";
        for (int i = 0; i < kFiles; ++i) {
            const int fd = open((folder_ + NameOf('s', i)).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                close(fd);
        }
    }
    ~ShiftFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& folder() const { return folder_; }
    bool shifted = false;  // the files are s000001 ... s100000

private:
    std::filesystem::path path_;
    std::string folder_;
};

ShiftFolder& Shifting()
{
    static ShiftFolder folder;
    return folder;
}

// The shift done by hand: renameat2 on the open folder from the end of the chain back, so
// that every target is free when it is needed; what the planned batch must find by itself.
void BM_RawRenameat2Shift(benchmark::State& state)
{
    ShiftFolder& f = Shifting();
    std::vector<std::string> names;
    for (int i = 0; i <= kFiles; ++i)
        names.push_back(NameOf('s', i));
    const int fd = open(f.folder().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state) {
        int failed = 0;
        if (!f.shifted) {
            for (int i = kFiles - 1; i >= 0; --i)
                failed += renameat2(fd, names[i].c_str(), fd, names[i + 1].c_str(),
                                    RENAME_NOREPLACE) != 0;
        } else {
            for (int i = 0; i < kFiles; ++i)
                failed += renameat2(fd, names[i + 1].c_str(), fd, names[i].c_str(),
                                    RENAME_NOREPLACE) != 0;
        }
        f.shifted = !f.shifted;
        if (failed)
            state.SkipWithError("a rename failed");
    }
    close(fd);
}

// The batch with the ordered option: plan (chain found through the rows' names), then one
// move per step with its result, then the rows' cells and the undo record.
void BM_PlannedRenameShift(benchmark::State& state)
{
    ShiftFolder& f = Shifting();
    FileList files;
    UndoRecord undo;
    files.Reserve(kFiles);
    for (int i = 0; i < kFiles; ++i)
        files.AppendRow(std::string(), f.folder());
    for (auto _ : state) {
        state.PauseTiming();
        const int from = f.shifted ? 1 : 0, to = f.shifted ? 0 : 1;
        for (int i = 0; i < kFiles; ++i) {
            files.names[static_cast<std::size_t>(i)] = NameOf('s', i + from);
            files.newNames[static_cast<std::size_t>(i)] = NameOf('s', i + to);
        }
        state.ResumeTiming();
        const int renamed = RenameAll(files, undo, {}, SystemRenameCalls(), RenameOptions{true});
        f.shifted = !f.shifted;
        if (renamed != kFiles)
            state.SkipWithError("a rename failed");
    }
}

BENCHMARK(BM_RawReaddir)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFolderFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRenameat2)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_RawRenameat2InFolder)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_RenameAll)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_RawRenameat2Shift)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_PlannedRenameShift)->Unit(benchmark::kMillisecond)->Iterations(8);

// The console output, plus the time per iteration of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const auto n = static_cast<double>(run.iterations);
                times[run.run_name.function_name] = {run.real_accumulated_time / n,
                                                     run.cpu_accumulated_time / n};
            }
    }
    // Per iteration: wall-clock seconds, then CPU seconds (user and system) of this process,
    // which other load on the machine disturbs less.
    std::map<std::string, std::pair<double, double>> times;
};

void PrintRatio(const RatioReporter& r, const char* ours, const char* raw)
{
    const auto a = r.times.find(ours), b = r.times.find(raw);
    if (a == r.times.end() || b == r.times.end() || b->second.first <= 0 || b->second.second <= 0)
        return;
    std::printf("%s / %s: %.2f (wall clock), %.2f (CPU)\n", ours, raw,
                a->second.first / b->second.first, a->second.second / b->second.second);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("scratch folder: %s\n", ScratchRoot().c_str());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio(reporter, "BM_ListFolderFiles", "BM_RawReaddir");
    PrintRatio(reporter, "BM_RenameAll", "BM_RawRenameat2");
    PrintRatio(reporter, "BM_RenameAll", "BM_RawRenameat2InFolder");
    PrintRatio(reporter, "BM_PlannedRenameShift", "BM_RawRenameat2Shift");
    benchmark::Shutdown();
    return 0;
}
