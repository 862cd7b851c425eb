// The list view's hot paths at 100,000 rows, with the raw work they cannot avoid measured
// in the same run: previewing every row against copying the names, adding a folder
// against a bare readdir loop, and removing every row.
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <QApplication>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <map>
#include <memory>

#include "main/ListController.h"
#include "session/AppState.h"
#include "main/MainWindow.h"
#include "widgets/Prompts.h"
#include "main/RulePanel.h"
#include "main/PreviewDriver.h"
#include "list/RowIssue.h"
#include "ui_MainWindow.h"
#include "CommandBench.h"

namespace {

constexpr int kRows = 100000;

struct Fixture {
    Fixture()
    {
        const auto base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                              : std::filesystem::temp_directory_path();
        folder = base / ("tq-bench-window-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        for (int i = 0; i < kRows; ++i)
            std::ofstream(folder / ("Track " + std::to_string(i) + " - some artist.mp3"));
        state.programFolder = folder.string() + "/";
        window = std::make_unique<MainWindow>(state, prompts);
        window->show();
        // After the window has loaded its (default) settings.
        state.settings.autoPreview = 1;
        state.settings.previewAll = 1;
    }
    ~Fixture()
    {
        window.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    void Fill()
    {
        window->list().ClearFileList();
        window->list().AddFolder(folder.string(), true);
    }

    std::filesystem::path folder;
    AppState state;
    QtPrompts prompts;
    std::unique_ptr<MainWindow> window;
};

// Made on first use, removed (with its folder) before the application object goes.
Fixture& Shared()
{
    return benchkit::Shared<Fixture>();
}

void BM_RawCopyNames(benchmark::State& st)
{
    auto& f = Shared();
    f.Fill();
    auto& files = f.state.files;
    for (auto _ : st) {
        for (int r = 0; r < files.count(); ++r)
            files.newNames[static_cast<std::size_t>(r)] = files.names[static_cast<std::size_t>(r)];
        benchmark::DoNotOptimize(files.newNames.data());
    }
    st.SetItemsProcessed(st.iterations() * files.count());
}
BENCHMARK(BM_RawCopyNames)->Unit(benchmark::kMillisecond);

// Numbering with a prefix over every row, shown in the list (one model notification).
void BM_PreviewAllRows(benchmark::State& st)
{
    auto& f = Shared();
    f.Fill();
    f.window->ui().文件名前缀编辑框->blockSignals(true);
    f.window->ui().文件名前缀编辑框->setText(QStringLiteral("song "));
    f.window->ui().文件名前缀编辑框->blockSignals(false);
    for (auto _ : st) {
        f.window->preview().Run(true);
        QCoreApplication::processEvents();
    }
    st.SetItemsProcessed(st.iterations() * f.state.files.count());
}
BENCHMARK(BM_PreviewAllRows)->Unit(benchmark::kMillisecond);

// The same preview without the conflict check: the rule and the display alone.
void BM_PreviewWithoutMarks(benchmark::State& st)
{
    auto& f = Shared();
    const int count = f.state.files.count();
    for (auto _ : st) {
        f.window->preview().ComputeNewNames(count);
        f.window->list().RefreshRows(RefreshFlags::NewNames, 0, count - 1);
        QCoreApplication::processEvents();
    }
    st.SetItemsProcessed(st.iterations() * count);
}
BENCHMARK(BM_PreviewWithoutMarks)->Unit(benchmark::kMillisecond);

// The conflict check alone: the plan of every row, one listing of the folder, the marks.
void BM_ConflictCheck(benchmark::State& st)
{
    auto& f = Shared();
    const int count = f.state.files.count();
    for (auto _ : st)
        f.window->preview().MarkConflicts(count);
    st.SetItemsProcessed(st.iterations() * count);
}
BENCHMARK(BM_ConflictCheck)->Unit(benchmark::kMillisecond);

// Every row wants the same new name (tags that all give one name): every row but the
// first is marked, each naming the first.
void BM_ConflictCheckAllSameName(benchmark::State& st)
{
    auto& f = Shared();
    auto& files = f.state.files;
    const auto saved = files.newNames;
    for (auto& n : files.newNames)
        n = "Same Artist - Same Title.mp3";
    for (auto _ : st)
        f.window->preview().MarkConflicts(files.count());
    if (!files.conflicts.empty() && files.conflicts[files.conflicts.size() - 1].problem != RowProblem::SameNewName)
        st.SkipWithError("the duplicates were not marked");
    files.newNames = saved;
    st.SetItemsProcessed(st.iterations() * files.count());
}
BENCHMARK(BM_ConflictCheckAllSameName)->Unit(benchmark::kMillisecond);

void BM_RawReaddir(benchmark::State& st)
{
    auto& f = Shared();
    for (auto _ : st) {
        std::vector<std::string> names;
        DIR* dir = ::opendir(f.folder.c_str());
        while (dirent* entry = ::readdir(dir))
            if (entry->d_type != DT_DIR)
                names.emplace_back(entry->d_name);
        ::closedir(dir);
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_RawReaddir)->Unit(benchmark::kMillisecond);

// Choosing the folder: listing, sorting, appending rows and showing them in one block.
void BM_AddFolderToList(benchmark::State& st)
{
    auto& f = Shared();
    f.state.settings.autoPreview = 0;
    for (auto _ : st) {
        st.PauseTiming();
        f.window->list().ClearFileList();
        QCoreApplication::processEvents();
        st.ResumeTiming();
        f.window->list().AddFolder(f.folder.string(), true);
        QCoreApplication::processEvents();
    }
    f.state.settings.autoPreview = 1;
}
BENCHMARK(BM_AddFolderToList)->Unit(benchmark::kMillisecond);

// Select all, then Delete.
void BM_RemoveAllSelectedRows(benchmark::State& st)
{
    auto& f = Shared();
    for (auto _ : st) {
        st.PauseTiming();
        f.Fill();
        QCoreApplication::processEvents();
        st.ResumeTiming();
        f.window->list().SelectAllRows();
        f.window->list().RemoveSelectedRows();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RemoveAllSelectedRows)->Unit(benchmark::kMillisecond);

}  // namespace

// The console output, plus the time per iteration of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name] = {
                    run.real_accumulated_time / static_cast<double>(run.iterations),
                    run.cpu_accumulated_time / static_cast<double>(run.iterations)};
    }
    std::map<std::string, std::pair<double, double>> times;
};

void PrintRatio(const RatioReporter& r, const char* ours, const char* base)
{
    const auto a = r.times.find(ours), b = r.times.find(base);
    if (a == r.times.end() || b == r.times.end() || b->second.first <= 0 || b->second.second <= 0)
        return;
    std::printf("%s / %s: %.2f (wall clock), %.2f (CPU)\n", ours, base,
                a->second.first / b->second.first, a->second.second / b->second.second);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio(reporter, "BM_PreviewAllRows", "BM_PreviewWithoutMarks");
    PrintRatio(reporter, "BM_ConflictCheck", "BM_PreviewWithoutMarks");
    std::fflush(stdout);
    benchkit::SharedSlot<Fixture>().reset();
    benchmark::Shutdown();
    return 0;
}
