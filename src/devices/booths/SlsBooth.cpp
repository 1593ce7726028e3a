/*
 * Turns a luminance into channel values and sends the booth those that differ from what it last
 * acknowledged, one command and one answer at a time. A level passes through luminanceToChannels,
 * which fills the wanted values, then applySLSChannels, which sends the differences through
 * slsExchange and records them as sent. These values, the light response and the current link sit
 * in one process-wide state, while each booth object owns the handle it opened. connect has to
 * come first: it opens the link, publishes it in that state and loads the light response, without
 * which no level can be set.
 */
#include "devices/booths/SlsBooth.h"

#include <cmath>
#include <new>

#include "devices/booths/BoothRun.h"
#include "devices/booths/detail/BoothLog.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "plugins/framework/EngineClock.h"
#include "spectral/CIEFile.h"

namespace orvane {

namespace {

constexpr double kPi = 3.141592653589793;
// The order is shared with SlsChannelValues and with the device columns of the light-response
// file, so an index means the same channel in all three.
constexpr const char* kChannelKeys[kSlsChannels] = {"k1", "k2", "k3", "k4", "k5", "k6", "bri"};
constexpr int kBitsPerSecond = 19200;

struct SlsState {
    // -1 stands for "not known". A channel that is -1 in both arrays compares equal and is not
    // sent.
    SlsChannelValues wanted{-1, -1, -1, -1, -1, -1, -1};
    SlsChannelValues sent{-1, -1, -1, -1, -1, -1, -1};
    std::unique_ptr<CIEData> lightResponse;
    // A copy of the connected booth's handle, for slsExchange; the booth object is the one that
    // closes it.
    FT_HANDLE link = 0;
    SlsCalibrationState calibration;
};

SlsState& sls()
{
    // Built on first use and shared without a lock, so callers rely on the hold on the booth to
    // keep threads apart.
    static SlsState s;
    return s;
}

using Clock = std::chrono::steady_clock;

std::uint32_t millisecondsLeft(Clock::time_point deadline)
{
    // Rounds down to whole milliseconds, so a remainder under 1 ms already counts as the deadline
    // passed.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0u : std::uint32_t(left);
}

// One byte of the link before the deadline: 1, 0 (deadline) or -1.
int readByte(FT_HANDLE link, char& out, Clock::time_point deadline)
{
    const std::uint32_t left = millisecondsLeft(deadline);
    // Returning here also keeps 0 away from FT_SetTimeouts, where D2XX takes it as no timeout at
    // all.
    if (left == 0) return 0;
    // The timeout is set anew for each byte to the time that remains, so a slow trickle of bytes
    // cannot stretch the answer past its deadline.
    if (FT_SetTimeouts(link, left, left) != FT_OK) return -1;
    std::uint32_t read = 0;
    if (FT_Read(link, &out, 1, &read) != FT_OK) return -1;
    return read == 1 ? 1 : 0;
}

bool writeText(FT_HANDLE link, const std::string& text)
{
    std::uint32_t written = 0;
    // readByte leaves the timeouts at whatever little time its last byte had, so a write has to
    // restore the full span.
    FT_SetTimeouts(link, kSlsAnswerDeadlineMs, kSlsAnswerDeadlineMs);
    return FT_Write(link, text.data(), std::uint32_t(text.size()), &written) == FT_OK && written == text.size();
}

// A channel value of the light-response file; a value no int holds is 0.
int channelValue(float value)
{
    if (!std::isfinite(value)) return 0;
    // Clamped before the cast, because converting a float that int cannot hold is undefined. The
    // cast truncates: 127.6 becomes 127.
    return int(std::clamp(value, -1.0e6f, 1.0e6f));
}

int roundHalfAway(double value)
{
    if (!std::isfinite(value)) return 0;
    // Interpolated values are rounded, not truncated as in channelValue: 127.6 becomes 128.
    return int(std::lround(std::clamp(value, -1.0e6, 1.0e6)));
}

std::int16_t luminanceToChannels(float luminance)
{
    // The table holds illuminance in its Y column, rising from row to row, with the channel values
    // for each level beside it. Without a table even a request for 0 fails.
    SlsState& s = sls();
    if (!s.lightResponse || s.lightResponse->patchCount <= 0) {
        booth::slsAndDebug("SLS: Error, no light response data!\n");
        return -1;
    }
    const CIEData& table = *s.lightResponse;
    const int count = table.patchCount;
    const float first = table.patches[0].XYZ[1];
    const float last = table.patches[count - 1].XYZ[1];
    booth::sls("SLS: luminance min, max = %d, %d\n", channelValue(first / 3.14f), channelValue(last / 3.14f));
    // -1 asks for the table's brightest level; dividing by pi here undoes the multiplication
    // below.
    if (luminance == -1) luminance = float(last / kPi);
    // Off bypasses the table and the environment offset, since the first row may still give light.
    if (luminance <= 0) {
        s.wanted.fill(0);
        return detail::applySLSChannels();
    }
    // A luminance becomes illuminance by the factor pi of a perfect diffuser: 500 with no offset
    // looks up about 1571.
    const float lux = float((environmentOffset() + luminance) * kPi);
    booth::debug("SLS: luminance min, max = %d, %d, requested lum = %d\n", channelValue(first), channelValue(last),
                 channelValue(lux));
    // Levels outside the table take its nearest end row; nothing is extrapolated.
    if (first >= lux) {
        for (int c = 0; c < kSlsChannels; ++c) s.wanted[std::size_t(c)] = channelValue(table.patches[0].device[c]);
    } else if (lux >= last) {
        for (int c = 0; c < kSlsChannels; ++c) s.wanted[std::size_t(c)] = channelValue(table.patches[count - 1].device[c]);
    } else {
        int i = 1;
        while (i < count && table.patches[i].XYZ[1] < lux) ++i;
        // Keeps patches[i] in bounds for a one-row table when a NaN has failed both comparisons
        // above.
        if (i >= count) return 0;
        const CIEPatch& below = table.patches[i - 1];
        const CIEPatch& above = table.patches[i];
        const float span = above.XYZ[1] - below.XYZ[1];
        // An unsorted file can put two equal levels side by side: take the upper.
        const float t = span > 0 ? (lux - below.XYZ[1]) / span : 1.0f;
        // Between rows at 1000 and 1500, a level of 1100 gives t = 0.2, so a channel going from
        // 100 to 150 is set to 110.
        for (int c = 0; c < kSlsChannels; ++c)
            s.wanted[std::size_t(c)] = roundHalfAway(double(t * above.device[c] + (1 - t) * below.device[c]));
    }
    return detail::applySLSChannels();
}

} // namespace

// --- the exchange -------------------------------------------------------------

std::int16_t readSlsAnswer(const std::function<int(char&)>& next, std::string& reply)
{
    reply.clear();
    // A line feed as the 255th byte still completes the answer; 255 bytes without one fail. On
    // failure the reply keeps the part that was read.
    while (int(reply.size()) < kSlsAnswerLimit) {
        char c = 0;
        if (next(c) != 1) return -1;
        reply.push_back(c);
        if (c == '\n') return 0;
    }
    return -1;
}

namespace detail {

SlsChannelValues& slsWanted() { return sls().wanted; }
SlsCalibrationState& slsCalibration() { return sls().calibration; }

std::int16_t slsExchange(const std::string& command, std::string* replyOut)
{
    const FT_HANDLE link = sls().link;
    booth::slsAndDebug("SLS command: %s\n", command.c_str());
    // What a late answer left behind would be taken for this one's.
    FT_Purge(link, FT_PURGE_RX);
    if (!writeText(link, command)) {
        booth::slsAndDebug("SLS: Error writing to device\n");
        return -1;
    }
    // The deadline starts only after this pause, so an exchange can take the pause and the full
    // deadline together. Bytes that arrive meanwhile wait in the receive buffer.
    engineClock().sleepMilliseconds(500);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kSlsAnswerDeadlineMs);
    std::string reply;
    if (readSlsAnswer([&](char& c) { return readByte(link, c, deadline); }, reply) != 0) {
        booth::sls("SLS: Error reading from device\n");
        return -1;
    }
    booth::slsAndDebug("SLS answer: %s\n", reply.c_str());
    // The text is handed on unexamined: any complete line counts as an acknowledgement. On failure
    // replyOut is left as it was.
    if (replyOut) *replyOut = reply;
    engineClock().sleepMilliseconds(200);
    return 0;
}

std::int16_t applySLSChannels()
{
    SlsState& s = sls();
    for (int c = 0; c < kSlsChannels; ++c) {
        const std::size_t i = std::size_t(c);
        if (s.wanted[i] == s.sent[i]) continue;
        // A booth that failed one value is not asked the others: each would
        // wait out its own deadline. What was not sent goes with the next apply.
        if (slsExchange(std::string(kChannelKeys[c]) + ":" + std::to_string(s.wanted[i]) + "\n", nullptr) != 0) return -1;
        // Recorded only after the answer, so a value whose exchange failed still differs and is
        // tried again.
        s.sent[i] = s.wanted[i];
    }
    return 0;
}

std::int16_t setSLSChannels(int k1, int k2, int k3, int k4, int bri)
{
    SlsState& s = sls();
    // The entries for k5 and k6 only fill their places in the array; the loop skips both, and they
    // keep their present setting.
    const int values[kSlsChannels] = {k1, k2, k3, k4, s.sent[4], s.sent[5], bri};
    for (int c = 0; c < kSlsChannels; ++c) {
        if (c == 4 || c == 5) continue;
        const std::size_t i = std::size_t(c);
        if (values[c] == s.sent[i]) continue;
        if (slsExchange(std::string(kChannelKeys[c]) + ":" + std::to_string(values[c]) + "\n", nullptr) != 0) return -1;
        // Only the sent values are updated here; the wanted ones play no part in this route.
        s.sent[i] = values[c];
    }
    booth::sls("SLS setting k1-4 = %d,%d,%d,%d, bri = %d\n", k1, k2, k3, k4, bri);
    return 0;
}

} // namespace detail

