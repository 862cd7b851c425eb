// Sorting the list by a header click: the natural order's keys and sort over 1,000,000
// shuffled rows (camera pictures, tracks with Chinese and Latin artists, Chinese documents),
// without a collation and with ICU's pinyin collation, with and without moving the rows'
// columns into the new order. The baseline is std::sort of the same row numbers by the
// plain bytes of the names: the least a sort of these rows can cost.
// TQ_BENCH_ROWS chooses another count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "CommandBench.h"
#include "session/AppState.h"
#include "session/RowOrder.h"
#include "text/Collation.h"

namespace {

int Rows()
{
    return benchkit::EnvCount("TQ_BENCH_ROWS", 1000000);
}

const AppState& Listed()
{
    static const AppState state = [] {
        static const char* const artists[] = {"Adele", "Queen", "周杰伦", "Miles Davis", "王菲", "邓丽君"};
        static const char* const words[] = {"report", "Invoice", "会议纪要", "draft", "海南照片", "北京"};
        const int rows = Rows();
        std::vector<std::string> names;
        names.reserve(static_cast<std::size_t>(rows));
        char buffer[160];
        for (int i = 0; i < rows; ++i) {
            switch (i % 4) {
            case 0:
            case 1: std::snprintf(buffer, sizeof buffer, "IMG_%d.JPG", i); break;
            case 2:
                std::snprintf(buffer, sizeof buffer, "%02d - %s - Track %d.mp3", i % 20 + 1, artists[i % 6], i);
                break;
            default: std::snprintf(buffer, sizeof buffer, "%s 第%d版 (%d).docx", words[i % 6], i % 9 + 1, i); break;
            }
            names.emplace_back(buffer);
        }
        std::shuffle(names.begin(), names.end(), std::mt19937(7));
        AppState s;
        s.files.Reserve(names.size());
        for (const std::string& name : names)
            AppendRow(s, name, "/home/user/Pictures/");
        return s;
    }();
    return state;
}

void BM_RawByteSort(benchmark::State& run)
{
    const auto& names = Listed().files.names;
    for (auto _ : run) {
        std::vector<std::uint32_t> order(names.size());
        std::iota(order.begin(), order.end(), 0U);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return names[a] < names[b]; });
        benchmark::DoNotOptimize(order.data());
    }
    run.SetItemsProcessed(run.iterations() * static_cast<long long>(names.size()));
}

void BM_NaturalSortOrder(benchmark::State& run)
{
    for (auto _ : run) {
        auto order = SortOrder(Listed().files, SortColumn::OldName, false);
        benchmark::DoNotOptimize(order.data());
    }
    run.SetItemsProcessed(run.iterations() * static_cast<long long>(Listed().files.names.size()));
}

void BM_PinyinSortOrder(benchmark::State& run)
{
    const TextCollation pinyin = LocaleCollation("zh");
    for (auto _ : run) {
        auto order = SortOrder(Listed().files, SortColumn::OldName, false, pinyin);
        benchmark::DoNotOptimize(order.data());
    }
    run.SetItemsProcessed(run.iterations() * static_cast<long long>(Listed().files.names.size()));
}

// What a header click does to the rows: the order, then every column moved into it.
void BM_PinyinSortAndReorder(benchmark::State& run)
{
    const TextCollation pinyin = LocaleCollation("zh");
    for (auto _ : run) {
        run.PauseTiming();
        AppState state = Listed();
        run.ResumeTiming();
        ReorderRows(state, SortOrder(state.files, SortColumn::OldName, false, pinyin));
        benchmark::DoNotOptimize(state.files.names.data());
        run.PauseTiming();
        state = AppState();
        run.ResumeTiming();
    }
    run.SetItemsProcessed(run.iterations() * static_cast<long long>(Listed().files.names.size()));
}

}  // namespace

BENCHMARK(BM_RawByteSort)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NaturalSortOrder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PinyinSortOrder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PinyinSortAndReorder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
