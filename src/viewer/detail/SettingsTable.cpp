/*
 * Binds each settings key to a member of the configuration record and converts between that member
 * and its text. A row carries a form and a small function returning a pointer to the member;
 * readSettingText and settingText switch on the form and reach the member through as(). The two
 * tables hold no state of their own, so the record passed in is the only thing read or changed. A
 * new key needs just a row, while a new form needs a case in both switches.
 */
#include "viewer/detail/SettingsTable.h"

#include "foundation/TextConv.h"
#include "viewer/detail/SettingsText.h"

namespace orvane::viewer_detail {

namespace {

using F = SettingForm;
using C = viewerConfig;

// clang-format off
const Setting kViewerSettings[] = {
    {"desktop", "displays", F::displayList, "", [](C& c) -> SettingMember { return &c.displays; }},
    {"viewerState", "wasFullScreen", F::invertedFlag, "0", [](C& c) -> SettingMember { return &c.floating; }},
    {"viewerState", "lastFloatingLeft", F::edge, "0", [](C& c) -> SettingMember { return &c.lastFloatingLeft; }},
    {"viewerState", "lastFloatingTop", F::edge, "0", [](C& c) -> SettingMember { return &c.lastFloatingTop; }},
    {"viewerState", "lastFloatingRight", F::edge, "0", [](C& c) -> SettingMember { return &c.lastFloatingRight; }},
    {"viewerState", "lastFloatingBottom", F::edge, "0", [](C& c) -> SettingMember { return &c.lastFloatingBottom; }},
    {"viewerState", "panelSelected", F::text, "infos", [](C& c) -> SettingMember { return &c.panelSelected; }},
    // A missing key unlocks, although a new record starts locked.
    {"viewerState", "panelLocked", F::flag, "0", [](C& c) -> SettingMember { return &c.panelLocked; }},
    {"viewerState", "toolbarLocked", F::flag, "0", [](C& c) -> SettingMember { return &c.toolbarLocked; }},
    {"viewerState", "navigationObjectEnabled", F::flag, "1", [](C& c) -> SettingMember { return &c.navigationObjectEnabled; }},
    {"viewerState", "thumbnailsBarEnabled", F::flag, "1", [](C& c) -> SettingMember { return &c.thumbnailsBarEnabled; }},
    {"viewerState", "tilesDownloadProgressEnabled", F::flag, "1", [](C& c) -> SettingMember { return &c.tilesDownloadProgressEnabled; }},
    {"viewerState", "imgHighlightEnabled", F::flag, "1", [](C& c) -> SettingMember { return &c.imgHighlightEnabled; }},
    {"viewerState", "imgBackgroundWhitePoint", F::flag, "1", [](C& c) -> SettingMember { return &c.imgBackgroundWhitePoint; }},
    {"viewerState", "autoNotesRefresh", F::flag, "0", [](C& c) -> SettingMember { return &c.autoNotesRefresh; }},
    {"viewerState", "uvOn", F::flag, "1", [](C& c) -> SettingMember { return &c.uvOn; }},
};

// Some members live in the nested eizoSelfCalibration record although their keys share the flat
// "calibration" section; the member function hides that difference from the reader and the writer.
const Setting kCalibrationSettings[] = {
    {"calibration", "lastSelectedDisplayIndex", F::integer, "0", [](C& c) -> SettingMember { return &c.lastSelectedDisplayIndex; }},
    {"calibration", "lastDisplayPlugin", F::text, "", [](C& c) -> SettingMember { return &c.lastDisplayPlugin; }},
    {"calibration", "lastSensorPlugin", F::text, "", [](C& c) -> SettingMember { return &c.lastSensorPlugin; }},
    {"calibration", "showReport", F::flag, "1", [](C& c) -> SettingMember { return &c.showReport; }},
    {"calibration", "recalibrate", F::flag, "0", [](C& c) -> SettingMember { return &c.recalibrate; }},
    {"calibration", "maskOver", F::flag, "1", [](C& c) -> SettingMember { return &c.maskOver; }},
    {"calibration", "eizoSelfEnabled", F::flag, "0", [](C& c) -> SettingMember { return &c.eizoSelfCalibration.eizoSelfEnabled; }},
    {"calibration", "eizoSelfIlluminant", F::text, "D50", [](C& c) -> SettingMember { return &c.eizoSelfCalibration.eizoSelfIlluminant; }},
    {"calibration", "eizoSelfLuminance", F::integer, "160", [](C& c) -> SettingMember { return &c.eizoSelfCalibration.eizoSelfLuminance; }},
    {"calibration", "eizoSelfScheduleDay", F::text, "Daily", [](C& c) -> SettingMember { return &c.eizoSelfCalibration.eizoSelfScheduleDay; }},
    {"calibration", "eizoSelfScheduleTime", F::text, "Midnight", [](C& c) -> SettingMember { return &c.eizoSelfCalibration.eizoSelfScheduleTime; }},
    {"calibration", "ignoreSelfCalibrationOption", F::flag, "0", [](C& c) -> SettingMember { return &c.eizoSelfCalibration.ignoreSelfCalibrationOption; }},
    {"calibration", "metamerismTargets", F::targetList, "", [](C& c) -> SettingMember { return &c.metamerismTargets; }},
    {"calibration", "unmanagedDisplays", F::nameList, "", [](C& c) -> SettingMember { return &c.unmanagedDisplays; }},
    {"calibration", "lastCorrelationFactor", F::real, "0.6", [](C& c) -> SettingMember { return &c.lastCorrelationFactor; }},
};
// clang-format on

// Edges of a window that sat left of or above the primary display were
// stored as unsigned 16-bit values by older versions. Only a value 16 bits
// can hold is one of those: wrapping larger ones would move the edge again
// at every load and save.
constexpr std::int32_t kEdgeWrapLimit = 30000;
// Subtracting this takes a stored 16-bit edge back to its negative value: 65436 becomes -100.
constexpr std::int32_t kEdgeWrap = 65536;

// The row's form decides T, and std::get throws std::bad_variant_access if the row's function
// returns a pointer to another type. Form and member type must therefore agree in every row: flags
// with bool, edge with double, real with float, integer with std::int32_t.
template <class T> T& as(const Setting& setting, viewerConfig& config) { return *std::get<T*>(setting.member(config)); }

} // namespace

// The span refers to a constant array with static lifetime, so callers may keep it. Its order is
// the order of the keys in the file.
std::span<const Setting> viewerSettings() { return kViewerSettings; }

std::span<const Setting> calibrationSettings() { return kCalibrationSettings; }

// Overwrites the member whatever the text holds; unreadable numbers become 0 and are not reported.
// A missing key is not noticed here: the caller has to pass the row's fallback as the text.
void readSettingText(const Setting& setting, viewerConfig& config, const std::string& text)
{
    switch (setting.form) {
    // Only a leading 1 counts as set, so "2" and "true" both read as false.
    case F::flag: as<bool>(setting, config) = leadingInt(text) == 1; break;
    // Unreadable text counts as 0 and therefore sets the member. The fallback "0" of wasFullScreen
    // likewise makes floating true.
    case F::invertedFlag: as<bool>(setting, config) = leadingInt(text) != 1; break;
    case F::integer: as<std::int32_t>(setting, config) = leadingInt(text); break;
    case F::edge: {
        std::int32_t edge = leadingInt(text);
        // Both bounds are exclusive: 30000 and 65536 stay as they are, 30001 becomes -35535 and
        // 65535 becomes -1. Negative edges are below the limit and pass unchanged.
        if (edge > kEdgeWrapLimit && edge < kEdgeWrap) edge -= kEdgeWrap;
        as<double>(setting, config) = edge;
        break;
    }
    case F::real: as<float>(setting, config) = leadingFloat(text); break;
    case F::text: as<std::string>(setting, config) = text; break;
    // The three list forms replace the whole member, so entries the record held before do not
    // survive a read.
    case F::displayList: as<std::vector<std::int32_t>>(setting, config) = parseDisplayList(text); break;
    case F::nameList: as<std::vector<std::string>>(setting, config) = parseNameList(text); break;
    case F::targetList: as<std::vector<displayConfigEntry>>(setting, config) = parseTargetList(text); break;
    }
}

// The record is not changed; it is taken by non-const reference because the row's member function
// hands out a mutable pointer.
std::string settingText(const Setting& setting, viewerConfig& config)
{
    switch (setting.form) {
    case F::flag: return as<bool>(setting, config) ? "1" : "0";
    case F::invertedFlag: return as<bool>(setting, config) ? "0" : "1";
    case F::integer: return std::to_string(as<std::int32_t>(setting, config));
    // The edge is written signed, so a corrected -100 is saved as "-100" and the next read leaves
    // it alone.
    case F::edge: return std::to_string(truncToInt(as<double>(setting, config)));
    case F::real: return realText(as<float>(setting, config));
    // Line breaks are lost for good here, so a text holding some does not read back as it was. The
    // name and target lists escape them instead.
    case F::text: return oneLine(as<std::string>(setting, config));
    case F::displayList: return joinDisplayList(as<std::vector<std::int32_t>>(setting, config));
    case F::nameList: return joinNameList(as<std::vector<std::string>>(setting, config));
    case F::targetList: return joinTargetList(as<std::vector<displayConfigEntry>>(setting, config));
    }
    // Reached only by a form value outside the enumeration, since each listed form returns above.
    return {};
}

} // namespace orvane::viewer_detail
