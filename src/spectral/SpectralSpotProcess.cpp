/*
 * Turns the tint rows of one spot colour into reflectance spectra over paper, grey and black, and
 * over a scale of backgrounds between them. Rows must be loaded first; the first producer call
 * then fits one tone curve per wavelength for each of the three series, and derives from them
 * further curves that run from paper to black at a fixed tint. Producing is then table lookup
 * times a per-wavelength factor for the caller's substrate. Missing black or grey rows are
 * estimated from the paper series, but paper rows are required.
 */
#include "spectral/SpectralSpotProcess.h"

#include "foundation/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace orvane {

namespace {

// Returned by build both for no rows and for rows without a PAPER_ label. load uses the same
// number for a grid that is too long, so its meaning depends on the call.
constexpr std::int16_t kNoPaper = -2;
// With the factor 2.55 in readTintCurve this size puts 100 percent on entry 255, the last one; the
// two have to change together.
constexpr int kTintTableSize = 256;
// Tint levels of the background axis: level i is at 100 i / 31 percent.
constexpr float kBackgroundStep = 100.0f / float(kSpotBackgroundLevels - 1);

bool labelHas(const CIEPatch& row, const char* text)
{
    return std::strstr(row.control, text) != nullptr;
}

// Allocates at least one curve, so a count of 0 still gives a non-null pointer. A curve that can't
// be set up discards the array and leaves its code in status, which is what the callers test.
std::unique_ptr<ToneCurve[]> makeCurves(int count, std::int16_t* status)
{
    std::unique_ptr<ToneCurve[]> curves(new (std::nothrow) ToneCurve[std::size_t(std::max(count, 1))]);
    if (!curves) {
        *status = cie::outOfMemory;
        return nullptr;
    }
    for (int k = 0; k < count; ++k) {
        curves[k].initPlain(kTintTableSize, status);
        if (*status != 0) return nullptr;
    }
    *status = 0;
    return curves;
}

void debugLine(const char* text)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    debugOutput(buffer);
}

} // namespace

// Percentages outside 0 to 100 read the first or last entry. With 256 entries, 40 percent reads
// entry 102, and a stored 51 there comes back as 51 / 2.55 = 20.
float readTintCurve(const ToneCurve& curve, float percent)
{
    if (!curve.floatTable || curve.tableSize < 1) return 0.0f;
    const long index = std::lround(2.55 * double(percent));
    return curve.floatTable[std::clamp<long>(index, 0, curve.tableSize - 1)] / 2.55f;
}

SpectralSpotProcess::SpectralSpotProcess() = default;
SpectralSpotProcess::~SpectralSpotProcess() = default;

// Drops the flag and the old curves before anything can fail, so nothing of the previous spot
// survives. The grid comes from the first row alone, and build reads the other rows by the same
// index, so the rows have to share that grid. A count of 0 or a null source returns 0 here; build
// then reports the lack of rows.
std::int16_t SpectralSpotProcess::load(const CIEPatch* source, int count)
{
    built = false;
    paperCurves.reset();
    blackCurves.reset();
    greyCurves.reset();
    backgroundCurves.reset();
    extraRows.reset();
    extraRowCount = 0;
    rowCount = 0;
    wavelengthCount = 0;
    rows.reset(new (std::nothrow) CIEPatch[std::size_t(std::max(count, 1))]);
    if (!rows) return cie::outOfMemory;
    if (count <= 0 || !source) return 0;
    std::copy(source, source + count, rows.get());
    rowCount = count;
    templateRow = rows[0];

    // The background axis puts the grey series at the tint of the black row
    // nearest 50 %; without black rows the synthesised grey sits at 50.
    float bestDistance = 100.0f;
    blackReference = 50.0f;
    for (int r = 0; r < rowCount; ++r) {
        if (!labelHas(rows[r], "BLACK_")) continue;
        const float distance = std::fabs(rows[r].deltaE - 50.0f);
        // Strictly smaller, so of two rows equally far from 50 the earlier wins: tints 40 and 60
        // in that order give 40.
        if (distance < bestDistance) {
            bestDistance = distance;
            blackReference = rows[r].deltaE;
        }
    }

    const SpectrumRecord& first = rows[0].spectrum;
    if (first.end - first.start < 0) return -1;
    // An interval of 0 would divide by zero; such a row has no usable grid.
    if (first.interval <= 0) return -1;
    // Both ends count: 400 to 700 nm at 10 nm is 300 / 10 + 1 = 31 values.
    const int values = (first.end - first.start) / first.interval + 1;
    if (values > kSpectrumCapacity) return -2;
    wavelengthCount = values;
    return 0;
}

