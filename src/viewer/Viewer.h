#pragma once

// The desktop viewer (qvlViewer): one per viewer instance. It owns the open
// proof's parameters and the viewer's settings, builds the toolbar and finds,
// changes and removes its groups of UI objects, and carries out the zoom,
// page, compare, booth and measure controls. It is the images layout the
// shell drives (ShellViewer): the instance makes it with makeSharedViewer
// and keeps the only owning reference.
//
// Ownership: always in a shared_ptr. Timers and callbacks see it weakly, so a
// closed viewer is never kept alive by what it started.
// Threads: its view's UI thread's (LayerMaster.h): the actions, the page's
// answers and the teardown. destroyView drops the desktop view under
// layoutLock (ImagesLayout.h).

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/ImagesLayout.h"
#include "foundation/CallPlace.h"
#include "foundation/Mutex.h"
#include "session/RecordCheck.h"
#include "shell/ViewerPorts.h"
#include "viewer/SidePanels.h"
#include "viewer/ViewerCommands.h"
#include "viewer/ViewerConfig.h"
#include "viewer/ViewerFeatureRegistry.h"
#include "viewer/ViewerFeatures.h"
#include "viewer/ViewerSeams.h"

namespace orvane {

struct RolePermissions;
class TimerRecord;
class qvlUIGroup;
class qvlUIObject;
class qvlUIObjectsLayer;
class qvlProofNoteBase;
class ProofImage;
class ViewerHosts;

class qvlViewer : public qvlImagesLayout, public ShellViewer {
public:
    explicit qvlViewer(ViewerInstancePtr instance);
    ~qvlViewer() override;
    qvlViewer(const qvlViewer&) = delete;
    qvlViewer& operator=(const qvlViewer&) = delete;

    std::shared_ptr<qvlViewer> sharedViewer();
    std::weak_ptr<qvlViewer> weakViewer();

    // -- the seams the layout and the panels fill in
    void setLayoutPort(std::shared_ptr<ViewerLayoutPort> port);
    /// Adds a feature area's part to featuresPort and panels(), after the
    /// parts there (ViewerFeatureRegistry.h): the registered areas' parts go
    /// in as the viewer is made, tests add recording ones.
    void addFeaturePart(ViewerFeaturePart part);
    ViewerLayoutPort& layout() { return *myLayout; }
    /// Every feature part's ViewerPanelsPort as one.
    ViewerPanelsPort& panels() { return *myPanels; }

    // -- qvlImagesLayout hooks
    void setCPUIndicatorVisible(bool gpuMode) override;
    std::string currentPanelName() override;
    void togglePanel(const std::string& name, bool open) override;
    ViewerParameters* getViewerParameters(orvane::CallPlace where = orvane::CallPlace::current()) override
    {
        return proofParameters(where);
    }
    /// Through the features port (the channels area's).
    void applyPrintProcessToImage(const std::shared_ptr<qvlImg>& image) override
    {
        featuresPort->applyPrintProcessToImage(image);
    }

    // -- ShellViewer: the page's answers
    void onSignoffCalculated(std::vector<std::string> list) override;
    void onLoginStatus(const std::string& status) override;
    void onNotifyCloseProof() override;
    void onSpotsUpdated() override;
    /// The measurement part's upload of an adapted colour, its next step.
    void addAdaptedColorToLibrary() override { panels().perform("addAdaptedColorToLibrary", {}); }
    void download4PrintURLReady(const std::string& url) override;
    std::shared_ptr<ShellProofImage> currentImage() override;

    // -- ShellViewer: accessors
    ServerPrefs* getServerPrefs(orvane::CallPlace where = orvane::CallPlace::current()) override;
    bool makeCurrentContextGL() override { return qvlImagesLayout::makeCurrentContextGL(); }
    bool closeTextInput() override;
    void setCalibrationOption(bool /*value*/) override {}
    ShellLayerMasterRef layoutLayerMaster() override;
    void addLayoutDelayedAction(const std::string& action) override;

