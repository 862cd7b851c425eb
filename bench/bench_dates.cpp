// The date naming rule against the system calls it cannot avoid, measured in the same run on
// one folder of N copies of a small JPEG stamped by exiftool (tests/data/make_dated_media.sh):
//   the first preview (nothing remembered: every file's metadata read through Exiv2) against
//   one pass of open, a read of the first 64 KB and close over every file;
//   the next preview with the files unchanged (one stat per file) against one pass of stat.
// N is TQ_BENCH_FILES (default 10000); the folder is made under TQ_BENCH_DIR (default the
// temporary folder). Compare the pairs' times: the goals are at most 1.5x and 2x.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandBench.h"
#include "list/FileList.h"
#include "media/DateCache.h"
#include "rules/DateRule.h"

namespace {

struct Folder {
    std::filesystem::path path;
    FileList files;

    Folder()
    {
        const char* base = std::getenv("TQ_BENCH_DIR");
        path = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
               ("tq-bench-dates-" + std::to_string(getpid()));
        std::filesystem::create_directories(path / "made");
        const std::string script =
            (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/data/make_dated_media.sh").string();
        if (std::system((script + " " + (path / "made").string() + " > /dev/null").c_str()) != 0)
            std::abort();
        const int count = benchkit::EnvCount("TQ_BENCH_FILES", 10000);
        const std::string folder = path.string() + "/";
        for (int i = 0; i < count; ++i) {
            const std::string name = "IMG_" + std::to_string(10000 + i) + ".jpg";
            std::filesystem::copy_file(path / "made/original.jpg", path / name);
            files.AppendRow(name, folder);
        }
    }
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

Folder& TheFolder()
{
    static Folder folder;
    return folder;
}

const DateNamingOptions kOptions{"#Y#M#D_#h#m#s", DateSource::Capture, 0};

void RawOpenRead64K(benchmark::State& state)
{
    Folder& f = TheFolder();
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        for (int r = 0; r < f.files.count(); ++r) {
            const int fd = open(f.files.PathOf(r).c_str(), O_RDONLY | O_CLOEXEC);
            benchmark::DoNotOptimize(read(fd, buffer.data(), buffer.size()));
            close(fd);
        }
    }
}

void FirstDatePreview(benchmark::State& state)
{
    Folder& f = TheFolder();
    for (auto _ : state) {
        DateCache cache;
        ApplyDateNamingRule(kOptions, f.files, cache);
        benchmark::DoNotOptimize(f.files.newNames.data());
    }
}

void RawStat(benchmark::State& state)
{
    Folder& f = TheFolder();
    struct stat st {};
    for (auto _ : state)
        for (int r = 0; r < f.files.count(); ++r)
            benchmark::DoNotOptimize(stat(f.files.PathOf(r).c_str(), &st));
}

void NextDatePreview(benchmark::State& state)
{
    Folder& f = TheFolder();
    DateCache cache;
    ApplyDateNamingRule(kOptions, f.files, cache);
    for (auto _ : state) {
        ApplyDateNamingRule(kOptions, f.files, cache);
        benchmark::DoNotOptimize(f.files.newNames.data());
    }
}

BENCHMARK(RawOpenRead64K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FirstDatePreview)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawStat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NextDatePreview)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
