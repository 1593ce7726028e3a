/*
 * Turns the measured patches of a printer target into regular cubes of device levels and then
 * evens out their measurements. sortIntoGrid gathers the distinct levels, lets extractGrid prune
 * them to a complete cube for each black level, and replaces the table with the result. The
 * smoothing steps work on that order: findGrids records where each cube starts, its strides and
 * its size, and gridGeometry checks those numbers before smoothGridAxis or blendSmoothed index
 * with them. smoothRamps marks the patches it handled with kPatchRampSmoothed, and blendSmoothed
 * reads and clears that mark, so on one table the ramps come before the blend.
 */
#include "spectral/GridTargets.h"

#include "colour/Colorimetry.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr float kTolerance = 1e-6f;

// The tolerance is absolute. Around 100 neighbouring floats are about 7.6e-6 apart, so there the
// test amounts to equality; it has slack only for values close to 0.
bool near(float a, float b)
{
    return std::fabs(a - b) <= kTolerance;
}

bool gridSpace(ColourSignature space)
{
    return space == kSigRGB || space == kSigCMY || space == kSigCMYK;
}

bool channelInRange(int channel)
{
    return channel >= 0 && channel < kDeviceSlots;
}

// Keeps the vector sorted and free of duplicates by binary search. Values are compared exactly, so
// two that differ in the last bit become two levels; extractGrid looks patches up with the same
// exact comparison and relies on getting the stored values back.
void insertLevel(std::vector<float>* levels, float value)
{
    const auto at = std::lower_bound(levels->begin(), levels->end(), value);
    if (at == levels->end() || *at != value) levels->insert(at, value);
}

// The components that smoothing and blending change: every spectral sample
// in a spectral table, else L*, a*, b*.
struct Components {
    // Refers to the caller's patch and writes straight into it, so the patch must outlive this
    // object and must not move meanwhile.
    CIEPatch& patch;
    bool spectral;

    int count() const { return spectral ? spectrumCount(patch.spectrum) : 3; }
    double get(int k) const { return spectral ? patch.spectrum.values[k] : double(patch.Lab[k]); }
    void set(int k, double v)
    {
        if (spectral) patch.spectrum.values[k] = v;
        else patch.Lab[k] = float(v);
    }
};

// The measured values of a patch, copied, so that a neighbour can be read as
// it was before it was smoothed.
struct Snapshot {
    // Only the first count entries are filled; the rest stay uninitialised, which is why the
    // smoothing loops stop at the smallest count of the three patches they combine.
    double v[kSpectrumCapacity];
    int count = 0;
};

Snapshot snapshot(CIEPatch& patch, bool spectral)
{
    Components c{patch, spectral};
    Snapshot s;
    s.count = c.count();
    for (int k = 0; k < s.count; ++k) s.v[k] = c.get(k);
    return s;
}

// Keeps XYZ in step with a changed Lab value. Spectral tables skip this, because their callers run
// spectraToXYZFor once over the whole table after the last patch.
void labChanged(CIEPatch& patch, bool spectral)
{
    if (!spectral) Lab2XYZ_D50(patch.Lab, patch.XYZ);
}

struct GridGeometry {
    std::int32_t first;
    std::int32_t stride[3];
    int size;
};

// The grid's first patch, its strides and points per axis, or false when
// they don't describe a cube inside the grid's own rows.
bool gridGeometry(const CIEData& table, int grid, GridGeometry* g)
{
    // Needs the arrays that findGrids fills. The entry after the last grid holds the patch count,
    // so reading grid + 1 works for the last grid too.
    g->first = table.gridStart[grid];
    g->size = table.gridSize[grid];
    const std::int32_t end = std::min(table.gridStart[grid + 1], table.patchCount);
    if (g->first < 0 || g->first >= end || g->size < 1) return false;
    // Computes the index of the corner farthest from the first patch. With size 9 and strides 81,
    // 9 and 1 it is first + 8 * 91 = first + 728. Since the strides are positive, all other grid
    // points lie below it and one comparison covers the cube. The 64-bit sum keeps large strides
    // from overflowing.
    std::int64_t last = g->first;
    for (int k = 0; k < 3; ++k) {
        g->stride[k] = table.patches[g->first].gridStride[k];
        if (g->stride[k] < 1) return false;
        last += std::int64_t(g->size - 1) * g->stride[k];
    }
    return last < end;
}

} // namespace