    // -- teardown
    /// Saves viewer.cfg and the layout, and withdraws the end's save.
    void closeProof() override;
    void releaseUI() override;
    void destroyView() override;
    /// Publishes what the proof's close would save now (viewer.cfg and the
    /// layout, composed from the record) as the viewer's save for any end
    /// of the process (foundation/EndSaves.h), unless it is what it
    /// published last. The record's owner's thread, after each of its
    /// passes that changed something: the quit and a lost X connection then
    /// save what the user set whatever the viewer thread is doing.
    void publishEndSave();

    // -- proof updates
    /// The open proof's record (null while none is open). Every way to it
    /// checks that the caller owns the viewer's record (its instance's
    /// recordOwner): the viewer's UI thread. Cheap: frames call it.
    ViewerParameters* proofParameters(orvane::CallPlace where = orvane::CallPlace::current()) override
    {
        myRecordCheck(where);
        return myParameters.get();
    }
    const ViewerParameters* proofParameters(orvane::CallPlace where = orvane::CallPlace::current()) const
    {
        myRecordCheck(where);
        return myParameters.get();
    }
    /// The same, shared: for what keeps the record while it uses it.
    const std::shared_ptr<ViewerParameters>& sharedParameters(orvane::CallPlace where = orvane::CallPlace::current())
    {
        myRecordCheck(where);
        return myParameters;
    }
    /// The open proof's record from now on (none: no proof): it checks
    /// against the viewer's record owner from now on.
    void setParameters(std::shared_ptr<ViewerParameters> record,
                       orvane::CallPlace where = orvane::CallPlace::current());
    /// The current proof image becomes its successor of the same id.
    void proofImagesReplaced() override;
    void replaceReadOnlyParameters(ViewerParametersRef fresh) override;
    std::vector<ShellImageDocumentRef> openDocuments() override { return {}; }
    void toggleFX(const std::string& /*text*/) override {}
    void resetThumbnailBar() override {}
    void createThumbnailBar(const std::string& /*group*/, int /*a*/, int /*b*/, int /*c*/) override {}
    void buildToolbar() override;
    void updateCalibrateButtonForCurrentDisplay(int value) override;
    void updateThumbnails() override {}
    void setRestoreViewFlag(bool value) override { restoreViewFlag = value; }
    ShellImageDocumentRef replaceImage(const std::string& /*address*/, std::array<double, 2> /*position*/) override
    {
        return nullptr;
    }
    /// Selects the layout's image of the document's proof image.
    void selectImage(const ShellImageDocumentRef& document) override;
    /// An unlocked panel that fades is hidden and the panels laid out again.
    void hideActivePopup() override;
    int toolbarLock() override { return config.toolbarLocked ? 1 : 0; }
    void setToolbarLock(int value) override { setToolbarLocked(value != 0); }
    bool noteEditFlag() override { return annotationEditing; }
    void queryCurrentImageAnnotations() override {}
    /// The notes panel built again while it is the panel shown.
    void createNotesPanel() override;
    /// A press on the layout commits the notes' edits (none while a note tool draws).
    void refreshNotesPanel() override;
    /// The page stored the note: the notes panel takes its item.
    void addNoteItem(qvlProofNote& note, int id) override;

    /// Loads the current image's notes into its annotations layer.
    void loadCurrentImageNotes() override;
    /// An image that got its layer master shows its notes' annotations at once.
    void addImageNote(const std::shared_ptr<qvlImg>& image) override;

    // -- ShellViewer: the calibrator's answers (to the calibration dialogs)
    void setDisplayPlugins(const std::vector<std::string>& names) override
    {
        panels().perform("setDisplayPlugins", names);
    }
    void setSensorPlugins(const std::vector<std::string>& names) override
    {
        panels().perform("setSensorPlugins", names);
    }
    void setCalibratorVersionText(const std::string& text) override { calibratorVersionText = text; }
    std::string calibratorVersionText;

