#pragma once

#include <fstream>
#include <string>

namespace orvane::bench {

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

} // namespace orvane::bench
