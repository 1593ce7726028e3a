// The tables the page and the dialogs show of the current display: the
// engine's calibration LUT, the display's hardware LUT, the rows of the
// last validation; the validation's gamut targets and the virtual sensor's
// next reading.
#include <cmath>

#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/RunEngine.h"
#include "colour/Colorimetry.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/instruments/SpecialSensors.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {
namespace {

calEngine* engineOf(qvlDisplaySession* session)
{
    return session && session->engine ? session->engine->engine() : nullptr;
}

/// The record as lutToTable reads it; false for a table of other than
/// 16-bit entries, which lutToTable would read past its end.
bool asLutRecord(const LUTRecord* lut, qvlLutRecord& out)
{
    if (!lut || (lut->data && lut->entrySize != 2)) return false;
    out.channels = lut->channels;
    out.entries = lut->entries;
    out.stride = 2;
    out.maximum = std::int32_t(std::min<std::uint32_t>(lut->reserved, 0x7fffffff));
    out.data = lut->words();
    return true;
}

/// The target of a pure primary patch: 0 red, 1 green, 2 blue, else -1.
int primaryIndex(std::int32_t r, std::int32_t g, std::int32_t b)
{
    if (r == 255 && g == 0 && b == 0) return 0;
    if (r == 0 && g == 255 && b == 0) return 1;
    if (r == 0 && g == 0 && b == 255) return 2;
    return -1;
}

std::int32_t truncated(float value)
{
    if (!std::isfinite(value)) return 0;
    return std::int32_t(std::clamp(std::trunc(value), -2147483648.0f, 2147483520.0f));
}

} // namespace

std::vector<qvlGamutRow> gamutRowsOf(const qvlResultEntry* entries, std::size_t count,
                                     const std::vector<qvlLabTriple>& targets)
{
    std::vector<qvlGamutRow> rows(entries ? count : 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const qvlResultEntry& e = entries[i];
        qvlGamutRow& row = rows[i];
        row.r = truncated(e.displayed[0]);
        row.g = truncated(e.displayed[1]);
        row.b = truncated(e.displayed[2]);
        std::copy(e.targetLab, e.targetLab + 3, row.targetLab.begin());
        std::copy(e.lab, e.lab + 3, row.measuredLab.begin());
        row.deltaE = float(e.deltaE);
        const int primary = primaryIndex(row.r, row.g, row.b);
        if (primary >= 0 && targets.size() >= 3) {
            row.targetLab = targets[std::size_t(primary)];
            row.deltaE = deltaE2000(row.targetLab[0], row.targetLab[1], row.targetLab[2], row.measuredLab[0],
                                    row.measuredLab[1], row.measuredLab[2]);
        }
        XYZ2xyY(e.xyz[0], e.xyz[1], e.xyz[2], &row.xyY[0], &row.xyY[1], &row.xyY[2]);
    }
    return rows;
}

std::vector<qvlLutRow> QVLCalibratorPrivate::calibrationLutTable()
{
    qvlDisplaySession* session = currentDisplaySession();
    if (!engineOf(session)) return {};
    // A display not calibrated in this run shows the table of its profile.
    if (!engineOf(session)->fVideoLUT) (void)session->loadCurrentSystemProfile();
    qvlLutRecord record;
    if (!engineOf(session) || !asLutRecord(engineOf(session)->fVideoLUT, record)) return {};
    return takeLut(record);
}

std::vector<qvlLutRow> QVLCalibratorPrivate::monitorLutTable()
{
    qvlDisplaySession* session = currentDisplaySession();
    calEngine* engine = engineOf(session);
    if (!engine || engine->fNoHardwareLUT || !session->monitorPlugin) return {};
    UUPluginMonitor* plugin = session->monitorPlugin;
    float gains[3] = {1, 1, 1};
    float brightness = 1, contrast = 1;
    // Read as the page's table always was; the rows show the LUT unscaled.
    (void)plugin->getCurrentNormValues(gains, &brightness, &contrast);
    if (!plugin->hasFeature(monitorFeature::threeVideoLuts)) return {};
    qvlLutRecord record;
    if (!asLutRecord(engine->fMonitorLUT, record)) return {};
    return takeLut(record);
}

const std::vector<qvlGamutRow>* QVLCalibratorPrivate::gamutResultRows(bool reload)
{
    qvlDisplaySession* session = currentDisplaySession();
    if (!session) return nullptr;
    if (reload && !session->readValidationResults(session->validationResults)) return nullptr;
    const validationResultSet& results = session->validationResults;
    myGamutRows = gamutRowsOf(results.entries.data(), std::min<std::size_t>(results.count, results.entries.size()),
                              myGamutTargets);
    myValidationBlack = results.blackPoint;
    return &myGamutRows;
}

void QVLCalibratorPrivate::setGamutTargetType4Validation(const std::vector<qvlLabTriple>& targets)
{
    myGamutTargets = targets;
}

std::array<float, 3> QVLCalibratorPrivate::nextVirtualReading()
{
    const std::array<float, 3> colour = currentPatchColour();
    return takeVirtualReadingFor(colour[0], colour[1], colour[2]);
}

} // namespace orvane
