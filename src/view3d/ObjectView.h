#pragma once

// The 3D object view (qvlObjectView): the open proof as a printed label on a
// 3D object, lit by an environment, the paper, inks and finish drawn by GPU
// programs. It has no window or context of its own: draw(x, y) draws into
// the context of its images layout, once a frame. Each frame first runs the
// start-up phases still pending (tile engine, environment, object,
// material), exports the proof's label images one step at a time, then
// draws the background, the object with the process-colour pass and one
// pass per spot ink, and its linked back view.
//
// The parts: ObjectView.cpp (the class, the phases, the frame and the two
// passes), ObjectViewAssets.cpp (environments, papers, finishes, models,
// programs of the asset database), ObjectViewLabel.cpp (the label export,
// the label folder, channel properties), ObjectViewControl.cpp (object
// choice, bend, navigation, interactors, the setters along the chain).
//
// Files: the database under baseFolder + "/FX/Database" (environments,
// finishes, papers, objects, labels, the programs of "Internal"), the
// user's own environments in the product cache (FxEnvironments.h); the label
// folders "FxLabel" and "FxBack" of the image's cache folder; the
// temporary folder "fxCache" for the renderer's tables. Outside text (the
// database's and the label folder's) goes through the bounded readers of
// view3d/detail/AssetText.h.
//
// Threads: the viewer thread, which draws the layout's context; no locks.
// Only an environment's first lighting build runs on a thread of its own
// (LightingBuild.h).
// Every problem is one line of debug output and a false answer; nothing
// throws.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "documents/MaterialPresets.h"
#include "tiles/GLHelperFuncs.h"
#include "view3d/Interactors.h"
#include "viewer/DesktopView.h"

namespace orvane {

class Bitmap;
class LightingBuild;
class OBJModel;
class QVLImageProvider;
class SHRMManagerBase;
class TileRenderer;
class qvlImagesLayout;
class qvlImg;
class shaderBase;

/// One channel of the label image: indices 0-3 the process inks, 4 and up
/// spot or special inks.
struct LabelChannel {
    std::string name;
    float red = 0, green = 0, blue = 0;
    std::string effectName;
    MaterialPreset effect;
    bool visible = true;
};

/// The memory one whole level of the export may take with its margin; the
/// default is the system's free memory (the allocation probe of other
/// systems means nothing under overcommit). Tests set their own.
std::uint64_t labelExportMemoryBudget();
void setLabelExportMemoryBudget(std::uint64_t bytes);

class qvlObjectView : public OVDesktopView {
public:
    /// baseFolder holds "/FX/Database".
    qvlObjectView(std::shared_ptr<qvlViewerInstance> owner, std::string baseFolder);
    ~qvlObjectView() override;

    view3d::Rotation getSceneRotation() const { return sceneInteractor->trackball.rotation; }
    view3d::Rotation getObjectRotation() const { return objectInteractor->trackball.rotation; }
    bool isBackPart() const { return partName == "FxBack"; }
    bool isChannelVisible(int id) const;

    // ---- start-up and frame (ObjectView.cpp) ----
    void resetInteractors();
    bool initializePhase(int phase);
    /// The frame with the view's bottom-left corner at (x, y) of the
    /// window; always true.
    bool draw(int x, int y) override;
    bool drawFrame() override;
    void renderMaterial(int channel);
    void renderSpotMaterial(int channel);
    /// The object matrix (mirrored x times the object trackball) and the
    /// scene matrix (mirrored x times the scene trackball's inverse).
    view3d::Matrix4 objectMatrix() const;
    view3d::Matrix4 sceneMatrix() const;

    // ---- label images (ObjectView.cpp) ----
    bool fitImageLevelToMemory();
    bool labelImagesComplete(int level);
    bool createBlankLabelImages();

    // ---- the base's slots ----
    bool handleMouse(int type, int x, int y, int screenX, int screenY) override;
    platform::WindowHandle getWindowHandle() override { return drawWindow; }
    void setViewSize(double width, double height) override;
    bool createContext() override { return true; }
    void updateGL() override {}
    void requestRedraw() override;
    void invalidateWindow() override {}
    bool setProfileAndSimulationProfile(const std::string& path, const std::string& simulation, int intent) override;
    int getMonitorIndex() override;
    /// The layout lends its window and, with `external`, its context.
    void setLayout(std::shared_ptr<DesktopViewLayout> newLayout, bool external);
    void setLayerMaster(const std::shared_ptr<qvlImagesLayout>& ownerLayout);
    void stopTilesCaching();