// The vector is cleared before the checks, so a refused colour space or channel leaves it empty
// rather than holding old levels.
std::int16_t collectChannelLevels(const CIEData& table, int channel, std::vector<float>* levels)
{
    levels->clear();
    if (!gridSpace(table.colourSpace) || !channelInRange(channel)) return cie::wrongColourSpace;
    for (std::int32_t i = 0; i < table.patchCount; ++i) insertLevel(levels, table.patches[i].device[channel]);
    return cie::ok;
}

// Black is matched exactly, so the value passed should be one returned by collectBlackLevels, not
// one that was recalculated.
std::int16_t collectChannelLevelsAtBlack(const CIEData& table, int channel, float black, std::vector<float>* levels)
{
    levels->clear();
    if (table.colourSpace != kSigCMYK || !channelInRange(channel)) return cie::wrongColourSpace;
    for (std::int32_t i = 0; i < table.patchCount; ++i)
        if (table.patches[i].device[3] == black) insertLevel(levels, table.patches[i].device[channel]);
    return cie::ok;
}

std::int16_t collectBlackLevels(const CIEData& table, std::vector<float>* levels)
{
    levels->clear();
    if (table.colourSpace != kSigCMYK) return cie::wrongColourSpace;
    for (std::int32_t i = 0; i < table.patchCount; ++i) insertLevel(levels, table.patches[i].device[3]);
    return cie::ok;
}

// Counts channel hits, not patches: a patch of 50, 50, 0 adds two to the count for 50.
std::int16_t countLevelUses(const CIEData& table, float value, std::int32_t* count)
{
    *count = 0;
    if (table.colourSpace != kSigRGB && table.colourSpace != kSigCMY) return cie::wrongColourSpace;
    for (std::int32_t i = 0; i < table.patchCount; ++i)
        for (int k = 0; k < 3; ++k)
            if (table.patches[i].device[k] == value) ++*count;
    return cie::ok;
}

std::int16_t countLevelUsesAtBlack(const CIEData& table, float value, std::int32_t* count, float black)
{
    *count = 0;
    if (table.colourSpace != kSigCMYK) return cie::wrongColourSpace;
    for (std::int32_t i = 0; i < table.patchCount; ++i) {
        if (table.patches[i].device[3] != black) continue;
        for (int k = 0; k < 3; ++k)
            if (table.patches[i].device[k] == value) ++*count;
    }
    return cie::ok;
}

