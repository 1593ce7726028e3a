#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "colour/DisplayList.h"
#include "devices/booths/BoothRun.h"

namespace orvane {

/// One element of the display-parameter database as read from
/// DisplayParams.xml: tag, attributes in file order, text, children, and on
/// model nodes the name of their brand.
struct displayParamsNode {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<displayParamsNode> children;
    std::string brand;

    /// The attribute's value, null when the element lacks it.
    const std::string* attribute(const std::string& name) const;
};

/// A viewing booth of the database with the lamps every product names for it.
struct viewboothRecord {
    std::string name;
    std::string shortName;
    std::int32_t code = 0;
    std::vector<displayParamsLamp> lamps;
};

// The database is process-wide, read from the Support folder of the
// calibrator's resources folder (calibratorResourcesPath). One lock guards
// the tree, the booth list, the current booth and the match cache; every
// lookup answers a copy, so callers on any thread may look up while another
// resets or reloads.

/// Loads the database from `path` unless it is loaded; a path naming
/// DDCParams.txt reads DisplayParams.xml beside it.
bool readDisplayParamsAt(const std::string& path);
bool loadDisplayParamsOnce(const std::string& path);
/// Rebuilds the in-memory tree from one file; false leaves it empty.
bool parseDisplayParamsXml(const std::string& path);
/// Empties tree, booth list and match cache; the next lookup loads again.
void resetDisplayParams();
/// A copy of the tree's root ("displays"), none while empty.
std::optional<displayParamsNode> displayParamsRoot();

/// Merges the update definition (an XML text of brands, models and products)
/// into the adjustment file at `targetPath`: products are identified by
/// uiname and resolution; given values win, omitted ones stay. With
/// `remove`, matching products go, and with them models and brands left
/// empty. With `save`, the result is written back (a missing file starts as
/// an empty "adjustments" root).
bool updateDisplayParamsXml(const std::string& targetPath, const std::string& definition, bool remove, bool save);

std::vector<std::string> viewboothNames();
std::vector<viewboothRecord> viewbooths();
/// The lamp types of the first booth of that name, in first-seen order.
std::vector<std::string> lampNamesOfViewbooth(const char* boothName);
/// The short code of a booth or lamp name; any other name as it stands.
std::string boothShortCode(const std::string& name);

/// The current viewing booth and lamp (null stores an empty text). Cached
/// display entries are looked up again so they carry the new lamp.
void setCurrentBooth(const char* boothName, const char* lampName);

/// The name with every character that cannot stand in a file or page name
/// replaced by "-".
std::string sanitizeDisplayName(const std::string& name);

/// Whether the (sanitised) name matches the entry; a filter match sets the
/// entry's recognizedName. With `exact`, prefix filters and ui names do not
/// count.
bool displayParamsMatches(displayParamsEntry& entry, const std::string& name, bool exact);

/// One search pass over the database; sizes are the display's pixel width
/// and height in either order, 0, 0 when unknown. Loads the database first
/// when it is empty.
std::optional<displayParamsEntry> findDisplayParamsEntry(const std::string& name, std::int32_t sizeA, std::int32_t sizeB,
                                                         bool exact);
/// The cached lookup: the cache first, then an exact pass, then a filter
/// pass; the entry carries the current booth lamp.
std::optional<displayParamsEntry> findQuickDDCParamsMatch(const std::string& name, std::int32_t sizeA,
                                                          std::int32_t sizeB);
/// The display's monitor name (with its number when `appendNumber`), replaced
/// by the recognised name when the database knows the display.
std::optional<displayParamsEntry> recognizeDisplayName(int index, std::string& outputName, bool appendNumber);

/// Search passes run since the start: what the match cache spares.
std::uint64_t displayParamsSearchPasses();

/// Plugs the database into the colour layer's display lookups, the booth
/// short names, the makers' plug-ins, the viewing booths' current booth and
/// the calibration records' booth.
void installDisplayParamsDatabase();

} // namespace orvane