    // ---- assets (ObjectViewAssets.cpp) ----
    bool setEnvironment(const std::string& environment);
    bool setPaper(const std::string& paper);
    bool setSubstrate(const std::string& finish);
    bool setFinishBRDF(const std::string& brdf, float a, float b);
    bool loadObjectModel(const std::string& object);
    bool loadPrograms(int index, bool force);
    bool setModelBumpMapName(const std::string& name);
    bool setModelTextureName(const std::string& name);
    /// baseFolder + "/FX/Database/" + part.
    std::string databasePath(const std::string& part) const;
    /// The reflection-map builder's root: the asset database.
    std::string builderRoot() const;
    /// The folder that holds the environment (FxEnvironments.h), with its
    /// final "/"; empty when it is not found.
    std::string environmentsFolderOf(const std::string& environment) const;
    /// A builder (makeBuilder's, or a plain one) for the environment's maps.
    std::unique_ptr<SHRMManagerBase> makeEnvironmentBuilder(const std::string& environment) const;
    /// Phase 1: the environment named, "Office" when no such environment
    /// exists any more (a stored name); its missing lighting maps are built
    /// first off the viewer thread, the layout showing the build's progress.
    /// False while they are built, and when the environment does not load.
    bool startEnvironment();

    // ---- label folder and channels (ObjectViewLabel.cpp) ----
    bool exportLabelStep();
    bool startTilesCaching();
    bool setDecalMap(const std::string& folder);
    bool setBRDFLayers(const std::string& folder, const std::vector<std::string>& layerNames);
    bool readImageChannelProperties();
    void setChannelColour(int index, float red, float green, float blue);
    void setChannelSpotData(int index, const MaterialPreset& record);
    /// The temporary "fxCache" folder, made when missing.
    std::string fxCacheFolder() const;
    /// The renderer's cached table of a label folder (its table name made
    /// one file name).
    std::string cachedTablePath(const std::string& folder) const;

    // ---- control (ObjectViewControl.cpp) ----
    bool selectPart(const std::string& name);
    bool createObject(float newBend);
    void resetNavigation();
    void setBend(float newBend);
    void setZoomLevel(float a, float b);
    void selectObjectInteractor();
    void selectSceneInteractor();
    void dragDecal(int x, int y);
    void uploadDecalTransform();
    void setCurrentBend(float newBend);
    void setObjectScale(float x, float y, float z);
    void setLabelAspect(float aspect);
    void setObjectRotation(const view3d::Rotation& rotation);
    void setSceneRotation(const view3d::Rotation& rotation);
    void setSceneScale(float scale);
    void requestObjectRebuild(bool suppress);
    void setEnvironmentName(const std::string& name);
    void setObjectName(const std::string& name);
    void setFinishName(const std::string& name);
    void setRenderModeName(const std::string& name);
    void resetMaterial();
    void setVisibleChannels(const std::vector<int>& list);
    /// The key of a channel list for the renderer's mask: -1 for all,
    /// else the bits of the indices that own no mask texture.
    std::int64_t visibleChannelsKey(const std::vector<int>& list) const;