    // -- the start (ViewerLaunch.cpp)
    /// Keeps the session, reads the proof's layout, makes and shows the
    /// desktop window when there is none, builds the layout container and
    /// opens the proof.
    void initFromParams(const std::shared_ptr<ViewerParameters>& record);
    /// The layout file of the session's server and proof; saved positions of
    /// images the proof no longer has are dropped.
    void loadProofConfig();
    /// False without a session.
    bool openProof();
    /// Opens `count` proof images from `start` (every `step`) into the
    /// layout's cells, selects the first and resets the measure button.
    void openImagesAt(const std::string* name, int start, int count, int step);
    /// The index of the proof image in the session's list, 0 when absent.
    int findProofImageIndex(int proofImageId);
    /// The desktop view's window while it has one, else 0. Any thread.
    platform::WindowHandle desktopWindowHandle();
    /// The panels, dialogs and tools built apart (ViewerFeatures.h): every
    /// feature part's ViewerFeaturesPort as one (ViewerFeatureRegistry.h).
    const std::shared_ptr<ViewerFeatureParts> featuresPort = std::make_shared<ViewerFeatureParts>();
    bool scrollThumbnailsToSelection = false;
    /// The layout key the start took from its address (host and path).
    std::string serverAddress;

    // -- the action router's and the top-level actions' (ActionRouter.cpp, TopLevel.cpp)
    void afterResetColorSpaceHook(int value);
    void stopEverythingHook();
    void createTopLevelPanel();
    bool topLevelActions(const std::string& name, const std::vector<std::string>& args);
    std::shared_ptr<qvlImg> findImageByIdText(const std::string& id);
    void selectImageById(const std::string& id) override;
    void setPendingCommand(const std::string& command) override { pendingCommand = command; }
    void clearImageCache(const std::string& name, bool keepTiles);
    void invalidateRenderedTiles(const std::string& name) override;
    void cloneImage(const std::string& id);
    void showFloatingThumb(const std::string& id);
    void removeImageById(const std::string& id);
    void restartViewer(int displayIndex);
    void restoreFloatingViewer();
    void minimizeWindow();
    void maximizeViewer();
    void fullscreenViewer();
    void splitImageView(const std::string& id);
    void showSourceBesideClone();
    bool closeSplitView();
    void setImageHighlightMenu();
    void setImageBackgroundMenu();
    void removeDesktopConfigButtons();
    void notifyPrimaryDisplay();
    std::string pendingCommand;
    bool rebuildThumbnailsOnWindowChange = false;

    // -- UI groups (nothing without a layer master)
    std::shared_ptr<qvlUIObjectsLayer> getUILayer();
    std::shared_ptr<qvlUIGroup> findUIGroup(const std::string& id);
    /// The group the markup describes, owned by the layer; empty without a
    /// layer or when the viewer is not held by a shared_ptr.
    std::shared_ptr<qvlUIGroup> createGroupFromMarkup(const std::string& markup, bool flag);
    /// The layout's alerts build their groups here.
    void createGroupFromMarkup(const std::string& markup) override { (void)createGroupFromMarkup(markup, true); }
    static void uiActionCallback(const std::shared_ptr<void>& owner, const std::shared_ptr<qvlUIGroup>& group);
    void removeGroup(const std::string& id) override;
    void closeContextMenu() override;
    void setGroupAttribute(const std::string& group, const std::string& name, const std::string& value) override;
    void setObjectAttribute(const std::string& object, const std::string& name, const std::string& value) override;
    std::string getObjectAttribute(const std::string& object, const std::string& name);
    void resetGroupState(const std::string& group);
    using ActionCallback = std::function<void(const std::shared_ptr<void>& owner, const char* action, int, int)>;
    void registerActionCallback(ActionCallback callback);

