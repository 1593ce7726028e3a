#pragma once

// Spot-colour definitions: a spectral .CIE file ("SpotDefinitions.CIE") whose
// rows carry, per spot, tints on paper ("PAPER_n"), over a 50 % black
// ("GREY_n") and over solid black ("BLACK_n"), and angle series of measured
// materials ("BRDF1_n"). A set groups the rows and hands the tile engine the
// spectra of a spot on the proof's substrate. One caller at a time.

#include "spectral/CIEData.h"
#include "spectral/SpectralSpotProcess.h"
#include "spectral/Spectrum.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class SpotDefinitionSet {
public:
    /// Reads the file and its angle sets; `status` gets the reader's code.
    /// The spots are formed by readTintSets.
    SpotDefinitionSet(const std::string& path, std::int16_t* status);
    ~SpotDefinitionSet();
    SpotDefinitionSet(const SpotDefinitionSet&) = delete;
    SpotDefinitionSet& operator=(const SpotDefinitionSet&) = delete;

    /// Groups the tint rows into spots and loads their processes; 0 or the
    /// first load code.
    std::int16_t readTintSets();
    /// Groups the "BRDF1_" rows by the name before its last "_". Always 0.
    std::int16_t readBrdfSet();
    /// The first spot of that name, letter case ignored; -1 for none.
    int findSpot(const std::string& name) const;
    /// With *count 1 the solid on the substrate; otherwise *count becomes
    /// 1120 and the 32-level tint spectra are appended. -32764 for an
    /// unknown name, else the producer's code.
    std::int16_t getSpotProcess(const std::string& name, SpectrumRecord* substrate, SpectrumRecord* second,
                                std::vector<SpectrumRecord>& out, int* count);
    /// getSpotProcess with tints below `minimumTint` raised to it.
    std::int16_t getSpotCurves(const std::string& name, SpectrumRecord* substrate, SpectrumRecord* second,
                               std::vector<SpectrumRecord>& out, int* count, float minimumTint);
    /// The key of angle set `index` and `n` spectra at evenly spaced angles;
    /// -32764 for an index outside the sets, -108 when out of memory.
    std::int16_t getBrdfSet(int index, std::string* name, SpectrumRecord* out, int n) const;

    std::string path;
    CIEData table;
    std::int32_t brdfCount = 0;
    std::vector<std::int32_t> brdfRowCounts;
    std::vector<std::vector<CIEPatch>> brdfRows;
    std::vector<std::string> brdfNames;
    std::int32_t spotCount = 0;
    std::vector<std::int32_t> spotTintCounts;
    std::vector<std::unique_ptr<SpectralSpotProcess>> spotProcesses;
    std::vector<std::string> spotNames;

private:
    std::int16_t spotSpectra(const std::string& name, SpectrumRecord* substrate, SpectrumRecord* second,
                             std::vector<SpectrumRecord>& out, int* count, const float* minimumTint);
};

/// Turns the angle series of one material into `n` spectra at angles
/// 0, 180/n, ...: a curve per wavelength (the first 50) through the rows.
/// 0 or -108.
std::int16_t resampleBrdfSet(const CIEPatch* rows, int rowCount, int n, SpectrumRecord* out);

/// The sets the tile engine keeps while an image layout draws; guarded
/// inside, any thread.
void keepSpotDefinitions(std::unique_ptr<SpotDefinitionSet> set);
/// Destroys every kept set.
void freeSpotDefinitions();
/// How many sets are kept.
std::size_t keptSpotDefinitionCount();

} // namespace orvane
