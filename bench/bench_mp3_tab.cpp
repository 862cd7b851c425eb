// The MP3 tab as the window runs it, against the system calls it cannot avoid, measured in
// the same run on the same folder of N small tagged MP3 files (copies of the fixtures of
// the tests) added to an offscreen main window:
//   the first preview on the tab (an edit of the pattern with nothing of the files' tags
//   remembered) against one pass of open, the 10-byte header, the ID3v2 tag, the last 128
//   bytes and close over every file; the next preview with the files unchanged (what is
//   remembered is checked with one stat per file) against one pass of stat over every file.
// N is TQ_BENCH_FILES (default 10000); the folder is made under TQ_BENCH_DIR (default the
// temporary folder, a local disk). Each file gets a title of its own, as in a collection of
// songs, so that every row's new name is free; with TQ_BENCH_SAME_NAMES=1 the files are
// plain copies of six fixtures instead, and every new name is wanted by a sixth of the rows
// (the preview then marks every row, through the full rename plan). Ratios are printed at
// the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "session/AppState.h"
#include "list/FileList.h"
#include "platform/InputFile.h"
#include "tags/Id3v1Reader.h"
#include "tags/Id3v2Frames.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"
#include "tags/TagCache.h"
#include "rules/TagNamingRule.h"
#include "main/ListController.h"
#include "main/MainWindow.h"
#include "ui_MainWindow.h"
#include "CommandBench.h"

namespace {

using namespace benchkit;

int FileCount()
{
    return EnvCount("TQ_BENCH_FILES", 10000);
}

int Iterations()
{
    return EnvCount("TQ_BENCH_ITERATIONS", 10);
}

// The fixtures of the tests, found from this source file's place in the tree.
std::filesystem::path FixtureFolder()
{
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "data";
}

std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SameNames()
{
    const char* v = std::getenv("TQ_BENCH_SAME_NAMES");
    return v && std::string(v) == "1";
}

// One fixture as the files of a collection are made from it: its tags, and its bytes after
// the ID3v2 tag (the audio, and the ID3v1 tag where it has one).
struct Song {
    TagRecord tags;
    std::string rest;
};

Song SongOf(const std::filesystem::path& path, const std::string& content)
{
    Song song;
    InputFile file;
    if (file.open(path.string())) {
        if (!ReadId3v2(file, song.tags))
            ReadId3v1(file, song.tags);
    }
    std::size_t skip = 0;
    if (const auto header = ParseId3v2Header(std::string_view(content).substr(0, 10)))
        skip = static_cast<std::size_t>(std::min<std::uint64_t>(Id3v2TagLength(*header), content.size()));
    song.rest = content.substr(skip);
    return song;
}

const QString kPatterns[2] = {QStringLiteral("#1-#3-#2"), QStringLiteral("#2-#1-#3")};

struct Fixture {
    Fixture() : count(FileCount())
    {
        std::random_device rd;
        root = ScratchRoot() / ("tq-bench-mp3-" + std::to_string(rd()));
        folder = root / "files";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(root / "program");
        const char* sources[] = {"id3v2_tool.mp3", "mid3v2_v24_utf8.mp3", "mutagen_v23_utf16.mp3",
                                 "eyed3_v24.mp3",  "ffmpeg_v23.mp3",      "kid3_v1_gbk.mp3"};
        std::vector<std::string> contents;
        std::vector<Song> songs;
        for (const char* s : sources) {
            contents.push_back(Slurp(FixtureFolder() / s));
            songs.push_back(SongOf(FixtureFolder() / s, contents.back()));
        }
        const bool same = SameNames();
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "song%05d.mp3", i);
            const std::size_t k = static_cast<std::size_t>(i) % contents.size();
            std::ofstream out(folder / name, std::ios::binary);
            if (same) {
                out << contents[k];
                continue;
            }
            TagRecord tags = songs[k].tags;
            tags.title += " " + std::to_string(i);
            out << BuildId3v2Tag(tags).value_or(std::string()) << songs[k].rest;
        }
        state.programFolder = (root / "program").string() + "/";
        window = std::make_unique<MainWindow>(state, prompts);
        window->resize(900, 600);
        window->show();
        QCoreApplication::processEvents();
        // After the window has loaded its (default) settings: the preview follows every
        // change.
        state.settings.autoPreview = 1;
        window->list().AddFolder(folder.string(), true);
        QCoreApplication::processEvents();
        for (int r = 0; r < state.files.count(); ++r)
            paths.push_back(state.files.PathOf(r));
        SetPattern(kPatterns[0], true);
        window->ui().选择夹->setCurrentIndex(4);
        QCoreApplication::processEvents();
    }
    ~Fixture()
    {
        window.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void SetPattern(const QString& text, bool quiet = false)
    {
        auto* box = window->ui().MP3命名规则编辑框;
        box->blockSignals(quiet);
        box->setText(text);
        box->blockSignals(false);
    }
    // Drops what the tab remembers of every file, the way a tag writer does for one file.
    void ForgetAll()
    {
        for (const std::string& path : paths)
            window->ForgetCachedTags(path);
    }
    // The next pattern edit, as typed: the preview of every row, then the pending events.
    // False when the rows did not get the names of the pattern.
    bool Edit()
    {
        flip = !flip;
        SetPattern(kPatterns[flip ? 1 : 0]);
        QCoreApplication::processEvents();
        // Row 0 holds a copy of the first fixture, whose title, artist and album are set.
        return state.files.count() == count && !state.files.newNames[0].empty() &&
               state.files.newNames[0] != lastName && (lastName = state.files.newNames[0], true);
    }

    const int count;
    std::filesystem::path root;
    std::filesystem::path folder;
    std::vector<std::string> paths;
    AppState state;
    YesPrompts prompts;
    std::unique_ptr<MainWindow> window;
    bool flip = false;
    std::string lastName;
};

