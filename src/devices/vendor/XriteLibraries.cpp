/*
 * Forwards the I1PRO3_ and I1_ library calls to two separate backend slots, each filled on first
 * use with spotread or a simulated instrument, as the set-up says. Both families share the
 * XriteBackend interface and differ in the XriteLibrary value their makers pass on. Arguments and
 * results go through unchanged, so checks on handles, keys and buffers are left to the backend.
 * copyOptionText holds the one piece of logic here, the rule for handing a text out through a
 * caller's buffer and size.
 */
#include "devices/vendor/XriteLibraries.h"

#include <cstring>

#include "devices/sim/SimBackends.h"
#include "devices/vendor/InstrumentBackends.h"
#include "devices/vendor/spotread/SpotreadBackends.h"

namespace orvane {

namespace {

// The kind none also ends in SimXrite, with the device count that parseInstrumentsConfig has set
// to 0.
std::shared_ptr<XriteBackend> makeI1Pro3(const InstrumentBackendChoice& choice,
                                         const spotread::SpotreadSettings& spotread)
{
    if (choice.kind == InstrumentBackendKind::spotread) return makeSpotreadXrite(spotread, XriteLibrary::i1Pro3);
    return std::make_shared<SimXrite>(choice.sim, XriteLibrary::i1Pro3);
}

std::shared_ptr<XriteBackend> makeI1Pro(const InstrumentBackendChoice& choice,
                                        const spotread::SpotreadSettings& spotread)
{
    if (choice.kind == InstrumentBackendKind::spotread) return makeSpotreadXrite(spotread, XriteLibrary::i1Pro);
    return std::make_shared<SimXrite>(choice.sim, XriteLibrary::i1Pro);
}

// The first get() reads the set-up while holding the slot's lock, so a second thread arriving then
// waits for the file to be read and the backend to be made.
BackendSlot<XriteBackend>& pro3Slot()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* s = new BackendSlot<XriteBackend>(instrumentLibrary::i1Pro3, makeI1Pro3);
    return *s;
}

BackendSlot<XriteBackend>& proSlot()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* s = new BackendSlot<XriteBackend>(instrumentLibrary::i1Pro, makeI1Pro);
    return *s;
}

std::shared_ptr<XriteBackend> pro3() { return pro3Slot().get(); }
std::shared_ptr<XriteBackend> pro() { return proSlot().get(); }

} // namespace

// Uses size both ways: room in the buffer on entry, length of the text on return, without the
// terminator. For "abcdef", a null buffer gives 6; a buffer with size 4 receives "abc" and size
// becomes 3. To get the whole text a caller needs the reported length plus one byte.
void copyOptionText(const std::string& value, char* buffer, std::int32_t* size)
{
    // Without a size there is neither a known room nor a place for the length, so the buffer stays
    // untouched.
    if (!size) return;
    const std::int32_t room = *size;
    if (!buffer || room <= 0) {
        *size = std::int32_t(value.size());
        return;
    }
    // room is at least 1 here, so the subtraction cannot go below zero. One byte is kept for the
    // terminator; a room of 1 yields an empty text and length 0.
    const std::size_t n = std::min<std::size_t>(value.size(), std::size_t(room - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    *size = std::int32_t(n);
}

std::shared_ptr<XriteBackend> i1Pro3Backend() { return pro3Slot().get(); }
// A swap closes no device by itself. Handles obtained before it would be passed to the new
// backend, so devices should be closed first and listed again afterwards.
void setI1Pro3Backend(std::shared_ptr<XriteBackend> b) { pro3Slot().set(std::move(b)); }
std::shared_ptr<XriteBackend> i1ProBackend() { return proSlot().get(); }
void setI1ProBackend(std::shared_ptr<XriteBackend> b) { proSlot().set(std::move(b)); }

// Returns the option as a string of its own, so there is no buffer to size and no cut, unlike the
// form below.
std::string I1PRO3_GetGlobalOptionD(const char* key) { return pro3()->globalOptionD(key); }
int I1PRO3_GetGlobalOption(const char* key, char* buffer, std::int32_t* size)
{
    return pro3()->globalOption(key, buffer, size);
}
int I1PRO3_SetGlobalOption(const char* key, const char* value) { return pro3()->setGlobalOption(key, value); }
int I1PRO3_GetDevices(I1PRO3_DeviceHandle** list, std::int32_t* count) { return pro3()->devices(list, count); }
int I1PRO3_OpenDevice(I1PRO3_DeviceHandle handle) { return pro3()->openDevice(handle); }
int I1PRO3_CloseDevice(I1PRO3_DeviceHandle handle) { return pro3()->closeDevice(handle); }
int I1PRO3_SetOption(I1PRO3_DeviceHandle handle, const char* key, const char* value)
{
    return pro3()->setOption(handle, key, value);
}
int I1PRO3_GetOption(I1PRO3_DeviceHandle handle, const char* key, char* buffer, std::int32_t* size)
{
    return pro3()->option(handle, key, buffer, size);
}
int I1PRO3_Calibrate(I1PRO3_DeviceHandle handle) { return pro3()->calibrate(handle); }
int I1PRO3_TriggerMeasurement(I1PRO3_DeviceHandle handle) { return pro3()->triggerMeasurement(handle); }
std::int32_t I1PRO3_GetNumberOfAvailableSamples(I1PRO3_DeviceHandle handle) { return pro3()->availableSamples(handle); }
// In a parameter, values[3] is just a pointer to float: the compiler does not check the length, so
// the caller has to provide room for three.
int I1PRO3_GetTriStimulus(I1PRO3_DeviceHandle handle, float values[3], int index)
{
    return pro3()->triStimulus(handle, values, index);
}
std::int32_t I1PRO3_GetButtonStatusD(I1PRO3_DeviceHandle handle) { return pro3()->buttonStatus(handle); }

std::string I1_GetGlobalOptionD(const char* key) { return pro()->globalOptionD(key); }
int I1_GetGlobalOption(const char* key, char* buffer, std::int32_t* size) { return pro()->globalOption(key, buffer, size); }
int I1_SetGlobalOption(const char* key, const char* value) { return pro()->setGlobalOption(key, value); }
// Lists through the I1_ slot only. The handles belong with the other I1_ calls, as an I1PRO3_ call
// would take them to a different slot.
int I1_GetDevices(I1_DeviceHandle** list, std::int32_t* count) { return pro()->devices(list, count); }
int I1_OpenDevice(I1_DeviceHandle handle) { return pro()->openDevice(handle); }
int I1_CloseDevice(I1_DeviceHandle handle) { return pro()->closeDevice(handle); }
int I1_SetOption(I1_DeviceHandle handle, const char* key, const char* value)
{
    return pro()->setOption(handle, key, value);
}
int I1_GetOption(I1_DeviceHandle handle, const char* key, char* buffer, std::int32_t* size)
{
    return pro()->option(handle, key, buffer, size);
}
int I1_Calibrate(I1_DeviceHandle handle) { return pro()->calibrate(handle); }
int I1_TriggerMeasurement(I1_DeviceHandle handle) { return pro()->triggerMeasurement(handle); }
std::int32_t I1_GetNumberOfAvailableSamples(I1_DeviceHandle handle) { return pro()->availableSamples(handle); }
int I1_GetTriStimulus(I1_DeviceHandle handle, float values[3], int index)
{
    return pro()->triStimulus(handle, values, index);
}
std::int32_t I1_GetButtonStatusD(I1_DeviceHandle handle) { return pro()->buttonStatus(handle); }

} // namespace orvane
