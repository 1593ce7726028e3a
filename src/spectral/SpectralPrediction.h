#pragma once

// Spectra predicted from the standard printer profile ("OVS.icc"): its
// private tags carry the measured characterisation target of its printing
// condition, spectra included, from which a spectral model is built. An XYZ
// colour is taken to the printer's device values through the profile and the
// model predicts the spectrum those values print.
//
// The model owns its Lab-to-device transform, so transforms that other code
// builds never change its predictions. One caller at a time per object.

#include "spectral/CIEData.h"
#include "spectral/SpectralModel.h"
#include "spectral/Spectrum.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {

class SpFromP {
public:
    /// Builds the model from the profile; `status` gets init's code.
    SpFromP(const std::string& profile, std::int16_t* status);
    ~SpFromP();
    SpFromP(const SpFromP&) = delete;
    SpFromP& operator=(const SpFromP&) = delete;

    std::int16_t init();
    /// `count` XYZ points (0..100) to spectra. -1 when the model is not
    /// spectral, or when a single point's prediction misses it by a CIE76
    /// difference of 10 or more; else 0.
    std::int16_t mXYZ2Spectral(const float* points, SpectrumRecord* out, int count);

    std::string profilePath;
    std::string targetPath;
    ColourSignature colorSpace = kSigNone;
    std::int16_t intent = 3;
    std::unique_ptr<CLUT_Data> fCD;

private:
    struct Engine;
    std::unique_ptr<Engine> myEngine;
    std::unique_ptr<ProfilerTables> myTables;
    CIEData myTarget;
};

/// Writes a tag's contents after its 8-byte type head to `path`. 0; 2 when
/// the tag is absent; -108 out of memory; -1 when the file cannot be opened
/// or written.
std::int16_t extractTagToFile(void* profile, std::uint32_t signature, const std::string& path);

/// Spectra of image colours (16-bit XYZ triples `stride` values apart, as
/// value x 100 / 32767.5) through the profile's model: 32 floats a colour,
/// each sample / 200.
std::int16_t loadSpectralParameters(const std::uint16_t* colours, int count, int stride, std::uint32_t ignored,
                                    const std::string& profile, float* output);

/// Spectra (32 floats a node, / 200) or XYZ (3 floats) over a regular CMYK
/// grid from a target file and, where the target lacks device values, a
/// device-values file. `gridCount` 0 receives the node count; another value
/// that differs gives -2 and nothing is written.
std::int16_t LoadSaveTarget(const std::string& targetPath, const std::string& devicePath, const int gridSizes[4],
                            bool normalize, std::int32_t* gridCount, float* output);

/// The three steps the users share: read and complete the target, prepare
/// and smooth it, build the model. Exposed for the profile tools.
struct TargetPreparation {
    bool rgbToCmy = true;
    bool normalize = false;
    bool requireSpectral = true;
};
std::int16_t prepareTargetModel(const std::string& targetPath, const std::string& devicePath,
                                const TargetPreparation& how, CIEData& target, std::unique_ptr<ProfilerTables>& tables,
                                std::unique_ptr<CLUT_Data>& model);

} // namespace orvane
