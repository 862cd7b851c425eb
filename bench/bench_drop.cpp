// A folder dropped on the main window as a file manager drops it: a drop event carrying
// the folder's URL, sent to the window, until every row is shown in the list and previewed
// (automatic preview of every row on), with the progress pane repainting as the window's
// own event loop lets it. Against a warm readdir pass over the same folder, both timed in
// turn in every iteration so that the machine's load drifts alike for both. Then the
// resident size as the system reports it (VmRSS) after renaming every row and undoing it,
// per row, the names included.
// N is TQ_BENCH_FILES (default 100000); the folder is made under TQ_BENCH_DIR (default the
// temporary folder; /dev/shm for a tmpfs). Ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "session/AppState.h"
#include "main/FileListModelUi.h"
#include "main/ListController.h"
#include "main/MainWindow.h"
#include "main/Actions.h"
#include "ui_MainWindow.h"
#include "CommandBench.h"

namespace {

using namespace benchkit;

int FileCount()
{
    return EnvCount("TQ_BENCH_FILES", 100000);
}

int Iterations()
{
    return EnvCount("TQ_BENCH_ITERATIONS", FileCount() > 200000 ? 3 : 5);
}

// Names of 12 bytes: "f0000000.txt".
std::string NameOf(char prefix, int i)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%c%07d.txt", prefix, i);
    return buffer;
}

// The resident size as the system reports it, in bytes.
long VmRssBytes()
{
    long kib = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmRSS:", 6) == 0) {
                kib = std::atol(line + 6);
                break;
            }
        std::fclose(f);
    }
    return kib * 1024;
}

struct Fixture {
    Fixture() : count(FileCount())
    {
        std::random_device rd;
        root = ScratchRoot() / ("tq-bench-drop-" + std::to_string(rd()));
        folder = root / "files";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(root / "program");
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
        state.journalFolder = (root / "journal").string() + "/";
        window = std::make_unique<MainWindow>(state, prompts);
        window->resize(900, 600);
        window->show();
        QCoreApplication::processEvents();
        state.settings.autoPreview = 1;
        state.settings.previewAll = 1;
        // The replace rule, "f" by "g": every row gets a new name of the same length.
        window->ui().选择夹->setCurrentIndex(1);
        for (auto* box : {window->ui().查找内容编辑框, window->ui().替换为编辑框}) {
            box->blockSignals(true);
            box->setText(box == window->ui().查找内容编辑框 ? QStringLiteral("f") : QStringLiteral("g"));
            box->blockSignals(false);
        }
        QCoreApplication::processEvents();
        residentBefore = VmRssBytes();
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.string()))});
    }
    ~Fixture()
    {
        window.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void Clear()
    {
        window->list().ClearFileList();
        QCoreApplication::processEvents();
    }
    // The drag entering the window and the drop, as the platform delivers them (the drop
    // goes to the widget that accepted the drag), then the events the drop left pending.
    void Drop()
    {
        QDragEnterEvent enter(QPoint(450, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QDropEvent drop(QPointF(450, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        QCoreApplication::processEvents();
    }
    // Every row shown in the list and previewed.
    bool AllShownAndPreviewed() const
    {
        return state.files.count() == count && window->list().model().rowCount() == count &&
               state.files.ShownNewName(0) == "g0000000.txt" &&
               state.files.ShownNewName(count - 1) == NameOf('g', count - 1);
    }

    const int count;
    std::filesystem::path root;
    std::filesystem::path folder;
    AppState state;
    YesPrompts prompts;
    std::unique_ptr<MainWindow> window;
    QMimeData mime;
    long residentBefore = 0;
};

Fixture& Shared()
{
    return benchkit::Shared<Fixture>();
}

std::size_t RawReaddir(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* entry = ::readdir(dir))
        if (entry->d_type != DT_DIR)
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    benchmark::DoNotOptimize(names.data());
    return names.size();
}

std::vector<double> dropRatios, dropCpuRatios;

// In every iteration a warm readdir pass, then the drop onto the emptied list.
void BM_DropFolder(benchmark::State& st)
{
    auto& f = Shared();
    RawReaddir(f.folder);  // warms the folder's entries
    Timer t;
    for (auto _ : st) {
        t.Start();
        const std::size_t listed = RawReaddir(f.folder);
        const double raw = t.Stop();
        const double rawCpu = t.cpu;
        Record(st, "readdir", raw, rawCpu);
        f.Clear();
        t.Start();
        f.Drop();
        const double drop = t.Stop();
        Record(st, "drop folder", drop, t.cpu);
        dropRatios.push_back(drop / raw);
        dropCpuRatios.push_back(t.cpu / rawCpu);
        if (listed != static_cast<std::size_t>(f.count) || !f.AllShownAndPreviewed())
            st.SkipWithError("the drop did not show and preview every row");
    }
}

// The resident size after dropping the folder, renaming every row and undoing it, beyond
// the size of the window with an empty list before the first drop, per row (the names
// included); the counters after_drop and after_rename give the same at those steps.
void BM_ResidentAfterRenameAndUndo(benchmark::State& st)
{
    auto& f = Shared();
    double perRow = 0;
    for (auto _ : st) {
        f.Clear();
        f.Drop();
        st.counters["after_drop"] = static_cast<double>(VmRssBytes() - f.residentBefore) / f.count;
        const int renamed = f.window->actions().RenameAllRows();
        QCoreApplication::processEvents();
        st.counters["after_rename"] = static_cast<double>(VmRssBytes() - f.residentBefore) / f.count;
        const int undone = f.window->actions().UndoLastBatch();
        QCoreApplication::processEvents();
        if (renamed != f.count || undone != f.count)
            st.SkipWithError("not every row was renamed and undone");
        perRow = static_cast<double>(VmRssBytes() - f.residentBefore) / f.count;
    }
    st.counters["bytes_per_row"] = perRow;

    Seconds()["resident per row (bytes)"] = perRow;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Ratios()
{
    auto& s = Seconds();
    auto& c = CpuSeconds();
    std::printf("\nN = %d rows                  wall ms     cpu ms\n", FileCount());
    for (const auto& [name, value] : s)
        if (name.find("bytes") == std::string::npos)
            std::printf("%-24s %10.1f %10.1f\n", name.c_str(), value * 1000, c[name] * 1000);
    if (s["readdir"] > 0)
        std::printf("drop folder / readdir        wall %6.2fx   cpu %6.2fx   (mean)\n",
                    s["drop folder"] / s["readdir"], c["drop folder"] / c["readdir"]);
    if (!dropRatios.empty())
        std::printf("drop folder / readdir        wall %6.2fx   cpu %6.2fx   (median of %zu)\n",
                    Median(dropRatios), Median(dropCpuRatios), dropRatios.size());
    if (s.count("resident per row (bytes)"))
        std::printf("resident after rename and undo %6.1f bytes per row, names included\n",
                    s["resident per row (bytes)"]);
    std::fflush(stdout);
}

}  // namespace

BENCHMARK(BM_DropFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations());
BENCHMARK(BM_ResidentAfterRenameAndUndo)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchkit::RunWindowBenchmarks<Fixture>(argc, argv, Ratios);
}