// Works in three steps: drop levels that no real mixture uses, drop levels until each combination
// of the remaining ones has a patch, then append the cube. The caller's levels are changed in
// place. If fewer than two survive, the call returns ok with target and writePosition untouched,
// so success doesn't mean that a grid was added.
std::int16_t extractGrid(const CIEData& source, CIEData& target, std::vector<float>& levels, float black,
                         std::int32_t* writePosition)
{
    const bool cmyk = source.colourSpace == kSigCMYK;
    const float top = source.colourSpace == kSigRGB ? 255.0f : 100.0f;
    auto atBlack = [&](const CIEPatch& p) { return !cmyk || p.device[3] == black; };
    auto find = [&](float a, float b, float c) -> const CIEPatch* {
        // Takes the first match, so of several patches with the same device values only the
        // earliest reaches the grid.
        for (std::int32_t i = 0; i < source.patchCount; ++i) {
            const CIEPatch& p = source.patches[i];
            if (p.device[0] == a && p.device[1] == b && p.device[2] == c && atBlack(p)) return &p;
        }
        return nullptr;
    };

    // A level that only ramps or single-colour patches use is not a grid level.
    for (std::size_t i = 0; i < levels.size();) {
        // A level survives if it is 0 or the top value, or if some patch has it in channel 0 with
        // the other two channels nonzero and channel 1 different from it. Level 7 seen only in 7,
        // 0, 0 or in 7, 7, 7 is dropped.
        const float d = levels[i];
        bool keep = d == 0.0f || d == top;
        for (std::int32_t p = 0; !keep && p < source.patchCount; ++p) {
            const float* v = source.patches[p].device;
            keep = v[0] == d && v[1] != 0.0f && v[2] != 0.0f && v[1] != d && atBlack(source.patches[p]);
        }
        if (keep) ++i;
        else {
            levels.erase(levels.begin() + std::ptrdiff_t(i));
            i = 0;
        }
    }

    // Gives zero a large fixed count, so that in the comparison below the rarer nonzero level is
    // normally the one removed.
    auto uses = [&](float value) -> std::int32_t {
        if (value == 0.0f) return 10000;
        std::int32_t count = 0;
        if (cmyk) (void)countLevelUsesAtBlack(source, value, &count, black);
        else (void)countLevelUses(source, value, &count);
        return count;
    };
    // Each pass looks for the first combination without a patch, removes one of its three levels
    // and starts again with the shorter list. Clearing complete also ends the inner loops, which
    // must not go on indexing with the old n once a level is erased.
    for (bool complete = false; !complete && levels.size() >= 2;) {
        complete = true;
        const std::size_t n = levels.size();
        for (std::size_t j = 0; complete && j < n; ++j)
            for (std::size_t k = 0; complete && k < n; ++k)
                for (std::size_t l = 0; complete && l < n; ++l) {
                    if (find(levels[j], levels[k], levels[l])) continue;
                    complete = false;
                    const std::int32_t cj = uses(levels[j]), ck = uses(levels[k]), cl = uses(levels[l]);
                    // The least used level goes, and l goes when there is no single least. For a
                    // missing 50, 50, 0 the counts of j and k tie, so the choice falls on l, which
                    // is zero; the rule below then moves it to k and removes 50.
                    std::size_t drop = l;
                    if (ck < cj && ck < cl) drop = k;
                    else if (cj < ck && cj < cl) drop = j;
                    // The zero level holds the paper and every ramp: it is
                    // never the one to go, even when the rule lands on it.
                    if (levels[drop] == 0.0f) drop = levels[k] != 0.0f ? k : j;
                    // Reached when the missing combination is 0, 0, 0. No cube can exist without
                    // that corner, so the list is emptied, which also ends the outer loop.
                    if (levels[drop] == 0.0f) {
                        levels.clear();
                        break;
                    }
                    levels.erase(levels.begin() + std::ptrdiff_t(drop));
                }
    }
    if (levels.size() < 2) return cie::ok;

    const std::int64_t n = std::int64_t(levels.size());
    // The cube is counted in 64 bits, since the new total has to fit the 32-bit patch count before
    // resize is called.
    const std::int64_t added = n * n * n;
    if (target.patchCount + added > 0x7fffffff) return cie::outOfMemory;
    const std::int16_t resized = target.resize(std::int32_t(target.patchCount + added));
    if (resized != cie::ok) return resized;
    for (float a : levels)
        for (float b : levels)
            for (float c : levels) {
                const CIEPatch* p = find(a, b, c);
                // The position advances even when nothing is written, so it still ends n * n * n
                // further on. The loop order makes the third channel the fastest.
                if (p && *writePosition >= 0 && *writePosition < target.patchCount) target.patches[*writePosition] = *p;
                ++*writePosition;
            }
    return cie::ok;
}

