// A chain of three steps (replace, case, numbering) against the replace step alone, and a
// regular-expression replace against the plain replace of the same text, over 1,000,000
// names: the ratios the preview of a chain or of a pattern costs beyond the plain rule.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CommandBench.h"
#include "list/FileList.h"
#include "rules/RuleChain.h"

namespace {

// The row count is TQ_BENCH_ROWS when that is a positive number, else 1,000,000; every benchmark
// here reads the same list.
int Rows()
{
    return benchkit::EnvCount("TQ_BENCH_ROWS", 1000000);
}

FileList& Files()
{
    // Built once, on the first call, as a function-local static. Each benchmark calls Files()
    // before its timed loop, so building the list is never timed.
    static FileList files = [] {
        FileList f;
        const int rows = Rows();
        f.Reserve(static_cast<std::size_t>(rows));
        static const char* const artists[] = {"Adele", "Queen", "周杰伦", "Miles Davis", "王菲"};
        char buffer[160];
        for (int i = 0; i < rows; ++i) {
            // Odd rows are track names and even rows are photo names. For example, i = 7 gives "08
            // - 周杰伦 - Track 7.mp3" and i = 4 gives "IMG 0004 Holiday 000004.JPG". Both kinds hold
            // spaces, so the replace rule changes every name.
            if (i % 2)
                std::snprintf(buffer, sizeof buffer, "%02d - %s - Track %d.mp3", i % 20 + 1, artists[i % 5], i);
            else
                std::snprintf(buffer, sizeof buffer, "IMG %04d Holiday %06d.JPG", i % 1231, i);
            f.AppendRow(buffer, "/home/user/Music/");
        }
        return f;
    }();
    return files;
}

// The plain and the regular-expression replace differ only in this flag, so their ratio shows the
// cost of matching a pattern.
ReplaceOptions SpacesToUnderscores(bool regex)
{
    ReplaceOptions o;
    o.find = " ";
    o.replacement = "_";
    o.regex = regex;
    return o;
}

void RunChain(benchmark::State& state, const RuleChain& chain)
{
    FileList& files = Files();
    for (auto _ : state) {
        // Each pass starts from a new context whose row count is the size of the list.
        RuleContext context;
        context.rows = files.count();
        ApplyChain(chain, Rule{}, files, context);
        // These keep the written new names observable, so the compiler cannot drop the rule's work
        // as unused.
        benchmark::DoNotOptimize(files.newNames.data());
        benchmark::ClobberMemory();
    }
    // Items are iterations times rows, so the report shows names per second. For example, 3
    // iterations over 1,000,000 rows count 3,000,000 items.
    state.SetItemsProcessed(state.iterations() * files.count());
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

void BM_ReplaceAlone(benchmark::State& state)
{
    RunRule(state, Rule{SpacesToUnderscores(false)});
}
BENCHMARK(BM_ReplaceAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

CaseOptions Lower()
{
    CaseOptions lower;
    // Both the name and the extension are lower-cased.
    lower.nameMode = lower.extMode = CaseMode::AllLower;
    return lower;
}

NumberingOptions Numbered()
{
    NumberingOptions number;
    number.namePrefix = "track_";
    // Seven digits, the width of 1,000,000, the default row count.
    number.nameDigits = 7;
    return number;
}

// The chain's other two steps alone, so that the chain's own cost (beyond its steps) shows.
void BM_CaseAlone(benchmark::State& state)
{
    RunRule(state, Rule{Lower()});
}
BENCHMARK(BM_CaseAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NumberingAlone(benchmark::State& state)
{
    RunRule(state, Rule{Numbered()});
}
BENCHMARK(BM_NumberingAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChainReplaceCaseNumber(benchmark::State& state)
{
    // The steps run in the order replace, case, numbering. This time, set against the sum of the
    // three timings alone, shows what the chain itself adds.
    RunChain(state, RuleChain{{{Rule{SpacesToUnderscores(false)}}, {Rule{Lower()}}, {Rule{Numbered()}}}});
}
BENCHMARK(BM_ChainReplaceCaseNumber)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RegexReplace(benchmark::State& state)
{
    RunRule(state, Rule{SpacesToUnderscores(true)});
}
BENCHMARK(BM_RegexReplace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RegexReplaceClass(benchmark::State& state)
{
    ReplaceOptions o = SpacesToUnderscores(true);
    // The escaped text is the pattern \s+, a run of whitespace rather than one literal space.
    // Every space in these names stands alone, so the matches are the same and only the matching
    // cost differs.
    o.find = "\\s+";
    RunRule(state, Rule{o});
}
BENCHMARK(BM_RegexReplaceClass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// No window is made in this program, so the library's own main is enough.
BENCHMARK_MAIN();
