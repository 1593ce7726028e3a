#pragma once

// Every key of viewer.cfg in the order save writes it, with its section (the
// element name in viewer.xml), its spelling and its default. viewer.cfg's
// reader and writer and viewer.xml's reader all walk this one table.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "viewer/ViewerConfig.h"

namespace orvane::viewer_detail {

enum class SettingForm {
    flag,        ///< "1" or "0"
    invertedFlag,///< stored as the inverse of the member
    integer,
    edge,        ///< a window edge: a real member, an integer in the file
    real,        ///< six significant digits
    text,
    displayList, ///< "2,0"
    nameList,    ///< "a|b"
    targetList,  ///< metamerism targets
};

using SettingMember = std::variant<bool*, std::int32_t*, double*, float*, std::string*, std::vector<std::int32_t>*,
                                   std::vector<std::string>*, std::vector<displayConfigEntry>*>;

struct Setting {
    const char* section;
    const char* name;
    SettingForm form;
    /// The default, spelled as the file spells it: a missing key reads as this.
    const char* fallback;
    SettingMember (*member)(viewerConfig&);
    std::string key() const { return std::string(section) + ":" + name; }
};

/// Keys 1 to 16: the desktop and the viewer's state.
std::span<const Setting> viewerSettings();
/// Keys 17 to 31: the calibration section.
std::span<const Setting> calibrationSettings();

/// The member from its viewer.cfg text, as load reads it.
void readSettingText(const Setting& setting, viewerConfig& config, const std::string& text);
/// The member as viewer.cfg spells it.
std::string settingText(const Setting& setting, viewerConfig& config);

} // namespace orvane::viewer_detail
