// Naming 2,000 FLAC and M4A files from their tags (1,000 of each, TQ_BENCH_FILES to change
// it; every file with its own title), in one run: our command line's preview and kid3-cli's "filename from tag"
// (reverted, so that neither program renames), as whole processes; in the process, the
// naming rule with a cold cache against a raw pass that opens each file and reads its
// metadata (the FLAC blocks before the audio, the first 64 KB of an M4A). The files are
// The same two for the FLAC files alone. The files are
// made by tests/formats/make_formats.py (ffmpeg and mutagen) and retitled by mutagen.
// Ratios are printed at the end. The folder is made under TQ_BENCH_DIR (default the
// temporary folder).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "CommandBench.h"
#include "list/FileList.h"
#include "rules/TagNamingRule.h"
#include "tags/TagCache.h"

namespace {

int EachFormat()
{
    static const int count = benchkit::EnvCount("TQ_BENCH_FILES", 1000);
    return count;
}

std::filesystem::path SourceRoot()
{
    return std::filesystem::path(__FILE__).parent_path().parent_path();
}

std::string ExecutableFolder()
{
    return std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/";
}

std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class Corpus {
public:
    Corpus()
    {
        std::random_device rd;
        dir_ = benchkit::ScratchRoot() / ("tq-bench-formats-" + std::to_string(rd()));
        const std::filesystem::path made = dir_ / "made";
        std::filesystem::create_directories(made);
        const std::string script = (SourceRoot() / "tests" / "formats" / "make_formats.py").string();
        // The two tagged files, then 1,000 copies of each, every copy retitled.
        const std::string command =
            "/usr/bin/python3 " + Quoted(script) + " " + Quoted(made.string()) + " > /dev/null && " +
            "/usr/bin/python3 -c " + Quoted(R"(
import shutil, sys, mutagen
made, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
for ext, key in (("flac", "title"), ("m4a", "\xa9nam")):
    for i in range(count):
        path = "%s/song%04d.%s" % (folder, i, ext)
        shutil.copy("%s/song.%s" % (made, ext), path)
        f = mutagen.File(path)
        f[key] = "Title %d" % i
        f.save()
)") + " " + Quoted(made.string()) + " " + Quoted((dir_ / "files").string()) + " " + std::to_string(EachFormat());
        std::filesystem::create_directories(dir_ / "files");
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "could not make the files (ffmpeg, python3-mutagen)\n");
            std::exit(1);
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir_ / "files")) {
            const std::string name = entry.path().filename().string();
            files_.AppendRow(name, (dir_ / "files").string() + "/");
            if (name.ends_with(".flac"))
                flac_.AppendRow(name, (dir_ / "files").string() + "/");
        }
    }
    ~Corpus()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    FileList& files() { return files_; }
    FileList& flac() { return flac_; }
    std::string folder() const { return (dir_ / "files").string(); }

private:
    std::filesystem::path dir_;
    FileList files_;
    FileList flac_;
};

Corpus& TheCorpus()
{
    static Corpus corpus;
    return corpus;
}

// What any reader of the tags must do: open the file and read its metadata. For FLAC the
// blocks before the audio, each header and body; for an M4A its first 64 KB (the movie
// box that holds the items sits before the audio in these files).
void ReadMetadata(const std::string& path, std::string& buffer)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (path.ends_with(".flac")) {
        off_t at = 4;
        unsigned char header[4];
        while (::pread(fd, header, 4, at) == 4) {
            const std::size_t length = (std::size_t(header[1]) << 16) | (std::size_t(header[2]) << 8) | header[3];
            buffer.resize(std::max(buffer.size(), length));
            benchmark::DoNotOptimize(::pread(fd, buffer.data(), length, at + 4));
            at += 4 + static_cast<off_t>(length);
            if (header[0] & 0x80)
                break;
        }
    } else {
        buffer.resize(std::max<std::size_t>(buffer.size(), 65536));
        benchmark::DoNotOptimize(::pread(fd, buffer.data(), 65536, 0));
    }
    ::close(fd);
}

void RawMetadata(benchmark::State& state, FileList& files)
{
    std::string buffer;
    for (auto _ : state)
        for (int r = 0; r < files.count(); ++r)
            ReadMetadata(files.PathOf(r), buffer);
    state.SetItemsProcessed(state.iterations() * files.count());
}

void RuleColdCache(benchmark::State& state, FileList& files)
{
    for (auto _ : state) {
        TagCache cache;
        ApplyTagNamingRule({"#1 - #2", false}, files, cache);
        benchmark::DoNotOptimize(files.newNames.data());
    }
    state.SetItemsProcessed(state.iterations() * files.count());
}

void BM_RawMetadata(benchmark::State& state)
{
    RawMetadata(state, TheCorpus().files());
}
void BM_RuleColdCache(benchmark::State& state)
{
    RuleColdCache(state, TheCorpus().files());
}
void BM_RawFlacMetadata(benchmark::State& state)
{
    RawMetadata(state, TheCorpus().flac());
}
void BM_FlacRuleColdCache(benchmark::State& state)
{
    RuleColdCache(state, TheCorpus().flac());
}

void RunCommand(benchmark::State& state, const std::string& command)
{
    TheCorpus();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError(("failed: " + command).c_str());
    state.SetItemsProcessed(state.iterations() * TheCorpus().files().count());
}

void BM_OurCliPreview(benchmark::State& state)
{
    RunCommand(state, Quoted(ExecutableFolder() + "../tavrel-quillon-cli") + " preview --tags '#1 - #2' " +
                          Quoted(TheCorpus().folder()) + " > /dev/null");
}

void BM_Kid3Cli(benchmark::State& state)
{
    // Without "timeout off" kid3-cli gives up on a command that runs longer than 3 s.
    RunCommand(state, "kid3-cli -c 'timeout off' -c 'select all' -c \"fromtag '%{artist} - %{title}' 2\" -c ls -c revert " +
                          Quoted(TheCorpus().folder()) + " > /dev/null 2>&1");
}

BENCHMARK(BM_RawMetadata)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuleColdCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFlacMetadata)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlacRuleColdCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurCliPreview)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Kid3Cli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return benchkit::RunWithRatios(argc, argv, [](const std::map<std::string, double>& times) {
        auto ratio = [&](const char* a, const char* b) {
            const auto x = times.find(a);
            const auto y = times.find(b);
            if (x != times.end() && y != times.end() && y->second > 0)
                std::printf("  %s / %s: %.2f\n", a, b, x->second / y->second);
        };
        std::printf("\nRatios (wall time per iteration):\n");
        ratio("BM_RuleColdCache", "BM_RawMetadata");
        ratio("BM_FlacRuleColdCache", "BM_RawFlacMetadata");
        ratio("BM_Kid3Cli/iterations:3/real_time", "BM_OurCliPreview/real_time");
    });
}
