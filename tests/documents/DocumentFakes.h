#pragma once

// The image documents' surroundings as recorders: an images layout that
// holds its images and writes down what they ask of it, an image whose
// later-part operations (drawing binding, substrate, overlay, pre-rendered
// tiles) record their calls, and a server-style tile folder on disk.

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "colour/ProfileManager.h"
#include "documents/ImageDocument.h"
#include "session/ViewerParameters.h"
#include "shell/ViewerInstance.h"
#include "support/TempRoot.h"
#include "ui/UiStartup.h"

namespace orvane::test {

class FakeImagesLayout : public qvlImagesLayout {
public:
    // The layouts' masters come from the toolkit's maker.
    FakeImagesLayout() { installUiArea(); }
    // Consulted by holdsImage. A test adds an image here itself after constructing it with this
    // layout, as LayoutWithImage does.
    std::vector<std::shared_ptr<qvlImg>> images;
    // One text per command: the name, then its arguments, with a flag written as 1 or 0.
    std::vector<std::string> calls;
    std::vector<std::string> alerts;
    int redraws = 0;
    std::unique_ptr<ViewerParameters> session = std::make_unique<ViewerParameters>();
    ViewerInstancePtr instance = makeSharedViewerInstance("Viewer");
    // Weak, so a selection does not keep its image alive; selectedImage gives null when nothing
    // was set or the image has gone.
    std::weak_ptr<qvlImg> selected;
    bool spotsUpdated = false;
    bool withLayerMaster = true;
    bool navigation = false, paperWhite = false, tilesProgress = false;
    std::string panel;

    bool holdsImage(const fileDownloader& image) override
    {
        // Images are matched by address, not by id, so a second document of the same proof image
        // does not count as held. With an empty list the answer is false.
        for (const auto& held : images)
            if (held.get() == &image) return true;
        return false;
    }
    ViewerInstancePtr getViewerInstance() override { return instance; }
    std::shared_ptr<LayoutImage> selectedImage() override { return selected.lock(); }

    // Redraws are counted apart from the call list, so their number does not disturb a comparison
    // of the recorded commands.
    void setNeedsDisplay() override { ++redraws; }
    void addDelayedAction(const std::string& action) override { calls.push_back("action " + action); }
    bool hasLayerMaster() override { return withLayerMaster; }
    void computeCellRects(const ColorValue&) override { calls.push_back("computeCellRects"); }
    int showAlertDialog(const std::string& message, const std::string& title, int width, int height, int x, int y,
                        const std::string& okLabel, const std::string& okAction) override
    {
        // The whole dialog becomes one text, for example "message|title|300x200|10,20|OK|action",
        // so a test can compare every argument at once. Nothing is shown, and the answer is 0.
        alerts.push_back(message + "|" + title + "|" + std::to_string(width) + "x" + std::to_string(height) + "|" +
                         std::to_string(x) + "," + std::to_string(y) + "|" + okLabel + "|" + okAction);
        return 0;
    }
    ViewerParameters* getViewerParameters(orvane::CallPlace) override { return session.get(); }
    bool takeSpotsUpdated() override
    {
        // Reading clears the flag, so one setting by the test is reported once: true, then false
        // until it is set again.
        const bool was = spotsUpdated;
        spotsUpdated = false;
        return was;
    }
    bool navigationMenuSetting() override { return navigation; }
    bool paperWhiteBackgroundSetting() override { return paperWhite; }
    bool tilesProgressSetting() override { return tilesProgress; }
    std::string currentPanelName() override { return panel; }

