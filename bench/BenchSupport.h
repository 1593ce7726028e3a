#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

#include <benchmark/benchmark.h>

namespace orvane::bench {

/// A temporary folder for one run, made from a mkdtemp pattern in a plain
/// static array (the exit handler runs after static strings are gone) and
/// removed at exit.
inline std::string makeRunFolder(char* pattern)
{
    static std::vector<char*>* const folders = new std::vector<char*>;
    if (!mkdtemp(pattern)) std::abort();
    if (folders->empty())
        std::atexit([] {
            for (char* made : *folders) {
                std::error_code ignored;
                std::filesystem::remove_all(made, ignored);
            }
        });
    folders->push_back(pattern);
    return pattern;
}

/// Peak resident memory of one pass above what was resident before it: the
/// kernel's high-water mark is reset first (clear_refs 5).
struct PeakMeter {
    long startKiB = 0;
    static long field(const char* name)
    {
        std::ifstream status("/proc/self/status");
        std::string key;
        long value = 0;
        while (status >> key) {
            if (key == name) {
                status >> value;
                return value;
            }
            status.ignore(1 << 10, '\n');
        }
        return 0;
    }
    PeakMeter()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        startKiB = field("VmRSS:");
    }
    double peakMiB() const { return double(field("VmHWM:") - startKiB) / 1024.0; }
};

/// The console report, keeping each benchmark's adjusted real time by name
/// for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    /// a's time over b's ("a / b = 1.23"); nothing when either did not run.
    void printRatio(const std::string& a, const std::string& b) const
    {
        const auto x = times.find(a), y = times.find(b);
        if (x == times.end() || y == times.end()) return;
        std::printf("%s / %s = %.2f\n", a.c_str(), b.c_str(), x->second / y->second);
    }
    std::map<std::string, double> times;
};

/// The console report of repeated benchmarks, keeping each repetition's
/// adjusted real time by function name, for min and median ratios.
class RepetitionsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    /// "a / b: min 1.23, median 1.25 (goal)"; nothing when either did not run.
    void printRatio(const std::string& a, const std::string& b, const char* goal)
    {
        auto& x = times[a];
        auto& y = times[b];
        if (x.empty() || y.empty()) return;
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        std::printf("%s / %s: min %.2f, median %.2f (%s)\n", a.c_str(), b.c_str(), x.front() / y.front(),
                    x[x.size() / 2] / y[y.size() / 2], goal);
    }
    std::map<std::string, std::vector<double>> times;
};

} // namespace orvane::bench
