#pragma once

// Recording stand-ins for the viewer side: the desktop viewer, layer masters,
// the calibrator, the download queue and the session model.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ShellFakes.h"
#include "foundation/Cancellation.h"
#include "session/SessionServices.h"
#include "session/ViewerParameters.h"
#include "shell/ClientMain.h"
#include "shell/Dispatcher.h"
#include "shell/MainThreadTick.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "shell/ViewerPorts.h"

namespace orvane::test {

// The session model's record with what the fakes keep beside it.
class FakeParameters : public ViewerParameters {
public:
    std::string xml;
    std::string serverUrl = "https://server/";
    std::vector<std::pair<int, std::string>> images;   // id, path
};
/// A record the fakes made.
inline FakeParameters& fake(ViewerParameters& record) { return static_cast<FakeParameters&>(record); }

/// Every call in order, as "name" or "name(argument)".
using CallLog = std::vector<std::string>;

class FakeLayerMaster : public ShellLayerMaster {
public:
    explicit FakeLayerMaster(CallLog& log) : myLog(log) {}
    std::vector<std::string> actions;
    void addDelayedAction(const std::string& action) override { actions.push_back(action); }
    void runOnUIThread(std::function<void()> task) override { task(); }
    /// "run:name", and " (cancelled)" when the caller's cancel is requested:
    /// the device calls the actions make would return at once.
    bool runDelayedActions() override
    {
        myLog.push_back("run:" + name + (cancelRequested() ? " (cancelled)" : ""));
        return true;
    }
    std::thread::id drawingThread() const override { return {}; }
    void takeUIThread() override {}
    void giveUIThreadBack() override {}
    void flushDisplayRequest() override { myLog.push_back("flush:" + name); }
    void clearDelayedActions() override { actions.clear(); }
    void removeAllLayers() override { myLog.push_back("removeAllLayers:" + name); }
    void dropTooltip() override { myLog.push_back("dropTooltip:" + name); }

private:
    CallLog& myLog;
};

/// A layout master whose UI thread is a thread of its own, as the viewer
/// thread is for the viewer's masters while it draws: a task handed over
/// from another thread waits for that thread's next pass, one on it runs at
/// once. While held, the thread runs no pass.
class UIThreadMaster : public ShellLayerMaster {
public:
    UIThreadMaster() : myThread([this] { loop(); }) {}
    ~UIThreadMaster() override
    {
        {
            std::lock_guard lock(myMutex);
            myDone = true;
            myHeld = false;
        }
        myWake.notify_all();
        myThread.join();
    }
    void runOnUIThread(std::function<void()> task) override
    {
        if (std::this_thread::get_id() == myThread.get_id()) {
            task();
            return;
        }
        {
            std::lock_guard lock(myMutex);
            myTasks.push_back(std::move(task));
        }
        myWake.notify_all();
    }
    void addDelayedAction(const std::string& action) override
    {
        runOnUIThread([this, action] { actions.push_back(action); });
    }
    bool runDelayedActions() override { return false; }
    std::thread::id drawingThread() const override { return myThread.get_id(); }
    void takeUIThread() override {}
    void giveUIThreadBack() override {}
    void flushDisplayRequest() override {}
    void clearDelayedActions() override {}
    void removeAllLayers() override {}
    void dropTooltip() override {}

    std::thread::id uiThread() const { return myThread.get_id(); }
    /// Stops (or lets again) the thread's passes; a pass under way ends first.
    void hold(bool on)
    {
        std::unique_lock lock(myMutex);
        myHeld = on;
        myWake.notify_all();
        myIdle.wait(lock, [this] { return !myRunning; });
    }
    /// Returns once every task handed over so far has run (not while held).
    void drain()
    {
        std::unique_lock lock(myMutex);
        myIdle.wait(lock, [this] { return myTasks.empty() && !myRunning; });
    }
    /// What reached the master's queue, in order: the UI thread's.
    std::vector<std::string> actions;

private:
    void loop()
    {
        std::unique_lock lock(myMutex);
        while (!myDone) {
            myWake.wait(lock, [this] { return myDone || (!myHeld && !myTasks.empty()); });
            while (!myHeld && !myTasks.empty()) {
                std::function<void()> task = std::move(myTasks.front());
                myTasks.pop_front();
                myRunning = true;
                lock.unlock();
                task();
                lock.lock();
                myRunning = false;
            }
            myIdle.notify_all();
        }
    }

