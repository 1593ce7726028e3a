#include "devices/booths/BoothSelfCalibration.h"

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "devices/booths/BoothRun.h"
#include "devices/booths/ViewBooth.h"
#include "devices/booths/detail/BoothLog.h"
#include "devices/instruments/RunSwitches.h"
#include "foundation/Cancellation.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "foundation/ThreadCensus.h"

namespace orvane {

namespace {

const LogChannel kLog{"devices"};

struct Runner {
    // Starts and stops take turns under `control`, which the run's thread
    // never takes: a stop waits for the run while holding it. `state` guards
    // the two flags, which the run's thread reads and clears too, and the
    // run's cancel, made anew for each run.
    std::mutex control;
    std::mutex state;
    std::thread thread;
    bool running = false;
    bool stopped = false;
    std::stop_source cancel;

    void stop();
    // At the program's end a run still under way ends first.
    ~Runner() { stop(); }
};

Runner& runner()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* r = new Runner;
    return *r;
}

std::string targets(const BoothCalibrationJob& job)
{
    return joinText({std::to_string(int(job.luminance)), " cd/m2 at ", std::to_string(job.kelvin), " K"});
}

std::string endMessage(const BoothCalibrationJob& job, std::int16_t code, bool stopped)
{
    switch (code) {
    case 0: return joinText({"The booth is calibrated to ", targets(job), " and has stored the setting."});
    case 99: return joinText({"The booth did not come within 50 K and 10 cd/m2 of ", targets(job), " in 30 tries; nothing was stored."});
    case -99:
        return joinText({"The booth cannot reach ", std::to_string(job.kelvin),
                         " K: its channels are at their limits; nothing was stored."});
    default: break;
    }
    if (stopped) return "The booth's calibration was stopped; nothing was stored.";
    if (const std::int16_t reading = lastFailedBoothReading(); reading != 0)
        return joinText({"The instrument's reading of the booth failed (", std::to_string(reading),
                         "); nothing was stored."});
    return "The booth stopped answering; nothing was stored.";
}

void run(BoothCalibrationJob job, std::shared_ptr<viewBoothDevice> booth, std::stop_token cancel)
{
    const ThreadCensusMember counted("booth self-calibration");
    // The instrument's readings and the booth's exchanges all end at a stop.
    const CancelScope cancelled(std::move(cancel));
    BoothCalibrationEnd end;
    // A stop signal reaches the run as its cancel: it ends as a stop ends it.
    const auto stopped = [] {
        if (cancelRequested()) return true;
        std::lock_guard lock(runner().state);
        return runner().stopped;
    };
    const std::string problem = job.prepare ? job.prepare() : std::string();
    if (!problem.empty()) {
        // A stop cuts the instrument's readying short: the stop is the reason.
        end = {-1, stopped() ? endMessage(job, -1, true) : problem};
    } else {
        end.code = booth->calibrateToLuminance(job.luminance, job.kelvin);
        end.message = endMessage(job, end.code, stopped());
    }
    // The booth goes back before the instrument and the page hear of the end.
    booth.reset();
    detail::endViewBoothLoan();
    if (job.release) job.release();
    setInstrumentOnBooth(false);
    booth::slsAndDebug("booth self-calibration ended: %d, %s\n", int(end.code), end.message.c_str());
    if (job.ended) job.ended(end);
    std::lock_guard lock(runner().state);
    runner().running = false;
}

} // namespace

Result<void> startBoothSelfCalibration(BoothCalibrationJob job)
{
    Runner& r = runner();
    std::lock_guard control(r.control);
    {
        std::lock_guard lock(r.state);
        if (r.running) return kLog.fail(Errc::unsupported, "The booth is calibrating itself already.");
    }
    if (!(job.luminance > 0 && job.luminance <= kBoothCalibrationMaxLuminance) ||
        job.kelvin < kBoothCalibrationMinKelvin || job.kelvin > kBoothCalibrationMaxKelvin)
        return kLog.fail(Errc::outOfRange,
                         joinText({"A booth calibrates itself to more than 0 and at most ",
                                   std::to_string(int(kBoothCalibrationMaxLuminance)), " cd/m2 and ",
                                   std::to_string(kBoothCalibrationMinKelvin), " to ",
                                   std::to_string(kBoothCalibrationMaxKelvin), " K."}));
    // The last run's thread has ended or is about to: running is its last step.
    if (r.thread.joinable()) r.thread.join();
    // Lent under the booth lock after the checks: nobody drives it between.
    Result<void> refused = Error{Errc::unsupported, "The booth is busy."};
    std::shared_ptr<viewBoothDevice> booth = detail::lendViewBooth([&](viewBoothDevice* current) {
        if (!current || !current->isConnected()) {
            refused = kLog.fail(Errc::notFound, "No viewing booth is connected.");
            return false;
        }
        if (!current->calibratesItself()) {
            refused = kLog.fail(Errc::unsupported, "The " + current->name() + " booth does not calibrate itself.");
            return false;
        }
        return true;
    });
    if (!booth) return refused;
    std::stop_token cancel;
    {
        std::lock_guard lock(r.state);
        r.running = true;
        r.stopped = false;
        r.cancel = std::stop_source();
        cancel = r.cancel.get_token();
    }
    resetLastFailedBoothReading();
    setInstrumentOnBooth(true);
    booth::slsAndDebug("booth self-calibration of %s to %s\n", booth->name().c_str(), targets(job).c_str());
    try {
        r.thread = std::thread(run, std::move(job), booth, std::move(cancel));
    } catch (const std::system_error& e) {
        booth.reset();
        detail::endViewBoothLoan();
        setInstrumentOnBooth(false);
        std::lock_guard lock(r.state);
        r.running = false;
        return kLog.fail(Errc::unsupported, std::string("The booth's calibration could not start: ") + e.what());
    }
    return {};
}

bool boothSelfCalibrationRunning()
{
    Runner& r = runner();
    std::lock_guard lock(r.state);
    return r.running;
}

void Runner::stop()
{
    std::lock_guard hold(control);
    // The run's own thread cannot wait for itself.
    if (!thread.joinable() || thread.get_id() == std::this_thread::get_id()) return;
    std::stop_source run(std::nostopstate);
    {
        std::lock_guard lock(state);
        if (running) {
            stopped = true;
            run = cancel;
        }
    }
    // Outside the lock: the request wakes the run's waits on this thread.
    run.request_stop();
    thread.join();
}

void stopBoothSelfCalibration() { runner().stop(); }

} // namespace orvane