    // -- accessors
    const viewerConfig* getViewerConfig() override { return &config; }
    bool linkingOn() override { return config.imagesSynchEnabled; }
    /// The menu's "Enable Navigation Window" as the settings keep it.
    bool navigationMenuSetting() override { return config.navigationObjectEnabled; }
    /// The FX/3D mode shows the images' object views.
    bool fxViewOn() override { return fxMode; }
    RolePermissions* getRolePermissions();
    bool fxDatabasePath();
    /// The session's temporary folder that holds "/FX/Database" (whether or not it does).
    std::string fxDatabaseFolder();
    /// The layout's quick notification beside the pointer, for two seconds.
    void showQuickAlert(const std::string& text, int width);
    void alertImageLocked() { showQuickAlert("Image Locked", 180); }
    void alertNotCalibrated() { showQuickAlert("Not Calibrated", 180); }
    /// The FX view refused for the selected image (qvlImg::setFXState).
    void alertSelectOriginalImage() override { showQuickAlert("Select original image instead of clone", 240); }
    void alertImageRequiresSpot() override { showQuickAlert("Image requires spot", 180); }
    /// The selected image's channel colour ("R", "G", "B") to its object
    /// view's channel; nothing without an object view or such a channel.
    void applyObjectViewChannelColour(int channel);
    bool hasManagedDisplay();
    /// No booth model or offset sent and the booth not ready: a new viewer's
    /// state, and a closed proof's.
    void resetDisplayProfileState();
    /// The booth layer's outcome, handed to the calibration parts.
    void onViewboothSelected(bool ready) override;

    // -- notes and the measure tool's annotation
    void startImageAnnotation(const std::string& kind, const std::string& id, float red, float green, float blue,
                              float alpha);
    void deleteCurrentImageNote(const std::string& markupId);
    void setEditedImageNote(const std::string& markupId, bool flag);
    void endImageNoteEdit(qvlProofNoteBase* note);
    qvlProofNoteBase* updateNoteMarkup(qvlProofNoteBase* note);
    void deselectCurrentImageAnnotations();
    void deletePendingTimer();
    void resetMeasureButton();

    // -- toolbar
    void setToolbarLocked(bool lock);
    void setBarsHidden(bool hidden);
    void updateGotoBox(int page);
    void setGotoBoxEnabled(bool enabled);
    void setBoothButtons(int state);
    /// The toolbar's shown objects by id with their boxes in view pixels,
    /// "id left,top,width,height" each, in the bar's order; empty without a bar.
    std::string toolbarObjectBoxes();
    /// Logs the boxes once per change, for tools that press the bar's buttons.
    void logToolbarObjectBoxes();
    /// What a frame shows: "proof <id>, <n> of <m> images drawn, dialogs:
    /// <ids of the dialogs it drew, in drawing order, or none>". An image is
    /// drawn once set up and painted whole.
    std::string frameContents(const std::vector<std::string>& dialogs);
    void toggleLock();
    void toggleLinkImages();
    void requestRedraw();
    /// The busy sign shown and the calibrate button disabled while loading;
    /// nothing without a toolbar calibrate button that has parts.
    void setLoadingProfileButton(bool loading);
    /// The OMI indicator shown or hidden (never enabled), under the same condition.
    void showOMIIndicator(bool on);

    // -- the other white point (WhitePointSimulation.cpp)
    /// The selected image's flag inverted and applied; the open menu's
    /// "menuD65" shows the new flag and stays open.
    void toggleSimulateOtherWhitePoint();
    std::string desiredProfileForDisplay(int displayIndex);
    void loadManagedDisplayProfiles(bool first, bool second);

    // -- zoom, pages and rotation
    /// The largest magnification in percent.
    int maximumMagnification();
    float getMagnification();
    void setScale(float s);
    void setMagnification(float m);
    void setZoomSlider();
    void zoomSliderMoved();
    void magnificationFieldEdited(const std::string& fieldId, const std::string& base64Text);
    void scaleToFit();
    void scaleToLifeSize();
    int getImageRotation();
    void setImageRotation(int degrees);
    void goToPage(const std::string& base64Page);
    void applyGamutWarning();
    void applyTicWarning();

    // -- compare modes
    void updateCompareButtons();
    void compareFlashClicked();
    void compareDiffClicked();
    void compareSimilarClicked();
    void startCompareFlash();
    void showCompareDifferences();
    void showCompareSimilarities();
    void clearCompareModes();
    void setCompareDiffColor(const std::string& colour);
    void setCompareSimilarColor(const std::string& colour);
    void goBack();
    static void compareFlashTick(const std::shared_ptr<qvlViewer>& viewer);
    bool isFlashing() const { return bool(compareFlashTimer); }

