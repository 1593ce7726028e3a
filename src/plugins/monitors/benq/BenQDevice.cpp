/*
 * Finds the BenQ displays on their USB links, opens one of them, and reads or sets its state
 * through the vendor library. An enumeration pass opens the listed handles one after another, asks
 * each name through a temporary BenQDNA and keeps name and handle in one process-wide list.
 * BenQDNA::connect picks an entry, takes its handle and opens the port; query, setBrightness and
 * setCalibrationMode come after that. Their library calls carry no handle and act on the open
 * port, which theOpenPort records.
 */
#include "plugins/monitors/benq/BenQDevice.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "devices/vendor/benq/BenQLibrary.h"
#include "plugins/framework/EngineClock.h"
#include "plugins/monitors/benq/BenQLog.h"
#include "plugins/monitors/benq/BenQModels.h"
#include "plugins/monitors/benq/BenQScalers.h"

namespace orvane {

namespace {

// Handle of the port the library has open, 0 for none. It is set only after a successful open and
// returns to 0 only after a successful close, so a failed close is tried again by the next
// closeBenQPort.
std::atomic<std::uint32_t> theOpenPort{0};

const myLogger& enumeratorLog()
{
    static const myLogger log(myLoggerSettings{"BenQEnumerator", "", true, "", 0});
    return log;
}

const myLogger& queryLog()
{
    static const myLogger log(myLoggerSettings{"DNA Query", "", true, "", 0});
    return log;
}

// A line on the "BenQ" channel and in "BenQ.log".
void logBoth(const myLogger& channel, const char* format, ...) ORVANE_PRINTF(2, 3);
// Text beyond 511 characters is cut. The finished line goes on through "%s" so that a percent sign
// in a display's answer is not read as a format.
void logBoth(const myLogger& channel, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    channel.print("%s", line);
    logToFile("BenQ.log", "%s", line);
}

using TextQuery = int (*)(char* buffer);

TextQuery queryFunction(const std::string& name)
{
    if (name == "GetDisplayName") return GetDisplayName;
    if (name == "GetDisplaySerialNumber") return GetDisplaySerialNumber;
    if (name == "GetDisplayScalarID") return GetDisplayScalarID;
    if (name == "GetDisplayFWVersion") return GetDisplayFWVersion;
    return nullptr;
}

bool letterOrDigit(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Names come cut to 13 characters, other answers to 16; junk after the last
// letter or digit goes, but never the first character.
std::string cleaned(const std::string& raw, bool name)
{
    // Thirteen characters hold "BenQ SW2700PT" exactly. For "SW2700PT" followed by two control
    // bytes, end goes from 10 to 8 and both bytes are dropped.
    std::string text = raw.substr(0, name ? 13 : 16);
    std::size_t end = text.size();
    while (end > 1 && !letterOrDigit(text[end - 1])) --end;
    text.resize(end);
    return text;
}

} // namespace

// ---- the port -------------------------------------------------------------------------

std::uint32_t openBenQPortHandle() { return theOpenPort; }

void closeBenQPort()
{
    if (theOpenPort == 0) return;
    if (dnaSucceeded("BenQCloseFTDI in enumerate", BenQCloseFTDI())) theOpenPort = 0;
}

bool openBenQPort(std::uint32_t handle)
{
    // A handle of 0 must not match here, because 0 in theOpenPort means that nothing is open.
    if (handle != 0 && handle == theOpenPort) return true;
    closeBenQPort();
    if (!dnaSucceeded("BenQOpenFTDI", BenQOpenFTDI(handle))) {
        benqLog().print("FTDI Port Failed to open handle=%x\n", handle);
        return false;
    }
    theOpenPort = handle;
    benqLog().print("FTDI Port opened handle=%x\n", handle);
    return true;
}

std::string benqInputName(int index)
{
    // The position in this array is the library's input index, so the order must stay: 5 gives
    // HDMI-1, 14 gives Composite.
    static const char* const kInputs[] = {"DVI-1", "DVI-2", "DP-1", "DP-2", "DP-3", "HDMI-1", "HDMI-2",
                                          "SDI-1(SD-SDI or HD-SDI or 3G-SDI)", "SDI-2 (SD-SDI or HD-SDI)", "VGA",
                                          "DVI-A", "YPbPr", "RGB", "S-Video", "Composite"};
    return index >= 0 && index < int(std::size(kInputs)) ? kInputs[index] : "";
}

// ---- the geometry ---------------------------------------------------------------------

void BenQLUTInfo::populate(bool force)
{
    if (received() && !force) return;
    const double start = benqSeconds();
    const myLogger& log = benqLog();
    log.print("BENQ INFO: calling GetLUTInfo\n");
    // Zeroed first, so that a call which fills nothing leaves byte 0 at 0; received() is then
    // false and the next populate asks again.
    receive.fill(0);
    GetLUTInfo(receive.data()); // its status tells nothing: byte 0 does
    log.print("after BENQ INFO: called GetLUTInfo\n");
    benqWait(500);
    std::copy_n(receive.begin(), kept.size(), kept.begin());
    logBoth(log, "BENQ INFO:\n");
    for (int table = 0; table < 2; ++table) {
        // Six bytes describe a table, pre-gamma from byte 0 and post-gamma from byte 6. Byte 1 is
        // a bit depth: 14 logs a maximum of 16383, and a value outside 1 to 31 logs 0. Bytes 2 and
        // 3 are the entry count, high byte first, so 4 and 0 log 1024.
        const std::uint8_t* b = kept.data() + 6 * table;
        logBoth(log, table == 0 ? "PreGamma----------------\n" : "PostGamma----------------\n");
        logBoth(log, "    #luts=%d\n", b[0]);
        logBoth(log, "    #maxVal=%d\n", b[1] >= 1 && b[1] <= 31 ? (1 << b[1]) - 1 : 0);
        logBoth(log, "    #entries=%d\n", b[2] << 8 | b[3]);
        logBoth(log, "    #page=%d\n", b[4]);
        logBoth(log, "    #compressed=%d\n", b[5] == kBenQCompressedFormat ? 1 : 0);
    }
    benqProfile("BenQLUTInfo::populate", start);
}

// ---- device access --------------------------------------------------------------------

BenQDNA::BenQDNA(UUPluginMonitor_BENQ_LCD* ownerIn) : owner(ownerIn) {}

// Defined here because the unique_ptr needs the complete BenQScaler to delete it, and the header
// only declares that class.
BenQDNA::~BenQDNA() = default;

BenQScaler* BenQDNA::createScaler(int type)
{
    scaler.reset();
    scaler = createBenQScaler(type);
    return scaler.get();
}

// This object's display must be the open port: handle is only tested against 0, and the library
// call reads whichever port is open. A failed status waits and tries again, a usable answer ends
// the loop, and an answer that cleaning leaves too short is asked for again at once.
std::string BenQDNA::query(const std::string& queryName, int tries)
{
    if (handle == 0) return "";
    const TextQuery call = queryFunction(queryName);
    if (!call) {
        benqLog().print("%s is an Unknown Query\n", queryName.c_str());
        return "";
    }
    const double start = benqSeconds();
    queryLog().print("DNA Query\n");
    logToFile("BenQ.log", "DNA Query\n");
    benqWait(500);
    const bool isName = queryName == "GetDisplayName";
    std::string result;
    bool answered = false;
    for (int i = 0; i < tries && !answered; ++i) {
        char buffer[kBenQTextSize] = {};
        const int status = call(buffer);
        buffer[kBenQTextSize - 1] = '\0';
        dnaSucceeded(queryName.c_str(), status);
        if (isName) queryLog().print("buffer = '%s'\n", buffer);
        if (status != 0) {
            logBoth(queryLog(), "%s Query Failing, trying again\n", queryName.c_str());
            // The pause grows by 100 ms a try: 300, 400, 500 and so on, 2500 ms in all when five
            // tries fail.
            benqWait((i + 3) * 100);
            continue;
        }
        const std::string raw = buffer;
        const std::string clean = cleaned(raw, isName);
        // Equal lengths mean that nothing was cut, and such an answer is taken at any length, an
        // empty one included. A cut answer counts only with 4 or more characters left.
        if (clean.size() == raw.size()) {
            queryLog().print("%s--> %s\n", queryName.c_str(), clean.c_str());
            result = clean;
            answered = true;
        } else {
            queryLog().print("%s--> %s (after cleaning up '%s')\n", queryName.c_str(), clean.c_str(), raw.c_str());
            if (clean.size() >= 4) {
                result = clean;
                answered = true;
            } else {
                queryLog().print("%s--> this is obviously a fail, let us try again\n", queryName.c_str());
            }
        }
    }
    if (!answered) queryLog().print("%s Query Failed after %d tries\n", queryName.c_str(), tries);
    benqProfile(queryName.c_str(), start);
    return result;
}

// Finding comes before opening because findDevice supplies the handle, and a new pass closes the
// port again after each name. A port that does not open ends the call at once; an unreadable input
// source is only logged and leaves the result alone.
bool BenQDNA::connect(const std::string& displayName, int displayIndex)
{
    if (displayName.empty()) return false;
    const double start = benqSeconds();
    closeBenQPort();
    benqWait(100);
    bool result = false;
    if (benqEnumerator().findDevice(*this, displayName, displayIndex)) {
        if (!openBenQPort(handle)) return false;
        result = true;
        benqWait(300);
        connectedName = displayName;
    }
    benqLog().print("connected=%d\n", result ? 1 : 0);
    int input = -1;
    if (dnaSucceeded("GetInputSourceIndex", GetInputSourceIndex(0, &input)))
        logBoth(benqLog(), "INPUT=%s\n", benqInputName(input).c_str());
    benqProfile("BenQDNA::connect", start);
    return result;
}

void BenQDNA::setBrightness(int value)
{
    benqLog().print("Set Brightness: %d\n", value);
    if (value <= 4) {
        benqLog().print("REFUSED Because too low %d\n", value);
        return;
    }
    benqMeasLog("setBrightness: %d\n", value);
    dnaSucceeded("SetPictureAdjustment", SetPictureAdjustment(kBenQBrightnessItem, value));
    benqWait(200);
    lastBrightness = value;
    benqWait(300);
}

// Modes count from 1 here and from 0 in the library, so mode 1 selects index 0. A failed selection
// is repeated once after 500 ms, and the wait of 3 seconds follows in either case.
void BenQDNA::setCalibrationMode(int mode)
{
    benqLog().print("Setting Calibration Mode mode: %d\n", mode);
    if (scaler) scaler->setCalibrationMode(mode);
    if (!dnaSucceeded("SetCalibModeIndex", SetCalibModeIndex(mode - 1))) {
        benqWait(500);
        benqLog().print("retrying SetCalibModeIndex...\n");
        dnaSucceeded("SetCalibModeIndex", SetCalibModeIndex(mode - 1));
    }
    benqWait(3000);
}

// ---- the list of displays -------------------------------------------------------------

BenQEnumerator& benqEnumerator()
{
    static BenQEnumerator enumerator;
    return enumerator;
}

void BenQEnumerator::forget()
{
    myDevices.clear();
    myStamp.clear();
}

// Reuses a young list, otherwise reads the displays again from scratch. The stamp is erased at the
// start and written only after the last display, so a pass that ends early does not count as a
// recent one. An empty display name restarts the whole pass with attempt + 1; attempts 0, 1 and 2
// do the work and 3 gives up.
bool BenQEnumerator::enumerateBenQDevices(int maximumAge, int attempt)
{
    const myLogger& log = enumeratorLog();
    if (attempt >= 3) {
        log.print("enumerateBenQDevices failed after %d tries\n", attempt + 1);
        return false;
    }
    const double start = benqSeconds();
    log.print("enumerateBenQDevices\n");
    // A maximumAge of 0 forces a new pass. With 6000, a list 5999 seconds old is kept and one of
    // 6000 is read again.
    if (maximumAge > 0 && !myStamp.empty()) {
        const long long elapsed = (long long)engineClock().now() - std::stoll(myStamp);
        log.print("elapsed=%d vs max=%d\n", int(elapsed), maximumAge);
        if (elapsed < maximumAge) {
            log.print("successfully enumerated already not so long ago, %d devices found\n", int(myDevices.size()));
            return true;
        }
    }
    closeBenQPort();
    benqWait(100);
    forget();

    char version[kBenQVersionSize] = {};
    dnaSucceeded("GetDNAVersion", GetDNAVersion(version));
    version[kBenQVersionSize - 1] = '\0';
    log.print("BenQ DNA version:%s\n", version);
    dnaSucceeded("BenQSetVIDPID", BenQSetVIDPID());
    // Called directly because closeBenQPort does nothing while theOpenPort is 0, and would pass
    // over a port the library holds unrecorded.
    if (dnaSucceeded("BenQCloseFTDI in enumerate", BenQCloseFTDI())) theOpenPort = 0;
    ArrayULong* list = nullptr;
    dnaSucceeded("BenQLoadFTDIInfo", BenQLoadFTDIInfo(&list));
    // A copy: the library's record changes with its next listing.
    std::vector<std::uint32_t> handles;
    if (list && list->handles) handles.assign(list->handles, list->handles + list->count);
    log.print("found %d devices\n", int(handles.size()));
    benqProfile("BenQEnumerator::enumerateBenQDevices", start);
    if (handles.empty()) {
        log.print("zero devices found!\n");
        return false;
    }
    for (const std::uint32_t handle : handles) {
        const double one = benqSeconds();
        if (handle == 0) {
            log.print("Device Handle is Null!\n");
            return false;
        }
        if (!openBenQPort(handle)) {
            log.print("Cannot open Handle: %x!\n", handle);
            return false;
        }
        benqWait(300);
        BenQDNA reader;
        reader.handle = handle;
        reader.lastBrightness = 100;
        const std::string name = reader.query("GetDisplayName", 5);
        log.print("Display name='%s' for handle (%x)\n", name.c_str(), handle);
        if (name.empty()) {
            log.print("Display name is empty, let's try again...\n");
            return enumerateBenQDevices(maximumAge, attempt + 1);
        }
        BenQIdentity identity;
        identity.name = name;
        identity.handle = handle;
        closeBenQPort();
        benqWait(200);
        myDevices.push_back(std::move(identity));
        benqProfile("BenQEnumerator::open, name, populate for one device", one);
    }
    myStamp = std::to_string((long long)engineClock().now());
    return true;
}

// An index counts only when its entry is also the wanted model. With an SW271 at 0 and an SW2700
// at 1, asking for SW2700 at index 0 falls through to the search by name and finds entry 1.
// Without a match the device object keeps its handle unchanged.
bool BenQEnumerator::findDevice(BenQDNA& device, const std::string& displayName, int displayIndex)
{
    const myLogger& log = enumeratorLog();
    if (!enumerateBenQDevices(6000, 0)) log.print("initDNA enumerateBenQDevices has failed\n");
    const BenQIdentity* match = nullptr;
    if (displayIndex >= 0 && displayIndex < int(myDevices.size()) &&
        sameDisplayModel(myDevices[std::size_t(displayIndex)].name, displayName)) {
        log.print("matched for index\n");
        match = &myDevices[std::size_t(displayIndex)];
    } else {
        // By name only when the model is there once: with two of them the
        // first may be another monitor, and it would get this one's tables.
        int sameModel = 0;
        for (const BenQIdentity& d : myDevices)
            if (sameDisplayModel(d.name, displayName)) {
                if (!match) match = &d;
                ++sameModel;
            }
        if (sameModel == 1) {
            log.print("matched by name\n");
        } else if (sameModel > 1) {
            log.print("%d displays of the model of '%s' and none at index %d: none chosen\n", sameModel,
                      displayName.c_str(), displayIndex);
            match = nullptr;
        }
    }
    if (!match) return false;
    device.handle = match->handle;
    return true;
}

} // namespace orvane
