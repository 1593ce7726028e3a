/*
 * Puts process-wide seams in place so that a calibration can run without hardware, and clears them
 * again afterwards. RunBench's constructor installs the clock, the keep-awake, the displays and
 * the patch factory. The test holds the same shared objects as the run, so it reads from them what
 * the run did. Patches made through the factory write to one PatchRecord under its lock, and
 * pumping a patch calls the stored continue callback, which carries a run past its prompts. A
 * calibrator belongs inside the bench's lifetime: it uses the bench's resources folder, and the
 * callback may refer to it.
 */
#pragma once

// The calibrator on the bench: named fake displays, a resources folder with
// the shipped plug-in bundles and the engine's data files, a clock that the
// task's thread and the test share, a recording keep-awake and a headless
// measurement patch that records what the run shows and presses continue.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "calibration/engine/CalibrationRecord.h"
#include "calibration/engine/CalibratorApi.h"
#include "calibration/engine/MeasuringPath.h"
#include "calibration/run/CalibrationTask.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/ColorPatch.h"
#include "calibration/run/DisplayParams.h"
#include "calibration/run/MeasurementStatus.h"
#include "colour/CalibrationStatus.h"
#include "colour/DisplayList.h"
#include "devices/booths/BoothRun.h"
#include "devices/drivers/InstrumentDefinitions.h"
#include "platform/FakeDisplays.h"
#include "platform/KeepAwake.h"
#include "plugins/framework/EngineClock.h"
#include "plugins/monitors/CalibrationRunState.h"
#include "plugins/monitors/DDCParams.h"
#include "support/Edid.h"
#include "support/TempRoot.h"
#include "ui/UiStartup.h"

namespace orvane::test {

namespace fs = std::filesystem;

/// Takes back what a calibrator's construction plugged in: the database's
/// lookups and hooks and the resources path.
inline void unplugDisplayParams()
{
    // An empty function replaces each callback, so a later test in the same process does not reach
    // one that an earlier calibrator left behind.
    setDisplayParamsLookup({});
    setDisplayNameRecognizer({});
    setDisplayParamsBoothNames({});
    setDDCParamsLookup({});
    setBoothTargetSource({});
    setCurrentViewBoothHook({});
    resetDisplayParams();
    setCalibratorResourcesPath("");
}

/// A virtual clock the task's thread and the test share: pauses only move
/// its time (and give the other threads a moment).
class SharedClock final : public EngineClock {
public:
    // The virtual time moves by the full amount while the thread really sleeps about 20
    // microseconds, so a wait of 30000 ms is over almost at once. Pauses of several threads add up
    // on the one counter: two threads pausing 100 ms each move it by 200.
    void sleepMilliseconds(int milliseconds) override
    {
        myMilliseconds += milliseconds;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    double steadySeconds() override { return double(myMilliseconds.load()) / 1000.0; }
    // Starts from a fixed base, so dates do not depend on the day of the test, and counts whole
    // seconds: at 1999 ms the answer is still the base plus 1.
    std::time_t now() override { return 1710000000 + std::time_t(myMilliseconds.load() / 1000); }
    long long milliseconds() const { return myMilliseconds; }

private:
    // Atomic because the task's thread and the test add to it and read it without a lock.
    std::atomic<long long> myMilliseconds{0};
};

class RecordingKeepAwake final : public platform::KeepAwake {
public:
    void on(bool awake) override
    {
        std::lock_guard hold(myLock);
        calls.push_back(awake);
        active = awake;
    }
    // Returns a copy made under the lock, so the caller can walk it while the run appends further
    // requests. Repeats are kept: two calls of on(true) give two entries.
    std::vector<bool> requests()
    {
        std::lock_guard hold(myLock);
        return calls;
    }
    // The latest request; atomic, so a test can poll it without taking myLock.
    std::atomic<bool> active{false};

private:
    std::mutex myLock;
    std::vector<bool> calls;
};

/// What the headless patches of a bench were asked to do.
struct PatchRecord {
    // Guards the fields below. A test that reads them while a run is live has to hold it too.
    std::mutex lock;
    // Totals over all patches of the bench. shows and continues count calls with true alone,
    // whereas closes counts each call, even on a patch already closed.
    int made = 0, shows = 0, closes = 0, pumps = 0, keeps = 0, continues = 0;
    bool visible = false;
    std::vector<std::array<float, 3>> colours;
    std::vector<float> scales;
    std::vector<DisplayRect> positions;
    // Keeps the latest texts only, unlike the vectors above, which keep the history in call order.
    std::string info, second;
    /// Presses continue whenever the patch is pumped while this is set.
    std::function<void()> pressContinue;
    // Makes the factory answer null, for the case where no patch can be had; made is not raised
    // then.
    bool makeNone = false;
};

class HeadlessPatch final : public qvlColorPatch {
public:
    // Sharing ownership of the record keeps it valid for a patch that outlives the bench.
    HeadlessPatch(std::shared_ptr<PatchRecord> record, int display) : myRecord(std::move(record)), myDisplay(display) {}

