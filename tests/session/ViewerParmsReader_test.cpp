/*
 * Feeds XML text to parseViewerParms and checks the record it fills. One test reads a large
 * fixture together with local settings, one passes documents that cannot be parsed, and one
 * damages only the embedded preferences and the local settings. Parsing also writes session-wide
 * state, such as the security ticket and the administrator flags, and calls the language loader,
 * so the fixture resets that state before and after each test.
 */
#include <gtest/gtest.h>

#include "SessionFakes.h"
#include "session/SessionState.h"
#include "session/ViewerParmsReader.h"

namespace orvane {
namespace {

struct ReaderTest : ::testing::Test {
    void SetUp() override
    {
        resetSessionState();
        // The loader captures this fixture, so TearDown has to replace it before the fixture is
        // destroyed.
        setLanguageFileLoader([this](const std::string& language) { languages.push_back(language); });
    }
    void TearDown() override
    {
        setLanguageFileLoader({});
        resetSessionState();
    }
    std::vector<std::string> languages;
};

TEST_F(ReaderTest, fixtureWithEveryEdgeCase)
{
    const std::string viewerXml = test::readFile(test::fixturePath("viewer-parameters.xml"));
    const std::string localXml = test::readFile(test::fixturePath("local-settings.xml"));
    ASSERT_FALSE(viewerXml.empty());
    ViewerParameters params;
    // The third argument is the optional permissions document and the fourth the optional local
    // settings; either may be null.
    ASSERT_TRUE(parseViewerParms(params, viewerXml, nullptr, &localXml));

    // Credentials: names, ticket and flags; the password is not kept anywhere.
    EXPECT_EQ(params.displayName, "Doe");
    // The ticket arrives with its XML entities decoded and is stored both in the record and in the
    // session-wide state that later server calls read.
    EXPECT_EQ(params.securityTicket, "T'k&1");
    EXPECT_EQ(getCurrentSecurityTicket(), "T'k&1");
    EXPECT_EQ(getServerBuildCode(), "7B211");
    EXPECT_TRUE(getIsServerAdministrator());
    EXPECT_FALSE(getIsCompanyAdministrator());
    EXPECT_EQ(params.companyName, "Acme & Co");
    EXPECT_TRUE(params.supportsCompanies);
    EXPECT_TRUE(params.permissions.CanOpenFiles);
    EXPECT_TRUE(params.permissions.CanAddProofNote);
    EXPECT_TRUE(params.permissions.sourceProfileRight);
    EXPECT_FALSE(params.permissions.CanDeleteFiles);
    EXPECT_EQ(params.permissions.maxImageZoom, 400);
    EXPECT_EQ(params.serverPrefs.signoffModel, "6.2");
    EXPECT_EQ(params.serverPrefs.colorSortMap.at("papers"), "2,1");

    // Proof.
    EXPECT_EQ(params.proofID, 77);
    EXPECT_EQ(params.illuminantCode, 7);
    EXPECT_EQ(params.lumValue, 160);
    EXPECT_EQ(params.inkCoverage, 400);
    EXPECT_TRUE(params.usesServerDefaultProcess);
    EXPECT_EQ(params.defaultPrintProcess, "Flexo/InkJet");
    ASSERT_EQ(params.folders.entries().size(), 2u);
    EXPECT_EQ(params.folders.getName(12), "Main");
    EXPECT_EQ(params.folders.getName(5), "Five");
    EXPECT_EQ(params.folders.getName(3), "Unknown");
    EXPECT_EQ(params.getViewBoothIlluminant(), "dStandard: D50");

    // Users and profiles: a second Grey with a new fingerprint is renamed,
    // a third with the first one's fingerprint is dropped; sorted by name.
    ASSERT_EQ(params.users.size(), 2u);
    EXPECT_EQ(params.getUserIconURL("ann"), "/UsersIcon/default.png");
    EXPECT_EQ(params.getUserIconURL("jdoe"), "/UsersIcon/jdoe.png");
    ASSERT_EQ(params.profiles.size(), 3u);
    // The sort ignores case: by plain byte values the capital G of "Grey" would come before
    // "alpha".
    EXPECT_EQ(params.profiles[0]->Name, "alpha");
    EXPECT_EQ(params.profiles[1]->Name, "Grey");
    EXPECT_EQ(params.profiles[1]->companies, (std::vector<int>{1, 2, 0}));
    EXPECT_TRUE(params.profiles[1]->Favorite);
    EXPECT_EQ(params.profiles[2]->Name, "Grey#2");
    EXPECT_EQ(params.profiles[2]->ProfileID, 4);

    // Images: the clone key sorts first.
    ASSERT_EQ(params.images.size(), 3u);
    // The key joins the name, two numbers padded to five digits, a letter and the extension.
    // Padding makes text order follow number order, so 00002 comes before 00010. With equal
    // numbers the letter decides, and C for a clone sorts before N.
    EXPECT_EQ(imageSortKey(*params.images[0]), "A_ `quoted`_name_00000_00000N.pdf");
    EXPECT_EQ(imageSortKey(*params.images[1]), "Page_00001_00002C.tif");
    EXPECT_EQ(imageSortKey(*params.images[2]), "Page_00001_00002N.tif");
    // These names rely on the sorted positions just checked; a change to the sort key would make
    // the checks below look at other images.
    const ProofImage& clone = *params.images[1];
    const ProofImage& page = *params.images[2];
    const ProofImage& quoted = *params.images[0];
    EXPECT_EQ(page.proofID, 77);
    EXPECT_EQ(page.width, 2000);
    EXPECT_EQ(page.renderingIntent, 0);
    EXPECT_EQ(clone.renderingIntent, 1);
    EXPECT_EQ(quoted.renderingIntent, 3);
    EXPECT_EQ(page.outputIntent, "n/a");
    EXPECT_EQ(quoted.outputIntent, "FOGRA39");
    EXPECT_TRUE(page.locked);
    EXPECT_TRUE(page.isHiddenChannel("Black"));
    // "null": the server's default process (Flexo/InkJet by the server prefs).
    EXPECT_EQ(page.printProcess.name, "Flexo/InkJet");
    EXPECT_TRUE(page.printProcess.isReserved);
    EXPECT_EQ(clone.printProcess.name, "Flexo/InkJet");   // "_ProjectDefault_" under the proof's process name
    EXPECT_TRUE(clone.printProcess.isDefault);
    EXPECT_EQ(clone.printProcess.curves.at("All"), "1|2|100|100|");
    // This image has no curve of its own to show, so it answers with the default points in text
    // form.
    EXPECT_EQ(quoted.printProcess.curves.at("All"), curvePointsToText(defaultCurvePoints()));
    // Notes: the reply that came before its parent is dropped.
    ASSERT_EQ(clone.notes.size(), 1u);
    EXPECT_EQ(clone.notes[0]->NoteID, 8);
    EXPECT_TRUE(clone.notes[0]->deleted);
    EXPECT_TRUE(clone.notes[0]->hasFx);
    EXPECT_FLOAT_EQ(clone.notes[0]->zoom, 3.0f);
    EXPECT_EQ(clone.notes[0]->getMarkupText(), "Hi");
    ASSERT_EQ(clone.notes[0]->replies.size(), 1u);
    EXPECT_EQ(clone.notes[0]->replies[0]->NoteID, 10);
    ASSERT_EQ(clone.signoffs.size(), 1u);
    EXPECT_TRUE(clone.signoffs[0]->isVoid);
    EXPECT_EQ(clone.signoffs[0]->signoffStatus, "Approved");

    // User preferences, then local settings.
    EXPECT_EQ(params.imagePosition, "top");
    EXPECT_EQ(params.magnification, "Fit Width");
    EXPECT_EQ(params.language, "english");
    // Comparing the whole list also shows that the loader ran exactly once.
    EXPECT_EQ(languages, std::vector<std::string>{"english"});
    EXPECT_EQ(params.dateFormat, "yyyy-mm-dd");
    EXPECT_EQ(params.boothConnection, "usb");
    EXPECT_EQ(params.boothOffset, 3);
    // A fresh record answers with a built-in build number. Parsing replaces that default even when
    // the document has no server version, so the build is empty as well.
    EXPECT_EQ(params.serverVersion, "");   // versions without "server"
    EXPECT_EQ(params.getServerBuild(), "");
    EXPECT_EQ(params.calibratorVersion, "1C01");
}

TEST_F(ReaderTest, malformedDocumentLeavesTheRecordUntouched)
{
    ViewerParameters params;
    params.proofName = "kept";
    // The last text is a lone XML declaration: well formed as far as it goes, but without a root
    // element it is refused like the others. Refusal has to come before the first write, to the
    // record and to the session ticket alike.
    for (const char* text : {"", "nonsense", "\x01\x02\x03", "<?xml version='1.0'?>"}) {
        EXPECT_FALSE(parseViewerParms(params, text, nullptr, nullptr)) << text;
        EXPECT_EQ(params.proofName, "kept");
        EXPECT_TRUE(params.images.empty());
    }
    EXPECT_EQ(getCurrentSecurityTicket(), "");
}

TEST_F(ReaderTest, defaultsAndDamagedSideDocuments)
{
    ViewerParameters params;
    const std::string permissions = "<p><CanUseFx value='true'/></p>";
    // Neither this text nor the xmlPrefs attribute, which decodes to "<broken", is valid XML. Both
    // are side documents, so the parse still succeeds and the settings they would have supplied
    // keep their defaults.
    const std::string local = "<<<";
    ASSERT_TRUE(parseViewerParms(params,
                                 "<v><credentials firstName='Jane' username='j' xmlPrefs='&lt;broken'/>"
                                 "<proof defaultPrintProcess='Nowhere'/><images><image name='x' printProcesses='null'/>"
                                 "</images></v>",
                                 &permissions, &local));
    EXPECT_EQ(params.displayName, "Jane");
    EXPECT_EQ(params.illuminantCode, 4);
    // The proof names a process of its own, so it does not count as using the server's default,
    // even though that name is unknown and the image ends up with the default process.
    EXPECT_FALSE(params.usesServerDefaultProcess);
    // An unknown proof process: the server's default process.
    EXPECT_EQ(params.images[0]->printProcess.name, "Offset/Gravure");
    // The damaged user preferences cost nothing else: the permissions still apply.
    EXPECT_TRUE(params.permissions.CanUseFx);
    EXPECT_EQ(params.magnification, "Best Fit");
}

} // namespace
} // namespace orvane