// The order paper, black, grey matters: synthesised blacks come from the paper points, and
// synthesised greys from both. The built flag is left to ensureBuilt, which also needs the
// background curves.
std::int16_t SpectralSpotProcess::build()
{
    if (rowCount <= 0 || !rows) return kNoPaper;
    templateRow = rows[0];
    const int waves = wavelengthCount;
    std::int16_t status = 0;
    paperCurves = makeCurves(waves, &status);
    if (status != 0) return status;
    blackCurves = makeCurves(waves, &status);
    if (status != 0) return status;
    greyCurves = makeCurves(waves, &status);
    if (status != 0) return status;

    // Adds one point per matching row, tint as x and reflectance as y, in row order. Without a
    // match the curves stay unbuilt, and the returned 0 tells build to synthesise the series or
    // give up.
    auto fillSeries = [&](const char* label, ToneCurve* curves) {
        // The series come from file rows and a curve holds at most 101
        // points: a longer series keeps its first 101 rows.
        int points = 0;
        for (int r = 0; r < rowCount && points < kToneCurveMaxPoints; ++r) {
            if (!labelHas(rows[r], label)) continue;
            for (int k = 0; k < waves; ++k) {
                curves[k].pointX[points] = rows[r].deltaE;
                curves[k].pointY[points] = float(rows[r].spectrum.values[k]);
            }
            ++points;
        }
        for (int k = 0; k < waves && points > 0; ++k) {
            curves[k].pointCount = std::int16_t(points);
            curves[k].build();
        }
        return points;
    };

    const int paperPoints = fillSeries("PAPER_", paperCurves.get());
    if (paperPoints == 0) return kNoPaper;

    const bool blacksSynthesised = fillSeries("BLACK_", blackCurves.get()) == 0;
    if (blacksSynthesised) {
        debugLine("SpectralSpotProcess, no blacks, will be synthesized\n");
        for (int k = 0; k < waves; ++k) {
            ToneCurve& black = blackCurves[k];
            const ToneCurve& paper = paperCurves[k];
            for (int p = 0; p < paperPoints; ++p) {
                black.pointX[p] = paper.pointX[p];
                // A synthesised black reflects a twentieth of the paper series, so 80 percent
                // becomes 4. The first paper point gets a flat 2 percent, whatever its tint.
                black.pointY[p] = p == 0 ? 2.0f : paper.pointY[p] / 20.0f;
            }
            black.pointCount = std::int16_t(paperPoints);
            black.build();
        }
    }

    if (fillSeries("GREY_", greyCurves.get()) == 0) {
        debugLine("SpectralSpotProcess, no greys, will be synthesized\n");
        // Replaces the tint that load took from the black rows. buildBackgroundCurves reads this
        // value, so it has to run after build.
        blackReference = 50.0f;
        for (int k = 0; k < waves; ++k) {
            ToneCurve& grey = greyCurves[k];
            const ToneCurve& paper = paperCurves[k];
            const ToneCurve& black = blackCurves[k];
            for (int p = 0; p < paperPoints; ++p) {
                // Measured blacks need not sit at the paper's tints: they are
                // then read from their curve at the paper tint.
                const bool samePoint = black.pointCount == paperPoints && black.pointX[p] == paper.pointX[p];
                const float b = samePoint ? black.pointY[p] : readTintCurve(black, paper.pointX[p]);
                grey.pointX[p] = paper.pointX[p];
                // A third of the way from black to paper: paper 80 and black 5 give 5 + 75 / 3 =
                // 30.
                grey.pointY[p] = b + (paper.pointY[p] - b) / 3.0f;
            }
            grey.pointCount = std::int16_t(paperPoints);
            grey.build();
        }
    }

    int firstExtra = -1;
    extraRowCount = 0;
    for (int r = 0; r < rowCount; ++r) {
        if (!labelHas(rows[r], "O_CC")) continue;
        if (firstExtra < 0) firstExtra = r;
        ++extraRowCount;
    }
    extraRows.reset();
    if (extraRowCount > 0) {
        extraRows.reset(new (std::nothrow) CIEPatch[std::size_t(extraRowCount)]);
        if (!extraRows) return cie::outOfMemory;
        // Copies one unbroken block from the first match on, so the O_CC rows are expected to
        // stand together. The block stays inside rows because the counted matches lie at or after
        // firstExtra.
        std::copy(rows.get() + firstExtra, rows.get() + firstExtra + extraRowCount, extraRows.get());
    }
    return 0;
}

