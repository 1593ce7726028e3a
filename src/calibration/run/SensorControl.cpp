// The calibrator's sensor: selection by name (a viewer driver before an
// instrument plug-in), connection and its check, the sensor calibration for
// display or ambient light, a single reading, the sensor's picture and the
// disconnect that lets a pending reading end first.
#include <cstdio>
#include <filesystem>

#include "calibration/engine/MeasuringPath.h"
#include "calibration/run/Calibrator.h"
#include "colour/Colorimetry.h"
#include "devices/drivers/Instrument.h"
#include "devices/drivers/InstrumentDefinitions.h"
#include "devices/instruments/UUPluginInstrument.h"
#include "foundation/NamedLogger.h"
#include "plugins/framework/EngineClock.h"
#include "plugins/framework/UUPluginMgr.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {
namespace {

// Keeps one of two sensor back ends in use, a viewer driver in myDriver or an instrument plug-in
// in myPlugin, and mirrors the choice into the shared measurementSensor. selectSensorPlugin makes
// that choice, and the other methods branch on myDriver first and on myPlugin second. A reading
// runs through connectSensor, calibrateSensor, a trigger, the reading itself and the fetch of its
// XYZ. Device access is mostly bracketed by lockSensor and unlockSensor in short sections, so
// other users of the lock can get in between steps. Failing steps mostly report a number through
// calibratorErrorText and return false.
UUPluginInstrument* instrumentOf(UUPlugin_Common* proxy)
{
    return proxy && proxy->data ? dynamic_cast<UUPluginInstrument*>(proxy->data->implementationObject) : nullptr;
}

// Cuts the pointer to an unsigned so that it fits the %x of the log lines; it serves to tell
// objects apart in the log and can't be turned back into a pointer.
unsigned pointerText(const void* p) { return unsigned(reinterpret_cast<std::uintptr_t>(p)); }

// "probe.png" becomes "probe.tif". An empty path is returned as it is, because replace_extension
// would turn it into the bare name ".tif".
std::string asTif(const std::string& path)
{
    if (path.empty()) return path;
    return std::filesystem::path(path).replace_extension(".tif").string();
}

// Ten passes with 100 ms pauses bound the wait for a pending reading to about one second plus the
// time of the readings themselves.
constexpr int kDrainPasses = 10;
constexpr int kDrainPauseMs = 100;
constexpr std::int32_t kMeasurementTypeLCD = 34;

} // namespace

// The finder takes the place of findInstrumentByName in selectSensorPlugin; an empty finder brings
// the default lookup back.
void QVLCalibratorPrivate::setDriverFinder(DriverFinder finder)
{
    myDriverFinder = std::move(finder);
}

// Returns a copy made under the settings lock, so callers can go on using the name after the lock
// is released.
std::string QVLCalibratorPrivate::sensorPluginName() const
{
    std::lock_guard lock(mySettingsLock);
    return mySensorParams.pluginName;
}

void QVLCalibratorPrivate::setSensorStatus(const std::string& text)
{
    std::lock_guard lock(mySettingsLock);
    mySensorParams.status = text;
}

