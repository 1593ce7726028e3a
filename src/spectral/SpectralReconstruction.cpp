/*
 * Finds a reflectance spectrum for an XYZ colour. A shared printer model, created on first use and
 * guarded by a lock, is asked first; when it is switched off or declines, a spectrum of three flat
 * bands is searched for instead. That search raises all bands together until the lightness is
 * reached, then moves one band at a time towards its XYZ component and keeps the closest spectrum
 * met.
 */
#include "spectral/SpectralReconstruction.h"

#include "colour/Colorimetry.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "spectral/SpectralPrediction.h"

#include <cmath>
#include <memory>
#include <mutex>

namespace orvane {

// One switch for the whole process, read at the start of each XYZ2Spectral call.
std::atomic<bool> useSpectralModel{true};

namespace {

constexpr int kBands = 3;
// Indices into samples 10 nm apart from 400 nm: 400 to 490, 500 to 590 and 600 to 700, so red has
// eleven samples and the others ten.
constexpr int kBandFirst[kBands] = {0, 10, 20}; // blue, green, red
constexpr int kBandLast[kBands] = {9, 19, 30};
constexpr int kMaxRounds = 11;
// Each search or pass gives up after 50 integrations, or from the sixth on
// when the lightness stays at exactly 0.
constexpr int kGiveUpAt = 51;
constexpr int kWatchFrom = 6;

struct Model {
    std::mutex lock;
    std::unique_ptr<SpFromP> predictor;
    bool created = false;
    std::int16_t status = 0;
};

Model& model()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* m = new Model;
    return *m;
}

// State of one search. `xyz` and `lab` describe `spectrum` only after integrate, so each setBand
// has to be followed by it before they are read.
struct Search {
    const SpectrumRecord* illuminant;
    const BuiltinObserver* observers;
    int observerIndex;
    SpectrumRecord spectrum;
    float xyz[3] = {0, 0, 0};
    float lab[3] = {0, 0, 0};

    void integrate() { spectrumToXYZ(&spectrum, xyz, lab, illuminant, observers, observerIndex); }
    void setBand(int band, double level)
    {
        for (int k = kBandFirst[band]; k <= kBandLast[band]; ++k) spectrum.values[k] = level;
    }
};

// The guards shared by the level search and the passes; true: stop now.
// `ignore` says the integration's result must not be looked at.
bool guard(int integrations, const float* lab, bool* ignore)
{
    *ignore = false;
    // The level search integrates level 0 first, so its 51st integration is level 50, the highest
    // it tries.
    if (integrations >= kGiveUpAt) {
        debugOutput("!!!!!!!!!!! XYZ2Spectral not making any progress, breaking at 1000...\n");
        *ignore = true;
        return true;
    }
    if (integrations >= kWatchFrom && lab[0] == 0.0f) {
        debugOutput("!!!!!!!!!!! XYZ2Spectral not making any progress, breaking...\n");
        return true;
    }
    return false;
}

float difference(const float* a, const float* b) { return deltaE2000(a[0], a[1], a[2], b[0], b[1], b[2]); }

bool askModel(const float* xyz, SpectrumRecord* out)
{
    Model& m = model();
    // Held through the prediction as well as the creation, because SpFromP serves one caller at a
    // time.
    std::lock_guard<std::mutex> hold(m.lock);
    bool ask = false;
    if (!m.created) {
        // Set before construction, so a profile that fails is not opened again on later calls.
        m.created = true;
        m.predictor = std::make_unique<SpFromP>(getStandardProfilePath(fourCharCode("OVS ")), &m.status);
        ask = m.status == 0;
    } else {
        ask = m.predictor && m.predictor->fCD;
    }
    return ask && m.predictor->mXYZ2Spectral(xyz, out, 1) == 0;
}

} // namespace

