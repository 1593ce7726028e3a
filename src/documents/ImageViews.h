#pragma once

// The views an image document makes in its set-up, as the document uses
// them: the image view (the desktop viewer's OpenGL view of the image in its
// own window) and the 3D object view. Their classes belong to the viewer and
// the 3D view, which install the factories below (the desktop viewer's with
// installDesktopImageViews); until one is installed no view is made and the
// set-up fails at that step (and is tried again).
//
// Threads: views are made, set up and released on the viewer thread, which
// owns their GL contexts; the factories may be installed on any thread.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "documents/MaterialPresets.h"
#include "shell/ViewerPorts.h"
#include "shell/ViewportRect.h"
#include "spectral/ColorValue.h"

namespace orvane {

class Bitmap;
class QVLImage;
class QVLImageProvider;
class qvlLayerMaster;
class qvlImagesLayout;
class qvlImg;

/// A view state one image hands to the others (linked views) or to a new
/// image in its place: the centre and scale, fitted when it shows the whole
/// image, its rotation and the full size it was taken at. Not valid: scale -1.
struct LinkedViewState {
    bool valid = false;
    bool fitted = false;
    float centerX = 0, centerY = 0, scale = -1.0f, rotation = 0;
    std::int32_t referenceWidth = 0, referenceHeight = 0;
};

class tilesCaching;
struct tilesCachingSettings;

/// (source, local tile paths): fetches tiles a frame found missing.
using TileFetchFunction =
    std::function<void(const std::shared_ptr<void>& source, const std::vector<std::string>& tiles)>;

/// One channel's display colour as the view reads it back ("R", "G", "B"
/// from 0 to 1, and whatever else the view adds).
using ChannelColor = std::map<std::string, std::string>;

/// The image view (QVLImageView_Desktop over QVLImageViewGL).
class ImageDocumentView {
public:
    virtual ~ImageDocumentView() = default;

    /// The view as the viewer instance and the layer masters know it.
    virtual ShellViewRef shellView() = 0;
    /// The view's tiled image; null before setupWithImageProvider.
    virtual QVLImage* getImage() = 0;

    // ---- what createImageView gives it ----
    /// Its renderers' support folder.
    virtual void setSupportFolder(const std::string& folder) = 0;
    virtual void setPaperWhiteBackground(bool on) = 0;
    virtual void setSourceProfilePath(const std::string& path) = 0;
    /// The paper colour; with apply the view's profiles are set again.
    virtual void setProofingCondition(const ColorValue& paper, bool apply) = 0;
    virtual void setLayout(const std::shared_ptr<qvlImagesLayout>& owner, bool flag) = 0;
    /// The renderer's default profile and its intent.
    virtual void setRendererProfile(const std::string& name, int intent) = 0;
    virtual void setTileSource(std::shared_ptr<void> source, TileFetchFunction fetch) = 0;
    /// A draw callback that does nothing for the image, the owner kept, the
    /// view's event callback installed.
    virtual void attachDocument(const std::shared_ptr<qvlImg>& image, const std::shared_ptr<qvlImagesLayout>& owner) = 0;

    // ---- set-up ----
    /// Binds the provider (not owned) and makes the image and its renderer;
    /// useGPU is false for a source of four or more profile colorants.
    virtual bool setupWithImageProvider(QVLImageProvider* provider, bool useGPU) = 0;
    /// The view takes what the provider now reports (channel names, size).
    virtual void refreshProvider() = 0;
    virtual bool setProfileAndSimulationProfile(const std::string& profile, const std::string& simulation,
                                                int intent) = 0;
    /// Read back from the renderer, with the GL context current and the GL
    /// attributes saved around the read.
    virtual std::vector<ChannelColor> getChannelColors() = 0;
    virtual std::vector<std::string> getChannelNames() = 0;
    virtual void setChannelNames(const std::vector<std::string>& names) = 0;
    virtual void setViewChannels(const std::vector<int>& channels) = 0;
    /// Drops the view's image and renderer.
    virtual void releaseImage() = 0;

    // ---- geometry ----
    /// -1 fits the image.
    virtual void setZoom(float zoom) = 0;
    virtual void setCenter(double x, double y) = 0;
    virtual void setRotation(float degrees) = 0;
    virtual float getZoom() = 0;
    virtual std::array<double, 2> getCenter() = 0;
    virtual float getRotation() = 0;

