// The Chinese text rules over 1,000,000 names against the plain replace rule on the same
// names (" " -> "_"): the ratio is what a conversion costs beyond the cheapest rule that
// rewrites every name. One name in ten is written in GBK bytes, as an unpacked archive
// leaves them; the repair rule decodes those, the other rules pass them by.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CommandBench.h"
#include "list/FileList.h"
#include "rules/Rule.h"
#include "text/CodePage.h"

namespace {

// TQ_BENCH_ROWS when positive, else 1,000,000 rows.
int Rows()
{
    return benchkit::EnvCount("TQ_BENCH_ROWS", 1000000);
}

FileList& Files()
{
    static FileList files = [] {
        FileList f;
        const int rows = Rows();
        f.Reserve(static_cast<std::size_t>(rows));
        static const char* const artists[] = {"周杰伦", "王菲", "鄧麗君", "Adele", "陈奕迅", "Queen"};
        // Besides simplified and traditional characters, the titles hold full-width letters and an
        // ideographic space.
        static const char* const titles[] = {"七里香", "头发乱了", "發展", "Ｌｉｖｅ版", "软件　测试", "Track"};
        char buffer[200];
        for (int i = 0; i < rows; ++i) {
            std::snprintf(buffer, sizeof buffer, "%02d - %s - %s %d.mp3", i % 20 + 1, artists[i % 6],
                          titles[(i / 6) % 6], i);
            std::string name = buffer;
            // Rows 0, 10, 20 and so on are stored as GBK bytes: 100,000 of the default million.
            if (i % 10 == 0)
                name = EncodeLegacy(name, CodePage::Gbk);
            f.AppendRow(std::move(name), "/home/user/Music/");
        }
        return f;
    }();
    return files;
}

void RunRule(benchmark::State& state, const Rule& rule)
{
    FileList& files = Files();
    for (auto _ : state) {
        RuleContext context;
        context.rows = files.count();
        ApplyRule(rule, files, context);
        benchmark::DoNotOptimize(files.newNames.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * files.count());
}

void BM_Replace(benchmark::State& state)
{
    ReplaceOptions o;
    o.find = " ";
    o.replacement = "_";
    // The options become a Rule at the call, since RunRule takes a const Rule&.
    RunRule(state, o);
}
BENCHMARK(BM_Replace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChineseS2T(benchmark::State& state)
{
    RunRule(state, ChineseScriptOptions{ChineseConversion::S2T});
}
BENCHMARK(BM_ChineseS2T)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChineseS2TWP(benchmark::State& state)
{
    RunRule(state, ChineseScriptOptions{ChineseConversion::S2TWP});
}
BENCHMARK(BM_ChineseS2TWP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PinyinPlain(benchmark::State& state)
{
    PinyinOptions o;
    o.style = {PinyinTones::Plain, "", PinyinCapitals::Syllable};
    RunRule(state, o);
}
BENCHMARK(BM_PinyinPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PinyinTone(benchmark::State& state)
{
    PinyinOptions o;
    o.style.tones = PinyinTones::Marks;
    RunRule(state, o);
}
BENCHMARK(BM_PinyinTone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WidthHalf(benchmark::State& state)
{
    WidthOptions o;
    // CJK punctuation is switched on over the default width style.
    o.style.cjkPunctuation = true;
    RunRule(state, o);
}
BENCHMARK(BM_WidthHalf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NameCodePage(benchmark::State& state)
{
    // CodePage::Auto is the only setting given to the name repair rule.
    RunRule(state, NameCodePageOptions{CodePage::Auto});
}
BENCHMARK(BM_NameCodePage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
