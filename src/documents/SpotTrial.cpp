#include "documents/SpotTrial.h"

#include <filesystem>

#include "colour/Colorimetry.h"
#include "documents/ColorReadout.h"
#include "documents/ImageDocument.h"
#include "spectral/SpectralReconstruction.h"
#include "spectral/Spectrum.h"
#include "spectral/SpotSynthesis.h"

namespace orvane {

std::string trialDefinitionsPath(const std::string& definitions)
{
    const std::size_t slash = definitions.find_last_of('/');
    const std::size_t dot = definitions.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return definitions + "Ex";
    return definitions.substr(0, dot) + "Ex" + definitions.substr(dot);
}

bool writeSpotTrialLab(const std::string& definitions, const std::string& spotName, int intent,
                       const std::array<float, 3>& lab)
{
    if (definitions.empty() || spotName.empty()) return false;
    float xyz[3];
    Lab2XYZ_D50(lab.data(), xyz);
    SpectrumRecord light;
    copySpectrum(builtinIlluminants()[kIlluminantD50], &light);
    resampleSpectrum(&light, 400, 700, 10);
    SpectrumRecord reflectance;
    XYZ2Spectral(xyz, &reflectance, &light, builtinObservers(), kObserver2Degree);

    // The spot's trial spectrum into the definitions the renderer reads
    // first; its other spots stay as the file has them.
    const std::string trial = trialDefinitionsPath(definitions);
    std::error_code error;
    const std::string base = std::filesystem::is_regular_file(trial, error) ? trial : definitions;
    const std::string written = trial + ".new";
    if (rewriteSpotFromMeasurement(spotName, spotName, base, written, nullptr, intent, reflectance) != 0) {
        std::filesystem::remove(written, error);
        return false;
    }
    std::filesystem::rename(written, trial, error);
    return !error;
}

bool giveSpotDisplayColor(qvlImg& image, int index, float red, float green, float blue)
{
    // Main thread: the document's fields are read and marked under its lock
    // (the viewer thread sets the spots up from them); the file is written
    // outside it.
    std::string name, definitions;
    if (!image.spotChannelDefinitions(index, name, definitions)) return false;
    std::array<float, 3> lab{};
    if (!displayColorToLab(red, green, blue, lab)) return false;
    if (!writeSpotTrialLab(definitions, name, image.renderingIntent, lab)) return false;
    image.spotDefinitionsChanged(false);
    return true;
}

} // namespace orvane
