// The EIZO plug-in's part in a calibration: the SDK callbacks that keep the
// calibration in the monitor and the card's table linear, and the tuning
// from the display-parameter database.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/ApplicationServices.h"
#include "plugins/framework/EngineTypes.h"
#include "plugins/monitors/CalibrationRunState.h"
#include "plugins/monitors/eizo/EizoMonitor.h"

namespace orvane {

namespace {

// Logs both clearing lines and loads the linear ramp into the display's card.
void clearVideoLut(int displayIndex)
{
    logToFile("QA.log", "Eizo clearVideoLut: ID=%d\n", displayIndex);
    logToFile("QA.log", "clearVideoLut, ID=%d\n", displayIndex);
    resetVideoLUTToLinear(displayIndex);
}

int displayIndexOf(UUPluginMonitor_Eizo_LCD& monitor) { return monitor.displayIndex(); }

} // namespace

// Hands the calibrator plain functions that look up the current monitor when they are called, so
// the record carries no pointer to this object. In a run, the init hook sets brightness and linear
// tables, the completion hook saves the finished table, and the gamma hook keeps the card linear.
void UUPluginMonitor_Eizo_LCD::fillSDKCallbacks(qvlMonitorCallbacks& record)
{
    record.setFlagWord(1);
    record.flag88 = 1;
    record.init = eizoInitCallback;
    record.calibrationCompleted = eizoCalibrationCompletedCallback;
    record.applyGamma = eizoApplyGammaCallback;
    // The EIZO reports no progress of its own.
    record.progressFunctionCell = nullptr;
    record.progressContextCell = nullptr;
    record.channelEnds = eizoChannelEndsCallback;
    record.value120 = 5;
    record.value124 = 0.2f;
}

void eizoInitCallback(int displayIndex, int value, int, float)
{
    // Without a current monitor the hook returns before it changes the grid counts, the card or
    // the display.
    UUPluginMonitor_Eizo_LCD* monitor = currentEizoMonitor();
    if (!monitor) return;
    logToFile("QA.log", "INIT_callback id=%d\n", displayIndex);
    if (monitor->monitorParams) {
        monitor->monitorParams->displayIndex = displayIndex;
        monitor->monitorParams->deviceIndex = value;
    }
    // The EIZO's patch list: 33 greys (0 to 32), white at 33, the iteration from 34.
    setEngineGridCounts({33, 0, 32, 33, 34, 34});
    clearVideoLut(displayIndex);
    // Set before the ramp is built, because the allocation and the loop below take their size from
    // it.
    monitor->lutEntries = kEizoLutEntries;
    monitor->brightness.current = monitor->brightness.maximum;
    // A negative maximum is stored as 0; converted directly, -1 would become 4294967295.
    monitor->word(232) = std::uint32_t(std::max(0, monitor->brightness.maximum));
    EM_SetBrightness(monitor->device, monitor->brightness.maximum);
    eizoMonitorLog().print("UUPluginMonitor_Eizo_LCD::setLinearLUT entry=%d, maxvalue=%d\n", monitor->lutEntries,
                           monitor->lutMax);
    const int entries = monitor->lutEntries;
    // This function owns the table and frees it at the end. If the allocation fails, the
    // brightness and the card's ramp have already been set and only the monitor's table is left as
    // it was.
    LUTRecord* lut = allocLUTRecord(3, entries, 2, std::uint32_t(std::max(0, monitor->lutMax)));
    if (!lut) return;
    // The whole maximum decides: 256, 512 or 1024 are maxima too, only 0 is none.
    const long long maximum = monitor->lutMax;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < entries; ++i) {
            // Spreads the entries evenly from 0 to the maximum, rounding down: with 256 entries
            // and a maximum of 1023, entry 128 gets 513 and entry 255 gets 1023. With no maximum
            // the step is 256, so entry 255 gets 65280. The 64-bit product leaves room for large
            // maxima.
            const long long v = maximum != 0 ? i * maximum / (entries - 1) : i * 256LL;
            lut->words()[c * entries + i] = std::uint16_t(std::clamp(v, 0LL, 65535LL));
        }
    // Null in the first place means no video table: this ramp is meant for the monitor. The record
    // is freed right after the call.
    monitor->mSetLUTs(nullptr, lut);
    freeLUTRecord(lut);
}

void eizoApplyGammaCallback(int, float gamma)
{
    UUPluginMonitor_Eizo_LCD* monitor = currentEizoMonitor();
    if (!monitor) return;
    logToFile("QA.log", "APPLY_GAMMA_callback, gamma = %f\n", double(gamma));
    // The gamma is only logged. The card is set to linear again, since the calibration is held in
    // the monitor.
    clearVideoLut(displayIndexOf(*monitor));
}

