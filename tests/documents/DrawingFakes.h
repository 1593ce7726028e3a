/*
 * Stands in for the surroundings of an image, so that binding, drawing and mouse handling run
 * without a window. DrawnImage puts a DrawingLayout, an image and a DrawingView together. What the
 * image asks of the layout or the view ends up in public lists that a test compares afterwards,
 * and many of the answers it gets are read from public fields that a test sets beforehand. For
 * tiled drawing, holdImage() gives the view an image over a pattern provider and hands back the
 * renderer that the image then owns.
 */
#pragma once

// An images layout that records what an image's binding, drawing and mouse
// ask of it, and an image view that records the drawing calls and can hold
// a tiled image of a pattern provider (or draw a real one, TestImageView).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "../tiles/PyramidFixtures.h"
#include "DocumentFakes.h"
#include "TestImageView.h"
#include "tiles/Bitmap.h"

namespace orvane::test {

// Most entries in `calls` are the method's name, followed by its arguments where a test needs
// them, separated by blanks. Tests compare these texts whole, so changing a spelling here breaks
// the tests that look for it.
class DrawingLayout : public FakeImagesLayout {
public:
    int count = 1;
    bool highlight = false, fxView = false, readoutSet = false;
    // Kept in call order as shared pointers, so an image passed here lives at least as long as its
    // entry.
    std::vector<std::shared_ptr<qvlImg>> synced;

    int imageCount() override { return count; }
    bool imageHighlightSetting() override { return highlight; }
    bool fxViewOn() override { return fxView; }
    void attachImageView(const std::shared_ptr<qvlImg>&) override { calls.push_back("attachImageView"); }
    void addImageNote(const std::shared_ptr<qvlImg>&) override { calls.push_back("addImageNote"); }
    void buildImageContextMenu(const std::shared_ptr<qvlImg>&, int, int) override { calls.push_back("buildImageContextMenu"); }
    void syncLinkedImages(const std::shared_ptr<qvlImg>& image) override { synced.push_back(image); }
    // The entry doubles as proof that a redraw request came through to the layout: the binding
    // tests look for it after asking the master for a redraw.
    bool isUIBusy() override
    {
        calls.push_back("isUIBusy");
        return false;
    }
    void invalidateRenderedTiles(const std::string& location) override
    {
        calls.push_back("invalidateRenderedTiles " + location);
    }
    void clearImageOptimizedCache(const std::string& location) override
    {
        calls.push_back("clearImageOptimizedCache " + location);
    }
    void hideProgress() override { calls.push_back("hideProgress"); }
    void setShowPanel(int panel, bool show) override
    {
        // Showing panel 0 is written as "setShowPanel 0 1", hiding it as "setShowPanel 0 0".
        calls.push_back("setShowPanel " + std::to_string(panel) + (show ? " 1" : " 0"));
    }
    void setObjectAttribute(const std::string& object, const std::string& attribute, const std::string& value) override
    {
        calls.push_back("setObjectAttribute " + object + " " + attribute + " " + value);
    }
    void removeGroup(const std::string& name) override { calls.push_back("removeGroup " + name); }
    // Alerts have a list of their own, so a test can count them without sorting out the other
    // calls.
    void alertImageRequiresSpot() override { alerts.push_back("Image requires spot"); }
    void alertSelectOriginalImage() override { alerts.push_back("Select original image instead of clone"); }
    bool colorReadoutSet() override { return readoutSet; }
    void drawColorPatch(const std::shared_ptr<qvlImg>&) override { calls.push_back("drawColorPatch"); }
};

/// A view whose drawing calls are written down; `size` is what it draws.
class DrawingView : public TestImageView {
public:
    std::array<int, 2> size{100, 100};
    std::array<float, 4> background{1, 1, 1, 1};
    qvlRect viewRect;
    // The answers of draw(), handleMouse() and isFitToWindow(); set them before the call that
    // asks.
    bool completes = true, takesMouse = false, fit = false;
    std::vector<std::array<double, 2>> pans;
    std::vector<std::vector<int>> shownChannels;
    // One table as it was handed over. `table` is the `which` argument, and `samples` holds four
    // 16-bit values for each pixel, row after row, so its size is width * height * 4.
    struct Curves {
        int table;
        int width, height;
        std::vector<std::uint16_t> samples;
    };
    std::vector<Curves> curves;
    // A strong reference: the master stays alive while the view has it, even though the image
    // itself only holds it weakly.
    std::shared_ptr<qvlLayerMaster> attached;
    std::vector<std::array<int, 2>> draws;

