#pragma once

// A generated proof image behind the viewer, drawn through a real CPU tile
// renderer: a pattern provider of CMYK and spot channels (the spots' file
// of definitions where the provider's folder would hold it), a document
// whose view draws the tiled image and reads its channel colours back from
// the renderer as the viewer's own view does.

#include <memory>
#include <string>
#include <vector>

#include "../../tiles/PyramidFixtures.h"
#include "TestImageView.h"
#include "documents/ImageDocument.h"
#include "support/TempRoot.h"
#include "tiles/QVLImage.h"
#include "tiles/TileRenderer_CPU.h"
#include "viewer/ImageViewGL.h"
#include "viewer/Viewer.h"

namespace orvane::test {

/// Channels with a file of spot definitions.
class SpotPatternProvider : public PatternProvider {
public:
    SpotPatternProvider(std::vector<std::string> channels, std::string definitions)
        : PatternProvider(64, 64, 64, 1, int(channels.size()), 8), myDefinitions(std::move(definitions))
    {
        names = std::move(channels);
    }
    const std::string* getSpotDefinitionsPath() override { return myDefinitions.empty() ? nullptr : &myDefinitions; }

private:
    std::string myDefinitions;
};

/// The view the document draws through; channel colours come from its renderer.
class RenderingView : public TestImageView {
public:
    std::vector<ChannelColor> getChannelColors() override
    {
        TileRenderer* renderer = image ? image->getRenderer() : nullptr;
        return renderer ? probeChannelColors(*renderer, image->provider) : std::vector<ChannelColor>{};
    }
};

struct RenderedProof {
    /// `profile` loaded with its reflectance maps unless `colorimetric`.
    RenderedProof(const std::shared_ptr<qvlViewer>& viewer, const std::vector<std::string>& channels,
                  const std::string& profile, bool colorimetric, const std::string& definitions = {}, int intent = 1)
        : provider(channels, definitions), view(std::make_shared<RenderingView>())
    {
        auto renderer = std::make_unique<TileRenderer_CPU>();
        renderer->setDisplay(0);
        renderer->setSupportFolder(ORVANE_VIEWER_RESOURCES);
        // The maps the profile makes are written here.
        renderer->workFolder = freshDir("proof-maps").string();
        loaded = renderer->loadProfileMaps(profile, intent, colorimetric ? "press_colorimetric" : "press", colorimetric, {});
        renderer->channelNames = channels;
        view->image = std::make_unique<QVLImage>();
        view->image->provider = &provider;
        view->image->fullWidth = provider.getWidth();
        view->image->fullHeight = provider.getHeight();
        view->image->channelCount = int(channels.size());
        view->image->channelNames = channels;
        view->image->setRenderer(std::move(renderer));
        view->names = channels;
        image = makeSharedImg(viewer);
        image->imageView = view;
        image->channelNames = channels;
        image->setupState = 14;
        image->windowHandle = 1;
        image->spotChannelsPending = channels.size() > 4;
        image->channelColorsDirty = true;
        viewer->images.push_back(image);
        viewer->selected = image;
    }
    ~RenderedProof() { image->detach(); }
    RenderedProof(const RenderedProof&) = delete;
    RenderedProof& operator=(const RenderedProof&) = delete;

    TileRenderer& renderer() { return *view->image->getRenderer(); }

    SpotPatternProvider provider;
    std::shared_ptr<RenderingView> view;
    std::shared_ptr<qvlImg> image;
    bool loaded = false;
};

} // namespace orvane::test