// Builds the sorted patches in a separate table, so that the source stays readable while grids are
// extracted from it several times.
std::int16_t sortIntoGrid(CIEData& table)
{
    if (!gridSpace(table.colourSpace)) return cie::wrongColourSpace;
    CIEData work;
    work.colourSpace = table.colourSpace;
    work.measurementSpace = table.measurementSpace;
    work.channelCount = table.channelCount;
    work.measurementComponents = table.measurementComponents;
    work.spectral = table.spectral;
    std::copy(std::begin(table.blackXYZ), std::end(table.blackXYZ), work.blackXYZ);
    std::int16_t allocated = work.allocate(0);
    if (allocated != cie::ok) return allocated;

    std::vector<float> levels;
    std::int16_t result = cie::ok;
    if (table.colourSpace != kSigCMYK) {
        result = collectChannelLevels(table, 0, &levels);
        std::int32_t position = 0;
        if (result == cie::ok) result = extractGrid(table, work, levels, 0.0f, &position);
        if (result != cie::ok) return result;
    } else {
        std::vector<float> blacks;
        result = collectBlackLevels(table, &blacks);
        if (result != cie::ok) return result;
        std::vector<std::int32_t> starts(blacks.size(), 0), sizes(blacks.size(), 0);
        for (std::size_t b = 0; b < blacks.size(); ++b) {
            // Appends the grid of one black level at the current end of work and records its start
            // and patch count. A level whose channel 0 doesn't reach 100 adds nothing and keeps
            // size 0.
            auto extract = [&](std::size_t level) -> std::int16_t {
                starts[level] = work.patchCount;
                sizes[level] = 0;
                std::int16_t r = collectChannelLevelsAtBlack(table, 0, blacks[level], &levels);
                if (r != cie::ok || levels.empty() || !near(levels.back(), 100.0f)) return r;
                std::int32_t position = work.patchCount;
                r = extractGrid(table, work, levels, blacks[level], &position);
                sizes[level] = work.patchCount - starts[level];
                return r;
            };
            result = extract(b);
            if (result != cie::ok) return result;
            // Besides leaving the first two levels alone, this keeps the unsigned b - 1 below from
            // wrapping round at b = 0.
            if (b < 2) continue;
            std::size_t earliestLost = blacks.size();
            // Walks back over the grids that are smaller than the new one and stops at the first
            // that is at least as large. From the second black level on, the kept grids therefore
            // never grow as black rises. The first level is never removed. With sizes 729, 125 and
            // 216, the 125 is given up.
            for (std::size_t e = b - 1; e >= 1; --e) {
                if (sizes[e] >= sizes[b]) break;
                sizes[e] = 0;
                earliestLost = e;
            }
            if (earliestLost < blacks.size()) {
                // Cuts work back to where the earliest lost grid began, which also discards the
                // new grid behind it, so that one is extracted again to close the hole.
                work.patchCount = starts[earliestLost];
                result = extract(b);
                if (result != cie::ok) return result;
            }
        }
    }
    // Up to here the table has only been read, so an earlier error leaves its patches as they
    // were.
    result = table.copyFrom(work);
    if (result != cie::ok) return result;
    if (table.patchCount > 1) {
        const CIEPatch& last = table.patches[table.patchCount - 1];
        const int channels = table.colourSpace == kSigCMYK ? 4 : 3;
        for (int k = 0; k < channels; ++k)
            if (!near(last.device[k], 100.0f)) return cie::gridNotComplete;
    }
    return cie::ok;
}

// Expects patches already in grid order and derives the layout from runs of equal values. The
// first patch decides whether the grids run up from 0 or down from 100; the other grids are
// measured against the same corner value.
std::int16_t CIEData::findGrids()
{
    if (!patches || patchCount <= 0) return cie::noPatches;
    const float* corner = patches[0].device;
    float b;
    if (near(corner[0], 0.0f) && near(corner[1], 0.0f) && near(corner[2], 0.0f)) b = 0.0f;
    else if (near(corner[0], 100.0f) && near(corner[1], 100.0f) && near(corner[2], 100.0f)) b = 100.0f;
    else return cie::notGridCorner;

    int count = 1;
    gridStart[0] = 0;
    gridBlack[0] = patches[0].device[3];
    for (std::int32_t i = 1; i < patchCount; ++i) {
        // A new grid begins where black exceeds that of the current grid's first patch. Equal or
        // lower black stays in the current grid, so black has to ascend through the table.
        if (patches[i].device[3] > patches[gridStart[count - 1]].device[3]) {
            if (count >= kMaxGrids) return cie::tooManyGrids;
            gridStart[count] = i;
            gridBlack[count] = patches[i].device[3];
            ++count;
        }
    }
    // Closing entry, which gives the last grid an end like the others.
    gridStart[count] = patchCount;
    gridCount = std::int16_t(count);

    for (int g = 0; g < count; ++g) {
        CIEPatch& first = patches[gridStart[g]];
        int smallest = 0;
        for (int k = 0; k < 3; ++k) {
            // The number of patches for which a channel keeps its corner value is its stride. In a
            // 9-level grid the runs are 81, 9 and 1, and the smallest run above 1 is the number of
            // levels, 9. If no run exceeds 1 the size stays 0 and gridGeometry rejects the grid.
            std::int32_t run = 0;
            for (std::int32_t i = gridStart[g]; i < patchCount && near(patches[i].device[k], b); ++i) ++run;
            first.gridStride[k] = run;
            if (run > 1 && (smallest == 0 || run < smallest)) smallest = run;
        }
        gridSize[g] = std::int16_t(std::min(smallest, 32767));
    }
    return cie::ok;
}

