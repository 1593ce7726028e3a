/*
 * Fakes for shell tests, hooked into the shell's globals by constructors and unhooked by
 * destructors, so a test holds them as locals or fixture members and afterwards reads what they
 * recorded. Shell code calls a hook, the fake stores the call, and the test compares the stored
 * lists with what it expects. The browser fake is reached through the facade, the queue fake
 * through two poster functions and the exports fake through one global pointer. Two objects of one
 * kind should not be alive together, because the first destructor to run clears the hook for both.
 * Posted tasks wait until the test calls run().
 */
#pragma once

// Recording stand-ins for what the shell talks to: the browser window, the
// queue between the page side and the browser side, and the exports.

#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "shell/Bridge.h"
#include "shell/Facade.h"
#include "shell/PageChannel.h"
#include "shell/ShellBrowser.h"
#include "shell/detail/ShellFolders.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

namespace orvane {

/// Shows a JavaScript value in test failures.
inline void PrintTo(const JsValue& value, std::ostream* out)
{
    // GoogleTest finds PrintTo by argument-dependent lookup, so the function has to stay in the
    // namespace of JsValue; moved into orvane::test it would no longer be picked up.
    switch (value.type()) {
    case JsValue::Type::undefined: *out << "undefined"; break;
    case JsValue::Type::null: *out << "null"; break;
    case JsValue::Type::boolean: *out << (value.boolValue() ? "true" : "false"); break;
    case JsValue::Type::integer: *out << value.intValue(); break;
    // The d keeps a number apart from an integer of equal value: integer 1 prints as 1 and number
    // 1.0 as 1d, so a mismatch in type alone shows in the failure text.
    case JsValue::Type::number: *out << value.doubleValue() << "d"; break;
    case JsValue::Type::string: *out << '"' << value.stringValue() << '"'; break;
    case JsValue::Type::array:
        *out << '[';
        // Nested arrays go through the same function. A comma follows each item, the last one too:
        // integer 1 and number 2.5 print as [1,2.5d,], an empty array as [].
        for (const JsValue& item : value.items()) {
            PrintTo(item, out);
            *out << ',';
        }
        *out << ']';
        break;
    // The content of an object is not printed, so two different objects look the same in a
    // failure.
    default: *out << "(object)";
    }
}

} // namespace orvane

namespace orvane::test {

// Keeps the arguments of each kind of call in call order, in one list per kind; the order between
// calls of different kinds is not recorded. It does not register itself, which is the job of
// CurrentBrowser.
class RecordingBrowser : public ShellBrowser {
public:
    std::vector<std::string> loaded, scripts, printed;
    std::vector<bool> shown;
    int cacheClears = 0;
    // What windowPosition() answers. It is empty until a test sets it, which stands for a window
    // without a known position.
    std::optional<WindowPosition> position;

    void loadUrl(const std::string& url) override { loaded.push_back(url); }
    void executeJavaScript(const std::string& script) override { scripts.push_back(script); }
    void showWindow(bool show) override { shown.push_back(show); }
    void clearBrowserCache() override { ++cacheClears; }
    void printFile(const std::string& path) override { printed.push_back(path); }
    std::optional<WindowPosition> windowPosition() override { return position; }
};

/// Collects process messages and the tasks posted to the main thread; run()
/// plays the tasks as the main loop would.
class RecordingQueue {
public:
    struct Sent {
        ProcessSide to;
        ProcessMessage message;
    };
    std::vector<Sent> sent;
    // Tasks are added at the back and taken from the front, so they run in the order in which they
    // were posted.
    std::deque<std::function<void()>> tasks;
    // Guards sent and tasks inside the two hooks and run(), so that messages and tasks may arrive
    // from other threads.
    std::mutex mutex;

