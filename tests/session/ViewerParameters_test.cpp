/*
 * Checks the viewer's parameter record on its own, without XML or a page. The first tests cover
 * answers derived from a few fields: white point, booth, luminance, server build and temporary
 * folder. The refresh tests then merge a freshly loaded record into the current one with
 * updateFrom, which has to keep objects and session values that other code relies on. The last
 * ones cover signoff texts and the look-up functions, including their answers for unknown ids and
 * null.
 */
#include <gtest/gtest.h>

#include "foundation/Folders.h"
#include "session/ViewerParameters.h"

namespace orvane {
namespace {

// Notes each setter call with its argument, so that a test can require exactly one call and see
// which value it carried.
struct RecordingTarget : CalibrationWhiteTarget {
    void setD50() override { calls.push_back("D50"); }
    void setD65() override { calls.push_back("D65"); }
    void setTemperature(int kelvin) override { calls.push_back("K" + std::to_string(kelvin)); }
    void setFromBoothIlluminant(const std::string& name) override { calls.push_back("booth " + name); }
    std::vector<std::string> calls;
};

TEST(ViewerParameters, freshRecordAnswers)
{
    ViewerParameters params;
    EXPECT_EQ(params.getWhitePointName(), "D50");
    EXPECT_EQ(params.getViewBooth(), "D50 (standard proofing)");
    EXPECT_EQ(params.getViewBoothIlluminant(), "dStandard: D50");
    EXPECT_EQ(params.getLuminanceTarget(), 160);
    EXPECT_EQ(params.getLuminanceTargetText(), "160");
    EXPECT_EQ(params.getServerBuild(), "6A096");
    EXPECT_EQ(params.getUserIconURL(""), "/UsersIcon/default.png");
    EXPECT_EQ(IdNameList().getName(1), "Unknown");
    params.useMaxLum = true;
    EXPECT_EQ(params.getLuminanceTarget(), -1);
    EXPECT_EQ(params.getLuminanceTargetText(), "Max");
    // The build is the text after the "(build " marker. Without a closing bracket it runs to the
    // end, and without the marker the whole version text is returned.
    params.serverVersion = "Server (build 7B";
    EXPECT_EQ(params.getServerBuild(), "7B");
    params.serverVersion = "no marker";
    EXPECT_EQ(params.getServerBuild(), "no marker");
}

TEST(ViewerParameters, boothsAndWhitePoints)
{
    struct Row {
        const char* booth;
        int illuminant;
        const char* code;
        const char* whitePoint;
        const char* illuminantText;
        const char* target;
    };
    // With no booth code the illuminant number decides: 6 is D65, 7 is 5400K, and 9, which has no
    // entry of its own, falls back to D50. Booth names match with exact case, so "just led
    // lighting" has no code and its 6 decides. For the D65_LK booth the displayed text shortens
    // the code to D65, while the calibration target still gets the full code.
    const Row rows[] = {
        {"", 6, "", "D65", "dStandard: D65", "D65"},
        {"", 7, "", "5400K", "kelvin: 5400", "K5400"},
        {"", 9, "", "D50", "dStandard: D50", "D50"},
        {"just led lighting", 6, "", "D65", "dStandard: D65", "D65"},
        {"JUST LED Lighting", 4, "JLD", "JLD", "dStandard: JLD", "booth JLD"},
        {"Lumisk D65", 4, "D65_LK", "D65_LK", "dStandard: D65", "booth D65_LK"},
        {"GTI SOFV-1ex", 4, "GTI", "GTI", "dStandard: GTI", "booth GTI"},
        {"Florescent Lighting", 4, "JCC", "JCC", "dStandard: JCC", "booth JCC"},
    };
    for (const Row& row : rows) {
        ViewerParameters params;
        params.viewBooth = row.booth;
        params.illuminantCode = row.illuminant;
        EXPECT_EQ(params.getViewBoothCode(), row.code) << row.booth;
        EXPECT_EQ(params.getWhitePointName(), row.whitePoint) << row.booth;
        EXPECT_EQ(params.getViewBoothIlluminant(), row.illuminantText) << row.booth;
        RecordingTarget target;
        params.fillCalibrationTarget(target);
        EXPECT_EQ(target.calls, std::vector<std::string>{row.target}) << row.booth;
    }
}

TEST(ViewerParameters, switchWhitePoint)
{
    ViewerParameters params;
    // The name is compared with exact case: "d65" does not count as D65, so the code is 4 and not
    // 6.
    params.switchWhitePoint("d65");
    EXPECT_EQ(params.illuminantCode, 4);
    params.switchWhitePoint("D65");
    EXPECT_EQ(params.illuminantCode, 6);
    // When the booth name ends in a white point, that ending is exchanged as well. A name without
    // one, such as the GTI booth below, stays as it is.
    params.viewBooth = "Lumisk D65";
    params.switchWhitePoint("D50");
    EXPECT_EQ(params.viewBooth, "Lumisk D50");
    params.viewBooth = "JUST LED Lighting D50";
    params.switchWhitePoint("D65");
    EXPECT_EQ(params.viewBooth, "JUST LED Lighting D65");
    params.viewBooth = "GTI SOFV-1ex";
    params.switchWhitePoint("D65");
    EXPECT_EQ(params.viewBooth, "GTI SOFV-1ex");
}

TEST(ViewerParameters, temporaryFolderComesFromHostAndPortOnly)
{
    struct Row {
        const char* url;
        const char* host;
    };
    // The host drops scheme, login and path but keeps the port and the brackets of an IPv6
    // address. A host made of dots becomes empty, since the folder name is built from it and ".."
    // would lead out of the temporary folder.
    const Row rows[] = {
        {"https://proof.example:8443/ProofServer/../../etc", "proof.example:8443"},
        {"https://user:pw@host.example/x", "host.example"},
        {"http://../../..", ""},
        {"https://h/..%2f..", "h"},
        {"proof.example", "proof.example"},
        {"https://[::1]:99/", "[::1]:99"},
    };
    for (const Row& row : rows) {
        ViewerParameters params;
        params.setServerAddress(row.url);
        EXPECT_EQ(params.serverHost, row.host) << row.url;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(params.tempFolder.rfind(getTempFolder(), 0), 0u) << params.tempFolder;
        EXPECT_EQ(params.tempFolder.find(".."), std::string::npos) << params.tempFolder;
        EXPECT_EQ(params.serverURL, row.url);
    }
}

std::unique_ptr<ProofImage> image(int id)
{
    auto result = std::make_unique<ProofImage>();
    result->proofImageID = id;
    return result;
}

std::unique_ptr<ProofProfile> profile(const char* name, const char* fingerprint)
{
    auto result = std::make_unique<ProofProfile>();
    result->Name = name;
    result->Fingerprint = fingerprint;
    return result;
}

TEST(SessionRefresh, mergeKeepsTheSessionAndReportsChanges)
{
    ViewerParameters current, refreshed;
    current.images.push_back(image(1));
    current.images.push_back(image(2));
    refreshed.images.push_back(image(2));
    refreshed.images.push_back(image(1));
    current.profiles.push_back(profile("B", "f1"));
    refreshed.profiles.push_back(profile("Renamed", "f1"));
    current.username = "kept";
    refreshed.proofName = "new name";
    refreshed.viewerOption = 3;
    refreshed.serverPrefs.inkWarning = 1;
    // Images are compared by id regardless of order, so 1,2 against 2,1 is no change, although the
    // fresh order is taken over. Profiles are compared by fingerprint, so a new name alone is
    // copied without being reported. The user name belongs to the session and is not overwritten.
    RefreshResult result = updateFrom(current, refreshed);
    EXPECT_FALSE(result.imagesChanged);
    EXPECT_TRUE(result.removedImageIDs.empty());
    EXPECT_FALSE(result.profilesChanged);
    EXPECT_EQ(current.images[0]->proofImageID, 2);
    EXPECT_EQ(current.profiles[0]->Name, "Renamed");
    EXPECT_EQ(current.proofName, "new name");
    EXPECT_EQ(current.viewerOption, 3);
    EXPECT_EQ(current.serverPrefs.inkWarning, 1);
    EXPECT_EQ(current.username, "kept");

    // The record now holds images 2 and 1. Against 2 and 5, image 1 is reported as removed, and
    // the new fingerprint f2 counts as a profile change.
    ViewerParameters next;
    next.images.push_back(image(2));
    next.images.push_back(image(5));
    next.profiles.push_back(profile("Renamed", "f2"));
    result = updateFrom(current, next);
    EXPECT_TRUE(result.imagesChanged);
    EXPECT_EQ(result.removedImageIDs, std::vector<std::int32_t>{1});
    EXPECT_TRUE(result.profilesChanged);
}

// The curve editor holds a PrintProcess* into the record's list across a
// refresh: the process of a name both lists hold stays the same object and
// takes the server's values; the others come and go with the fresh list.
TEST(SessionRefresh, aRefreshKeepsTheProcessesTheCurveEditorHolds)
{
    const auto process = [](const std::string& name, const std::string& points) {
        auto made = std::make_unique<PrintProcess>();
        made->name = name;
        made->curves["Cyan"] = points;
        return made;
    };
    ViewerParameters current;
    current.serverPrefs.printProcesses.append(process("Offset/Gravure", "0|0|100|100|"));
    current.serverPrefs.printProcesses.append(process("Gone", "0|0|100|100|"));
    PrintProcess* held = current.serverPrefs.findPrintProcess("Offset/Gravure");
    ASSERT_TRUE(held);
    {
        // The inner block destroys the refreshed record before the checks, so the current one must
        // not depend on anything that record still owns.
        ViewerParameters refreshed;
        refreshed.serverPrefs.printProcesses.append(process("New", "0|0|100|90|"));
        refreshed.serverPrefs.printProcesses.append(process("Offset/Gravure", "0|0|50|60|100|100|"));
        refreshed.serverPrefs.inkWarning = 250;
        (void)updateFrom(current, refreshed);
    }
    EXPECT_EQ(current.serverPrefs.findPrintProcess("Offset/Gravure"), held) << "the held process was replaced";
    EXPECT_EQ(held->curves["Cyan"], "0|0|50|60|100|100|") << "the server's values";
    EXPECT_EQ(current.serverPrefs.inkWarning, 250);
    ASSERT_EQ(current.serverPrefs.printProcesses.size(), 2u);
    EXPECT_EQ(current.serverPrefs.printProcesses[0].name, "New") << "the fresh list's order";
    EXPECT_FALSE(current.serverPrefs.findPrintProcess("Gone"));
}

TEST(SessionRefresh, signoffSummariesGoToTheirImages)
{
    ViewerParameters session;
    session.images.push_back(image(10));
    session.images.push_back(image(11));
    session.setSignoffStatus({});
    EXPECT_EQ(session.xmlSignoffStatus, "");
    ::testing::internal::CaptureStderr();
    // The first element is the proof's own status, the second lists image ids separated by "|",
    // and the rest are the texts in the same order as the ids. In the next call the unknown 99
    // uses up "x" and is reported, and 11 still gets "eleven".
    session.setSignoffStatus({"proof", "10|11", "ten"});
    session.setSignoffStatus({"proof2", "99|11", "x", "eleven"});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "signoff status: proof image not found:99\n");
    EXPECT_EQ(session.xmlSignoffStatus, "proof2");
    EXPECT_EQ(session.images[0]->xmlSignoffStatus, "ten");
    EXPECT_EQ(session.images[1]->xmlSignoffStatus, "eleven");
}

TEST(SessionLookups, byIndexAndId)
{
    ViewerParameters session;
    session.images.push_back(image(10));
    session.images.push_back(image(11));
    session.profiles.push_back(profile("p", "f"));
    session.profiles[0]->ProfileID = 4;
    EXPECT_EQ(getProofImageCount(&session), 2);
    EXPECT_EQ(getProofImageCount(nullptr), 0);
    EXPECT_EQ(getProofImage(&session, 1)->proofImageID, 11);
    EXPECT_EQ(getProofImage(&session, 2), nullptr);
    EXPECT_EQ(getProofImage(&session, -1), nullptr);
    EXPECT_EQ(findProofImageIndex(&session, 11), 1);
    // An unknown id gives 0, the same answer as for the first image. Code that has to tell the two
    // apart needs findProofImageById, which returns null.
    EXPECT_EQ(findProofImageIndex(&session, 99), 0);
    EXPECT_EQ(findProofImageById(&session, 99), nullptr);
    EXPECT_EQ(findProfile(&session, 4), session.profiles[0].get());
    EXPECT_EQ(findProfile(&session, 0), nullptr);
    deleteProofImages(&session);
    EXPECT_EQ(getProofImageCount(&session), 0);
}

} // namespace
} // namespace orvane
