/*
 * Sorts the rows of a spectral table into spots and angle series and serves spectra from them. The
 * constructor reads the table and then the angle sets; readTintSets is a separate call, and until
 * it has run findSpot finds nothing. Both groupings store the number from a row's label in its
 * deltaE, so the copied rows carry their tint or angle there, and resampleBrdfSet reads it back as
 * the angle. The sets kept for drawing sit in one list behind a mutex, apart from the grouping
 * code.
 */
#include "spectral/SpotDefinitions.h"

#include "colour/ToneCurve.h"
#include "foundation/Logger.h"
#include "spectral/CIEFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace orvane {

namespace {

constexpr std::int16_t kIndexOutOfRange = -32764;
constexpr int kSpotLevels = 32;
constexpr int kBrdfWavelengths = 50;

// The number after `prefix` wherever the prefix stands in the label; 0 when
// none follows.
bool labelNumber(const CIEPatch& row, const char* prefix, float* value)
{
    const char* at = std::strstr(row.control, prefix);
    if (!at) return false;
    int n = 0;
    // Reading stops at the first character that isn't part of a whole number: "PAPER_40" gives 40,
    // "PAPER_12.5" gives 12.
    if (std::sscanf(at + std::strlen(prefix), "%d", &n) != 1) n = 0;
    *value = float(n);
    return true;
}

// The series label of a tint row, in the order the labels are tried.
bool tintLabel(CIEPatch& row)
{
    // The order matters only for a label that holds more than one prefix: the first in this list
    // decides. A match overwrites the row's deltaE.
    for (const char* prefix : {"PAPER_", "GREY_", "BLACK_"})
        if (labelNumber(row, prefix, &row.deltaE)) return true;
    return false;
}

std::string lowerCase(std::string text)
{
    // The cast keeps bytes above 127 from reaching tolower as negative values, which is undefined.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string brdfKey(const char* name)
{
    // "Foil_A_30" gives "Foil_A"; a name without "_" is its own key.
    const std::string text(name);
    const std::size_t cut = text.rfind('_');
    return cut == std::string::npos ? text : text.substr(0, cut);
}

void debugFormat(const char* format, const char* name, int index, int low, int high)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, name, index, low, high);
    debugOutput(buffer);
}

} // namespace

SpotDefinitionSet::SpotDefinitionSet(const std::string& file, std::int16_t* status) : path(file)
{
    // The angle sets are built from the table, so they are formed only after a successful read.
    // After a failed one they stay empty.
    std::int16_t code = CollectTheData(path, table);
    if (code == 0) code = readBrdfSet();
    if (status) *status = code;
}

SpotDefinitionSet::~SpotDefinitionSet() = default;

// Works in two passes: the first finds runs of tint rows with the same name, the second copies
// each run's rows and loads a process from them. Names are compared exactly here, and a name that
// returns after another spot opens a second run.
std::int16_t SpotDefinitionSet::readTintSets()
{
    struct Run {
        int first;
        int count;
    };
    std::vector<Run> runs;
    const char* current = "no label";
    for (int r = 0; r < table.patchCount; ++r) {
        CIEPatch& row = table.patches[r];
        if (!tintLabel(row)) continue;
        // The test for an empty list keeps a first row that is really named "no label" from
        // reaching back() of an empty vector.
        if (!runs.empty() && std::strcmp(row.name, current) == 0) {
            ++runs.back().count;
            continue;
        }
        runs.push_back({r, 1});
        current = row.name;
    }

    spotProcesses.clear();
    spotNames.clear();
    spotTintCounts.clear();
    spotCount = std::int32_t(runs.size());
    for (const Run& run : runs) {
        // A run counts only tint rows, and other rows may sit between them;
        // the process takes the run's tint rows themselves.
        std::vector<CIEPatch> tints;
        tints.reserve(std::size_t(run.count));
        for (int r = run.first; r < table.patchCount && int(tints.size()) < run.count; ++r) {
            CIEPatch& row = table.patches[r];
            if (tintLabel(row) && std::strcmp(row.name, table.patches[run.first].name) == 0) tints.push_back(row);
        }
        auto process = std::make_unique<SpectralSpotProcess>();
        spotNames.emplace_back(table.patches[run.first].name);
        spotTintCounts.push_back(run.count);
        const std::int16_t code = process->load(tints.data(), int(tints.size()));
        spotProcesses.push_back(std::move(process));
        // The process, name and tint count are stored before the code is checked, so the parallel
        // lists keep equal lengths. Loading stops here, and spotCount then covers the spots up to
        // and including the failed one.
        if (code != 0) {
            spotCount = std::int32_t(spotProcesses.size());
            return code;
        }
    }
    return 0;
}

std::int16_t SpotDefinitionSet::readBrdfSet()
{
    brdfRows.clear();
    brdfRowCounts.clear();
    brdfNames.clear();
    std::string key = "no label";
    bool open = false;
    for (int r = 0; r < table.patchCount; ++r) {
        CIEPatch& row = table.patches[r];
        if (!labelNumber(row, "BRDF1_", &row.deltaE)) continue;
        // A row joins the open set when its name contains the key: after "Gold_0" the key is
        // "Gold", and "Gold_45" joins. `open` keeps the placeholder key from matching the first
        // row.
        if (open && std::strstr(row.name, key.c_str())) {
            brdfRows.back().push_back(row);
            continue;
        }
        key = brdfKey(row.name);
        open = true;
        brdfNames.push_back(key);
        brdfRows.push_back({row});
    }
    for (const auto& set : brdfRows) brdfRowCounts.push_back(std::int32_t(set.size()));
    brdfCount = std::int32_t(brdfRows.size());
    return 0;
}