// Returns 0 in every case, also for a null `xyz` or `out`, which leaves `out` untouched. The light
// and the observer matter only to the search; the model's answer ignores them.
std::int16_t XYZ2Spectral(const float* xyz, SpectrumRecord* out, const SpectrumRecord* illuminant,
                          const BuiltinObserver* observers, int observerIndex)
{
    if (!xyz || !out) return 0;
    if (useSpectralModel && askModel(xyz, out)) return 0;

    SpectrumRecord light;
    if (!illuminant) {
        // Without a light the reference light of the spot tools stands in.
        copySpectrum(builtinIlluminants()[kIlluminantD50], &light);
        resampleSpectrum(&light, 400, 700, 10);
        // `light` lives to the end of the function, as `Search` keeps only a pointer to it.
        illuminant = &light;
    }
    if (!observers) observers = builtinObservers();
    SpectrumRecord white = *illuminant;
    float whiteXYZ[3];
    spectrumToXYZIndexed(&white, whiteXYZ, observers, observerIndex);
    if (whiteXYZ[1] > 0)
        for (float& v : whiteXYZ) v = v * 100.0f / whiteXYZ[1];
    float targetLab[3];
    XYZ2Lab(xyz, targetLab, whiteXYZ);

    Search s{illuminant, observers, observerIndex, {}};
    s.spectrum.start = 400;
    s.spectrum.end = 700;
    s.spectrum.interval = 10;
    double levels[kBands] = {0, 0, 0};
    int integrations = 0;
    for (int u = 0;; ++u) {
        for (int b = 0; b < kBands; ++b) {
            levels[b] = u;
            s.setBand(b, u);
        }
        s.integrate();
        bool ignore = false;
        if (guard(++integrations, s.lab, &ignore)) break;
        // Stops at the first whole level that is light enough; if that is 37, all three bands
        // enter the passes at 37.
        if (s.lab[0] >= targetLab[0]) break;
    }
    SpectrumRecord best = s.spectrum;
    float bestDifference = difference(s.lab, targetLab);

    // Blue steered by Z, red by X, green by Y.
    const int passBand[kBands] = {0, 2, 1};
    const int passComponent[kBands] = {2, 0, 1};
    for (int round = 0; round < kMaxRounds; ++round) {
        float passDifference = 0;
        for (int p = 0; p < kBands; ++p) {
            const int band = passBand[p], c = passComponent[p];
            // The direction is fixed for the whole pass. An overshoot is left to the next round,
            // which chooses anew.
            const double d = xyz[c] > s.xyz[c] ? 1.0 : -1.0;
            integrations = 0;
            for (;;) {
                const double level = levels[band] + d;
                // A band never goes down to 0: from level 1 a downward pass ends without a change.
                if (level <= 0) break;
                levels[band] = level;
                s.setBand(band, level);
                s.integrate();
                bool ignore = false;
                if (guard(++integrations, s.lab, &ignore)) break;
                // Tested after a step, so even a component already within 1 of its goal moves
                // once. With X at 36.5 and a goal of 40, red rises until X is at least 39.
                if (std::fabs(s.xyz[c] - xyz[c]) <= 1.0f || s.xyz[c] >= 150.0f || s.xyz[c] < 0.0f) break;
            }
            passDifference = difference(s.lab, targetLab);
            // Passes continue from the current spectrum, not from the best one, so a worse pass
            // costs nothing but is still built upon.
            if (passDifference < bestDifference) {
                bestDifference = passDifference;
                best = s.spectrum;
            }
        }
        // Judges the state after the round's last pass, green.
        if (passDifference <= 3.0f) break;
    }
    *out = best;
    return 0;
}

std::int16_t XYZ2SpectralUsingModel(const float* xyz, SpectrumRecord* out, const SpectrumRecord* illuminant,
                                    const BuiltinObserver* observers, int observerIndex, bool withModel)
{
    // The earlier setting is put back after the call, so the choice does not outlast it.
    const bool earlier = useSpectralModel.exchange(withModel);
    const std::int16_t result = XYZ2Spectral(xyz, out, illuminant, observers, observerIndex);
    useSpectralModel = earlier;
    return result;
}

} // namespace orvane
