/*
 * Passes each library call on to one process-wide backend, made from the set-up at first use and
 * replaceable through setBenQBackend. Status codes and the caller's buffers go through untouched,
 * so this layer checks no argument. Only the device search keeps state here: its handles are
 * copied into a list of the layer's own, and the caller gets a pointer to that.
 */
#include "devices/vendor/benq/BenQLibrary.h"

#include <mutex>

#include "devices/sim/SimBenQ.h"

namespace orvane {

namespace {

// The lock guards the pointer only; calls on the backend run outside it.
struct Slot {
    std::mutex lock;
    std::shared_ptr<BenQBackend> backend;
};

Slot& slot()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* s = new Slot;
    return *s;
}

// Returns a counted copy, so a swap during a call cannot destroy the object that call is using.
// The backend is made under the lock, so two first callers cannot make two; the making must not
// come back here, as std::mutex is not recursive.
std::shared_ptr<BenQBackend> backend()
{
    Slot& s = slot();
    std::lock_guard hold(s.lock);
    if (!s.backend) s.backend = makeBenQBackendFromSetUp();
    return s.backend;
}

// The device list record the library hands out: ours, so it outlives any backend.
struct DeviceList {
    std::mutex lock;
    // Storage that record.handles points into: any change to it must be followed by setting the
    // record again.
    std::vector<std::uint32_t> handles;
    ArrayULong record;
};

DeviceList& deviceList()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* list = new DeviceList;
    return *list;
}

} // namespace

std::shared_ptr<BenQBackend> benqBackend() { return backend(); }

void setBenQBackend(std::shared_ptr<BenQBackend> b)
{
    Slot& s = slot();
    std::lock_guard hold(s.lock);
    // The slot's old reference is dropped with the lock held, so a backend destroyed here must not
    // call into the layer.
    s.backend = std::move(b);
}

int GetDNAVersion(char* buffer) { return backend()->dnaVersion(buffer); }
int BenQSetVIDPID() { return backend()->setVidPid(); }

int BenQLoadFTDIInfo(ArrayULong** info)
{
    std::vector<std::uint32_t> found;
    // The search runs before the list is locked, so a slow one does not hold up the list.
    const int status = backend()->loadDeviceHandles(found);
    DeviceList& list = deviceList();
    std::lock_guard hold(list.lock);
    // A failed search empties the list even if it filled in handles: status 3585 with two found
    // gives count 0.
    list.handles = status == 0 ? std::move(found) : std::vector<std::uint32_t>{};
    // The move brings in another buffer, so the pointer is taken again. For an empty list only the
    // count tells.
    list.record.handles = list.handles.data();
    list.record.count = std::uint32_t(list.handles.size());
    if (info) *info = &list.record;
    return status;
}

int BenQOpenFTDI(std::uint32_t handle) { return backend()->openPort(handle); }
int BenQCloseFTDI() { return backend()->closePort(); }
int GetDisplayName(char* buffer) { return backend()->text(BenQBackend::Text::name, buffer); }
int GetDisplaySerialNumber(char* buffer) { return backend()->text(BenQBackend::Text::serial, buffer); }
int GetDisplayScalarID(char* buffer) { return backend()->text(BenQBackend::Text::scalerId, buffer); }
int GetDisplayFWVersion(char* buffer) { return backend()->text(BenQBackend::Text::firmware, buffer); }
int GetInputSourceIndex(int argument, int* index) { return backend()->inputSourceIndex(argument, index); }
int GetLUTInfo(std::uint8_t* buffer) { return backend()->lutInfo(buffer); }
int GetPictureAdjustment(int item, int* value) { return backend()->pictureAdjustment(item, value); }
int SetPictureAdjustment(int item, int value) { return backend()->setPictureAdjustment(item, value); }
int GetPresetMode(int* mode, int preset) { return backend()->presetMode(mode, preset); }
int GetPresetModeName(int mode, char* buffer) { return backend()->presetModeName(mode, buffer); }
int SetCalibModeIndex(int modeIndex) { return backend()->setCalibModeIndex(modeIndex); }
int SetCalibSettingInfo(int modeIndex, int value) { return backend()->setCalibSettingInfo(modeIndex, value); }
int SetUniformitySetting(int value) { return backend()->setUniformitySetting(value); }
int SetLinearPreGammaLUT(int modeIndex) { return backend()->setLinear(BenQBackend::Table::preGamma, modeIndex); }
int SetLinearPostGammaLUT(int modeIndex) { return backend()->setLinear(BenQBackend::Table::postGamma, modeIndex); }
int SetLinearCalibModeMatrix(int modeIndex) { return backend()->setLinear(BenQBackend::Table::matrix, modeIndex); }
int SetLinear3DGammaLUT(int modeIndex) { return backend()->setLinear(BenQBackend::Table::gamma3D, modeIndex); }
int SetCalibModePreGammaLUT(int page, int channel, ArrayByte bytes)
{
    // The page's bytes are not copied here, so they must stay in place until the call returns.
    return backend()->setCalibModePage(BenQBackend::Table::preGamma, page, channel, bytes);
}
int SetCalibModePostGammaLUT(int page, int channel, ArrayByte bytes)
{
    return backend()->setCalibModePage(BenQBackend::Table::postGamma, page, channel, bytes);
}
int SetCalibModeMatrix(const std::uint8_t* bytes) { return backend()->setCalibModeMatrix(bytes); }
int SetCalibModeToEEPROM() { return backend()->setCalibModeToEEPROM(); }

} // namespace orvane
