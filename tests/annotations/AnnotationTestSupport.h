#pragma once

// What the annotations tests share: a master of a view with the identity
// geometry (or a zoom), the area's layer made through the toolkit's factory,
// the viewer's resources (pins, pencil, delete button) and a recording of the
// annotation events the layer reports.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "annotations/AnnotationMeasure.h"
#include "annotations/AnnotationPencil.h"
#include "annotations/AnnotationPins.h"
#include "annotations/AnnotationShapes.h"
#include "annotations/ImageAnnotationsLayer.h"
#include "ui/layers/Factories.h"

#include "UITestSupport.h"

namespace orvane::test {

using Events = std::vector<std::string>;

struct AnnotationFixture {
    explicit AnnotationFixture(int width = 800, int height = 600) : view(width, height)
    {
        installAnnotations();
        view.master->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
        layer = std::static_pointer_cast<ImageAnnotationsLayer>(view.master->createAnnotationsLayer(0));
        layer->setNoteToolCallback(eventOwner, [this](const std::shared_ptr<void>&, const std::string& id,
                                                      const std::string& type) { events.push_back(id + " " + type); });
    }
    ~AnnotationFixture() { setToolkitFactories({}); }
    AnnotationFixture(const AnnotationFixture&) = delete;
    AnnotationFixture& operator=(const AnnotationFixture&) = delete;

    /// A view of zoom z: a view pixel is 1/z image pixels.
    void setZoom(float zoom)
    {
        const qvlRect rect = view.master->viewRect();
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        view.master->setFrameGeometry(rect, zoom, {0, 0}, {0, 0}, identity, 1);
    }
    /// A node of the note with a rectangle (document coordinates).
    std::shared_ptr<qvlAnnotationRectangle> addRect(const std::string& id, double top, double left, double bottom,
                                                    double right)
    {
        layer->addNode(id);
        auto rect = std::dynamic_pointer_cast<qvlAnnotationRectangle>(
            layer->createAnnotation("rect", qvlRect{top, left, bottom, right}));
        layer->setSelected(nullptr);
        return rect;
    }
    qvlViewPoint display(float x, float y) const { return qvlViewPoint(x, y, true, true, view.master); }
    /// A press (type 0), release (1), move (2) or right press (4) at a view pixel.
    bool mouse(int type, int x, int y) { return view.master->handleMouseEvent(type, x, y); }

    MasterFixture view;
    std::shared_ptr<ImageAnnotationsLayer> layer;
    std::shared_ptr<int> eventOwner = std::make_shared<int>(0);
    Events events;
};

} // namespace orvane::test
