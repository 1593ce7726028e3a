#pragma once

// The information panel's upload helper: after the panel is built, its
// source-profile combo lists the session's profiles through a
// profilesUploadHelper, which adds "[Choose Profile...]"; choosing that row
// uploads one ICC file to the proof server and selects the new profile.
//
// Ownership: one part per viewer, holding the viewer weakly and the helper
// until the viewer lets it go. Threads: the viewer's UI thread, which owns
// the panel and the viewer's record; the upload's answers reach the helper
// there (ProfilesListWidget.h).

#include <memory>
#include <string>

#include "viewer/ViewerFeatures.h"
#include "viewer/ViewerSeams.h"

namespace orvane {

class qvlViewer;
class profilesUploadHelper;

class ProfilesInfoPart : public ViewerFeaturesPort, public ViewerPanelsPort {
public:
    explicit ProfilesInfoPart(std::weak_ptr<qvlViewer> viewer) : myViewer(std::move(viewer)) {}

    void buildPanel(const std::string& name) override;
    bool infoAction(const std::string& name, const Args& args) override;
    void releaseInfoHelper() override;

    std::shared_ptr<profilesUploadHelper> helper() const { return myHelper; }

private:
    void attachHelper();

    std::weak_ptr<qvlViewer> myViewer;
    std::shared_ptr<profilesUploadHelper> myHelper;
};

/// Puts the part into every viewer made from now on.
void registerProfilesInfoPart();

} // namespace orvane