SlsChannelValues slsWantedChannels() { return sls().wanted; }
SlsChannelValues slsSentChannels() { return sls().sent; }
SlsCalibrationState slsCalibrationState() { return sls().calibration; }

void resetSlsState()
{
    SlsState& s = sls();
    s.wanted.fill(-1);
    s.sent.fill(-1);
    s.lightResponse.reset();
    // Drops the handle without closing it, which remains the task of the booth object that opened
    // it.
    s.link = 0;
    s.calibration = SlsCalibrationState{};
}

// --- the booth ----------------------------------------------------------------

viewBoothSLS_LED1::~viewBoothSLS_LED1() { closeLink(); }

void viewBoothSLS_LED1::closeLink()
{
    if (!myUsbHandle) return;
    FT_Close(myUsbHandle);
    // The shared link is cleared only if it is still this booth's, so destroying an old object
    // does not cut off one connected later.
    if (sls().link == myUsbHandle) sls().link = 0;
    myUsbHandle = 0;
}

bool viewBoothSLS_LED1::openSLSLink()
{
    char storage[kFtMaxListed][kFtDescriptionSize] = {};
    // One entry more than the list can fill, left null, because FT_LIST_ALL expects the pointer
    // array to end with a null.
    char* buffers[kFtMaxListed + 1] = {};
    for (int i = 0; i < kFtMaxListed; ++i) buffers[i] = storage[i];
    std::uint32_t count = 0;
    if (const FT_STATUS status = FT_ListDevices(buffers, &count, FT_LIST_ALL | FT_OPEN_BY_DESCRIPTION); status != FT_OK) {
        booth::slsAndDebug("Error: FT_ListDevices(%d)\n", int(status));
        return false;
    }
    if (count == 0) {
        booth::slsAndDebug("No SLS USB Device found\n");
        return false;
    }
    for (std::uint32_t i = 0; i < count && i < std::uint32_t(kFtMaxListed); ++i)
        booth::sls("Device %d Serial Number - %s\n", int(i), storage[i]);
    FT_HANDLE handle = 0;
    // Opens the first device whatever the list says; the descriptions above serve only the log and
    // the check for an empty list.
    if (FT_Open(0, &handle) != FT_OK) {
        booth::slsAndDebug("FT_Open(0) failed\n");
        return false;
    }
    // myUsbHandle is not set until the greeting succeeds, so closeLink would not find this handle
    // and each failure has to close it here.
    const auto fail = [&](const char* message) {
        booth::slsAndDebug("%s", message);
        FT_Close(handle);
        return false;
    };
    if (FT_SetBaudRate(handle, kBitsPerSecond) != FT_OK ||
        FT_SetDataCharacteristics(handle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE) != FT_OK)
        return fail("SLS: Error writing to device\n");
    char manufacturer[32] = {}, manufacturerId[16] = {}, description[64] = {}, serial[16] = {};
    FT_PROGRAM_DATA data{manufacturer, manufacturerId, description, serial};
    FT_EE_Read(handle, &data);
    FT_Purge(handle, FT_PURGE_RX);
    if (!writeText(handle, "helo\n")) return fail("SLS: Error writing to device\n");
    // The greeting's answer is six bytes ("hello\n"); what they say is not checked.
    char greeting[6] = {};
    // A single deadline covers all six bytes. They are counted, not read up to a line feed as
    // other answers are.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kSlsAnswerDeadlineMs);
    int got = 0;
    while (got < 6) {
        const int n = readByte(handle, greeting[got], deadline);
        if (n != 1) return fail("SLS: Error reading from device\n");
        ++got;
    }
    myUsbHandle = handle;
    return true;
}

