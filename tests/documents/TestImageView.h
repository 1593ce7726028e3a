#pragma once

// The image view the set-up makes, for the documents' tests: it holds a
// real tiled image, so the set-up runs the real provider, renderer and maps
// (setupWithImageProvider is the image's setProvider, the profiles its
// setSimulationProfile, the channel colours come from its renderer), and
// draws the image into a framebuffer when a test asks, fetching the tiles
// the frame found missing through the tile source the document gave it.

#include <GL/glew.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "documents/ImageViews.h"
#include "tiles/QVLImage.h"
#include "tiles/TileRenderer.h"
#include "tiles/TilesCaching.h"

namespace orvane::test {

class TestImageView : public ImageDocumentView {
public:
    std::shared_ptr<ShellView> view = std::make_shared<ShellView>();
    std::unique_ptr<QVLImage> image;
    std::string supportFolder, sourceProfile, rendererProfileName;
    int rendererIntent = 3;
    bool paperWhite = false;
    ColorValue paper;
    std::shared_ptr<void> tileSource;
    TileFetchFunction fetch;
    std::vector<std::string> names;
    std::vector<std::string> calls;
    float zoom = 1;
    double centerX = 0, centerY = 0;
    float rotation = 0;
    /// Set false to keep the channel colours from coming.
    bool coloursReady = true;

    ShellViewRef shellView() override { return view; }
    QVLImage* getImage() override { return image.get(); }
    void setSupportFolder(const std::string& folder) override { supportFolder = folder; }
    void setPaperWhiteBackground(bool on) override { paperWhite = on; }
    void setSourceProfilePath(const std::string& path) override { sourceProfile = path; }
    void setProofingCondition(const ColorValue& colour, bool) override { paper = colour; }
    void setLayout(const std::shared_ptr<qvlImagesLayout>&, bool) override { calls.push_back("setLayout"); }
    void setRendererProfile(const std::string& name, int intent) override
    {
        rendererProfileName = name;
        rendererIntent = intent;
    }
    void setTileSource(std::shared_ptr<void> source, TileFetchFunction function) override
    {
        tileSource = std::move(source);
        fetch = std::move(function);
    }
    void attachDocument(const std::shared_ptr<qvlImg>&, const std::shared_ptr<qvlImagesLayout>&) override
    {
        calls.push_back("attachDocument");
    }
    bool setupWithImageProvider(QVLImageProvider* provider, bool useGPU) override
    {
        calls.push_back(std::string("setupWithImageProvider ") + (useGPU ? "gpu" : "cpu"));
        image = std::make_unique<QVLImage>();
        if (!image->setProvider(supportFolder, provider, 0, rendererProfileName, rendererIntent, useGPU)) {
            image.reset();
            return false;
        }
        refreshProvider();
        return true;
    }
    void refreshProvider() override
    {
        names.clear();
        if (!image || !image->provider) return;
        if (const auto* listed = image->provider->getChannelNames()) names = *listed;
    }
    bool setProfileAndSimulationProfile(const std::string& profile, const std::string& simulation, int intent) override
    {
        calls.push_back("setProfileAndSimulationProfile " + profile);
        return image && image->setSimulationProfile(profile, simulation, intent);
    }
    std::vector<ChannelColor> getChannelColors() override
    {
        std::vector<ChannelColor> colours;
        TileRenderer* renderer = image ? image->getRenderer() : nullptr;
        if (!coloursReady || !renderer) return colours;
        for (std::size_t i = 0; i < names.size(); ++i)
            colours.push_back({{"R", "0"}, {"G", "0"}, {"B", "0"}, {"name", names[i]},
                               {"shown", renderer->isChannelSelected(int(i)) ? "1" : "0"}});
        return colours;
    }
    std::vector<std::string> getChannelNames() override { return names; }
    void setChannelNames(const std::vector<std::string>& list) override { names = list; }
    void setViewChannels(const std::vector<int>&) override {}
    void releaseImage() override
    {
        calls.push_back("releaseImage");
        image.reset();
    }
    void setZoom(float z) override { zoom = z; }
    void setCenter(double x, double y) override
    {
        centerX = x;
        centerY = y;
    }
    void setRotation(float degrees) override { rotation = degrees; }
    float getZoom() override { return zoom; }
    std::array<double, 2> getCenter() override { return {centerX, centerY}; }
    float getRotation() override { return rotation; }
    /// The pass as the desktop view makes it (make, then its provider).
    void createTilesCaching(const tilesCachingSettings& settings) override
    {
        if (pass) pass->stop();
        pass = makeTilesCaching(settings);
        if (pass) pass->createCacheProvider();
    }
    std::shared_ptr<tilesCaching> getTilesCaching() override { return pass; }
    std::shared_ptr<tilesCaching> pass;

    // The layout's drawing: the image at `zoom` into the view's cell.
    std::array<int, 2> viewSize{0, 0};
    int cellDraws = 0;
    void resize(int width, int height) override { viewSize = {width, height}; }
    std::array<int, 2> getViewSize() override { return viewSize; }
    bool draw(int x, int y) override
    {
        if (!image) return false;
        ++cellDraws;
        glViewport(x, y, viewSize[0], viewSize[1]);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, viewSize[0], viewSize[1]);
        setupOrthoProjection();
        const bool whole = drawFrame(viewSize[0], viewSize[1], zoom) && image->pendingTiles.empty() &&
                           !image->provider->getMissingTiles();
        glDisable(GL_SCISSOR_TEST);
        return whole;
    }

    /// One frame of the whole level for `scale` into the bound framebuffer;
    /// the tiles the provider found missing go to the tile source.
    bool drawFrame(int width, int height, float scale)
    {
        if (!image) return false;
        const bool drawn = image->draw(0, 0, 0, 0, width, height, scale, true, true, true);
        if (const auto* missing = image->provider->getMissingTiles(); missing && fetch) {
            const std::vector<std::string> tiles = *missing;
            image->provider->clearMissingTiles();
            fetch(tileSource, tiles);
        }
        if (!image->pendingTiles.empty()) image->renderPendingTiles();
        return drawn;
    }
};

/// Views made for the documents, kept for the test to look at.
struct TestViews {
    std::vector<std::shared_ptr<TestImageView>> made;
    TestViews()
    {
        setImageViewFactory([this](const ViewerInstancePtr&) {
            made.push_back(std::make_shared<TestImageView>());
            return made.back();
        });
    }
    ~TestViews() { setImageViewFactory({}); }
};

} // namespace orvane::test
