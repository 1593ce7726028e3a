/*
 * Redirects the debug output into a string under a mutex, so text may arrive from several threads
 * while a test reads it. Ending a capture clears the handler instead of restoring an earlier one,
 * so captures must not be nested.
 */
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "foundation/Logger.h"

namespace orvane::test {

/// Collects the debugger output (log channels, debugPrint) for one scope.
class DebugCapture {
public:
    DebugCapture()
    {
        setDebugOutput([this](std::string_view text) {
            std::lock_guard lock(myMutex);
            myText += text;
        });
    }
    ~DebugCapture() { setDebugOutput({}); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::string text() const
    {
        std::lock_guard lock(myMutex);
        return myText;
    }
    int count(const std::string& needle) const
    {
        const std::string all = text();
        int n = 0;
        // Matches do not overlap: "aa" occurs once in "aaa". The needle must not be empty, as the
        // search would then never advance.
        for (auto at = all.find(needle); at != std::string::npos; at = all.find(needle, at + needle.size())) ++n;
        return n;
    }
    bool has(const std::string& needle) const { return count(needle) > 0; }
    void clear()
    {
        std::lock_guard lock(myMutex);
        myText.clear();
    }

private:
    mutable std::mutex myMutex;
    std::string myText;
};

} // namespace orvane::test