    /// The toolbar's control commands: now all of commandActions.
    bool controlActions(const std::string& name, const std::vector<std::string>& args)
    {
        return commandActions(name, args);
    }

    // -- booth and measure
    void setBoothBright();
    void setBoothDim();
    void setBoothProof();
    void toggleUV();
    void measureUnitsChanged(const std::string& unit);
    void toggleMeasureNote();

    // -- side panels, their header and the thumbnail search (ViewerPanels.cpp)
    SidePanels& sidePanels() { return *mySidePanels; }
    void updateDockedGroups();
    void layoutPanels() override;
    void showPanelFrame(const std::string& name);
    void setPanelsLock();
    /// fx is a flag: the effects panel, or back to the information panel.
    void setShowPanel(int fx, bool openPanel) override;
    void removeAllPanels();
    void clearImageSearchField();
    void copyPasteImageName();
    void setThumbSearchFilter(const std::string& base64Text);
    void setThumbSignoffFilter(const std::string& filter);
    void setSearchFieldText(const std::string& text);
    /// The header lines every side panel starts with; removes the old header group.
    std::string buildPanelHeader(const std::string& headerType, int width, int height, const std::string& titleText,
                                 const std::string& panelName);
    /// Empties the filter drop-down of a header group built from those lines.
    void clearFilterDropdown(const std::shared_ptr<qvlUIGroup>& header);
    /// The print-process curve editor is open (its group exists).
    bool isSplineEditorOpen();

    // -- commands (ViewerPanels.cpp)
    /// The viewer's commands (name and argument texts as the router splits
    /// them); false for another name.
    bool commandActions(const std::string& name, const std::vector<std::string>& args);
    void refreshProof();
    void refreshImageNotes(int imageId);
    /// The desktop view's window to the top (bottom) of the stacking order,
    /// without moving, resizing or activating it.
    void setTopLevel();
    void setNormalLevel();
    /// Before the page shows the project list or a report.
    void prepareForPage();
    void refreshDisplayPlacement();
    /// Removes the cached colour libraries, substrates and manifest.
    void deleteSomeCachedFilesAtStartup();
    static void reportMissingArguments();

    // -- the image context menu (ViewerMenu.cpp)
    void buildImageContextMenu(const std::shared_ptr<qvlImg>& image, int x, int y) override;
    void setMenuEntrySelected(const std::string& group, const std::string& entry, bool on) override;
    void updateGLCachingMenuLabel(int percent, int level) override;
    void toggleNavigationFromMenu();
    void toggleThumbnailsBarFromMenu();
    void toggleTilesProgressFromMenu();
    void toggleSwitchProofWhitePoint();
    void switchProofWhitePointAndCalibrate();
    void saveLABToClipboardFromMenu();
    void refreshProjectFromMenu();
    /// The image is a clone or another image of its folder is its clone.
    bool isCloneOrHasClone(const std::shared_ptr<qvlImg>& image);

    // -- image views and input (ViewerInput.cpp)
    void selectImage(const std::shared_ptr<qvlImg>& image) override;
    /// The image has got its view: the remembered zoom, centre, rotation and place.
    void restoreImageView(const std::shared_ptr<qvlImg>& image);
    /// Remembers the image's view; entries that left the layout lose their place.
    void storeImageView(const std::shared_ptr<qvlImg>& image);
    void updateZoomMode(const std::shared_ptr<qvlImg>& image) override { restoreImageView(image); }
    void attachImageView(const std::shared_ptr<qvlImg>& image) override { storeImageView(image); }
    void updateImageControls() override;
    void setActualPixels();
    void onMouseEvent(int kind, int x, int y, int viewWidth, int viewHeight) override;
    bool onKey(int key) override;
    /// Ends every open text entry of the panels; true when input windows were open.
    bool finishTextEditing();
    void drawLayout() override;
    /// The frame, then once per change of what it shows, after its swap,
    /// "viewer frame: " and frameContents, for tools that wait for a frame.
    void renderFrame() override;

