/*
 * Implements two sensors that have no device behind them, one reading typed-in values and one
 * replaying recorded readings. Both share a base class that keeps the connection, measuring and
 * ready flags in the parameter block, and differ only in where measure gets its XYZ. A reading
 * goes through startMeasurement, then measure, then getMeasurement, with the connection made
 * beforehand. The typed-in values, the recorded table and its position live in one process-wide
 * state under a single mutex, so all sensor objects share them.
 */
#include "devices/instruments/SpecialSensors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "devices/sim/DevicesConfig.h"
#include "plugins/framework/UUPlugin.h"
#include "spectral/CIEFile.h"

namespace orvane {

namespace {

// The spectral feature, 147, is left out: these sensors give XYZ only. Having 150 here makes
// setCalibration check its display type, and 33 and 34 are the two apertures it can then accept.
constexpr std::uint8_t kSpecialFeatures[] = {0, 150, 33, 34, 50, 65, 145};

// The mutex guards every other field. It is not recursive, so no callback may run while it is
// held.
struct SpecialState {
    std::mutex mutex;
    ManualMeasurementHost host;
    std::array<float, 3> manual{};
    std::vector<VirtualSensorRecord> records;
    // Patch colours lie in 0-255, so -1 matches no such record before a request is set.
    std::array<float, 3> requested{-1.0f, -1.0f, -1.0f};
    std::uint32_t recordIndex = 0;
    // The walk raises the counter before using it, so -1 makes the first matched reading number 0.
    std::int32_t counter = -1;
};

SpecialState& specialState()
{
    // Never deleted, so the state stays usable by threads or destructors that still run while the
    // program exits.
    static auto* s = new SpecialState;
    return *s;
}

} // namespace

// ---- UUPluginInstrument_Special ----------------------------------------------------

UUPluginInstrument_Special::UUPluginInstrument_Special() { init(1); }

// The constructor passes 1 because the base class has already been constructed by then; 0 runs the
// base init again before the class name is set.
int UUPluginInstrument_Special::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUPluginInstrument::init(0) : 0;
    setClassName("UUPluginInstrument_Special");
    return r;
}

int UUPluginInstrument_Special::mInitFeatures()
{
    if (aborted()) return instrumentError::aborted;
    for (std::uint8_t n : kSpecialFeatures) setFeature(n);
    if (tracing()) dumpFeatures(0);
    return 0;
}

std::int16_t UUPluginInstrument_Special::deviceInfo()
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    // Clears all five texts, so those not filled in below read as empty.
    std::memset(instrumentParams->deviceInfo, 0, sizeof instrumentParams->deviceInfo);
    copyText(instrumentParams->deviceInfo[1], "July 10, 2009");
    copyText(instrumentParams->deviceInfo[2], "July 10, 2009");
    return 0;
}

std::int16_t UUPluginInstrument_Special::mConnect()
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    instrumentParams->connected = 1;
    return 0;
}

std::int16_t UUPluginInstrument_Special::disconnect()
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    instrumentParams->connected = instrumentParams->measuring = instrumentParams->ready = 0;
    // Also lifts the aborted state, which is why disconnect, unlike most operations here, does not
    // refuse while it is set.
    instrumentParams->aborted = 0;
    return 0;
}

// Asking connects the sensor when it is not connected yet, so the answer is false only without a
// parameter block.
bool UUPluginInstrument_Special::isConnected()
{
    if (!instrumentParams) return false;
    if (!instrumentParams->connected) mConnect();
    return instrumentParams->connected != 0;
}

std::int16_t UUPluginInstrument_Special::setCalibration(int displayType)
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    if (hasFeature(instrumentFeature::hasApertures)) {
        // The display type doubles as a feature number: 33 passes because mInitFeatures set
        // feature 33. A type without its feature gives 8001 and leaves the stored one unchanged.
        if (!hasFeature(displayType)) return std::int16_t(reportError(instrumentError::notSupported));
        instrumentParams->displayType = displayType;
    }
    return 0;
}

std::int16_t UUPluginInstrument_Special::setCalibrationCorrection(const char*)
{
    if (aborted()) return instrumentError::aborted;
    return std::int16_t(reportError(instrumentError::notSupported));
}

std::int16_t UUPluginInstrument_Special::setMeasurementMode(int type)
{
    if (instrumentParams) instrumentParams->measurementType = type;
    return 0;
}

// There is nothing to calibrate, so only the state is checked and both arguments are ignored.
std::int16_t UUPluginInstrument_Special::calibrate(int, int)
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    return 0;
}

std::int16_t UUPluginInstrument_Special::startMeasurement()
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    // The old reading is wiped before the connection check, so a start that fails with 8003 leaves
    // no earlier values to be taken for new ones.
    instrumentParams->ready = 0;
    std::fill(std::begin(instrumentParams->xyz), std::end(instrumentParams->xyz), 0.0f);
    instrumentParams->spectrum = SpectrumRecord{};
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    instrumentParams->measuring = 1;
    return 0;
}

