/*
 * Turns the flat EM_ calls into calls on one shared backend, picked from the set-up at first use,
 * with calls that differ only in sensor kind, colour-mode feature or record generation folded into
 * one backend method and a fixed argument. Results and out parameters pass through unchanged, with
 * no checking or clamping on the way. Beside the backend slot stands a process-wide start flag,
 * which initEizoDevices sets and setEizoBackend clears. Users start the library first, then get a
 * monitor handle, and from that the sensor handles.
 */
#include "devices/vendor/eizo/EizoLibrary.h"

#include <mutex>

#include "devices/sim/SimEizo.h"
#include "devices/sim/SimInstrument.h"
#include "devices/vendor/InstrumentBackends.h"
#include "foundation/Logger.h"

namespace orvane {

namespace {

// Nothing on Linux speaks to an EIZO's LUTs or sensors: without a simulated
// one there is no device at all.
std::shared_ptr<EizoBackend> makeBackend(const InstrumentBackendChoice& choice, const spotread::SpotreadSettings&)
{
    // Any other choice still gives an object, not null, so the forwarding calls can use backend()
    // without a test. The settings parameter is unnamed because only the slot's factory signature
    // needs it.
    if (choice.kind != InstrumentBackendKind::sim)
        return std::make_shared<SimEizo>(SimInstrumentSettings{}, SimEizoSettings{}, false);
    auto sim = std::make_shared<SimEizo>(choice.sim, choice.eizo, true);
    // Done before the backend is returned, so the slot never hands out one whose displays are
    // still to be attached.
    sim->attachSetUpDisplays();
    return sim;
}

BackendSlot<EizoBackend>& slot()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* s = new BackendSlot<EizoBackend>(instrumentLibrary::eizo, makeBackend);
    return *s;
}

// The flag lives outside the backend slot, so replacing the backend does not reset it by itself;
// setEizoBackend has to.
struct LibraryStart {
    std::mutex lock;
    // True only after EM_CreateEizoDevice has returned non-zero through initEizoDevices.
    bool started = false;
};

LibraryStart& libraryStart()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* s = new LibraryStart;
    return *s;
}

// The returned pointer lives to the end of the calling expression, so the backend outlasts a call
// made on it even if another is installed meanwhile.
std::shared_ptr<EizoBackend> backend() { return slot().get(); }

} // namespace

std::shared_ptr<EizoBackend> eizoBackend() { return slot().get(); }

void setEizoBackend(std::shared_ptr<EizoBackend> b)
{
    // The backend is replaced before the flag is cleared. The other way round, a start in between
    // could succeed on the old backend and leave the new one marked as started. In this order, a
    // start in between only gets repeated.
    slot().set(std::move(b));
    std::lock_guard hold(libraryStart().lock);
    libraryStart().started = false;
}

bool initEizoDevices(const myLogger& log)
{
    LibraryStart& start = libraryStart();
    // Held through the whole start, so a second user waits and then finds the flag set instead of
    // creating the device twice. Nothing the start calls may install a backend, since
    // setEizoBackend takes this same lock.
    std::lock_guard hold(start.lock);
    log.print("trying ...initEizoDevices\n");
    if (start.started) {
        log.print("already initialized ....\n");
        return true;
    }
    // A failed start is tried again by the next user: the monitor may have
    // been plugged in meanwhile.
    if (EM_CreateEizoDevice() == 0) return false;
    // Set only after success, so a failure leaves the flag false and the next call goes through
    // the start again.
    start.started = true;
    log.print("success ...initEizoDevices\n");
    return true;
}

// Non-zero means success here, the reverse of the EizoResult calls. A direct call neither reads
// nor sets the start flag, so shared users go through initEizoDevices.
int EM_CreateEizoDevice() { return backend()->createDevice(); }
EizoHandle EM_EnumMonitors(int displayIndex) { return backend()->enumMonitors(displayIndex); }
double EM_GetSDKVersion() { return backend()->sdkVersion(); }