Fixture& Shared()
{
    return benchkit::Shared<Fixture>();
}

// What any reader of the tags must do: open, read the 10-byte header, the ID3v2 tag it
// announces and the last 128 bytes (ID3v1), close; every file in turn.
void BM_RawOpenRead(benchmark::State& st)
{
    auto& f = Shared();
    std::string buffer(1 << 16, '\0');
    Timer t;
    for (auto _ : st) {
        t.Start();
        for (const std::string& path : f.paths)
            RawTagRead(path, buffer);
        { const double wall = t.Stop(); Record(st, "raw open+read", wall, t.cpu); }
    }
}

// What checking that a file did not change costs at the least: one stat per file.
void BM_RawStat(benchmark::State& st)
{
    auto& f = Shared();
    Timer t;
    for (auto _ : st) {
        t.Start();
        struct stat sb {};
        for (const std::string& path : f.paths)
            benchmark::DoNotOptimize(::stat(path.c_str(), &sb));
        { const double wall = t.Stop(); Record(st, "raw stat", wall, t.cpu); }
    }
}

// The same stat relative to the folder, opened once: what is left without the walk of the
// folder's path.
void BM_RawFstatat(benchmark::State& st)
{
    auto& f = Shared();
    std::vector<std::string> names;
    for (int r = 0; r < f.state.files.count(); ++r)
        names.push_back(f.state.files.names[static_cast<std::size_t>(r)]);
    const int dir = ::open(f.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Timer t;
    for (auto _ : st) {
        t.Start();
        struct stat sb {};
        for (const std::string& name : names)
            benchmark::DoNotOptimize(::fstatat(dir, name.c_str(), &sb, 0));
        { const double wall = t.Stop(); Record(st, "raw fstatat", wall, t.cpu); }
    }
    ::close(dir);
}

// The rule alone over a copy of the rows, with a cache of its own that already knows every
// file: what the window adds around it is the rest of the next preview.
void BM_RuleWarmAlone(benchmark::State& st)
{
    auto& f = Shared();
    FileList files = f.state.files;
    TagCache cache;
    const TagNamingOptions options{"#1-#3-#2", false, f.state.settings.tagCodePage};
    ApplyTagNamingRule(options, files, cache);
    Timer t;
    for (auto _ : st) {
        t.Start();
        ApplyTagNamingRule(options, files, cache);
        { const double wall = t.Stop(); Record(st, "rule alone, warm", wall, t.cpu); }
    }
}

// The rule alone over a copy of the rows with an empty cache of its own.
void BM_RuleColdAlone(benchmark::State& st)
{
    auto& f = Shared();
    FileList files = f.state.files;
    const TagNamingOptions options{"#1-#3-#2", false, f.state.settings.tagCodePage};
    Timer t;
    for (auto _ : st) {
        TagCache cache;
        t.Start();
        ApplyTagNamingRule(options, files, cache);
        { const double wall = t.Stop(); Record(st, "rule alone, cold", wall, t.cpu); }
    }
}

// A pattern edit with nothing remembered of the files: every tag read.
void BM_TabFirstPreview(benchmark::State& st)
{
    auto& f = Shared();
    Timer t;
    for (auto _ : st) {
        f.ForgetAll();
        t.Start();
        const bool ok = f.Edit();
        { const double wall = t.Stop(); Record(st, "first preview", wall, t.cpu); }
        if (!ok)
            st.SkipWithError("the edit did not preview");
    }
}

// A pattern edit right after another, the files unchanged.
void BM_TabNextPreview(benchmark::State& st)
{
    auto& f = Shared();
    f.Edit();
    Timer t;
    for (auto _ : st) {
        t.Start();
        const bool ok = f.Edit();
        { const double wall = t.Stop(); Record(st, "next preview", wall, t.cpu); }
        if (!ok)
            st.SkipWithError("the edit did not preview");
    }
}

void Ratios()
{
    auto& s = Seconds();
    auto& c = CpuSeconds();
    std::printf("\nN = %d MP3 files              wall ms     cpu ms\n", FileCount());
    for (const auto& [name, value] : s)
        std::printf("%-24s %10.2f %10.2f\n", name.c_str(), value * 1000, c[name] * 1000);
    auto ratio = [&](const char* label, const char* a, const char* b) {
        if (s[b] > 0 && c[b] > 0)
            std::printf("%-32s wall %6.2fx   cpu %6.2fx\n", label, s[a] / s[b], c[a] / c[b]);
    };
    ratio("first preview / raw open+read", "first preview", "raw open+read");
    ratio("next preview / raw stat", "next preview", "raw stat");
    std::printf("next preview                     wall %6.2f ms\n", s["next preview"] * 1000);
    std::fflush(stdout);
}

}  // namespace

BENCHMARK(BM_RawOpenRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations());
BENCHMARK(BM_RawStat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations());
BENCHMARK(BM_RawFstatat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations());
BENCHMARK(BM_RuleWarmAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations());
BENCHMARK(BM_RuleColdAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations());
BENCHMARK(BM_TabFirstPreview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations());
BENCHMARK(BM_TabNextPreview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations());

int main(int argc, char** argv)
{
    return benchkit::RunWindowBenchmarks<Fixture>(argc, argv, Ratios);
}