std::int16_t viewBoothSLS_LED1::connect()
{
    if (myConnected) return 0;
    booth::sls("QVL Calibration SLS Log\n\n");
    booth::debug("Trying USB interface for SLS booth\n");
    if (!openSLSLink()) return -1;
    // Has to precede any slsExchange, which writes to the shared link and not to the object's own
    // handle.
    sls().link = myUsbHandle;
    // The result is not passed on: without a file the booth still connects and takes raw commands,
    // but setting a luminance gives -1.
    lightResponseFile();
    return viewBoothDevice::connect();
}

std::int16_t viewBoothSLS_LED1::disconnect()
{
    viewBoothDevice::disconnect();
    if (!myUsbHandle) return 0;
    // Sent without a line feed and without waiting for an answer. If the write fails the handle
    // stays open until a later disconnect or the destructor closes it.
    if (!writeText(myUsbHandle, "<N>")) {
        booth::sls("SLS: Error writing to device\n");
        return -1;
    }
    closeLink();
    return 0;
}

std::int16_t viewBoothSLS_LED1::lightResponseFile()
{
    SlsState& s = sls();
    s.lightResponse.reset(new (std::nothrow) CIEData);
    if (!s.lightResponse) return -108;
    std::string folder = calibratorResourcesPath();
    if (folder.empty()) folder = getProgramDataPath("QVL/Velquist");
    // A file under the booth's own name takes precedence over the general one in the same folder.
    std::int16_t result = CollectTheData(joinPath(folder, myName + ".CIE"), *s.lightResponse);
    if (result != 0) {
        const std::string fallback = joinPath(folder, "LightResponse_SLS_LED1.CIE");
        result = CollectTheData(fallback, *s.lightResponse);
        if (result != 0) booth::sls("Error, cannot find %s\n!", fallback.c_str());
    }
    // A table left by a failed read must not stay, as luminanceToChannels takes a table with rows
    // as usable.
    if (result != 0) s.lightResponse.reset();
    return result;
}