// For each channel, collects the patches where all other channels are exactly 0, orders them by
// that channel and pulls each inner point towards the line between its neighbours. The two ends
// keep their values. The patches need not be in grid order.
std::int16_t CIEData::smoothRamps(float strength, const SpectrumRecord& illuminant)
{
    const int channels = deviceChannelCount(colourSpace);
    const bool withSpectra = spectral != 0;
    std::vector<std::int32_t> ramp, duplicates;
    for (int c = 0; c < channels; ++c) {
        ramp.clear();
        duplicates.clear();
        for (std::int32_t i = 0; i < patchCount; ++i) {
            const float* v = patches[i].device;
            bool onRamp = true;
            for (int k = 0; k < channels && onRamp; ++k) onRamp = k == c || v[k] == 0.0f;
            if (!onRamp) continue;
            // A repeated device value is set aside, so the ramp has strictly increasing steps and
            // the spacing below never divides by zero.
            const bool seen = std::any_of(ramp.begin(), ramp.end(),
                                          [&](std::int32_t r) { return patches[r].device[c] == v[c]; });
            (seen ? duplicates : ramp).push_back(i);
        }
        std::stable_sort(ramp.begin(), ramp.end(),
                         [&](std::int32_t a, std::int32_t b) { return patches[a].device[c] < patches[b].device[c]; });
        // Duplicates are marked even if the ramp is too short to smooth or they repeat an end
        // point, so blendSmoothed will pass over them as well.
        for (std::int32_t d : duplicates) patches[d].flags |= kPatchRampSmoothed;
        if (ramp.size() < 3) continue;

        Snapshot lower = snapshot(patches[ramp[0]], withSpectra);
        for (std::size_t i = 1; i + 1 < ramp.size(); ++i) {
            CIEPatch& p = patches[ramp[i]];
            const Snapshot original = snapshot(p, withSpectra);
            const Snapshot upper = snapshot(patches[ramp[i + 1]], withSpectra);
            const double vq = patches[ramp[i - 1]].device[c], vp = p.device[c], vr = patches[ramp[i + 1]].device[c];
            // The nearer neighbour weighs more. For values 0, 20 and 50, u = 30 / 50 = 0.6 for the
            // lower neighbour and w = 0.4 for the upper.
            const double u = (vr - vp) / ((vp - vq) + (vr - vp));
            const double w = 1.0 - u;
            Components x{p, withSpectra};
            const int n = std::min({original.count, lower.count, upper.count});
            for (int k = 0; k < n; ++k)
                x.set(k, (u * lower.v[k] + w * upper.v[k] + original.v[k]) * strength / 2.0 + original.v[k] * (1.0 - strength));
            labChanged(p, withSpectra);
            p.flags |= kPatchRampSmoothed;
            // Patches with the same device values must not end up with different measurements, so
            // they take over the smoothed result in place of their own.
            for (std::int32_t d : duplicates) {
                if (patches[d].device[c] != p.device[c]) continue;
                if (withSpectra) patches[d].spectrum = p.spectrum;
                std::copy(p.Lab, p.Lab + 3, patches[d].Lab);
                std::copy(p.XYZ, p.XYZ + 3, patches[d].XYZ);
            }
            // The next point must see this one as measured; using the smoothed value would carry
            // each change on along the ramp.
            lower = original;
        }
    }
    if (withSpectra) (void)spectraToXYZFor(illuminant);
    return cie::ok;
}

