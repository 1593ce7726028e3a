#pragma once

#include <cstddef>
#include <string>

namespace orvane {

/// The logged-in user's rights inside the system, as the server's role
/// grants them, and the zoom limit. Every right starts refused: a session
/// grants what a permission document it has read says. A plain value.
struct RolePermissions {
    /// Every right to `value`, the zoom limit to 550.
    void init(bool value);
    /// The right of an element name (exact case); null for an unknown name.
    bool* find(const std::string& name);
    /// As find, for the names a permission document may set (not the two
    /// derived rights sourceProfileRight and spareRight).
    bool* findReadable(const std::string& name);
    /// The rights in their fixed order, 0 to 53.
    static constexpr std::size_t kRightCount = 54;
    static const char* rightName(std::size_t position);
    bool right(std::size_t position) const;

    bool KalmeroMode = false;
    bool CanAdministerAccount = false;
    bool CanOpenFiles = false;
    bool CanAddFiles = false;
    bool CanDeleteFiles = false;
    bool CanApproveFiles = false;
    bool CanDownloadFiles = false;
    bool CanSendEmail = false;
    bool CanEditProof = false;
    bool CanDeleteProof = false;
    bool CanEditOtherUserProof = false;
    bool CanDeleteOtherUserProof = false;
    bool CanAddViewer = false;
    bool CanDeleteViewer = false;
    bool CanEditViewer = false;
    bool CanCompareFile = false;
    bool CanViewFileDetails = false;
    bool CanViewGamutWarning = false;
    bool CanViewTICWarning = false;
    bool CanViewFileChannels = false;
    bool CanCalibrateMonitor = false;
    bool CanConnectViewbooth = false;
    bool CanBypassCalibration = false;
    bool sourceProfileRight = false;
    bool CanEditTICLimit = false;
    bool CanEditCalibrationTarget = false;
    bool CanEditSourceProfile = false;
    bool CanAssignSimProfile = false;
    bool CanAddProofNote = false;
    bool CanEditProofNote = false;
    bool CanDeleteProofNote = false;
    bool CanAddFileNote = false;
    bool CanEditFileNote = false;
    bool CanDeleteFileNote = false;
    bool CanViewOtherUserNote = false;
    bool CanEditOtherUserNote = false;
    bool CanReturnToProofList = false;
    bool CanReturnToHome = false;
    bool CanDeleteOtherUserNote = false;
    bool CanViewOtherUserApprovals = false;
    bool CanViewCustomFields = false;
    bool CanViewReports = false;
    bool CanViewNoteID = false;
    bool CanIgnoreSourceProfile = false;
    bool CanPrintReports = false;
    bool CanAddColorLibraries = false;
    bool CanDeleteColorLibraries = false;
    bool CanMakePrivateFileNote = false;
    bool CanEditFileDetails = false;
    bool CanSignoffAllFiles = false;
    bool spareRight = false;
    bool CanBypassPasswordForSignoff = false;
    bool CanLimitMagnification = false;
    bool CanUseFx = false;
    int maxImageZoom = 550;
};

/// Reads a permission document (any root name; each child names a right and
/// carries it in "value"). False, with `permissions` untouched, when the text
/// does not parse; otherwise every right not granted by the document is refused.
bool parseRolePermissions(RolePermissions& permissions, const std::string& text);

} // namespace orvane
