/*
 * Fills in, queries and refreshes the record of an open proof session. The white point texts, the
 * calibration target and the white point switch all go through getViewBoothCode and fall back to
 * illuminantCode when the booth name is not in its table. Methods that take a CallPlace check the
 * calling thread before they change the record. updateFrom compares the open and the fresh record
 * first, then copies fields and swaps lists, so the fresh record ends up with the old images. The
 * free look-ups accept a null session and return pointers the session still owns.
 */
#include "session/ViewerParameters.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "session/detail/Text.h"
#include "session/detail/Xml.h"

namespace orvane {

using namespace session_detail;

std::string IdNameList::getName(int id) const
{
    for (const Entry& entry : myEntries)
        if (entry.id == id) return entry.name;
    return "Unknown";
}

ViewerParameters::ViewerParameters()
{
    // Rights are refused until a permission document has been read: the
    // server still decides, but a session without one shows no functions.
    permissions.init(false);
    // A record never given an instance stays checked against the main loop; setOwner replaces this
    // when the instance has a record owner.
    followOwner(mainLoopRecordOwner());
}

void ViewerParameters::setOwner(const std::shared_ptr<SessionViewerInstance>& instance)
{
    // A weak reference, so the record does not keep its instance alive. With a null instance, or
    // one without a record owner, the thread check stays as it was.
    owner = instance;
    if (instance)
        if (std::shared_ptr<const ThreadOwner> recordOwner = instance->sharedRecordOwner())
            followOwner(std::move(recordOwner));
}

void ViewerParameters::followOwner(std::shared_ptr<const ThreadOwner> recordOwner)
{
    // Gets a copy; the move has to wait for the last use, or the preferences would follow a null
    // owner.
    serverPrefs.followOwner(recordOwner);
    myCheck.follow(std::move(recordOwner));
}

std::string ViewerParameters::getViewBoothCode() const
{
    // Several names share a code. Codes that begin with D50 or D65 carry a white point that other
    // methods read from the first three characters, so a new entry must keep to that form.
    static const std::pair<const char*, const char*> kBooths[] = {
        {"GTI SOFV-1ex", "GTI"},
        {"JUST Color Communicator2", "JCC"},
        {"Florescent Lighting", "JCC"},
        {"JUST Virtual ProofStation", "JVP"},
        {"JUST LED Lighting", "JLD"},
        {"LED Lighting", "JLD"},
        {"JUST LED Lighting D50", "D50_JLD"},
        {"JUST LED Lighting D65", "D65_JLD"},
        {"SmartLightningSystem", "SLS"},
        {"Lumisk D50", "D50_LK"},
        {"Lumisk", "D50_LK"},
        {"QVL Color Lumisk", "D50_LK"},
        {"Lumisk D65", "D65_LK"},
    };
    // The match is exact, including case. An empty result tells the callers to use illuminantCode
    // instead.
    for (const auto& [booth, code] : kBooths)
        if (viewBooth == booth) return code;
    return {};
}

std::string ViewerParameters::getWhitePointName() const
{
    const std::string code = getViewBoothCode();
    // A known booth gives its code and not a plain white point, for example "D50_JLD";
    // fillCalibrationTarget relies on telling the two apart.
    if (!code.empty()) return code;
    switch (illuminantCode) {
    case 6: return "D65";
    case 7: return "5400K";
    default: return "D50";
    }
}

std::string ViewerParameters::getViewBooth() const
{
    // Unlike the code look-up, this returns a booth name the table does not know unchanged.
    // Without a name, an unlisted illuminant gives an empty text, not D50.
    if (!viewBooth.empty()) return viewBooth;
    switch (illuminantCode) {
    case 4: return "D50 (standard proofing)";
    case 6: return "D65 (daylight balanced)";
    case 7: return "5400K";
    default: return {};
    }
}

std::string ViewerParameters::getViewBoothIlluminant() const
{
    const std::string code = getViewBoothCode();
    if (code.empty()) {
        switch (illuminantCode) {
        case 6: return "dStandard: D65";
        case 7: return "kelvin: 5400";
        default: return "dStandard: D50";
        }
    }
    if (code.size() >= 3) {
        // "D65_JLD" is cut to "D65" and gives "dStandard: D65"; a code without a white point, such
        // as "GTI", falls through to "dStandard: GTI".
        const std::string first = code.substr(0, 3);
        debugOutput("VIEWBOOTH illuminant='" + first + "'\n");
        if (first == "D50") return "dStandard: D50";
        if (first == "D65") return "dStandard: D65";
    }
    return "dStandard: " + code;
}

std::string ViewerParameters::getLuminanceTargetText() const
{
    return useMaxLum ? std::string("Max") : std::to_string(lumValue);
}

std::string ViewerParameters::getUserIconURL(const std::string& userName) const
{
    for (const auto& user : users)
        if (user->username == userName) return user->iconURL;
    return "/UsersIcon/default.png";
}

std::string ViewerParameters::getServerBuild() const
{
    const std::size_t at = serverVersion.find("(build ");
    // The marker is seven characters long and the next five are the build: "(build 6A096)" gives
    // "6A096". A version without the marker is returned whole.
    if (serverVersion.size() >= 7 && at != std::string::npos) return serverVersion.substr(at + 7, 5);
    return serverVersion;
}

void ViewerParameters::switchWhitePoint(const std::string& whitePoint, orvane::CallPlace where)
{
    myCheck(where);
    if (whitePoint != "D50" && whitePoint != "D65") return;
    const std::string code = getViewBoothCode();
    if (code.empty()) {
        // No known booth, so the illuminant alone decides; 4 and 6 are the values getViewBooth
        // shows as D50 and D65.
        illuminantCode = whitePoint == "D50" ? 4 : 6;
        return;
    }
    const std::string first = code.substr(0, 3);
    // Booths whose code names no white point, such as "GTI", are left as they are.
    if ((first == "D50" || first == "D65") && viewBooth.size() > 3) {
        const std::string previous = viewBooth;
        // Swaps the last three characters: "Lumisk D50" becomes "Lumisk D65".
        viewBooth = viewBooth.substr(0, viewBooth.size() - 3) + whitePoint;
        // Some names with a D50 code do not end in it: "Lumisk" would turn into "LumD65", which
        // the table lacks, so the old name is put back.
        if (getViewBoothCode().empty()) viewBooth = previous;
    }
}

void ViewerParameters::sortProfiles(orvane::CallPlace where)
{
    myCheck(where);
    // Stable, so profiles whose names differ only in ASCII case keep their relative order.
    std::stable_sort(profiles.begin(), profiles.end(), [](const auto& a, const auto& b) {
        return lowerAscii(a->Name) < lowerAscii(b->Name);
    });
}

void ViewerParameters::fillCalibrationTarget(CalibrationWhiteTarget& target) const
{
    const std::string name = getWhitePointName();
    if (name == "D50") {
        target.setD50();
        return;
    }
    if (name == "D65") {
        target.setD65();
        return;
    }
    // Accepts digits followed by one K: "5400K" passes 5400 on, as leadingInt stops at the letter.
    // The size test keeps a lone "K" out.
    if (name.size() >= 2 && name.back() == 'K' &&
        std::all_of(name.begin(), name.end() - 1, [](char c) { return c >= '0' && c <= '9'; })) {
        target.setTemperature(leadingInt(name));
        return;
    }
    // Reached by booth codes, including those like "D50_LK" that only start with a white point.
    target.setFromBoothIlluminant(name);
}

void ViewerParameters::setSignoffStatus(const std::vector<std::string>& texts, orvane::CallPlace where)
{
    myCheck(where);
    if (texts.empty()) return;
    // The first text is the summary of the whole session, the second lists image ids separated by
    // "|", and the rest are the summaries in the order of those ids.
    xmlSignoffStatus = texts[0];
    // Also keeps the unsigned size() - 2 in the loop from wrapping round to a huge bound.
    if (texts.size() < 2) return;
    const std::vector<std::string> ids = splitString(texts[1], '|');
    // Stops at the shorter of the two lists: with ids "12|15" and a single summary, only image 12
    // is updated.
    for (std::size_t k = 0; k < ids.size() && k < texts.size() - 2; ++k) {
        const int id = leadingInt(ids[k]);
        if (ProofImage* image = findProofImageById(this, id)) image->xmlSignoffStatus = texts[k + 2];
        else std::fprintf(stderr, "signoff status: proof image not found:%d\n", id);
    }
}

std::string serverHostOf(const std::string& url)
{
    std::size_t start = url.find("://");
    // An address without a scheme is read from its first character.
    start = start == std::string::npos ? 0 : start + 3;
    std::size_t end = url.find_first_of("/?#\\", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The last "@" counts, because the user part before it may contain one itself.
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    std::string host;
    for (char c : authority) {
        // Neither slash nor backslash passes, so the result cannot hold a path separator. Colon
        // and brackets stay for ports and IPv6 hosts.
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '-' || c == ':' || c == '[' || c == ']';
        if (keep) host += c;
    }
    // ".." alone would still name a parent folder.
    if (host.find_first_not_of('.') == std::string::npos) host.clear();
    return host;
}

void ViewerParameters::setServerAddress(const std::string& url, orvane::CallPlace where)
{
    myCheck(where);
    serverURL = url;
    serverHost = serverHostOf(url);
    // Only the folder name loses colons and brackets: host "box:81" gives the folder "box_81/",
    // while serverHost keeps its port.
    std::string folder = serverHost;
    for (char& c : folder)
        if (c == ':' || c == '[' || c == ']') c = '_';
    tempFolder = getTempFolder(folder.empty() ? std::string() : folder + "/");
}

RefreshResult updateFrom(ViewerParameters& current, ViewerParameters& refreshed, orvane::CallPlace where)
{
    current.checkOwner(where);
    refreshed.checkOwner(where);
    std::fprintf(stderr, "***updateFrom\n");
    // The comparisons must be done before anything is copied or swapped, while both records still
    // hold their own data.
    RefreshResult result;
    for (const auto& image : current.images)
        if (!findProofImageById(&refreshed, image->proofImageID)) result.removedImageIDs.push_back(image->proofImageID);
    // The size test catches added images, the id search removed ones. Going from ids 1 and 2 to
    // ids 2 and 3 keeps the size but still counts, since 1 is gone.
    result.imagesChanged = !result.removedImageIDs.empty() || current.images.size() != refreshed.images.size();
    // Comparing sizes first keeps the index in the loop below valid for both lists. Fingerprints
    // are compared by position, so a changed order counts as a change.
    result.profilesChanged = current.profiles.size() != refreshed.profiles.size();
    for (std::size_t i = 0; !result.profilesChanged && i < current.profiles.size(); ++i)
        result.profilesChanged = current.profiles[i]->Fingerprint != refreshed.profiles[i]->Fingerprint;

    // Fields not assigned or swapped below, such as securityTicket, magnification and permissions,
    // keep the open session's values; a new field needs a line here to be refreshed.
    current.language = refreshed.language;
    current.dateFormat = refreshed.dateFormat;
    current.viewerOption = refreshed.viewerOption;
    current.requireCalibration = refreshed.requireCalibration;
    current.inkCoverage = refreshed.inkCoverage;
    current.viewBooth = refreshed.viewBooth;
    current.created = refreshed.created;
    current.dueDate = refreshed.dueDate;
    current.xmlSignoffStatus = refreshed.xmlSignoffStatus;
    current.illuminantCode = refreshed.illuminantCode;
    current.useMaxLum = refreshed.useMaxLum;
    current.lumValue = refreshed.lumValue;
    current.contentOnly = refreshed.contentOnly;
    current.proofName = refreshed.proofName;

    // The old images now belong to `refreshed` and die with it, so pointers obtained earlier from
    // getProofImage must be looked up again.
    current.images.swap(refreshed.images);
    current.profiles.swap(refreshed.profiles);
    current.users.swap(refreshed.users);
    current.serverPrefs.swap(refreshed.serverPrefs, where);
    // The print processes are rebuilt in place instead: the curve editor
    // holds a PrintProcess* into the list.
    current.serverPrefs.printProcesses.swap(refreshed.serverPrefs.printProcesses, where);
    // By now the second swap has given `current` its own list back, and the new one is taken out
    // of `refreshed`.
    current.serverPrefs.printProcesses.replaceKeepingEntries(std::move(refreshed.serverPrefs.printProcesses), where);
    // Needed because the swapped-in profiles come in the order of the fresh record.
    current.sortProfiles(where);
    std::fprintf(stderr, "done with updateFrom\n");
    return result;
}

namespace {

// The attributes the reader takes from an image element.
auto describedAttributes(const ProofImage& i)
{
    // Ties references, so comparing two images copies nothing, but the tuple must not outlive its
    // image. An attribute left out here goes unnoticed by changedImageIDs.
    return std::tie(i.imageID, i.proofImageID, i.parentFileID, i.parentFileVersion, i.name, i.description,
                    i.imageLocation, i.width, i.height, i.dpi, i.samplesPerPixel, i.numChannels, i.bitsPerChannel,
                    i.pageNumber, i.totalPages, i.locked, i.srcProfID, i.customProfID, i.simProfID, i.folderID,
                    i.isClone, i.renderingIntent, i.printProcesses, i.paperColorName, i.paperColorData,
                    i.hiddenChannels, i.opaqueChannels, i.fxChannels, i.requiresSignoff, i.xmlSignoffStatus,
                    i.viewedBy, i.outputIntent);
}

} // namespace

// Images that only one record holds are skipped. updateFrom exchanges the image lists, so a call
// after it would have to swap the arguments.
std::vector<std::int32_t> changedImageIDs(const ViewerParameters& before, const ViewerParameters& after)
{
    std::vector<std::int32_t> changed;
    for (const auto& image : after.images)
        if (const ProofImage* old = findProofImageById(&before, image->proofImageID))
            if (describedAttributes(*old) != describedAttributes(*image)) changed.push_back(image->proofImageID);
    return changed;
}

int getProofImageCount(const ViewerParameters* session)
{
    return session ? int(session->images.size()) : 0;
}

ProofImage* getProofImage(const ViewerParameters* session, int index)
{
    // The negative test must precede the cast, which would turn -1 into a huge index.
    if (!session || index < 0 || std::size_t(index) >= session->images.size()) return nullptr;
    return session->images[std::size_t(index)].get();
}

int findProofImageIndex(const ViewerParameters* session, std::int32_t proofImageID)
{
    if (!session) return 0;
    for (std::size_t i = 0; i < session->images.size(); ++i)
        if (session->images[i]->proofImageID == proofImageID) return int(i);
    // A caller that must know whether the image exists needs findProofImageById, since 0 also
    // stands for a match in first place.
    return 0;
}

ProofImage* findProofImageById(const ViewerParameters* session, std::int32_t proofImageID)
{
    if (!session) return nullptr;
    for (const auto& image : session->images)
        if (image->proofImageID == proofImageID) return image.get();
    return nullptr;
}

ProofProfile* findProfile(const ViewerParameters* session, std::int32_t profileID)
{
    // 0 is the default ProfileID, so without this test a search for 0 would find a profile that
    // was never given an id.
    if (!session || profileID <= 0) return nullptr;
    for (const auto& profile : session->profiles)
        if (profile->ProfileID == profileID) return profile.get();
    return nullptr;
}

void deleteProofImages(ViewerParameters* session, orvane::CallPlace where)
{
    if (!session) return;
    session->checkOwner(where);
    // Destroys the images, which leaves pointers to them dangling; the rest of the session stays.
    session->images.clear();
}

} // namespace orvane
