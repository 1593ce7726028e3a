#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "session/SessionServices.h"
#include "session/SessionState.h"
#include "session/ViewerParameters.h"
#include "support/TempRoot.h"

namespace orvane::test {

/// Records every script the session hands to the page.
class ScriptRecorder {
public:
    ScriptRecorder()
    {
        // The runner keeps a pointer to this recorder, so the destructor has to remove it. The
        // mutex member rules out copies and moves, which keeps that pointer right.
        setPageScriptRunner([this](const std::string& script) {
            // Scripts may arrive on another thread while the test reads the list.
            std::lock_guard lock(myMutex);
            myScripts.push_back(script);
            return true;
        });
    }
    ~ScriptRecorder() { setPageScriptRunner({}); }

    // Returns a copy, so the caller can walk through it without holding the lock.
    std::vector<std::string> scripts() const
    {
        std::lock_guard lock(myMutex);
        return myScripts;
    }
    std::size_t count() const
    {
        std::lock_guard lock(myMutex);
        return myScripts.size();
    }
    std::string last() const
    {
        std::lock_guard lock(myMutex);
        // An empty string when nothing was recorded, since back() on an empty vector is undefined.
        return myScripts.empty() ? std::string() : myScripts.back();
    }
    void clear()
    {
        std::lock_guard lock(myMutex);
        myScripts.clear();
    }

private:
    mutable std::mutex myMutex;
    std::vector<std::string> myScripts;
};

/// A viewer instance that records what the session asks of it.
class FakeViewerInstance : public SessionViewerInstance {
public:
    ViewerParameters* viewerParameters(orvane::CallPlace = orvane::CallPlace::current()) override
    {
        return params;
    }
    void sendToWidget(const std::string& script, const std::string& target) override
    {
        // Only this list is locked; the note and signoff lists are not, so they suit calls on the
        // test's own thread.
        std::lock_guard lock(mutex);
        sent.push_back({script, target});
    }
    // Keeps the note's address and not a copy, so the entry is good only while the image still
    // owns the note.
    void addNoteItem(qvlProofNote& note, int id) override { noteItems.push_back({&note, id}); }
    void addSignoffItem(qvlProofSignoff& signoff, int id) override { signoffItems.push_back({&signoff, id}); }

    // Borrowed and null until a test sets it; a null pointer stands for a viewer without session
    // data.
    ViewerParameters* params = nullptr;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> sent;
    std::vector<std::pair<qvlProofNote*, int>> noteItems;
    std::vector<std::pair<qvlProofSignoff*, int>> signoffItems;
};

/// A floating widget that records its data requests.
class FakeWidget : public AsyncDataWidget {
public:
    void requestAsyncData(int kind) override
    {
        std::lock_guard lock(mutex);
        requests.push_back(kind);
    }
    // Hands out a copy taken under the lock, so requests may still come in meanwhile.
    std::vector<int> seen()
    {
        std::lock_guard lock(mutex);
        return requests;
    }
    std::mutex mutex;
    std::vector<int> requests;
};

/// Installs a fake viewer instance as the current one for a test's lifetime.
struct CurrentViewer {
    std::shared_ptr<FakeViewerInstance> viewer = std::make_shared<FakeViewerInstance>();
    CurrentViewer()
    {
        // The source holds the viewer weakly, so the hook does not keep it alive; once the last
        // owner is gone it yields a null reference.
        std::weak_ptr<FakeViewerInstance> weak = viewer;
        setViewerInstanceSource([weak] { return ViewerInstanceRef(weak.lock()); });
    }
    ~CurrentViewer() { setViewerInstanceSource({}); }
};

/// Runs scripts, in order, in one node context set up by fake-page.js (a
/// recording proxy and page functions), and gives back what the page saw.
/// Fixture files of these tests.
inline std::string fixturePath(const std::string& name)
{
    return std::string(ORVANE_SESSION_FIXTURES) + "/" + name;
}

inline nlohmann::json runInNode(const std::vector<std::string>& scripts, const nlohmann::json& options = {})
{
    const std::string node = ORVANE_NODE_PROGRAM;
    const std::string fixtures = ORVANE_SESSION_FIXTURES;
    // The file name is fixed, so each call overwrites the input of the one before and two calls
    // must not overlap.
    const std::string input = (tempRoot() / "node-input.json").string();
    {
        // The inner block closes the stream, which puts the whole file on disk before Node opens
        // it.
        std::ofstream out(input);
        out << nlohmann::json{{"scripts", scripts}, {"options", options}}.dump();
    }
    // Quoted for the shell, so the paths may contain spaces.
    const std::string command = "'" + node + "' '" + fixtures + "/fake-page.js' '" + input + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {{"error", "popen failed"}};
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
    // The exit status is not looked at; output that is not JSON shows a failed run, and it is
    // passed on in the error text. Only standard output arrives through the pipe.
    try {
        return nlohmann::json::parse(output);
    } catch (const std::exception& e) {
        return {{"error", std::string("bad harness output: ") + e.what() + ": " + output}};
    }
}

} // namespace orvane::test
