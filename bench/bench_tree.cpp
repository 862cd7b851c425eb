// Adding a folder with all its subfolders (AddFolderTree: the rows of every folder, links to
// folders not followed) against a raw recursive walk of the same tree with nftw(FTW_PHYS)
// that keeps each file's folder and name, both timed in turn in every iteration so that the
// machine's load drifts alike for both.
// TQ_BENCH_FILES files (default 1,000,000) in TQ_BENCH_FILES / 100 folders of 100 files,
// two levels deep (100 folders of folders), made under TQ_BENCH_DIR (default the temporary
// folder). The ratio is printed as a counter of the add.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "session/AppState.h"
#include "session/FolderTree.h"

namespace {

std::filesystem::path ScratchRoot()
{
    const char* dir = std::getenv("TQ_BENCH_DIR");
    return dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

int Files()
{
    const char* n = std::getenv("TQ_BENCH_FILES");
    return n ? std::atoi(n) : 1000000;
}

bool treeMade = false;

// The tree, made once: root/dNN/fNNNNN/fileNNNNNNN.txt.
const std::string& Tree()
{
    static const std::string root = [] {
        const auto path = ScratchRoot() / ("tq-bench-tree-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        const int files = Files();
        const int folders = std::max(1, files / 100);
        char name[64];
        for (int f = 0; f < folders; ++f) {
            std::snprintf(name, sizeof name, "d%02d/f%05d", f % 100, f);
            const auto folder = path / name;
            std::filesystem::create_directories(folder);
            for (int i = f * 100; i < std::min(files, (f + 1) * 100); ++i) {
                std::snprintf(name, sizeof name, "file%07d.txt", i);
                const int fd = ::open((folder / name).c_str(), O_CREAT | O_WRONLY, 0644);
                if (fd >= 0)
                    ::close(fd);
            }
        }
        treeMade = true;
        return path.string() + "/";
    }();
    return root;
}

struct Walked {
    std::vector<std::string> folders;
    std::vector<std::string> names;
};
Walked* walked = nullptr;

int Visit(const char* path, const struct stat*, int type, struct FTW* at)
{
    if (type == FTW_F) {
        walked->folders.emplace_back(path, static_cast<std::size_t>(at->base));
        walked->names.emplace_back(path + at->base);
    }
    return 0;
}

void BM_AddTreeAgainstNftw(benchmark::State& state)
{
    const std::string& root = Tree();
    double rawSeconds = 0, addSeconds = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        {
            Walked w;
            walked = &w;
            const auto start = std::chrono::steady_clock::now();
            nftw(root.c_str(), Visit, 64, FTW_PHYS);
            rawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            benchmark::DoNotOptimize(w.names.data());
            walked = nullptr;
        }
        {
            AppState app;
            FolderTreeReport report;
            const auto start = std::chrono::steady_clock::now();
            AddFolderTree(app, root, report);
            addSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            rows = static_cast<std::size_t>(app.files.count());
        }
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["nftw_ms"] = rawSeconds / n * 1e3;
    state.counters["add_ms"] = addSeconds / n * 1e3;
    state.counters["add_per_nftw"] = addSeconds / rawSeconds;
}
BENCHMARK(BM_AddTreeAgainstNftw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    if (treeMade)
        std::filesystem::remove_all(Tree(), ec);
    return 0;
}