    // ---- fields, in the order of the object view's record ----
    std::unique_ptr<OBJModel> objectModel;
    std::unique_ptr<SHRMManagerBase> shrmManager;
    std::unique_ptr<TileRenderer> tileRenderer;
    std::vector<LabelChannel> channels;
    std::unique_ptr<tex_object_cube_map> environmentCubeMap;
    std::unique_ptr<tex_object_cube_map> diffuseEnvMap;
    std::unique_ptr<tex_object_2D> specularEnvMap;
    std::unique_ptr<tex_object_2D> paperMap;
    std::unique_ptr<tex_object_2D> finishReflectionMap;
    std::vector<std::unique_ptr<tex_object_2D>> decalMaskMaps;
    std::vector<std::unique_ptr<tex_object_2D>> decalBumpMaps;
    std::vector<std::string> brdfLayerNames;
    std::vector<int> visibleChannels;
    std::vector<int> maskChannelIndices;
    bool isFoil = false;
    std::map<std::string, std::unique_ptr<shaderBase>> groupShaders;
    std::array<std::unique_ptr<glh::vertex_program>, 10> vertexPrograms;
    std::array<std::unique_ptr<glh::fragment_program>, 10> fragmentPrograms;
    std::array<std::unique_ptr<glh::GPU_program>, 10> glslPrograms;
    std::unique_ptr<Bitmap> paperBitmap;
    std::string loadedEnvironment;
    std::string labelTileName;
    std::string loadedFinish;
    std::string labelBaseFolder;
    std::string labelFolder;
    std::string profilePath;
    bool labelImagesStale = true;
    std::unique_ptr<view3d::PerspectiveReshaper> reshaper;
    std::unique_ptr<view3d::MouseInteractor> sceneInteractor;
    std::unique_ptr<view3d::MouseInteractor> objectInteractor;
    std::unique_ptr<view3d::MouseInteractor> decalInteractor;
    view3d::MouseInteractor* activeInteractor = nullptr;
    std::array<float, 2> texScale{1, 1};
    std::array<float, 2> texOffset{0, 0};
    int labelImageWidth = 0, labelImageHeight = 0;
    std::array<float, 4> tuneParams{0, 0, 0, 0};
    std::array<float, 4> foilTuneParams{0, 0, 0, 0};
    std::array<float, 2> bumpParams{0, 0};
    int programIndex = 0;
    float glossTransparency = 1;
    float gloss = 0;
    float glossDefinition = 0;
    bool renderingSuspended = false;
    std::array<float, 3> objectScale{1, 1, 1};
    float sceneScale = 1;
    int firstSpotChannel = -1;
    bool labelExportRunning = false;
    int labelExportStep = 0;
    std::array<bool, 4> phasePending{true, false, false, false};
    std::shared_ptr<qvlObjectView> linkedView;
    std::string partName = "FxLabel";
    bool hasBackLabel = false;
    bool drawLinkedFirst = false;
    float labelAspect = 1.333f;
    float bend = 0;
    int currentChannel = -1;
    int requestedChannel = -1;
    std::string objectName = "Label";
    std::string environmentName = "Office";
    std::string finishName = "Foil";
    float savedSceneScale = 1;
    float requestedBend = 0;
    view3d::Rotation savedObjectRotation;
    view3d::Rotation savedSceneRotation;
    std::string renderModeName;
    std::string loadedRenderModeName;
    float spotGloss = 0;
    float spotOpacity = 1;

    /// The folder that holds "/FX/Database".
    std::string baseFolder;
    /// The images layout that shows the view, and the image it shows.
    std::weak_ptr<qvlImagesLayout> ownerLayout;
    std::weak_ptr<qvlImg> document;
    /// Where the view lies in its window (its bottom-left corner, from the
    /// window's bottom), as the last frame drew it.
    int viewX = 0, viewY = 0;
    /// The builder the environment's missing maps are rendered with (a
    /// temporary one each time).
    std::function<std::unique_ptr<SHRMManagerBase>()> makeBuilder;
    /// The build of the environment's lighting maps phase 1 waits on.
    std::shared_ptr<LightingBuild> lightingBuild;

private:
    /// The steps both passes share: matrices, programs, decal transform.
    void bindProgramsAndMatrices();
    bool bindLabelTexture();
    void bindTune();
    void setGloss();
    void setLatLongCount();
    void setFlags();
    void bindTexture(TextureObject* texture, int unit, const char* sampler);
    /// The finish's reflection map, else the environment's mirror map (unit 5)
    /// or its specular stack (unit 2).
    void bindMirrorMap();
    void bindReflectionMap();
    TextureObject* reflectionMap() const;
    void bindMask(int index);
    /// The label texture, tune, mask and flags of a pass; false (programs
    /// released) when there is no label texture.
    bool bindLabelTuneAndMask(int maskIndex);
    void enableTargets();
    void drawModel();
    void releasePrograms();
    void cleanUpUnits();
    void setUniform1f(const char* name, float value);
    void setUniform4f(const char* name, float x, float y, float z, float w);
    glh::GPU_program* currentGLSL() const;
    /// The 1 x 1 white mask of a pass whose channel has none.
    tex_object_2D* neutralMask();
    void drawBackground();
    void stepLabelImages();
    /// This view, then each view along linkedView.
    template <class F> void alongChain(F&& f);
    void readTuneParameters(const std::string& folder);
    QVLImageProvider* exportProvider() const;
    /// The export's whole level, read once at its first step and kept to
    /// its last (a level that fitImageLevelToMemory let through fits);
    /// none when it cannot be read.
    const Bitmap* exportLevel();

    std::unique_ptr<tex_object_2D> myNeutralMask;
    std::unique_ptr<Bitmap> myExportLevel;
    /// The label placement texscale.txt last held (read or written).
    std::array<float, 4> myWrittenPlacement{1, 1, 0, 0};
};

template <class F> void qvlObjectView::alongChain(F&& f)
{
    // A chain is a front view and its back view; the bound only guards.
    qvlObjectView* view = this;
    for (int i = 0; view && i < 8; ++i, view = view->linkedView.get()) f(*view);
}

/// Every image document made from now on gets a 3D object view whose base
/// folder is its viewer's temporary folder.
void installObjectViews();

} // namespace orvane
