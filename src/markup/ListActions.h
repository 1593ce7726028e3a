#pragma once

// The actions colour lists and combo boxes post (colour marks, the mark
// strip's filter, the search row, restoring and uploading saved marks) and
// the saved colour tags behind them.
//
// A list's tags are saved per list name as an entry: the base64 of the item
// texts joined by line feeds, "|", and their tags joined by line feeds. This
// client's entries live in colorSortedLists.txt ("OV Desktop" in the user's
// data folder), one "name:entry" line each; the server's in the colour sort
// map of its preferences. Reading merges both, the file winning; the file
// only ever holds the lists saved here, so later changes on the server show
// through for every other list.
//
// Threads: the thread that delivers the view's queued actions. The actions
// act on the lists of the calling thread's current layer master
// (ui/layers/CurrentMaster.h): the viewer's router makes the viewer's
// current for its dispatch, a widget its own. The file is re-read by every
// operation and replaced whole, never written in place; each update of it
// is one read-modify-write under its own lock.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class qvlLayerMaster;
class qvlUIGroup;
class qvlUIObjectListView;

using SortedListsMap = std::map<std::string, std::string>;

/// True while a viewer is active: the calling thread's current layer master
/// exists and its viewer instance is alive. Only then is the server's map
/// consulted: the viewer's record for the viewer's own lists (on its UI
/// thread), the widget's own copy of the server's answer for a floating
/// widget's (on the main loop), since the record is not the main loop's.
bool isViewerActive();

/// A floating widget's copy of the server's map, for the widget's master;
/// the widgets' start-up installs it. It runs on the thread that builds the
/// widget's lists (the main loop). Any thread sets it.
using WidgetSortMapSource = std::function<SortedListsMap(const std::shared_ptr<qvlLayerMaster>& master)>;
void setWidgetSortMapSource(WidgetSortMapSource source);

class uiActions {
public:
    virtual ~uiActions() = default;

    /// Handles the six list actions; true for the first five, false for
    /// "searchFilterList" (other handlers may still want it) and any other
    /// name. An action short of arguments does nothing (false).
    bool performAction(const std::string& name, const std::vector<std::string>& arguments);

    /// Rewrites `tags` from the list's saved entry, matching items by text;
    /// items without a match keep their tag. Tags the writers get carry
    /// "colorTag:"; a saved "none" comes back as "none".
    void applyLocalSortOrder(const std::string& listId, std::vector<std::string> texts,
                             std::vector<std::string>& tags);
    /// Saves the tagged items of the group's list.
    void saveListOrder(const std::shared_ptr<qvlUIGroup>& group, const std::string& listId);
    /// Stores one list's entry in the file (an empty one removes its line).
    /// Items whose text holds a line feed or "|" are left out: they would
    /// make the entry unreadable. False when the file could not be written
    /// (it is then left as it was).
    bool writeSortedListsFile(const std::string& listName, const std::vector<std::string>& texts,
                              std::vector<std::string> tags);
    /// Reads the file, lets `change` edit its entries and writes them back,
    /// as one step: no other update of the file comes between (any thread).
    /// False when the file could not be written (it is then left as it was).
    bool updateSortedListsFile(const std::function<void(SortedListsMap&)>& change);
    /// Merges the file's "name:entry" lines into `map` (later lines win);
    /// a missing file changes nothing. True.
    bool readSortedListsFile(const std::string& path, SortedListsMap& map);
    /// Writes `map` as the whole file, empty entries left out.
    bool writeSortedListsMap(const std::string& path, const SortedListsMap& map);
    /// The lists of colour profiles share one entry.
    static std::string canonicalListName(const std::string& listName);
    /// Where colorSortedLists.txt lives (its folder made when missing).
    static std::string sortedListsFilePath();

    void listItemImageClicked(const std::string& group, const std::string& list, int index);
    /// `colour` as "rgb(r,g,b)".
    void listItemColorPicked(const std::string& group, const std::string& list, const std::string& colour);
    void imageClickedFromImageStrip(const std::string& group, const std::string& list,
                                    const std::string& colour);
    void clearLocalSortedList(const std::string& group, const std::string& list);
    void uploadSortedList(const std::string& group, const std::string& list);
    void searchFilterList(const std::string& fieldPrefix, const std::string& group, const std::string& list);
};

// -- the entry format (shared with the fuzz target) --------------------------

/// The lines of a saved-lists file merged into `map`.
void readSortedListsLines(const std::vector<std::string>& lines, SortedListsMap& map);
/// The entry of texts and tags (tags padded with "none"); empty without texts.
std::string encodeListEntry(const std::vector<std::string>& texts, std::vector<std::string> tags);
/// Applies a decoded entry to the items' tags; false when the entry does not
/// decode into names and colours of one length.
bool applyListEntry(const std::string& entry, const std::vector<std::string>& texts,
                    std::vector<std::string>& tags);

} // namespace orvane
