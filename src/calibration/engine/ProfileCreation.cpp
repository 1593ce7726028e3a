// The hand-over of a calibration into its record and the creation of the
// display profile from the measured primaries, white and black and the
// tone target.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "calibration/engine/DisplayProfileWriter.h"
#include "calibration/engine/MonCalib.h"
#include "calibration/engine/ProfileMath.h"
#include "calibration/engine/ProfileTables.h"
#include "calibration/engine/detail/EngineDebug.h"
#include "colour/Colorimetry.h"
#include "foundation/Folders.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {

namespace {

// Copies the chosen parts into the set and leaves the other part as it was. Counts are clamped to
// the arrays' sizes, so surplus points are dropped.
void writeCurves(CurveSet& set, const ToneCurve& grey, ToneCurve* const channels[3], bool greyPart, bool channelPart)
{
    if (greyPart) {
        const int n = std::clamp<int>(grey.pointCount, 0, kCurveSetGreyPoints);
        set.greyCount = std::int16_t(n);
        for (int i = 0; i < n; ++i) {
            set.greyIn[i] = grey.pointX[i];
            set.greyOut[i] = grey.pointY[i];
        }
    }
    if (channelPart) {
        // The first channel's count is used for the three channels, so they must have the same
        // number of points.
        const int n = std::clamp<int>(channels[0]->pointCount, 0, kCurveSetChannelPoints);
        set.channelCount = std::int16_t(n);
        for (int c = 0; c < 3; ++c) {
            set.channelGamma[c] = channels[c]->gamma;
            for (int i = 0; i < n; ++i) {
                set.channelIn[c][i] = channels[c]->pointX[i];
                set.channelOut[c][i] = channels[c]->pointY[i];
            }
        }
    }
}

// Frees what the profile creation made, on every way out.
struct CreationScope {
    // The matrices are raw pointers and are freed in the destructor; the other members release
    // themselves afterwards. Entries stay null until the allocation loop reaches them, so an early
    // return passes null to freeMatrix.
    std::unique_ptr<ToneCurve> curves[3];
    std::unique_ptr<DisplayModel> model;
    std::unique_ptr<displayProfileWriter> writer;
    Matrix* matrices[11] = {};
    ~CreationScope()
    {
        for (Matrix*& m : matrices) freeMatrix(m);
        engineDebug("mCreateProfile done\n");
    }
};

// The inverse here has five decimals and the one in PrimariesAdaptation.cpp seven, so the two
// adaptations can differ in the last digits.
const double kBradford[3][3] = {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
const double kBradfordInverse[3][3] = {
    {0.98699, -0.14705, 0.15996}, {0.43231, 0.51836, 0.04929}, {-0.00853, 0.04004, 0.96849}};

} // namespace

// Fills the curves twice on purpose: once so that the block is complete when the plug-in gets it,
// and again afterwards for the parts that the plug-in does not keep. The record already holds the
// new white, gamma and origins if the plug-in then fails.
std::int16_t MonCalib::mFillCalibrationRecord(DisplayControlRecord* block, calibrationRecord* record)
{
    ToneCurve* const channels[3] = {fMonCurves[0].get(), fMonCurves[1].get(), fMonCurves[2].get()};
    writeCurves(block->curves, *fGreyCurve, channels, true, true);
    // Keeps the luminance Y and recomputes X and Z from the chromaticity in fConversionWhite.
    xyY2XYZ(fConversionWhite[0], fConversionWhite[1], fWhiteXYZ[1], &fWhiteXYZ[0], &fWhiteXYZ[1], &fWhiteXYZ[2]);
    record->whiteAfterCalibX = fWhiteXYZ[0];
    record->whiteAfterCalibY = fWhiteXYZ[1];
    record->whiteAfterCalibZ = fWhiteXYZ[2];
    record->whiteGammaValue = fGamma;
    float* origins[3] = {&record->whiteOriginR, &record->whiteOriginG, &record->whiteOriginB};
    for (int c = 0; c < 3; ++c) {
        // The origin is yHigh if it lies below 100, otherwise the curve's last output. The maximum
        // with 0 keeps the index valid for a curve without points.
        const ToneCurve& curve = *channels[c];
        *origins[c] = curve.yHigh < 100.0f ? curve.yHigh : curve.pointY[std::max(0, curve.pointCount - 1)];
    }
    // Without a plug-in there is nobody to keep a part, so the curves written above stand.
    if (!fMonitorPlugin) return 0;
    const std::string name = fMonitorPlugin->data ? fMonitorPlugin->data->name : "";
    std::snprintf(record->monitorPlugin, sizeof record->monitorPlugin, "%s", name.c_str());
    if (const int code = fMonitorPlugin->getCurrentValues(block); code != 0) return std::int16_t(code);
    // Read after getCurrentValues, since that call receives the block and may change it.
    const std::uint32_t flags = block->flags();
    // Two ways to a grey reset: bit 0x4 without 0x800, or bit 0x8. Flags of 0x4 reset the grey
    // curve and write the channels, 0x8 resets both, 0x1008 resets the grey curve only, and 0x804
    // writes both.
    if ((flags & 0x804) == 4 || (flags & 0x8) != 0) {
        // The plug-in keeps the grey part: the engine's grey curve starts again.
        if (const std::int16_t code = mResetGreyCurve(); code != 0) return code;
    } else {
        writeCurves(block->curves, *fGreyCurve, channels, true, false);
    }
    if ((flags & 0x1008) == 8) {
        // Each curve is replaced only once its successor is initialised. If a later one fails, the
        // earlier ones have already been exchanged.
        for (auto& curve : fMonCurves) {
            std::int16_t status = 0;
            auto fresh = std::make_unique<ToneCurve>();
            fresh->init(0, fGamma, 256, 255, &status);
            if (status != 0) return status;
            curve = std::move(fresh);
        }
    } else {
        writeCurves(block->curves, *fGreyCurve, channels, false, true);
    }
    return 0;
}

// Collects the whole profile in spec and writes it at the end. The order matters: scaled
// primaries, writer, tone curves, forward matrix, device-to-PCS tables, inversion, PCS-to-device
// tables, record, file. Members are changed on the way, among them the primaries, the white and,
// in lightness mode, the gamma, and an error return does not restore them.
std::int16_t MonCalib::mCreateProfile(const char* path, std::uint32_t creator, const char* copyright,
                                      const DisplayControlRecord* block, calibrationRecord* record, std::int16_t flags,
                                      const char* alternateName)
{
    // The host may supply its own primaries and white. It gets the current white target and its
    // answer is used only if it returns true; the chromaticities are then recomputed to match the
    // XYZ values.
    if (fPrimariesCallback) {
        PrimariesRecord host;
        host.whitex = fWhiteTarget[0];
        host.whitey = fWhiteTarget[1];
        if (fPrimariesCallback(nullptr, &host)) {
            float* into[3] = {fRedXYZ, fGreenXYZ, fBlueXYZ};
            const float* from[3] = {host.red, host.green, host.blue};
            for (int c = 0; c < 3; ++c) {
                std::copy(from[c], from[c] + 3, into[c]);
                float Y;
                XYZ2xyY(from[c][0], from[c][1], from[c][2], &fPrimaries[c][0], &fPrimaries[c][1], &Y);
            }
            fWhiteTarget[0] = host.whitex;
            fWhiteTarget[1] = host.whitey;
        }
    }
    // Set before the check below, so the gamma stays at 1 even when the profile is refused.
    if (fLightnessMode) fGamma = 1.0f;
    if (!fProfileEnabled) return engineCode::refused;

    profileSpec spec; // outlives the scope: the writer releases into it
    CreationScope scope;
    std::int16_t code = 0;
    for (auto& curve : scope.curves) {
        curve = std::make_unique<ToneCurve>();
        // The 4096 entries match the 16-bit B2A0 input table, which is copied from the curve in
        // one piece.
        curve->init(2, fGamma, 4096, 65535, &code);
        if (code != 0) return code;
    }
    scope.model = std::make_unique<DisplayModel>(1, &code);
    if (code != 0) return code;

    const bool lab = (flags & profileFlag::labPCS) != 0;
    const bool d50 = (flags & profileFlag::adaptToD50) != 0;
    // Affects the name inside the profile only; the file is still written to path.
    std::snprintf(spec.name, sizeof spec.name, "%s", alternateName ? alternateName : (path ? path : ""));
    spec.colourSpace = kSigRgbSpace;
    spec.pcs = lab ? kSigLabSpace : kSigXyzSpace;
    // Must be copied here, because primariesToMatrix overwrites fWhiteXYZ further down. The record
    // takes its white after calibration from this copy.
    std::copy(fWhiteXYZ, fWhiteXYZ + 3, spec.white);
    for (int c = 0; c < 3; ++c) spec.black[c] = fBlackXYZ[c] / 100.0f;
    spec.A2B0.type = spec.B2A0.type = (flags & profileFlag::eightBit) ? kSigMft1 : kSigMft2;
    spec.hasA2B1 = fRelativeBlack;
    float* primaries[3] = {fRedXYZ, fGreenXYZ, fBlueXYZ};
    float whiteAt100[3];
    xyY2XYZ(fWhiteTarget[0], fWhiteTarget[1], 100.0f, &whiteAt100[0], &whiteAt100[1], &whiteAt100[2]);
    // Scales each XYZ component so that the primaries add up to the white at Y = 100. This changes
    // the members, but a second run with the same white finds the sums already right and scales by
    // about 1.
    for (int k = 0; k < 3; ++k) {
        const float sum = fRedXYZ[k] + fGreenXYZ[k] + fBlueXYZ[k];
        // Unmeasured primaries leave their scale alone instead of dividing by 0.
        const float scale = sum != 0.0f && std::isfinite(sum) ? whiteAt100[k] / sum : 1.0f;
        for (float* p : primaries) p[k] *= scale;
    }
    // Points into spec, so the D50 step can later replace the colorants through the same array.
    float* colorants[3] = {spec.red, spec.green, spec.blue};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) colorants[c][k] = primaries[c][k] / 100.0f;

