#pragma once

// The markup the list widgets (profiles, colours, papers, white points)
// share: their search rows, list views, combo boxes, bottom bar and
// server-administrator toggle, each as the widgets place them.

#include <memory>
#include <string>
#include <vector>

#include "markup/WriterRecords.h"

namespace orvane {

class uiBuilder;
class qvlUIObjectListView;
class qvlUIGroup;

/// An editable search row at x 15, "50%-20" wide, 20 high, with the search icon.
uiTextRowParams listSearchRow(const std::string& id, const std::string& y, const std::string& action);
/// A list view at x 15, "100%-30" wide, rows 20 high in alternating greys,
/// with its upload progress bar.
uiListViewParams listRowsView(const std::string& id, const std::string& y, const std::string& height,
                              const std::string& action);
/// A combo box at x "50%+5", "50%-20" wide, 300 high with its open list.
uiComboBoxParams listCombo(const std::string& id, const std::string& y, const std::string& action);
/// The dark bar along the window's bottom, 28 high.
void writeBottomBar(uiBuilder& builder);
/// The toggle "serverAdminModeToggle" at the bar's left end, for the kind.
void writeServerAdminToggle(uiBuilder& builder, const std::string& kind, bool on, const std::string& x,
                            int labelFontSize);

/// The list's upload bar "progress": hidden for a negative percentage or
/// 100, else shown with the percentage and the text; false without a bar.
bool showListUploadProgress(qvlUIObjectListView* list, int percent, const std::string& text);

// The actions the list widgets handle alike.
/// True (and reported as missing arguments) when an action came without its argument.
bool missingActionArguments(const std::vector<std::string>& arguments);
/// A search row's edit: the row's field shows the decoded text, the list
/// filters by it.
void applyListSearch(const std::shared_ptr<qvlUIGroup>& group, const std::string& rowId, const std::string& fieldId,
                     const std::shared_ptr<qvlUIObjectListView>& list, const std::string& encoded);
/// Whether the group's "serverAdminModeToggle" is on (off without it).
bool serverAdminToggleOn(const std::shared_ptr<qvlUIGroup>& group);

} // namespace orvane
