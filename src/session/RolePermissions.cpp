/*
 * Answers name and position lookups, the bulk reset and the document parser from one constant
 * table that pairs element names with the bool fields of RolePermissions. Lookup by name and
 * lookup by position end in the same table row. The parser fills a scratch object through
 * findReadable and copies it over the caller's only after the whole document has been walked.
 */
#include "session/RolePermissions.h"

#include "foundation/Logger.h"
#include "session/detail/Xml.h"

namespace orvane {

using namespace session_detail;

namespace {

// The member pointer names a field, not an object, so one constant table serves every
// RolePermissions through this->*entry.member.
struct RightEntry {
    const char* name;
    bool RolePermissions::*member;
    // False hides the row from findReadable, so a document element of that name counts as unknown;
    // find, init and the position lookups still see it.
    bool readFromDocument = true;
};

// The element names are the whole vocabulary of the permission document.
constexpr RightEntry kRights[] = {
    {"KalmeroMode", &RolePermissions::KalmeroMode},
    {"CanAdministerAccount", &RolePermissions::CanAdministerAccount},
    {"CanOpenFiles", &RolePermissions::CanOpenFiles},
    {"CanAddFiles", &RolePermissions::CanAddFiles},
    {"CanDeleteFiles", &RolePermissions::CanDeleteFiles},
    {"CanApproveFiles", &RolePermissions::CanApproveFiles},
    {"CanDownloadFiles", &RolePermissions::CanDownloadFiles},
    {"CanSendEmail", &RolePermissions::CanSendEmail},
    {"CanEditProof", &RolePermissions::CanEditProof},
    {"CanDeleteProof", &RolePermissions::CanDeleteProof},
    {"CanEditOtherUserProof", &RolePermissions::CanEditOtherUserProof},
    {"CanDeleteOtherUserProof", &RolePermissions::CanDeleteOtherUserProof},
    {"CanAddViewer", &RolePermissions::CanAddViewer},
    {"CanDeleteViewer", &RolePermissions::CanDeleteViewer},
    {"CanEditViewer", &RolePermissions::CanEditViewer},
    {"CanCompareFile", &RolePermissions::CanCompareFile},
    {"CanViewFileDetails", &RolePermissions::CanViewFileDetails},
    {"CanViewGamutWarning", &RolePermissions::CanViewGamutWarning},
    {"CanViewTICWarning", &RolePermissions::CanViewTICWarning},
    {"CanViewFileChannels", &RolePermissions::CanViewFileChannels},
    {"CanCalibrateMonitor", &RolePermissions::CanCalibrateMonitor},
    {"CanConnectViewbooth", &RolePermissions::CanConnectViewbooth},
    {"CanBypassCalibration", &RolePermissions::CanBypassCalibration},
    {"sourceProfileRight", &RolePermissions::sourceProfileRight, false},
    {"CanEditTICLimit", &RolePermissions::CanEditTICLimit},
    {"CanEditCalibrationTarget", &RolePermissions::CanEditCalibrationTarget},
    {"CanEditSourceProfile", &RolePermissions::CanEditSourceProfile},
    {"CanAssignSimProfile", &RolePermissions::CanAssignSimProfile},
    {"CanAddProofNote", &RolePermissions::CanAddProofNote},
    {"CanEditProofNote", &RolePermissions::CanEditProofNote},
    {"CanDeleteProofNote", &RolePermissions::CanDeleteProofNote},
    {"CanAddFileNote", &RolePermissions::CanAddFileNote},
    {"CanEditFileNote", &RolePermissions::CanEditFileNote},
    {"CanDeleteFileNote", &RolePermissions::CanDeleteFileNote},
    {"CanViewOtherUserNote", &RolePermissions::CanViewOtherUserNote},
    {"CanEditOtherUserNote", &RolePermissions::CanEditOtherUserNote},
    {"CanReturnToProofList", &RolePermissions::CanReturnToProofList},
    {"CanReturnToHome", &RolePermissions::CanReturnToHome},
    {"CanDeleteOtherUserNote", &RolePermissions::CanDeleteOtherUserNote},
    {"CanViewOtherUserApprovals", &RolePermissions::CanViewOtherUserApprovals},
    {"CanViewCustomFields", &RolePermissions::CanViewCustomFields},
    {"CanViewReports", &RolePermissions::CanViewReports},
    {"CanViewNoteID", &RolePermissions::CanViewNoteID},
    {"CanIgnoreSourceProfile", &RolePermissions::CanIgnoreSourceProfile},
    {"CanPrintReports", &RolePermissions::CanPrintReports},
    {"CanAddColorLibraries", &RolePermissions::CanAddColorLibraries},
    {"CanDeleteColorLibraries", &RolePermissions::CanDeleteColorLibraries},
    {"CanMakePrivateFileNote", &RolePermissions::CanMakePrivateFileNote},
    {"CanEditFileDetails", &RolePermissions::CanEditFileDetails},
    {"CanSignoffAllFiles", &RolePermissions::CanSignoffAllFiles},
    {"spareRight", &RolePermissions::spareRight, false},
    {"CanBypassPasswordForSignoff", &RolePermissions::CanBypassPasswordForSignoff},
    {"CanLimitMagnification", &RolePermissions::CanLimitMagnification},
    {"CanUseFx", &RolePermissions::CanUseFx}};
// rightName and right test a position against kRightCount and then index the table, so a larger
// count would let them read past its end. A new right needs its field, its row and a higher count;
// a row put in the middle shifts the positions after it.
static_assert(sizeof kRights / sizeof kRights[0] == RolePermissions::kRightCount);

} // namespace

void RolePermissions::init(bool value)
{
    for (const RightEntry& entry : kRights) this->*entry.member = value;
    maxImageZoom = 550;
}

// The result points into this object: writing through it changes the right, and it must not
// outlive the object.
bool* RolePermissions::find(const std::string& name)
{
    for (const RightEntry& entry : kRights)
        if (name == entry.name) return &(this->*entry.member);
    return nullptr;
}

bool* RolePermissions::findReadable(const std::string& name)
{
    for (const RightEntry& entry : kRights)
        if (entry.readFromDocument && name == entry.name) return &(this->*entry.member);
    return nullptr;
}

const char* RolePermissions::rightName(std::size_t position)
{
    // Position 53 gives the last row's name; 54 and above give an empty text, not null.
    return position < kRightCount ? kRights[position].name : "";
}

bool RolePermissions::right(std::size_t position) const
{
    return position < kRightCount && this->*kRights[position].member;
}

bool parseRolePermissions(RolePermissions& permissions, const std::string& text)
{
    XmlDocHandle doc = parseXml(text);
    if (!doc) return false;
    // A scratch object, so rights the caller held before do not survive when the new document
    // leaves them out.
    RolePermissions read;
    read.init(false);
    for (xmlNode* node = rootOf(doc)->children; node; node = node->next) {
        // Only the root's direct children are walked, and the white space between them arrives as
        // text nodes.
        if (node->type != XML_ELEMENT_NODE) continue;
        const std::string name = reinterpret_cast<const char*>(node->name);
        bool* right = read.findReadable(name);
        if (!right) {
            // An unknown name is logged and skipped without failing the parse, so the rights after
            // it still count.
            logToFile("errors.log", "Unknown permission: %s\n", name.c_str());
            continue;
        }
        *right = boolAttribute(node, "value", false);
        // The limit is a second attribute of this element, read even when the right itself is
        // false. Without the element, the 550 from init stays.
        if (name == "CanLimitMagnification") read.maxImageZoom = intAttribute(node, "maxImageZoom", 550);
    }
    // Set after the loop, so the result does not depend on where CanEditSourceProfile stands in
    // the document.
    read.sourceProfileRight = read.CanEditSourceProfile;
    permissions = read;
    return true;
}

} // namespace orvane