    void pump(int milliseconds) override
    {
        // Pauses before the lock is taken, so the test can use the record meanwhile.
        engineClock().sleepMilliseconds(milliseconds);
        std::function<void()> press;
        {
            std::lock_guard hold(myRecord->lock);
            ++myRecord->pumps;
            // The callback is copied out and called after the lock is released. It enters the
            // calibrator, and if that led back to a patch method that locks the same non-recursive
            // mutex, the thread would deadlock.
            press = myRecord->pressContinue;
        }
        if (press) press();
    }
    void show(bool visible) override
    {
        std::lock_guard hold(myRecord->lock);
        if (visible) ++myRecord->shows;
        myRecord->visible = visible;
    }
    bool isVisible() const override
    {
        std::lock_guard hold(myRecord->lock);
        // Visibility lives in the shared record, so two patches of one bench answer alike.
        return myRecord->visible;
    }
    bool hasWindow() const override { return false; }
    void setDisplayState(int) override {}
    void resetLayout() override {}
    void keep() override
    {
        std::lock_guard hold(myRecord->lock);
        ++myRecord->keeps;
    }
    void setSensorUI(bool) override {}
    void setSensorImage(const std::string&, std::array<float, 2>, float) override {}
    void hideSensorImage() override {}
    void setUIScale(float scale) override
    {
        std::lock_guard hold(myRecord->lock);
        myRecord->scales.push_back(scale);
    }
    void setContinueState(bool running) override
    {
        std::lock_guard hold(myRecord->lock);
        if (running) ++myRecord->continues;
    }
    void setColour(float r, float g, float b) override
    {
        std::lock_guard hold(myRecord->lock);
        myRecord->colours.push_back({r, g, b});
    }
    void setTexts(const std::string& info, const std::string& second) override
    {
        std::lock_guard hold(myRecord->lock);
        myRecord->info = info;
        myRecord->second = second;
    }
    void redraw() override {}
    void synchronizeUpdate() override {}
    void place(const DisplayRect& clip, const DisplayRect& position, bool) override
    {
        std::lock_guard hold(myRecord->lock);
        myClip = clip;
        myPosition = position;
        // The record gets the position but not the clip, which can be read from the patch alone.
        myRecord->positions.push_back(position);
    }
    DisplayRect clipRect() const override { return myClip; }
    DisplayRect positionRect() const override { return myPosition; }
    int displayIndex() const override { return myDisplay; }
    void close() override
    {
        std::lock_guard hold(myRecord->lock);
        ++myRecord->closes;
        myRecord->visible = false;
    }

private:
    std::shared_ptr<PatchRecord> myRecord;
    int myDisplay;
    DisplayRect myClip, myPosition;
};

/// A fake display head of that monitor name, 1920 x 1080 side by side.
inline platform::DisplayHead namedHead(int position, const std::string& name)
{
    // Position 0 gives id 40 at x 0 as "DP-1" with the flag true; position 1 gives id 41 at x 1920
    // as "DP-2" with it false.
    platform::DisplayHead head = platform::FakeDisplayBackend::head(std::uint64_t(40 + position), 1920 * position, 0,
                                                                     1920, 1080, position == 0, "DP-" + std::to_string(position + 1));
    // The number differs per position, 1000 then 1001, so two monitors of the same name still get
    // different EDIDs. An empty name leaves the head's EDID as the backend made it.
    if (!name.empty()) head.outputs.front().edid = edidNamed(name, std::uint32_t(1000 + position));
    head.outputs.front().mmWidth = 598;
    head.outputs.front().mmHeight = 336;
    return head;
}

/// Waits (real time) until `done` answers true; false after `seconds`.
inline bool waitFor(const std::function<bool()>& done, double seconds = 20)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the deadline, so one that already holds gives true even with
    // zero seconds. It runs on the caller's thread and has to do its own locking.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// The calibrator with the sensor and monitor answers the test gives.
class ScriptedCalibrator : public QVLCalibratorPrivate {
public:
    using QVLCalibratorPrivate::QVLCalibratorPrivate;
    // Shuts down while this class's overrides and fields still exist. From the base destructor,
    // virtual calls would reach the base's versions instead.
    ~ScriptedCalibrator() override { shutdown(); }