void eizoCalibrationCompletedCallback(LUTRecord* videoLut, int)
{
    UUPluginMonitor_Eizo_LCD* monitor = currentEizoMonitor();
    if (!monitor || !calibratorExists()) return;
    logToFile("QA.log", "CALIBRATION_COMPLETED_callback\n");
    logToFile("QA.log", "CALIBRATION_COMPLETED_callback videoLut=%lx, current=%lx\n",
              static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(videoLut)),
              static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(monitor)));
    // The table of an earlier run is released first. Clearing the pointer means that a call
    // without a table leaves none saved.
    freeLUTRecord(monitor->savedVideoLUT);
    monitor->savedVideoLUT = nullptr;
    if (videoLut) {
        // The copy has to be taken before the caller's table is overwritten below, or the
        // calibration result would be lost.
        monitor->savedVideoLUT = allocLUTRecord(videoLut->channels, videoLut->entries, videoLut->entrySize,
                                                videoLut->reserved);
        // Negative counts become 0, as a conversion to size_t would turn them into huge lengths.
        // Three channels of 256 two-byte entries give 1536 bytes.
        const std::size_t bytes = std::size_t(std::max(0, videoLut->channels)) * std::size_t(std::max(0, videoLut->entries)) *
                                  std::size_t(std::max(0, videoLut->entrySize));
        if (monitor->savedVideoLUT && videoLut->data && bytes)
            std::memcpy(monitor->savedVideoLUT->data, videoLut->data, bytes);
        // The calibration lives in the monitor: the caller's table goes linear,
        // only where it is a whole 3 x 256 16-bit table.
        if (videoLut->data && videoLut->channels >= 3 && videoLut->entries >= kEizoLutEntries &&
            videoLut->entrySize == 2)
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < kEizoLutEntries; ++i)
                    videoLut->words()[c * videoLut->entries + i] = std::uint16_t(i * 257);
    }
    clearVideoLut(displayIndexOf(*monitor));
}

void eizoChannelEndsCallback(float* red, float* green, float* blue, bool* flag)
{
    // Full scale with the flag false is the answer when there is no monitor or no calibrator.
    float ends[3] = {1, 1, 1};
    bool known = false;
    UUPluginMonitor_Eizo_LCD* monitor = currentEizoMonitor();
    if (monitor && calibratorExists()) {
        // Scales the 16-bit end value to the range 0 to 1, so 65535 becomes 1.0.
        ends[0] = float(monitor->redEnd) / 65535.0f;
        ends[1] = float(monitor->greenEnd) / 65535.0f;
        ends[2] = float(monitor->blueEnd) / 65535.0f;
        known = true;
    }
    // The caller may pass null for a value it does not want.
    if (red) *red = ends[0];
    if (green) *green = ends[1];
    if (blue) *blue = ends[2];
    if (flag) *flag = known;
}

// ---- display parameters ------------------------------------------------------

void UUPluginMonitor_Eizo_LCD::applyDDCParams()
{
    // The null entry puts the gains back to their full range first, so limits from an earlier
    // match do not remain when neither the model nor "Default" is found.
    applyDDCParamsRecord(nullptr);
    std::optional<DDCParamsEntry> entry = findQuickDDCParamsMatch(modelName);
    if (!entry) entry = findQuickDDCParamsMatch("Default");
    if (entry) applyDDCParamsRecord(&*entry);
}

void UUPluginMonitor_Eizo_LCD::applyDDCParamsRecord(const DDCParamsEntry* entry)
{
    // Start and limit are spans above the minimum, not absolute values: a gain from 20 to 120 gets
    // 100. In the entry, -1 means that a value is not given and the present setting stays.
    for (Gain& g : gains) g.start = g.limit = g.maximum - g.minimum;
    if (!entry) return;
    if (entry->gainsInMonitor != -1) gainsInMonitor = entry->gainsInMonitor != 0;
    // The sense is reversed here: 1 in the entry means the table is in the monitor and clears the
    // "dont" flag, while another given value sets it. The next line works the same way.
    if (entry->luminanceLutInMonitor != -1) dontUseLut = entry->luminanceLutInMonitor != 1;
    if (entry->rgbLutsInMonitor != -1) dontUse3Lut = entry->rgbLutsInMonitor != 1;
    if (entry->delay != -1) ddcDelay = entry->delay;
    if (entry->delayBetweenBlocks != -1) ddcDelayBetweenBlocks = entry->delayBetweenBlocks;
    // A percentage of the brightness range in whole numbers: 50 percent of a range of 255 gives
    // 127.
    if (entry->brightnessMax != -1)
        brightness.start = (brightness.maximum - brightness.minimum) * entry->brightnessMax / 100;
    if (entry->gainStart != -1)
        for (Gain& g : gains) g.start = (g.maximum - g.minimum) * entry->gainStart / 100;
    // Has to follow the start value, because the limit caps it. With a range of 100, a start of 90
    // and an end of 80, the start is lowered to 80.
    if (entry->gainEnd != -1)
        for (Gain& g : gains) {
            g.limit = (g.maximum - g.minimum) * entry->gainEnd / 100;
            g.start = std::min(g.start, g.limit);
        }
}

int UUPluginMonitor_Eizo_LCD::writeDDCParamsFile(const DDCParamsEntry* entry)
{
    // No entry counts as success, and no file is written.
    if (!entry) return 0;
    std::string text = "# DDC parameters file generated from DDCParams.txt\n\nBEGIN DATA\n";
    const auto line = [&text](const char* key, int value) {
        // Values of -1 are left out of the file, matching their meaning of "not given" in
        // applyDDCParamsRecord.
        if (value == -1) return;
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%s %d\n", key, value);
        text += buffer;
    };
    line("DELAY", entry->delay);
    line("DELAY_BETWEEN_BLOCKS", entry->delayBetweenBlocks);
    line("BRIGHTNESS_MAX", entry->brightnessMax);
    line("GAIN_START", entry->gainStart);
    line("GAIN_END", entry->gainEnd);
    line("GAINS_IN_MONITOR", entry->gainsInMonitor);
    line("LUMINANCE_LUT_IN_MONITOR", entry->luminanceLutInMonitor);
    line("RGB_LUTS_IN_MONITOR", entry->rgbLutsInMonitor);
    line("x_d50_just", entry->d50Adjust[0]);
    line("x_d50_just", entry->d50Adjust[1]);
    text += "END DATA\n";
    // Line ends as written: nobody but us reads the file.
    const bool written = ApplicationServices::writeBinaryFile(
        ddcParamsPath, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return written ? 0 : 1;
}

} // namespace orvane
