// Whole commands as the window runs them, against the system calls they cannot avoid,
// measured in the same run on the same folder of N empty files:
//   adding the folder (listing, sort, rows, model, view and the first preview of every
//   row) against one readdir pass; a keystroke in the replace rule (preview of every row);
//   renaming every row and undoing it against a loop of renameat2(RENAME_NOREPLACE) over
//   the same names; and the resident memory each row costs.
// N is TQ_BENCH_FILES (default 100000); the folder is made under TQ_BENCH_DIR (default
// the temporary folder, a local disk). Ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "session/AppState.h"
#include "main/ListController.h"
#include "main/MainWindow.h"
#include "main/RulePanel.h"
#include "main/RuleTab.h"
#include "main/PreviewDriver.h"
#include "main/Actions.h"
#include "ui_MainWindow.h"
#include "CommandBench.h"

namespace {

using namespace benchkit;

int FileCount()
{
    return EnvCount("TQ_BENCH_FILES", 100000);
}

// Whole-command runs are long at a million rows: a few iterations say enough.
// TQ_BENCH_ITERATIONS overrides it (for profiling one command).
int Iterations()
{
    return EnvCount("TQ_BENCH_ITERATIONS", FileCount() > 200000 ? 1 : 3);
}

// Names of 12 bytes: "f0000000.txt".
std::string NameOf(char prefix, int i)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%c%07d.txt", prefix, i);
    return buffer;
}

long ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

int RenameNoReplace(int dir, const char* from, const char* to)
{
    return static_cast<int>(syscall(SYS_renameat2, dir, from, dir, to, 1 /* RENAME_NOREPLACE */));
}

