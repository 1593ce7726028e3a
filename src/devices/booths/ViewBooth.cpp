#include "devices/booths/ViewBooth.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "devices/booths/BoothRun.h"
#include "devices/booths/BoothSelfCalibration.h"
#include "devices/booths/BoothWork.h"
#include "devices/booths/JustBooths.h"
#include "devices/booths/SlsBooth.h"
#include "devices/booths/detail/BoothLog.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "plugins/framework/EngineClock.h"
#include "spectral/CIEFile.h"

namespace orvane {

namespace {

constexpr float kLuxPerNit = 3.1416f;
constexpr int kCodes = 100;

struct BoothState {
    // The booth lock: the current booth, its use and the loan flag.
    std::mutex lock;
    std::shared_ptr<viewBoothDevice> current;
    // Set while the self-calibration has the booth: no hold is given.
    bool lent = false;
    // What viewBoothStatus hands out, under its own short lock.
    std::mutex statusLock;
    ViewBoothStatus status;
};

// Never destroyed: a booth still open as the process exits would close its
// link through the FTDI layer's and the simulators' statics, which may be
// gone by then. The program's end releases the booth first.
BoothState& state()
{
    static BoothState& s = *new BoothState;
    return s;
}

// Read by every lookup, also by a hold's owner: an atomic, not the booth lock.
std::atomic<int> theEnvironmentOffset{0};

// The copy for viewBoothStatus, made under the booth lock.
void publishStatus(viewBoothDevice* booth)
{
    ViewBoothStatus status;
    if (booth) {
        status.present = true;
        status.name = booth->name();
        status.connected = booth->isConnected();
        status.calibratesItself = booth->calibratesItself();
        status.led = booth->isLED();
        status.hardcopyMode = booth->hardcopyMode();
        status.uvEnabled = booth->uvEnabled();
        status.luminanceTarget = booth->luminanceTarget();
        status.lastLuminance = booth->lastLuminance();
        status.currentCode = booth->currentCode();
        status.lastIlluminant = booth->lastIlluminant();
        status.luxTable = booth->luxTable();
        status.luminanceTable = booth->luminanceTable();
    }
    BoothState& s = state();
    std::lock_guard lock(s.statusLock);
    s.status = std::move(status);
}

// Light data are outside files: a value no int holds is kept in range
// (NaN as 0) instead of being converted undefined.
int wholeNumber(double value)
{
    if (!(value == value)) return 0;
    return int(std::clamp(value, -1.0e9, 1.0e9));
}

std::string lightsFolder() { return joinPath(calibratorResourcesPath(), "Lights"); }

// Every model we drive, by the name the page selects it with.
struct BoothModel {
    const char* name;
    std::unique_ptr<viewBoothDevice> (*make)();
    const char* creating;
};

template <class Booth>
std::unique_ptr<viewBoothDevice> makeBooth()
{
    return std::make_unique<Booth>();
}

constexpr const char* kLumisk = "Lumisk";

const BoothModel kModels[] = {
    {"JUST Color Communicator", makeBooth<viewBoothJUSTCommunicator>, "Creating JUST Communicator Booth\n"},
    {"JUST Color Communicator2", makeBooth<viewBoothJUSTCommunicator>, "Creating JUST Communicator Booth\n"},
    {"JUST Virtual ProofStation", makeBooth<viewBoothJUSTVirtualProofStation>, "Creating JUST VirtualProofStation Booth\n"},
    {"SmartLightningSystem", makeBooth<viewBoothSLS_LED1>, "Creating SmartLightning System Booth\n"},
    {"JUST LED Lighting", makeBooth<viewBoothJUSTLED>, "Creating JUST LED Lighting\n"},
    {"LED Lighting", makeBooth<viewBoothJUSTLED>, "Creating JUST LED Lighting\n"},
    {"Florescent Lighting", makeBooth<viewBoothJUSTCommunicator>, "Creating JUST Communicator Booth\n"},
    {kLumisk, makeBooth<viewBoothJUSTLED>, "Creating JUST LED Lighting\n"},
    {"QVL Color Lumisk", makeBooth<viewBoothJUSTLED>, "Creating JUST LED Lighting\n"},
};

// Disconnects and destroys whatever booth `owned` holds (under the booth lock).
void retire(std::shared_ptr<viewBoothDevice> owned)
{
    if (owned) owned->disconnect();
}

} // namespace

// --- the booth ----------------------------------------------------------------

viewBoothDevice::~viewBoothDevice() { myConnected = false; }

LightDescription parseLightDescription(const std::vector<std::string>& lines)
{
    LightDescription d;
    for (const std::string& line : lines) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        const std::string key = line.substr(0, colon);
        // A value is a whole number of lux, read as atoi reads it.
        const long long read = std::strtoll(line.c_str() + colon + 1, nullptr, 10);
        const int value = int(std::clamp<long long>(read, -1000000000LL, 1000000000LL));
        if (key == "0") {
            d.zero = value;
        } else if (key == "10" || key == "15") {
            d.low = key == "10" ? 10 : 15;
            d.mid = value;
        } else if (key == "75" || key == "100") {
            d.high = key == "75" ? 75 : 100;
            d.top = value;
        } else {
            d.rejected.push_back(line);
        }
    }
    return d;
}

