// The program's start with a journal folder full of big batches, against an empty one:
// from the main window's construction to its first paint (what the user waits for), the
// check for interrupted batches that follows it, and the history listing. The full folder
// holds TQ_BENCH_JOURNALS journals (20) of TQ_BENCH_MOVES finished moves (1,000,000).
#include <QEvent>
#include <QCoreApplication>
#include <fstream>

#include "CommandBench.h"
#include "session/AppState.h"
#include "main/MainWindow.h"
#include "main/StartUpUi.h"
#include "rename/Journal.h"
#include "rename/JournalStore.h"

namespace {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
    bool painted = false;
};

// Runs the event loop until the window watched by `paint` has painted.
void WaitForPaint(const FirstPaint& paint)
{
    while (!paint.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

struct Folders {
    Folders()
    {
        root = benchkit::ScratchRoot() / ("tq-bench-start-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "empty");
        std::filesystem::create_directories(root / "full");
        std::filesystem::create_directories(root / "program");
        const int journals = benchkit::EnvCount("TQ_BENCH_JOURNALS", 20);
        const int moves = benchkit::EnvCount("TQ_BENCH_MOVES", 1000000);
        // One journal's text, linked under every id: the readers see separate files.
        const auto first = root / "full" / "1.journal";
        {
            std::ofstream out(first, std::ios::binary);
            out << kJournalMagic << "\nbatch rename 1700000000\n";
            const std::string folder = (root / "data").string() + "/";
            for (int i = 0; i < moves; ++i)
                out << "m " << i << " 2049 " << 100000 + i << ' ' << folder << "IMG_" << i << ".JPG 海南-"
                    << i << ".jpg\n";
            out << "begin\n";
            for (int i = 0; i < moves; ++i)
                out << "d " << i << '\n';
            out << "end " << moves << '\n';
        }
        for (int id = 2; id <= journals; ++id)
            std::filesystem::create_hard_link(first, root / "full" / (std::to_string(id) + ".journal"));
        // The first window of a process loads fonts and styles: one start before any is
        // timed, so that neither folder's figure carries it.
        AppState state;
        state.programFolder = Folder("program");
        benchkit::YesPrompts prompts;
        MainWindow window(state, prompts);
        FirstPaint paint;
        window.installEventFilter(&paint);
        StartMainWindow(window, {}, "/");
        WaitForPaint(paint);
    }
    ~Folders()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string Folder(const char* name) const { return (root / name).string() + "/"; }

    std::filesystem::path root;
};


// Constructs the main window as main() does and runs the event loop until its first
// paint; then until the work queued behind that paint (the recovery check) has run.
void StartToFirstPaint(benchmark::State& st, const char* folderName, const char* paintName,
                       const char* settledName)
{
    auto& folders = benchkit::Shared<Folders>();
    for (auto _ : st) {
        AppState state;
        state.programFolder = folders.Folder("program");
        state.journalFolder = folders.Folder(folderName);
        benchkit::YesPrompts prompts;
        benchkit::Timer timer;
        timer.Start();
        MainWindow window(state, prompts);
        FirstPaint paint;
        window.installEventFilter(&paint);
        StartMainWindow(window, {}, "/");
        WaitForPaint(paint);
        const double toPaint = timer.Stop();
        const double paintCpu = timer.cpu;
        // The recovery check is queued behind the paint: two rounds of events run it.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const double settled = timer.Stop();
        benchkit::Record(st, paintName, toPaint, paintCpu);
        benchkit::Seconds()[settledName] += settled / static_cast<double>(st.max_iterations);
        benchkit::CpuSeconds()[settledName] += timer.cpu / static_cast<double>(st.max_iterations);
    }
}

void BM_StartEmptyFolder(benchmark::State& st)
{
    StartToFirstPaint(st, "empty", "paint-empty", "settled-empty");
}
BENCHMARK(BM_StartEmptyFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StartFullFolder(benchmark::State& st)
{
    StartToFirstPaint(st, "full", "paint-full", "settled-full");
}
BENCHMARK(BM_StartFullFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The history window's and `history`'s listing of the full folder.
void BM_HistoryListing(benchmark::State& st)
{
    auto& folders = benchkit::Shared<Folders>();
    for (auto _ : st) {
        benchkit::Timer timer;
        timer.Start();
        const auto history = BatchHistory(folders.Folder("full"), 20);
        benchmark::DoNotOptimize(history.data());
        benchkit::Record(st, "history", timer.Stop(), timer.cpu);
    }
}
BENCHMARK(BM_HistoryListing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// What a start paid before: every journal read whole to find the interrupted batches.
void BM_WholeJournalsRead(benchmark::State& st)
{
    auto& folders = benchkit::Shared<Folders>();
    for (auto _ : st) {
        benchkit::Timer timer;
        timer.Start();
        const auto all = ReadAllJournals(folders.Folder("full"));
        benchmark::DoNotOptimize(all.data());
        benchkit::Record(st, "whole", timer.Stop(), timer.cpu);
    }
}
BENCHMARK(BM_WholeJournalsRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void Ratios()
{
    auto& s = benchkit::Seconds();
    auto& c = benchkit::CpuSeconds();
    auto ratio = [&](const char* a, const char* b) {
        if (s[b] > 0 && c[b] > 0)
            std::printf("%s / %s: %.2f (wall clock), %.2f (CPU)\n", a, b, s[a] / s[b], c[a] / c[b]);
    };
    ratio("paint-full", "paint-empty");
    ratio("settled-full", "settled-empty");
    std::printf("history listing of the full folder: %.1f ms (every journal read whole: %.0f ms)\n",
                s["history"] * 1000, s["whole"] * 1000);
}

}  // namespace

int main(int argc, char** argv)
{
    return benchkit::RunWindowBenchmarks<Folders>(argc, argv, Ratios);
}
