#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

/// A desktop rectangle in pixels, y down; all 0 means "not found".
struct DisplayRect {
    double top = 0, left = 0, bottom = 0, right = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const DisplayRect&) const = default;
};

/// One attached display.
struct DisplayInfo {
    std::string name;         ///< recognised display name
    std::string numberedName; ///< the same with a blank and the display's number
    std::int32_t index = 0;   ///< position in the list
    std::int32_t id = 0;      ///< the number callers keep; equals index
    DisplayRect rect;
    DisplayRect rectTopDown;  ///< the same rectangle
};

struct DisplayLayoutEntry {
    std::int32_t index = 0;
    DisplayRect rect;
    std::string name;
    bool isPrimary = false;
};

struct DisplayLayout {
    std::vector<DisplayLayoutEntry> entries;
    DisplayRect bounds;            ///< union of the entries' rectangles
    std::int32_t smallestEntry = -1; ///< entry of the smallest area, the first of equals
    std::int32_t primaryIndex = 0;
};

/// A viewing booth of a display product and its lamps (chromaticity x, y).
struct displayParamsLamp {
    std::string type;
    std::int32_t code = 0;
    float x = 0, y = 0;
};
struct displayParamsBooth {
    std::string name;
    std::string shortName;
    std::int32_t code = 0;
    std::vector<displayParamsLamp> lamps;
};

/// The display record of the display-parameter database that the display
/// name recognition matched: one model and product, flattened.
struct displayParamsEntry {
    std::string filter;                ///< the model's filter without a trailing "*"
    std::string brand;
    std::string uiName = "*";
    std::string displayName;           ///< uiName with "*" replaced by filter
    std::string recognizedName;        ///< the recognised display name, empty when none
    bool prefixFilter = false;
    std::int16_t ddc = 0;
    bool gains = false;
    bool lumLut = false;
    bool rgbLut = false;
    std::int32_t ddcDelay = -1;
    std::int32_t ddcDelayBetweenBlocks = -1;
    std::int32_t brightnessMax = 100;
    std::int32_t gainStart = 100;
    std::int32_t gainEnd = 100;
    std::int32_t lampX = 0;            ///< the current booth lamp's chromaticity x, 1/10000; 0 without one
    std::int32_t lampY = 0;            ///< its y, 1/10000
    std::int32_t resolutionWidth = 0;
    std::int32_t resolutionHeight = 0;
    float density = 0;                 ///< "ppi" or "dpi", 0 when absent
    std::string sensorPositionLandscape;
    std::string sensorPositionPortrait;
    std::int32_t calibrationMode = -1;
    std::string filterPattern;         ///< the model's filter as written
    std::string uiNamePattern = "*";
    std::vector<displayParamsBooth> viewbooths;
};

/// Appends a blank and the display's 1-based number; a number outside 0-9
/// becomes 0, with a line in error.log naming the display.
void appendDisplayNumber(std::string& name, int number);

/// The database entry of a display found by its name and rectangle; none
/// until the calibration run installs its matcher.
using DisplayParamsLookup = std::function<std::optional<displayParamsEntry>(const std::string& name, const DisplayRect& rect)>;
void setDisplayParamsLookup(DisplayParamsLookup lookup);
std::optional<displayParamsEntry> lookupDisplayParams(const std::string& name, const DisplayRect& rect);

/// The display name recognition of the calibration run: the monitor name of
/// `index` into `outputName` (with a blank and the display's digit when
/// `appendNumber`), replaced by the database's name when it recognises the
/// display; the matched entry or null. The default names the display from
/// its device identity and matches nothing.
using DisplayNameRecognizer =
    std::function<const displayParamsEntry*(int index, std::string& outputName, bool appendNumber)>;
void setDisplayNameRecognizer(DisplayNameRecognizer recognizer);
const displayParamsEntry* recognizedDisplayName(int index, std::string& outputName, bool appendNumber);

/// The attached displays, built from the display backend by the first lookup
/// and kept for the rest of the run. Lookups from any thread: the build and
/// the reads hold the list's lock, and a build started from inside a build
/// (the name recognition asks for rectangles) returns at once.
class DisplayList {
public:
    /// Builds the list when it is empty, or anew when `force`.
    void refresh(bool force);
    std::int32_t getDisplayIndexFromID(std::int32_t id);
    DisplayLayout getLayout();

    /// A copy of the current records, for callers that walk them.
    std::vector<DisplayInfo> displays();
    std::int32_t primaryDisplayID();

    /// The first display whose id (byId) or index equals `key`, after the
    /// build; empty, with "**<lookupName> <key> (not found)" logged, when none.
    std::optional<DisplayInfo> find(std::int32_t key, bool byId, const char* lookupName);

private:
    std::recursive_mutex myMutex;
    std::vector<DisplayInfo> myDisplays;
    std::int32_t myPrimaryDisplayID = 0;
    bool myBusy = false;
};

DisplayList& getDisplayList();

/// Lookups; each builds the list first when needed and logs its not-found
/// line on "DisplayServices".
std::int32_t getDisplayIndexFromID(std::int32_t id);
std::int32_t getDisplayIDFromIndex(std::int32_t index);
std::string getDisplayNameFromID(std::int32_t id);
DisplayRect getDisplayRectFromIndex(std::int32_t index);
DisplayRect getDisplayRectFromIndexTopDown(std::int32_t index);
/// The union of every display's rectangle; zero without displays.
DisplayRect getDisplaysBoundingRect(bool topDown);
/// The display holding the point, -1 in a gap. Asks the system.
std::int32_t getDisplayIndexAtPoint(std::int32_t x, std::int32_t y);
std::int32_t getPrimaryDisplayID();
/// Pixels per inch of a display: the database's density (scaled when the
/// display runs another width), else measured from the physical size; 72
/// for a negative id or a display that does not know its size.
float getScreenDPI(std::int32_t id);
/// The position of the monitor's adapter among the attached adapters; 0
/// when not found.
std::int32_t findDisplayDeviceOfMonitor(std::int32_t n);
/// The name without a leading "Apple ", "BenQ ", "Eizo ", "LaCie ", "NEC ",
/// "Quato ", "Samsung " or "Sony " (case-sensitive).
std::string stripMonitorMaker(const std::string& name);

} // namespace orvane