void fillLightTables(const LightDescription& d, std::vector<double>& lux, std::vector<int>& luminance)
{
    lux.clear();
    luminance.clear();
    for (int code = 1; code <= kCodes; ++code) {
        float value;
        if (code < d.low)
            value = float(d.zero) + float(d.mid - d.zero) * float(code) / float(d.low);
        else if (code <= d.high)
            value = float(d.mid) + float(d.top - d.mid) * float(code - d.low) / float(d.high - d.low);
        else
            value = float(d.top);
        lux.push_back(value);
        luminance.push_back(wholeNumber(value / kLuxPerNit));
    }
}

bool viewBoothDevice::readLumDescriptionNew()
{
    std::vector<std::string> lines;
    bool read = false;
    for (const std::string& file : {myName + ".txt", "JUST " + myName + ".txt"}) {
        const std::string path = joinPath(lightsFolder(), file);
        dbLog("trying simplified ViewBooth data path:%s\n", path.c_str());
        if (readLines(path, lines)) {
            read = true;
            break;
        }
    }
    if (!read) return true;
    const LightDescription d = parseLightDescription(lines);
    for (const std::string& line : d.rejected) booth::debug("readLumDescriptionNew parsing error for:%s\n", line.c_str());
    booth::debug("readLumDescriptionNew values are: %d %d %d\n", d.zero, d.mid, d.top);
    fillLightTables(d, myLuxTable, myLuminanceTable);
    for (std::size_t i = 0; i < myLuxTable.size(); ++i)
        booth::debug("code=%d lux=%f lum=%d\n", int(i + 1), myLuxTable[i], myLuminanceTable[i]);
    return false;
}

std::int16_t viewBoothDevice::codeForLuminance(float luminance, int offset) const
{
    const int wanted = wholeNumber(luminance);
    // A request above the brightest entry is full light, not the dimmest step.
    int code = kCodes;
    for (std::size_t i = 0; i < myLuminanceTable.size(); ++i) {
        if (myLuminanceTable[i] >= wanted) {
            code = int(i) + 1;
            break;
        }
    }
    // Codes go out as three digits: keep every sum within the lamps' 1-100.
    return std::int16_t(std::clamp(code + offset, 1, kCodes));
}

std::int16_t viewBoothDevice::luminanceToCode(float luminance)
{
    return codeForLuminance(luminance, environmentOffset());
}

std::int16_t viewBoothDevice::connect()
{
    myConnected = true;
    const std::int16_t result = loadLightResponse();
    engineClock().sleepMilliseconds(1000);
    return result;
}

std::int16_t viewBoothDevice::disconnect()
{
    myLightResponse.reset();
    myConnected = false;
    return 0;
}

std::int16_t viewBoothDevice::calibrateToLuminanceStart(float, int)
{
    booth::debug("%s cannot calibrate itself\n", myName.c_str());
    return -1;
}

std::int16_t viewBoothDevice::calibrateToLuminanceLoop(float, float, float, SpectrumRecord*, bool*)
{
    return calibrateToLuminanceStart(0, 0);
}

std::int16_t viewBoothDevice::calibrateToLuminance(float, int) { return calibrateToLuminanceStart(0, 0); }

std::int16_t viewBoothDevice::calibrateAllLuminances() { return calibrateToLuminanceStart(0, 0); }

std::int16_t viewBoothDevice::sendCommand(const std::string&, std::string*)
{
    booth::debug("SEND VIEWBOOTH COMMAND\n");
    return -1;
}

std::int16_t viewBoothDevice::loadLightResponse()
{
    myLightResponse.reset(new (std::nothrow) CIEData);
    if (!myLightResponse) return -108;
    const auto tryCie = [this](const std::string& path) {
        dbLog("trying ViewBooth data path:%s\n", path.c_str());
        return CollectTheData(path, *myLightResponse);
    };
    std::int16_t result = tryCie(getProgramDataPath("OV") + myName + ".CIE");
    if (result != 0) {
        if (!readLumDescriptionNew()) return 0;
        result = tryCie(joinPath(lightsFolder(), myName + ".CIE"));
    }
    if (result != 0) result = tryCie(joinPath(lightsFolder(), "LightResponse_Adjust.CIE"));
    if (result != 0) return result;

    myLuxTable.clear();
    myLuminanceTable.clear();
    const CIEData& table = *myLightResponse;
    for (std::int32_t i = 0; i < table.patchCount; ++i) {
        const float Y = table.patches[i].XYZ[1];
        myLuxTable.push_back(Y * kLuxPerNit);
        myLuminanceTable.push_back(wholeNumber(Y));
    }
    if (table.patchCount != kCodes) booth::debug("luxDescriptionTable has an invalid size of %d\n", int(table.patchCount));
    return 0;
}