    void updateImageControls() override { calls.push_back("updateImageControls"); }
    void updateZoomMode(const std::shared_ptr<qvlImg>&) override { calls.push_back("updateZoomMode"); }
    void setCPUIndicatorVisible(bool visible) override
    {
        calls.push_back(std::string("setCPUIndicatorVisible ") + (visible ? "1" : "0"));
    }
    void togglePanel(const std::string& name, bool open) override
    {
        calls.push_back("togglePanel " + name + (open ? " 1" : " 0"));
    }
    void updateFileStatus(bool a, bool b) override
    {
        // The two flags follow each other without a space: true and false give "updateFileStatus
        // 10".
        calls.push_back(std::string("updateFileStatus ") + (a ? "1" : "0") + (b ? "1" : "0"));
    }
    void applyHiddenChannels() override { calls.push_back("applyHiddenChannels"); }
    void applyOpaqueChannels() override { calls.push_back("applyOpaqueChannels"); }
    void applyFxChannels() override { calls.push_back("applyFxChannels"); }
    void applyPrintProcessToImage(const std::shared_ptr<qvlImg>&) override
    {
        calls.push_back("applyPrintProcessToImage");
    }
    void refreshChannelsPanel() override { calls.push_back("refreshChannelsPanel"); }
    void updateSpotsOnPage(const std::shared_ptr<qvlImg>&) override { calls.push_back("updateSpotsOnPage"); }
    void revertSpotsOnPage(const std::shared_ptr<qvlImg>&) override { calls.push_back("revertSpotsOnPage"); }
    void closeContextMenu() override { calls.push_back("closeContextMenu"); }
    void setMenuEntrySelected(const std::string& group, const std::string& entry, bool on) override
    {
        calls.push_back("select " + group + " " + entry + (on ? " 1" : " 0"));
    }
    void updateGLCachingMenuLabel(int percent, int level) override
    {
        calls.push_back("label " + std::to_string(percent) + " " + std::to_string(level));
    }

    bool called(const std::string& call) const
    {
        // The whole text must match, arguments included: "togglePanel" does not find "togglePanel
        // Name 1".
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
    /// A proof image of the session with its id and profile ids.
    ProofImage& addProofImage(std::int32_t id, std::int32_t source = 0)
    {
        auto proof = std::make_unique<ProofImage>();
        proof->proofImageID = id;
        proof->srcProfID = source;
        session->images.push_back(std::move(proof));
        // The entry lives on the heap and the list holds a pointer to it, so this reference stays
        // valid while further images are added. An id is not checked for duplicates.
        return *session->images.back();
    }
    // The result of the search is dereferenced at once, so the id must have been added with
    // addProofImage before.
    ProofImage& proofImage(std::int32_t id) { return *findProofImageById(session.get(), id); }
    void addProfile(std::int32_t id, const std::string& name)
    {
        auto profile = std::make_unique<ProofProfile>();
        profile->ProfileID = id;
        profile->Name = name;
        session->profiles.push_back(std::move(profile));
    }
};

/// The "Initializing..." overlay as a recorder of its texts.
class RecordingOverlay : public ImageStatusOverlay {
public:
    // The list belongs to the image and is held by reference, so the texts can still be read once
    // the overlay is gone. It has to outlive any call on the overlay.
    explicit RecordingOverlay(std::vector<std::string>& texts) : myTexts(texts) {}
    void setStatusText(const std::string& text) override { myTexts.push_back(text); }
    // The release goes into the same list as the texts, which keeps its place among them visible;
    // lastStatus steps over this marker.
    void release() override { myTexts.push_back("(released)"); }

private:
    std::vector<std::string>& myTexts;
};

/// An image document whose later-part operations record their calls.
class RecordingImage : public qvlImg {
public:
    using qvlImg::qvlImg;
    std::vector<std::string> calls;
    std::vector<std::string> statusTexts;

