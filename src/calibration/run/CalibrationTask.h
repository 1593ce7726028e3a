#pragma once

// The calibration task: one worker thread per run that builds the process
// stack from the requested kind and steps the current display's session
// through each process.
//
// Lifetime: the calibrator creates and releases the task; the task object
// lives until both the calibrator has released it and run() has returned,
// whichever comes last frees it. Waits go through the engine's clock and
// pump the patch window.

#include <condition_variable>
#include <memory>
#include <mutex>

#include "calibration/run/QVLCalibrator.h"
#include "foundation/ThreadedTask.h"

namespace orvane {

class QVLCalibratorPrivate;

class ovCalibrateThread : public ovThreadedTask {
public:
    ovCalibrateThread();
    ~ovCalibrateThread() override;

    /// Pumps the patch window for at most `milliseconds`, then sleeps the
    /// rest of the time.
    void sleep(int milliseconds) override;
    int run() override;
    /// The release sequence: sensor disconnected, final report, patch
    /// closed. It does not end the thread; it runs once.
    void exitThread() override;
    /// The base's, setting the status "cancelled" when it answers false.
    bool keepRunning() override;
    virtual int buildProcessStack();

    QVLCalibratorPrivate* calibrator = nullptr;
    qvlTaskCompletion completion = nullptr;
    void* completionArgument = nullptr;

    /// Starts the thread; the task keeps itself alive until run() returns.
    bool startOwned(std::shared_ptr<ovCalibrateThread> self);
    /// Waits (real time) until run() has returned; false on time-out.
    bool waitUntilFinished(int milliseconds);
    bool finished();
    /// Whether the calling thread is the task's own.
    bool onOwnThread();

private:
    std::shared_ptr<ovCalibrateThread> myKeepAlive;
    std::mutex myStateLock;
    std::condition_variable myFinishedSignal;
    bool myFinished = false;
    bool myReleased = false;
    pthread_t myOwnThread{};
    bool myHasThread = false;
};

/// The process-wide flag a teardown raises so the next step stops at once.
bool patchClosing();
void setPatchClosing(bool closing);

} // namespace orvane
