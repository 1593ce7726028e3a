/*
 * Passes each i1d3 call on to the backend held in one process-wide slot, simulated or driven
 * through spotread. The functions add no checks and no locking of their own around the backend's
 * work, so arguments, buffers and results are a matter between the caller and the backend.
 */
#include "devices/vendor/I1d3Library.h"

#include "devices/sim/SimBackends.h"
#include "devices/vendor/InstrumentBackends.h"
#include "devices/vendor/spotread/SpotreadBackends.h"

namespace orvane {

namespace {

// Spotread is used only when the set-up names it; the other kinds fall through to the simulated
// instrument.
std::shared_ptr<I1d3Backend> makeBackend(const InstrumentBackendChoice& choice,
                                         const spotread::SpotreadSettings& spotread)
{
    if (choice.kind == InstrumentBackendKind::spotread) return makeSpotreadI1d3(spotread);
    return std::make_shared<SimI1d3>(choice.sim);
}

// The slot is built on the first call, and the language makes that happen once even if two threads
// arrive together.
BackendSlot<I1d3Backend>& slot()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* s = new BackendSlot<I1d3Backend>(instrumentLibrary::i1d3, makeBackend);
    return *s;
}

// Handing out a shared pointer by value keeps the backend alive for the length of a forwarded
// call, even if setI1d3Backend() replaces it meanwhile.
std::shared_ptr<I1d3Backend> backend() { return slot().get(); }

} // namespace

std::shared_ptr<I1d3Backend> i1d3Backend() { return slot().get(); }
void setI1d3Backend(std::shared_ptr<I1d3Backend> b) { slot().set(std::move(b)); }

int i1d3Initialize() { return backend()->initialize(); }
// This reaches the backend's own shutdown and leaves the slot alone, so the backend object itself
// is not released here.
int i1d3Destroy() { return backend()->destroy(); }
std::uint16_t i1d3GetNumberOfDevices() { return backend()->numberOfDevices(); }
int i1d3GetDeviceHandle(int index, i1d3Handle* handle) { return backend()->deviceHandle(index, handle); }
int i1d3DeviceOpen(i1d3Handle handle) { return backend()->deviceOpen(handle); }
int i1d3DeviceClose(i1d3Handle handle) { return backend()->deviceClose(handle); }
int i1d3SetTargetLCDTime(i1d3Handle handle, double seconds) { return backend()->setTargetLCDTime(handle, seconds); }
int i1d3SetLEDControl(i1d3Handle handle, int mode, double first, double second, int count)
{
    return backend()->setLEDControl(handle, mode, first, second, count);
}
int i1d3GetDeviceInfo(i1d3Handle handle, i1d3DeviceInfo* info) { return backend()->deviceInfo(handle, info); }
int i1d3GetSerialNumber(i1d3Handle handle, char* serial) { return backend()->serialNumber(handle, serial); }
// No size is passed along, so the array must have the full room the header asks for: 64 entries of
// 760 bytes, 48640 in all.
int i1d3GetCalibrationList(i1d3Handle handle, int* count, i1d3CalibrationEntry* entries)
{
    return backend()->calibrationList(handle, count, entries);
}
int i1d3GetCalibration(i1d3Handle handle, i1d3CalibrationEntry* entry) { return backend()->calibration(handle, entry); }
int i1d3SetCalibrationFromFile(i1d3Handle handle, const char* path)
{
    return backend()->setCalibrationFromFile(handle, path);
}
int i1d3SetMeasurementMode(i1d3Handle handle, int mode) { return backend()->setMeasurementMode(handle, mode); }
int i1d3MeasureXYZ(i1d3Handle handle, double xyz[3]) { return backend()->measureXYZ(handle, xyz); }
int i1d3MeasureAmbient(i1d3Handle handle, double ambient[3]) { return backend()->measureAmbient(handle, ambient); }
int i1d3ReadDiffuserPosition(i1d3Handle handle, unsigned char* position)
{
    return backend()->readDiffuserPosition(handle, position);
}

} // namespace orvane