// Tries drivers before plug-ins and leaves at most one of myDriver and myPlugin set. Calling it
// again with the same name keeps the current driver or plug-in, which is why the connect and check
// methods can call it each time.
bool QVLCalibratorPrivate::selectSensorPlugin(const std::string& name)
{
    measurementSensor& path = measurementSensor::instance();
    // A driver with another name is disconnected and dropped before the lookup. The lock covers
    // the whole exchange, so no other holder of it finds measurementSensor pointing at the
    // destroyed driver.
    if (myDriver && myDriver->uiName() != name) {
        lockSensor();
        myDriver->disconnect();
        myDriver.reset();
        path.setDriver(nullptr);
        unlockSensor();
    }
    if (!myDriver) {
        std::shared_ptr<instrument> found = myDriverFinder ? myDriverFinder(name) : findInstrumentByName(name);
        if (found) {
            myDriver = std::move(found);
            // A driver replaces the plug-in completely: the old one is disconnected and cleared
            // here, since only one back end may stay selected.
            if (myPlugin) {
                lockSensor();
                myPlugin->disconnect();
                myPlugin = nullptr;
                path.setSensor(nullptr);
                unlockSensor();
            }
        }
    }
    // Registered on each call, also when the driver was kept, so that the measuring path points at
    // the current one.
    if (myDriver) {
        path.setDriver(myDriver.get());
        return true;
    }

    if (!myInstrumentManager) {
        calibratorErrorText(11);
        return false;
    }
    // The name shown to the user is tried first, then the plug-in's own name, so the settings may
    // hold either.
    UUPlugin_Common* proxy = myInstrumentManager->findByUIName(name.c_str());
    if (!proxy) proxy = myInstrumentManager->findByName(name.c_str());
    // Null both when nothing was found and when the plug-in found is not an instrument; both cases
    // end in error 12 below.
    UUPluginInstrument* plugin = instrumentOf(proxy);
    // Only a different plug-in is disconnected; choosing the same one again leaves its connection
    // alone.
    if (myPlugin && myPlugin != plugin) {
        lockSensor();
        myPlugin->disconnect();
        unlockSensor();
    }
    // Stored even when null, as is the pointer in the measuring path, so a failed lookup does not
    // leave the previous plug-in selected.
    myPlugin = plugin;
    if (plugin) plugin->setAborted(0);
    path.setSensor(plugin);
    if (!plugin) {
        calibratorErrorText(12);
        return false;
    }
    plugin->setSoundEnabled(settings().sensorSound ? 1 : 0);
    return true;
}

// An empty name returns false without an error text and without touching the current selection.
bool QVLCalibratorPrivate::reselectSensorPlugin()
{
    const std::string name = sensorPluginName();
    if (name.empty()) return false;
    return selectSensorPlugin(name);
}

// A driver picks its own default mode, while a plug-in is switched to the LCD type and then given
// its corrections. Plug-in calls answer 0 for success, and result starts at 0, so a step that is
// not needed does not count as a failure.
bool QVLCalibratorPrivate::setMeasurementType()
{
    if (myDriver) {
        lockSensor();
        const bool taken = myDriver->selectDefaultMode();
        unlockSensor();
        if (taken) return true;
    } else {
        std::int16_t result = 0;
        lockSensor();
        if (UUPluginInstrument* plugin = myPlugin) {
            // Missing instrument parameters count as "not LCD", so the type is then set rather
            // than assumed.
            const bool isLCD = plugin->instrumentParams && plugin->instrumentParams->displayType == kMeasurementTypeLCD;
            if (!isLCD) result = plugin->setCalibration(kMeasurementTypeLCD);
            // The bundle's correction by name, then by file; the last answer counts.
            if (plugin->data && plugin->data->loadCalibration[0])
                result = plugin->setCalibrationCorrection(plugin->data->loadCalibration);
            if (plugin->data && plugin->data->loadCalibrationFile[0])
                result = plugin->setCalibrationCorrection(plugin->data->loadCalibrationFile);
        }
        unlockSensor();
        if (result == 0) {
            myMeasurementTypeCode = kMeasurementTypeLCD;
            return true;
        }
    }
    calibratorErrorText(7);
    return false;
}

// The driver answers if there is one, then the plug-in. With neither, the sensor named in the
// settings is selected and the question asked once more.
bool QVLCalibratorPrivate::isMeasurementModeQuery(bool calibration, bool again)
{
    if (myDriver) {
        const bool answer =
            calibration ? myDriver->calibrationModeSelected() : myDriver->measurementModeSelected();
        std::fprintf(stderr, "mCurrentSensor=%d\n", int(answer));
        return answer;
    }
    if (myPlugin) {
        const bool answer =
            calibration ? myPlugin->calibrationModeSelected() : myPlugin->measurementModeSelected();
        std::fprintf(stderr, "mSensorRef=%d\n", int(answer));
        return answer;
    }
    std::fprintf(stderr, "no sensor ref, select plugin again\n");
    // Passing false for again ends the recursion after one retry. A successful selection has set a
    // driver or a plug-in, so the second round finds one to ask.
    if (!again || !selectSensorPlugin(sensorPluginName())) return false;
    return isMeasurementModeQuery(calibration, false);
}

