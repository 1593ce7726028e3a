#pragma once

// The pop-up menu a right press on an image opens: the viewer's display
// toggles, file operations on the clicked image, the proof white-point
// functions, the LAB copy, the project refresh and full screen. Built as a
// menu record for the objects layer's createWidgetGroup; the entries' actions
// are carried out by the viewer's top-level actions.
//
// Stateless; the thread that handles the view's mouse events.

#include <string>
#include <vector>

#include "markup/WriterRecords.h"

namespace orvane {

/// What the menu shows, read from the viewer, its settings and the clicked image.
struct ImageMenuState {
    /// The pointer in view pixels and the UI scale that turns them into units.
    int x = 0, y = 0;
    float uiScale = 1.0f;
    int imageCount = 1;
    bool cloneRelation = false;
    bool splineEditorOpen = false;
    bool floating = false;
    bool fxMode = false;
    std::string panelSelected;
    /// The layout's first LAB read-out line.
    std::string labLine;
    bool navigationEnabled = false, thumbnailsBarEnabled = false, tilesProgressEnabled = false;
    bool imgBackgroundWhitePoint = false, imgHighlightEnabled = false;
    std::string imageId;
    /// The server location of the current proof image, empty without one.
    std::string imageLocation;
    bool glCaching = false, autoGLTiling = false, simulateOtherWhitePoint = false;
    /// The viewer parameters' booth illuminant ("dStandard: D50", ...).
    std::string boothIlluminant;
};

contextMenuParams imageContextMenuParams(const ImageMenuState& state);

/// The "menuGLCaching" label with the caching progress: percent -1 is the
/// plain label, above 0 the percentage, else loading; any earlier progress
/// text is cut first.
std::string glCachingMenuLabel(const std::string& label, int percent, int level);

/// The image is a clone (" (Clone)" after its first character) or another
/// image of its folder is its clone (" (Clone)" before the extension).
bool hasCloneRelation(const std::string& imageName, const std::vector<std::string>& folderImageNames);

/// "Simulate D65" / "Set Proof Target to D65" under a D50 booth, else the D50 ones.
std::string simulateLabel(const std::string& boothIlluminant);
std::string switchTargetLabel(const std::string& boothIlluminant);

} // namespace orvane
