// Reading the tags of 2,000 small MP3 files for the MP3 naming rule, against the raw
// system calls that any reader must make (open, read the header, the tag and the last
// 128 bytes, close), and against TagLib. Prints each run's time as a ratio to the raw one.
#include "list/FileList.h"
#include "tags/TagCache.h"
#include "rules/TagNamingRule.h"
#include "CommandBench.h"

#include <benchmark/benchmark.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

namespace {

constexpr int kFiles = 2000;

// The fixtures of the tests, found from this source file's place in the tree.
std::filesystem::path FixtureFolder()
{
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "data";
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A temporary folder of tagged files, built once for all runs.
class Corpus {
public:
    Corpus()
    {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("tq-bench-tags-" + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        const char* sources[] = {"id3v2_tool.mp3", "mid3v2_v24_utf8.mp3", "mutagen_v23_utf16.mp3",
                                 "eyed3_v24.mp3", "ffmpeg_v23.mp3", "kid3_v1_gbk.mp3"};
        std::vector<std::string> contents;
        for (const char* s : sources)
            contents.push_back(Slurp((FixtureFolder() / s).string()));
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "song" + std::to_string(i) + ".mp3";
            std::ofstream(dir_ / name, std::ios::binary) << contents[static_cast<std::size_t>(i) % contents.size()];
            files_.AppendRow(name, dir_.string() + "/");
        }
    }
    ~Corpus()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    FileList& files() { return files_; }

private:
    std::filesystem::path dir_;
    FileList files_;
};

Corpus& TheCorpus()
{
    static Corpus corpus;
    return corpus;
}

void BM_RawOpenRead(benchmark::State& state)
{
    FileList& files = TheCorpus().files();
    std::string buffer(1 << 16, '\0');
    for (auto _ : state) {
        for (int r = 0; r < files.count(); ++r)
            benchkit::RawTagRead(files.PathOf(r), buffer);
    }
    state.SetItemsProcessed(state.iterations() * files.count());
}

void BM_RuleColdCache(benchmark::State& state)
{
    FileList& files = TheCorpus().files();
    for (auto _ : state) {
        TagCache cache;
        ApplyTagNamingRule({"#1-#3-#2", false}, files, cache);
        benchmark::DoNotOptimize(files.newNames.data());
    }
    state.SetItemsProcessed(state.iterations() * files.count());
}

// ID3v1 first, so that every file's legacy slots are decoded: automatically (argument 0)
// or through iconv in a chosen code page (1: GBK, 2: Big5).
void BM_RuleColdCacheV1(benchmark::State& state)
{
    FileList& files = TheCorpus().files();
    const auto page = static_cast<CodePage>(state.range(0));
    for (auto _ : state) {
        TagCache cache;
        ApplyTagNamingRule({"#1-#3-#2", true, page}, files, cache);
        benchmark::DoNotOptimize(files.newNames.data());
    }
    state.SetItemsProcessed(state.iterations() * files.count());
}

void BM_RuleWarmCache(benchmark::State& state)
{
    FileList& files = TheCorpus().files();
    TagCache cache;
    ApplyTagNamingRule({"#1-#3-#2", false}, files, cache);
    for (auto _ : state) {
        ApplyTagNamingRule({"#1-#3-#2", false}, files, cache);
        benchmark::DoNotOptimize(files.newNames.data());
    }
    state.SetItemsProcessed(state.iterations() * files.count());
}

void BM_TagLib(benchmark::State& state)
{
    FileList& files = TheCorpus().files();
    for (auto _ : state) {
        for (int r = 0; r < files.count(); ++r) {
            TagLib::MPEG::File f(files.PathOf(r).c_str(), false);
            if (TagLib::Tag* tag = f.tag())
                benchmark::DoNotOptimize(tag->title().size() + tag->artist().size() + tag->album().size());
        }
    }
    state.SetItemsProcessed(state.iterations() * files.count());
}

BENCHMARK(BM_RawOpenRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuleColdCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuleColdCacheV1)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuleWarmCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagLib)->Unit(benchmark::kMillisecond);

// Shows each run's time per iteration as a multiple of the raw system calls' time.

}  // namespace

int main(int argc, char** argv)
{
    return benchkit::RunWithRatios(argc, argv, [](const std::map<std::string, double>& times) {
        const auto raw = times.find("BM_RawOpenRead");
        if (raw == times.end() || raw->second <= 0)
            return;
        std::printf("\nRatio to BM_RawOpenRead (open + read header, tag and last 128 bytes + close):\n");
        for (const auto& [name, time] : times)
            std::printf("  %-20s %6.2f\n", name.c_str(), time / raw->second);
    });
}
