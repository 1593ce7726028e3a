/*
 * Keeps a cached list of the desktop's displays and answers questions about their names,
 * rectangles, primary display and resolution. DisplayList::refresh fills the cache from one
 * listing of the heads, and the member queries call it first, so the list is built on first use
 * and then kept until a forced refresh. The free functions mostly forward to the single list from
 * getDisplayList, while the point, DPI and device lookups also list the heads afresh. Names come
 * from a replaceable recognizer, with the EDID-based name as the default. The recognizer and the
 * parameter lookup share one mutex, separate from the list's own.
 */
#include "colour/DisplayList.h"

#include <algorithm>

#include "colour/DisplayDevices.h"
#include "foundation/Logger.h"
#include "foundation/NamedLogger.h"
#include "platform/Displays.h"

namespace orvane {
namespace {

const myLogger& log()
{
    // Created on first use, so it is ready even when another static's constructor logs.
    static const myLogger channel = detail::namedLogger("DisplayServices");
    return channel;
}

std::mutex theRecognizerMutex;
DisplayNameRecognizer theRecognizer;
DisplayParamsLookup theParamsLookup;

std::vector<platform::DisplayHead> heads()
{
    auto listed = platform::displayBackend().listHeads();
    return listed ? std::move(listed).value() : std::vector<platform::DisplayHead>{};
}

DisplayRect rectOf(const platform::DisplayHead& head)
{
    // The order is top, left, bottom, right. A 1920x1080 head at x = 1920, y = 0 becomes {0, 1920,
    // 1080, 3840}.
    return DisplayRect{double(head.y), double(head.x), double(head.y) + head.height, double(head.x) + head.width};
}

// `bounds` must already hold a real rectangle: starting from an all-zero one would pull the
// desktop origin into the result.
void widen(DisplayRect& bounds, const DisplayRect& rect)
{
    bounds.left = std::min(bounds.left, rect.left);
    bounds.top = std::min(bounds.top, rect.top);
    bounds.right = std::max(bounds.right, rect.right);
    bounds.bottom = std::max(bounds.bottom, rect.bottom);
}

const displayParamsEntry* deviceName(int index, std::string& outputName, bool appendNumber)
{
    char name[128];
    // The result can be ignored because the name is filled in on failure too. Both number pointers
    // are null since only the name is wanted.
    getDisplayDeviceNames(index, name, nullptr, nullptr);
    outputName = name;
    if (appendNumber) appendDisplayNumber(outputName, index + 1);
    // The default naming knows no parameters for a display, so getScreenDPI falls through to the
    // physical size.
    return nullptr;
}

} // namespace

// Keeps the suffix to one digit. Callers pass index + 1, so index 8 gives " 9", while index 9
// gives 10, which is logged and becomes " 0".
void appendDisplayNumber(std::string& name, int number)
{
    if (number < 0 || number > 9) {
        logToFile("error.log", "Index added to displayName clipped to 0 because not between 0 and 9: display=%s, index=%d\n",
                  name.c_str(), number);
        number = 0;
    }
    name += ' ';
    name += char('0' + number);
}

void setDisplayNameRecognizer(DisplayNameRecognizer recognizer)
{
    // An empty recognizer is allowed and brings back the default naming.
    std::lock_guard lock(theRecognizerMutex);
    theRecognizer = std::move(recognizer);
}

const displayParamsEntry* recognizedDisplayName(int index, std::string& outputName, bool appendNumber)
{
    DisplayNameRecognizer recognizer;
    {
        std::lock_guard lock(theRecognizerMutex);
        // The function is copied out and called after the lock is released. The mutex is not
        // recursive, so a recognizer that installed another one would otherwise deadlock.
        recognizer = theRecognizer;
    }
    return recognizer ? recognizer(index, outputName, appendNumber) : deviceName(index, outputName, appendNumber);
}

void setDisplayParamsLookup(DisplayParamsLookup lookup)
{
    std::lock_guard lock(theRecognizerMutex);
    theParamsLookup = std::move(lookup);
}

std::optional<displayParamsEntry> lookupDisplayParams(const std::string& name, const DisplayRect& rect)
{
    DisplayParamsLookup lookup;
    {
        std::lock_guard lock(theRecognizerMutex);
        // Copied for the same reason as the recognizer: the callback runs without the mutex held.
        lookup = theParamsLookup;
    }
    if (!lookup) return std::nullopt;
    return lookup(name, rect);
}

DisplayList& getDisplayList()
{
    static DisplayList* list = new DisplayList; // outlives the statics that look displays up at exit
    return *list;
}

void DisplayList::refresh(bool force)
{
    // The queries below call refresh() with this mutex already held, so it has to be a recursive
    // one.
    std::lock_guard lock(myMutex);
    // The recognizer runs during the loop below on the thread that holds the lock. If it asks the
    // list something, the nested refresh returns here instead of enumerating again, and it sees
    // the list as it stands, which is empty until the loop is done.
    if (myBusy) return;
    if (force)
        myDisplays.clear();
    else if (!myDisplays.empty())
        return;
    myBusy = true;

    // One enumeration serves the count, the rectangles and the primary display.
    const std::vector<platform::DisplayHead> listed = heads();
    const std::size_t monitorCount = listed.size();
    std::vector<DisplayInfo> collected;
    for (int d = 0; d < int(monitorCount); ++d) {
        DisplayInfo info;
        // Id and index are both the position in the listing. Other code relies on this when it
        // uses one as a position in the list.
        info.index = info.id = d;
        recognizedDisplayName(d, info.name, false);
        recognizedDisplayName(d, info.numberedName, true);

        DisplayDevice adapter, monitor;
        if (!getDisplayDevice(d, adapter, monitor)) {
            log().print("Cannot find display #%d, will default to display #0\n", d);
            if (d == 0)
                log().print("This is a critical failure and it suggests that you are not running the Windows OS "
                            "natively but probably in a virtualized machine.\nIt is required that our software runs "
                            "in native OS mode to be able to access specific hardware features\n");
            // Replaces whatever the failed lookup left in `adapter`, so the entry takes the first
            // display's rectangle and the list keeps one entry per head.
            findDisplayAdapter(nullptr, 0, adapter);
        }
        // A blank adapter record has head 0, which could match a real head; the name test keeps
        // the rectangle empty in that case.
        for (const auto& head : listed)
            if (!adapter.deviceName.empty() && head.id == adapter.head) info.rect = info.rectTopDown = rectOf(head);
        log().print("DISPLAY %d RECT=%dx%d\n", d, int(info.rect.width()), int(info.rect.height()));
        collected.push_back(std::move(info));
    }
    // Published in one step after the loop, so a nested query never sees a half-built list.
    myDisplays = std::move(collected);

    // Counts the heads before the primary one, which is its id: 1 when the second head is primary.
    myPrimaryDisplayID = 0;
    for (const auto& head : listed) {
        if (head.primary) break;
        ++myPrimaryDisplayID;
    }
    myBusy = false;
}

// Returns a copy, because a later refresh replaces the stored entries. `lookupName` serves only to
// tell in the log which query failed.
std::optional<DisplayInfo> DisplayList::find(std::int32_t key, bool byId, const char* lookupName)
{
    std::lock_guard lock(myMutex);
    refresh(false);
    for (const auto& d : myDisplays)
        if ((byId ? d.id : d.index) == key) return d;
    log().print("**%s %d (not found)\n", lookupName, key);
    return std::nullopt;
}

std::int32_t DisplayList::getDisplayIndexFromID(std::int32_t id)
{
    auto found = find(id, true, "getDisplayIndexFromID");
    // An unknown id gives 0, which is also the first display's index; the log line from find() is
    // the only difference.
    return found ? found->index : 0;
}

std::vector<DisplayInfo> DisplayList::displays()
{
    std::lock_guard lock(myMutex);
    refresh(false);
    return myDisplays;
}

std::int32_t DisplayList::primaryDisplayID()
{
    std::lock_guard lock(myMutex);
    refresh(false);
    return myPrimaryDisplayID;
}

DisplayLayout DisplayList::getLayout()
{
    // Held throughout, so the entries, the primary display and the bounds come from the same state
    // of the list.
    std::lock_guard lock(myMutex);
    refresh(false);
    DisplayLayout layout;
    layout.primaryIndex = getDisplayIndexFromID(myPrimaryDisplayID);
    double smallestArea = 0;
    for (std::size_t j = 0; j < myDisplays.size(); ++j) {
        const auto& d = myDisplays[j];
        layout.entries.push_back(DisplayLayoutEntry{d.index, d.rect, d.name, d.id == myPrimaryDisplayID});
        double area = double(std::int64_t(d.rect.width() * d.rect.height()));
        // -1 means no entry has been measured yet. The strict comparison keeps the first of equal
        // areas; 1280x1024 (1310720) beats 1920x1080 (2073600).
        if (layout.smallestEntry == -1 || area < smallestArea) {
            layout.smallestEntry = std::int32_t(j);
            smallestArea = area;
        }
    }
    if (!layout.entries.empty()) {
        layout.bounds = layout.entries.front().rect;
        for (std::size_t i = 0; i < layout.entries.size(); ++i) {
            // Matters when no head is flagged primary: the stored id is then one past the last
            // display, its lookup falls back to index 0, and the first entry is marked here.
            if (std::int32_t(i) == layout.primaryIndex) layout.entries[i].isPrimary = true;
            widen(layout.bounds, layout.entries[i].rect);
        }
    }
    return layout;
}

std::int32_t getDisplayIndexFromID(std::int32_t id)
{
    return getDisplayList().getDisplayIndexFromID(id);
}

std::int32_t getDisplayIDFromIndex(std::int32_t index)
{
    auto found = getDisplayList().find(index, false, "getDisplayIDFromIndex");
    return found ? found->id : 0;
}

std::string getDisplayNameFromID(std::int32_t id)
{
    auto found = getDisplayList().find(id, true, "getDisplayNameFromID");
    return found ? found->name : "Unknown Display";
}

DisplayRect getDisplayRectFromIndex(std::int32_t index)
{
    auto found = getDisplayList().find(index, false, "getDisplayRectFromIndex");
    return found ? found->rect : DisplayRect{};
}

DisplayRect getDisplayRectFromIndexTopDown(std::int32_t index)
{
    auto found = getDisplayList().find(index, false, "getDisplayRectFromIndexTopDown");
    return found ? found->rectTopDown : DisplayRect{};
}

DisplayRect getDisplaysBoundingRect(bool topDown)
{
    // Every display counts, and the desktop origin only when a display holds
    // it: a desktop left of or above the primary display, or of three
    // displays, is covered whole.
    std::vector<DisplayInfo> displays = getDisplayList().displays();
    DisplayRect bounds;
    bool first = true;
    for (const auto& d : displays) {
        const DisplayRect& rect = topDown ? d.rectTopDown : d.rect;
        // An entry whose rectangle was never filled in would drag the bounds to the origin. With
        // displays spanning -1280 to 0 and 0 to 1920, the result is 3200 wide.
        if (rect.width() == 0) continue;
        if (first)
            bounds = rect;
        else
            widen(bounds, rect);
        first = false;
    }
    return bounds;
}

std::int32_t getDisplayIndexAtPoint(std::int32_t x, std::int32_t y)
{
    getDisplayList().refresh(false);
    std::int32_t position = 0;
    for (const auto& head : heads()) {
        // Right and bottom edges are exclusive, so adjoining heads do not both claim a point: x =
        // 1919 is on a 1920-wide head at 0, x = 1920 on its neighbour. Where heads overlap, the
        // first listed wins.
        if (x >= head.x && x < head.x + head.width && y >= head.y && y < head.y + head.height) return position;
        ++position;
    }
    return -1;
}

std::int32_t getPrimaryDisplayID()
{
    return getDisplayList().primaryDisplayID();
}

float getScreenDPI(std::int32_t id)
{
    float result = 72;
    std::string label = "not queried";
    // A negative id would turn into a huge position in the cast below; it gets the fallback at
    // once, without a log line.
    if (id < 0) return result;
    const displayParamsEntry* entry = recognizedDisplayName(getDisplayIndexFromID(id), label, true);
    if (entry && entry->density != 0) {
        result = entry->density;
        int presentWidth = int(getDisplayRectFromIndex(id).width());
        // The density belongs to the entry's own width and scales with the present one: 110 at
        // 2560 pixels becomes 110 * 1280 / 2560 = 55 at 1280. If either width is 0, the density is
        // used unscaled.
        if (entry->resolutionWidth != 0 && presentWidth != 0 && presentWidth != entry->resolutionWidth)
            result = float(double(entry->density) * presentWidth / entry->resolutionWidth);
    } else {
        auto all = heads();
        if (std::size_t(id) < all.size()) {
            const auto& head = all[std::size_t(id)];
            int mm = 0;
            // The first output that reports a width stands for the whole head. A 1920-pixel head
            // on a 508 mm output gives 1920 / (508 / 25.4) = 96.
            for (const auto& output : head.outputs)
                if (output.mmWidth > 0) {
                    mm = output.mmWidth;
                    break;
                }
            // Virtual and some projector outputs report 0 mm: keep the 72
            // fallback rather than divide by it.
            if (mm > 0) result = float(head.width) / (float(mm) / 25.4f);
        }
    }
    log().print("screenDPI for display # %d (%s) is: %f\n", id, label.c_str(), double(result));
    return result;
}

std::int32_t findDisplayDeviceOfMonitor(std::int32_t n)
{
    auto all = heads();
    if (n < 0 || std::size_t(n) >= all.size()) return 0;
    const auto& head = all[std::size_t(n)];
    // Translates a position in the head listing into an adapter number by head id, as the two come
    // from separate enumerations. The loop ends when findDisplayAdapter runs out of devices; the 0
    // returned then equals the first adapter's number.
    for (int k = 0;; ++k) {
        DisplayDevice adapter;
        if (!findDisplayAdapter(nullptr, k, adapter)) return 0;
        if (adapter.head == head.id) return k;
    }
}

std::string stripMonitorMaker(const std::string& name)
{
    for (const char* maker : {"Apple", "BenQ", "Eizo", "LaCie", "NEC", "Quato", "Samsung", "Sony"}) {
        // The space is part of the prefix, so a name that merely begins with the same letters, or
        // consists of the maker alone, is kept whole. The comparison is case-sensitive.
        std::string prefix = std::string(maker) + " ";
        if (name.rfind(prefix, 0) == 0) return name.substr(prefix.size());
    }
    return name;
}

} // namespace orvane