    // -- members
    viewerConfig config;
    std::string viewMode;
    bool draggingFloatingThumb = false;
    std::unique_ptr<TimerRecord> compareFlashTimer;
    bool compareFlashPhase = false;
    std::string notesUserFilter;
    std::string signoffsUserFilter;
    std::string noteColor = "yellow";
    std::string measureUnitName = "Pixels";
    bool annotationEditing = false;
    ProofImage* currentProofImage = nullptr;
    std::int32_t currentDisplayIndex = 0;
    bool firstMonitorStatusOpen = true;
    bool printProcessEditorOpen = false;
    std::map<int, std::string> calibrationStatus;
    bool calibrationLightsDirty = false;
    std::string pendingDisplayProfile;
    std::int32_t pendingDisplayProfileState = -1000;
    std::array<bool, 3> viewBoothFlags{false, false, false};
    struct CalibrationRun {
        std::string text;
        bool first = false;
        bool second = false;
        myMutex lock;
    } calibrationRun;
    bool proofJustOpened = false;
    bool signoffAdded = false;
    float viewWidth = 0, viewHeight = 0;
    bool maximized = false, minimized = false, fullScreenSwitch = false;
    bool fxMode = false;
    std::array<std::int32_t, 3> channelsPanelState{-1, -1, -1};
    std::array<bool, 2> signoffsPanelOptions{true, true};
    std::vector<std::string> displayPluginNames;
    std::string channelsSearchText;
    std::array<bool, 2> menuState{false, false};
    std::shared_ptr<void> infoHelper;
    std::unique_ptr<TimerRecord> notesEditTimer;
    std::array<std::string, 2> infoActionTexts;
    bool spotsUpdated = false;
    bool libraryDownloadState = false;
    // The controls' flags and the toolbar's.
    bool gamutWarning = false;
    bool ticWarning = false;
    bool toolbarBuilt = false;
    std::string loggedToolbarBoxes;
    /// What the last drawLayout drew, and what was last logged of a swapped frame.
    std::string drawnFrame, loggedFrame;
    bool barsHidden = false;
    bool restoreViewFlag = false;
    /// The folder the image documents keep their per-image folders in.
    std::string imageCacheFolder;

private:
    void makeViewerCacheFolder();
    /// The toolbar object with the id: a free one first, then the toolbar's.
    std::shared_ptr<qvlUIObject> findObjectAnywhere(const std::string& id);
    void stopCompareFlash();
    /// The percentage field of the zoom slider gets m x 100.
    void writePercentField(float m);

    // The viewer's record (LayerMaster.h): its instance's record owner's.
    RecordCheck myRecordCheck;
    /// What publishEndSave published last; the record owner's, as the record.
    std::optional<viewerConfigFiles> myPublishedSave;
    std::shared_ptr<ViewerParameters> myParameters;
    /// The read-only record of the last proof update (replaceReadOnlyParameters).
    std::shared_ptr<ViewerParameters> mySecondaryParameters;
    std::shared_ptr<ViewerLayoutPort> myLayout;
    const std::shared_ptr<ViewerPanelParts> myPanels;
    std::unique_ptr<ViewerHosts> myHosts;
    std::unique_ptr<SidePanels> mySidePanels;
    std::unique_ptr<ViewerCommands> myCommands;
};

/// make_shared of a viewer for the instance, with the registered feature
/// areas' parts (ViewerFeatureRegistry.h).
std::shared_ptr<qvlViewer> makeSharedViewer(const ViewerInstancePtr& instance);
/// Puts makeSharedViewer into the shell's viewer services (a copy of them,
/// the other slots as installed). Done once at start-up; tests call it again.
void installViewerFactory();

/// The slider value (0 to 1) of a magnification, and back, for a maximum in
/// percent. A maximum of 100 or less leaves no room above life size: the
/// whole upper half of the slider stands for the maximum.
float sliderValueOfMagnification(float magnification, int maximumPercent);
float magnificationOfSliderValue(float value, int maximumPercent);

} // namespace orvane