std::int16_t viewBoothSLS_LED1::setLightLum(float luminance, bool force)
{
    if (!myConnected) return -1;
    // Hardcopy mode replaces any requested level with its fixed one, except 0, which still turns
    // the lamps off.
    if (myHardcopyMode && luminance != 0) luminance = kHardcopyLuminance;
    if (!force && luminance == myLastLuminance) return 0;
    booth::sls("SLS: setting luminance %3.0f\n", double(luminance));
    if (luminanceToChannels(luminance) != 0) {
        booth::sls("SLS: Error setting luminance\n");
        return -1;
    }
    if (!myHardcopyMode && luminance != 0) myLastLuminance = luminance;
    engineClock().sleepMilliseconds(1000);
    return 0;
}

std::int16_t viewBoothSLS_LED1::runAtFullPower(int seconds)
{
    if (!myConnected) return -1;
    // About 6283 in the table's units before the offset; a table that ends lower gives its last
    // row.
    if (const std::int16_t result = luminanceToChannels(2000); result != 0) return result;
    // The upper bound of one day keeps the product at 86,400,000, well inside an int.
    engineClock().sleepMilliseconds(std::clamp(seconds, 0, 86400) * 1000);
    return 0;
}

std::int16_t viewBoothSLS_LED1::sendCommand(const std::string& command, std::string* reply)
{
    const std::string line = command + "\n";
    booth::sls("SEND VIEWBOOTH COMMAND %s\n", line.c_str());
    if (!myConnected) return -1;
    return detail::slsExchange(line, reply);
}

} // namespace orvane