int EM_SupportsSerial(EizoHandle d) { return backend()->supportsSerial(d); }
// EizoResult is unsigned, so failures such as 0x8000000D are large positive numbers: compare with
// 0, never test for below zero.
EizoResult EM_GetSerialSize(EizoHandle d, int* size) { return backend()->serialSize(d, size); }
// The size goes in by value, so this call cannot report a length back; EM_GetSerialSize does that.
EizoResult EM_GetSerial(EizoHandle d, char* buffer, int size) { return backend()->serial(d, buffer, size); }
EizoResult EM_GetProductSize(EizoHandle d, int* size) { return backend()->productSize(d, size); }
EizoResult EM_GetProduct(EizoHandle d, char* buffer, int size) { return backend()->product(d, buffer, size); }
int EM_SupportsMonitorType(EizoHandle d) { return backend()->supportsMonitorType(d); }
EizoResult EM_GetMonitorType(EizoHandle d, int* type) { return backend()->monitorType(d, type); }
int EM_SupportsInputSource(EizoHandle d) { return backend()->supportsInputSource(d); }
EizoResult EM_GetInputSource(EizoHandle d, int* code) { return backend()->inputSource(d, code); }

int EM_SupportsColorMode(EizoHandle d) { return backend()->supportsColorMode(d); }
// The index is a slot in the list of modes, not a mode code; the code for EM_SetColorMode comes
// back through mode.
EizoResult EM_EnumAvailableColorMode(EizoHandle d, int index, int* mode)
{
    return backend()->availableColorMode(d, index, mode);
}
EizoResult EM_SetColorMode(EizoHandle d, int mode) { return backend()->setColorMode(d, mode); }
// This and the next four calls ask about the mode now set, so an answer must be asked for again
// after EM_SetColorMode.
int EM_SupportsLUTForCurrentColorMode(EizoHandle d)
{
    return backend()->supportsForCurrentColorMode(d, EizoModeFeature::lut);
}
int EM_SupportsRGBLUTForCurrentColorMode(EizoHandle d)
{
    return backend()->supportsForCurrentColorMode(d, EizoModeFeature::rgbLut);
}
int EM_SupportsGainForCurrentColorMode(EizoHandle d)
{
    return backend()->supportsForCurrentColorMode(d, EizoModeFeature::gain);
}
int EM_Supports3DLUTForCurrentColorMode(EizoHandle d)
{
    return backend()->supportsForCurrentColorMode(d, EizoModeFeature::lut3d);
}
int EM_SupportsColorMatrixForCurrentColorMode(EizoHandle d)
{
    return backend()->supportsForCurrentColorMode(d, EizoModeFeature::colorMatrix);
}

int EM_SupportsBrightness(EizoHandle d) { return backend()->supportsBrightness(d); }
EizoResult EM_GetBrightnessRange(EizoHandle d, int* minimum, int* maximum)
{
    return backend()->brightnessRange(d, minimum, maximum);
}
EizoResult EM_GetBrightness(EizoHandle d, int* value) { return backend()->brightness(d, value); }
// The value is sent as given; keeping it within EM_GetBrightnessRange is the caller's part. The
// same holds for gains.
EizoResult EM_SetBrightness(EizoHandle d, int value) { return backend()->setBrightness(d, value); }
EizoResult EM_GetGainRange(EizoHandle d, int* minimum, int* maximum) { return backend()->gainRange(d, minimum, maximum); }
EizoResult EM_GetGain(EizoHandle d, int channel, int* value) { return backend()->gain(d, channel, value); }
EizoResult EM_SetGain(EizoHandle d, int channel, int value) { return backend()->setGain(d, channel, value); }