bool QVLCalibratorPrivate::isSensorCalibrationModeSelected()
{
    myLog.print("!***isSensorCalibrationModeSelected\n");
    return isMeasurementModeQuery(true, true);
}

bool QVLCalibratorPrivate::isSensorMeasurementModeSelected()
{
    return isMeasurementModeQuery(false, true);
}

bool QVLCalibratorPrivate::isSensorConnectionValid()
{
    return onCheckSensorConnection();
}

bool QVLCalibratorPrivate::onCheckSensorConnection()
{
    const myLogger log = detail::namedLogger("onCheckSensorConnection");
    log.print("testing\n");
    // While a measurement runs the answer is false, and neither the sensor nor its status text is
    // touched.
    if (busy()) {
        log.print("is measuring...\n");
        return false;
    }
    log.print("disconnectSensor...\n");
    // Releases the sensor first but keeps it selected, so the check starts from a closed
    // connection instead of one left open earlier.
    disconnectSensor(false);
    if (checkSensorConnection(true)) {
        log.print("responding...\n");
        setSensorStatus(translateText("(Responding)"));
        return true;
    }
    log.print("failing...\n");
    setSensorStatus(translateText("(Failing)"));
    return false;
}

// Selects by the name in the settings first, so a changed name takes effect here. A failed
// selection has already reported its own error; a failed connection reports 5.
bool QVLCalibratorPrivate::connectSensor()
{
    myLog.print("connectSensor...\n");
    if (!selectSensorPlugin(sensorPluginName())) return false;
    // Each of the three branches below releases this lock itself, before any error is reported; a
    // new branch has to do the same.
    lockSensor();
    qvlDisplaySession* session = currentDisplaySession();
    UUPluginMonitor* monitor = session ? session->monitorPlugin : nullptr;
    bool connected = false;
    if (myDriver) {
        // The monitor index goes in before connecting, and only when the current session has a
        // monitor plug-in.
        if (monitor) myDriver->setMonitorIndex(monitor->deviceIndex());
        connected = myDriver->connect();
        unlockSensor();
    } else if (UUPluginInstrument* plugin = myPlugin) {
        if (monitor) plugin->setMonitorIndex(monitor->deviceIndex());
        const std::int16_t code = plugin->mConnect();
        unlockSensor();
        // A plug-in must both return 0 and report itself connected.
        connected = code == 0 && plugin->isConnected();
    } else {
        unlockSensor();
        myLog.printRed("mSensorRef is null!\n");
    }
    if (connected) return true;
    calibratorErrorText(5);
    return false;
}

// The steps build on each other: optional connection check, measurement type, measuring mode, then
// the calibration. A refused mode gives error 8 and a failed calibration error 9. The lock is
// released between steps.
bool QVLCalibratorPrivate::calibrateSensor(bool ambient, bool check)
{
    if (check && !checkSensorConnection(true)) return false;
    if (!setMeasurementType()) return false;
    const int type = ambient ? kMeasureAmbient : kMeasureEmissive;
    if (myDriver) {
        lockSensor();
        const bool typeSet = myDriver->setMeasurementMode(type);
        unlockSensor();
        if (!typeSet) {
            calibratorErrorText(8);
            return false;
        }
        lockSensor();
        const bool calibrated = ambient ? myDriver->calibrateAmbient() : myDriver->calibrate();
        unlockSensor();
        if (!calibrated) calibratorErrorText(9);
        return calibrated;
    }
    UUPluginInstrument* plugin = myPlugin;
    // Without a sensor there is nothing to calibrate, which counts as success.
    if (!plugin) return true;
    lockSensor();
    const std::int16_t typeCode = plugin->setMeasurementMode(type);
    unlockSensor();
    if (typeCode != 0) {
        calibratorErrorText(8);
        return false;
    }
    lockSensor();
    const std::int16_t code =
        plugin->calibrate(ambient ? instrumentFeature::calibrateWhite : instrumentFeature::calibrateBlack, 0);
    unlockSensor();
    if (code != 0) {
        calibratorErrorText(9);
        return false;
    }
    return true;
}

