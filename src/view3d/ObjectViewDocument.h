#pragma once

// The 3D object view as an image document and the panels use it: a
// qvlObjectView behind the documents' ObjectDocumentView. installObjectViews
// (ObjectView.h) makes every document's object view one of these.
//
// Threads: as the view's (the viewer thread).

#include <memory>
#include <string>
#include <vector>

#include "documents/ImageViews.h"
#include "view3d/ObjectView.h"

namespace orvane {

class ObjectViewDocument : public ObjectDocumentView {
public:
    explicit ObjectViewDocument(std::shared_ptr<qvlObjectView> objectView) : view(std::move(objectView)) {}

    ShellViewRef shellView() override { return view; }
    /// The owner layout; the folder (the image's resources) is not the
    /// view's base, which is the layout's session folder.
    void setLayerMaster(const std::shared_ptr<qvlImagesLayout>& owner, const std::string& folder) override;
    void setCacheFolder(const std::string& folder) override { view->labelBaseFolder = folder; }
    void setLabelFolder(const std::string& folder) override { view->labelFolder = folder; }
    void setLabelsChanged() override { view->labelImagesStale = true; }
    /// The environment as the object name, the scene scale and the bend,
    /// the object's and the camera's rotation.
    State getState() override;
    void setState(const State& state, const std::string& labelName, const std::string& backLabelName) override;
    void createObject(float value) override { (void)view->createObject(value); }
    void setLayout(const std::shared_ptr<qvlImagesLayout>& owner, bool flag) override;
    void setTileSource(std::shared_ptr<void> source, TileFetchFunction fetch) override
    {
        view->setTileSource(std::move(source), std::move(fetch));
    }
    bool setProfileAndSimulationProfile(const std::string& profile, const std::string& simulation, int intent) override
    {
        return view->setProfileAndSimulationProfile(profile, simulation, intent);
    }
    void releaseImage() override { view->releaseImage(); }

    void resize(int width, int height) override { view->setViewSize(width, height); }
    std::array<int, 2> getViewSize() override { return {int(view->viewWidth), int(view->viewHeight)}; }
    void setViewRect(const qvlRect& rect) override { viewRect = rect; }
    std::array<float, 4> getBackgroundColor() override;
    bool draw(int x, int y) override { return view->draw(x, y); }
    /// Layout coordinates become the view's (from its top-left corner).
    bool handleMouse(int type, int x, int y, int screenX, int screenY) override;
    void attachDocument(const std::shared_ptr<qvlImg>& image) override { view->document = image; }

    void resetMaterial() override { view->resetMaterial(); }
    std::string labelFolder() override { return view->labelFolder; }
    void setZoomLevel(float a, float b) override { view->setZoomLevel(a, b); }
    void setSceneScale(float scale) override { view->setSceneScale(scale); }
    std::shared_ptr<tilesCaching> getTilesCaching() override { return view->getTilesCaching(); }
    float getBend() override { return view->bend; }
    void setBend(float bend) override { view->setBend(bend); }
    bool selectPart(const std::string& name) override { return view->selectPart(name); }
    bool setSubstrate(const std::string& finish) override { return view->setSubstrate(finish); }
    void setEnvironmentName(const std::string& name) override { view->setEnvironmentName(name); }
    void setRenderModeName(const std::string& name) override { view->setRenderModeName(name); }
    void resetNavigation() override { view->resetNavigation(); }
    void selectObjectInteractor() override { view->selectObjectInteractor(); }
    void selectSceneInteractor() override { view->selectSceneInteractor(); }
    void setVisibleChannels(const std::vector<int>& channels) override { view->setVisibleChannels(channels); }
    void setChannelColour(int index, float red, float green, float blue) override
    {
        view->setChannelColour(index, red, green, blue);
    }
    void setChannelSpotData(int index, const MaterialPreset& record) override { view->setChannelSpotData(index, record); }
    void setSpotGloss(float gloss) override { view->spotGloss = gloss; }
    void setSpotOpacity(float opacity) override { view->spotOpacity = opacity; }
    float getSpotGloss() override { return view->spotGloss; }
    float getSpotOpacity() override { return view->spotOpacity; }
    std::string dataFolder() override { return view->baseFolder; }
    std::array<float, 5> getObjectRotation() override;
    std::array<float, 5> getSceneRotation() override;

    const std::shared_ptr<qvlObjectView> view;
    qvlRect viewRect;
};

} // namespace orvane