    RecordingQueue()
    {
        // Both hooks capture this, so the queue has to stay at its address while they are
        // installed; the mutex member already rules out copying and moving it.
        setProcessMessageSender([this](ProcessSide to, ProcessMessage m) {
            std::lock_guard lock(mutex);
            sent.push_back({to, std::move(m)});
        });
        setMainThreadPoster([this](std::function<void()> task) {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
        });
    }
    ~RecordingQueue()
    {
        // Empty functions replace the hooks, since the lambdas would otherwise keep pointing at a
        // destroyed queue.
        setProcessMessageSender({});
        setMainThreadPoster({});
    }
    void run()
    {
        // Goes on until the queue is empty, so tasks posted by a running task are played in the
        // same call. A task that posts itself again each time would keep run() from returning.
        for (;;) {
            std::function<void()> task;
            {
                // The lock ends with this block, before the task is called. A task may post
                // another one, and that hook locks the same mutex, which is not recursive; holding
                // it across the call would deadlock.
                std::lock_guard lock(mutex);
                if (tasks.empty()) return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }
    // Copies the message names in sending order for comparison with an expected list. It reads
    // sent without the lock, so call it when no other thread is still sending.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const Sent& s : sent) out.push_back(s.message.name);
        return out;
    }
};

/// The facade's browser for one test.
class CurrentBrowser {
public:
    // The test shares ownership with the facade, so the records can still be read after a test has
    // released the facade's browser itself.
    std::shared_ptr<RecordingBrowser> browser = std::make_shared<RecordingBrowser>();
    CurrentBrowser() { theFacade().setBrowser(browser); }
    ~CurrentBrowser() { theFacade().releaseBrowser(); }
};

/// Records every export call by name; a few answer with set values.
class RecordingExports : public NativeExports {
public:
    // Holds one name per call that reached note(), in call order. Arguments go into the last...
    // members below, which keep just the latest call that set them, so check those before the next
    // such call.
    std::vector<std::string> calls;
    std::vector<std::string> lastList;
    std::vector<std::string> lastTexts;
    std::vector<double> lastNumbers;
    std::string version = "1.6.0 (1G255)";
    std::string statusText = "measuring";
    // The shared result of the exports here that return bool; set it to false to make them all
    // report failure.
    bool answer = true;
    // Optional hook that runs inside the export call, for a test that must act or look at that
    // very moment.
    std::function<void(const std::string&)> onCall;