// --- the current booth ------------------------------------------------------

ViewBoothHold::ViewBoothHold(std::unique_lock<std::mutex> lock, viewBoothDevice* booth)
    : myLock(std::move(lock)), myBooth(booth)
{
}

ViewBoothHold::ViewBoothHold(ViewBoothHold&& other) noexcept
    : myLock(std::move(other.myLock)), myBooth(std::exchange(other.myBooth, nullptr))
{
}

ViewBoothHold::~ViewBoothHold()
{
    if (!myLock.owns_lock()) return;
    // The booth as this hold leaves it is what the other threads see.
    publishStatus(state().current.get());
}

void ViewBoothHold::setEnvironmentOffset(int offset, bool reload)
{
    const bool changed = theEnvironmentOffset.exchange(offset) != offset;
    if (!reload || !myBooth) return;
    myBooth->loadLightResponse();
    if (changed && myBooth->isConnected()) myBooth->reapplyLuminanceForced();
}

ViewBoothHold holdViewBooth()
{
    BoothState& s = state();
    std::unique_lock lock(s.lock);
    // The self-calibration's thread needs no booth lock to end, and this
    // thread holds none while it waits for it.
    while (s.lent) {
        lock.unlock();
        stopBoothSelfCalibration();
        lock.lock();
    }
    return ViewBoothHold(std::move(lock), s.current.get());
}

ViewBoothStatus viewBoothStatus()
{
    BoothState& s = state();
    std::lock_guard lock(s.statusLock);
    return s.status;
}

namespace detail {

std::shared_ptr<viewBoothDevice> lendViewBooth(const std::function<bool(viewBoothDevice*)>& accept)
{
    BoothState& s = state();
    std::lock_guard lock(s.lock);
    if (s.lent || !accept(s.current.get())) return nullptr;
    s.lent = true;
    return s.current;
}

void endViewBoothLoan()
{
    BoothState& s = state();
    std::lock_guard lock(s.lock);
    s.lent = false;
    publishStatus(s.current.get());
}

} // namespace detail

int environmentOffset() { return theEnvironmentOffset.load(); }

void setViewBoothEnvironmentOffset(int offset, bool reload)
{
    // Only stored: the booth is not driven, and a self-calibration goes on.
    if (!reload) {
        theEnvironmentOffset = offset;
        return;
    }
    holdViewBooth().setEnvironmentOffset(offset, true);
}

void releaseCurrentViewBooth()
{
    // Work queued for the booth runs first: it may be using it.
    finishBoothWork();
    ViewBoothHold hold = holdViewBooth();
    retire(std::move(state().current));
}

bool createViewBoothForModel(const std::string& modelIn, bool initialize)
{
    booth::debug("CREATING MODEL..%s\n..initialize=%d\n", modelIn.c_str(), int(initialize));
    dbLog("CREATING MODEL..%s..initialize=%d\n", modelIn.c_str(), int(initialize));
    std::string model = modelIn;
    if (model.rfind(kLumisk, 0) == 0 || model == "QVL Color Lumisk") model = kLumisk;
    // The run's record, outside the booth lock: it calls out.
    setCurrentViewBooth(model, std::string());
    if (!initialize) return true;

    // The booth about to go may be calibrating itself: the hold ends that.
    ViewBoothHold hold = holdViewBooth();
    BoothState& s = state();
    if (s.current && s.current->name() == model) return true;

    for (const BoothModel& entry : kModels) {
        if (model != entry.name) continue;
        dbLog("%s", entry.creating);
        std::shared_ptr<viewBoothDevice> booth = entry.make();
        // The old booth lets go of its link before the new one looks for it.
        retire(std::move(s.current));
        booth->setName(model);
        if (const std::int16_t result = booth->connect(); result != 0) {
            dbLog("Failed to initialize: %s\n", model.c_str());
            retire(std::move(booth));
            return false;
        }
        s.current = std::move(booth);
        return true;
    }
    if (!model.empty()) dbLog("unknown viewbooth cannot be selected: %s\n", model.c_str());
    retire(std::move(s.current));
    return false;
}

} // namespace orvane