std::int16_t UUPluginInstrument_Special::getMeasurement(float* xyz, SpectrumRecord* record)
{
    return copyReading(xyz, record, true);
}

std::int16_t UUPluginInstrument_Special::singleMeasurement(float* xyz, SpectrumRecord* record, int value)
{
    return runSingleMeasurement(xyz, record, value);
}

bool UUPluginInstrument_Special::buttonStatus() { return false; }

// Callers go by proceed, not by the returned status. Since takeReading clears measuring, a second
// measure without a new startMeasurement ends here with 8007.
std::int16_t UUPluginInstrument_Special::measureChecks(bool& proceed)
{
    proceed = false;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    if (!instrumentParams->measuring) return std::int16_t(reportError(instrumentError::notMeasuring));
    proceed = true;
    return 0;
}

// Needs a parameter block; measureChecks has made sure of it before either measure gets here.
void UUPluginInstrument_Special::takeReading(const float xyz[3])
{
    std::copy(xyz, xyz + 3, instrumentParams->xyz);
    instrumentParams->measuring = 0;
    instrumentParams->ready = 1;
}

// ---- the leaves ----------------------------------------------------------------------

UUPluginInstrument_Manual::UUPluginInstrument_Manual()
{
    // The entered reading is process-wide, so creating any manual sensor resets it to zero for all
    // of them.
    std::lock_guard lock(specialState().mutex);
    specialState().manual = {0.0f, 0.0f, 0.0f};
}

UUPlugin_Common* UUPluginInstrument_Manual::create() { return new UUPluginInstrument_Manual; }

std::int16_t UUPluginInstrument_Manual::measure()
{
    bool proceed = false;
    if (const std::int16_t status = measureChecks(proceed); !proceed) return status;
    std::function<void()> wait;
    {
        std::lock_guard lock(specialState().mutex);
        // Copied under the lock but called after it is released: setManualReading needs the same
        // mutex to enter the values, so waiting with it held would block both threads for good.
        wait = specialState().host.wait;
    }
    // A wait that ends through a cancelled run still reads what was entered.
    if (wait) wait();
    // Read only after the wait, so that values entered during it are the ones used.
    const std::array<float, 3> reading = manualReading();
    playNamedSound("measureEndSound", nullptr, reading[1], 0.2);
    takeReading(reading.data());
    return 0;
}

UUPluginInstrument_Virtual::UUPluginInstrument_Virtual() = default;

UUPlugin_Common* UUPluginInstrument_Virtual::create() { return new UUPluginInstrument_Virtual; }

std::int16_t UUPluginInstrument_Virtual::measure()
{
    bool proceed = false;
    if (const std::int16_t status = measureChecks(proceed); !proceed) return status;
    const std::array<float, 3> reading = takeVirtualReading();
    takeReading(reading.data());
    return 0;
}

int createManualSensor(UUPluginData* data) { return createPluginImplementation<UUPluginInstrument_Manual>(data); }

int createVirtualSensor(UUPluginData* data)
{
    const int status = createPluginImplementation<UUPluginInstrument_Virtual>(data);
    // The recorded readings of the simulated set-up, when it names any.
    if (status == 0) {
        // With no table named, the current one stays in place. The load's status is not passed on:
        // the sensor is created even if the table comes out empty, and then reads 0, 0, 0.
        const std::string table = devicesConfig().virtualSensorReadings;
        if (!table.empty()) loadVirtualSensorTable(table);
    }
    return status;
}

// ---- manual reading and virtual table ------------------------------------------------

void setManualMeasurementHost(ManualMeasurementHost host)
{
    std::lock_guard lock(specialState().mutex);
    specialState().host = std::move(host);
}

void setManualReading(float X, float Y, float Z)
{
    std::function<void()> end;
    {
        std::lock_guard lock(specialState().mutex);
        // Stored before the wait is ended, so the woken measure finds the new values. The end
        // callback runs outside the lock because that measure takes the mutex next.
        specialState().manual = {X, Y, Z};
        end = specialState().host.end;
    }
    if (end) end();
}

std::array<float, 3> manualReading()
{
    std::lock_guard lock(specialState().mutex);
    return specialState().manual;
}

void setVirtualSensorTable(std::vector<VirtualSensorRecord> records)
{
    std::lock_guard lock(specialState().mutex);
    // The position is reset together with the records, as an old index or counter would point into
    // a table that is gone.
    specialState().records = std::move(records);
    specialState().recordIndex = 0;
    specialState().counter = -1;
}