    // Registers a raw pointer without handing over ownership, so the object must outlive the calls
    // made through it; the destructor withdraws the pointer.
    RecordingExports() { setNativeExports(this); }
    ~RecordingExports() override { setNativeExports(nullptr); }

private:
    void note(const std::string& name)
    {
        // The name is stored before the hook runs, so onCall already finds the current call at the
        // end of calls.
        calls.push_back(name);
        if (onCall) onCall(name);
    }
    void list(const char* const* items)
    {
        lastList.clear();
        // The list ends at its first null pointer, and a null list counts as empty. Strings are
        // copied, so the caller's array may go away afterwards.
        for (; items && *items; ++items) lastList.emplace_back(*items);
    }

public:
    void calculateSignoffCallback(const char* const* l) override { note("calculateSignoffCallback"); list(l); }
    // The text is copied into a std::string, which needs a non-null pointer; the same holds for
    // the other exports that fill lastTexts.
    void calibrationPluginVersionCallback(const char* t) override { note("calibrationPluginVersionCallback"); lastTexts = {t}; }
    void calibrationProcessStatusCallback() override { note("calibrationProcessStatusCallback"); }
    bool calibrateViewBoothToLuminance(float luminance, int kelvin) override
    {
        note("calibrateViewBoothToLuminance");
        // The int is cast because braces refuse the narrowing from int to double. The float widens
        // by itself, but 0.1f does not become the double 0.1, so compare with a float value or one
        // that is exact in both types.
        lastNumbers = {luminance, double(kelvin)};
        return answer;
    }
    void cancelMeasurements(bool) override { note("cancelMeasurements"); }
    void colorFileChunkUploaded(int) override { note("colorFileChunkUploaded"); }
    void colorFileUploadCompleted() override { note("colorFileUploadCompleted"); }
    void colorLibUpdatedReturn() override { note("colorLibUpdatedReturn"); }
    std::vector<std::string> displayPlugins() override { note("displayPlugins"); return {"BENQ Monitor", "Generic"}; }
    void download4PrintURLReady(const char*) override { note("download4PrintURLReady"); }
    bool enableUIOnPatch() override { note("enableUIOnPatch"); return answer; }
    void enableViewBoothUVMode(bool) override { note("enableViewBoothUVMode"); }
    const char* exportReport(bool, bool, const char*) override { note("exportReport"); return nullptr; }
    const char* getLoadedProfileStatusText() override { note("getLoadedProfileStatusText"); return nullptr; }
    // The pointer refers to the text inside statusText, so it holds until a test changes that
    // member or the fake is destroyed.
    const char* getMeasurementStatusText() override { note("getMeasurementStatusText"); return statusText.c_str(); }
    const char* getSetupMeasurementStatusText() override { note("getSetupMeasurementStatusText"); return nullptr; }
    bool isDisplayConnectionValidAsync() override { note("isDisplayConnectionValidAsync"); return answer; }
    bool isSelectedViewboothSameAs(const char*) override { note("isSelectedViewboothSameAs"); return answer; }
    void loginStatusCallback(const char* t) override { note("loginStatusCallback"); lastTexts = {t}; }
    void notifyCloseProof() override { note("notifyCloseProof"); }
    void pauseMeasurements() override { note("pauseMeasurements"); }
    void profileChunkUploaded(int) override { note("profileChunkUploaded"); }
    void profileIDCreated(int) override { note("profileIDCreated"); }
    void profileIDReturned(int) override { note("profileIDReturned"); }
    bool reloadAllDisplayProfiles(bool) override { note("reloadAllDisplayProfiles"); return answer; }
    bool reloadDisplayProfile(bool) override { note("reloadDisplayProfile"); return answer; }
    void resetCalibrationConnections() override { note("resetCalibrationConnections"); }
    // The flag becomes part of the recorded name, so a test can check the mode from calls alone.
    void selectViewBoothHardcopyMode(bool on) override { note(on ? "selectViewBoothHardcopyMode(on)" : "selectViewBoothHardcopyMode(off)"); }
    void selectViewBoothIlluminant(const char*) override { note("selectViewBoothIlluminant"); }
    void setViewBoothLED(bool) override { note("setViewBoothLED"); }
    bool selectViewBoothModel(const char*, bool) override { note("selectViewBoothModel"); return answer; }
    std::vector<std::string> sensorPlugins() override { note("sensorPlugins"); return {"i1Display"}; }
    bool setCalibrationParameters(const char* white, double luminance, double gamma, bool, int option, bool,
                                  const char* primaries, double contrast) override
    {
        note("setCalibrationParameters");
        lastTexts = {white, primaries};
        // The order is luminance, gamma, option, contrast. The two bool arguments are not
        // recorded.
        lastNumbers = {luminance, gamma, double(option), contrast};
        return answer;
    }
    bool setCurrentDisplayByIndex(int) override { note("setCurrentDisplayByIndex"); return answer; }
    bool setDisplayParameters(const char*, bool) override { note("setDisplayParameters"); return answer; }
    void setDisplayPlugins(const char* const* l) override { note("setDisplayPlugins"); list(l); }
    void setImageLockedCallback(bool) override { note("setImageLockedCallback"); }
    bool setMeasurementProcessGeneric(const char*, bool) override { note("setMeasurementProcessGeneric"); return answer; }
    void setSDKAlertsUIEnabled(bool) override { note("setSDKAlertsUIEnabled"); }
    void setSDKColorPatchUIEnabled() override { note("setSDKColorPatchUIEnabled"); }
    bool setSensorParameters(const char*, bool) override { note("setSensorParameters"); return answer; }
    void setSensorPlugins(const char* const* l) override { note("setSensorPlugins"); list(l); }
    void setViewBoothCurrentCode(int) override { note("setViewBoothCurrentCode"); }
    void setViewBoothEnvironmentalOffset(int) override { note("setViewBoothEnvironmentalOffset"); }
    const char* setupMeasurementProcessEasy() override { note("setupMeasurementProcessEasy"); return nullptr; }
    void showSplash(const char* path) override { note("showSplash"); lastTexts = {path}; }
    void spotsUpdatedCallback() override { note("spotsUpdatedCallback"); }
    void startDesktopViewer(const char* url, int, const char* a, const char* b, const char* c) override
    {
        note("startDesktopViewer");
        lastTexts = {url, a, b, c};
    }
    void streamAsFile(const char*, const char*, const char*) override { note("streamAsFile"); }
    void substrateFileChunkUploaded(int) override { note("substrateFileChunkUploaded"); }
    void substrateFileUploadCompleted() override { note("substrateFileUploadCompleted"); }
    void terminateDesktopViewer() override { note("terminateDesktopViewer"); }
    void turnViewBoothOff() override { note("turnViewBoothOff"); }
    void turnViewBoothOn() override { note("turnViewBoothOn"); }
    void urlNotify(const char* key, const char* url) override { note("urlNotify"); lastTexts = {key, url}; }
    void viewboothSelectedCallback(bool) override { note("viewboothSelectedCallback"); }
    void viewVersion(char* buffer, int size) override
    {
        note("viewVersion");
        // snprintf writes at most size - 1 characters and a terminating zero: with size 6, "1.6.0
        // (1G255)" becomes "1.6.0". The size must not be negative, since the cast would turn it
        // into a huge length.
        std::snprintf(buffer, std::size_t(size), "%s", version.c_str());
    }
};

/// Every test starts with an empty client folder and program-data folder.
class ShellTest : public ::testing::Test {
protected:
    // Deletes the folders themselves, not just their content, so code under test also meets the
    // case where they do not exist yet. A derived fixture with its own SetUp has to call this one,
    // or files of an earlier test stay behind.
    void SetUp() override
    {
        // With an error code remove_all reports a failure there instead of throwing, and the
        // result is ignored.
        std::error_code ec;
        std::filesystem::remove_all(shellClientFolder(), ec);
        std::filesystem::remove_all(shellProgramDataFolder(), ec);
        std::filesystem::remove_all(shellTempFolder(), ec);
    }
    static std::string clientFile(const std::string& name) { return readFile(shellClientFolder() / name); }
    static void putClientFile(const std::string& name, const std::string& text)
    {
        writeFile(shellClientFolder() / name, text);
    }
};

} // namespace orvane::test
