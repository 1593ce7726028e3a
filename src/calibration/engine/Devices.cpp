#include "calibration/engine/Devices.h"

#include "calibration/engine/ProfileMath.h"

namespace orvane {

videoLutRecord* newVideoLutRecord(std::int32_t channels, std::int32_t entries, std::int32_t entrySize,
                                  std::uint32_t reserved)
{
    if (channels < 0 || entries < 0 || entrySize < 0) return nullptr;
    auto* record = static_cast<videoLutRecord*>(globalAllocZeroed(sizeof(videoLutRecord)));
    if (!record) return nullptr;
    const std::size_t bytes = std::size_t(channels) * std::size_t(entries) * std::size_t(entrySize);
    record->data = globalAllocZeroed(bytes ? bytes : 1);
    if (!record->data) {
        globalFreeBlock(record);
        return nullptr;
    }
    record->channels = channels;
    record->entries = entries;
    record->entrySize = entrySize;
    record->reserved = reserved;
    return record;
}

void freeVideoLutRecord(videoLutRecord* record)
{
    if (!record) return;
    globalFreeBlock(record->data);
    globalFreeBlock(record);
}

bool UUPluginMonitor::hasFeature(int) const { return false; }
std::string UUPluginMonitor::name() const { return {}; }
int UUPluginMonitor::settings(MonitorSettings*) { return 0; }
int UUPluginMonitor::mCalcSetLUTs(ToneCurve* const[3], ToneCurve*, videoLutRecord**, videoLutRecord**, std::int16_t)
{
    return 0;
}
int UUPluginMonitor::setBrightness(float) { return 0; }
// 7001: not implemented, so the engine keeps its own estimate.
int UUPluginMonitor::relativeLevels(float[3], float*, int*) { return 7001; }
int UUPluginMonitor::mCalibrationStart(std::int16_t) { return 0; }
int UUPluginMonitor::brightnessStep() { return 0; }
int UUPluginMonitor::contrastStep() { return 0; }
int UUPluginMonitor::gainsStep() { return 0; }
int UUPluginMonitor::setBrightnessAndGains(float, float, float, float) { return 0; }
int UUPluginMonitor::getGains(float[3]) { return 0; }
int UUPluginMonitor::getGainsAndLevels(float[3], float*, float*) { return 0; }
int UUPluginMonitor::setBrightnessGains(const MonitorSettings*, int) { return 0; }
int UUPluginMonitor::mSetVideoLUT(const videoLutRecord*, const videoLutRecord*) { return 0; }
int UUPluginMonitor::mGetLUT(videoLutRecord*) { return 0; }
int UUPluginMonitor::factoryReset(int) { return 0; }
void UUPluginMonitor::setHardwareCalibration(bool) {}
std::string UUPluginMonitor::serialText() const { return {}; }

bool UUPluginInstrument::hasFeature(int) const { return false; }

} // namespace orvane
