#pragma once

// Helpers of the plug-in tests: traces caught from the debugger output, and
// bundle folders written into the test's temporary root.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Logger.h"
#include "plugins/framework/UUError.h"
#include "support/TempRoot.h"

namespace orvane::test {

/// Raises the trace level to 2 and keeps every debugger-output text while it
/// lives; the level and the output go back afterwards.
class TraceCapture {
public:
    explicit TraceCapture(std::int16_t level = 2)
    {
        plugins::UUError().setTraceLevel(level);
        setDebugOutput([this](std::string_view text) {
            std::lock_guard lock(myMutex);
            myTexts.emplace_back(text);
        });
    }
    ~TraceCapture()
    {
        setDebugOutput({});
        plugins::UUError().setTraceLevel(0);
    }
    std::vector<std::string> texts() const
    {
        std::lock_guard lock(myMutex);
        return myTexts;
    }
    bool saw(const std::string& part) const
    {
        for (const std::string& t : texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    int count(const std::string& part) const
    {
        int n = 0;
        for (const std::string& t : texts())
            if (t.find(part) != std::string::npos) ++n;
        return n;
    }
    void clear()
    {
        std::lock_guard lock(myMutex);
        myTexts.clear();
    }

private:
    mutable std::mutex myMutex;
    std::vector<std::string> myTexts;
};

/// <folder>/<bundle>/Manifest.txt with the text (no file when `manifest` is null).
inline std::filesystem::path writeBundle(const std::filesystem::path& folder, const std::string& bundle,
                                         const char* manifest)
{
    const std::filesystem::path path = folder / bundle;
    std::filesystem::create_directories(path);
    if (manifest) writeFile(path / "Manifest.txt", manifest);
    return path;
}

} // namespace orvane::test
