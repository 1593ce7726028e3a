/*
 * Turns measured greys into the table that undoes a display's tone response, and supplies the
 * colour conversions and model factors the calibration callbacks need. A ramp first passes through
 * nativeGreysFromRamp, which gives linear red, green and blue for each level; createDeGammaLUT
 * then scales, inverts, smooths and resamples each channel. Failure is reported by an empty table,
 * so callers must test for it before sending. The functions keep no state between calls apart from
 * a shared logger.
 */
#include "plugins/monitors/benq/BenQColour.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "colour/Colorimetry.h"
#include "colour/ToneCurve.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "plugins/monitors/benq/BenQModels.h"

namespace orvane {

namespace {

// XYZ to linear Adobe RGB (1998).
constexpr float kToAdobeRgb[3][3] = {{2.0413690f, -0.5649464f, -0.3446944f},
                                     {-0.9692660f, 1.8760108f, 0.0415560f},
                                     {0.0134474f, -0.1183897f, 1.0154096f}};

const myLogger& deGammaLog()
{
    static const myLogger log(myLoggerSettings{"createDeGammaLUT", "", true, "", 0});
    return log;
}

float channelOf(const BenQGrey& g, int c) { return c == 0 ? g.red : c == 1 ? g.green : g.blue; }

// A curve of n + 1 entries over 0..maximum through the points.
bool buildCurve(ToneCurve& curve, const std::vector<float>& in, const std::vector<float>& out, int n, int maximum)
{
    // The curve gets one entry more than n, so index n is valid when the table is read later. The
    // points are copied without a check against the curve's capacity: the caller must pass no more
    // than kToneCurveMaxPoints.
    std::int16_t status = 0;
    curve.init(0, 1.0f, n + 1, maximum, &status);
    if (status != 0) return false;
    curve.pointCount = std::int16_t(in.size());
    std::copy(in.begin(), in.end(), curve.pointX);
    std::copy(out.begin(), out.end(), curve.pointY);
    curve.xMin = 0;
    curve.xMax = float(maximum);
    curve.yMin = 0;
    curve.yMax = float(maximum);
    return true;
}

// Negative entries at the start are not a response a display has.
void clearNegativeStart(ToneCurve& curve, int channel, const char* which)
{
    // Entry 0 is set to zero whatever it held, so black stays black. Of the rest only entries 1 to
    // 4 are examined, and only negative ones are changed.
    float* t = curve.floatTable.get();
    t[0] = 0;
    for (int j = 0; j < 5 && j < curve.tableSize; ++j)
        if (t[j] < 0) {
            deGammaLog().print("****%s at %d[%d] was %f, now set to zero\n", which, j, channel, t[j]);
            t[j] = 0;
        }
}

void smooth(float* t, int n)
{
    // Three passes in place, starting at entries 1, 2 and 3 and changing every second entry. Each
    // becomes the mean of itself and its neighbours' average: 0, 10, 4 turns the 10 into (2 + 10)
    // / 2 = 6. Entry 0 and the entries from n - 2 on are kept, so the ends do not drift.
    for (int p = 0; p < 3; ++p)
        for (int j = p; j < n - 3; j += 2) t[j + 1] = ((t[j] + t[j + 2]) / 2 + t[j + 1]) / 2;
}

bool parseDouble(std::string_view text, double& out)
{
    const char* end = text.data() + text.size();
    const char* at = text.data();
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    // from_chars does not skip leading blanks, hence the loop above, and it ignores the locale, so
    // the decimal sign is a point everywhere. Text after the number is accepted; on failure the
    // output is left untouched.
    const auto [stop, ec] = std::from_chars(at, end, out);
    return ec == std::errc() && stop != at;
}

} // namespace

std::vector<BenQGrey> nativeGreysFromRamp(const std::vector<MonitorReading>& ramp)
{
    std::vector<BenQGrey> greys;
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        const MonitorReading& r = ramp[i];
        // A later reading of zeros is taken as missing and dropped. The first one may be zero, as
        // it is the black of the ramp.
        if (i > 0 && r.X == 0 && r.Y == 0 && r.Z == 0) continue;
        float rgb[3];
        for (int c = 0; c < 3; ++c)
            rgb[c] = (kToAdobeRgb[c][0] * r.X + kToAdobeRgb[c][1] * r.Y + kToAdobeRgb[c][2] * r.Z) * 0.01f * 100.0f;
        greys.push_back({r.value, rgb[0], rgb[1], rgb[2]});
    }
    return greys;
}