std::int16_t loadVirtualSensorTable(const std::string& path)
{
    CIEData table;
    std::int16_t status = CollectTheData(path, table);
    // A recording of a run that read nothing has no rows, so no colour space.
    if (status == 0 && table.patchCount > 0 && table.colourSpace != kSigRGB) status = cie::wrongColourSpace;
    if (status == 0 && table.measurementSpace == kSigLab) status = table.labToXYZ();
    // A run reads one patch several times while the display changes under
    // it (the white and grey loops) and comes back to colours it read
    // before; the walk only goes forward. So a record is one stretch of a
    // colour, and its rows are taken by the reading counter in their order.
    std::vector<VirtualSensorRecord> records;
    // Rows 0 and 1 white, row 2 grey and row 3 white give three records with firstCounter 0, 2 and
    // 3. The first holds two readings, and its default is row 1.
    for (std::int32_t i = 0; status == 0 && i < table.patchCount; ++i) {
        const CIEPatch& row = table.patches[i];
        const std::array<float, 3> reading{row.XYZ[0], row.XYZ[1], row.XYZ[2]};
        // Compared with the colour that opened the record, not with the previous row, so small
        // steps cannot add up within one stretch.
        const bool sameStretch = !records.empty() &&
                                 std::equal(row.device, row.device + 3, records.back().rgb, [](float a, float b) {
                                     return std::fabs(double(a) - double(b)) < kVirtualColourTolerance;
                                 });
        if (!sameStretch) {
            VirtualSensorRecord record;
            record.word = row.sampleNumber;
            std::copy(row.device, row.device + 3, record.rgb);
            record.firstCounter = i;
            records.push_back(std::move(record));
        }
        records.back().further.push_back(reading);
        // Overwritten by each row of the stretch, so the last one remains as the default.
        std::copy(reading.begin(), reading.end(), records.back().defaultXYZ);
    }
    // After a failure an empty table is still installed, so the readings of an earlier table do
    // not live on.
    if (status != 0) records.clear();
    setVirtualSensorTable(std::move(records));
    return status;
}

// Keeps the records and the requested colour; only the position goes back.
void restartVirtualSensorWalk()
{
    std::lock_guard lock(specialState().mutex);
    specialState().recordIndex = 0;
    specialState().counter = -1;
}

void setVirtualSensorRequest(float red, float green, float blue)
{
    std::lock_guard lock(specialState().mutex);
    specialState().requested = {red, green, blue};
}

std::array<float, 3> virtualSensorRequest()
{
    std::lock_guard lock(specialState().mutex);
    return specialState().requested;
}

namespace {

// The walk; the caller holds the state's lock.
std::array<float, 3> walkVirtualTable(SpecialState& s)
{
    // Starts at the current record, not after it, so repeated readings of one colour stay there.
    // It never wraps round, and a colour found only in earlier records counts as missing until the
    // walk restarts.
    for (std::uint32_t i = s.recordIndex; i < s.records.size(); ++i) {
        const VirtualSensorRecord& r = s.records[i];
        bool match = true;
        for (int c = 0; c < 3 && match; ++c)
            match = std::fabs(double(r.rgb[c]) - double(s.requested[std::size_t(c)])) < kVirtualColourTolerance;
        if (!match) continue;
        // Index and counter move only on a match, so a colour not in the table leaves the walk
        // where it was.
        s.recordIndex = i;
        ++s.counter;
        // With firstCounter 2 and three readings, counter 4 gives 2, the third reading, and
        // counter 5 gives 3, which is past the end and takes the default. A counter still below
        // firstCounter gives a negative number and the default too. The 64-bit difference cannot
        // overflow.
        const std::int64_t at = std::int64_t(s.counter) - r.firstCounter;
        if (at >= 0 && std::uint64_t(at) < r.further.size()) return r.further[std::size_t(at)];
        return {r.defaultXYZ[0], r.defaultXYZ[1], r.defaultXYZ[2]};
    }
    return {0.0f, 0.0f, 0.0f};
}

} // namespace

std::array<float, 3> takeVirtualReading()
{
    std::lock_guard lock(specialState().mutex);
    return walkVirtualTable(specialState());
}

// Calling setVirtualSensorRequest and takeVirtualReading in turn would release the lock in
// between, and another thread could change the colour there.
std::array<float, 3> takeVirtualReadingFor(float red, float green, float blue)
{
    std::lock_guard lock(specialState().mutex);
    specialState().requested = {red, green, blue};
    return walkVirtualTable(specialState());
}

// Counts matched readings only, so it stays -1 until the first match after a reset.
std::int32_t virtualReadingCounter()
{
    std::lock_guard lock(specialState().mutex);
    return specialState().counter;
}

std::uint32_t virtualRecordIndex()
{
    std::lock_guard lock(specialState().mutex);
    return specialState().recordIndex;
}

} // namespace orvane
