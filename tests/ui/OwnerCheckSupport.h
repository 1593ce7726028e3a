#pragma once

// What the owner checks' tests share: a viewer made its instance's viewer, a
// thread that takes a master's UI thread (and with the images layout's
// master the viewer's record, as the viewer thread does) and runs its
// passes, and the reports of wrong reaches, gathered instead of aborting.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/ThreadOwner.h"
#include "session/SessionServices.h"
#include "shell/ViewerInstance.h"
#include "shell/ViewerPorts.h"
#include "support/WrongThreadReports.h"
#include "ui/layers/LayerMaster.h"

namespace orvane::test {

/// Makes `viewer` its instance's viewer, as the instance's factory would,
/// and the instance the one the session's calls reach; undone at its end,
/// once every thread that takes the viewer's master has stopped.
class InstanceViewer {
public:
    InstanceViewer(std::shared_ptr<qvlViewerInstance> instance, ShellViewerRef viewer)
        : myInstance(std::move(instance)), myEarlier(viewerServices())
    {
        ViewerServices services = myEarlier;
        services.makeSharedViewer = [viewer](const ViewerInstancePtr&) { return viewer; };
        setViewerServices(services);
        myInstance->createViewer();
        setViewerInstanceSource([instance = myInstance] { return ViewerInstanceRef(instance); });
    }
    ~InstanceViewer()
    {
        setViewerInstanceSource({});
        myInstance->releaseViewer();
        setViewerServices(myEarlier);
    }
    InstanceViewer(const InstanceViewer&) = delete;
    InstanceViewer& operator=(const InstanceViewer&) = delete;

private:
    std::shared_ptr<qvlViewerInstance> myInstance;
    const ViewerServices myEarlier;
};

/// Takes the master's UI thread and runs its passes until it stops, then
/// gives the thread back.
class OwnerThread {
public:
    explicit OwnerThread(std::shared_ptr<qvlLayerMaster> master) : myMaster(std::move(master)) {}
    ~OwnerThread() { stop(); }
    OwnerThread(const OwnerThread&) = delete;
    OwnerThread& operator=(const OwnerThread&) = delete;

    void start()
    {
        myThread = std::thread([this] {
            myMaster->takeUIThread();
            myTaken = true;
            while (!myDone) {
                myMaster->runDelayedActions();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            myMaster->giveUIThreadBack();
        });
        while (!myTaken)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop()
    {
        myDone = true;
        if (myThread.joinable()) myThread.join();
    }
    std::thread::id id() const { return myThread.get_id(); }
    /// Hands the task over and returns once it has run there.
    void runThere(const std::function<void()>& task)
    {
        std::atomic<bool> ran = false;
        myMaster->runOnUIThread([&] {
            task();
            ran = true;
        });
        while (!ran)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    std::shared_ptr<qvlLayerMaster> myMaster;
    std::thread myThread;
    std::atomic<bool> myTaken = false;
    std::atomic<bool> myDone = false;
};

/// One row of a table of reaches: `reach` is called on the owner first,
/// which nothing reports (so a row that takes something away leaves nothing
/// for the reach below), then on the calling thread, which must be reported
/// as `owned`'s: first at a place that holds `place` (the call itself; what
/// it calls in turn may report too), each on this thread, each the owner's.
inline void expectReportedOffTheOwner(OwnerThread& owner, WrongThreadReports& reports,
                                      const std::function<void()>& reach, const char* owned, const char* place)
{
    owner.runThere(reach);
    EXPECT_TRUE(reports.take().empty()) << "the owner's own call";

    reach();
    const std::vector<WrongThreadReport> seen = reports.take();
    if (seen.empty()) {
        ADD_FAILURE() << "the reach went unreported";
        return;
    }
    EXPECT_NE(seen.front().where.find(place), std::string::npos) << seen.front().where;
    for (const WrongThreadReport& report : seen) {
        EXPECT_EQ(report.what, owned);
        EXPECT_EQ(report.caller, std::this_thread::get_id());
        EXPECT_EQ(report.owner, owner.id());
    }
}

} // namespace orvane::test