// Smooths the inner points of each grid line that runs along one axis, with a fixed half-and-half
// mix of the measured and the interpolated value. It runs findGrids itself, so a changed patch
// order is picked up, and it ignores the ramp marks.
std::int16_t CIEData::smoothGridAxis(int axis, const SpectrumRecord& illuminant)
{
    const std::int16_t found = findGrids();
    if (found != cie::ok) return found;
    if (axis < 0 || axis > 2) return cie::badGridSpacing;
    const bool withSpectra = spectral != 0;
    const int other1 = axis == 0 ? 1 : 0;
    const int other2 = axis == 2 ? 1 : 2;
    for (int g = 0; g < gridCount; ++g) {
        GridGeometry geo;
        if (!gridGeometry(*this, g, &geo)) return cie::badGridSpacing;
        const int n = geo.size;
        std::vector<double> gap(std::size_t(std::max(n - 1, 0)));
        for (int i = 0; i + 1 < n; ++i) {
            // Spacing is read once, along the grid's edge from its first patch, and used for all
            // parallel lines, which therefore need the same levels. In a grid that runs down from
            // 100 the gaps are negative, but the signs cancel in the weights.
            gap[std::size_t(i)] = double(patches[geo.first + (i + 1) * geo.stride[axis]].device[axis]) -
                                  double(patches[geo.first + i * geo.stride[axis]].device[axis]);
            if (gap[std::size_t(i)] == 0.0) return cie::badGridSpacing;
        }
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                const std::int32_t base = geo.first + a * geo.stride[other1] + b * geo.stride[other2];
                if (n < 3) continue;
                Snapshot previous = snapshot(patches[base], withSpectra);
                for (int i = 1; i + 1 < n; ++i) {
                    CIEPatch& p = patches[base + i * geo.stride[axis]];
                    const Snapshot original = snapshot(p, withSpectra);
                    const Snapshot next = snapshot(patches[base + (i + 1) * geo.stride[axis]], withSpectra);
                    const double g0 = gap[std::size_t(i - 1)], g1 = gap[std::size_t(i)];
                    // Gaps of 10 before and 30 after the point give the previous neighbour 30 / 40
                    // = 0.75 and the next one 0.25.
                    const double w1 = g1 / (g1 + g0), w2 = 1.0 - w1;
                    Components x{p, withSpectra};
                    const int count = std::min({original.count, previous.count, next.count});
                    for (int k = 0; k < count; ++k)
                        x.set(k, (w1 * previous.v[k] + w2 * next.v[k] + original.v[k]) / 2.0);
                    labChanged(p, withSpectra);
                    previous = original;
                }
            }
    }
    if (withSpectra) (void)spectraToXYZFor(illuminant);
    return cie::ok;
}

// Moves this table part of the way towards a smoothed copy. The grid layout is taken from
// smoothed, and its indices are used for both tables, so the two must hold the same patches in the
// same order.
std::int16_t CIEData::blendSmoothed(CIEData& smoothed, float weight, float limit, const SpectrumRecord& illuminant)
{
    const std::int16_t found = smoothed.findGrids();
    if (found != cie::ok) return found;
    const bool withSpectra = spectral != 0;
    for (int g = 0; g < smoothed.gridCount; ++g) {
        GridGeometry geo;
        if (!gridGeometry(smoothed, g, &geo)) return cie::badGridSpacing;
        for (int i = 0; i < geo.size; ++i)
            for (int j = 0; j < geo.size; ++j)
                for (int k = 0; k < geo.size; ++k) {
                    const std::int32_t at = geo.first + i * geo.stride[0] + j * geo.stride[1] + k * geo.stride[2];
                    if (at >= patchCount) continue;
                    CIEPatch& t = patches[at];
                    CIEPatch& s = smoothed.patches[at];
                    // Ramp patches already have their final values. The mark is cleared as it is
                    // used, so a second blend would change them too.
                    if (t.flags & kPatchRampSmoothed) {
                        t.flags &= ~kPatchRampSmoothed;
                        continue;
                    }
                    const float dL = s.Lab[0] - t.Lab[0], da = s.Lab[1] - t.Lab[1], db = s.Lab[2] - t.Lab[2];
                    const float dE = std::sqrt(dL * dL + da * da + db * db);
                    // Limits how far a patch can move, measured in Lab even for a spectral table.
                    // With weight 0.5 and limit 2, a difference of 8 gives c = 0.125 and a shift
                    // of 1, which equals weight * limit. The limit should be positive, so that a
                    // difference of 0 never reaches the division.
                    float c = dE < limit ? weight : weight * limit / dE;
                    const float chroma2 = t.Lab[1] * t.Lab[1] + t.Lab[2] * t.Lab[2];
                    // Near-neutral patches keep more of their measured value.
                    if (chroma2 < 16.0f) c *= chroma2 / 16.0f;
                    Components tx{t, withSpectra};
                    Components sx{s, withSpectra};
                    const int n = std::min(tx.count(), sx.count());
                    for (int m = 0; m < n; ++m) tx.set(m, c * sx.get(m) + (1.0 - c) * tx.get(m));
                }
    }
    // The loop changes only the spectra or the Lab values, so XYZ is brought up to date here for
    // the whole table.
    if (withSpectra) (void)spectraToXYZFor(illuminant);
    else (void)labToXYZ();
    return cie::ok;
}

} // namespace orvane
