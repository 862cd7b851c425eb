// The four generic rules over 100,000 names, against a raw loop that only copies the
// old names into newNames: the ratio is each rule's cost over the least work a preview
// of all rows can do.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "list/FileList.h"
#include "rules/CaseRule.h"
#include "rules/InsertRule.h"
#include "rules/NumberingRule.h"
#include "rules/ReplaceRule.h"

namespace {

// Every benchmark reports items as iterations times this count, so the output shows rows per
// second.
constexpr int kRows = 100000;

// A mix of what folders hold: camera pictures, tracks, Chinese documents, archives,
// dot files and names without extension.
FileList MakeFiles()
{
    static const char* const artists[] = {"Adele", "Queen", "周杰伦", "Miles Davis", "王菲"};
    static const char* const words[] = {"report", "Invoice", "会议纪要", "draft", "Final Copy"};
    FileList files;
    files.Reserve(kRows);
    char buffer[160];
    for (int i = 0; i < kRows; ++i) {
        // Eight cases over i: a quarter pictures, a quarter tracks, then one eighth each of
        // documents, double-extension archives, names without a dot and dot files. For example, i
        // = 10 gives case 2 and "11 - Adele - Track 10.mp3".
        switch (i % 8) {
        case 0:
        case 1:
            // The date part wraps at 1231 and the counter is six digits, so i = 1 gives
            // "IMG_20230001_000001.JPG".
            std::snprintf(buffer, sizeof buffer, "IMG_2023%04d_%06d.JPG", i % 1231, i);
            break;
        case 2:
        case 3:
            std::snprintf(buffer, sizeof buffer, "%02d - %s - Track %d.mp3", i % 20 + 1,
                          artists[i % 5], i);
            break;
        case 4:
            std::snprintf(buffer, sizeof buffer, "%s 第%d版 (%d).docx", words[i % 5], i % 9 + 1, i);
            break;
        case 5:
            std::snprintf(buffer, sizeof buffer, "backup-%d.tar.gz", i);
            break;
        case 6:
            std::snprintf(buffer, sizeof buffer, "README_%d", i);
            break;
        default:
            std::snprintf(buffer, sizeof buffer, ".config%d", i);
            break;
        }
        // All rows share one folder, so only the names differ between rows.
        files.AppendRow(buffer, "/home/user/Pictures/");
    }
    return files;
}

// The list is built once, on the first call, and every benchmark then works on that same list,
// writing its newNames in place.
FileList& Files()
{
    static FileList files = MakeFiles();
    return files;
}

void BM_CopyNames(benchmark::State& state)
{
    FileList& files = Files();
    for (auto _ : state) {
        // The baseline: one assignment per row, with no rule logic.
        for (int r = 0; r < files.count(); ++r)
            files.newNames[r] = files.names[r];
        // Without these two calls the compiler could drop the copies, since nothing reads newNames
        // afterwards.
        benchmark::DoNotOptimize(files.newNames.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CopyNames)->Unit(benchmark::kMillisecond);

// Options is deduced from both the rule's pointer and the options, so they must name the same
// type; the rule gets the whole row count as its third argument.
template <typename Options>
void RunRule(benchmark::State& state, void (*rule)(const Options&, FileList&, int), const Options& options)
{
    FileList& files = Files();
    for (auto _ : state) {
        rule(options, files, files.count());
        benchmark::DoNotOptimize(files.newNames.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_NumberingName(benchmark::State& state)
{
    NumberingOptions o;
    o.namePrefix = "Holiday ";
    o.nameDigits = 6;
    o.start = 1;
    RunRule(state, ApplyNumberingRule, o);
}
BENCHMARK(BM_NumberingName)->Unit(benchmark::kMillisecond);

void BM_NumberingBoth(benchmark::State& state)
{
    NumberingOptions o;
    o.rebuildExtension = true;
    o.mainName = "photo";
    o.nameDigits = 5;
    o.newExtension = "jpg";
    o.extDigitsEmpty = false;
    o.extDigits = 3;
    RunRule(state, ApplyNumberingRule, o);
}
BENCHMARK(BM_NumberingBoth)->Unit(benchmark::kMillisecond);

// The lowercase text is set against the pictures' uppercase "IMG" prefix, with extensions searched
// too.
void BM_ReplaceFolded(benchmark::State& state)
{
    ReplaceOptions o;
    o.find = "img";
    o.replacement = "Photo";
    o.searchExtensions = true;
    RunRule(state, ApplyReplaceRule, o);
}
BENCHMARK(BM_ReplaceFolded)->Unit(benchmark::kMillisecond);

// "Track" occurs only in the track rows (i % 8 is 2 or 3), a quarter of the list, and its
// replacement is multibyte UTF-8 text.
void BM_ReplaceExact(benchmark::State& state)
{
    ReplaceOptions o;
    o.find = "Track";
    o.replacement = "曲目";
    o.caseSensitive = true;
    RunRule(state, ApplyReplaceRule, o);
}
BENCHMARK(BM_ReplaceExact)->Unit(benchmark::kMillisecond);

// None of the generated names contains "zzz", so this times the search with no edit.
void BM_ReplaceNoMatch(benchmark::State& state)
{
    ReplaceOptions o;
    o.find = "zzz";
    o.searchExtensions = true;
    RunRule(state, ApplyReplaceRule, o);
}
BENCHMARK(BM_ReplaceNoMatch)->Unit(benchmark::kMillisecond);

void BM_Insert(benchmark::State& state)
{
    InsertOptions o;
    o.nameText = "[2024] ";
    o.namePosition = 4;
    o.extText = "_old";
    o.extMode = InsertMode::End;
    RunRule(state, ApplyInsertRule, o);
}
BENCHMARK(BM_Insert)->Unit(benchmark::kMillisecond);

void BM_CaseAll(benchmark::State& state)
{
    CaseOptions o;
    o.nameMode = CaseMode::AllLower;
    o.extMode = CaseMode::AllUpper;
    RunRule(state, ApplyCaseRule, o);
}
BENCHMARK(BM_CaseAll)->Unit(benchmark::kMillisecond);

void BM_CaseFirst(benchmark::State& state)
{
    CaseOptions o;
    o.nameMode = CaseMode::FirstUpper;
    o.extMode = CaseMode::FirstLower;
    RunRule(state, ApplyCaseRule, o);
}
BENCHMARK(BM_CaseFirst)->Unit(benchmark::kMillisecond);

// Prints the usual table, then every benchmark's time as a multiple of the copy loop.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // try_emplace keeps the first repetition of each benchmark and never overwrites a median
    // stored earlier, while a median always replaces whatever is there.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the benchmark, else its single run.
        for (const Run& run : runs) {
            // Runs with zero iterations are left out, so no benchmark enters the table without a
            // time.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                cpuTime_.try_emplace(run.run_name.function_name, run.GetAdjustedCPUTime());
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                cpuTime_[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The base is absent when a filter leaves BM_CopyNames out; that case and a zero time both
        // skip the ratios rather than divide by nothing.
        const auto base = cpuTime_.find("BM_CopyNames");
        if (base == cpuTime_.end() || base->second <= 0)
            return;
        std::printf("\nCPU time relative to BM_CopyNames:\n");
        // The map is ordered by name. A rule at 6 ms against a copy loop at 2 ms prints 3.00x.
        for (const auto& [name, time] : cpuTime_)
            std::printf("  %-20s %6.2fx\n", name.c_str(), time / base->second);
    }

private:
    // Adjusted CPU time per benchmark, keyed by function name.
    std::map<std::string, double> cpuTime_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so anything left over is an error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Built here, so the first benchmark does not pay for making the rows.
    Files();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
