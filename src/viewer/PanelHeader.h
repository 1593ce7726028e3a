#pragma once

// The header every side panel starts with: the panel tabs with the open
// panel's frame, the title line, the lock button, the thumbnail search field
// and the sign-off filter drop-down. Written as object64 element lines that
// the panel builders put into their own panel documents.
//
// Stateless; any thread (the markup snippets use the writer's id counters).

#include <string>
#include <vector>

namespace orvane {

struct PanelHeaderInputs {
    std::string headerType;
    /// The panel column's width; every x is measured from its right edge.
    int width = 450;
    int height = 78;
    /// Shown after "File:".
    std::string titleText;
    std::string panelName;
    std::string searchText;
    bool fxMode = false;
    bool canEditSourceProfile = false;
    /// The server preference "signoffModel".
    std::string signoffModel;
};

/// The filter drop-down's entries: translated labels and the data each posts.
struct FilterEntries {
    std::vector<std::string> labels, data;
};
FilterEntries signoffFilterEntries(const std::string& signoffModel);

/// The header's element lines, without a surrounding document.
std::string panelHeaderMarkup(const PanelHeaderInputs& in);

} // namespace orvane