// The curve is built smaller than the table and interpolated afterwards: 1024 entries work with
// 256, 16384 with 4096, while 65536 works with 10. Tables below 8 entries give less than 2 and are
// refused by createDeGammaLUT.
int deGammaWorkingSize(int tableSize) { return tableSize <= 16384 ? tableSize / 4 : tableSize / 6400; }

std::vector<std::uint16_t> createDeGammaLUT(const std::vector<BenQGrey>& greysIn, std::uint16_t redEnd,
                                            std::uint16_t greenEnd, std::uint16_t blueEnd, int tableSize,
                                            int maximum)
{
    const myLogger& log = deGammaLog();
    log.print("creating de-Gamma LUT\n");
    if (greysIn.empty()) {
        log.print("No Gamma curve to deGamma\n");
        return {};
    }
    const int n = deGammaWorkingSize(tableSize);
    if (n < 2 || maximum <= 0) {
        log.print("a table of %d entries is too small to deGamma\n", tableSize);
        return {};
    }
    // A curve holds at most 101 points: a longer ramp is taken at even steps, its ends kept.
    std::vector<BenQGrey> greys;
    if (int(greysIn.size()) <= kToneCurveMaxPoints) {
        greys = greysIn;
    } else {
        // With 256 greys and 101 points, k = 0, 50, 100 picks greys 0, 127 and 255. The product is
        // formed in 64 bits so that a long ramp cannot overflow it.
        const int last = int(greysIn.size()) - 1;
        for (int k = 0; k < kToneCurveMaxPoints; ++k)
            greys.push_back(greysIn[std::size_t(std::int64_t(last) * k / (kToneCurveMaxPoints - 1))]);
    }
    const int N = tableSize;
    // The channel ends lower the whole channel in proportion: an end of 58982 scales its entries
    // by 0.9.
    const double scales[3] = {std::min(redEnd / 65535.0, 1.0), std::min(greenEnd / 65535.0, 1.0),
                              std::min(blueEnd / 65535.0, 1.0)};
    std::vector<std::uint16_t> out(std::size_t(3) * std::size_t(N));
    for (int c = 0; c < 3; ++c) {
        std::vector<float> in, value;
        float largestIn = 0, largestOut = 0;
        for (std::size_t i = 0; i < greys.size(); ++i) {
            const float x = std::max(0.0f, greys[i].level);
            // The first grey is counted as zero output, so the inverse starts at the origin even
            // if the display's black gives off light.
            const float y = i == 0 ? 0.0f : std::max(0.0f, channelOf(greys[i], c));
            in.push_back(x);
            value.push_back(y);
            largestIn = std::max(largestIn, x);
            largestOut = std::max(largestOut, y);
        }
        // A ramp that never rose gives no inverse.
        if (!(largestIn > 0) || !(largestOut > 0)) {
            log.print("no grey above 0 in channel %d, no deGamma\n", c);
            return {};
        }
        // Both axes are stretched so that their largest value is maximum. Input and output then
        // share one range, which lets the curve be inverted without a change of units.
        for (float& x : in) x *= float(maximum) / largestIn;
        for (float& y : value) y *= float(maximum) / largestOut;

        ToneCurve forward, inverse;
        if (!buildCurve(forward, in, value, n, maximum) || !buildCurve(inverse, in, value, n, maximum)) return {};
        copyToneCurves(&forward, &inverse, 1);
        forward.build();
        inverse.build();
        clearNegativeStart(forward, c, "curve");
        clearNegativeStart(inverse, c, "inverse curve");
        smooth(inverse.floatTable.get(), n);
        smooth(forward.floatTable.get(), n);

        // Only the inverse becomes the table; resampled from n to N entries.
        const float* b = inverse.floatTable.get();
        const double step = double(N) / n;
        std::uint16_t* channel = out.data() + std::size_t(c) * std::size_t(N);
        for (int j = 0; j < N; ++j) {
            double v;
            if (n < N) {
                const int u = int(j / step);
                if (u + 1 >= n) {
                    v = b[std::min(u, n)];
                } else {
                    // Linear interpolation between two curve entries. With 1024 entries from 256
                    // the step is 4: j = 5 falls in u = 1 and takes 0.75 of b[1] and 0.25 of b[2].
                    const double w0 = 1 - (j - u * step) / step;
                    const double w1 = 1 - ((u + 1) * step - j) / step;
                    v = w0 * b[u] + w1 * b[u + 1];
                }
            } else {
                v = b[std::min(j, n)];
            }
            // Rounds to the nearest whole number with exact halves going down: 100.6 becomes 101,
            // 100.5 stays 100.
            const double entry = std::trunc(v * scales[c] + 0.49);
            // Converting a double outside the range of 16 bits is undefined, so values are clamped
            // first and a non-finite one becomes 0.
            channel[j] = std::uint16_t(std::isfinite(entry) ? std::clamp(entry, 0.0, 65535.0) : 0.0);
        }
    }
    log.print("MODIFIED scale=%f: scaleyr=%f,scaleyg=%f,scaleyb=%f\n", 1.0, scales[0], scales[1], scales[2]);
    return out;
}

