/*
 * Checks how a rights document turns into the flags and zoom limit of RolePermissions. Rights
 * start out refused, a readable document replaces the whole set, and an unreadable one leaves the
 * set as it was.
 */
#include <gtest/gtest.h>

#include "foundation/Logger.h"
#include "session/RolePermissions.h"
#include "session/ViewerParameters.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

TEST(RolePermissions, refusedUntilADocumentIsRead)
{
    ViewerParameters session;
    for (std::size_t i = 0; i < RolePermissions::kRightCount; ++i) EXPECT_FALSE(session.permissions.right(i)) << i;
    EXPECT_EQ(session.permissions.maxImageZoom, 550);
    // Pins the first name and index 53, so a right inserted between them would show up here.
    EXPECT_STREQ(RolePermissions::rightName(0), "KalmeroMode");
    EXPECT_STREQ(RolePermissions::rightName(53), "CanUseFx");
}

TEST(RolePermissions, documentGrantsExactlyWhatItSays)
{
    RolePermissions rights;
    // Everything is granted first, so each right found false below was taken away by the parse and
    // not merely left unset.
    rights.init(true);
    // Only "true" and "1" grant a right; "yes", "TRUE" and a missing value refuse it.
    // CanEditSourceProfile lands in sourceProfileRight, and spareRight cannot be granted by the
    // document.
    ASSERT_TRUE(parseRolePermissions(rights, "<r><CanOpenFiles value='true'/><CanAddFiles value='1'/>"
                                             "<CanDeleteFiles value='yes'/><CanApproveFiles value='TRUE'/>"
                                             "<CanSendEmail/><CanEditSourceProfile value='true'/>"
                                             "<CanLimitMagnification value='1'/><spareRight value='true'/>"
                                             "<CanEditProof value='true'/><CanEditProof value='false'/></r>"));
    EXPECT_TRUE(rights.CanOpenFiles);
    EXPECT_TRUE(rights.CanAddFiles);
    EXPECT_FALSE(rights.CanDeleteFiles);
    EXPECT_FALSE(rights.CanApproveFiles);
    EXPECT_FALSE(rights.CanSendEmail);
    EXPECT_TRUE(rights.sourceProfileRight);
    EXPECT_TRUE(rights.CanLimitMagnification);
    // The limit is switched on without a maxImageZoom, so the default of 550 stays.
    EXPECT_EQ(rights.maxImageZoom, 550);
    EXPECT_FALSE(rights.spareRight);
    EXPECT_FALSE(rights.CanEditProof);   // the later element wins
    EXPECT_FALSE(rights.CanUseFx);

    ASSERT_TRUE(parseRolePermissions(rights, "<r><CanLimitMagnification value='true' maxImageZoom='800'/></r>"));
    EXPECT_EQ(rights.maxImageZoom, 800);
    EXPECT_FALSE(rights.CanOpenFiles);   // a second document replaces the first whole
    ASSERT_TRUE(parseRolePermissions(rights, "<r/>"));
    EXPECT_EQ(rights.maxImageZoom, 550);
}

TEST(RolePermissions, unparsableLeavesRightsAndUnknownNamesAreLogged)
{
    RolePermissions rights;
    rights.init(true);
    EXPECT_FALSE(parseRolePermissions(rights, ""));
    EXPECT_FALSE(parseRolePermissions(rights, "not xml at all"));
    EXPECT_TRUE(rights.CanOpenFiles);

    // Names are matched with case. The document still parses and replaces the set, so the misspelt
    // right ends up refused and its name goes to the log.
    ASSERT_TRUE(parseRolePermissions(rights, "<r><canopenfiles value='true'/></r>"));
    EXPECT_FALSE(rights.CanOpenFiles);
    const std::string log = test::readFile(getLogFolder() + "errors.log");
    EXPECT_NE(log.find("Unknown permission: canopenfiles"), std::string::npos) << log;
}

} // namespace
} // namespace orvane
