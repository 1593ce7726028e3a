#pragma once

// The list view and its rows as the list actions drive them. The toolkit's
// list part builds their rows, filtering, marks, drawing and events; until
// then this is what the actions call, and each operation does nothing.
// The drawing thread's, like every UI object.

#include <memory>
#include <string>
#include <vector>

#include "ui/objects/UIObjectRect.h"

namespace orvane {

/// One row of a list view.
class qvlUIObjectListItem : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;

    /// Gives the row the colour mark of `colour` (a mark name or an rgb()
    /// text), whose image lies under `resourcesFolder`.
    virtual void colorMarkImagePath(const std::string& /*resourcesFolder*/, const std::string& /*colour*/) {}
    /// The row's colour mark name; empty when it has none.
    virtual std::string getColorTag() const { return {}; }
};

class qvlUIObjectListView : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;

    /// The row at the display position; empty when out of range.
    virtual std::shared_ptr<qvlUIObjectListItem> getItem(int /*index*/) { return nullptr; }
    virtual std::shared_ptr<qvlUIObjectListItem> getSelectedItem() { return nullptr; }
    /// Every selected row in list order.
    virtual std::vector<std::shared_ptr<qvlUIObjectListItem>> getSelectedItems() { return {}; }
    /// The row whose colour-mark picker is open; -1 when none.
    virtual int markerRow() const { return -1; }
    /// Opens the marker at the row, or closes it when it is there already.
    virtual void toggleIndex(int /*index*/) {}
    virtual void closeMarker() {}
    /// Recreates the rows with their colour marks.
    virtual void rebuildRows() {}
    /// The list's name, then the text and tag of each row with a colour tag,
    /// appended in list order.
    virtual void collectColorTags(std::string& /*name*/, std::vector<std::string>& /*texts*/,
                                  std::vector<std::string>& /*tags*/)
    {
    }
    /// A mark name filters by that mark; "Alpha" switches alphabetical order.
    virtual void setSortMode(const std::string& /*mode*/) {}
    /// The filter text, base64-encoded.
    virtual void setSearchText(const std::string& /*base64Text*/) {}
    /// The vertical scroll bar back to its start (value 0).
    virtual void scrollToStart() {}
    /// The box that holds the rows and the search row.
    virtual qvlUIObjectRect* scrollingBox() { return this; }
};

} // namespace orvane