    // ---- drawing and input in the layout (no effect until the viewer's
    //      view fills them in) ----
    /// The layer master the image binds: the view's event callback and its
    /// OS window go to it.
    virtual void attachLayerMaster(const std::shared_ptr<qvlLayerMaster>& /*master*/) {}
    /// The view's size in pixels (its cell's).
    virtual void resize(int /*width*/, int /*height*/) {}
    /// The view's size as it draws it.
    virtual std::array<int, 2> getViewSize() { return {0, 0}; }
    /// Where the view lies in its window (top, left, bottom, right).
    virtual void setViewRect(const qvlRect& /*rect*/) {}
    /// The colour the view clears to (RGBA, 0..1).
    virtual std::array<float, 4> getBackgroundColor() { return {1, 1, 1, 1}; }
    /// Draws the view with its bottom-left corner at (x, y) of the window,
    /// counted from the window's bottom; false while a further frame would draw more.
    virtual bool draw(int /*x*/, int /*y*/) { return true; }
    /// Types as the layout's mouse events; true when the view takes it.
    virtual bool handleMouse(int /*type*/, int /*x*/, int /*y*/, int /*screenX*/, int /*screenY*/) { return false; }
    virtual bool handleKey(int /*key*/) { return false; }
    /// Moves the image by (dx, dy) window pixels, y up.
    virtual void pan(double /*dx*/, double /*dy*/) {}
    /// The view shows the whole image and keeps doing so as it resizes.
    virtual bool isFitToWindow() { return false; }
    /// A print process's tone curves: table 0 the first four channels,
    /// table 1 the rest.
    virtual bool setTransferCurves(const Bitmap& /*curves*/, int /*table*/) { return false; }
    /// Red, green and blue gains of the rendered colours (1, 1, 1: none);
    /// the next tiles are rendered with them.
    virtual void setSimulationGains(float /*red*/, float /*green*/, float /*blue*/) {}


    // ---- the pre-render pass (the view owns it) ----
    virtual void createTilesCaching(const tilesCachingSettings& /*settings*/) {}
    virtual std::shared_ptr<tilesCaching> getTilesCaching() { return nullptr; }
};

/// The 3D object view (qvlObjectView) of an image with material effects.
class ObjectDocumentView {
public:
    /// What the document keeps of it across a re-creation.
    struct State {
        std::string objectName;
        float first = 0, second = 0;
        std::array<float, 4> rotation{};
        std::array<float, 4> pan{};
    };

    virtual ~ObjectDocumentView() = default;
    virtual ShellViewRef shellView() = 0;
    virtual void setLayerMaster(const std::shared_ptr<qvlImagesLayout>& owner, const std::string& folder) = 0;
    virtual void setCacheFolder(const std::string& folder) = 0;
    virtual void setLabelFolder(const std::string& folder) = 0;
    virtual void setLabelsChanged() = 0;
    virtual State getState() = 0;
    /// The kept state back, with the label and back-label names marked set.
    virtual void setState(const State& state, const std::string& labelName, const std::string& backLabelName) = 0;
    virtual void createObject(float value) = 0;
    virtual void setLayout(const std::shared_ptr<qvlImagesLayout>& owner, bool flag) = 0;
    virtual void setTileSource(std::shared_ptr<void> source, TileFetchFunction fetch) = 0;
    virtual bool setProfileAndSimulationProfile(const std::string& profile, const std::string& simulation,
                                                int intent) = 0;
    virtual void releaseImage() = 0;

    // ---- drawing and input in the layout, as the image view's ----
    virtual void resize(int /*width*/, int /*height*/) {}
    virtual std::array<int, 2> getViewSize() { return {0, 0}; }
    virtual void setViewRect(const qvlRect& /*rect*/) {}
    virtual std::array<float, 4> getBackgroundColor() { return {1, 1, 1, 1}; }
    virtual bool draw(int /*x*/, int /*y*/) { return true; }
    virtual bool handleMouse(int /*type*/, int /*x*/, int /*y*/, int /*screenX*/, int /*screenY*/) { return false; }
    /// The document the view shows: its label is exported from its pyramid.
    virtual void attachDocument(const std::shared_ptr<qvlImg>& /*image*/) {}

