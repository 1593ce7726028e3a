/*
 * Runs two colorimeter libraries through one driver class, with a table of library calls and
 * constants for each. connect starts the library, reads the ambient level and selects a
 * calibration; a trigger then arms the driver, and takeReading turns the library's integers into
 * XYZ. The ambient level lives in one variable per library, shared by the drivers that use the
 * same table. Error codes the library reports get names here, and other codes go to the base's
 * table.
 */
#include "devices/drivers/SpyderDrivers.h"

#include <algorithm>

#include "devices/drivers/DriverSwitches.h"
#include "devices/vendor/SpyderLibraries.h"

namespace orvane {

namespace {

struct ErrorName {
    std::uint32_t code;
    const char* name;
};

const ErrorName kErrorNames[] = {
    {0x10001, "ERROR_NOT_INITIALIZED"},     {0x10002, "ERROR_INVALID_PARAMETER"}, {0x10003, "ERROR_SHORT_WRITE"},
    {0x10004, "ERROR_TRANSMISSION_ERROR"},  {0x10005, "ERROR_SHORT_READ"},        {0x10006, "ERROR_TIMEOUT"},
    {0x1000A, "ERROR_INVALID_HW_VERSION"},  {0x1000E, "ERROR_WRONG_USBPID"},      {0x10010, "ERROR_NOT_SPYDERX"},
    {0x10011, "ERROR_INIT_USB"},            {0x10012, "ERROR_OPEN_USB"},          {0x10013, "ERROR_CLAIM_USB"},
    {0x10014, "ERROR_CONTROL_USB"},         {0x10015, "ERROR_BAD_CHECKSUM_USB"},  {0x1FFFF, "LAST_FATAL_ERROR"},
    {0x20001, "WARNING_ALREADY_INITIALIZED"}, {0x20009, "WARNING_CHECKSUM_FAILED"},
};

// The spyderPro always selects the library's calibration 2.
std::int32_t fixedCalibration() { return 2; }

// Kept outside the driver objects because the constant tables hold their addresses: connect writes
// the level and measureAmbient reads it back.
int spyderProLevel = 0;
int spyderXLevel = 0;

// Filled by position, so the entries must follow the field order of spyderLibraryCalls. The
// calibration is given as a function, which connect calls anew each time it selects one.
const spyderLibraryCalls kDC24{"DC24_",       0x0A0B,          DC24_Startup,           DC24_ReadAmbientLightLevel,
                               DC24_UseCalibration, DC24_GetXYZ, DC24_GetDetailedError, DC24_Shutdown,
                               fixedCalibration,    false,       &spyderProLevel};
const spyderLibraryCalls kDCX{"DCX_",       0x0A00,        DCX_Startup,           DCX_ReadAmbientLightLevel,
                              DCX_UseCalibration, DCX_GetXYZ, DCX_GetDetailedError, DCX_Shutdown,
                              spyderXDriverCalibrationIndex, true, &spyderXLevel};

} // namespace

spyderPro::spyderPro() : spyderDriver(kDC24) {}
spyderX::spyderX() : spyderDriver(kDCX) {}

void spyderDriver::setDefinition(instrumentDefinition definition)
{
    instrument::setDefinition(std::move(definition));
    // Must follow the base call, which sets the limit to 5.
    mySettleLimit = 8;
}

void spyderDriver::release()
{
    myCalls.shutdown();
    disconnect();
}

bool spyderDriver::connect()
{
    if (stopWhenCancelled()) return false;
    // An existing connection is kept as it is, with no new ambient reading; measureAmbient
    // disconnects first for this reason.
    if (myConnected) return true;
    if (myCalls.extraLogLines) myLog.print("DCX_Startup\n");
    unsigned char answer[64] = {};
    if (myCalls.startup(answer, myCalls.startupValue) != 1) return false;
    std::uint16_t level = 0;
    int result = 0;
    // Reads twice with a one-second pause after each, so an uncancelled connect takes at least two
    // seconds. The second result decides: a failed first read followed by a good one still
    // connects.
    for (int pass = 0; pass < 2; ++pass) {
        result = myCalls.readAmbientLightLevel(&level);
        myLog.print("Ambient level=%d\n", int(level));
        *myCalls.ambientLevel = level;
        wait(1000);
    }
    if (result != 1) return false;
    myLog.print("Ambient level=%d\n", *myCalls.ambientLevel);
    if (myCalls.extraLogLines) myLog.print("\nDC_UseCalibration\n");
    myCalls.useCalibration(myCalls.calibrationIndex());
    // Set last, so a failure on the way leaves the driver unconnected.
    myConnected = true;
    return true;
}

void spyderDriver::disconnect()
{
    myCalls.shutdown();
    instrument::disconnect();
}

bool spyderDriver::checkConnection()
{
    if (myConnected) return true;
    if (stopWhenCancelled()) return false;
    // The library is shut down after the probe: the driver must connect
    // again before it measures.
    const bool works = connect();
    // Also runs after a failed probe, which shuts down a library that started but gave no ambient
    // level.
    disconnect();
    return works;
}

bool spyderDriver::triggerMeasurement()
{
    myReady = false;
    // A pending trigger is kept, without a second pause and without clearing the stored reading
    // again.
    if (myTriggered) return true;
    wait(250);
    return instrument::triggerMeasurement();
}

void spyderDriver::recordDetailedError()
{
    std::uint8_t systemError = 0;
    // An answer of 0 matches no name and leaves the error code at 0, which takeReading tests for.
    // setError also has to come before the log line, which prints the text it sets.
    setError(int(myCalls.detailedError(&systemError)), {});
    myLog.print("err (%s)\n", myErrorText.c_str());
}

// Tries at most twice. Success on the second try leaves the first try's error recorded, so callers
// must go by the return value and not by errorCode.
bool spyderDriver::readXYZ()
{
    if (myCalls.getXYZ(&myRaw[0], &myRaw[1], &myRaw[2]) == 1) return true;
    myLog.print("%sGetXYZ failed\n", myCalls.prefix);
    recordDetailedError();
    if (myCalls.getXYZ(&myRaw[0], &myRaw[1], &myRaw[2]) == 1) return true;
    myLog.print("%sGetXYZ failed again\n", myCalls.prefix);
    recordDetailedError();
    return false;
}

bool spyderDriver::takeReading()
{
    if (stopWhenCancelled()) return false;
    if (!myConnected) {
        setError(instrumentError::notConnected, {});
        return false;
    }
    if (!myTriggered) {
        setError(instrumentError::notMeasuring, {});
        return false;
    }
    if (myCalls.extraLogLines) myLog.print("DCX_GetXYZ\n");
    bool read = readXYZ();
    auto values = [this](float xyz[3]) {
        // The library counts in thousandths: a raw 123456 becomes 123.456.
        for (int i = 0; i < 3; ++i) xyz[i] = float(myRaw[i]) / 1000.0f;
    };
    float xyz[3];
    values(xyz);
    // After a failed read, read on until two readings agree, a few times at most.
    if (!read) {
        int counter = 0;
        float before[3];
        // Compares each round with the one before and stops on agreement or after mySettleLimit
        // rounds. With a limit of 8 and two tries per readXYZ, that is at most 16 further library
        // calls.
        do {
            std::copy(xyz, xyz + 3, before);
            myLog.print("%sGetXYZ again\n", myCalls.prefix);
            read = readXYZ();
            values(xyz);
            ++counter;
        } while (!readingsAgree(before, xyz) && counter < mySettleLimit);
    }
    // Agreement alone proves nothing, because failed reads that leave myRaw unchanged agree as
    // well. The last readXYZ result decides, even when the rounds ran out without agreement.
    if (!read) {
        // What the library left after failed reads is no reading: the
        // detailed error stands (a device error when it gave none).
        if (myErrorCode == 0) setError(instrumentError::deviceError, {});
        return false;
    }
    // Also clears the trigger, so another takeReading needs a new triggerMeasurement first.
    storeReading(xyz);
    return true;
}

bool spyderDriver::measure(float* xyz, SpectrumRecord* record)
{
    if (stopWhenCancelled()) return false;
    if (xyz) std::fill(xyz, xyz + 3, 0.0f);
    if (record) *record = SpectrumRecord{};
    clearError();
    if (!triggerMeasurement()) return false;
    while (!isMeasurementReady())
        if (!takeReading() || !reportProgress(0)) return false;
    if (!getMeasurement(xyz, record)) return false;
    return reportProgress(1);
}

bool spyderDriver::measureAmbient(double* lux)
{
    *myCalls.ambientLevel = 0;
    // Forces connect to take a fresh level, and discards a waiting reading. The level was zeroed
    // beforehand, so a connect that stops before its ambient reads leaves 0 and the result is
    // false.
    disconnect();
    connect();
    const int level = *myCalls.ambientLevel;
    if (lux) *lux = double(level);
    return level != 0;
}

void spyderDriver::setError(int code, const std::string& detail)
{
    for (const ErrorName& e : kErrorNames) {
        // The table is unsigned, hence the cast. In the kDC24 driver, code 65542 (0x10006) becomes
        // "DC24_ERROR_TIMEOUT"; 8003 has no row here and gets the base's text.
        if (std::uint32_t(code) != e.code) continue;
        myErrorCode = code;
        myErrorText = std::string(myCalls.prefix) + e.name;
        myErrorDetail = detail;
        return;
    }
    setBaseError(code, detail);
}

} // namespace orvane