void QVLCalibratorPrivate::sensorCalibrateAmbient()
{
    if (myDriver) myDriver->calibrateAmbient();
    else if (myPlugin) myPlugin->calibrateAmbient();
}

// Asks the selected sensor for its state first and connects only if that fails and reconnect is
// set. With reconnect false, an unconnected sensor gives error 3 and no connection attempt is
// made.
bool QVLCalibratorPrivate::checkSensorConnection(bool reconnect)
{
    myLog.print("checkSensorConnection plugin=%s\n", sensorPluginName().c_str());
    if (myPlugin) myPlugin->setAborted(0);
    if (!selectSensorPlugin(sensorPluginName())) return false;

    bool connected = false;
    // A driver is asked directly; for a plug-in the connected flag in its parameters is read, and
    // missing parameters count as not connected.
    if (myDriver) connected = myDriver->checkConnection();
    else if (myPlugin) connected = myPlugin->instrumentParams && myPlugin->instrumentParams->connected;
    if (connected) return true;

    if (!reconnect) {
        calibratorErrorText(3);
        return false;
    }
    if (!connectSensor()) return false;
    // It answered: leave it selected but free for whoever connects next.
    disconnectSensor(false);
    return true;
}

// Either kind of calibration being due is enough, and no sensor means false.
bool QVLCalibratorPrivate::sensorNeedsCalibration()
{
    if (myDriver) return myDriver->calibrationRequired() || myDriver->ambientCalibrationRequired();
    if (myPlugin) return myPlugin->calibrationNeeded() || myPlugin->tileCalibrationNeeded();
    return false;
}

bool QVLCalibratorPrivate::sensorCalibrationUsesTile()
{
    if (myDriver) return myDriver->calibrationUsesTile();
    if (myPlugin) return myPlugin->tileCalibrationNeeded();
    return false;
}

// Only a driver can position the patch; with a plug-in the answer is false.
bool QVLCalibratorPrivate::sensorPositionsPatch()
{
    return myDriver && myDriver->positionsPatch();
}

// Lets a pending reading end, then disconnects. With forget false the selection stays for the next
// connect; with true it is cleared here and in the measuring path. The driver branch returns true,
// while the plug-in branch returns false if its disconnect reports an error.
bool QVLCalibratorPrivate::disconnectSensor(bool forget)
{
    measurementSensor& path = measurementSensor::instance();
    if (myDriver) {
        myLog.print("disconnectSensor...\n");
        // The loop tests myDriver again on each pass because the lock is free in between and the
        // selection may change. After the last pass the disconnect goes ahead even if a reading is
        // still pending.
        if (myDriver->isMeasurementTriggered()) {
            // The lock is taken per pass, so a session step can run between two.
            for (int pass = 0; pass < kDrainPasses && myDriver && myDriver->isMeasurementTriggered(); ++pass) {
                lockSensor();
                myDriver->takeReading();
                unlockSensor();
                engineClock().sleepMilliseconds(kDrainPauseMs);
            }
        }
        myLog.print("disconnectSensor...disconnect pi=%x\n", pointerText(myDriver.get()));
        myDriver->disconnect();
        if (forget) {
            myDriver.reset();
            path.setDriver(nullptr);
        }
        myLog.print("disconnectSensor...done\n");
        return true;
    }
    if (!myPlugin) return true;
    myLog.print("disconnectSensor...\n");
    // Tests the whole chain of pointers each time, since the plug-in can be replaced while the
    // drain below has released the lock.
    auto measuring = [this] {
        return myPlugin && myPlugin->instrumentParams && myPlugin->instrumentParams->measuring;
    };
    if (measuring()) {
        myPlugin->setAborted(0);
        for (int pass = 0; pass < kDrainPasses && measuring(); ++pass) {
            lockSensor();
            myPlugin->measure();
            unlockSensor();
            engineClock().sleepMilliseconds(kDrainPauseMs);
        }
    }
    // A failed disconnect changes only the return value; a requested forget is still carried out.
    bool result = true;
    myLog.print("disconnectSensor...disconnect pi=%x\n", pointerText(myPlugin));
    if (myPlugin->disconnect() != 0) {
        myLog.print("disconnectSensor...disconnect error pi=%x\n", pointerText(myPlugin));
        if (myPlugin->instrumentParams) myPlugin->setAborted(0);
        result = false;
    }
    if (forget) {
        myPlugin = nullptr;
        path.setSensor(nullptr);
    }
    myLog.print("disconnectSensor...done\n");
    return result;
}