EizoResult EM_GetLUTDataRange(EizoHandle d, int* minimum, int* maximum)
{
    return backend()->lutDataRange(d, false, minimum, maximum);
}
EizoResult EM_GetRGBLUTDataRange(EizoHandle d, int* minimum, int* maximum)
{
    return backend()->lutDataRange(d, true, minimum, maximum);
}
// With false for the single LUT, the channel is not used and 0 merely fills its place.
EizoResult EM_GetLUT(EizoHandle d, std::uint16_t* values) { return backend()->lut(d, false, 0, values); }
EizoResult EM_SetLUT(EizoHandle d, const std::uint16_t* values) { return backend()->setLut(d, false, 0, values); }
EizoResult EM_GetRGBLUT(EizoHandle d, int channel, std::uint16_t* values)
{
    return backend()->lut(d, true, channel, values);
}
// Writes one channel of 256 values, so a full RGB LUT takes three calls, with channels 0, 1 and 2.
EizoResult EM_SetRGBLUT(EizoHandle d, int channel, const std::uint16_t* values)
{
    return backend()->setLut(d, true, channel, values);
}
// The buffer needs room for 18 bytes: up to 17 grid values and the closing 255.
EizoResult EM_Get3DLUTGridPoints(EizoHandle d, std::uint8_t* values) { return backend()->gridPoints(d, values); }
// The table holds 17 x 17 x 17 x 3 = 14739 values. As red is outermost, one step in red moves 17 x
// 17 x 3 = 867 values on.
EizoResult EM_Set3DLUT(EizoHandle d, const std::uint16_t* entries) { return backend()->set3DLut(d, entries); }
EizoResult EM_Save(EizoHandle d, int flag) { return backend()->save(d, flag); }

// Gives two answers: the return value says whether the sensor is there, and s receives the handle
// that the sensor calls take in place of the monitor's.
int EM_HasSwingSensor(EizoHandle d, EizoHandle* s) { return backend()->hasSensor(d, EizoSensorKind::swing, s); }
int EM_HasBuiltInCalibrationSensor(EizoHandle d, EizoHandle* s)
{
    return backend()->hasSensor(d, EizoSensorKind::builtInCalibration, s);
}
int EM_HasIntegratedFrontSensor(EizoHandle d, EizoHandle* s)
{
    return backend()->hasSensor(d, EizoSensorKind::integratedFront, s);
}
EizoResult EM_InitializeBuiltInCalibrationSensor(EizoHandle s)
{
    return backend()->initializeBuiltInCalibrationSensor(s);
}
EizoResult EM_UpdateBlackCancellationParameter(EizoHandle s) { return backend()->updateBlackCancellationParameter(s); }
EizoResult EM_InitializeSwingSensor(EizoHandle s) { return backend()->initializeSwingSensor(s); }
// No sensor kind is passed, so the handle alone tells the backend which sensor is to measure.
EizoResult EM_MeasureXYZ(EizoHandle s, double xyz[3]) { return backend()->measureXYZ(s, xyz); }
EizoResult EM_MeasureXYZWithPatchEx(EizoHandle s, int argument, std::uint16_t red, std::uint16_t green,
                                    std::uint16_t blue, double xyz[3])
{
    return backend()->measurePatch(s, EizoSensorKind::builtInCalibration, argument, red, green, blue, xyz);
}
EizoResult EM_IntegratedFrontSensorMeasure(EizoHandle s, std::uint16_t red, std::uint16_t green, std::uint16_t blue,
                                           double xyz[3])
{
    // This call has no argument of its own, so 0 fills the place that EM_MeasureXYZWithPatchEx
    // uses; the kind tells the backend which of the two was meant.
    return backend()->measurePatch(s, EizoSensorKind::integratedFront, 0, red, green, blue, xyz);
}
// The status calls come in pairs for each sensor kind. The kind is fixed by the call's name, not
// found from the handle, so the handle must belong to that kind.
EizoResult EM_GetSwingSensorStatus(EizoHandle s, int* status)
{
    return backend()->sensorStatus(s, EizoSensorKind::swing, status);
}
EizoResult EM_SetSwingSensorStatus(EizoHandle s, int status)
{
    return backend()->setSensorStatus(s, EizoSensorKind::swing, status);
}
EizoResult EM_GetBuiltInCalibrationSensorStatus(EizoHandle s, int* status)
{
    return backend()->sensorStatus(s, EizoSensorKind::builtInCalibration, status);
}
EizoResult EM_SetBuiltInCalibrationSensorStatus(EizoHandle s, int status)
{
    return backend()->setSensorStatus(s, EizoSensorKind::builtInCalibration, status);
}
EizoResult EM_GetIntegratedFrontSensorStatus(EizoHandle s, int* status)
{
    return backend()->sensorStatus(s, EizoSensorKind::integratedFront, status);
}
EizoResult EM_SetIntegratedFrontSensorStatus(EizoHandle s, int status)
{
    return backend()->setSensorStatus(s, EizoSensorKind::integratedFront, status);
}
EizoResult EM_CancelCorrelation(EizoHandle s) { return backend()->cancelCorrelation(s); }
EizoResult EM_RestoreFactoryCorrelationData(EizoHandle s) { return backend()->restoreFactoryCorrelationData(s); }
EizoResult EM_CalcIntegratedFrontSensorTemperatureParameter(EizoHandle s)
{
    return backend()->calcFrontSensorTemperatureParameter(s);
}

