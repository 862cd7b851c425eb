// A keystroke on the "中文转换" tab with 100,000 rows of Chinese names: the conversion's
// selector changes (简体→繁体 <-> 繁体→简体) and every row is previewed, with its conflict
// check, then the pending events. Compared in the same run with the same keystroke on the
// replace tab (the find box "a" <-> "a0"), which the program's other benchmarks time.
#include <QComboBox>
#include <QLineEdit>

#include <cstdio>
#include <random>

#include "CommandBench.h"
#include "main/ListController.h"
#include "main/MainWindow.h"
#include "main/RuleTab.h"
#include "session/AppState.h"
#include "text/ChineseScript.h"
#include "ui_MainWindow.h"

namespace {

using benchkit::Record;
using benchkit::Timer;

// TQ_BENCH_FILES when positive, else 100,000 files.
int FileCount()
{
    return benchkit::EnvCount("TQ_BENCH_FILES", 100000);
}

// The names cycle through five texts with a six-digit index. For example, i = 7 gives "發展 Live
// 000007.mp3", and i = 0 gives the name that BM_ChineseKeystroke checks.
std::string NameOf(int i)
{
    static const char* const names[] = {"周杰伦 - 七里香", "头发乱了", "發展 Live", "软件 测试", "王菲 - 红豆"};
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s %06d.mp3", names[i % 5], i);
    return buffer;
}

struct Fixture {
    Fixture() : count(FileCount())
    {
        std::random_device rd;
        // A random suffix gives each run its own folder under the scratch root.
        root = benchkit::ScratchRoot() / ("tq-bench-chinese-" + std::to_string(rd()));
        folder = root / "files";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(root / "program");
        const std::string base = folder.string() + "/";
        for (int i = 0; i < count; ++i) {
            // Each file is created empty and closed at once; only its name matters.
            const int fd = ::open((base + NameOf(i)).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        // The program folder lies under root, so the destructor removes it with everything else.
        state.programFolder = (root / "program").string() + "/";
        window = std::make_unique<MainWindow>(state, prompts);
        window->resize(900, 600);
        window->show();
        QCoreApplication::processEvents();
        // Both settings are set after the window is shown and its events have run. With them,
        // every later change previews all rows.
        state.settings.autoPreview = 1;
        state.settings.previewAll = 1;
        // The folder is listed and every row previewed here, so neither step falls inside a timed
        // keystroke.
        window->list().AddFolder(folder.string(), true);
        QCoreApplication::processEvents();
        // The selector is found by its object name inside the tab widget.
        conversion = window->ui().选择夹->findChild<QComboBox*>(QStringLiteral("简繁转换组合框"));
        find = window->ui().查找内容编辑框;
    }
    ~Fixture()
    {
        // The window goes before the folder is removed. The error code keeps a failed removal from
        // throwing out of the destructor.
        window.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void ShowTab(RuleTab tab)
    {
        // Switching the page and running its events before the loop keeps the tab change out of
        // the timed span.
        window->ui().选择夹->setCurrentIndex(PageOfRuleTab(*window->ui().选择夹, tab));
        QCoreApplication::processEvents();
    }

    const int count;
    std::filesystem::path root;
    std::filesystem::path folder;
    // The window is built from state and prompts and is reset first in the destructor, so both
    // outlive it.
    AppState state;
    benchkit::YesPrompts prompts;
    std::unique_ptr<MainWindow> window;
    QComboBox* conversion = nullptr;
    QLineEdit* find = nullptr;
};

Fixture& Shared()
{
    return benchkit::Shared<Fixture>();
}

int Iterations()
{
    // Five iterations unless TQ_BENCH_ITERATIONS gives a positive number.
    return benchkit::EnvCount("TQ_BENCH_ITERATIONS", 5);
}

void BM_ReplaceKeystroke(benchmark::State& st)
{
    auto& f = Shared();
    f.ShowTab(RuleTab::Replace);
    Timer t;
    bool flip = false;
    for (auto _ : st) {
        // Alternating "a" and "a0" makes every iteration set a text different from the one before.
        flip = !flip;
        t.Start();
        f.find->setText(flip ? QStringLiteral("a0") : QStringLiteral("a"));
        // Running the pending events inside the timed span includes the preview that the change
        // starts.
        QCoreApplication::processEvents();
        const double wall = t.Stop();
        // Record adds wall and CPU time divided by the iteration count into the totals that Ratios
        // reads. For example, 5 iterations of 200 ms add up to a 200 ms mean.
        Record(st, "replace keystroke", wall, t.cpu);
    }
}

void BM_ChineseKeystroke(benchmark::State& st)
{
    auto& f = Shared();
    f.ShowTab(RuleTab::Chinese);
    Timer t;
    bool flip = false;
    for (auto _ : st) {
        flip = !flip;
        t.Start();
        // The combo box index used is the ChineseConversion value cast to int.
        f.conversion->setCurrentIndex(static_cast<int>(flip ? ChineseConversion::T2S : ChineseConversion::S2T));
        QCoreApplication::processEvents();
        const double wall = t.Stop();
        Record(st, "chinese keystroke", wall, t.cpu);
        // The check runs after the timer stops. On odd iterations T2S leaves row 0's simplified
        // name as created; on even ones S2T turns 伦 into 倫.
        const std::string& first = f.state.files.ShownNewName(0);
        if (first != (flip ? "周杰伦 - 七里香 000000.mp3" : "周杰倫 - 七里香 000000.mp3"))
            st.SkipWithError("the keystroke did not preview");
    }
}

// Manual time makes the report use the seconds passed to SetIterationTime through Record.
BENCHMARK(BM_ReplaceKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations());
BENCHMARK(BM_ChineseKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations());

void Ratios()
{
    auto& s = benchkit::Seconds();
    auto& c = benchkit::CpuSeconds();
    // The ratios divide the Chinese means by the replace means. For example, 300 ms against 100 ms
    // prints 3.00.
    std::printf("\n%d rows: chinese keystroke %.1f ms wall (%.1f ms CPU), replace keystroke %.1f ms wall "
                "(%.1f ms CPU); ratio %.2f wall, %.2f CPU\n",
                Shared().count, s["chinese keystroke"] * 1e3, c["chinese keystroke"] * 1e3,
                s["replace keystroke"] * 1e3, c["replace keystroke"] * 1e3,
                s["chinese keystroke"] / s["replace keystroke"], c["chinese keystroke"] / c["replace keystroke"]);
}

}  // namespace

int main(int argc, char** argv)
{
    // The fixture is reset after Ratios while the QApplication still stands.
    return benchkit::RunWindowBenchmarks<Fixture>(argc, argv, Ratios);
}