// Connects, calibrates, triggers, reads and fetches, in that order, and leaves the sensor
// connected. A failed calibration does not stop the reading. Use xyz only when the result is true.
bool QVLCalibratorPrivate::doSingleMeasurement(std::array<float, 3>& xyz)
{
    if (!connectSensor()) return false;
    (void)calibrateSensor(false, false);
    // The two back ends signal success in opposite ways: plug-in calls return 0, driver calls
    // return true. Keep that in mind when moving a check from one branch to the other.
    if (!myDriver) {
        UUPluginInstrument* plugin = myPlugin;
        if (!plugin) return false;
        std::fprintf(stderr, "doSingleMeasurement\n");
        if (plugin->startMeasurement() != 0) {
            std::fprintf(stderr, "start measurement error\n");
            return false;
        }
        if (plugin->measure() != 0) {
            std::fprintf(stderr, "measurement error\n");
            return false;
        }
        std::fprintf(stderr, "mGetMeasurement\n");
        if (plugin->getMeasurement(xyz.data(), nullptr) != 0) {
            std::fprintf(stderr, "Error while measuring. Check sensor connection.\n");
            return false;
        }
    } else {
        if (!myDriver->triggerMeasurement()) {
            std::fprintf(stderr, "start measurement error\n");
            return false;
        }
        if (!myDriver->takeReading() || !myDriver->getMeasurement(xyz.data(), nullptr)) {
            std::fprintf(stderr, "measurement error\n");
            return false;
        }
    }
    // Lab, xyY and the colour temperature are worked out for the printed lines only; the caller
    // gets XYZ alone.
    float L = 0, a = 0, b = 0, x = 0, y = 0, Y = 0;
    XYZValues2Lab_D50(xyz[0], xyz[1], xyz[2], &L, &a, &b);
    XYZ2xyY(xyz[0], xyz[1], xyz[2], &x, &y, &Y);
    std::fprintf(stderr, "XYZ = %6.2f,%6.2f,%6.2f\n", double(xyz[0]), double(xyz[1]), double(xyz[2]));
    std::fprintf(stderr, "LAB = %6.2f,%6.2f,%6.2f\n", double(L), double(a), double(b));
    std::fprintf(stderr, "xyY = %6.4f,%6.4f,%6.4f\n", double(x), double(y), double(Y));
    std::fprintf(stderr, "temperature = %s\n", xyToKelvinText(x, y).c_str());
    return true;
}

// Without a driver or plug-in data both outputs keep the values the caller put in, and the result
// is still true.
bool QVLCalibratorPrivate::sensorImageFile(std::string& path, std::array<float, 2>& hotSpot)
{
    if (myDriver) {
        path = asTif(myDriver->sensorImagePath());
        const instrumentHotspot spot = myDriver->hotspot();
        hotSpot = {spot.x, spot.y};
    } else if (myPlugin && myPlugin->data) {
        path = asTif(myPlugin->data->imagePath);
        hotSpot = {float(myPlugin->data->hotSpotX), float(myPlugin->data->hotSpotY)};
    }
    return true;
}

} // namespace orvane
