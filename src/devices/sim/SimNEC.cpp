/*
 * Plays the part of a NEC display library in memory and reads its set-up from JSON text. Parsed
 * settings become one record per display in the constructor, and calls reach that record through a
 * handle that create gives out once enumerate has run. Setters change the live VCP values and
 * target tables and also append what they were sent to logs, which tests read by display index
 * rather than by handle. Library calls report trouble through kNec codes, while the parser throws
 * inside and turns that into a failed Result. One mutex guards the displays, the handles and the
 * portion counter.
 */
#include "devices/sim/SimNEC.h"

#include <algorithm>
#include <cstdlib>

#include "devices/detail/SetUpJson.h"
#include "foundation/Logger.h"

namespace orvane {

namespace {

const LogChannel kLog{"devices"};

using detail::Json;
using detail::member;
using detail::text;
using Bad = detail::SetUpProblem;

// Throws Bad with the path in `where`, which parseNecConfig catches and reports. The limits a
// caller passes must themselves fit 32 bits, since the cast at the end relies on the range check
// alone.
std::int32_t integer(const Json& value, const std::string& where, long long low, long long high)
{
    if (!value.is_number_integer()) throw Bad{where + " is not a whole number"};
    const long long v = value.get<long long>();
    if (v < low || v > high) throw Bad{where + " is out of range"};
    return std::int32_t(v);
}

template <std::size_t N>
std::array<std::int32_t, N> integers(const Json& value, const std::string& where, long long low, long long high)
{
    if (!value.is_array() || value.size() != N) throw Bad{where + " is not a list of " + std::to_string(N)};
    std::array<std::int32_t, N> out{};
    // The index goes into the path, so a bad third number in a rect is reported as
    // nec.displays[0].rect[2].
    for (std::size_t i = 0; i < N; ++i) out[i] = integer(value[i], where + "[" + std::to_string(i) + "]", low, high);
    return out;
}

} // namespace

// Pairs are current value, then maximum. 691 and 692 start equal because a write to 691 is
// mirrored into 692.
std::map<int, std::array<std::int32_t, 2>> defaultNecVcp()
{
    return {
        {691, {120, 200}}, {692, {120, 200}}, {4204, {200, 200}}, {4205, {30, 200}},
        {638, {1000, 1000}}, {639, {1000, 1000}}, {640, {1000, 1000}},
        {4178, {313, 1000}}, {4179, {329, 1000}},
    };
}

SimNEC::SimNEC(std::vector<SimNecDisplaySettings> displays, int build) : myBuild(build)
{
    for (SimNecDisplaySettings& s : displays) {
        Display d;
        // The live values are a copy; d.settings.vcp keeps what the set-up gave, even when that
        // was empty.
        d.vcp = s.vcp.empty() ? defaultNecVcp() : s.vcp;
        for (auto& table : d.tables) table.assign(std::size_t(std::max(s.lutCount, 0)), 0);
        // Moved last, because the lines above still read s.vcp and s.lutCount.
        d.settings = std::move(s);
        myDisplays.push_back(std::move(d));
    }
}

// The caller must already hold myMutex: it is not recursive, so locking here again would deadlock.
// The pointer is meant for use under that same lock. The stored index stays valid because
// myDisplays does not change size after construction.
SimNEC::Display* SimNEC::displayOf(std::uint32_t handle)
{
    const auto it = myHandles.find(handle);
    return it == myHandles.end() ? nullptr : &myDisplays[std::size_t(it->second)];
}

int SimNEC::initialize(std::uint32_t)
{
    std::lock_guard lock(myMutex);
    myInitialized = true;
    return kNecOk;
}

int SimNEC::enumerate()
{
    std::lock_guard lock(myMutex);
    myEnumerated = true;
    return kNecOk;
}

int SimNEC::interfaceCount()
{
    std::lock_guard lock(myMutex);
    return myEnumerated ? int(myDisplays.size()) : 0;
}

int SimNEC::interfaceInfo(int index, NecInterfaceRecord& record)
{
    std::lock_guard lock(myMutex);
    // The caller states the record's size in word 0 before the call, and a record of another size
    // is left untouched.
    if (record.word(0) != kNecInterfaceRecordSize) return kNecBadArgument;
    if (!myEnumerated || index < 0 || std::size_t(index) >= myDisplays.size()) return kNecNoInterface;
    const SimNecDisplaySettings& s = myDisplays[std::size_t(index)].settings;
    record = NecInterfaceRecord{};
    // The reset above wiped the size the caller had put there, so it is written back.
    record.setWord(0, kNecInterfaceRecordSize);
    record.setText(NecInterfaceRecord::kModel, NecInterfaceRecord::kModelRoom, s.model);
    record.setText(NecInterfaceRecord::kInterface, NecInterfaceRecord::kInterfaceRoom, s.interfaceName);
    record.setWord(NecInterfaceRecord::kLeft, s.rect[0]);
    record.setWord(NecInterfaceRecord::kTop, s.rect[1]);
    record.setWord(NecInterfaceRecord::kRight, s.rect[2]);
    record.setWord(NecInterfaceRecord::kBottom, s.rect[3]);
    record.bytes[NecInterfaceRecord::kBusy] = s.usable ? 0 : 1;
    record.setText(NecInterfaceRecord::kSerial, NecInterfaceRecord::kSerialRoom, s.serial);
    record.bytes[NecInterfaceRecord::kPresent] = s.usable ? 1 : 0;
    return kNecOk;
}

// A failure past the null check leaves 0 in *handle. Numbering starts at 1, so 0 does not name an
// open display. The same index may be opened more than once: the handles differ but share one
// display's values, tables and logs.
int SimNEC::create(int index, std::uint32_t* handle)
{
    std::lock_guard lock(myMutex);
    if (!handle) return kNecBadArgument;
    *handle = 0;
    if (failCreate) return kNecFailed;
    if (!myEnumerated || index < 0 || std::size_t(index) >= myDisplays.size()) return kNecNoInterface;
    *handle = myNextHandle++;
    myHandles[*handle] = index;
    return kNecOk;
}

int SimNEC::destroy(std::uint32_t handle)
{
    std::lock_guard lock(myMutex);
    return myHandles.erase(handle) ? kNecOk : kNecBadHandle;
}

int SimNEC::lutDimensions(std::uint32_t handle, std::int32_t* maximum, std::int32_t* count)
{
    std::lock_guard lock(myMutex);
    Display* d = displayOf(handle);
    if (!d) return kNecBadHandle;
    if (!maximum || !count) return kNecBadArgument;
    if (failDimensions) return kNecFailed;
    *maximum = d->settings.lutMaximum;
    *count = d->settings.lutCount;
    return kNecOk;
}

int SimNEC::getVcp(std::uint32_t handle, int code, std::int32_t* current, std::int32_t* maximum)
{
    std::lock_guard lock(myMutex);
    Display* d = displayOf(handle);
    if (!d) return kNecBadHandle;
    const auto it = d->vcp.find(code);
    // A code the display lacks fails and leaves both outputs as they were.
    if (it == d->vcp.end()) return kNecFailed;
    if (current) *current = it->second[0];
    if (maximum) *maximum = it->second[1];
    return kNecOk;
}

int SimNEC::setVcp(std::uint32_t handle, int code, std::int32_t value, std::int32_t* result)
{
    std::lock_guard lock(myMutex);
    Display* d = displayOf(handle);
    if (!d) return kNecBadHandle;
    // The log keeps the value as asked for, before any clamping.
    d->writes.push_back({code, value});
    // An unknown code is created here as 0 of 0. With no maximum to hold it at, the value is
    // stored as given, and getVcp finds the code from then on.
    auto& slot = d->vcp[code];
    // A value beyond a known maximum is held at it, as a display does.
    slot[0] = slot[1] > 0 ? std::clamp(value, 0, slot[1]) : value;
    // With the default 120 of 200, writing 250 to 691 stores 200, so 692 becomes 200 of 200 as
    // well. Inserting into a std::map leaves references valid, so slot may still be read below.
    if (code == 691) d->vcp[692] = slot; // the brightness reads back what was set
    if (result) *result = slot[0];
    return kNecOk;
}

int SimNEC::setVcpList(std::uint32_t handle, const NecVcpEntry* entries, int count)
{
    std::lock_guard lock(myMutex);
    Display* d = displayOf(handle);
    if (!d) return kNecBadHandle;
    if (!entries || count < 0 || count > 4096) return kNecBadArgument;
    d->lists.emplace_back(entries, entries + count);
    for (int i = 0; i < count; ++i) {
        if (entries[i].kind != 2 || entries[i].one != 1) return kNecBadArgument;
        // Only the current value changes; the maximum stays, and nothing is added to the
        // single-write log.
        d->vcp[entries[i].code][0] = entries[i].value;
        if (entries[i].code == 691) d->vcp[692][0] = entries[i].value;
    }
    return kNecOk;
}

int SimNEC::nativePrimaries(std::uint32_t handle, std::int32_t values[7])
{
    std::lock_guard lock(myMutex);
    Display* d = displayOf(handle);
    if (!d) return kNecBadHandle;
    if (!values) return kNecBadArgument;
    if (failPrimaries) return kNecFailed;
    // The six primaries follow a leading 0, so the defaults come out as 0, 680, 310, 210, 720,
    // 150, 50.
    values[0] = 0;
    std::copy(d->settings.primaries.begin(), d->settings.primaries.end(), values + 1);
    return kNecOk;
}

int SimNEC::writePortion(std::uint32_t handle, const std::int32_t* values, int count, int colour, int first, int last)
{
    std::lock_guard lock(myMutex);
    Display* d = displayOf(handle);
    if (!d) return kNecBadHandle;
    // Colours count from 1. With 1024 entries, 128 values from 896 end exactly at the table's end
    // and pass; from 897 they are refused.
    if (!values || count <= 0 || colour < 1 || colour > 3 || first < 0 || first + count > d->settings.lutCount)
        return kNecBadArgument;
    // The counter moves only while failPortion is set, and only for calls that passed the checks
    // above. With 3, two writes succeed, the third fails leaving table and log unchanged, and the
    // fourth succeeds again.
    if (failPortion && ++myPortionCount == failPortion) return kNecFailed;
    auto& table = d->tables[std::size_t(colour - 1)];
    for (int i = 0; i < count; ++i) table[std::size_t(first + i)] = std::clamp(values[i], 0, d->settings.lutMaximum);
    // Values are logged as sent, while the table holds them clamped to 0 through lutMaximum.
    // `last` is only recorded and has no effect on the table.
    d->portions.push_back({colour, first, last != 0, std::vector<std::int32_t>(values, values + count)});
    return kNecOk;
}

// Returns -1 for a code the display lacks. A display index out of range throws std::out_of_range,
// as in the other test accessors below.
std::int32_t SimNEC::vcp(int display, int code) const
{
    std::lock_guard lock(myMutex);
    const auto& m = myDisplays.at(std::size_t(display)).vcp;
    const auto it = m.find(code);
    return it == m.end() ? -1 : it->second[0];
}

std::vector<std::vector<NecVcpEntry>> SimNEC::vcpLists(int display) const
{
    std::lock_guard lock(myMutex);
    return myDisplays.at(std::size_t(display)).lists;
}

std::vector<std::array<std::int32_t, 2>> SimNEC::vcpWrites(int display) const
{
    std::lock_guard lock(myMutex);
    return myDisplays.at(std::size_t(display)).writes;
}

std::vector<SimNecPortion> SimNEC::portions(int display) const
{
    std::lock_guard lock(myMutex);
    return myDisplays.at(std::size_t(display)).portions;
}

std::vector<std::int32_t> SimNEC::targetTable(int display, int colour) const
{
    std::lock_guard lock(myMutex);
    // Colour is 1 to 3 as in writePortion; 0 wraps to a huge index, which at() rejects by
    // throwing.
    return myDisplays.at(std::size_t(display)).tables.at(std::size_t(colour - 1));
}

// Clears the records of what was sent and restarts the count failPortion is compared with. VCP
// values, tables and open handles stay.
void SimNEC::clearLogs()
{
    std::lock_guard lock(myMutex);
    for (Display& d : myDisplays) {
        d.portions.clear();
        d.lists.clear();
        d.writes.clear();
    }
    myPortionCount = 0;
}

int SimNEC::openHandles() const
{
    std::lock_guard lock(myMutex);
    return int(myHandles.size());
}

// Members left out keep the defaults of SimNecDisplaySettings, and a text without "nec" or
// "displays" gives an empty list, not an error. *build is written as soon as it is read, so it may
// have changed even when a later display makes the call fail.
Result<std::vector<SimNecDisplaySettings>> parseNecConfig(std::string_view textIn, int* build)
{
    std::vector<SimNecDisplaySettings> displays;
    try {
        const Json root = Json::parse(textIn.begin(), textIn.end());
        const Json* nec = member(root, "nec", "devices.json");
        if (!nec) return displays;
        if (const Json* b = member(*nec, "build", "nec"); b && build) *build = integer(*b, "nec.build", 0, 1000000000);
        const Json* list = member(*nec, "displays", "nec");
        if (!list) return displays;
        if (!list->is_array()) throw Bad{"nec.displays is not a list"};
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string where = "nec.displays[" + std::to_string(i) + "]";
            const Json& entry = (*list)[i];
            SimNecDisplaySettings s;
            if (const Json* v = member(entry, "model", where)) s.model = text(*v, where + ".model");
            if (const Json* v = member(entry, "serial", where)) s.serial = text(*v, where + ".serial");
            if (const Json* v = member(entry, "interface", where)) s.interfaceName = text(*v, where + ".interface");
            if (const Json* v = member(entry, "rect", where)) s.rect = integers<4>(*v, where + ".rect", -100000, 100000);
            if (const Json* v = member(entry, "usable", where)) {
                if (!v->is_boolean()) throw Bad{where + ".usable is not true or false"};
                s.usable = v->get<bool>();
            }
            if (const Json* v = member(entry, "primaries", where)) s.primaries = integers<6>(*v, where + ".primaries", 0, 1000);
            if (const Json* lut = member(entry, "lut", where)) {
                if (const Json* v = member(*lut, "count", where + ".lut")) s.lutCount = integer(*v, where + ".lut.count", 8, 65536);
                if (const Json* v = member(*lut, "maximum", where + ".lut")) s.lutMaximum = integer(*v, where + ".lut.maximum", 1, 65535);
                // 1024 passes; 1020 leaves a remainder of 4 and is refused.
                if (s.lutCount % 8 != 0) throw Bad{where + ".lut.count is not a multiple of 8"};
            }
            if (const Json* vcp = member(entry, "vcp", where)) {
                if (!vcp->is_object()) throw Bad{where + ".vcp is not an object"};
                // Starts from the defaults so that the codes listed replace or extend them.
                // Without this, naming one code would drop the rest, as the constructor fills in
                // defaults only for an empty map.
                s.vcp = defaultNecVcp();
                for (const auto& [key, value] : vcp->items()) {
                    char* end = nullptr;
                    const long code = std::strtol(key.c_str(), &end, 10);
                    // *end is nonzero when characters remain after the number, which refuses "42x"
                    // and "abc". An empty key would pass that test as code 0, hence its own check.
                    if (key.empty() || *end || code < 0 || code > 65535) throw Bad{where + ".vcp." + key + " is not a code"};
                    s.vcp[int(code)] = integers<2>(value, where + ".vcp." + key, 0, 1000000);
                }
            }
            displays.push_back(std::move(s));
        }
    } catch (const Bad& bad) {
        return kLog.fail(Errc::badData, "devices.json: " + bad.what);
    } catch (const std::exception& e) {
        // Catches what is not a Bad, such as the exception Json::parse throws on malformed text.
        return kLog.fail(Errc::badData, std::string("devices.json: ") + e.what());
    }
    return displays;
}

} // namespace orvane
