/*
 * Connects the information panel's source-profile combo with a profilesUploadHelper that fills it
 * and uploads new files. Building the "infos" panel creates the helper or points the existing one
 * at the new group, then loads it with copies of the session's profiles. infoAction starts an
 * upload when the chooser row is picked and continues it on later posted actions. The helper's
 * refresh runs uploadFinished, which records the new profile in the session and posts its
 * selection to the panel. Part and viewer both hold the helper, so releasing it has to clear both
 * references.
 */
#include "widgets/profiles/ProfilesInfoPart.h"

#include "foundation/Path.h"
#include "panels/InfoPanel.h"
#include "session/ViewerParameters.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerFeatureRegistry.h"
#include "widgets/profiles/ProfilesListWidget.h"

namespace orvane {

namespace {

// Used as the helper's list id, in the posted ".changedTo" action and in infoAction's test, which
// must agree.
constexpr const char* kComboId = "sourceProfilesCombo";
// Must equal the row id that fillProfileList writes for its last row, or picking that row would
// not open the chooser.
constexpr const char* kChooseRow = "[Choose Profile...]";

// Copies the records, so the helper can change its flags and lists without touching the session.
// Null entries are skipped, and a viewer without parameters gives an empty list.
std::vector<ProofProfile> sessionProfiles(const qvlViewer& viewer)
{
    std::vector<ProofProfile> out;
    const ViewerParameters* proof = viewer.proofParameters();
    if (!proof) return out;
    for (const auto& profile : proof->profiles)
        if (profile) out.push_back(*profile);
    return out;
}

// Without an image the result is 0, which fillProfileList takes as no particular profile and
// leaves the first row selected.
int currentSourceProfile(const qvlViewer& viewer)
{
    return viewer.currentProofImage ? viewer.currentProofImage->srcProfID : 0;
}

/// The helper's refresh: nothing while files remain queued; then the viewer
/// learns the new profile, the combo is filled again and the profile chosen.
void uploadFinished(const std::weak_ptr<qvlViewer>& weak, profilesUploadHelper& helper)
{
    if (!helper.isUploadQueueEmpty()) return;
    const std::shared_ptr<qvlViewer> viewer = weak.lock();
    if (!viewer) return;
    const int id = helper.getCurrentUploadId();
    if (id < 1) return;
    ViewerParameters* proof = viewer->proofParameters();
    // The lookup keeps a second refresh for the same upload from adding the profile twice.
    if (proof && !findProfile(proof, id)) {
        auto profile = std::make_unique<ProofProfile>();
        // The helper's record, if it has one, supplies the remaining fields; the id and the name,
        // taken from the file, are set afterwards so that they hold in either case.
        if (const ProofProfile* record = helper.findProfile(id)) *profile = *record;
        profile->ProfileID = id;
        profile->Name = myPath(helper.getCurrentUploadPath()).baseName();
        proof->profiles.push_back(std::move(profile));
    }
    const auto panel = std::dynamic_pointer_cast<qvlInfoPanel>(viewer->findUIGroup("infos"));
    const std::shared_ptr<qvlUIObjectComboBox> combo = panel ? panel->sourceProfilesCombo() : nullptr;
    if (combo) helper.fillProfileCombo(combo, id, 20, false);
    // The combo's choice posts the row's id, which the panel's handler reads.
    if (const std::shared_ptr<qvlLayerMaster> master = panel ? panel->getLayerMaster() : nullptr) {
        // For id 42 this posts "sourceProfilesCombo.changedTo(42)". infoAction declines it, since
        // its argument is not the chooser row, which leaves it to the panel's handler.
        master->addDelayedAction(std::string(kComboId) + ".changedTo(" + std::to_string(id) + ")");
        master->setNeedsDisplay();
    }
}

} // namespace

void ProfilesInfoPart::buildPanel(const std::string& name)
{
    if (name == "infos") attachHelper();
}

void ProfilesInfoPart::attachHelper()
{
    const std::shared_ptr<qvlViewer> viewer = myViewer.lock();
    if (!viewer) return;
    const auto panel = std::dynamic_pointer_cast<qvlInfoPanel>(viewer->findUIGroup("infos"));
    const std::shared_ptr<qvlUIObjectComboBox> combo = panel ? panel->sourceProfilesCombo() : nullptr;
    if (!combo) return;
    // A panel built again keeps the helper (and an upload under way) but
    // serves the new group.
    if (!myHelper) {
        // The helper holds no viewer: the viewer holds the helper.
        myHelper = std::make_shared<profilesUploadHelper>(nullptr, panel->getLayerMaster(), panel, kComboId);
        // The hook captures a weak reference to the viewer and not this part, so it neither keeps
        // the viewer alive nor depends on the part's lifetime.
        myHelper->setRefreshHook([weak = myViewer](profilesUploadHelper& helper) { uploadFinished(weak, helper); });
    }
    myHelper->setRootGroup(panel);
    // Replaces the helper's list with the session's. Profiles uploaded earlier are still in it
    // because uploadFinished added them there.
    myHelper->setProfiles(sessionProfiles(*viewer));
    myHelper->fillProfileCombo(combo, currentSourceProfile(*viewer), 20, false);
    viewer->infoHelper = myHelper;
}

// Claims two actions, the chooser row and the next queued file; false leaves the action to other
// handlers. Before the panel has been built there is no helper and nothing is claimed.
bool ProfilesInfoPart::infoAction(const std::string& name, const Args& args)
{
    if (!myHelper) return false;
    if (name == "uploadNextProfile") {
        // The helper's next file, posted on the viewer's master.
        if (myHelper->isUploadQueueEmpty()) return false;
        myHelper->uploadNextProfile();
        return true;
    }
    if (name != std::string(kComboId) + ".changedTo" || args.empty() || args.front() != kChooseRow) return false;
    std::vector<std::string> files;
    myHelper->chooseProfileFiles(files, true);
    if (files.empty()) {
        // Cancelled: the combo shows the image's profile again.
        if (const std::shared_ptr<qvlViewer> viewer = myViewer.lock()) {
            const auto panel = std::dynamic_pointer_cast<qvlInfoPanel>(viewer->findUIGroup("infos"));
            if (const auto combo = panel ? panel->sourceProfilesCombo() : nullptr)
                myHelper->fillProfileCombo(combo, currentSourceProfile(*viewer), 20, false);
        }
        return true;
    }
    myHelper->uploadNextProfile();
    return true;
}

void ProfilesInfoPart::releaseInfoHelper()
{
    // Others may still hold the helper, so the hook is cleared before the references go; a late
    // refresh then cannot reach the viewer through it.
    if (myHelper) myHelper->setRefreshHook({});
    myHelper.reset();
    if (const std::shared_ptr<qvlViewer> viewer = myViewer.lock()) viewer->infoHelper.reset();
}

void registerProfilesInfoPart()
{
    registerViewerFeature("widgets", [](qvlViewer& viewer) {
        auto part = std::make_shared<ProfilesInfoPart>(viewer.weakViewer());
        // The one object is given twice because it implements both the features port and the
        // panels port.
        return ViewerFeaturePart{part, part};
    });
}

} // namespace orvane
