// The SLS booth tunes itself: with cold white alone it must be at least as
// cold as the target and with warm white alone at least as warm; the two
// whites are then mixed (green and blue help where the cold white is not cold
// enough) and the brightness follows the measured luminance until both
// targets are met, when the booth stores the setting ("save1").

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "colour/Colorimetry.h"
#include "devices/booths/BoothRun.h"
#include "devices/booths/SlsBooth.h"
#include "devices/booths/detail/BoothLog.h"
#include "foundation/Logger.h"
#include "plugins/framework/EngineClock.h"
#include "spectral/CIEData.h"

namespace orvane {

namespace {

// Limits the mixing passes of both calibration routines; the steps that first add green and blue
// to the cold white are not counted.
constexpr int kMaxTries = 30;
// Indices into SlsChannelValues. k5 and k6 take no part in the calibration, hence the jump to 6.
enum Channel { k1 = 0, k2 = 1, k3 = 2, k4 = 3, bri = 6 };

// Channel arithmetic runs in double and is truncated; a value no int holds
// (a reading of 0 divides by it) is kept in range, NaN as 0.
int whole(double value)
{
    if (!(value == value)) return 0;
    return int(std::clamp(value, -1.0e6, 1.0e6));
}

int limit(int value) { return std::clamp(value, 0, 255); }

// K is 0 when the reading was too dark to have a colour, so users of K have to guard divisions by
// it. dE is the distance from the target white.
struct Reading {
    int K = 0;
    float X = 0, Y = 0, Z = 0;
    float dE = 0;
};

// The booth's colour against the target white: temperature, Lab, CIEDE2000
// and, with a spectrum, its distance from the reference; the reading goes to
// "SLS_Spectrum.CIE" in the logs folder.
Reading describe(const float xyz[3], SpectrumRecord* record, int targetK, const char* verb, bool alwaysWrite)
{
    float x = 0, y = 0;
    // The target white is scaled to Y = 100, the same level the reading is brought to before the
    // Lab conversion.
    cctToXYf(float(targetK), &x, &y);
    float white[3] = {};
    xyY2XYZ(x, y, 100.0f, &white[0], &white[1], &white[2]);

    SpectrumRecord reference;
    // The spectral distance is taken from D50 whatever targetK is, whereas dE follows the target's
    // white.
    copySpectrum(builtinIlluminants()[kIlluminantD50], &reference);
    resampleSpectrum(&reference, 380, 730, 10);
    const bool spectral = record && spectrumCount(*record) > 0;
    float dRMS = 0;
    if (spectral) {
        // Changes the caller's record in place to 36 bands, 380 to 730 nm by 10, which is also the
        // form written to the file. The distance is computed on a copy.
        resampleSpectrum(record, 380, 730, 10);
        SpectrumRecord measured = *record;
        dRMS = spectrumDistance(&measured, &reference);
    }

    Reading r;
    r.X = xyz[0];
    r.Y = xyz[1];
    r.Z = xyz[2];
    booth::slsAndDebug("XYZ = %5.2f,%5.2f,%5.2f\n", double(r.X), double(r.Y), double(r.Z));
    float lab[3] = {};
    const float sum = r.X + r.Y + r.Z;
    // A dark or empty reading has no colour: temperature 0, no Lab.
    if (r.Y > 0 && sum > 0 && std::isfinite(sum)) {
        // Scaling to Y = 100 takes brightness out of dE, leaving only the colour difference: 480,
        // 500, 412 becomes 96, 100, 82.4.
        const float normalised[3] = {r.X * 100 / r.Y, 100.0f, r.Z * 100 / r.Y};
        XYZ2Lab(normalised, lab, white);
        r.dE = deltaE2000(lab[0], lab[1], lab[2], 100, 0, 0);
        float kelvin = 0;
        // Only the x chromaticity goes in, so a tint that shifts y alone does not alter the
        // temperature.
        interpolateLocusByX(r.X / sum, nullptr, &kelvin);
        r.K = whole(kelvin);
    }
    booth::slsAndDebug("SLS %s K = %4d, X = %4.1f,Y = %4.1f, Z = %4.1f\n", verb, r.K, double(r.X), double(r.Y),
                       double(r.Z));
    if (spectral || alwaysWrite)
        booth::slsAndDebug("SLS %s L = %4.1f, a = %4.1f, b = %4.1f, dE = %4.1f, dRMS = %4.1f\n\n", verb, double(lab[0]),
                           double(lab[1]), double(lab[2]), double(r.dE), double(dRMS));
    else
        booth::slsAndDebug("SLS %s L = %4.1f, a = %4.1f, b = %4.1f, dE = %4.1f\n\n", verb, double(lab[0]),
                           double(lab[1]), double(lab[2]), double(r.dE));

    if (spectral || alwaysWrite) {
        CIEData table;
        // The file is a by-product: if the table cannot be allocated or written, the reading is
        // returned all the same.
        if (table.allocate(1) == 0) {
            table.colourSpace = kSigXYZ;
            table.spectral = spectral ? 1 : 0;
            CIEPatch& patch = table.patches[0];
            std::snprintf(patch.name, sizeof patch.name, "SLS");
            patch.XYZ[0] = r.X;
            patch.XYZ[1] = r.Y;
            patch.XYZ[2] = r.Z;
            if (spectral) patch.spectrum = *record;
            // In our own logs folder: a fixed name in a shared temporary
            // folder could be a link planted by someone else.
            table.writeReferenceFile(getLogFolder() + "SLS_Spectrum.CIE", std::uint16_t(0x0002 | 0x0008 | (spectral ? 0x0004 : 0)),
                                     -1, nullptr);
        }
    }
    return r;
}

// One reading of the booth by the calibrator; false (logged) when it failed.
bool measureSLS(int targetK, Reading& out)
{
    const BoothMeasurement measurement = boothMeasurement();
    if (measurement.start() != 0) {
        booth::sls("Error Starting Measurement!\n");
        return false;
    }
    float xyz[3] = {};
    SpectrumRecord record;
    if (measurement.read(xyz, &record) != 0) {
        booth::sls("Error Getting Measurement!\n");
        return false;
    }
    out = describe(xyz, &record, targetK, "measure", true);
    return true;
}

} // namespace

// Sends nothing to the booth. It arms the shared state, after which the caller alternates between
// measuring and calibrateToLuminanceLoop until that reports done. The luminance target loses its
// fraction: 249.9 becomes 249.
std::int16_t viewBoothSLS_LED1::calibrateToLuminanceStart(float luminance, int kelvin)
{
    booth::sls("CALIBRATE VIEWBOOTH TO LUMINANCE START, color temperature = %dK, luminance = %5.0f\n", kelvin,
               double(luminance));
    if (!myConnected) return -1;
    SlsCalibrationState& c = detail::slsCalibration();
    c.targetTemperature = kelvin;
    c.targetLuminance = whole(luminance);
    c.step = 0;
    c.tries = 0;
    return 0;
}

// One call is one step: it judges the reading of the setting made by the call before, then sends
// the next setting. The first call's reading is therefore only logged. Done is only ever set to
// true here, so the caller has to start it as false. A result of 0 with done set means either
// success or too many tries; -99 means the target is out of reach.
std::int16_t viewBoothSLS_LED1::calibrateToLuminanceLoop(float X, float Y, float Z, SpectrumRecord* record, bool* doneOut)
{
    bool ignored = false;
    bool& done = doneOut ? *doneOut : ignored;
    SlsCalibrationState& c = detail::slsCalibration();
    booth::sls("CALIBRATE VIEWBOOTH TO LUMINANCE LOOP, CalStep = %d\n", c.step);
    if (!myConnected) return -1;
    const float xyz[3] = {X, Y, Z};
    const int K = describe(xyz, record, c.targetTemperature, "convert", false).K;
    const int T = c.targetTemperature;
    SlsChannelValues& w = detail::slsWanted();
    const auto apply = [] { return detail::applySLSChannels() == 0 ? std::int16_t(0) : std::int16_t(-1); };

    switch (c.step) {
    case 0:
        // Cold white alone at full brightness, to find the coldest colour the booth can reach.
        w[k1] = 255;
        w[k2] = 0;
        w[bri] = 255;
        c.step = 1;
        return apply();
    case 1:
        c.coldOnlyK = K;
        if (K < T) {
            if (w[k3] < 255 || w[k4] < 255) {
                // A channel still at -1 counts as 0, so the first raise gives 5. The step stays at
                // 1 and the next call judges the new mix.
                w[k3] = std::min(std::max(w[k3], 0) + 5, 255);
                w[k4] = std::min(std::max(w[k4], 0) + 5, 255);
                return apply();
            }
            booth::sls("%d K: cannot get any colder, giving up\n", K);
            done = true;
            return -99;
        }
        // Green and blue return to 0 so that they do not tint the warm white measured next; step 3
        // brings them back if needed.
        w[k1] = 0;
        w[k2] = 255;
        w[k3] = 0;
        w[k4] = 0;
        c.step = 2;
        return apply();
    case 2: {
        c.warmOnlyK = K;
        if (K > T) {
            booth::sls("%d K: cannot get any warmer, giving up\n", K);
            done = true;
            return -99;
        }
        // Whites alike, or no light measured: there is nothing to mix by.
        if (c.coldOnlyK == c.warmOnlyK || !(Y > 0)) {
            booth::sls("%d K, %d K, Y = %4.1f: cannot mix the whites, giving up\n", c.coldOnlyK, c.warmOnlyK, double(Y));
            done = true;
            return -99;
        }
        // Positive from here on: the checks have shown coldOnlyK >= T >= warmOnlyK and the two
        // differ. The 64-bit type keeps the products below from overflowing for any int target.
        const long long span = (long long)c.coldOnlyK - c.warmOnlyK;
        // Each white gets a share by how far the target lies from the other one. With 6500 K cold,
        // 2700 K warm and a target of 5000 K, k1 becomes 154 and k2 100.
        w[k1] = limit(int(((long long)T - c.warmOnlyK) * 255 / span));
        w[k2] = limit(int(((long long)c.coldOnlyK - T) * 255 / span));
        const double ratio = double(c.targetLuminance) / double(Y);
        const int b = std::max(w[bri], 0);
        // Follows the ratio of target to measured light, but by no more than half up or half down.
        // From 255 with a target of 500 and Y = 1250, the ratio asks for 102 and the bound gives
        // 127.
        const double next = c.targetLuminance > Y ? std::min(double(b * 150 / 100), b * ratio) : std::max(double(b * 50 / 100), b * ratio);
        w[bri] = limit(whole(next));
        c.step = 3;
        return apply();
    }
    // Step 3 is the fine tuning after the switch, repeated until it ends with done.
    case 3:
        break;
    default:
        booth::sls("no calibration started\n");
        return -1;
    }

    // Both limits are strict: a reading exactly 50 K or 10 units off goes on, whereas
    // calibrateToLuminance accepts it.
    if (std::abs(K - T) < 50 && std::fabs(Y - float(c.targetLuminance)) < 10) {
        done = true;
        // The count passes the maximum only when a call has already given up, so a match found in
        // a later call is not stored.
        if (c.tries > kMaxTries) {
            booth::sls("Too many tries, giving up\n");
            return 0;
        }
        booth::sls("Success!\n");
        return detail::slsExchange("save1\n", nullptr) == 0 ? 0 : -1;
    }
    const int oldTries = c.tries++;
    if (oldTries >= kMaxTries) {
        done = true;
        booth::sls("Too many tries, giving up\n");
        return 0;
    }

    // The whites are worked on in double and cut to whole numbers once, after the colour step.
    double cw = std::max(w[k1], 0), ww = std::max(w[k2], 0);
    const double k = K, t = T;
    if (K < T) {
        if (cw < 128) {
            booth::sls("%d K: too warm, increase cold white\n", K);
            // Below 128 the gap to 255 is scaled, not the value, because no ratio could lift a
            // channel off 0. At cw = 100, K = 4500 and T = 5000 the gap of 155 shrinks to 139.5,
            // giving 115; it never shrinks by more than half.
            cw = std::min(255 - (255 - cw) * 50 / 100, 255 - (k / t) * (255 - cw));
        } else if (cw < 255) {
            booth::sls("%d K: too warm, increase cold white\n", K);
            // From 128 up the value itself is scaled, by at most half as much again: 200 at 4500 K
            // for 5000 K becomes 222. A dark reading has K = 0 and must not be divided by.
            cw = std::min(cw * 150 / 100, k > 0 ? cw * t / k : 255.0);
        } else if (ww > 0) {
            booth::sls("%d K: too warm, decrease warm white\n", K);
            ww = std::max(ww * 50 / 100, ww * k / t);
        } else {
            booth::sls("%d K: too warm, increase blue and green\n", K);
            // Reached with cold white full and warm white off. There is no giving up here when
            // both colours are at 255; the limit on tries ends the loop.
            w[k3] = std::min(std::max(w[k3], 0) + 5, 255);
            w[k4] = std::min(std::max(w[k4], 0) + 5, 255);
        }
    } else {
        // Mirrors the branch above with the whites exchanged. K equal to T also comes here, for
        // instance when only the brightness is off; the ratio is then 1 and the white it picks
        // keeps its value.
        if (ww < 128) {
            booth::sls("%d K: too cold, increase warm white\n", K);
            ww = std::min(255 - (255 - ww) * 50 / 100, 255 - (k > 0 ? t / k : 1.0) * (255 - ww));
        } else if (ww < 255) {
            booth::sls("%d K: too cold, increase warm white\n", K);
            ww = std::min(ww * 150 / 100, t > 0 ? ww * k / t : 255.0);
        } else if (cw > 0) {
            booth::sls("%d K: too cold, decrease cold white\n", K);
            cw = std::max(cw * 50 / 100, k > 0 ? cw * t / k : 0.0);
        } else if (w[k3] > 0 || w[k4] > 0) {
            booth::sls("%d K: too cold, decrease green and blue\n", K);
            w[k3] = std::max(w[k3] - 5, 0);
            w[k4] = std::max(w[k4] - 5, 0);
        } else {
            booth::sls("%d K: cannot get any warmer, giving up\n", K);
            done = true;
            return -99;
        }
    }
    int newCw = limit(whole(cw)), newWw = limit(whole(ww));
    const int oldBri = std::max(w[bri], 0);
    int newBri = oldBri;
    const double target = c.targetLuminance;
    const double ratio = Y > 0 ? target / double(Y) : 1.0e6;
    if (target > Y && oldBri >= 255) {
        // The brightness has no room left, so more light has to come from the whites. Both grow by
        // one factor, which keeps their mix until one reaches 255: 120 and 80 at a ratio of 1.25
        // become 150 and 100.
        newCw = limit(whole(std::min(std::min(newCw * 150.0 / 100, 255.0), newCw * ratio)));
        newWw = limit(whole(std::min(std::min(newWw * 150.0 / 100, 255.0), newWw * ratio)));
    } else if (target > Y) {
        // At least one more than before, since truncation could otherwise stall it: 20 at a target
        // of 500 and Y = 495 works out at 20.2, which would stay 20 but becomes 21.
        newBri = whole(std::max(std::min(oldBri * 150.0 / 100, oldBri * ratio), oldBri + 1.0));
    } else if (Y - target > 10) {
        // An overshoot of up to 10 leaves the brightness alone.
        newBri = whole(std::max(oldBri * 50.0 / 100, oldBri * ratio));
    }
    newBri = limit(newBri);
    booth::sls("brightness current = %d, new = %d\n", oldBri, newBri);
    w[k1] = newCw;
    w[k2] = newWw;
    w[bri] = newBri;
    booth::sls("cw = %d, ww = %d, bri = %d\n", newCw, newWw, newBri);
    return apply();
}

// The blocking counterpart of the stepwise calibration: it measures for itself, moves in steps
// proportional to the error and sends through setSLSChannels. Returns 0 once the setting is
// stored, 99 after too many passes, -99 when the target is out of reach and -1 when the link or a
// measurement fails.
std::int16_t viewBoothSLS_LED1::calibrateToLuminance(float luminance, int kelvin)
{
    booth::sls("CALIBRATE VIEWBOOTH TO LUMINANCE %5.0f\n", double(luminance));
    if (!myConnected) return -1;
    booth::sls("Calibrating to %5.0f luminance and %d color temperature\n", double(luminance), kelvin);
    const int T = kelvin;
    const double target = luminance;
    int green = 10, blue = 10, brightness = 100, counter = 0;
    const auto send = [&](int cw, int ww) { return detail::setSLSChannels(cw, ww, green, blue, brightness) == 0; };
    Reading r;
    if (!send(255, 0) || !measureSLS(T, r)) return -1;
    // The coldest mix has to reach the target before warm white is added. From 10 in steps of 5,
    // green and blue are at 255 after 49 rounds, which bounds the loop.
    while (r.K < T) {
        if (green >= 255 && blue >= 255) {
            booth::sls("%d K: cannot get any colder, giving up\n", r.K);
            return -99;
        }
        green = std::min(green + 5, 255);
        blue = std::min(blue + 5, 255);
        if (!send(255, 0) || !measureSLS(T, r)) return -1;
    }
    // The same whites as in the last setting sent, so r describes the state the mixing starts
    // from.
    int cw = 255, ww = 0;
    for (;;) {
        // One channel step per 10 K of error, and at least one: 300 K off moves a white by 30, 4 K
        // off by 1.
        const int d = std::max(std::abs(T - r.K) / 10, 1);
        if (T > r.K) {
            if (cw < 255) {
                booth::sls("%d K: too warm, increase cold white\n", r.K);
                cw += d;
            } else if (ww > 0) {
                booth::sls("%d K: too warm, decrease warm white\n", r.K);
                ww -= d;
            } else {
                booth::sls("%d K: too warm, increase green and blue\n", r.K);
                green = std::min(green + 5, 255);
                blue = std::min(blue + 5, 255);
            }
        } else if (ww < 255) {
            booth::sls("%d K: too cold, increase warm white\n", r.K);
            ww += d;
        } else if (cw > 0) {
            booth::sls("%d K: too cold, decrease cold white\n", r.K);
            cw -= d;
        } else if (green > 0 || blue > 0) {
            booth::sls("%d K: too cold, decrease green and blue\n", r.K);
            green = std::max(green - 5, 0);
            blue = std::max(blue - 5, 0);
        } else {
            // The target is out of reach: nothing is stored in the booth.
            booth::sls("%d K: cannot get any warmer, giving up\n", r.K);
            return -99;
        }
        cw = limit(cw);
        ww = limit(ww);
        // A tenth of the luminance error is added, again bounded to half up or down. A target of
        // 500 with Y = 300 takes a brightness of 100 to 120.
        const double delta = (target - r.Y) / 10;
        const int old = brightness;
        const double next = target > r.Y ? std::min(old * 150.0 / 100, old + delta) : std::max(old * 50.0 / 100, old + delta);
        brightness = limit(whole(next));
        booth::sls("brightness current = %d, new = %d, delta = %d\n", old, brightness, whole(delta));
        if (!send(cw, ww) || !measureSLS(T, r)) return -1;
        // Tested on a fresh reading of the setting just sent, so what gets stored is what was
        // measured.
        if (std::abs(r.K - T) <= 50 && std::fabs(double(r.Y) - target) <= 10) break;
        if (counter++ >= kMaxTries) return 99;
    }
    // A match on the 31st pass arrives with counter at 30 and is refused here, with nothing
    // stored.
    if (counter >= kMaxTries) return 99;
    return detail::slsExchange("save1\n", nullptr) == 0 ? 0 : -1;
}

std::int16_t viewBoothSLS_LED1::calibrateAllLuminances()
{
    booth::sls("CALIBRATE VIEWBOOTH ALL LUMINANCES\n");
    return myConnected ? 0 : -1;
}

} // namespace orvane
