#pragma once

// Viewing booths: the lit cabinet a printed proof is compared in. One booth
// is current at a time; createViewBoothForModel makes it from a model name
// (the factory table in ViewBooth.cpp names every model we drive) and the
// page's exports and the calibration run switch, dim and select its lamps
// through the interface below.
//
// Lamps dim in codes 1 (dimmest) to 100 (full light); two tables give each
// code's illuminance (lux) and luminance (cd/m2), read from the booth's
// light data under the calibrator's resources folder.
//
// Results are short codes: 0 success, -1 not connected or a failed write,
// other values are a light-data reader's codes passed through (the SLS
// self-calibration adds 99 and -99).
//
// Ownership: the factory owns the current booth; a booth it replaces, or
// one that failed to connect, is disconnected and destroyed, after its
// self-calibration (BoothSelfCalibration.h) has ended. A booth owns its
// link and closes it when destroyed.
//
// Threads: no lock. The page's exports (main thread) and the calibration
// run take turns, and a self-calibration on its own thread ends before
// either drives the booth again; every lamp change blocks the caller for
// the model's waits (on the engine's clock).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "spectral/CIEData.h"
#include "spectral/Spectrum.h"

namespace orvane {

class viewBoothDevice {
public:
    virtual ~viewBoothDevice();

    /// Reads the booth's simplified light description into the tables;
    /// false when read (true: no file).
    virtual bool readLumDescriptionNew();
    /// The lamp code for a luminance, environment offset included: 1-100.
    virtual std::int16_t luminanceToCode(float luminance);
    virtual void setLED(std::uint8_t led) { myLedBooth = led; }
    virtual std::int16_t connect();
    virtual std::int16_t disconnect();
    virtual std::int16_t runAtFullPower(int seconds) = 0;
    virtual std::int16_t setCode(std::int16_t code) = 0;
    virtual std::int16_t reapplyLuminance() { return setLightLum(myLuminanceTarget, false); }
    virtual std::int16_t setLightLum(float luminance, bool force) = 0;
    virtual float luminanceTarget() { return myLuminanceTarget; }
    virtual float currentCode() { return myCurrentCode; }
    virtual std::int16_t reapplyLuminanceForced() { return setLightLum(myLuminanceTarget, true); }
    virtual void setLuminanceTarget(float luminance) { myLuminanceTarget = luminance; }
    virtual std::int16_t setUV(bool) { return 0; }
    virtual std::int16_t selectIlluminant(const std::string&) { return 0; }
    // Only the SLS booth calibrates itself; the others refuse with -1.
    virtual bool calibratesItself() const { return false; }
    virtual std::int16_t calibrateToLuminanceStart(float luminance, int kelvin);
    virtual std::int16_t calibrateToLuminanceLoop(float X, float Y, float Z, SpectrumRecord* record, bool* done);
    virtual std::int16_t calibrateToLuminance(float luminance, int kelvin);
    virtual std::int16_t calibrateAllLuminances();
    /// Sends `command` and a line feed (a new text: the caller's stays as
    /// it is); booths that answer put the answer into `reply`.
    virtual std::int16_t sendCommand(const std::string& command, std::string* reply);
    virtual std::int16_t lightResponseFile() { return -1; }

    /// Reads the light data for the booth's name into the tables (see
    /// ViewBooth.cpp for the order of the files tried).
    std::int16_t loadLightResponse();

    const std::string& name() const { return myName; }
    void setName(std::string name) { myName = std::move(name); }
    bool isConnected() const { return myConnected; }
    bool serialFirst() const { return mySerialFirst; }
    bool isLED() const { return myLedBooth; }
    bool hardcopyMode() const { return myHardcopyMode; }
    void setHardcopyMode(bool on) { myHardcopyMode = on; }
    bool uvEnabled() const { return myUvEnabled; }
    void setUVEnabled(bool on) { myUvEnabled = on; }
    float lastLuminance() const { return myLastLuminance; }
    const std::string& lastIlluminant() const { return myLastIlluminant; }
    /// Index i is lamp code i + 1.
    const std::vector<double>& luxTable() const { return myLuxTable; }
    const std::vector<int>& luminanceTable() const { return myLuminanceTable; }

protected:
    explicit viewBoothDevice(bool serialFirst) : mySerialFirst(serialFirst) {}
    /// The code lookup with an explicit offset (JUST takes 0 for a request of 0).
    std::int16_t codeForLuminance(float luminance, int offset) const;

    std::string myName;
    bool mySerialFirst = false;
    bool myConnected = false;
    float myLastLuminance = -1;
    float myLuminanceTarget = -1;
    float myCurrentCode = -1;
    bool myHardcopyMode = false;
    bool myLedBooth = false;
    bool myUvEnabled = true;
    std::string myLastIlluminant;
    std::unique_ptr<CIEData> myLightResponse;
    std::vector<double> myLuxTable;
    std::vector<int> myLuminanceTable;
};

/// The hardcopy luminance: while hardcopy mode is on every non-zero request
/// becomes this (637 cd/m2, 2000 lux).
inline constexpr float kHardcopyLuminance = 637.0f;

/// The current booth, or none.
viewBoothDevice* currentViewBooth();
/// Makes, connects and installs the booth of `model`; see ViewBooth.cpp.
bool createViewBoothForModel(const std::string& model, bool initialize);
/// Disconnects and destroys the current booth (program end, tests).
void releaseCurrentViewBooth();

/// Lamp codes added to every luminance-to-code lookup (the SLS booth adds
/// it to every luminance instead). 0 at start.
int environmentOffset();
/// Stores the offset; with `reload` the current booth reads its light data
/// again and, when the offset changed and it is connected, sends its target.
void setViewBoothEnvironmentOffset(int offset, bool reload);

/// Parses a simplified light description ("key:lux" lines) into the lux and
/// luminance tables of codes 1-100. Lines with other keys are reported in
/// `rejected`. Shared by the booths and the fuzz target.
struct LightDescription {
    int zero = 0, mid = 0, top = 0;
    int low = 10, high = 100;
    std::vector<std::string> rejected;
};
LightDescription parseLightDescription(const std::vector<std::string>& lines);
void fillLightTables(const LightDescription& description, std::vector<double>& lux, std::vector<int>& luminance);

} // namespace orvane