// Here each curve has a fixed tint and its x axis is the background: 0 for paper, blackReference
// for grey, 100 for black. The curve for a level and wavelength k sits at level * waves + k, a
// layout that produce relies on.
std::int16_t SpectralSpotProcess::buildBackgroundCurves()
{
    const int waves = wavelengthCount;
    std::int16_t status = 0;
    backgroundCurves = makeCurves(kSpotBackgroundLevels * waves, &status);
    if (status != 0) return status;
    for (int i = 0; i < kSpotBackgroundLevels; ++i) {
        const float tint = kBackgroundStep * float(i);
        for (int k = 0; k < waves; ++k) {
            ToneCurve& curve = backgroundCurves[i * waves + k];
            curve.pointX[0] = 0.0f;
            curve.pointY[0] = readTintCurve(paperCurves[k], tint);
            curve.pointX[1] = blackReference;
            curve.pointY[1] = readTintCurve(greyCurves[k], tint);
            curve.pointX[2] = 100.0f;
            curve.pointY[2] = readTintCurve(blackCurves[k], tint);
            curve.pointCount = 3;
            curve.build();
        }
    }
    return 0;
}

// Sets the flag after both steps have succeeded, so the next producer call starts over after a
// failure.
std::int16_t SpectralSpotProcess::ensureBuilt()
{
    if (built) return 0;
    if (std::int16_t code = build(); code != 0) return code;
    if (std::int16_t code = buildBackgroundCurves(); code != 0) return code;
    built = true;
    return 0;
}

namespace {

// Substrate over the reference paper, with the factor 200 that the tile
// engine's division by 200 undoes. A reference value of 0 carries no
// information about the substrate, so the plain factor stands there.
void substrateRatio(const SpectrumRecord& substrate, const SpectrumRecord& reference, int count, double* ratio)
{
    // A substrate equal to the reference gives 200; one at 40 where the reference has 80 gives
    // 100.
    for (int k = 0; k < count; ++k)
        ratio[k] = reference.values[k] != 0.0 ? substrate.values[k] * 200.0 / reference.values[k] : 200.0;
}

} // namespace

// Works from the rows alone, so it needs load but no curves. The last PAPER_100 row wins, and the
// first row's spectrum serves as the reference paper.
std::int16_t SpectralSpotProcess::solidOnSubstrate(std::vector<SpectrumRecord>& out, SpectrumRecord* substrate,
                                                   SpectrumRecord* second)
{
    SpectrumRecord solid{};
    for (int r = 0; r < rowCount; ++r)
        if (labelHas(rows[r], "PAPER_100")) solid = rows[r].spectrum;
    if (substrate) resampleSpectrum(substrate, solid.start, solid.end, solid.interval);
    if (second) resampleSpectrum(second, solid.start, solid.end, solid.interval);
    double ratio[kSpectrumCapacity];
    const int count = std::clamp(wavelengthCount, 0, kSpectrumCapacity);
    if (substrate) substrateRatio(*substrate, templateRow.spectrum, count, ratio);
    else std::fill(ratio, ratio + count, 200.0);
    for (int k = 0; k < count; ++k) solid.values[k] *= ratio[k];
    out.push_back(solid);
    return 0;
}