    // The overrides from here on record without calling qvlImg, so none of its own work for these
    // operations takes place.
    void enableOverdraw() override { calls.push_back("enableOverdraw"); }
    void disableOverdraw() override { calls.push_back("disableOverdraw"); }
    void setNavigationVisible(bool show) override
    {
        calls.push_back(std::string("setNavigationVisible ") + (show ? "1" : "0"));
    }
    void setSubstrateFromLibrary(const std::string& name, const std::string& url, bool apply) override
    {
        calls.push_back("setSubstrateFromLibrary " + name + " " + url + (apply ? " 1" : " 0"));
    }
    void checkEnableGLTilesCaching() override { calls.push_back("checkEnableGLTilesCaching"); }
    void checkRestartGLTilesCaching() override { calls.push_back("checkRestartGLTilesCaching"); }
    void showInitializingOverlay() override
    {
        calls.push_back("showInitializingOverlay");
        // A repeated call makes a new overlay on the same list, so the texts of successive
        // overlays follow one another.
        initOverlay = std::make_shared<RecordingOverlay>(statusTexts);
    }
    std::string lastStatus() const
    {
        // Searched from the newest entry back: "Loading", "Ready", "(released)" gives "Ready". A
        // list without any status text gives an empty string.
        for (auto it = statusTexts.rbegin(); it != statusTexts.rend(); ++it)
            if (*it != "(released)") return *it;
        return {};
    }
};

/// A layout with one recording image in it.
struct LayoutWithImage {
    // Declared before the image because members are initialised in this order and the image's
    // constructor takes the layout.
    std::shared_ptr<FakeImagesLayout> layout = std::make_shared<FakeImagesLayout>();
    std::shared_ptr<RecordingImage> image = std::make_shared<RecordingImage>(layout);
    LayoutWithImage() { layout->images.push_back(image); }
};

/// A server-style description of a pyramid (scheme 1, 256-pixel tiles).
inline std::string imageDescription(int width, int height, int samples, const std::string& names,
                                    const std::string& colours = {}, bool cmyk = true)
{
    // ISNCOLOR follows from the sample count: 4 samples give 0, 6 give 1. The names and colours
    // are put into the attributes unescaped, so they must not contain quotes, ampersands or angle
    // brackets.
    return "<?xml version=\"1.0\"?>\n<IMAGE_PROPERTIES WIDTH=\"" + std::to_string(width) + "\" HEIGHT=\"" +
           std::to_string(height) + "\" NUMTILES=\"1\" NUMIMAGES=\"1\" VERSION=\"0.999\" TILESIZE=\"256\" SPP=\"" +
           std::to_string(samples) + "\" BPS=\"8\" ISCMYK=\"" + (cmyk ? "1" : "0") + "\" ISNCOLOR=\"" +
           (samples > 4 ? "1" : "0") + "\" DPI=\"300\" CHANNELNAMES=\"" + names +
           "\" SIMULATED_CHANNELNAMES=\"\" CHANNELCOLORS=\"" + colours + "\" PROFILENAME=\"\"/>\n";
}

/// A 'clrt' (colorantTableType) tag: head, count, 38-byte entries of a
/// name and three PCS words; `count` may differ from the names given.
inline std::vector<std::uint8_t> colorantTableTag(const std::vector<std::string>& names, std::uint32_t count)
{
    // Two names make 12 + 2 * 38 = 88 bytes. The zero fill supplies the reserved word after the
    // signature and the padding behind short names.
    std::vector<std::uint8_t> tag(12 + names.size() * 38, 0);
    std::memcpy(tag.data(), "clrt", 4);
    // ICC numbers are big-endian: the shifts run 24, 16, 8, 0, so a count of 258 is written as 0,
    // 0, 1, 2.
    for (int i = 0; i < 4; ++i) tag[8 + std::size_t(i)] = std::uint8_t(count >> (24 - 8 * i));
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A longer name is cut at the field's 32 bytes, and one of exactly 32 has no terminating
        // zero, so a reader must limit itself to the field.
        std::memcpy(tag.data() + 12 + i * 38, names[i].data(), std::min<std::size_t>(names[i].size(), 32));
        // For the first entry this is byte 44, directly behind the name field. Being non-zero, it
        // would show up in a name read past its 32 bytes.
        tag[12 + i * 38 + 32] = 0xFF; // PCS words, stepped over
    }
    return tag;
}

/// The display profile of every display: the given file.
inline void useDisplayProfile(const std::string& path)
{
    DisplayProfileServices services;
    services.displayIndexFromId = [](int) { return 0; };
    // The path is captured by value because this function outlives the caller's string. The index
    // passed in is ignored, just as each display id above maps to index 0.
    services.systemProfilePath = [path](int, std::string& out) {
        out = path;
        return 0;
    };
    setDisplayProfileServices(services);
}

} // namespace orvane::test
