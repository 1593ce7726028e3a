/*
 * Turns the window system's display heads into adapter and monitor records, picks one monitor per
 * display number and derives a readable name from its EDID. The records are built by a fresh
 * enumeration on each call, with nothing cached, so two calls can see different hardware. Control
 * runs from the name functions through getDisplayDevice to findDisplayAdapter and
 * enumerateDevices, and the chosen monitor's EDID then goes to readDisplayRegistryInfo. An
 * adapter's deviceName is the key that leads to its monitors, and its head id is the link back to
 * the backend.
 */
#include "colour/DisplayDevices.h"

#include <cstdio>
#include <cstring>

#include "colour/Edid.h"

namespace orvane {
namespace {

constexpr int kDeviceNumbers = 10;
constexpr std::size_t kNameCapacity = 128;

std::vector<platform::DisplayHead> heads()
{
    // A failed listing becomes an empty vector, so callers see a backend error as a desktop
    // without displays.
    auto listed = platform::displayBackend().listHeads();
    return listed ? std::move(listed).value() : std::vector<platform::DisplayHead>{};
}

/// The manufacturer's three letters and the product code, as the monitor's
/// model is known to the system ("DEL4074"); empty for a block too short.
std::string modelKey(const std::vector<std::uint8_t>& edid)
{
    // Bytes 8 to 11 are read below, so 12 bytes are the least that will do.
    if (edid.size() < 12) return {};
    // The letters are packed big-endian, five bits each, while the product code is little-endian.
    // Bytes 10 AC 74 40 give 0x10AC, which splits into 4, 5 and 12, that is D, E and L, followed
    // by 0x4074: "DEL4074".
    unsigned id = (unsigned(edid[8]) << 8) | edid[9];
    char text[16];
    // A five-bit value can also be 0 or 27 to 31, which are no letters; those print as "?" so that
    // the key keeps its length.
    auto letter = [](unsigned bits) { return char(bits >= 1 && bits <= 26 ? 'A' + bits - 1 : '?'); };
    std::snprintf(text, sizeof text, "%c%c%c%04X", letter((id >> 10) & 31), letter((id >> 5) & 31), letter(id & 31),
                  unsigned(edid[10]) | (unsigned(edid[11]) << 8));
    return text;
}

DisplayDevice adapterRecord(const platform::DisplayHead& head)
{
    DisplayDevice device;
    // A head without outputs still needs a distinct name, because enumerateDevices finds an
    // adapter's monitors by comparing this string.
    device.deviceName = head.outputs.empty() ? "head-" + std::to_string(head.id) : head.outputs.front().name;
    device.deviceString = "XRandR display head";
    device.stateFlags = kDeviceAttachedToDesktop | (head.primary ? kDevicePrimary : 0);
    device.head = head.id;
    return device;
}

DisplayDevice monitorRecord(const DisplayDevice& adapter, const platform::DisplayOutput& output)
{
    DisplayDevice device;
    device.deviceName = adapter.deviceName + "\\" + output.name;
    device.deviceString = output.name;
    // Either both flags are set or none, so a disconnected output is listed but findDisplayAdapter
    // passes over it.
    device.stateFlags = output.connected ? (kDeviceAttachedToDesktop | kDeviceAttached) : 0;
    std::string model = modelKey(output.edid);
    device.deviceId = "MONITOR\\" + (model.empty() ? std::string("NOEDID") : model) + "\\" + output.name;
    device.deviceKey = "XRANDR\\" + output.name;
    device.head = adapter.head;
    device.edid = output.edid;
    device.mmWidth = output.mmWidth;
    return device;
}

/// The devices of device numbers 0 to 9 under `parent`, in order.
std::vector<DisplayDevice> enumerateDevices(const char* parent)
{
    std::vector<DisplayDevice> devices;
    for (const auto& head : heads()) {
        DisplayDevice adapter = adapterRecord(head);
        if (!parent) {
            devices.push_back(adapter);
        } else if (adapter.deviceName == parent) {
            for (const auto& output : head.outputs) devices.push_back(monitorRecord(adapter, output));
        }
        // The limit is tested only between heads, so one head with many outputs can overshoot it;
        // the resize below trims the list to ten.
        if (int(devices.size()) >= kDeviceNumbers) break;
    }
    if (devices.size() > std::size_t(kDeviceNumbers)) devices.resize(kDeviceNumbers);
    return devices;
}

void copyName(char* buffer, const std::string& text)
{
    // One byte is kept for the terminator: a text of 128 characters or more is cut to 127. The
    // target must hold kNameCapacity bytes.
    std::size_t n = std::min(text.size(), kNameCapacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace

bool findDisplayAdapter(const char* parent, int n, DisplayDevice& device)
{
    int count = 0;
    for (auto& candidate : enumerateDevices(parent)) {
        if (!(candidate.stateFlags & kDeviceAttachedToDesktop) || (candidate.stateFlags & kDeviceMirroringDriver))
            continue;
        // Only accepted devices advance the count, so n skips over detached ones. If n is negative
        // or too large, nothing matches and `device` is left untouched.
        if (count++ == n) {
            device = std::move(candidate);
            return true;
        }
    }
    return false;
}

bool getDisplayDevice(int displayNumber, DisplayDevice& adapter, DisplayDevice& monitor)
{
    if (!findDisplayAdapter(nullptr, displayNumber, adapter)) return false;
    if (!(adapter.stateFlags & kDeviceAttachedToDesktop) || (adapter.stateFlags & kDeviceMirroringDriver)) return false;

    // All of the adapter's monitors, whatever their state: the choice below
    // weighs the flags itself.
    std::vector<DisplayDevice> monitors = enumerateDevices(adapter.deviceName.c_str());
    monitor = DisplayDevice{};
    // The first sweep leaves out generic "Default Monitor" entries and the second lets them in.
    // Within a sweep the criteria go from strict to loose, and a looser one is tried only after
    // all monitors failed the stricter one. With the flags monitorRecord sets, the first connected
    // output wins.
    for (int sweep = 0; sweep < 2; ++sweep) {
        for (int criterion = 0; criterion < 3; ++criterion) {
            for (const auto& candidate : monitors) {
                if (sweep == 0 && candidate.deviceString == "Default Monitor") continue;
                if (candidate.deviceId.find("Monitor\\Default_Monitor") != std::string::npos) continue;
                std::uint32_t f = candidate.stateFlags;
                bool meets = criterion == 0   ? (f & kDevicePrimary) != 0
                             : criterion == 1 ? (f & kDeviceAttachedToDesktop) && (f & kDeviceAttached)
                                              : (f & kDeviceAttached) != 0;
                if (meets) {
                    monitor = candidate;
                    return true;
                }
            }
        }
    }
    // No output is connected here. The primary adapter still gets its first monitor, so the main
    // display keeps an identity if that output has an EDID.
    if (!monitors.empty() && (adapter.stateFlags & kDevicePrimary)) {
        monitor = monitors.front();
        return true;
    }
    // An adapter without outputs counts as found, with a blank monitor record; one whose outputs
    // are all disconnected does not.
    return monitors.empty();
}

std::unique_ptr<DisplayDC> createDisplayDC(int displayNumber)
{
    DisplayDevice adapter, monitor;
    if (!getDisplayDevice(displayNumber, adapter, monitor)) return nullptr;
    // The heads are listed again, so a head that has gone since the lookup above ends in null.
    for (auto& head : heads())
        if (head.id == adapter.head) return std::make_unique<DisplayDC>(DisplayDC{std::move(head)});
    return nullptr;
}

bool getDisplayDeviceNames(int displayNumber, char* name, std::int32_t* serial, std::int32_t* ddcci)
{
    DisplayDevice adapter, monitor;
    return getCleanDisplayName(displayNumber, name, serial, ddcci, adapter, monitor);
}

bool getCleanDisplayName(int displayNumber, char* name, std::int32_t* serial, std::int32_t* ddcci,
                         DisplayDevice& adapter, DisplayDevice& monitor)
{
    // Written before anything can fail, so the caller has a terminated string even when the result
    // is false.
    if (name) copyName(name, "Legacy Display");
    if (!getDisplayDevice(displayNumber, adapter, monitor)) return false;
    char buffer[kNameCapacity] = {};
    // A non-null pointer makes readDisplayRegistryInfo fill this buffer instead of allocating one
    // that would have to be freed.
    char* found = buffer;
    if (!readDisplayRegistryInfo(&found, serial, ddcci, adapter, monitor)) return false;
    if (name) {
        copyName(name, found);
        for (char* c = name; *c; ++c)
            if (std::strchr(kDisplayNameForbidden, *c)) *c = '-';
    }
    return true;
}

bool readDisplayRegistryInfo(char** name, std::int32_t* serial, std::int32_t* ddcci, const DisplayDevice&,
                             const DisplayDevice& monitor)
{
    const std::string model = modelKey(monitor.edid);
    if (model.empty()) return false;

    std::string text = model;
    // decodeEDID is given no length, so a block shorter than the 128-byte base block is not passed
    // to it. Such a block still yields the model key, but `serial` is not written.
    if (monitor.edid.size() >= 128) {
        char decoded[kNameCapacity];
        std::int32_t vendorProduct = 0, number = 0;
        if (decodeEDID(monitor.edid.data(), decoded, &vendorProduct, &number) == 0) {
            if (serial) *serial = number;
            std::string edidName;
            for (const char* c = decoded; *c; ++c) {
                auto byte = static_cast<unsigned char>(*c);
                // The name ends at the first control or non-ASCII byte, and trailing blanks go
                // after that. If nothing remains, the model key stays.
                if (byte < 32 || byte >= 128) break;
                edidName += *c;
            }
            while (!edidName.empty() && (edidName.back() == ' ' || edidName.back() == '\n')) edidName.pop_back();
            if (!edidName.empty()) text = edidName;
        }
    }
    if (!*name) *name = new char[kNameCapacity];
    copyName(*name, text);
    if (ddcci) *ddcci = 0;
    return true;
}

std::int32_t findDisplayByCleanName(const char* name, std::int32_t* serial, std::int32_t* ddcci)
{
    // The loop ends because enumeration stops at ten devices: number 10 at the latest has no
    // adapter. Of several displays with the same clean name, the lowest number wins.
    for (int d = 0;; ++d) {
        DisplayDevice adapter, monitor;
        char clean[kNameCapacity];
        if (!getCleanDisplayName(d, clean, serial, ddcci, adapter, monitor)) return -1;
        if (std::strcmp(clean, name) != 0) continue;
        std::int32_t sum = 0;
        // A shorter id simply adds fewer terms, which equals padding with zeros; an id "AB" would
        // give 65 + 66 = 131.
        for (std::size_t i = 0; i < 128 && i < monitor.deviceId.size(); ++i)
            sum += static_cast<signed char>(monitor.deviceId[i]);
        return sum;
    }
}

} // namespace orvane