std::int16_t SpectralSpotProcess::tintSpectra(std::vector<SpectrumRecord>& out, int levels, SpectrumRecord* substrate,
                                              SpectrumRecord* second)
{
    return produce(out, levels, substrate, second, 0.0f, false);
}

std::int16_t SpectralSpotProcess::tintSpectraFrom(std::vector<SpectrumRecord>& out, int levels,
                                                  SpectrumRecord* substrate, SpectrumRecord* second,
                                                  float minimumTint)
{
    return produce(out, levels, substrate, second, minimumTint, true);
}

std::int16_t SpectralSpotProcess::produce(std::vector<SpectrumRecord>& out, int levels, SpectrumRecord* substrate,
                                          SpectrumRecord* second, float minimumTint, bool raiseTints)
{
    // A single level has no step between 0 and 100 %.
    if (levels < 2) return -1;
    if (std::int16_t code = ensureBuilt(); code != 0) return code;
    const SpectrumRecord& grid = templateRow.spectrum;
    if (substrate) resampleSpectrum(substrate, grid.start, grid.end, grid.interval);
    if (second) resampleSpectrum(second, grid.start, grid.end, grid.interval);
    const int waves = std::clamp(wavelengthCount, 0, kSpectrumCapacity);
    double ratio[kSpectrumCapacity];
    if (substrate) substrateRatio(*substrate, grid, waves, ratio);
    else std::fill(ratio, ratio + waves, 200.0);

    const float step = 100.0f / float(levels - 1);
    float minimum = minimumTint;
    int minimumLevel = 0;
    if (raiseTints) {
        const float d = minimum / step;
        const float e = std::trunc(d);
        // Rounds up from half a step and otherwise keeps the minimum as given. With 11 levels the
        // step is 10: 26 becomes 30 with minimumLevel 3, while 24 stays 24 with minimumLevel 2.
        if (d - e >= 0.5f) minimum = (e + 1.0f) * step;
        // A rounded-up minimum sits on a level; float division may land just below it.
        minimumLevel = int(std::trunc(minimum / step + 1e-4f));
    }

    out.reserve(out.size() + std::size_t(levels) * (3 + kSpotBackgroundLevels));
    auto append = [&](auto valueAt) {
        SpectrumRecord spectrum = grid;
        for (int k = 0; k < waves; ++k) spectrum.values[k] = double(valueAt(k)) * ratio[k];
        out.push_back(spectrum);
    };
    // This order is the layout of the output and differs from the order in which build makes the
    // curves.
    const ToneCurve* series[3] = {paperCurves.get(), greyCurves.get(), blackCurves.get()};
    for (const ToneCurve* curves : series) {
        for (int i = 0; i < levels; ++i) {
            float tint = float(i) * step;
            // Low tints repeat the minimum instead of being dropped, so the number of spectra
            // doesn't change.
            if (raiseTints && minimum >= tint) tint = minimum;
            append([&](int k) { return readTintCurve(curves[k], tint); });
        }
    }
    for (int i = 0; i < kSpotBackgroundLevels; ++i) {
        // Blocks below minimumLevel reuse that level's curves: with 3, blocks 0 to 2 repeat block
        // 3. The inner min keeps the index within the 32 levels that exist.
        const int level = raiseTints ? std::max(i, std::min(minimumLevel, kSpotBackgroundLevels - 1)) : i;
        for (int j = 0; j < levels; ++j) {
            // The background runs over the full 0 to 100 even with a minimum tint, which acts on
            // the choice of level instead.
            const float position = float(j) * step;
            append([&](int k) { return readTintCurve(backgroundCurves[level * waves + k], position); });
        }
    }
    return 0;
}

} // namespace orvane
