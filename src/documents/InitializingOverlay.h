#pragma once

// The "Initializing..." overlay of an image document: a white box over the
// image's cell with one text field that shows the current set-up step, in a
// font that follows the cell's width. It is a free object of the layout's
// UI-objects layer; the document holds it while its set-up runs, and the
// layout draws it over the cell while it has a step to show.
//
// Threads: made, changed and drawn on the thread that steps the set-up and
// draws the layout; `lock` guards the cell and the drawing.

#include <memory>
#include <string>

#include "documents/LayoutOverlays.h"
#include "foundation/Mutex.h"
#include "ui/objects/UIObjectRect.h"

namespace orvane {

class qvlUIObjectsLayer;

class initializeObject : public qvlUIObjectRect {
public:
    initializeObject(const std::shared_ptr<qvlLayerMaster>& master,
                     const std::shared_ptr<qvlUIObject>& owner);
    ~initializeObject() override;

    /// In the cell, once it has a width: the text field's font is
    /// uiScaleInt(min(width / 35, 18)), the box draws without its frame.
    void draw() override;

    qvlRect cellRect;
    std::string statusText;
    myMutex lock;
};

/// The object's markup: the white box and its "infoText" field with the
/// translation of "Initializing...", text fields without textures.
std::string initializingOverlayMarkup(const std::string& id);

/// Registers the "initializeObject" kind on the master's UI-objects layer
/// and adds an overlay of that id to it; none without a master or layer.
std::shared_ptr<ImageStatusOverlay> makeInitializingOverlay(const std::shared_ptr<qvlLayerMaster>& master,
                                                            const std::string& id);

/// The overlay behind what makeInitializingOverlay answers (tests).
std::shared_ptr<initializeObject> initializingObjectOf(const ImageStatusOverlay& overlay);

} // namespace orvane
