#pragma once

// Where each instrument library layer gets its answers: "OV/devices.json"
// under the program data names a backend per library,
//
//   "instruments": {
//     "i1d3":     { "backend": "sim", ...simulated instrument... },
//     "DCX":      { "backend": "spotread" },
//     "DC", "DC24", "I1PRO3", "I1", "DISCUS", "i1Studio": ...,
//     "EIZO":     { "backend": "sim", "sdkVersion": 3.2, "monitors": [ {
//                     "display": 0, "serial": "...", "product": "...", "type": 1,
//                     "inputSource": 30, "currentMode": 1001,
//                     "modes": [ { "mode": 29, "singleLut": false, "rgbLuts": true,
//                                  "gains": true, "lut3d": false, "colorMatrix": true } ],
//                     "brightness": { "min": 0, "max": 100, "value": 100 },
//                     "gain": { "min": 0, "max": 256, "values": [256, 256, 256] },
//                     "lut": { "min": 0, "max": 1023 }, "rgbLut": { "min": 0, "max": 4095 },
//                     "grid": [0, 16, ..., 240, 254],
//                     "sensors": [ { "kind": "swing", "status": 1,
//                                    "initializeResults": [2147483661] } ] } ] }
//   },
//   "spotread": { "executable": "/usr/bin/spotread", "listSeconds": 20,
//                 "startSeconds": 30, "readSeconds": 30, "calibrateSeconds": 60 }
//
// A library without an entry speaks through argyll's spotread, except the
// Discus and the EIZO, which no packaged program speaks to: they have no
// backend (the Discus's open fails; no EIZO device starts). An EIZO entry
// without "monitors" simulates one monitor of SimEizoMonitorSettings'
// defaults. The simulated instrument's fields are those of
// SimInstrumentSettings (sim/SimInstrument.h).
//
// Threads: the layers' backends are swapped between runs only (tests, a new
// set-up file); calls on a backend come from the calibration run's thread.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "devices/sim/SimEizo.h"
#include "devices/sim/SimInstrument.h"
#include "devices/vendor/spotread/SpotreadSession.h"
#include "foundation/Result.h"

namespace orvane {

enum class InstrumentBackendKind { spotread, sim, none };

struct InstrumentBackendChoice {
    InstrumentBackendKind kind = InstrumentBackendKind::spotread;
    SimInstrumentSettings sim;
    SimEizoSettings eizo; ///< the EIZO library's monitors
};

/// The library names of devices.json.
namespace instrumentLibrary {
inline constexpr const char* i1d3 = "i1d3";
inline constexpr const char* spyderX = "DCX";
inline constexpr const char* spyder = "DC";
inline constexpr const char* spyder24 = "DC24";
inline constexpr const char* i1Pro3 = "I1PRO3";
inline constexpr const char* i1Pro = "I1";
inline constexpr const char* discus = "DISCUS";
inline constexpr const char* i1Studio = "i1Studio";
inline constexpr const char* eizo = "EIZO";
} // namespace instrumentLibrary

struct InstrumentsConfig {
    /// The entry of a library, or its default.
    InstrumentBackendChoice choiceFor(std::string_view library) const;

    std::vector<std::pair<std::string, InstrumentBackendChoice>> libraries;
    spotread::SpotreadSettings spotread;
};

/// Reads the "instruments" and "spotread" members of a devices.json text
/// (other members are left to their readers). A malformed text or value is
/// an error naming it.
Result<InstrumentsConfig> parseInstrumentsConfig(std::string_view text);
/// The program's set-up, read now from "OV/devices.json"; the defaults when
/// there is no file or it does not read (logged on the "devices" channel).
InstrumentsConfig instrumentsConfig();

/// The backend a library layer speaks through: made from the set-up at first
/// use, replaced by tests, forgotten by set(nullptr) (the next use reads the
/// set-up again). Each library call holds what get() hands out, so a call in
/// progress keeps its backend when the slot is swapped.
template <class Backend>
class BackendSlot {
public:
    using Maker = std::shared_ptr<Backend> (*)(const InstrumentBackendChoice& choice,
                                               const spotread::SpotreadSettings& spotread);
    BackendSlot(const char* library, Maker make) : myLibrary(library), myMake(make) {}

    std::shared_ptr<Backend> get()
    {
        std::lock_guard lock(myMutex);
        if (!myBackend) {
            const InstrumentsConfig config = instrumentsConfig();
            myBackend = myMake(config.choiceFor(myLibrary), config.spotread);
        }
        return myBackend;
    }
    void set(std::shared_ptr<Backend> backend)
    {
        std::lock_guard lock(myMutex);
        myBackend = std::move(backend);
    }

private:
    std::mutex myMutex;
    const char* myLibrary;
    Maker myMake;
    std::shared_ptr<Backend> myBackend;
};

} // namespace orvane