    std::mutex myMutex;
    std::condition_variable myWake, myIdle;
    std::deque<std::function<void()>> myTasks;
    bool myHeld = false, myRunning = false, myDone = false;
    std::thread myThread;
};

class FakeProofImage : public ShellProofImage {
public:
    explicit FakeProofImage(CallLog& log) : myLog(log) {}
    void setImageLocked(bool locked) override { myLog.push_back(std::string("setImageLocked(") + (locked ? "1" : "0") + ")"); }
    void onNewNoteAdded(int id) override { myLog.push_back("onNewNoteAdded(" + std::to_string(id) + ")"); }

private:
    CallLog& myLog;
};

class FakeDocument : public ShellImageDocument {
public:
    FakeDocument(int id, std::string text) : myId(id), myText(std::move(text)) {}
    int proofImageId() const override { return myId; }
    std::string identifyingText() const override { return myText; }
    std::array<double, 2> layoutPosition() const override { return {double(myId), 2.0}; }

private:
    int myId;
    std::string myText;
};

class FakeViewer : public ShellViewer {
public:
    explicit FakeViewer(CallLog& log) : myLog(log) {}

    CallLog& log() { return myLog; }
    std::shared_ptr<ShellProofImage> image;
    ShellLayerMasterRef layoutMaster;
    std::vector<std::string> layoutActions;
    FakeParameters parameters;
    ViewerParametersRef readOnly;
    std::vector<ShellImageDocumentRef> documents;
    bool noteEdit = false;
    int lock = 3;

