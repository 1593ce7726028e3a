#pragma once

// The desktop viewer's image view as an image document makes and uses it:
// a QVLImageView_Desktop behind the documents' ImageDocumentView. Installing
// the factory makes every document's image view a desktop view; one whose
// layout is a desktop-view layout draws into that layout's window.
//
// Threads: as the view's (the viewer thread, which owns its GL context).

#include <memory>
#include <string>
#include <vector>

#include "documents/ImageViews.h"
#include "viewer/DesktopView.h"

namespace orvane {

class DesktopDocumentView : public ImageDocumentView {
public:
    explicit DesktopDocumentView(std::shared_ptr<QVLImageView_Desktop> desktopView);

    ShellViewRef shellView() override { return view; }
    QVLImage* getImage() override { return view->getImage(); }
    void setSupportFolder(const std::string& folder) override { view->resourceFolder = folder; }
    void setPaperWhiteBackground(bool on) override { view->paperWhiteDefault = on; }
    void setSourceProfilePath(const std::string& path) override { view->sourceProfilePath = path; }
    void setProofingCondition(const ColorValue& paper, bool apply) override { view->setProofingCondition(paper, apply); }
    /// A layout with a window lends it (through its desktop-view binding);
    /// otherwise the view keeps its own.
    void setLayout(const std::shared_ptr<qvlImagesLayout>& owner, bool external) override;
    /// The renderer's default profile reaches the image through the view's
    /// renderer options.
    void setRendererProfile(const std::string& name, int intent) override;
    void setTileSource(std::shared_ptr<void> source, TileFetchFunction fetch) override;
    void attachDocument(const std::shared_ptr<qvlImg>& image, const std::shared_ptr<qvlImagesLayout>& owner) override;

    bool setupWithImageProvider(QVLImageProvider* provider, bool useGPU) override
    {
        return view->setupWithImageProvider(provider, useGPU);
    }
    void refreshProvider() override { view->refreshChannelNames(); }
    bool setProfileAndSimulationProfile(const std::string& profile, const std::string& simulation, int intent) override
    {
        return view->setProfileAndSimulationProfile(profile, simulation, intent);
    }
    std::vector<ChannelColor> getChannelColors() override { return view->getChannelColors(); }
    std::vector<std::string> getChannelNames() override { return view->channelNames; }
    void setChannelNames(const std::vector<std::string>& names) override { view->channelNames = names; }
    void setViewChannels(const std::vector<int>& channels) override { view->setViewChannels(channels); }
    void releaseImage() override { view->releaseImage(); }

    void setZoom(float zoom) override { view->setZoom(zoom); }
    void setCenter(double x, double y) override { view->setCenter(x, y); }
    void setRotation(float degrees) override { view->setRotation(degrees); }
    float getZoom() override { return view->getScale(); }
    /// The image point at the view's centre (what setCenter takes).
    std::array<double, 2> getCenter() override;
    float getRotation() override { return view->rotation; }
    void resize(int width, int height) override { view->setViewSize(width, height); }
    void createTilesCaching(const tilesCachingSettings& settings) override { view->createTilesCaching(settings); }
    std::shared_ptr<tilesCaching> getTilesCaching() override { return view->getTilesCaching(); }

    std::array<int, 2> getViewSize() override { return {int(view->viewWidth), int(view->viewHeight)}; }
    void setViewRect(const qvlRect& rect) override;
    void attachLayerMaster(const std::shared_ptr<qvlLayerMaster>& master) override;
    std::array<float, 4> getBackgroundColor() override;
    bool draw(int x, int y) override { return view->draw(x, y); }
    bool handleMouse(int type, int x, int y, int screenX, int screenY) override
    {
        return view->handleMouse(type, x, y, screenX, screenY);
    }
    bool handleKey(int key) override { return view->onKey(key); }
    void pan(double dx, double dy) override { view->panBy(dx, dy); }
    bool isFitToWindow() override { return view->fitMode; }
    bool setTransferCurves(const Bitmap& curves, int table) override { return view->setTransferCurves(curves, table); }
    void setSimulationGains(float red, float green, float blue) override { view->setSimulationGains(red, green, blue); }

    const std::shared_ptr<QVLImageView_Desktop> view;
    std::weak_ptr<qvlImg> document;
    std::weak_ptr<qvlImagesLayout> layout;
};

/// Every image document made from now on gets a desktop view.
void installDesktopImageViews();

} // namespace orvane