    void attachLayerMaster(const std::shared_ptr<qvlLayerMaster>& master) override { attached = master; }
    void resize(int width, int height) override { size = {width, height}; }
    std::array<int, 2> getViewSize() override { return size; }
    void setViewRect(const qvlRect& rect) override { viewRect = rect; }
    std::array<float, 4> getBackgroundColor() override { return background; }
    bool draw(int x, int y) override
    {
        // The position is noted even when `completes` is false, so repeated attempts at an
        // unfinished frame can be counted.
        draws.push_back({x, y});
        return completes;
    }
    bool handleMouse(int, int, int, int, int) override { return takesMouse; }
    void pan(double dx, double dy) override { pans.push_back({dx, dy}); }
    bool isFitToWindow() override { return fit; }
    // Adds one entry for each call, which keeps "never told" apart from "told that no channel is
    // shown".
    void setViewChannels(const std::vector<int>& channels) override { shownChannels.push_back(channels); }
    bool setTransferCurves(const Bitmap& table, int which) override
    {
        Curves copy{which, table.width, table.height, {}};
        // Reads the rows as one unbroken run of 16-bit words, without padding between them. A
        // table of 256 by 8 gives 256 * 8 * 4 = 8192 samples. They are copied, so the record does
        // not depend on how long the bitmap lives.
        const auto* words = reinterpret_cast<const std::uint16_t*>(table.data);
        copy.samples.assign(words, words + std::size_t(table.width) * table.height * 4);
        curves.push_back(std::move(copy));
        return true;
    }

    /// A tiled image over the pattern provider with a recording renderer.
    RecordingRenderer& holdImage(PatternProvider& source, int kind = 0)
    {
        image = std::make_unique<QVLImage>();
        // Only the address is kept: the provider stays the caller's and has to exist for as long
        // as the image reads from it.
        image->provider = &source;
        image->fullWidth = source.getWidth();
        image->fullHeight = source.getHeight();
        auto renderer = std::make_unique<RecordingRenderer>();
        // Set before the renderer is handed over, so the image never sees it with another kind.
        renderer->mapKind = kind;
        // Taken before the move, which empties `renderer`. The reference holds good until the
        // image drops or replaces its renderer.
        RecordingRenderer& kept = *renderer;
        image->setRenderer(std::move(renderer));
        return kept;
    }
};

/// A 3D object view that only answers.
class ObjectViewStub : public ObjectDocumentView {
public:
    // Made once, so shellView() gives the same pointer each time and comparisons of views by
    // identity hold.
    std::shared_ptr<ShellView> view = std::make_shared<ShellView>();
    ShellViewRef shellView() override { return view; }
    void setLayerMaster(const std::shared_ptr<qvlImagesLayout>&, const std::string&) override {}
    void setCacheFolder(const std::string&) override {}
    void setLabelFolder(const std::string&) override {}
    void setLabelsChanged() override {}
    State getState() override { return {}; }
    void setState(const State&, const std::string&, const std::string&) override {}
    void createObject(float) override {}
    void setLayout(const std::shared_ptr<qvlImagesLayout>&, bool) override {}
    void setTileSource(std::shared_ptr<void>, TileFetchFunction) override {}
    bool setProfileAndSimulationProfile(const std::string&, const std::string&, int) override { return true; }
    void releaseImage() override {}
};

/// A layout with one image (a real document) whose view is a DrawingView.
struct DrawnImage {
    // Declared first because members are initialised in order of declaration and the image is made
    // from the layout.
    std::shared_ptr<DrawingLayout> layout = std::make_shared<DrawingLayout>();
    std::shared_ptr<qvlImg> image = makeSharedImg(layout);
    std::shared_ptr<DrawingView> view = std::make_shared<DrawingView>();
    DrawnImage()
    {
        layout->images.push_back(image);
        image->imageView = view;
        // The id under which tests add the matching proof image, with layout->addProofImage(7).
        image->setProofImageId(7);
        image->windowHandle = 1;
    }
    // Runs before the members are destroyed, so the layout and the view still exist while the
    // image detaches.
    ~DrawnImage() { image->detach(); }
};

} // namespace orvane::test
