#include "session/ViewerParmsReader.h"

#include <cstdio>
#include <map>

#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "session/SessionState.h"
#include "session/ServerOperations.h"
#include "session/detail/NoteReading.h"
#include "session/detail/Xml.h"

namespace orvane {

using namespace session_detail;

namespace session_detail {

void readNoteAttributes(const xmlNode* node, qvlProofNoteBase& note)
{
    note.NoteID = intAttribute(node, "NoteID");
    note.ParentNoteID = intAttribute(node, "ParentNoteID");
    note.ObjectID = intAttribute(node, "ObjectID");
    note.noteNumber = intAttribute(node, "noteNumber");
    note.noteType = textAttribute(node, "noteType");
    note.Username = textAttribute(node, "Username");
    note.uid = intAttribute(node, "uid");
    note.firstName = textAttribute(node, "firstName");
    note.lastName = textAttribute(node, "lastName");
    note.createDate = textAttribute(node, "createDate");
    note.modDate = textAttribute(node, "modDate");
    note.markupXML = textAttribute(node, "markupXML");
    note.deleted = intAttribute(node, "deleted") != 0;
    note.pageNumber = intAttribute(node, "pageNumber");
    note.lockObjectForUser = intAttribute(node, "lockObjectForUser") != 0;
    note.fileVersion = intAttribute(node, "fileVersion");
    note.fileName = textAttribute(node, "fileName");
}

} // namespace session_detail

namespace {

const myLogger& profilesLog()
{
    static const myLogger log = [] {
        myLoggerSettings settings;
        settings.name = "ProofProfiles";
        return myLogger(settings);
    }();
    return log;
}

void readCredentials(ViewerParameters& params, const xmlNode* node)
{
    params.serverURL = textAttribute(node, "server");
    params.serverVersion = textAttribute(node, "serverVersion");
    setCurrentServerVersion(params.serverVersion);
    setServerBuildFromVersion(params.serverVersion);
    params.securityTicket = textAttribute(node, "securityTicket");
    setCurrentSecurityTicket(params.securityTicket);
    params.supportsCompanies = boolAttribute(node, "supportsCompanies");
    params.role = textAttribute(node, "role");
    params.workgroups = textAttribute(node, "workgroups");
    params.companyId = textAttribute(node, "companyId");
    params.companyName = textAttribute(node, "companyName");
    params.rolePermissions = textAttribute(node, "rolePermissions");
    params.username = textAttribute(node, "username");
    params.firstName = textAttribute(node, "firstName");
    params.lastName = textAttribute(node, "lastName");
    // The "password" attribute is not taken: nothing in the client needs the
    // user's password, and a copy in memory is one more place to leak it.
    params.xmlPrefs = textAttribute(node, "xmlPrefs");
    setIsServerAdministrator(boolAttribute(node, "isServerAdministrator"));
    setIsCompanyAdministrator(boolAttribute(node, "isCompanyAdministrator"));

    params.displayName = params.firstName;
    if (!params.lastName.empty()) {
        if (!params.displayName.empty()) params.displayName += " ";
        params.displayName += params.lastName;
    }
    if (params.displayName.empty()) params.displayName = params.username;
    if (!params.rolePermissions.empty()) (void)parseRolePermissions(params.permissions, params.rolePermissions);
    parseServerPrefs(params.serverPrefs, textAttribute(node, "serverPrefs"));
}

void readFolders(IdNameList& folders, const std::string& text)
{
    folders.clear();
    for (const std::string& item : splitString(text, '|')) {
        const std::vector<std::string> parts = splitString(item, '=');
        if (parts.size() != 2) continue;
        const int id = leadingInt(parts[0]);
        if (id > 0 && !parts[1].empty()) folders.add(id, parts[1]);
    }
}

void readProof(ViewerParameters& params, const xmlNode* node)
{
    params.proofID = intAttribute(node, "id");
    params.requireCalibration = boolAttribute(node, "requireCalibration");
    params.inkCoverage = intAttribute(node, "inkCoverage", 400);
    params.viewBooth = textAttribute(node, "viewBooth");
    params.created = textAttribute(node, "created");
    params.dueDate = textAttribute(node, "dueDate");
    params.xmlSignoffStatus = textAttribute(node, "xmlSignoffStatus");
    params.illuminantCode = intAttribute(node, "illuminantCode", 4);
    if (params.illuminantCode == -1) params.illuminantCode = 7;
    params.useMaxLum = boolAttribute(node, "useMaxLum");
    params.lumValue = intAttribute(node, "lumValue", 160);
    params.contentOnly = boolAttribute(node, "contentOnly");
    params.proofName = textAttribute(node, "name");
    params.proofCompanyId = textAttribute(node, "companyId");

    std::string process = textAttribute(node, "defaultPrintProcess");
    if (process.empty()) process = "_ServerDefault_";
    params.usesServerDefaultProcess = false;
    if (process == "_ServerDefault_") {
        process = params.serverPrefs.defaultPrintProcess;
        params.usesServerDefaultProcess = true;
    }
    if (process == "Flexo/Inkjet") process = "Flexo/InkJet";
    params.defaultPrintProcess = process;
    readFolders(params.folders, textAttribute(node, "folders"));
}

void readUsers(ViewerParameters& params, const xmlNode* node)
{
    for (xmlNode* child = node->children; child; child = child->next) {
        if (!isElement(child, "user")) continue;
        auto user = std::make_unique<ProofUser>();
        user->username = textAttribute(child, "username");
        user->iconURL = textAttribute(child, "iconURL", "/UsersIcon/default.png");
        params.users.push_back(std::move(user));
    }
}

void readProfilesElement(const xmlNode* element, std::vector<std::unique_ptr<ProofProfile>>& profiles)
{
    std::map<std::string, const ProofProfile*> taken;
    for (xmlNode* child = element->children; child; child = child->next) {
        if (!isElement(child, "profile")) continue;
        auto profile = std::make_unique<ProofProfile>();
        profile->ProfileID = intAttribute(child, "ProfileID");
        profile->Name = textAttribute(child, "Name");
        profile->Fingerprint = textAttribute(child, "Fingerprint");
        profile->Favorite = boolAttribute(child, "Favorite");
        for (const std::string& id : splitString(textAttribute(child, "companies"), ','))
            profile->companies.push_back(leadingInt(id));

        const std::string readName = profile->Name;
        std::string candidate = readName;
        int counter = 2;
        while (true) {
            auto it = taken.find(candidate);
            if (it == taken.end()) {
                profile->Name = candidate;
                taken[candidate] = profile.get();
                profiles.push_back(std::move(profile));
                break;
            }
            if (it->second->Fingerprint == profile->Fingerprint) {
                profilesLog().print("Duplicate profile: %s\n", readName.c_str());
                break;
            }
            const std::string renamed = readName + "#" + std::to_string(counter++);
            profilesLog().print("potential duplicate profile '%s' remnamed to: %s\n", readName.c_str(),
                                renamed.c_str());
            candidate = renamed;
        }
    }
}

int renderingIntentOf(const std::string& text)
{
    if (text == "Relative Colorimetric") return 1;
    if (text == "Absolute Colorimetric") return 3;
    if (text == "Perceptual") return 0;
    return 1;
}

void readImagePrintProcess(ViewerParameters& params, ProofImage& image)
{
    PrintProcessList processes;
    if (image.printProcesses != "null" && !image.printProcesses.empty())
        processes = parsePrintProcesses(image.printProcesses, params.defaultPrintProcess);
    if (processes.empty()) {
        const PrintProcess* found = params.serverPrefs.findPrintProcess(params.defaultPrintProcess);
        if (!found) found = params.serverPrefs.findPrintProcess(params.serverPrefs.defaultPrintProcess);
        if (found) image.printProcess.copyFrom(*found);
        return;
    }
    image.printProcess.copyFrom(processes[0]);
    if (image.printProcess.name == "Offset/Gravure") {
        image.printProcess.curves["All"] = curvePointsToText(defaultCurvePoints());
        image.printProcess.opacities["All"] = 1.0f;
        image.printProcess.isReserved = true;
    }
}

void readImage(ViewerParameters& params, const xmlNode* node)
{
    auto image = std::make_unique<ProofImage>(params.owner);
    image->proofID = params.proofID;
    image->imageID = intAttribute(node, "imageID");
    image->proofImageID = intAttribute(node, "proofImageID");
    image->parentFileID = intAttribute(node, "parentFileID");
    image->parentFileVersion = intAttribute(node, "parentFileVersion");
    image->name = sanitizeName(textAttribute(node, "name"));
    image->description = textAttribute(node, "description");
    image->imageLocation = textAttribute(node, "imageLocation");
    // Pixel sizes of the image file: not scaled by the user-interface scale.
    image->width = intAttribute(node, "width");
    image->height = intAttribute(node, "height");
    image->dpi = intAttribute(node, "dpi");
    image->samplesPerPixel = intAttribute(node, "samplesPerPixel");
    image->numChannels = intAttribute(node, "numChannels");
    image->bitsPerChannel = intAttribute(node, "bitsPerChannel");
    image->pageNumber = intAttribute(node, "pageNumber");
    image->totalPages = intAttribute(node, "totalPages");
    image->locked = boolAttribute(node, "locked");
    image->srcProfID = intAttribute(node, "srcProfID");
    image->customProfID = intAttribute(node, "customProfID");
    image->simProfID = intAttribute(node, "simProfID");
    image->folderID = intAttribute(node, "folderID");
    image->isClone = boolAttribute(node, "isClone");
    image->renderingIntent = renderingIntentOf(textAttribute(node, "renderingIntent"));
    image->printProcesses = textAttribute(node, "printProcesses");
    image->paperColorName = textAttribute(node, "paperColorName");
    image->paperColorData = textAttribute(node, "paperColorData");
    image->hiddenChannels = textAttribute(node, "hiddenChannels");
    image->opaqueChannels = textAttribute(node, "opaqueChannels");
    image->fxChannels = textAttribute(node, "fxChannels");
    image->requiresSignoff = boolAttribute(node, "requiresSignoff");
    image->xmlSignoffStatus = textAttribute(node, "xmlSignoffStatus");
    image->viewedBy = textAttribute(node, "viewedBy");
    image->outputIntent = textAttribute(node, "outputIntent", "n/a");
    readImagePrintProcess(params, *image);

    for (xmlNode* child = node->children; child; child = child->next) {
        if (isElement(child, "notes")) {
            for (xmlNode* item = child->children; item; item = item->next) {
                if (!isElement(item, "note")) continue;
                auto note = std::make_unique<qvlProofNote>();
                readNoteAttributes(item, *note);
                parseFxData(*note);
                image->addNote(std::move(note));
            }
        } else if (isElement(child, "signoffs")) {
            for (xmlNode* item = child->children; item; item = item->next) {
                if (!isElement(item, "signoff")) continue;
                auto signoff = std::make_unique<qvlProofSignoff>();
                readNoteAttributes(item, *signoff);
                signoff->signoffStatus = textAttribute(item, "signoffStatus");
                signoff->isVoid = boolAttribute(item, "void");
                image->addSignoff(std::move(signoff));
            }
        }
    }
    params.images.push_back(std::move(image));
}

void sortImages(std::vector<std::unique_ptr<ProofImage>>& images)
{
    if (images.size() < 2) return;
    std::vector<std::string> keys;
    for (const auto& image : images) keys.push_back(imageSortKey(*image));
    for (std::size_t i = 0; i + 1 < images.size(); ++i) {
        for (std::size_t j = i + 1; j < images.size(); ++j) {
            if (keys[i] > keys[j]) {
                std::swap(images[i], images[j]);
                std::swap(keys[i], keys[j]);
            }
        }
    }
}

void readUserPrefs(ViewerParameters& params, const xmlNode* root)
{
    for (xmlNode* node = root->children; node; node = node->next) {
        if (!isElement(node, "viewer")) continue;
        params.dateFormat = textAttribute(node, "dateFormat");
        params.language = textAttribute(node, "language");
        params.imagePosition = textAttribute(node, "imagePosition");
        // The stored zoom is read and not used: a session opens at best fit.
        (void)textAttribute(node, "magnification");
        params.magnification = "Best Fit";
    }
}

void readLocalSettings(ViewerParameters& params, const xmlNode* root)
{
    for (xmlNode* node = root->children; node; node = node->next) {
        if (isElement(node, "versions")) {
            params.serverVersion = textAttribute(node, "server");
            params.viewerVersion = textAttribute(node, "viewer");
            params.calibratorVersion = textAttribute(node, "calibrator");
        } else if (isElement(node, "local")) {
            params.language = textAttribute(node, "language", "english");
            params.dateFormat = textAttribute(node, "dateFormat");
            loadSessionLanguage(params.language);
        } else if (isElement(node, "viewBooth")) {
            params.boothConnection = textAttribute(node, "connection");
            params.boothOffset = intAttribute(node, "offset");
        } else if (isElement(node, "image")) {
            params.magnification = textAttribute(node, "magnification");
            params.imagePosition = textAttribute(node, "imagePosition");
        }
    }
}

} // namespace

std::string imageSortKey(const ProofImage& image)
{
    const std::string& name = image.name;
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    bool clone = false;
    const std::size_t cloneAt = base.find(" (Clone)");
    if (base.size() >= 8 && cloneAt != std::string::npos) {
        base = base.substr(0, cloneAt);
        clone = true;
    }
    char numbers[40];
    std::snprintf(numbers, sizeof numbers, "_%05d_%05d", image.pageNumber, image.parentFileVersion);
    return base + numbers + (clone ? "C" : "N") + extension;
}

bool parseProofProfiles(const std::string& profilesXml, std::vector<std::unique_ptr<ProofProfile>>& profiles)
{
    if (XmlDocHandle doc = parseXml(profilesXml)) readProfilesElement(rootOf(doc), profiles);
    return true;
}

bool parseProofProfilesOf(const std::string& xml, const char* child, std::vector<std::unique_ptr<ProofProfile>>& profiles)
{
    const XmlDocHandle doc = parseXml(xml);
    if (!doc) return true;
    for (const xmlNode* node = rootOf(doc)->children; node; node = node->next)
        if (isElement(node, child)) {
            readProfilesElement(node, profiles);
            break;
        }
    return true;
}

bool parseViewerParms(ViewerParameters& params, const std::string& viewerXml, const std::string* permissionsXml,
                      const std::string* localXml)
{
    XmlDocHandle doc = parseXml(viewerXml);
    if (!doc) return false;
    debugOutput("***parseViewerParms\n");
    for (xmlNode* node = rootOf(doc)->children; node; node = node->next) {
        if (isElement(node, "credentials")) {
            debugOutput("Parsing creds\n");
            readCredentials(params, node);
        } else if (isElement(node, "proof")) {
            debugOutput("Parsing proof\n");
            readProof(params, node);
        } else if (isElement(node, "users")) {
            debugOutput("Parsing users\n");
            readUsers(params, node);
        } else if (isElement(node, "profiles")) {
            debugOutput("Parsing profiles\n");
            readProfilesElement(node, params.profiles);
        } else if (isElement(node, "images")) {
            debugOutput("Parsing images\n");
            for (xmlNode* child = node->children; child; child = child->next)
                if (isElement(child, "image")) readImage(params, child);
        }
    }
    doc.reset();
    debugOutput("freeing\n");
    sortImages(params.images);
    params.sortProfiles();

    // A damaged preference text costs only the preferences: the permissions
    // and the local settings after it are still applied.
    if (!params.xmlPrefs.empty())
        if (XmlDocHandle prefs = parseXml(params.xmlPrefs)) readUserPrefs(params, rootOf(prefs));
    if (permissionsXml) (void)parseRolePermissions(params.permissions, *permissionsXml);
    if (localXml) {
        XmlDocHandle local = parseXml(*localXml);
        if (!local) return true;
        readLocalSettings(params, rootOf(local));
    }
    debugOutput("LANGUAGE=" + params.language + "\n");
    debugOutput("done with parseViewerParms\n");
    return true;
}

} // namespace orvane