    // The table types and hasA2B1 are set before this, as the writer is constructed over spec; the
    // code below indexes the tables without sizing them.
    scope.writer = std::make_unique<displayProfileWriter>(spec, &code);
    if (code != 0) return code;
    displayProfileWriter& writer = *scope.writer;

    // mStorePatchMeasurement writes this file after the last grid patch. If it cannot be read, the
    // profile is made without it, whereas a failed lookup table ends the creation.
    if (writer.loadMeasurementText(getTempFolder("MonData.CIE", true)) != 0) engineDebug("Error Reading MonData.CIE...\n");
    if (fVideoLUT && writer.setVideoLut(fVideoLUT, true) != 0) {
        engineDebug("Error setting Video LUTs...\n");
        return engineCode::outOfMemory;
    }
    if (fMonitorLUT && writer.setVideoLut(fMonitorLUT, false) != 0) {
        engineDebug("Error setting Monitor LUTs...\n");
        return engineCode::outOfMemory;
    }

    if (fLightnessMode) {
        for (int c = 0; c < 3; ++c) {
            spec.toneCounts[c] = 256;
            for (int j = 0; j < 256; ++j) {
                // Inverts the CIE lightness formula: cubic from L = 8 upwards, linear below. Entry
                // 255 gives L = 100 and 65535, entry 128 gives L of about 50.2 and a Y near 0.186.
                // The clamp catches a rounding error below 0 at entry 0.
                const float L = 100.0f * float(j) / 255.0f;
                const float f = (L + 16.0f) / 116.0f;
                const float Y = f >= 0.20689656f ? f * f * f : (f - 0.13793103f) * 0.12841855f;
                spec.toneTables[std::size_t(c)][std::size_t(j)] = std::uint16_t(std::clamp(65535.0f * Y, 0.0f, 65535.0f));
            }
        }
    } else if (isSrgbGamma(fGamma)) {
        // The sRGB curve itself: a 2.222 power would misdescribe the display near black.
        for (int c = 0; c < 3; ++c) {
            spec.toneCounts[c] = 256;
            for (int j = 0; j < 256; ++j)
                spec.toneTables[std::size_t(c)][std::size_t(j)] =
                    std::uint16_t(std::lround(65535.0 * double(srgbDecode(float(j) / 255.0f))));
        }
        engineDebug("TRC using gamma in=%f\n", fGamma);
    } else {
        for (int c = 0; c < 3; ++c) {
            // A count of 1 means that the entry is the gamma in thousandths, not a sample of a
            // curve: 2.2 becomes 2200.
            spec.toneCounts[c] = 1;
            // Rounded: 1.8 is 1800, not the 1799 a truncation of 1.8f gives.
            spec.toneTables[std::size_t(c)][0] = std::uint16_t(std::clamp(std::lround(fGamma * 1000.0), 0L, 65535L));
        }
        engineDebug("TRC using gamma in=%f\n", fGamma);
    }