    void onSignoffCalculated(std::vector<std::string> list) override
    {
        std::string joined;
        for (const std::string& s : list) joined += "[" + s + "]";
        myLog.push_back("onSignoffCalculated(" + joined + ")");
    }
    void onLoginStatus(const std::string& s) override { myLog.push_back("onLoginStatus(" + s + ")"); }
    void onNotifyCloseProof() override { myLog.push_back("onNotifyCloseProof"); }
    void onSpotsUpdated() override { myLog.push_back("onSpotsUpdated"); }
    void addAdaptedColorToLibrary() override { myLog.push_back("addAdaptedColorToLibrary"); }
    void download4PrintURLReady(const std::string& url) override { myLog.push_back("download4PrintURLReady(" + url + ")"); }
    std::shared_ptr<ShellProofImage> currentImage() override { return image; }
    ServerPrefs* getServerPrefs(orvane::CallPlace) override { return nullptr; }
    bool makeCurrentContextGL() override { return false; }
    bool closeTextInput() override { myLog.push_back("closeTextInput"); return true; }
    void setCalibrationOption(bool v) override { myLog.push_back(std::string("setCalibrationOption(") + (v ? "1" : "0") + ")"); }
    ShellLayerMasterRef layoutLayerMaster() override { return layoutMaster; }
    void addLayoutDelayedAction(const std::string& action) override { layoutActions.push_back(action); }
    void closeProof() override { myLog.push_back("closeProof"); }
    void releaseUI() override { myLog.push_back("releaseUI"); }
    void destroyView() override { myLog.push_back("destroyView"); }
    ViewerParameters* proofParameters(orvane::CallPlace) override { return &parameters; }
    void replaceReadOnlyParameters(ViewerParametersRef fresh) override
    {
        myLog.push_back("replaceReadOnlyParameters(" + fake(*fresh).xml + ")");
        readOnly = std::move(fresh);
    }
    std::vector<ShellImageDocumentRef> openDocuments() override { return documents; }
    void toggleFX(const std::string& t) override { myLog.push_back("toggleFX(" + t + ")"); }
    void resetThumbnailBar() override { myLog.push_back("resetThumbnailBar"); }
    void createThumbnailBar(const std::string& g, int a, int b, int c) override
    {
        myLog.push_back("createThumbnailBar(" + g + "," + std::to_string(a) + "," + std::to_string(b) + "," +
                        std::to_string(c) + ")");
    }
    void buildToolbar() override { myLog.push_back("buildToolbar"); }
    void updateCalibrateButtonForCurrentDisplay(int v) override
    {
        myLog.push_back("updateCalibrateButton(" + std::to_string(v) + ")");
    }
    void updateThumbnails() override { myLog.push_back("updateThumbnails"); }
    void setRestoreViewFlag(bool) override { myLog.push_back("setRestoreViewFlag"); }
    ShellImageDocumentRef replaceImage(const std::string& address, std::array<double, 2> position) override
    {
        myLog.push_back("replaceImage(" + address + "," + std::to_string(int(position[0])) + ")");
        return std::make_shared<FakeDocument>(int(position[0]), "new");
    }
    void selectImage(const ShellImageDocumentRef& d) override { myLog.push_back("selectImage(" + d->identifyingText() + ")"); }
    std::string currentPanelName() override { return "notes"; }
    void togglePanel(const std::string& n, bool) override { myLog.push_back("togglePanel(" + n + ")"); }
    void hideActivePopup() override { myLog.push_back("hideActivePopup"); }
    int toolbarLock() override { return lock; }
    void setToolbarLock(int v) override { myLog.push_back("setToolbarLock(" + std::to_string(v) + ")"); }
    bool noteEditFlag() override { return noteEdit; }
    void queryCurrentImageAnnotations() override { myLog.push_back("queryCurrentImageAnnotations"); }
    void createNotesPanel() override { myLog.push_back("createNotesPanel"); }
    void setDisplayPlugins(const std::vector<std::string>& l) override { myLog.push_back("setDisplayPlugins(" + joined(l) + ")"); }
    void setSensorPlugins(const std::vector<std::string>& l) override { myLog.push_back("setSensorPlugins(" + joined(l) + ")"); }
    void setCalibratorVersionText(const std::string& t) override { myLog.push_back("setCalibratorVersionText(" + t + ")"); }
    void onViewboothSelected(bool on) override { myLog.push_back(std::string("onViewboothSelected(") + (on ? "1" : "0") + ")"); }
    static std::string joined(const std::vector<std::string>& list)
    {
        std::string text;
        for (const std::string& item : list) text += (text.empty() ? "" : ",") + item;
        return text;
    }

private:
    CallLog& myLog;
};

/// A download queue whose objects record what reached their requester, with
/// the file's bytes while the file still exists. `add` takes the requester
/// kind and whether the requester is still alive.
class FakeDownloadQueue : public ShellDownloadQueue {
public:
    struct Arrival {
        std::string key, url, path, bytes;
        bool notified = false;
        int status = 0;
    };
    std::vector<Arrival> arrivals;
    bool isSuspended = false;
    std::vector<ShellDownloadObjectRef> objects;

    class Object : public ShellDownloadObject, public DownloadReceiver, public std::enable_shared_from_this<Object> {
    public:
        Object(FakeDownloadQueue& queue, std::string key, std::string kind, bool alive)
            : myQueue(queue), myKey(std::move(key)), myKind(std::move(kind)), myAlive(alive)
        {
        }
        std::string key() const override { return myKey; }
        std::string url() const override { return "https://s/" + myKey; }
        std::string requesterKind() const override { return myKind; }
        std::shared_ptr<DownloadReceiver> lockDocument() override { return lockAs("renderer"); }
        std::shared_ptr<DownloadReceiver> lockWidget() override { return lockAs("widget"); }
        std::shared_ptr<DownloadReceiver> lockDownloader() override
        {
            return myKind != "renderer" && myKind != "widget" ? lockAs(myKind) : nullptr;
        }
        void stamp(unsigned) override {}
        void fileArrived(ShellDownloadObject&, const std::string& url, const std::string& path, int status) override
        {
            myQueue.arrivals.push_back({myKey, url, path, path.empty() ? std::string() : readFile(path), false, status});
        }
        void urlNotified(ShellDownloadObject&, const std::string& url) override
        {
            myQueue.arrivals.push_back({myKey, url, "", "", true});
        }

