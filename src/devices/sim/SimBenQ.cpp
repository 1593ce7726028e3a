/*
 * Simulates BenQ monitors down to their scaler: library calls write table pages, a matrix and a
 * brightness into a Device, and a BenQStage sharing that Device bends the drive values of an
 * attached simulated display accordingly. Each library call goes through answer(), which logs it
 * and lets a scripted result replace the normal one, and most then act on the device whose port is
 * open. myMutex guards the open handle and the device list, and each Device has its own lock for
 * the state that calls change. The last part reads the monitors from JSON and builds the backend
 * from it.
 */
#include "devices/sim/SimBenQ.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "devices/sim/SimulatedDisplay.h"
#include "devices/sim/detail/SetUpJson.h"
#include "devices/sim/DevicesConfig.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"

namespace orvane {

namespace {

const LogChannel kLog{"devices"};

// Given to SimInstrument::result() as the fallback, so that "no script for this call" can be told
// from a scripted 0, which means success. INT_MIN itself thus cannot serve as a scripted result.
constexpr int kNoScript = INT_MIN;

using Table = BenQBackend::Table;

// Cuts the text to kBenQTextSize - 1 bytes and ends it with a zero, so the buffer needs room for
// at most kBenQTextSize bytes. A null buffer is skipped and the call still counts as answered.
void copyAnswer(char* buffer, const std::string& text)
{
    if (!buffer) return;
    const std::size_t n = std::min<std::size_t>(text.size(), kBenQTextSize - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// These names become part of the logged call text, such as "SetLinear" + "PreGammaLUT", and
// scripts are looked up by that text. Changing one silently disconnects the scripts written for
// it.
std::string tableName(Table table)
{
    switch (table) {
    case Table::preGamma: return "PreGammaLUT";
    case Table::postGamma: return "PostGammaLUT";
    case Table::matrix: return "CalibModeMatrix";
    case Table::gamma3D: return "3DGammaLUT";
    }
    return "?";
}

} // namespace

// Bytes 0 to 5 describe the pre-gamma table and 6 to 11 the post-gamma one. Within each group the
// second byte is the bit depth, the next two the size with the high byte first (0x04, 0x00 is
// 1024), then the page size.
BenQLutInfoBytes SimBenQDeviceSettings::mstLutInfo()
{
    // 1024 entries of 12 bits, pages of 128 bytes, both tables.
    return {1, 12, 0x04, 0x00, 128, 0, 1, 12, 0x04, 0x00, 128, 0, 0, 0, 0, 0, 0, 0, 0};
}

// Here the size fields count bytes and not entries: 0x00C5 is 197 and 0x0898 is 2200. At 200 bytes
// a page, one post-gamma channel takes 11 pages; the 197 pre-gamma bytes take four pages of 64,
// the last holding 5.
BenQLutInfoBytes SimBenQDeviceSettings::rtkLutInfo()
{
    // The packed tables: 197 pre-gamma bytes in pages of 64; 2200 bytes per
    // post-gamma channel (1100 points of 14 bits) in pages of 200.
    return {1, 16, 0x00, 0xC5, 64, kBenQCompressedFormat, 3, 14, 0x08, 0x98, 200, kBenQCompressedFormat,
            0, 0, 0, 0, 0, 0, 0};
}

// One monitor, shared between SimBenQ and the stages attached to displays. The lock covers
// brightness, modeIndex, modes and the queued answers in settings; the other settings stay fixed
// after construction and are read without it.
struct SimBenQ::Device {
    struct Mode {
        // Indexed by table, then by channel 0 to 2, then by page number. These are the raw bytes
        // as written; the decoded curves are in state.
        std::array<SimBenQPages, 2> pages; // pre, post
        SimBenQModeState state;
    };

    // Mutable because BenQStage holds the device as const and still has to lock it.
    mutable std::mutex lock;
    SimBenQDeviceSettings settings;
    int brightness = 100;
    int modeIndex = 0;
    // Never empty, as the constructor makes at least one, and modeIndex changes only after a range
    // check. Code that indexes modes with modeIndex relies on both.
    std::vector<Mode> modes;

    int preBits() const { return settings.lutInfo[1]; }
    // High byte first, so 0x04, 0x00 gives 1024. For the packed formats the number is a byte
    // count, which the RTK decoders are handed as it stands.
    int preEntries() const { return settings.lutInfo[2] << 8 | settings.lutInfo[3]; }
    int postBits() const { return settings.lutInfo[7]; }
    int postEntries() const { return settings.lutInfo[8] << 8 | settings.lutInfo[9]; }
    int postPage() const { return settings.lutInfo[10]; }
    bool rtk() const { return settings.tables != SimBenQTableFormat::mst; }

    // Any table other than preGamma is decoded as post-gamma, so callers must pass only those two.
    // The slow RTK variant differs from the normal one in the pre-gamma decoding alone.
    SimBenQDecodedTable decode(Table table, const SimBenQPages& pages) const
    {
        if (table == Table::preGamma) {
            if (!rtk()) return decodeMstTable(pages, preEntries(), preBits());
            return decodeRtkPreGamma(pages, preEntries(), settings.tables == SimBenQTableFormat::rtkSlow);
        }
        if (!rtk()) return decodeMstTable(pages, postEntries(), postBits());
        return decodeRtkPostGamma(pages, postEntries(), postPage(), postBits());
    }
};

namespace {

// The scaler between the card's table and the panel: the pre-gamma table on
// the signal, the matrix on its result, the post-gamma table, then the
// backlight. The backlight scales the light: the drive is scaled by its
// 1/gamma power, so the display's own tone response turns it into light.
class BenQStage final : public DisplayHardwareStage {
public:
    // The gamma is copied when the stage is made; a later change to the display's settings does
    // not reach it. Shared ownership keeps the device alive even if the SimBenQ goes first.
    BenQStage(std::shared_ptr<const SimBenQ::Device> device, float gamma) : myDevice(std::move(device)), myGamma(gamma)
    {
    }

    void apply(float drive[3]) const override
    {
        const SimBenQ::Device& d = *myDevice;
        // Held for the whole calculation, so one colour is never worked out from half of an old
        // mode and half of a new one.
        std::lock_guard hold(d.lock);
        const SimBenQModeState& mode = d.modes[std::size_t(d.modeIndex)].state;
        double pre[3];
        // All three channels are looked up before drive is overwritten, because each matrix row
        // below mixes all three.
        for (int c = 0; c < 3; ++c) pre[c] = mode.preGamma.at(c, drive[c]);
        const auto& m = mode.matrix;
        const float low = d.settings.brightnessRange[0], high = d.settings.brightnessRange[1];
        // Light relative to full brightness. With a range of 50 to 250 and brightness 50 it is (50
        // + 200 * 0.5) / 250 = 0.6, and at gamma 2.2 the drive is then scaled by about 0.79. A
        // range whose top is not above zero leaves the light at 1, which avoids dividing by zero.
        const float light = high > 0 ? std::max(0.0f, (low + (high - low) * float(d.brightness) / 100.0f) / high) : 1.0f;
        for (int c = 0; c < 3; ++c) {
            const double mixed = m[std::size_t(3 * c)] * pre[0] + m[std::size_t(3 * c + 1)] * pre[1] + m[std::size_t(3 * c + 2)] * pre[2];
            // Matrix rows can sum to more than 1 or contain negative terms, so the mix is clamped
            // to 0..1 before the post-gamma lookup.
            drive[c] = float(mode.postGamma.at(c, std::clamp(mixed, 0.0, 1.0))) * std::pow(light, 1.0f / myGamma);
        }
    }

private:
    std::shared_ptr<const SimBenQ::Device> myDevice;
    float myGamma;
};

} // namespace

namespace {

// Only the scripted results are passed on; all other instrument settings keep their defaults.
SimInstrumentSettings scriptsOf(const SimBenQSettings& settings)
{
    SimInstrumentSettings common;
    common.results = settings.results;
    return common;
}

} // namespace

// Members are initialised in the order the class declares them, so mySim has to be declared before
// mySettings; otherwise scriptsOf() would read settings that were already moved from.
SimBenQ::SimBenQ(SimBenQSettings settings) : mySim("BenQ", scriptsOf(settings)), mySettings(std::move(settings))
{
    for (const SimBenQDeviceSettings& s : mySettings.devices) {
        auto d = std::make_shared<Device>();
        d->settings = s;
        // The live brightness starts from the setting and then goes its own way;
        // setPictureAdjustment() changes only this copy.
        d->brightness = s.brightness;
        d->modes.resize(std::size_t(std::max(1, s.calibrationModes)));
        myDevices.push_back(std::move(d));
    }
}

SimBenQ::~SimBenQ() = default;

// An unknown device number is ignored without a report. Each call adds another stage, so a display
// should be attached once per monitor.
void SimBenQ::attachDisplay(int device, SimulatedDisplay& display)
{
    std::lock_guard hold(myMutex);
    if (device < 0 || device >= int(myDevices.size())) return;
    display.addStage(std::make_shared<BenQStage>(myDevices[std::size_t(device)], display.settings().gamma));
}

// myDevices was built from mySettings.devices in the same order, so one index serves both. A
// monitor whose display number yields no simulated display is left unattached. myMutex is not
// taken here because attachDisplay() takes it.
void SimBenQ::attachSetUpDisplays()
{
    for (int i = 0; i < int(mySettings.devices.size()); ++i)
        if (SimulatedDisplay* display = setUpSimulatedDisplay(mySettings.devices[std::size_t(i)].display))
            attachDisplay(i, *display);
}

// Returns a copy, so the caller can inspect it while calls go on. The device is fetched under
// myMutex, which is released before the device's own lock is taken; an unknown number gives a
// default-constructed state.
SimBenQDeviceState SimBenQ::state(int device) const
{
    SimBenQDeviceState out;
    std::shared_ptr<Device> d;
    {
        std::lock_guard hold(myMutex);
        if (device < 0 || device >= int(myDevices.size())) return out;
        d = myDevices[std::size_t(device)];
    }
    std::lock_guard hold(d->lock);
    out.brightness = d->brightness;
    out.calibrationModeIndex = d->modeIndex;
    for (const Device::Mode& m : d->modes) out.modes.push_back(m.state);
    return out;
}

// Reads the mode that is named, not the selected one. An empty vector stands alike for a bad
// argument, a table that has no pages and a page that was never written.
std::vector<std::uint8_t> SimBenQ::page(int device, int modeIndex, Table table, int channel, int index) const
{
    std::shared_ptr<Device> d;
    {
        std::lock_guard hold(myMutex);
        if (device < 0 || device >= int(myDevices.size())) return {};
        d = myDevices[std::size_t(device)];
    }
    std::lock_guard hold(d->lock);
    if (modeIndex < 0 || modeIndex >= int(d->modes.size()) || channel < 0 || channel > 2) return {};
    if (table != Table::preGamma && table != Table::postGamma) return {};
    const auto& pages = d->modes[std::size_t(modeIndex)].pages[table == Table::preGamma ? 0 : 1][std::size_t(channel)];
    const auto it = pages.find(index);
    return it == pages.end() ? std::vector<std::uint8_t>{} : it->second;
}

// Counts distinct page numbers, so writing the same page twice still counts once.
int SimBenQ::pageCount(int device, int modeIndex, Table table, int channel) const
{
    std::shared_ptr<Device> d;
    {
        std::lock_guard hold(myMutex);
        if (device < 0 || device >= int(myDevices.size())) return 0;
        d = myDevices[std::size_t(device)];
    }
    std::lock_guard hold(d->lock);
    if (modeIndex < 0 || modeIndex >= int(d->modes.size()) || channel < 0 || channel > 2) return 0;
    if (table != Table::preGamma && table != Table::postGamma) return 0;
    return int(d->modes[std::size_t(modeIndex)].pages[table == Table::preGamma ? 0 : 1][std::size_t(channel)].size());
}

std::uint32_t SimBenQ::openHandle() const
{
    std::lock_guard hold(myMutex);
    return myOpen;
}

// A script for the exact call wins over one for the bare name, and that over the normal result:
// "SetCalibModeIndex(2)" is tried first, then "SetCalibModeIndex". A script may also return 0
// where the call would normally fail, which is why callers check their device and arguments again
// before using them.
int SimBenQ::answer(const std::string& call, int normal)
{
    mySim.log(call);
    const int scripted = mySim.result(call, kNoScript);
    if (scripted != kNoScript) return scripted;
    return mySim.result(call.substr(0, call.find('(')), normal);
}

// Null when no port is open or the open handle belongs to no device; if two devices share a
// handle, the first is taken. The plain pointer stays good after the lock is released because the
// device list does not change once the constructor is done.
SimBenQ::Device* SimBenQ::openDevice()
{
    std::lock_guard hold(myMutex);
    for (const auto& d : myDevices)
        if (myOpen != 0 && d->settings.handle == myOpen) return d.get();
    return nullptr;
}

// Needs no open port. The copy is cut to kBenQVersionSize, a limit of its own, so copyAnswer()
// does not fit here.
int SimBenQ::dnaVersion(char* buffer)
{
    const int r = answer("GetDNAVersion()", 0);
    if (r == 0 && buffer) {
        const std::size_t n = std::min<std::size_t>(mySettings.version.size(), kBenQVersionSize - 1);
        std::memcpy(buffer, mySettings.version.data(), n);
        buffer[n] = '\0';
    }
    return r;
}

int SimBenQ::setVidPid() { return answer("BenQSetVIDPID()", 0); }

int SimBenQ::loadDeviceHandles(std::vector<std::uint32_t>& handles)
{
    const int r = answer("BenQLoadFTDIInfo()", 0);
    // Cleared before the result is checked, so a failed call leaves an empty list and no stale
    // handles.
    handles.clear();
    if (r != 0) return r;
    std::lock_guard hold(myMutex);
    for (const auto& d : myDevices) handles.push_back(d->settings.handle);
    return 0;
}

int SimBenQ::openPort(std::uint32_t handle)
{
    bool known = false;
    bool busy = false;
    {
        std::lock_guard hold(myMutex);
        for (const auto& d : myDevices) known = known || d->settings.handle == handle;
        // Opening the port that is already open is accepted; only a different handle finds it
        // busy.
        busy = myOpen != 0 && myOpen != handle;
    }
    // One port at a time: another must be closed first.
    const int r = answer(callText("BenQOpenFTDI", handle), known && !busy ? 0 : benqError::usbToI2cOpenFail);
    if (r == 0) {
        std::lock_guard hold(myMutex);
        // A scripted 0 records even a handle that no device has. openDevice() then finds nothing,
        // and later calls normally answer commandNoResponse.
        myOpen = handle;
    }
    return r;
}

// Closing with no port open also succeeds. A scripted failure leaves the port open, so another
// monitor still finds it busy.
int SimBenQ::closePort()
{
    const int r = answer("BenQCloseFTDI()", 0);
    if (r == 0) {
        std::lock_guard hold(myMutex);
        myOpen = 0;
    }
    return r;
}

int SimBenQ::text(Text which, char* buffer)
{
    // Indexed by the value of the Text enumerator, so the order here must match the order of the
    // enum.
    static const char* const kNames[] = {"GetDisplayName", "GetDisplaySerialNumber", "GetDisplayScalarID",
                                         "GetDisplayFWVersion"};
    const std::string call = kNames[int(which)];
    Device* d = openDevice();
    const int r = answer(call + "()", d ? 0 : benqError::commandNoResponse);
    if (r != 0 || !d) return r;
    std::lock_guard hold(d->lock);
    // Queued answers are found by the bare call name and used up one per successful call. With two
    // texts queued for GetDisplaySerialNumber, the first two calls return them and the third
    // returns the fixed serial. A call scripted to fail has returned earlier and uses up none.
    auto queued = d->settings.answers.find(call);
    if (queued != d->settings.answers.end() && !queued->second.empty()) {
        copyAnswer(buffer, queued->second.front());
        queued->second.pop_front();
        return 0;
    }
    const SimBenQDeviceSettings& s = d->settings;
    copyAnswer(buffer, which == Text::name       ? s.name
                       : which == Text::serial   ? s.serial
                       : which == Text::scalerId ? s.scalerId
                                                 : s.firmware);
    return 0;
}

// The argument only shows up in the log and in script lookup; it does not affect the index
// returned.
int SimBenQ::inputSourceIndex(int argument, int* index)
{
    Device* d = openDevice();
    const int r = answer(callText("GetInputSourceIndex", argument), d && index ? 0 : benqError::commandNoResponse);
    if (r == 0 && d && index) *index = d->settings.input;
    return r;
}

int SimBenQ::lutInfo(std::uint8_t* buffer)
{
    Device* d = openDevice();
    const int r = answer("GetLUTInfo()", d && buffer ? 0 : benqError::commandNoResponse);
    // Writes the whole information block with no size passed in, so the caller's buffer must hold
    // kBenQLutInfoBytes bytes.
    if (r == 0 && d && buffer) std::copy(d->settings.lutInfo.begin(), d->settings.lutInfo.end(), buffer);
    return r;
}

int SimBenQ::pictureAdjustment(int item, int* value)
{
    Device* d = openDevice();
    // Brightness is the one item simulated. Another item or a null pointer gives commandDataError,
    // while having no open device gives commandNoResponse.
    const bool ok = d && value && item == kBenQBrightnessItem;
    const int r = answer(callText("GetPictureAdjustment", item), ok ? 0 : d ? benqError::commandDataError
                                                                            : benqError::commandNoResponse);
    if (r == 0 && ok) {
        std::lock_guard hold(d->lock);
        *value = d->brightness;
    }
    return r;
}

int SimBenQ::setPictureAdjustment(int item, int value)
{
    Device* d = openDevice();
    // Values outside 0 to 100 are refused, not clamped, and the old brightness stays. An accepted
    // value shows in an attached display the next time its stage is applied.
    const bool ok = d && item == kBenQBrightnessItem && value >= 0 && value <= 100;
    const int r = answer(callText("SetPictureAdjustment", item, value), ok ? 0 : d ? benqError::commandDataError
                                                                                   : benqError::commandNoResponse);
    if (r == 0 && ok) {
        std::lock_guard hold(d->lock);
        d->brightness = value;
    }
    return r;
}

int SimBenQ::presetMode(int* mode, int preset)
{
    Device* d = openDevice();
    const int r = answer(callText("GetPresetMode", preset), d && mode ? 0 : benqError::commandNoResponse);
    if (r == 0 && d && mode) *mode = d->settings.presetMode;
    return r;
}

int SimBenQ::presetModeName(int mode, char* buffer)
{
    Device* d = openDevice();
    const bool ok = d && mode >= 0 && mode < int(d->settings.presetModes.size());
    const int r = answer(callText("GetPresetModeName", mode), ok ? 0 : d ? benqError::commandDataError
                                                                         : benqError::commandNoResponse);
    if (r == 0 && ok) copyAnswer(buffer, d->settings.presetModes[std::size_t(mode)]);
    return r;
}

// The mode selected here is the one the display stage shows and the one that later page, matrix
// and EEPROM calls write to. It has to be set before uploading, or the data lands in the mode
// selected before.
int SimBenQ::setCalibModeIndex(int modeIndex)
{
    Device* d = openDevice();
    const bool ok = d && modeIndex >= 0 && modeIndex < int(d->modes.size());
    const int r = answer(callText("SetCalibModeIndex", modeIndex), ok ? 0 : d ? benqError::commandDataError
                                                                              : benqError::commandNoResponse);
    if (r == 0 && ok) {
        std::lock_guard hold(d->lock);
        d->modeIndex = modeIndex;
    }
    return r;
}

// Checks the mode index but stores nothing; the value can be seen only in the call log.
int SimBenQ::setCalibSettingInfo(int modeIndex, int value)
{
    Device* d = openDevice();
    const bool ok = d && modeIndex >= 0 && modeIndex < int(d->modes.size());
    return answer(callText("SetCalibSettingInfo", modeIndex, value), ok ? 0 : d ? benqError::commandDataError
                                                                                : benqError::commandNoResponse);
}

int SimBenQ::setUniformitySetting(int value)
{
    return answer(callText("SetUniformitySetting", value), openDevice() ? 0 : benqError::commandNoResponse);
}

// Resets the mode given as argument, which need not be the selected one. Raw pages and decoded
// curve are cleared together, so that old pages cannot complete a later upload.
int SimBenQ::setLinear(Table table, int modeIndex)
{
    Device* d = openDevice();
    const bool ok = d && modeIndex >= 0 && modeIndex < int(d->modes.size());
    const int r = answer(callText("SetLinear" + tableName(table), modeIndex),
                         ok ? 0 : d ? benqError::commandDataError : benqError::commandNoResponse);
    if (r != 0 || !ok) return r;
    std::lock_guard hold(d->lock);
    Device::Mode& mode = d->modes[std::size_t(modeIndex)];
    ++mode.state.linearResets[int(table)];
    switch (table) {
    case Table::preGamma:
        mode.pages[0] = {};
        mode.state.preGamma = {};
        break;
    case Table::postGamma:
        mode.pages[1] = {};
        mode.state.postGamma = {};
        break;
    case Table::matrix:
        mode.state.matrixWritten = false;
        mode.state.matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        mode.state.matrixBytes = {};
        break;
    // There is no 3D table to clear, but the reset has been counted above.
    case Table::gamma3D: break;
    }
    return 0;
}

// Collects the pages of an upload to the selected mode and tries to decode after each one. The
// bytes are copied, so the caller may reuse its buffer. With the RTK defaults a post-gamma upload
// is 11 pages for each of 3 channels, 33 calls in all.
int SimBenQ::setCalibModePage(Table table, int page, int channel, ArrayByte bytes)
{
    Device* d = openDevice();
    const bool ok = d && (table == Table::preGamma || table == Table::postGamma) && page >= 0 && page < 4096 &&
                    channel >= 0 && channel <= 2 && bytes.bytes && bytes.length > 0 && bytes.length <= 65536;
    const int r = answer(callText("SetCalibMode" + tableName(table), page, channel, bytes.length),
                         ok ? 0 : d ? benqError::commandDataError : benqError::commandNoResponse);
    // A scripted result for the page with its size is as good: "SetCalibModePostGammaLUT(3, 2)".
    if (r != 0 || !ok) return r;
    std::lock_guard hold(d->lock);
    Device::Mode& mode = d->modes[std::size_t(d->modeIndex)];
    SimBenQPages& pages = mode.pages[table == Table::preGamma ? 0 : 1];
    // Page 0 of channel 0 starts a new table.
    if (page == 0 && channel == 0) pages = {};
    pages[std::size_t(channel)][page].assign(bytes.bytes, bytes.bytes + bytes.length);
    SimBenQDecodedTable decoded = d->decode(table, pages);
    // The curve in use is replaced only once the decoder reports a table as present; until then
    // the display keeps showing the previous one.
    if (decoded.present) (table == Table::preGamma ? mode.state.preGamma : mode.state.postGamma) = std::move(decoded);
    return 0;
}

// Reads kBenQMatrixBytes bytes without being told a length, so the caller must supply that many.
// The table format also decides how the matrix is decoded; raw bytes and decoded values are both
// kept.
int SimBenQ::setCalibModeMatrix(const std::uint8_t* bytes)
{
    Device* d = openDevice();
    const int r = answer("SetCalibModeMatrix()", d && bytes ? 0 : d ? benqError::commandDataError
                                                                  : benqError::commandNoResponse);
    if (r != 0 || !d || !bytes) return r;
    std::lock_guard hold(d->lock);
    SimBenQModeState& mode = d->modes[std::size_t(d->modeIndex)].state;
    std::copy(bytes, bytes + kBenQMatrixBytes, mode.matrixBytes.begin());
    mode.matrix = decodeBenQMatrix(bytes, d->rtk());
    mode.matrixWritten = true;
    return 0;
}

int SimBenQ::setCalibModeToEEPROM()
{
    Device* d = openDevice();
    const int r = answer("SetCalibModeToEEPROM()", d ? 0 : benqError::commandNoResponse);
    if (r != 0 || !d) return r;
    std::lock_guard hold(d->lock);
    SimBenQModeState& mode = d->modes[std::size_t(d->modeIndex)].state;
    ++mode.eepromStores;
    // Stores the matrix alone and takes no copy of the gamma tables. A later setLinear() on the
    // matrix leaves this stored copy as it is.
    mode.eepromMatrix = mode.matrix;
    return 0;
}

// ---- the set-up ---------------------------------------------------------------------

namespace {

using namespace setupjson;

SimBenQTableFormat tableFormat(const Json& value, const std::string& where)
{
    const std::string name = text(value, where);
    if (name == "mst") return SimBenQTableFormat::mst;
    if (name == "rtk") return SimBenQTableFormat::rtk;
    if (name == "rtkSlow") return SimBenQTableFormat::rtkSlow;
    throw SetUpJsonError{where + " is not \"mst\", \"rtk\" or \"rtkSlow\""};
}

// Members missing from the entry keep the defaults of the struct. The path in "where", such as
// benq.devices[0], goes into each error message so that the faulty value can be found.
SimBenQDeviceSettings readDevice(const Json& entry, const std::string& where, std::uint32_t defaultHandle)
{
    SimBenQDeviceSettings s;
    s.handle = defaultHandle;
    if (const Json* v = member(entry, "handle", where)) s.handle = std::uint32_t(integer(*v, where + ".handle", 0, 4294967295.0));
    if (const Json* v = member(entry, "display", where)) s.display = int(integer(*v, where + ".display", 0, 63));
    if (const Json* v = member(entry, "name", where)) s.name = text(*v, where + ".name");
    if (const Json* v = member(entry, "serial", where)) s.serial = text(*v, where + ".serial");
    if (const Json* v = member(entry, "scalerId", where)) s.scalerId = text(*v, where + ".scalerId");
    if (const Json* v = member(entry, "firmware", where)) s.firmware = text(*v, where + ".firmware");
    // An RTK scaler packs its tables and reports their byte counts.
    const bool rtk = !s.scalerId.empty() && s.scalerId[0] == 'R';
    // Defaults derived from the scaler id, so the id must be read first and explicit "tables" and
    // "lutInfo" afterwards. The two are independent: giving only "tables" leaves the table
    // information chosen here.
    s.tables = rtk ? SimBenQTableFormat::rtk : SimBenQTableFormat::mst;
    s.lutInfo = rtk ? SimBenQDeviceSettings::rtkLutInfo() : SimBenQDeviceSettings::mstLutInfo();
    if (const Json* v = member(entry, "tables", where)) s.tables = tableFormat(*v, where + ".tables");
    if (const Json* v = member(entry, "lutInfo", where)) {
        if (!v->is_array() || v->size() != std::size_t(kBenQLutInfoBytes))
            throw SetUpJsonError{where + ".lutInfo is not a list of 19 bytes"};
        for (int i = 0; i < kBenQLutInfoBytes; ++i)
            s.lutInfo[std::size_t(i)] = std::uint8_t(integer((*v)[std::size_t(i)], where + ".lutInfo", 0, 255));
    }
    if (const Json* a = member(entry, "answers", where)) {
        if (!a->is_object()) throw SetUpJsonError{where + ".answers is not an object"};
        for (const auto& [call, texts] : a->items()) {
            if (!texts.is_array()) throw SetUpJsonError{where + ".answers." + call + " is not a list"};
            // The key must be the bare call name, as in "GetDisplayName", since text() looks it up
            // without parentheses.
            for (const Json& t : texts) s.answers[call].push_back(text(t, where + ".answers." + call));
        }
    }
    if (const Json* v = member(entry, "input", where)) s.input = int(integer(*v, where + ".input", -1, 255));
    if (const Json* v = member(entry, "brightness", where)) s.brightness = int(integer(*v, where + ".brightness", 0, 100));
    if (const Json* v = member(entry, "brightnessRange", where)) {
        if (!v->is_array() || v->size() != 2) throw SetUpJsonError{where + ".brightnessRange is not [low, high]"};
        s.brightnessRange[0] = float(number((*v)[0], where + ".brightnessRange", 0, 1e5));
        // The top of the range must be at least 0.001, which keeps the division in the display
        // stage defined for any monitor read from the set-up.
        s.brightnessRange[1] = float(number((*v)[1], where + ".brightnessRange", 1e-3, 1e5));
        if (s.brightnessRange[0] > s.brightnessRange[1]) throw SetUpJsonError{where + ".brightnessRange is not [low, high]"};
    }
    if (const Json* v = member(entry, "presetModes", where)) {
        if (!v->is_array() || v->size() > 64) throw SetUpJsonError{where + ".presetModes is not a list of at most 64 names"};
        // The given names replace the default ones and are not added to them.
        s.presetModes.clear();
        for (const Json& n : *v) s.presetModes.push_back(text(n, where + ".presetModes"));
    }
    if (const Json* v = member(entry, "presetMode", where)) s.presetMode = int(integer(*v, where + ".presetMode", -1, 63));
    if (const Json* v = member(entry, "calibrationModes", where))
        s.calibrationModes = int(integer(*v, where + ".calibrationModes", 1, 16));
    return s;
}

} // namespace

// Helpers report errors by throwing; both kinds are caught here and returned as a badData failure,
// so callers need only check the Result. A document without "benq" returns the choice as
// constructed.
Result<BenQBackendChoice> parseBenQConfig(std::string_view textIn)
{
    try {
        const Json root = Json::parse(textIn.begin(), textIn.end());
        BenQBackendChoice choice;
        const Json* benq = member(root, "benq", "devices.json");
        if (!benq) return choice;
        if (const Json* v = member(*benq, "backend", "benq")) {
            const std::string kind = text(*v, "benq.backend");
            if (kind != "sim" && kind != "none") throw SetUpJsonError{"benq.backend is not \"sim\" or \"none\""};
            choice.simulated = kind == "sim";
        }
        if (const Json* v = member(*benq, "version", "benq")) choice.sim.version = text(*v, "benq.version");
        if (const Json* v = member(*benq, "results", "benq")) readResults(*v, "benq.results", choice.sim.results);
        if (const Json* devices = member(*benq, "devices", "benq")) {
            if (!devices->is_array() || devices->size() > 16) throw SetUpJsonError{"benq.devices is not a list of at most 16"};
            for (std::size_t i = 0; i < devices->size(); ++i)
                choice.sim.devices.push_back(
                    readDevice((*devices)[i], "benq.devices[" + std::to_string(i) + "]", std::uint32_t(0x1001 + i)));
        } else {
            // A missing "devices" member gives one default monitor, while an empty list gives
            // none. Listed monitors without a handle are numbered from 0x1001, so the third gets
            // 0x1003.
            choice.sim.devices.emplace_back();
        }
        // Done last, so with the backend "none" the rest of the section is still checked and an
        // error in it still fails the parse.
        if (!choice.simulated) choice.sim.devices.clear();
        return choice;
    } catch (const Json::exception& e) {
        return kLog.fail(Errc::badData, std::string("devices.json: ") + e.what());
    } catch (const SetUpJsonError& e) {
        return kLog.fail(Errc::badData, "devices.json: " + e.what);
    }
}

// Always returns a backend. If the set-up has a problem, or its file is absent, unreadable or
// rejected by the parser, the default choice is used.
std::shared_ptr<BenQBackend> makeBenQBackendFromSetUp()
{
    BenQBackendChoice choice;
    std::string text;
    if (devicesSetUpProblem().empty() && fileExists(devicesConfigPath()) && readTextFile(devicesConfigPath(), text)) {
        Result<BenQBackendChoice> read = parseBenQConfig(text);
        if (read) choice = std::move(*read);
    }
    auto sim = std::make_shared<SimBenQ>(std::move(choice.sim));
    // The set-up's simulated displays show what is written into the scalers.
    if (choice.simulated) sim->attachSetUpDisplays();
    return sim;
}

} // namespace orvane
