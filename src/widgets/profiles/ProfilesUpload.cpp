// The profiles widget's upload series: the file choice, one upload after the
// other with its label and progress, the new records and their company.

#include <algorithm>
#include <functional>

#include "documents/DownloadQueue.h"
#include "foundation/Path.h"
#include "markup/ListActions.h"
#include "markup/UIGroup.h"
#include "ui/layers/CurrentMaster.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ListView.h"
#include "ui/renders/ProgressBar.h"
#include "widgets/ListWidgetMarkup.h"
#include "widgets/profiles/ProfilesListWidget.h"

namespace orvane {

namespace {

// The upload's answers come on the main loop. What they change is the
// widget's UI, or for the information panel's helper the viewer's panel and
// record: its master's UI thread runs them, at once when that is the caller.
void onWidgetUIThread(const UploadOwner& owner, std::function<void(profilesListWidget&)> task)
{
    // The cast goes back to floatingWidget first, the type uploadNextProfile passes, because only
    // from there can the dynamic cast look for the profiles widget.
    const auto widget =
        std::dynamic_pointer_cast<profilesListWidget>(std::static_pointer_cast<floatingWidget>(owner));
    // A null owner or another kind of widget ends here, and the answer is dropped.
    if (!widget) return;
    const std::shared_ptr<qvlLayerMaster> master = widget->getLayerMaster();
    if (!master) {
        task(*widget);
        return;
    }
    // Held weakly: a queue that is never run keeps no widget alive.
    master->runOnUIThread([weak = std::weak_ptr<profilesListWidget>(widget), task = std::move(task)] {
        // A widget destroyed between the queueing and the run gives a null lock, and its change is
        // dropped with it.
        if (const std::shared_ptr<profilesListWidget> live = weak.lock()) task(*live);
    });
}

} // namespace

void profilesListWidget::chooseProfileFiles(std::vector<std::string>& out, bool singleFile)
{
    // The choice replaces whatever was still queued. After a cancel the queue and uploadTotal are
    // empty and 0, and uploadNextProfile then only disables the cancel button.
    uploadQueue = chooseFiles("Choose Profile", "icc", !singleFile);
    uploadCount = 0;
    currentUploadId = 0;
    currentUploadPath.clear();
    uploadLabel.clear();
    uploadTotal = std::int32_t(uploadQueue.size());
    setUploadCancelEnabled(true);
    uploadedProfileIds.clear();
    out = uploadQueue;
}

void profilesListWidget::uploadNextProfile()
{
    // This stands before the empty check, so a call with nothing queued lifts the suspension too.
    theDownloadQueue().setSuspended(false);
    if (uploadQueue.empty()) {
        setUploadCancelEnabled(false);
        return;
    }
    // A copy, not a reference: the erase below destroys the queue's front element while the path
    // is still needed.
    const std::string path = uploadQueue.front();
    uploadLabel = myPath(path).baseName();
    ++uploadCount;
    // The second of three files gets " (2 Of 3)" after its name; a single file shows its name
    // alone.
    if (uploadTotal > 1)
        uploadLabel += " (" + std::to_string(uploadCount) + " Of " + std::to_string(uploadTotal) + ")";
    // The file leaves the queue when its upload starts, so an empty queue in uploadEnded means
    // that the last one has finished.
    uploadQueue.erase(uploadQueue.begin());
    const std::shared_ptr<floatingWidget> self = weak_from_this().lock();
    (void)startProfileUpload(path, &profilesListWidget::onProfileUploaded, &profilesListWidget::onProfileUploadProgress,
                             self);
}

void profilesListWidget::onProfileUploadProgress(const UploadOwner& owner, int percent)
{
    // The label is read when the task runs, not when the progress arrives.
    onWidgetUIThread(owner, [percent](profilesListWidget& widget) { widget.setUploadProgress(percent, widget.uploadLabel); });
}

void profilesListWidget::setUploadProgress(int percent, const std::string& text)
{
    if (showListUploadProgress(profileList().get(), percent, text)) invalidateWindow();
}

void profilesListWidget::onProfileUploaded(const UploadOwner& owner, const std::string& path, int profileId,
                                           const std::string& fingerprint)
{
    // The strings are captured by value because the task may run after the caller's references
    // have ended.
    onWidgetUIThread(owner, [path, profileId, fingerprint](profilesListWidget& widget) {
        widget.uploadEnded(path, profileId, fingerprint);
    });
}

void profilesListWidget::uploadEnded(const std::string& path, int profileId, const std::string& fingerprint)
{
    // The record has to be there before refreshList, which builds the rows from the records.
    addUploadedProfile(path, profileId, fingerprint);
    lockPainting("onProfileUploaded");
    refreshList();
    unlockPainting("onProfileUploaded");
    if (isUploadQueueEmpty()) {
        setUploadCancelEnabled(false);
        setCurrentLayerMaster(layerMaster);
        uiActions lists;
        if (rootGroup) lists.saveListOrder(rootGroup, profilesListId);
        assignUploadedProfilesToCompany();
        return;
    }
    // The next upload starts from a delayed action, after this one has been dealt with, rather
    // than by a nested call.
    if (layerMaster) layerMaster->addDelayedAction("uploadNextProfile()");
    invalidateWindow();
}

bool profilesListWidget::addUploadedProfile(const std::string& path, int profileId, const std::string& fingerprint)
{
    // Set before the duplicate check, so a profile already in the list still becomes the current
    // upload.
    currentUploadId = profileId;
    currentUploadPath = path;
    // A known id adds no second record and stays out of uploadedProfileIds, hence out of the
    // assignment after the series.
    if (findProfile(profileId)) return true;
    ProofProfile profile;
    profile.Name = myPath(path).baseName();
    profile.ProfileID = profileId;
    profile.Fingerprint = fingerprint;
    // With company 7 selected the new record starts with {7}; for 0 or -1 its companies keep their
    // default.
    if (selectedCompanyId >= 1) profile.companies = {selectedCompanyId};
    profiles.push_back(profile);
    uploadedProfileIds.push_back(profileId);
    return true;
}

void profilesListWidget::assignUploadedProfilesToCompany()
{
    // Nothing is assigned without a company: "All Profiles" (0) or none chosen (-1).
    if (selectedCompanyId <= 0) return;
    std::string ids;
    for (int id : uploadedProfileIds) {
        // The comma goes before each id but the first: 4, 9 and 12 give "4,9,12".
        if (!ids.empty()) ids += ",";
        ids += std::to_string(id);
    }
    callS_APIAssignProfiles2Company(ids);
}

void profilesListWidget::setUploadCancelEnabled(bool enabled)
{
    if (!rootGroup) return;
    if (const auto button = rootGroup->getObject("cancelProfileUpload")) button->setEnabled(enabled);
}

} // namespace orvane