struct Fixture {
    Fixture() : count(FileCount())
    {
        std::random_device rd;
        root = ScratchRoot() / ("tq-bench-command-" + std::to_string(rd()));
        folder = root / "files";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(root / "program");
        // Created in a shuffled order, so that nothing depends on the order of creation.
        std::vector<int> order(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            order[static_cast<std::size_t>(i)] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        const std::string base = folder.string() + "/";
        for (int i : order) {
            const int fd = ::open((base + NameOf('f', i)).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        state.programFolder = (root / "program").string() + "/";
        // The journal the program keeps of every batch, on the same disk as the files, as
        // the state folder in the home folder usually is.
        state.journalFolder = std::getenv("NOJ") ? std::string() : (root / "journal").string() + "/";
        window = std::make_unique<MainWindow>(state, prompts);
        window->resize(900, 600);
        window->show();
        QCoreApplication::processEvents();
        // After the window has loaded its (default) settings: the preview follows every
        // change and covers every row.
        state.settings.autoPreview = 1;
        state.settings.previewAll = 1;
        // The replace rule, "f" by "g": every row gets a new name of the same length.
        window->ui().选择夹->setCurrentIndex(1);
        SetFind(QStringLiteral("f"));
        window->ui().替换为编辑框->blockSignals(true);
        window->ui().替换为编辑框->setText(QStringLiteral("g"));
        window->ui().替换为编辑框->blockSignals(false);
    }
    ~Fixture()
    {
        window.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void SetFind(const QString& text, bool quiet = true)
    {
        auto* box = window->ui().查找内容编辑框;
        box->blockSignals(quiet);
        box->setText(text);
        box->blockSignals(false);
    }
    void Clear()
    {
        window->list().ClearFileList();
        QCoreApplication::processEvents();
    }
    void Add()
    {
        window->list().AddFolder(folder.string(), true);
        QCoreApplication::processEvents();
    }

    const int count;
    std::filesystem::path root;
    std::filesystem::path folder;
    AppState state;
    YesPrompts prompts;
    std::unique_ptr<MainWindow> window;
};

Fixture& Shared()
{
    return benchkit::Shared<Fixture>();
}

// The physical limit of listing: one readdir pass keeping every name.
void BM_RawReaddir(benchmark::State& st)
{
    auto& f = Shared();
    Timer t;
    for (auto _ : st) {
        t.Start();
        std::vector<std::string> names;
        DIR* dir = ::opendir(f.folder.c_str());
        while (dirent* entry = ::readdir(dir))
            if (entry->d_type != DT_DIR)
                names.emplace_back(entry->d_name);
        ::closedir(dir);
        benchmark::DoNotOptimize(names.data());
        { const double wall = t.Stop(); Record(st, "readdir", wall, t.cpu); }
    }
}

// Choosing the folder with an empty list: every row shown and previewed.
void BM_WindowAddFolder(benchmark::State& st)
{
    auto& f = Shared();
    Timer t;
    for (auto _ : st) {
        f.Clear();
        t.Start();
        f.Add();
        { const double wall = t.Stop(); Record(st, "add folder", wall, t.cpu); }
    }
    st.counters["rows"] = f.state.files.count();
}

// Resident memory of the list after adding the folder and previewing every row, beyond
// the bytes of the names themselves, per row.
void BM_ResidentPerRow(benchmark::State& st)
{
    auto& f = Shared();
    double perRow = 0;
    for (auto _ : st) {
        f.Clear();
        malloc_trim(0);
        const long before = ResidentBytes();
        f.Add();
        malloc_trim(0);
        const long after = ResidentBytes();
        std::size_t nameBytes = 0;
        for (int r = 0; r < f.state.files.count(); ++r)
            nameBytes += f.state.files.names[static_cast<std::size_t>(r)].size();
        perRow = (static_cast<double>(after - before) - static_cast<double>(nameBytes)) /
                 f.state.files.count();
    }
    st.counters["bytes_per_row_beyond_names"] = perRow;
    Seconds()["memory per row (bytes)"] = perRow;
}

// One keystroke in the replace rule's find box: the preview of every row.
void BM_WindowPreviewKeystroke(benchmark::State& st)
{
    auto& f = Shared();
    if (f.state.files.count() != f.count) {
        f.Clear();
        f.Add();
    }
    Timer t;
    bool flip = false;
    for (auto _ : st) {
        flip = !flip;
        t.Start();
        f.SetFind(flip ? QStringLiteral("f0") : QStringLiteral("f"), false);
        QCoreApplication::processEvents();
        { const double wall = t.Stop(); Record(st, "preview keystroke", wall, t.cpu); }
        if (f.state.files.ShownNewName(0) != (flip ? "g000000.txt" : "g0000000.txt"))
            st.SkipWithError("the keystroke did not preview");
    }
    f.SetFind(QStringLiteral("f"));
}

// One change on the chain tab with three steps (replace "f" by "g", lower case, numbering):
// the case step switched off and on in turn, each time the preview of every row through
// the whole chain.
void BM_WindowChainKeystroke(benchmark::State& st)
{
    auto& f = Shared();
    if (f.state.files.count() != f.count) {
        f.Clear();
        f.Add();
    }
    auto& ui = f.window->ui();
    auto* tabs = ui.选择夹;
    auto* add = f.window->findChild<QPushButton*>(QStringLiteral("添加到规则链按钮"));
    auto* steps = f.window->findChild<QListWidget*>(QStringLiteral("规则链列表框"));
    if (!add || !steps) {
        st.SkipWithError("no chain tab");
        return;
    }
    f.state.settings.autoPreview = 0;  // the steps are gathered without a preview each
    tabs->setCurrentIndex(PageOfRuleTab(*tabs, RuleTab::Replace));
    add->click();
    tabs->setCurrentIndex(PageOfRuleTab(*tabs, RuleTab::Case));
    ui.文件名全部小写单选框->click();
    add->click();
    tabs->setCurrentIndex(PageOfRuleTab(*tabs, RuleTab::Numbering));
    add->click();
    tabs->setCurrentIndex(PageOfRuleTab(*tabs, RuleTab::Chain));
    f.state.settings.autoPreview = 1;
    QCoreApplication::processEvents();
    Timer t;
    bool off = false;
    for (auto _ : st) {
        off = !off;
        t.Start();
        steps->item(1)->setCheckState(off ? Qt::Unchecked : Qt::Checked);
        QCoreApplication::processEvents();
        { const double wall = t.Stop(); Record(st, "chain keystroke", wall, t.cpu); }
    }
    steps->item(1)->setCheckState(Qt::Checked);
    f.window->findChild<QPushButton*>(QStringLiteral("清空规则链按钮"))->click();
    tabs->setCurrentIndex(PageOfRuleTab(*tabs, RuleTab::Replace));
    QCoreApplication::processEvents();
}

// The raw loop and the window's commands over the same names in turn, in every iteration,
// so that the state of the machine and of the folder drifts alike for both: first
// renameat2(RENAME_NOREPLACE) over every name in row order ("f…" → "g…") and back newest
// first, the order undo takes; then, on the list added and previewed anew, clicking rename
// and undo (answering yes), each timed on its own.
void BM_RenameAndUndo(benchmark::State& st)
{
    auto& f = Shared();
    std::vector<std::string> from, to;
    for (int i = 0; i < f.count; ++i) {
        from.push_back(NameOf('f', i));
        to.push_back(NameOf('g', i));
    }
    const int dir = ::open(f.folder.c_str(), O_RDONLY | O_DIRECTORY);
    Timer t;
    std::map<std::string, std::pair<double, double>> sums;
    auto add = [&](const char* name, double wall) {
        sums[name].first += wall;
        sums[name].second += t.cpu;
    };
    for (auto _ : st) {
        t.Start();
        for (std::size_t i = 0; i < from.size(); ++i)
            RenameNoReplace(dir, from[i].c_str(), to[i].c_str());
        add("renameat2 f->g", t.Stop());
        t.Start();
        for (std::size_t i = from.size(); i-- > 0;)
            RenameNoReplace(dir, to[i].c_str(), from[i].c_str());
        add("renameat2 g->f reversed", t.Stop());

        f.Clear();
        f.Add();
        t.Start();
        const int renamed = f.window->actions().RenameAllRows();
        QCoreApplication::processEvents();
        const double r = t.Stop();
        add("rename", r);
        t.Start();
        const int undone = f.window->actions().UndoLastBatch();
        QCoreApplication::processEvents();
        const double u = t.Stop();
        add("undo", u);
        if (renamed != f.count || undone != f.count)
            st.SkipWithError("not every row was renamed and undone");
        st.SetIterationTime(r + u);
    }
    ::close(dir);
    const auto n = static_cast<double>(st.max_iterations);
    for (const auto& [name, sum] : sums) {
        Seconds()[name] = sum.first / n;
        CpuSeconds()[name] = sum.second / n;
    }
    Seconds()["renameat2 loop"] = (Seconds()["renameat2 f->g"] + Seconds()["renameat2 g->f reversed"]) / 2;
    CpuSeconds()["renameat2 loop"] =
        (CpuSeconds()["renameat2 f->g"] + CpuSeconds()["renameat2 g->f reversed"]) / 2;
}

void Ratios()
{
    auto& s = Seconds();
    auto& c = CpuSeconds();
    std::printf("\nN = %d rows                  wall ms     cpu ms\n", FileCount());
    for (const auto& [name, value] : s)
        if (name.find("bytes") == std::string::npos)
            std::printf("%-24s %10.1f %10.1f\n", name.c_str(), value * 1000, c[name] * 1000);
    auto ratio = [&](const char* label, const char* a, const char* b) {
        if (s[b] > 0 && c[b] > 0)
            std::printf("%-28s wall %6.2fx   cpu %6.2fx\n", label, s[a] / s[b], c[a] / c[b]);
    };
    ratio("add folder / readdir", "add folder", "readdir");
    ratio("rename / renameat2 loop", "rename", "renameat2 loop");
    ratio("undo / renameat2 loop", "undo", "renameat2 loop");
    // Each command against the raw loop over its own names in its own order.
    ratio("rename / same renames raw", "rename", "renameat2 f->g");
    ratio("undo / same renames raw", "undo", "renameat2 g->f reversed");
    std::printf("memory per row beyond names %6.1f bytes\n", s["memory per row (bytes)"]);
    std::fflush(stdout);
}

}  // namespace

BENCHMARK(BM_RawReaddir)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations());
BENCHMARK(BM_WindowAddFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations());
BENCHMARK(BM_ResidentPerRow)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowPreviewKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations());
BENCHMARK(BM_WindowChainKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations());
BENCHMARK(BM_RenameAndUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations());

int main(int argc, char** argv)
{
    return benchkit::RunWindowBenchmarks<Fixture>(argc, argv, Ratios);
}