    // Gives the A2B1 table straight input curves from 0 to full scale, so they leave the device
    // values unchanged apart from rounding.
    if (fRelativeBlack) {
        lutSpec& t = spec.A2B1;
        const int n = t.inputEntries();
        const float step = t.eightBit() ? 0.39215687f : 100.0f / float(n - 1);
        for (int c = 0; c < t.inputChannels; ++c)
            for (int j = 0; j < n; ++j) {
                const float o = float(j) * step;
                t.inputTables[std::size_t(c)][std::size_t(j)] =
                    std::uint16_t(t.eightBit() ? o * 2.55f : o * 655.35f);
            }
    }
    // Straight input curves for B2A0, made by building with a gamma of 1. There are three curves
    // in the scope, so inputChannels must not exceed 3.
    for (int c = 0; c < spec.B2A0.inputChannels; ++c) {
        ToneCurve& curve = *scope.curves[c];
        curve.gamma = 1.0f;
        curve.build();
        std::vector<std::uint16_t>& table = spec.B2A0.inputTables[std::size_t(c)];
        // Takes every sixteenth entry, the last being 16 * 255 = 4080 of 4096. Dividing by 257
        // maps 65535 to 255.
        if (spec.B2A0.eightBit())
            for (int j = 0; j < 256; ++j) table[std::size_t(j)] = std::uint16_t(curve.wordTable[16 * j] / 257);
        else
            table.assign(curve.wordTable.get(), curve.wordTable.get() + 4096);
    }