    private:
        std::shared_ptr<DownloadReceiver> lockAs(const std::string& kind)
        {
            return myAlive && myKind == kind ? shared_from_this() : nullptr;
        }
        FakeDownloadQueue& myQueue;
        std::string myKey, myKind;
        bool myAlive;
    };

    bool suspended() const override { return isSuspended; }
    ShellDownloadObjectRef findObjectById(const std::string& key) override
    {
        for (const auto& o : objects)
            if (o->key() == key) return o;
        return nullptr;
    }
    void findObjectId(const ShellDownloadObjectRef& object) override
    {
        objects.erase(std::find(objects.begin(), objects.end(), object));
    }
    void add(const std::string& key, const std::string& kind = "file", bool alive = true)
    {
        objects.push_back(std::make_shared<Object>(*this, key, kind, alive));
    }
};

/// Installs a viewer controller and a calibrator that record into one log.
class FakeViewerSide {
public:
    CallLog log;
    std::vector<std::shared_ptr<FakeViewer>> viewers;
    bool calibratorExists = false;
    bool calibratorCreates = true;
    int viewerStarts = 0;
    std::string lastStart;

    FakeViewerSide()
    {
        ViewerServices viewer;
        viewer.makeSharedViewer = [this](const ViewerInstancePtr&) {
            auto v = std::make_shared<FakeViewer>(log);
            viewers.push_back(v);
            return v;
        };
        viewer.makeSharedLayerMaster = [this](const ViewerInstancePtr&, const ShellViewRef& view) {
            auto master = std::make_shared<FakeLayerMaster>(log);
            master->view = view;
            return master;
        };
        viewer.startViewerThread = [this](const ViewerInstancePtr& instance, const std::string& url, int id,
                                          const std::string& xml, const std::string& perms, const std::string& versions,
                                          void*, bool) {
            ++viewerStarts;
            lastStart = (instance ? instance->name() : std::string("-")) + "|" + url + "|" + std::to_string(id) + "|" +
                        xml + "|" + perms + "|" + versions;
            log.push_back("startViewerThread");
            if (instance) instance->createViewer();
        };
        viewer.splashShow = [this](const std::string& path, int index) {
            log.push_back("splashShow(" + path + "," + std::to_string(index) + ")");
        };
        setViewerServices(viewer);

        CalibratorServices calibrator;
        calibrator.create = [this](const ViewerInstancePtr& instance, const std::string&, const std::string&) {
            log.push_back("createCalibrator(" + instance->name() + ")");
            calibratorExists = calibratorCreates;
            return calibratorExists;
        };
        calibrator.destroy = [this] {
            log.push_back("destroyCalibrator");
            calibratorExists = false;
        };
        calibrator.exists = [this] { return calibratorExists; };
        calibrator.setSwitches = [this](bool a, bool b) {
            log.push_back(std::string("setSwitches(") + (a ? "1" : "0") + "," + (b ? "1" : "0") + ")");
        };
        setCalibratorServices(calibrator);
    }
    ~FakeViewerSide()
    {
        setViewerServices({});
        setCalibratorServices({});
    }
    std::size_t count(const std::string& entry) const { return std::size_t(std::count(log.begin(), log.end(), entry)); }
};

/// Clears every process-wide value of the viewer side before and after a test.
class ViewerTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        reset();
        // The session model's answers reach the web-service instance, as the start-up wires them.
        setViewerInstanceSource([] { return ViewerInstanceRef(getWebServiceViewerInstance()); });
    }
    void TearDown() override { reset(); }
    static void reset()
    {
        setViewerInstanceSource({});
        resetViewerInstancesForTest();
        resetPendingViewerStartForTest();
        resetSessionSettings();
        setSessionModelServices({});
        setToolkitServices({});
        setDownloadQueue(nullptr);
        setMainLoopCallback(nullptr);
        hostCallbacks() = {};
    }
    /// The tick as the main loop runs it.
    static void tick() { mainThreadCallback(); }
};

} // namespace orvane::test
