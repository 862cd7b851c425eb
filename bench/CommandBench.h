#pragma once
// What the programs that time whole commands through an offscreen main window share: their
// settings from the environment, a dialog-free Prompts, a timer of wall and CPU time, the
// per-iteration figures kept for the ratios printed at the end, and the fixture made on
// first use and removed before the application object goes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "widgets/Prompts.h"

namespace benchkit {

// The positive number in environment variable `name`, else `fallback`.
inline int EnvCount(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : fallback;
}

// Where the benchmark's folder is made: TQ_BENCH_DIR, else the temporary folder.
inline std::filesystem::path ScratchRoot()
{
    const char* dir = std::getenv("TQ_BENCH_DIR");
    return dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

// Answers every question with yes (the undo asks first); never shows a dialog.
class YesPrompts : public Prompts {
public:
    bool Message(QWidget*, const QString&, const QString&, int) override { return true; }
    int Choose(QWidget*, const QString&, const QString&, int, const QStringList&, int) override { return 0; }
    QString PickFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QStringList PickFiles(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        return {};
    }
    bool PickFont(QWidget*, QFont&) override { return false; }
    bool PickColour(QWidget*, QColor&) override { return false; }
    int RunModal(QDialog&) override { return 0; }
    bool StartDetached(const QString&, const QStringList&) override { return false; }
};

inline double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Wall time, and the process's CPU time (user and system, every thread) for the same span:
// on a machine shared with other work the CPU time is the steadier of the two.
class Timer {
public:
    void Start()
    {
        start_ = std::chrono::steady_clock::now();
        cpuStart_ = ProcessCpuSeconds();
    }
    double Stop()
    {
        cpu = ProcessCpuSeconds() - cpuStart_;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    double cpu = 0;

private:
    std::chrono::steady_clock::time_point start_;
    double cpuStart_ = 0;
};

// Seconds per iteration of each benchmark, wall and CPU, for the ratios printed at the end.
inline std::map<std::string, double>& Seconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

inline std::map<std::string, double>& CpuSeconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

inline void Record(benchmark::State& st, const char* name, double seconds, double cpu)
{
    st.SetIterationTime(seconds);
    Seconds()[name] += seconds / static_cast<double>(st.max_iterations);
    CpuSeconds()[name] += cpu / static_cast<double>(st.max_iterations);
}

// The fixture of type F, made on first use; main() resets the slot before the application
// object goes, so that the window and the folder are gone first.
template <typename F>
std::unique_ptr<F>& SharedSlot()
{
    static std::unique_ptr<F> fixture;
    return fixture;
}

template <typename F>
F& Shared()
{
    if (!SharedSlot<F>())
        SharedSlot<F>() = std::make_unique<F>();
    return *SharedSlot<F>();
}

// The whole program: an offscreen application (unless QT_QPA_PLATFORM names another
// platform), every benchmark asked for, `ratios` printed, and the fixture of type F removed
// while the application object still stands.
template <typename F>
int RunWindowBenchmarks(int argc, char** argv, void (*ratios)())
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ratios();
    SharedSlot<F>().reset();
    return 0;
}

// A console reporter that keeps each benchmark's real time per iteration by name and at
// the end hands them to `ratios`, which prints the comparisons the benchmark is about.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    using Ratios = std::function<void(const std::map<std::string, double>& times)>;
    explicit TimesReporter(Ratios ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        ratios_(times_);
    }

private:
    Ratios ratios_;
    std::map<std::string, double> times_;
};

// Every benchmark the command line asks for, reported through a TimesReporter.
inline int RunWithRatios(int argc, char** argv, TimesReporter::Ratios ratios)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TimesReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// What any reader of a file's tags must do: open, read the 10-byte header, the ID3v2 tag
// it announces and the last 128 bytes (ID3v1), close. `buffer` is scratch space.
inline void RawTagRead(const std::string& path, std::string& buffer)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    unsigned char header[10] = {};
    if (::pread(fd, header, 10, 0) == 10 && header[0] == 'I') {
        const std::size_t size = (header[6] << 21) | (header[7] << 14) | (header[8] << 7) | header[9];
        benchmark::DoNotOptimize(::pread(fd, buffer.data(), std::min(size, buffer.size()), 10));
    }
    const off_t end = ::lseek(fd, 0, SEEK_END);
    benchmark::DoNotOptimize(::pread(fd, buffer.data(), 128, end - 128));
    ::close(fd);
}

}  // namespace benchkit
