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
// Ownership: the booth service owns the current booth; a booth it replaces,
// or one that failed to connect, is disconnected and destroyed under the
// booth lock, after its self-calibration (BoothSelfCalibration.h) has ended.
// A booth owns its link and closes it when destroyed.
//
// Threads: the booth is a service several threads use (the page's exports
// on the main loop, the viewer's booth commands on the booth's own thread,
// BoothWork.h, the calibration run on its thread, the self-calibration on
// one of its own). One lock, the booth lock, serialises everything done to
// the current booth: holdViewBooth() takes it (ending a self-calibration
// first), and the hold keeps it until it goes, so the booth is neither
// replaced nor driven by another thread while it is used. The booth's own
// members below are for a hold's owner only. A self-calibration borrows the
// booth instead of holding the lock for its minute (detail::lendViewBooth):
// no hold is given while it has it. viewBoothStatus() never waits: it is the
// copy the last hold left. Nothing under the booth lock waits for another
// thread or calls out to the page or FLTK; a hold's owner must not stop a
// self-calibration, select a model or take a second hold (the lock is not
// recursive). Every lamp change blocks the hold's owner for the model's
// waits (on the engine's clock).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

/// The current booth for one caller, the booth lock held until the hold
/// goes (the rules at the top of this file). Empty (false)
/// without a booth; the lock is held all the same.
class ViewBoothHold {
public:
    ViewBoothHold() = default;
    ~ViewBoothHold();
    ViewBoothHold(ViewBoothHold&& other) noexcept;
    ViewBoothHold& operator=(ViewBoothHold&&) = delete;
    ViewBoothHold(const ViewBoothHold&) = delete;
    ViewBoothHold& operator=(const ViewBoothHold&) = delete;

    explicit operator bool() const { return myBooth != nullptr; }
    viewBoothDevice* operator->() const { return myBooth; }
    viewBoothDevice& operator*() const { return *myBooth; }
    viewBoothDevice* get() const { return myBooth; }

    /// Stores the offset; with `reload` the booth reads its light data again
    /// and, when the offset changed and it is connected, sends its target.
    void setEnvironmentOffset(int offset, bool reload);

private:
    friend ViewBoothHold holdViewBooth();
    ViewBoothHold(std::unique_lock<std::mutex> lock, viewBoothDevice* booth);
    std::unique_lock<std::mutex> myLock;
    viewBoothDevice* myBooth = nullptr;
};

/// Waits for the booth lock and holds the current booth. A self-calibration
/// under way is ended first: the booth takes one caller at a time, and the
/// newer wish is the user's. Any thread but the self-calibration's.
ViewBoothHold holdViewBooth();

/// The current booth as the last hold on it left it; never waits for a
/// booth that is busy. Any thread.
struct ViewBoothStatus {
    bool present = false;
    std::string name;
    bool connected = false;
    bool calibratesItself = false;
    bool led = false;
    bool hardcopyMode = false;
    bool uvEnabled = true;
    float luminanceTarget = -1;
    float lastLuminance = -1;
    float currentCode = -1;
    std::string lastIlluminant;
    /// Index i is lamp code i + 1.
    std::vector<double> luxTable;
    std::vector<int> luminanceTable;
};
ViewBoothStatus viewBoothStatus();

/// Makes, connects and installs the booth of `model`; see ViewBooth.cpp.
/// Any thread; not under a hold.
bool createViewBoothForModel(const std::string& model, bool initialize);
/// Disconnects and destroys the current booth and ends the booth's thread
/// (program end, tests). Any thread; not under a hold.
void releaseCurrentViewBooth();

/// Lamp codes added to every luminance-to-code lookup (the SLS booth adds
/// it to every luminance instead). 0 at start. Any thread.
int environmentOffset();
/// Stores the offset; with `reload`, as holdViewBooth().setEnvironmentOffset.
void setViewBoothEnvironmentOffset(int offset, bool reload);

namespace detail {
/// The self-calibration's loan of the booth (BoothSelfCalibration.cpp):
/// under the booth lock `accept` sees the current booth (null: none) and
/// says whether to lend it; a lent booth is the borrower's alone, and
/// holdViewBooth waits (ending the self-calibration) until
/// endViewBoothLoan. Null when nothing was lent.
std::shared_ptr<viewBoothDevice> lendViewBooth(const std::function<bool(viewBoothDevice*)>& accept);
/// The borrower drives the booth no more (its last use of it).
void endViewBoothLoan();
} // namespace detail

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
