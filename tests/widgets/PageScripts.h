#pragma once

// The page's side of the widgets' tests: every script the client hands it.

#include <mutex>
#include <string>
#include <vector>

#include "session/SessionServices.h"

namespace orvane::test {

/// Keeps every script the client hands the page, from construction on.
class PageScripts {
public:
    PageScripts()
    {
        setPageScriptRunner([this](const std::string& script) {
            std::lock_guard lock(mutex);
            all.push_back(script);
            return true;
        });
    }
    ~PageScripts() { setPageScriptRunner({}); }
    PageScripts(const PageScripts&) = delete;
    PageScripts& operator=(const PageScripts&) = delete;
    /// The scripts that call the proxy's operation.
    std::vector<std::string> with(const std::string& operation)
    {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const std::string& s : all)
            if (s.find("proxy." + operation + "(") != std::string::npos) out.push_back(s);
        return out;
    }
    std::string last()
    {
        std::lock_guard lock(mutex);
        return all.empty() ? std::string() : all.back();
    }
    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return all.size();
    }
    std::mutex mutex;
    std::vector<std::string> all;
};

} // namespace orvane::test