    bool onCheckCurrentMonitorConnection(bool) override
    {
        ++monitorChecks;
        // The error is recorded only on failure; the check is counted either way.
        if (!monitorConnects) sessionHost().recordError(19);
        return monitorConnects;
    }
    bool connectSensor() override
    {
        ++sensorConnects;
        if (!sensorConnected) sessionHost().lastErrorText = sensorError;
        return sensorConnected;
    }
    bool calibrateSensor(bool, bool) override
    {
        ++sensorCalibrations;
        // Success clears the need, so the next sensorNeedsCalibration() answers false. A failure
        // leaves it set, and a further attempt is still called for.
        if (sensorCalibrated) needsCalibration = false;
        else sessionHost().lastErrorText = sensorError;
        return sensorCalibrated;
    }
    bool sensorNeedsCalibration() override { return needsCalibration; }
    bool sensorCalibrationUsesTile() override { return calibratesOnTile; }
    std::int32_t dialogHook(std::int32_t kind, std::int32_t, const std::vector<std::string>& texts) override
    {
        // Keeps just the last text of the dialog; the empty check is needed because back() on an
        // empty vector is undefined.
        alerts.push_back({kind, texts.empty() ? std::string() : texts.back()});
        return 0;
    }

    // By default everything succeeds. These are plain fields, so set them before a run starts on
    // another thread.
    bool monitorConnects = true, sensorConnected = true, sensorCalibrated = true;
    bool needsCalibration = false, calibratesOnTile = false;
    std::string sensorError;
    int monitorChecks = 0, sensorConnects = 0, sensorCalibrations = 0;
    std::vector<std::pair<int, std::string>> alerts;
};

// One bench at a time: the slots are global, and a second bench's destructor would clear them
// under the first.
struct RunBench {
    /// No names: the window system's own displays.
    explicit RunBench(std::vector<std::string> names = {"SimA", "SimA"}, bool withPlugins = true)
        : clock(std::make_shared<SharedClock>()), keepAwake(std::make_shared<RecordingKeepAwake>()),
          patches(std::make_shared<PatchRecord>()), resources(freshDir("resources"))
    {
        // The patch window's masters come from the toolkit's maker.
        installUiArea();
        setEngineClock(clock);
        platform::setKeepAwake(keepAwake);
        if (!names.empty()) {
            std::vector<platform::DisplayHead> heads;
            for (std::size_t i = 0; i < names.size(); ++i) heads.push_back(namedHead(int(i), names[i]));
            displays = std::make_shared<platform::FakeDisplayBackend>(heads);
            platform::GammaRamp linear;
            // Multiplying by 257 spreads 0 to 255 over the full 16 bits: 128 becomes 32896 and 255
            // becomes 65535.
            for (int i = 0; i < 256; ++i) linear.red.push_back(std::uint16_t(i * 257));
            linear.green = linear.blue = linear.red;
            for (const auto& head : heads) (void)displays->setGammaRamp(head.id, linear);
            platform::setDisplayBackend(displays);
        }
        // Has to follow the backend's installation, or the list would not show the fake heads.
        getDisplayList().refresh(true);

        const fs::path shipped = ORVANE_CLIENT_RESOURCES;
        fs::create_directories(resources / "Monitors");
        fs::create_directories(resources / "Instruments");
        fs::create_directories(resources / "Support");
        // Without plug-ins both folders still exist, but stay empty.
        if (withPlugins) {
            fs::copy(shipped / "Monitors", resources / "Monitors", fs::copy_options::recursive);
            fs::copy(shipped / "Instruments", resources / "Instruments", fs::copy_options::recursive);
        }
        for (const char* file : {"DisplayControl.CIE", "ProfDetails.txt"})
            fs::copy_file(fs::path(ORVANE_ENGINE_DATA) / file, resources / "Support" / file,
                          fs::copy_options::overwrite_existing);
        // Captures the record by shared pointer rather than the bench, so the factory does not
        // depend on the bench's address.
        setColorPatchFactory([record = patches](const ColorPatchRequest& request) -> std::shared_ptr<qvlColorPatch> {
            {
                std::lock_guard hold(record->lock);
                if (record->makeNone) return nullptr;
                ++record->made;
            }
            return std::make_unique<HeadlessPatch>(record, request.displayIndex);
        });
        setPatchClosing(false);
        // A new bench starts with no run behind it.
        measurementStatus().reset();
        measurementStatus().setCurrentCount(0);
        measurementStatus().setStatus("");
    }
    ~RunBench()
    {
        // Goes first, so that the clean-up below cannot get another headless patch.
        setColorPatchFactory({});
        QVL_Cleanup();
        measurementSensor::instance().setDriver(nullptr);
        measurementSensor::instance().setSensor(nullptr);
        // Comes after the sensor singleton has let go of its driver and sensor, so it does not
        // refer to instruments being deleted.
        deleteAllInstruments();
        unplugDisplayParams();
        platform::setKeepAwake(nullptr);
        platform::setDisplayBackend(nullptr);
        // Rebuilds the list once the fake backend is gone, so its heads do not linger into the
        // next test.
        getDisplayList().refresh(true);
        // Comes after the clean-up, so pauses made there still run on virtual time.
        setEngineClock(nullptr);
        measurementStatus().reset();
        measurementStatus().setCurrentCount(0);
        measurementStatus().setTotalCount(0);
    }
    RunBench(const RunBench&) = delete;
    RunBench& operator=(const RunBench&) = delete;

    /// Presses continue on every pump of the patch, for this calibrator.
    void autoContinue(QVLCalibratorPrivate& calibrator)
    {
        std::lock_guard hold(patches->lock);
        // Holds the calibrator by reference, so it must outlive the last pump. There is one
        // callback per bench: a later call replaces the earlier calibrator's.
        patches->pressContinue = [&calibrator] { calibrator.continueMeasurement(); };
    }

    std::shared_ptr<SharedClock> clock;
    std::shared_ptr<RecordingKeepAwake> keepAwake;
    std::shared_ptr<PatchRecord> patches;
    // Stays null when the bench was made without names.
    std::shared_ptr<platform::FakeDisplayBackend> displays;
    fs::path resources;
};

} // namespace orvane::test
