/*
 * Scores the engine's proof readings against the display's profile and fills the result record.
 * The first reading gives the white the others are scaled to, the profile statistics give the
 * primaries' targets, and each reading then gets its target Lab and deltaE in place. A set of four
 * custom targets overrides the primaries after that. The readings are copied into the record last,
 * once black may have been dropped from the list.
 */
#include "calibration/run/LocalValidation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/engine/PrimariesAdaptation.h"
#include "calibration/run/DisplaySession.h"
#include "calibration/run/RunEngine.h"
#include "colour/Colorimetry.h"
#include "foundation/NamedLogger.h"

namespace orvane {
namespace {

bool shows(const qvlResultEntry& e, std::uint16_t r, std::uint16_t g, std::uint16_t b)
{
    // Compared as unsigned 16-bit values, so full drive matches 65535 even where an entry's field
    // is signed.
    return std::uint16_t(e.rgb[0]) == r && std::uint16_t(e.rgb[1]) == g && std::uint16_t(e.rgb[2]) == b;
}
bool isBlack(const qvlResultEntry& e) { return shows(e, 0, 0, 0); }
bool isRed(const qvlResultEntry& e) { return shows(e, 65535, 0, 0); }
bool isGreen(const qvlResultEntry& e) { return shows(e, 0, 65535, 0); }
bool isBlue(const qvlResultEntry& e) { return shows(e, 0, 0, 65535); }
bool isNeutral(const qvlResultEntry& e) { return e.rgb[0] == e.rgb[1] && e.rgb[1] == e.rgb[2]; }

void setTarget(qvlResultEntry& e, const float lab[3])
{
    // The deltaE is taken from e.lab as it stands, so the measured Lab has to be final before this
    // is called.
    std::copy(lab, lab + 3, e.targetLab);
    e.deltaE = deltaE2000(e.targetLab[0], e.targetLab[1], e.targetLab[2], e.lab[0], e.lab[1], e.lab[2]);
}

/// The Lab of a profile colorant (white Y = 1) against the measured white.
void colorantTarget(qvlResultEntry& e, const float colorant[3], const float white[3])
{
    // The white passed in has Y = 100, so a colorant value of 0.2 has to become 20 first.
    const float xyz[3] = {colorant[0] * 100.0f, colorant[1] * 100.0f, colorant[2] * 100.0f};
    float lab[3];
    XYZ2Lab(xyz, lab, white);
    setTarget(e, lab);
}

} // namespace

std::int16_t computeLocalValidation(Display_Calibrator& engine, const std::vector<LabTarget>& customTargets,
                                    qvlResultRecord& statistics)
{
    const myLogger log = detail::namedLogger("qvl_display");
    calibrationRecord& engineRecord = engine.record();
    const float gamma = engineRecord.whiteGammaValue;
    // With a gamma of 1 or less the neutral targets come from scaleLightness alone. After a failed
    // profile read any gamma above 0 is enough.
    bool gammaModel = gamma > 1;
    std::memset(&statistics, 0, sizeof statistics);
    qvlResultEntry* readings = engine.proofReadings;
    // Bounds every loop below, and the copy into statistics.entries, to at most 32 readings
    // whatever count the engine holds.
    int count = std::clamp(engine.proofCount, 0, 32);

    // Without a usable white reading the Lab values are taken against D50, so they stay finite.
    float Wn[3] = {96.42f, 100.0f, 82.49f};
    const float whiteY = count > 0 ? readings[0].xyz[1] : 0.0f;
    if (whiteY > 0)
        for (int c = 0; c < 3; ++c) Wn[c] = readings[0].xyz[c] * 100.0f / whiteY;

    log.print("$$$$$ calling DoCollectProfStats\n");
    ProfileStats stats;
    const std::int16_t code = engine.DoCollectProfStats(&stats);
    // A failed profile read does not end the work: the readings are still scored, and the code
    // goes back to the caller at the end.
    if (code != 0 || !stats.recordLoaded) {
        log.print("$$$$$ DoCollectProfStats failed, err=%d, isICS=&d\n", code);
        gammaModel = gamma > 0;
    }
    const calibrationRecord& C = stats.record;
    const float* Wp = stats.white;
    log.print("$$$$$ DoCollectProfStats whiteXYZ_fromProfile=%f,%f,%f\n", double(Wp[0]), double(Wp[1]), double(Wp[2]));
    log.print("$$$$$ DoCollectProfStats rXYZ=%f,%f,%f\n", double(stats.red[0]), double(stats.red[1]),
              double(stats.red[2]));
    log.print("CHECK BLACK\n");

    float black[3] = {0, 0, 0};
    // If several readings are black the last one is used; with none, black stays at zero.
    for (int i = 0; i < count; ++i)
        if (isBlack(readings[i])) {
            std::copy(readings[i].xyz, readings[i].xyz + 3, black);
            log.print("WE HAVE BLACK %f %f %f\n", double(black[0]), double(black[1]), double(black[2]));
        }
    std::copy(black, black + 3, statistics.blackXYZ);
    // On the scale of the normalised white, as the targets are.
    const float blackY = whiteY > 0 ? black[1] * 100.0f / whiteY : 0.0f;

    // Stays 0 unless the record asks for a relative black. X and Z below only receive the
    // conversion's other results.
    float relativeBlackY = 0;
    if (C.blackDoRelative) {
        float X = 0, Z = 0;
        const float Y = C.blackTargetY > 0 ? C.blackTargetY : C.blackAfterCalibY;
        xyY2XYZ(C.blackTargetx, C.blackTargety, Y, &X, &relativeBlackY, &Z);
    }

    const bool fourTargets = customTargets.size() == 4;
    for (int i = 0; i < count; ++i) {
        qvlResultEntry& e = readings[i];
        if (isRed(e)) {
            // Green and blue follow red in the proof list; without them red
            // keeps its own measured Lab.
            if (i + 2 < count) {
                float p[3][3];
                for (int k = 0; k < 3; ++k) std::copy(readings[i + k].xyz, readings[i + k].xyz + 3, p[k]);
                log.print("$$$$$ redXYZ=%f,%f,%f\n", double(p[0][0]), double(p[0][1]), double(p[0][2]));
                for (int c = 0; c < 3; ++c) {
                    // Scales X, Y and Z separately so that the three primaries add up to the
                    // white. Luminances of 40, 140 and 20 against Wn[1] = 100 become 20, 70 and
                    // 10. A component whose sum is not above 0 stays as measured, which avoids the
                    // division by zero.
                    const float sum = p[0][c] + p[1][c] + p[2][c];
                    if (sum > 0)
                        for (auto& primary : p) primary[c] *= Wn[c] / sum;
                }
                log.print("Validation Target size=%d\n", int(customTargets.size()));
                // Any custom target, not just a full set of four, leaves the primaries unadapted.
                if (customTargets.empty() && C.whiteColTempCode != 1) {
                    float kept[3][3];
                    // The adaptation works on p in place, after the division by 100. Restoring
                    // this copy on failure undoes both.
                    std::memcpy(kept, p, sizeof p);
                    for (auto& primary : p)
                        for (float& v : primary) v /= 100.0f;
                    // The adaptation takes its white at Y = 100; the profile's is in cd/m2.
                    float white[3] = {Wp[0], Wp[1], Wp[2]};
                    // A profile white with Y = 250 is multiplied by 0.4.
                    if (Wp[1] > 0)
                        for (float& v : white) v *= 100.0f / Wp[1];
                    matrix3x3 adaptation;
                    if (adaptation.adaptPrimaries(p[0], p[1], p[2], white, black) == 0) {
                        for (auto& primary : p)
                            for (float& v : primary) v *= 100.0f;
                    } else {
                        std::memcpy(p, kept, sizeof p); // not adapted, as measured
                    }
                }
                log.print("$$$$$ redXYZ after adaptation=%f,%f,%f\n", double(p[0][0]), double(p[0][1]),
                          double(p[0][2]));
                // Green and blue get their measured Lab here, before the loop reaches them, so
                // their own deltaE is later taken from these scaled values and not from the
                // earlier ones.
                for (int k = 0; k < 3; ++k) XYZ2Lab(p[k], readings[i + k].lab, Wn);
            }
            colorantTarget(e, stats.red, Wn);
            log.print("VALIDATION RED: from CollectProf %f %f %f white = %f %f %f\n", double(e.targetLab[0]),
                      double(e.targetLab[1]), double(e.targetLab[2]), double(Wn[0]), double(Wn[1]), double(Wn[2]));
        } else if (isGreen(e)) {
            colorantTarget(e, stats.green, Wn);
            log.print("VALIDATION GREEN: from CollectProf %f %f %f white = %f %f %f\n", double(e.targetLab[0]),
                      double(e.targetLab[1]), double(e.targetLab[2]), double(Wn[0]), double(Wn[1]), double(Wn[2]));
        } else if (isBlue(e)) {
            colorantTarget(e, stats.blue, Wn);
            log.print("VALIDATION BLUE: from CollectProf %f %f %f white = %f %f %f\n", double(e.targetLab[0]),
                      double(e.targetLab[1]), double(e.targetLab[2]), double(Wn[0]), double(Wn[1]), double(Wn[2]));
        } else {
            // Black, the greys and any other mixed colour end up here, judged by their first
            // channel alone. Dividing by 2.55 turns 0-255 into a percentage: 127.5 gives 50. The
            // target's a and b stay 0, so a colour cast in the reading adds to its deltaE.
            const float v = e.displayed[0];
            float target[3] = {0, 0, 0};
            scaleLightness(v / 2.55f, &target[0], Wp[1], relativeBlackY);
            if (gammaModel) {
                // Replaces the lightness from scaleLightness. At v = 127.5 and a gamma of 2.2, Y
                // is 100 * 0.5^2.2, about 21.8, given the colour of the measured white.
                const float Y = 100.0f * std::pow(std::clamp(v / 255.0f, 0.0f, 1.0f), gamma);
                const float xyz[3] = {Y * Wn[0] / 100.0f, Y, Y * Wn[2] / 100.0f};
                float lab[3];
                XYZ2LabWithBlack(xyz, lab, Wn, &blackY);
                target[0] = lab[0];
            }
            setTarget(e, target);
        }
        // Comes after the profile's targets so that setTarget overwrites them and computes the
        // deltaE again. The fourth target is not read here.
        if (fourTargets) {
            const char* names[3] = {"RED", "GREEN", "BLUE"};
            const int which = isRed(e) ? 0 : isGreen(e) ? 1 : isBlue(e) ? 2 : -1;
            if (which >= 0) {
                const LabTarget& t = customTargets[std::size_t(which)];
                log.print("VALIDATION %s Lab = %f,%f,%f\n", names[which], double(t[0]), double(t[1]), double(t[2]));
                setTarget(e, t.data());
            }
        }
    }

    // With a relative black the black reading says nothing about the
    // profile: it leaves the readings, whatever the length of the list.
    const calEngine* mathematics = engine.engine();
    if (mathematics && mathematics->fRelativeBlack) {
        // The readings left keep their order, and the shorter count also goes back to the engine,
        // so that its list and the record agree.
        const auto end = std::remove_if(readings, readings + count, isBlack);
        count = int(end - readings);
        engine.proofCount = count;
    }

    statistics.count = count;
    float sum = 0;
    float maximum = 0;
    int neutral = 0;
    for (int i = 0; i < count; ++i) {
        // All remaining readings are copied, but only neutral ones other than black are averaged;
        // white is among those. Values of 1, 2 and 3 give an average of 2 and a maximum of 3.
        statistics.entries[i] = readings[i];
        if (isNeutral(readings[i]) && !isBlack(readings[i])) {
            sum += float(readings[i].deltaE);
            maximum = std::max(maximum, float(readings[i].deltaE));
            ++neutral;
        }
    }
    // No neutral reading: nothing to average, which reads 0, never NaN.
    statistics.averageDeltaE = neutral ? double(sum / float(neutral)) : 0.0;
    statistics.maximumDeltaE = maximum;
    std::memcpy(statistics.format, "RGB ", 4);
    engineRecord.averageDeltaE = float(statistics.averageDeltaE);
    engineRecord.maximumDeltaE = float(statistics.maximumDeltaE);
    return code;
}

std::int16_t qvlDisplaySession::computeLocalValidation(qvlResultRecord& statistics)
{
    // Returns before statistics is cleared, so the caller's record keeps its old contents in this
    // case.
    if (!engine) return -1;
    return orvane::computeLocalValidation(*engine, customValidationTargets, statistics);
}

} // namespace orvane