    for (Matrix*& m : scope.matrices) {
        m = newMatrix(3, 3, &code);
        if (code != 0) return engineCode::outOfMemory;
    }
    Matrix& P = *scope.matrices[0];
    Matrix& adaptation = *scope.matrices[1];
    Matrix& work = *scope.matrices[2];
    Matrix& bradford = *scope.matrices[3];
    Matrix& bradfordInverse = *scope.matrices[4];
    Matrix& pCopy = *scope.matrices[5];
    float columns[9];
    // Uses the chromaticities in fPrimaries, not the XYZ values scaled above, and writes the white
    // into fWhiteXYZ. Everything below works with that white.
    primariesToMatrix(fPrimaries, fWhiteTarget[0], fWhiteTarget[1], columns, fWhiteXYZ);
    // columns holds one primary after another; P has them as columns, with X, Y and Z as rows.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) P[k][c] = columns[3 * c + k];

    // The identity stays in place when no adaptation to D50 is asked for.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) spec.adaptationMatrix[3 * i + j] = i == j ? 1.0f : 0.0f;
    if (d50) {
        const double D50[3] = {0.9642, 1.0, 0.8249};
        const double W[3] = {fWhiteXYZ[0] / 100.0, fWhiteXYZ[1] / 100.0, fWhiteXYZ[2] / 100.0};
        double ratio[3];
        for (int i = 0; i < 3; ++i) {
            double d = 0, w = 0;
            for (int k = 0; k < 3; ++k) {
                d += kBradford[i][k] * D50[k];
                w += kBradford[i][k] * W[k];
            }
            // Ratio of the cone responses of D50 to those of the display white. A white equal to
            // D50 gives 1 three times and leaves the colours nearly unchanged.
            ratio[i] = d / w;
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                bradford[i][j] = kBradford[i][j];
                bradfordInverse[i][j] = kBradfordInverse[i][j];
                work[i][j] = i == j ? ratio[i] : 0.0;
            }
        multiplyMatrices(work, 3, bradford, 3, adaptation, 3);
        // Completes inverse * ratios * Bradford. The adaptation matrix is operand and result at
        // once, as P is below, so multiplyMatrices must allow that.
        multiplyMatrices(bradfordInverse, 3, adaptation, 3, adaptation, 3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) spec.adaptationMatrix[3 * i + j] = float(adaptation[i][j]);
        multiplyMatrices(adaptation, 3, P, 3, P, 3);
        // The colorants have to follow the adapted matrix, or they would disagree with the tables
        // built from it.
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) colorants[c][k] = float(P[k][c]);
    }

    // These tables need the forward matrix, so they are filled before fit turns P into its
    // inverse.
    fillDeviceToPCSTable(spec.A2B0, fGamma, P, fWhiteXYZ, d50, fLightnessMode, spec.pcs);
    if (spec.hasA2B1) fillDeviceToPCSTable(spec.A2B1, fGamma, P, fWhiteXYZ, d50, fLightnessMode, spec.pcs);
    if ((flags & profileFlag::blackInputCurve) && !fLightnessMode)
        if (const std::int16_t e = writer.shapeBlackInputCurve(fBlackXYZ, fWhiteXYZ); e != 0) return e;

    // The gamut table needs both directions, so the forward matrix is saved first. pInverse is
    // just another name for P: after fit, P must not be read as the forward matrix.
    copyMatrix(P, pCopy);
    Matrix& pInverse = P;
    if (const std::int16_t e = scope.model->fit(pInverse); e != 0) return e;
    // ICC encodes an XYZ value of 1.0 as 0x8000, about half of the 16-bit range, hence the factor
    // 2. Lab takes the inverse unchanged.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            spec.inverseMatrix[3 * i + j] = float(pInverse[i][j] * (spec.pcs == kSigXyzSpace ? 2.0 : 1.0));

    // With Lab the display model fills the B2A table and must get its coefficients first; a
    // negative gain tells it about lightness mode. With XYZ the table comes from the inverse
    // matrix and the gamma, and only there does the gamutCheck flag count.
    if (spec.pcs == kSigLabSpace) {
        const float gain = fLightnessMode ? -1.0f : 1.0f;
        const float gains[8] = {gain, gain, gain, gain, gain, gain, gain, gain};
        scope.model->setCoefficients(pInverse, gains);
        if (const std::int16_t e = scope.model->fillB2AWithHueSectors(spec.B2A0, fWhiteXYZ, spec.pcs, kSigRgbSpace);
            e != 0)
            return e;
        fillGamutTable(spec.gamut, pCopy, pInverse, fWhiteXYZ, d50, fLightnessMode);
    } else {
        fillGamutTable(spec.gamut, pCopy, pInverse, fWhiteXYZ, d50, fLightnessMode);
        fillPCSToDeviceTable(spec.B2A0, fGamma, pInverse, (flags & profileFlag::gamutCheck) != 0, fLightnessMode);
    }

    // The values before calibration come from the measuring steps: fWhiteBefore is still -1 if no
    // white was stored, and fLastGreyXYZ is the black at the end of the ramp.
    if (record) {
        record->whiteBeforeCalibX = fWhiteBefore[0];
        record->whiteBeforeCalibY = fWhiteBefore[1];
        record->whiteBeforeCalibZ = fWhiteBefore[2];
        record->whiteAfterCalibX = spec.white[0];
        record->whiteAfterCalibY = spec.white[1];
        record->whiteAfterCalibZ = spec.white[2];
        record->blackBeforeCalibX = fLastGreyXYZ[0];
        record->blackBeforeCalibY = fLastGreyXYZ[1];
        record->blackBeforeCalibZ = fLastGreyXYZ[2];
        record->blackAfterCalibX = fBlackXYZ[0];
        record->blackAfterCalibY = fBlackXYZ[1];
        record->blackAfterCalibZ = fBlackXYZ[2];
        record->dateTime = 0;
        char* text = nullptr;
        std::int32_t length = 0;
        // The text is released with free, so writeCalibrationRecord must allocate it to match. If
        // that call fails, the profile is written without the calibration text.
        if (writeCalibrationRecord(*record, &text, &length) == 0) {
            writer.setCalibrationText(text, length);
            std::free(text);
        }
    }

    // Has to be set before write. A failed write is logged and its code returned, while the record
    // is already filled in.
    writer.primariesCallback = fPrimariesCallback;
    code = writer.write(path ? path : "", creator, copyright, (flags & profileFlag::matrixOnly) != 0, block,
                        (flags & profileFlag::version4) != 0);
    if (code != 0) engineDebug("Error writing profile: %s\n", path ? path : "");
    return code;
}

} // namespace orvane