int SpotDefinitionSet::findSpot(const std::string& name) const
{
    const std::string wanted = lowerCase(name);
    for (int s = 0; s < int(spotNames.size()); ++s)
        if (lowerCase(spotNames[s]) == wanted) return s;
    return -1;
}

// Common body of getSpotProcess and getSpotCurves; a null minimumTint means no lower limit.
std::int16_t SpotDefinitionSet::spotSpectra(const std::string& name, SpectrumRecord* substrate,
                                            SpectrumRecord* second, std::vector<SpectrumRecord>& out, int* count,
                                            const float* minimumTint)
{
    const int index = findSpot(name);
    if (index < 0 || index >= int(spotProcesses.size())) {
        debugFormat("index is out of range: %s: %d vs [%d,%d]\n", name.c_str(), index, 0, spotCount);
        return kIndexOutOfRange;
    }
    SpectralSpotProcess& process = *spotProcesses[index];
    // *count is an input here and an output below. With a minimum tint, an incoming 1 doesn't
    // select the solid.
    if (!minimumTint && count && *count == 1) return process.solidOnSubstrate(out, substrate, second);
    // 32 * (3 + 32) = 1120. Written before the spectra are produced, so it is set even when the
    // producer returns an error.
    if (count) *count = kSpotLevels * (3 + kSpotBackgroundLevels);
    if (minimumTint) return process.tintSpectraFrom(out, kSpotLevels, substrate, second, *minimumTint);
    return process.tintSpectra(out, kSpotLevels, substrate, second);
}

std::int16_t SpotDefinitionSet::getSpotProcess(const std::string& name, SpectrumRecord* substrate,
                                               SpectrumRecord* second, std::vector<SpectrumRecord>& out, int* count)
{
    return spotSpectra(name, substrate, second, out, count, nullptr);
}

std::int16_t SpotDefinitionSet::getSpotCurves(const std::string& name, SpectrumRecord* substrate,
                                              SpectrumRecord* second, std::vector<SpectrumRecord>& out, int* count,
                                              float minimumTint)
{
    return spotSpectra(name, substrate, second, out, count, &minimumTint);
}

std::int16_t SpotDefinitionSet::getBrdfSet(int index, std::string* name, SpectrumRecord* out, int n) const
{
    if (index < 0 || index >= brdfCount) return kIndexOutOfRange;
    if (name) *name = brdfNames[index];
    return resampleBrdfSet(brdfRows[index].data(), brdfRowCounts[index], n, out);
}

// The angle axis 0..180 is mapped to 0..100 percent of a curve, and output j is read at j / n of
// the table. With n = 32 the spacing is 2048, and j = 8 reads entry 16384, a quarter of the axis,
// which is 45 degrees. `out` needs room for n records.
std::int16_t resampleBrdfSet(const CIEPatch* rows, int rowCount, int n, SpectrumRecord* out)
{
    if (!rows || rowCount <= 0 || n <= 0 || !out) return 0;
    // Gives the outputs the first row's range and interval, and its values for wavelengths past
    // the fiftieth, which the loop below doesn't reach.
    for (int j = 0; j < n; ++j) out[j] = rows[0].spectrum;
    const int waves = std::min(spectrumCount(rows[0].spectrum), kBrdfWavelengths);
    // The rows come from the file; a curve holds at most 101 points.
    const int points = std::min(rowCount, kToneCurveMaxPoints);
    const int spacing = 65536 / n;
    ToneCurve curve;
    for (int k = 0; k < waves; ++k) {
        std::int16_t status = 0;
        curve.initPlain(65536, &status);
        // On this exit the earlier wavelengths are already resampled and the later ones still hold
        // the first row's values.
        if (status != 0) return status;
        for (int p = 0; p < points; ++p) {
            // 45 degrees becomes 25. Angles from 162 degrees up share the position 90.
            curve.pointX[p] = std::min(rows[p].deltaE * 100.0f / 180.0f, 90.0f);
            curve.pointY[p] = float(rows[p].spectrum.values[k] * 0.5);
        }
        curve.pointCount = std::int16_t(points);
        curve.build();
        // 200 / 65535: the table holds half the value on the 16-bit scale.
        for (int j = 0; j < n; ++j) out[j].values[k] = double(curve.wordTable[j * spacing]) * 0.0030518044;
    }
    return 0;
}

namespace {

struct KeptSets {
    std::mutex lock;
    std::vector<std::unique_ptr<SpotDefinitionSet>> sets;
};

KeptSets& keptSets()
{
    // A local static is created on the first call, and the language makes that safe when threads
    // race to it.
    static KeptSets kept;
    return kept;
}

} // namespace

void keepSpotDefinitions(std::unique_ptr<SpotDefinitionSet> set)
{
    if (!set) return;
    KeptSets& kept = keptSets();
    std::lock_guard<std::mutex> hold(kept.lock);
    kept.sets.push_back(std::move(set));
}

void freeSpotDefinitions()
{
    // Declared outside the locked block, so the sets are destroyed after the mutex is released and
    // other threads don't wait for their destructors.
    std::vector<std::unique_ptr<SpotDefinitionSet>> doomed;
    {
        KeptSets& kept = keptSets();
        std::lock_guard<std::mutex> hold(kept.lock);
        doomed.swap(kept.sets);
    }
}

std::size_t keptSpotDefinitionCount()
{
    KeptSets& kept = keptSets();
    std::lock_guard<std::mutex> hold(kept.lock);
    return kept.sets.size();
}

} // namespace orvane