    // ---- the controls: the effects panel's, the viewer's, the layout's ----
    /// Back to the default environment, finish, shape and navigation.
    virtual void resetMaterial() {}
    /// The folder of the view's label images; "" before it has one.
    virtual std::string labelFolder() { return {}; }
    /// The object's vertical dolly offset from two extents (the layout's
    /// width and height), on the view and its back view.
    virtual void setZoomLevel(float /*a*/, float /*b*/) {}
    /// The object's overall scale (the viewer's zoom in FX mode).
    virtual void setSceneScale(float /*scale*/) {}
    virtual std::shared_ptr<tilesCaching> getTilesCaching() { return nullptr; }
    /// The curvature: the current one, and a new one the next frame builds.
    virtual float getBend() { return 0; }
    virtual void setBend(float /*bend*/) {}
    /// "Label" or an object of the database; true when an object loaded
    /// ("Label" shows the label and answers false).
    virtual bool selectPart(const std::string& /*name*/) { return false; }
    /// A finish of the database; false when it cannot be read.
    virtual bool setSubstrate(const std::string& /*finish*/) { return false; }
    /// An environment of the database, loaded on the next frame.
    virtual void setEnvironmentName(const std::string& /*name*/) {}
    /// "Substrate Only", "Ink Only" or "Substrate And Ink".
    virtual void setRenderModeName(const std::string& /*name*/) {}
    virtual void resetNavigation() {}
    /// The mouse turns the object, or the camera around it.
    virtual void selectObjectInteractor() {}
    virtual void selectSceneInteractor() {}
    /// The channels drawn (empty: all; -1 the gloss layer).
    virtual void setVisibleChannels(const std::vector<int>& /*channels*/) {}
    /// A channel's display colour (0 to 1).
    virtual void setChannelColour(int /*index*/, float /*red*/, float /*green*/, float /*blue*/) {}
    /// A channel's effect settings as the channels panel keeps them.
    virtual void setChannelSpotData(int /*index*/, const MaterialPreset& /*record*/) {}
    /// The spot inks' gloss and opacity.
    virtual void setSpotGloss(float /*gloss*/) {}
    virtual void setSpotOpacity(float /*opacity*/) {}
    virtual float getSpotGloss() { return 0; }
    virtual float getSpotOpacity() { return 0; }
    /// The folder that holds "/FX/Database"; "" before the view has one.
    virtual std::string dataFolder() { return {}; }
    /// The object's and the camera's rotation: x, y, z, w and the fifth value.
    virtual std::array<float, 5> getObjectRotation() { return {0, 0, 0, 1, 0}; }
    virtual std::array<float, 5> getSceneRotation() { return {0, 0, 0, 1, 0}; }
};

using ImageViewFactory = std::function<std::shared_ptr<ImageDocumentView>(const ViewerInstancePtr& instance)>;
using ObjectViewFactory = std::function<std::shared_ptr<ObjectDocumentView>(const ViewerInstancePtr& instance,
                                                                            const std::string& resourcesFolder)>;
void setImageViewFactory(ImageViewFactory factory);
ImageViewFactory imageViewFactory();
void setObjectViewFactory(ObjectViewFactory factory);
ObjectViewFactory objectViewFactory();

/// What the viewer's image views answer for the callback slots an image's
/// drawing binding fills (pixel information at an image point, a measured
/// value to the clipboard, the annotation events to the page, the view
/// as a TIFF, its visible area and the scroll to another). The slots call through these; until the
/// viewer installs them they do nothing and answer empty.
struct ImageViewCallbacks {
    /// (view, x, y in display pixels, wrap in a box) -> the read-out there.
    std::function<std::string(const std::shared_ptr<void>& view, int x, int y, bool wrap)> pixelInfo;
    /// (view, the value text of a measuring annotation).
    std::function<void(const std::shared_ptr<void>& view, const std::string& text)> copyToClipboard;
    /// (image, markup id, annotation event type).
    std::function<void(const std::shared_ptr<void>& image, const std::string& markupId, const std::string& type)>
        noteTool;
    std::function<std::string(const std::shared_ptr<void>& image, const std::string& path, int width, int height,
                              int, int)>
        saveAsTiff;
    std::function<std::vector<double>(const std::shared_ptr<void>& image)> visibleArea;
    /// Scrolls the image's view to show (x, y, width, height), fractions as
    /// visibleArea gives them.
    std::function<void(const std::shared_ptr<void>& image, double x, double y, double width, double height)> showArea;
};
void setImageViewCallbacks(ImageViewCallbacks callbacks);
ImageViewCallbacks imageViewCallbacks();

} // namespace orvane
