// Loading and saving a 100 MB config.ini (a damaged or hostile file: a million lines of
// junk before the real sections), each next to the bare system calls doing the same
// work in the same run: reading the whole file, and writing it to a temporary file that is
// flushed and renamed over it. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "settings/SettingsFile.h"

namespace {

// 100 MiB; ConfigPath adds junk lines until the text reaches this size, then appends the last
// section, so the file ends a little larger.
constexpr std::size_t kFileSize = 100u << 20;

// Prefers /dev/shm when it is a writable folder, so the files live in memory rather than on a
// disk; otherwise the system temporary folder is used.
std::filesystem::path ScratchRoot()
{
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

const std::string& ConfigPath()
{
    // Built once, on the first call, through a function-local static; every benchmark and the
    // cleanup in main use this path. The folder name carries the process id, so concurrent runs
    // get separate files.
    static const std::string path = [] {
        const auto folder = ScratchRoot() / ("tq-settings-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string file = (folder / "config.ini").string();
        // Real sections sit on both sides of the junk; the font size 12 in the last section is
        // what BM_LoadSettings checks.
        std::string text = "[预览选项]\n自动预览=关\n[junk]\n";
        // Key numbers wrap every 100000 lines, so the junk section repeats the same keys many
        // times.
        for (unsigned i = 0; text.size() < kFileSize; ++i)
            text += "key" + std::to_string(i % 100000) + "=value\n";
        text += "[字体]\n字体名称=宋体\n字体大小=12\n";
        FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
        return file;
    }();
    return path;
}

std::string RawRead(const std::string& path)
{
    // The buffer is sized from the file size up front; a short or failed read ends the loop and
    // leaves the rest as zero bytes.
    std::string bytes(std::filesystem::file_size(path), '\0');
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return bytes;
}

void BM_RawRead(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RawRead(ConfigPath()));
}

void BM_LoadSettings(benchmark::State& state)
{
    for (auto _ : state) {
        Settings s;
        LoadSettings(s, ConfigPath());
        // Flags a load that got through the junk but missed the section after it.
        if (s.fontSize != 12)
            state.SkipWithError("wrong font size");
        benchmark::DoNotOptimize(s);
    }
}

// Read, then write the same bytes to a new file that is flushed and renamed over the old.
void BM_RawReadWriteRename(benchmark::State& state)
{
    // The temporary file sits beside the config, so the rename stays within one folder.
    const std::string temp = ConfigPath() + ".tmp";
    for (auto _ : state) {
        const std::string bytes = RawRead(ConfigPath());
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::size_t put = 0;
        while (put < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
            if (n <= 0)
                break;
            put += static_cast<std::size_t>(n);
        }
        ::fsync(fd);
        ::close(fd);
        ::rename(temp.c_str(), ConfigPath().c_str());
    }
}

// Loads once outside the timed loop, so only saving is measured; each iteration overwrites the
// same config.
void BM_SaveSettings(benchmark::State& state)
{
    Settings s;
    LoadSettings(s, ConfigPath());
    for (auto _ : state)
        if (!SaveSettings(s, ConfigPath()))
            state.SkipWithError("save failed");
}

BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RawReadWriteRename)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMillisecond)->Iterations(10);

// After the normal console output, stores each benchmark's mean wall-clock and CPU time per
// iteration, keyed by function name.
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
    std::map<std::string, std::pair<double, double>> times;
};

void PrintRatio(const RatioReporter& r, const char* ours, const char* raw)
{
    const auto a = r.times.find(ours), b = r.times.find(raw);
    // Prints nothing when either benchmark has no stored time or the raw one's time is not
    // positive, which keeps the division defined.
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
    PrintRatio(reporter, "BM_LoadSettings", "BM_RawRead");
    PrintRatio(reporter, "BM_SaveSettings", "BM_RawReadWriteRename");
    // Removes the per-process folder with the config and any temporary file left beside it.
    std::filesystem::remove_all(std::filesystem::path(ConfigPath()).parent_path());
    benchmark::Shutdown();
    return 0;
}