// Takes no mode: it acts on the current one, so the wanted mode has to be set with EM_SetColorMode
// first.
EizoResult EM_EnableSelfCalibrationForCurrentColorMode(EizoHandle d)
{
    return backend()->enableSelfCalibrationForCurrentColorMode(d);
}
EizoResult EM_GetSelfCalibrationTarget(EizoHandle d, EizoTargetRecord* record, int* value)
{
    return backend()->selfCalibrationTarget(d, record, value);
}
EizoResult EM_SetSelfCalibrationTarget(EizoHandle d, const EizoTargetRecord& record, int value)
{
    return backend()->setSelfCalibrationTarget(d, record, value);
}
int EM_GetSelfCalibrationLUTSize(EizoHandle d) { return backend()->selfCalibrationLUTSize(d); }
EizoResult EM_GetSelfCalibrationTargetV2(EizoHandle d, EizoTargetRecordV2* record, int lutSize, int* value)
{
    return backend()->selfCalibrationTargetV2(d, record, lutSize, value);
}
EizoResult EM_SetSelfCalibrationTargetV2(EizoHandle d, const EizoTargetRecordV2& record, int lutSize, int value)
{
    return backend()->setSelfCalibrationTargetV2(d, record, lutSize, value);
}
// Mode comes before type, and both are plain ints, so a swap compiles. A weekly schedule switched
// on is mode 2, type 7; a daily one is mode 2, type 6.
EizoResult EM_SetSelfCalibrationScheduleV2(EizoHandle d, int mode, int type, const EizoScheduleRecordV2& record)
{
    return backend()->setSelfCalibrationScheduleV2(d, mode, type, record);
}
EizoResult EM_GetSelfCalibrationSchedule(EizoHandle d, int* value, int* type, EizoScheduleRecord* record)
{
    return backend()->selfCalibrationSchedule(d, value, type, record);
}
EizoResult EM_GetSelfCalibrationScheduleV2(EizoHandle d, int* value, int* type, EizoScheduleRecordV2* record)
{
    return backend()->selfCalibrationScheduleV2(d, value, type, record);
}
// Both result calls use the same record types, so the flag is all that tells the generations
// apart, and the compiler will not catch a mix-up.
EizoResult EM_GetSelfCalibrationResultEx(EizoHandle d, EizoResultRecord* result, EizoDateRecord* date, int* value)
{
    return backend()->selfCalibrationResult(d, false, result, date, value);
}
EizoResult EM_GetSelfCalibrationResultV2(EizoHandle d, EizoResultRecord* result, EizoDateRecord* date, int* value)
{
    return backend()->selfCalibrationResult(d, true, result, date, value);
}
EizoResult EM_ExecuteSelfCalibration(EizoHandle d) { return backend()->executeSelfCalibration(d); }

} // namespace orvane
