#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CallPlace.h"
#include "session/ProofImage.h"
#include "session/RecordCheck.h"
#include "session/RolePermissions.h"
#include "session/ServerPrefs.h"
#include "session/SessionServices.h"

namespace orvane {

struct ProofUser {
    std::string username;
    std::string iconURL;
};

struct ProofProfile {
    std::string Name;
    std::string Fingerprint;
    std::int32_t ProfileID = 0;
    bool Favorite = false;
    bool defaultCMYK = false;
    bool defaultRGB = false;
    std::vector<int> companies;
};

/// Folders and the like: {id, name} in reading order.
class IdNameList {
public:
    struct Entry {
        int id = 0;
        std::string name;
    };
    void add(int id, const std::string& name) { myEntries.push_back({id, name}); }
    void clear() { myEntries.clear(); }
    const std::vector<Entry>& entries() const { return myEntries; }
    /// The first entry's name for `id`, else "Unknown".
    std::string getName(int id) const;

private:
    std::vector<Entry> myEntries;
};

/// What a calibration run is told about the proof's white point.
class CalibrationWhiteTarget {
public:
    virtual ~CalibrationWhiteTarget() = default;
    virtual void setD50() = 0;
    virtual void setD65() = 0;
    virtual void setTemperature(int kelvin) = 0;
    virtual void setFromBoothIlluminant(const std::string& name) = 0;
};

/// What a refresh changed.
struct RefreshResult {
    bool imagesChanged = false;
    bool profilesChanged = false;
    std::vector<std::int32_t> removedImageIDs;
};

/// One open proof session as the desktop viewer sees it. Built whole by the
/// reader on the thread that starts the viewer, then read by the viewer.
/// The user's password is never kept, and every right starts refused.
///
/// Threads: the record, its preferences and their print processes are one
/// thread's (RecordCheck.h): made for an instance (setOwner), its viewer's
/// record owner's (qvlViewerInstance::recordOwner: the main loop while it
/// parses a start, the viewer thread once it runs the proof), else the main
/// loop's. The mutators below check it; the fields are reached through the
/// viewer's checked accessors.
class ViewerParameters {
public:
    ViewerParameters();
    ViewerParameters(const ViewerParameters&) = delete;
    ViewerParameters& operator=(const ViewerParameters&) = delete;

    /// The record is `instance`'s: `owner` names it, and the record, its
    /// preferences and their print processes check against its record
    /// owner. On the thread that makes the record, before another sees it.
    void setOwner(const std::shared_ptr<SessionViewerInstance>& instance);
    /// Checks against `owner` (none: nothing), with the parts.
    void followOwner(std::shared_ptr<const ThreadOwner> recordOwner);
    /// Reports a call from a thread other than the record's owner.
    void checkOwner(orvane::CallPlace where = orvane::CallPlace::current()) const { myCheck(where); }

    std::string getViewBoothCode() const;
    std::string getWhitePointName() const;
    std::string getViewBooth() const;
    std::string getViewBoothIlluminant() const;
    int getLuminanceTarget() const { return useMaxLum ? -1 : lumValue; }
    std::string getLuminanceTargetText() const;
    std::string getUserIconURL(const std::string& userName) const;
    std::string getBoothConnection() const { return boothConnection; }
    std::string getServerBuild() const;
    void switchWhitePoint(const std::string& whitePoint,
                          orvane::CallPlace where = orvane::CallPlace::current());
    void sortProfiles(orvane::CallPlace where = orvane::CallPlace::current());
    void fillCalibrationTarget(CalibrationWhiteTarget& target) const;
    /// Spreads the page's recomputed sign-off summaries over the images.
    void setSignoffStatus(const std::vector<std::string>& texts,
                          orvane::CallPlace where = orvane::CallPlace::current());

    /// The address the viewer was started with: `serverHost` becomes its
    /// host and port only, and `tempFolder` is made from those alone, so no
    /// part of a path in the address reaches the file system.
    void setServerAddress(const std::string& url, orvane::CallPlace where = orvane::CallPlace::current());

    std::weak_ptr<SessionViewerInstance> owner;
    std::string serverVersion = "OV Proof Server 6.0.1 (build 6A096)";
    std::string viewerVersion;
    std::string calibratorVersion = "1B94";
    bool supportsCompanies = false;
    std::string securityTicket;
    std::string serverURL;
    std::string serverHost;
    std::string tempFolder;
    std::int32_t proofID = 0;
    std::int32_t startProofImageID = 0;
    std::string username;
    std::string firstName;
    std::string lastName;
    std::string displayName;
    std::string workgroups;
    std::string companyId;
    std::string companyName;
    std::string role;
    std::string rolePermissions;
    std::string xmlPrefs;
    std::string language = "english";
    std::string dateFormat;
    std::string magnification = "Best Fit";
    std::string imagePosition;
    int viewerOption = 7;
    std::string boothConnection;
    int boothOffset = 0;
    bool requireCalibration = false;
    int inkCoverage = 400;
    std::string viewBooth;
    std::string created;
    std::string dueDate;
    std::string xmlSignoffStatus;
    int illuminantCode = 4;
    bool useMaxLum = false;
    int lumValue = 160;
    bool contentOnly = false;
    std::string proofName;
    std::string proofCompanyId;
    std::vector<std::unique_ptr<ProofImage>> images;
    std::vector<std::unique_ptr<ProofProfile>> profiles;
    std::vector<std::unique_ptr<ProofUser>> users;
    RolePermissions permissions;
    std::string defaultPrintProcess;
    bool usesServerDefaultProcess = false;
    IdNameList folders;
    ServerPrefs serverPrefs;

private:
    RecordCheck myCheck;
};

/// host[:port] of an address (no user, path, query or fragment); characters
/// other than letters, digits, ".", "-", ":", "[" and "]" are dropped.
std::string serverHostOf(const std::string& url);

/// Merges a freshly read session into the open one and tells what changed.
/// On the owner of both.
RefreshResult updateFrom(ViewerParameters& current, ViewerParameters& refreshed,
                         orvane::CallPlace where = orvane::CallPlace::current());
/// The ids, in `after`'s order, of the images both records hold whose
/// attributes from the proof description differ (notes and sign-offs aside).
std::vector<std::int32_t> changedImageIDs(const ViewerParameters& before, const ViewerParameters& after);

// The viewer's look-ups over a session (null: no session).
int getProofImageCount(const ViewerParameters* session);
ProofImage* getProofImage(const ViewerParameters* session, int index);
/// The first image of the id; 0 when there is none (the same as the first image).
int findProofImageIndex(const ViewerParameters* session, std::int32_t proofImageID);
ProofImage* findProofImageById(const ViewerParameters* session, std::int32_t proofImageID);
ProofProfile* findProfile(const ViewerParameters* session, std::int32_t profileID);
void deleteProofImages(ViewerParameters* session, orvane::CallPlace where = orvane::CallPlace::current());

/// Reads an image's fresh notes list into the session; true when the notes
/// of some image changed. Each image element updates its own image. On the
/// session's owner.
bool parseImageNotes(ViewerParameters& session, const std::string& xml,
                     orvane::CallPlace where = orvane::CallPlace::current());

} // namespace orvane