Matrix3 primariesToXYZMatrix(float whiteX, float whiteY, float redX, float redY, float greenX, float greenY,
                             float blueX, float blueY)
{
    Matrix3 m;
    // The white point comes first in this function's arguments but last in rgbToXYZMatrix.
    rgbToXYZMatrix(&m, {redX, redY}, {greenX, greenY}, {blueX, blueY}, {whiteX, whiteY});
    return m;
}

void xyzToLab(float X, float Y, float Z, float whiteX, float whiteY, float whiteZ, float lab[3])
{
    // The cube root of the Lab formula, with a straight line for dark values. The two meet at
    // 0.008856, where both give about 0.2069; a ratio of 0 gives 16 / 116, so black comes out as L
    // = 0.
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    const double fx = f(X / whiteX), fy = f(Y / whiteY), fz = f(Z / whiteZ);
    lab[0] = float(116 * fy - 16);
    lab[1] = float(500 * (fx - fy));
    lab[2] = float(200 * (fy - fz));
}

bool targetWhiteFromText(const std::string& text, float& x, float& y)
{
    auto set = [&](double a, double b) {
        x = float(a);
        y = float(b);
        return true;
    };
    auto kelvin = [&](const std::string& number) {
        double cx = 0, cy = 0;
        cctToXY(toInt(number), &cx, &cy);
        return set(cx, cy);
    };
    // Named whites are compared exactly, including case. Text that matches none of the forms below
    // gets the same white as D50 and still returns true.
    if (text == "D50") return set(0.34567, 0.3585);
    if (text == "D65") return set(0.31271, 0.32902);
    if (text == "P3") return set(0.314, 0.351);
    if (text.rfind("xy:", 0) == 0) {
        const std::size_t comma = text.find(',');
        // The only case that returns false, with x and y left as they were. A number that cannot
        // be read counts as 0 instead.
        if (comma == std::string::npos) return false;
        double a = 0, b = 0;
        // For "xy:0.3127,0.3290" the comma is at 9, so the x text is the 6 characters from
        // position 3 and the y text starts at 10.
        if (!parseDouble(std::string_view(text).substr(3, comma - 3), a)) a = 0;
        if (!parseDouble(std::string_view(text).substr(comma + 1), b)) b = 0;
        return set(a, b);
    }
    // A colour temperature may be written "K:6500" or "6500K"; both reach the same conversion.
    if (text.rfind("K:", 0) == 0) return kelvin(text.substr(2));
    if (!text.empty() && text.back() == 'K') return kelvin(text.substr(0, text.size() - 1));
    return set(0.34567, 0.3585);
}

float contrastFactorFor(const std::string& name, float c)
{
    // Each limit belongs to the lower band: a contrast of exactly 400 gives 0.75, and only more
    // gives 0.5.
    if (isSW270CModel(name)) return c > 400 ? 0.5f : 0.75f;
    if (isSW321CModel(name) || isSW271CModel(name)) return c > 500 ? 0.5f : 0.82f;
    if (isSW271Model(name) || isSW240Model(name)) {
        // The tests run from the highest limit down, so the first that holds gives the band: 400
        // fails 520 and 450, passes 370 and gives 0.94.
        if (c > 520) return 0.55f;
        if (c > 450) return 0.75f;
        if (c > 370) return 0.94f;
        if (c > 170) return 1.0f;
        if (c > 100) return 0.95f;
        return 0.85f;
    }
    if (isP3200Model(name)) return c > 400 ? 0.7f : 0.8f;
    if (isSW2700Model(name)) return c > 400 ? 0.8f : 0.9f;
    // A name that none of the tests recognises gets these values, so the result is never 0.
    return c > 400 ? 0.5f : 0.75f;
}

} // namespace orvane
