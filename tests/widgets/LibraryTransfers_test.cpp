// The colour-library widgets' downloads and the profile update: the
// addresses asked for, what an arriving profile sets, and the derived
// profile as lcms2 reads it back.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <filesystem>

#include "LibraryTestWidget.h"
#include "WidgetTestSupport.h"
#include "foundation/Path.h"
#include "markup/UIGroup.h"
#include "ui/objects/UIObject.h"
#include "session/SessionState.h"
#include "support/TempRoot.h"
#include "widgets/libraries/ColorLibraryWidgets.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Has to be present on the machine: one test hands it over as the downloaded file, another copies
// it as the source of a derived profile.
const char* const kColordSrgb = "/usr/share/color/icc/colord/sRGB.icc";

class LibraryTransfersTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        resetSessionState();
        setPageHostURL("http://127.0.0.1:8123/ProofServer");
        // Keeps the titles and drops the message text, so a test can check which alerts came up
        // and how often.
        setMessageBoxHandler([this](const std::string& title, const std::string&) { alerts.push_back(title); });
    }
    void TearDown() override
    {
        // The widgets are closed and released before the session state is reset and the base
        // fixture is torn down.
        for (auto& widget : made) widget->close();
        made.clear();
        resetSessionState();
        WidgetFixture::TearDown();
    }
    template <class Widget>
    std::shared_ptr<LibraryOnFakeWindow<Widget>> make(const std::string& kind)
    {
        auto widget = std::make_shared<LibraryOnFakeWindow<Widget>>(instance);
        widgetsManager::instance().addWidget(widget);
        // The handle grows with the number of widgets made, 0x7F0600 and then 0x7F0601, so two
        // widgets in one test do not share one. The window must be attached before the UI is
        // built.
        widget->attach(kind, platform::WindowHandle(0x7F0600 + made.size()));
        widget->buildUI();
        made.push_back(widget);
        return widget;
    }
    std::vector<std::string> alerts;
    std::vector<FloatingWidgetRef> made;
};

TEST_F(LibraryTransfersTest, addressesAndNames)
{
    EXPECT_EQ(substrateIconUrl("http://h/PS", 12, "Matte Coated"), "http://h/PS/Substrates/12/Matte%20Coated/icon.jpg");
    EXPECT_EQ(substrateIconUrl("http://h/PS", 0, "../x"), "http://h/PS/Substrates/0/..%2Fx/icon.jpg");
    // A bare ".." would be resolved as the parent folder, so its dots are escaped too. In "../x"
    // the escaped slash already keeps the name within one path segment, and the dots stay.
    EXPECT_EQ(substrateIconUrl("http://h/PS", 0, ".."), "http://h/PS/Substrates/0/%2E%2E/icon.jpg");
    struct Name {
        const char* name;
        bool safe;
    } names[] = {{"Paper B", true}, {"Demo Press D50", true}, {"../x", false}, {"a/b", false}, {"a\\b", false},
                 {".hidden", false}, {"tab\there", false}, {"", false}};
    // Refused are both kinds of slash, a leading dot, a control character and the empty name;
    // spaces inside a name are fine.
    for (const Name& n : names) EXPECT_EQ(isSafeProfileName(n.name), n.safe) << n.name;
    // The folder comes from the first path and the file name from the second. ".icc" is added when
    // the name lacks it, and the check ignores case, so "Paper B.ICC" does not gain a second
    // extension.
    EXPECT_EQ(profileCopyPath("/t/42.icc", "Paper B.icc"), "/t/Paper B.icc");
    EXPECT_EQ(profileCopyPath("/t/42.icc", "Paper B"), "/t/Paper B.icc");
    EXPECT_EQ(profileCopyPath("/t/42.icc", "Paper B.ICC"), "/t/Paper B.ICC");

    // A profile by its decimal id only, each address once while it waits.
    const auto whitePoint = make<whitePointWidget>("whitePoint");
    whitePoint->requestProfileDownload("42");
    whitePoint->requestProfileDownload("42");
    whitePoint->requestProfileDownload("4 2");
    whitePoint->requestProfileDownload("../1");
    // Four requests leave one address: the second repeats the first, and "4 2" and "../1" are not
    // made of digits alone.
    EXPECT_EQ(whitePoint->pendingUrlSet().size(), 1u);
    EXPECT_EQ(whitePoint->pendingUrlSet().count("http://127.0.0.1:8123/ProofServer/Profiles/42.icc"), 1u);
    // The refused ids did not touch the source path, which still names the accepted one.
    EXPECT_EQ(myPath(whitePoint->getSourceProfilePath()).fileName(), "42.icc");
}

TEST_F(LibraryTransfersTest, anArrivingProfileGivesItsWhitePointAndAMissingOneAlertsOnce)
{
    const auto whitePoint = make<whitePointWidget>("whitePoint");
    whitePoint->requestProfileDownload("20");
    const std::string url = "http://127.0.0.1:8123/ProofServer/Profiles/20.icc";
    const widgetDownloadItem profile{"profile"};
    // Called directly with a local file, as if the download of that address had just finished.
    ASSERT_TRUE(whitePoint->downloadListItem(&profile, url, kColordSrgb));
    EXPECT_NEAR(whitePoint->getPaperLab()[0], 100, 0.05);
    EXPECT_NEAR(whitePoint->getPaperLab()[1], 0, 0.05);
    EXPECT_NEAR(whitePoint->getPaperLab()[2], 0, 0.05);
    EXPECT_FALSE(whitePoint->getSourceProfileDescription().empty());
    EXPECT_TRUE(whitePoint->getRootGroup()->getObject("updateProfileWP")->isVisible());

    // Two asked quickly: each arrival sets its own file's white point.
    whitePoint->requestProfileDownload("21");
    whitePoint->requestProfileDownload("22");
    ASSERT_TRUE(whitePoint->downloadListItem(&profile, "http://127.0.0.1:8123/ProofServer/Profiles/21.icc",
                                             "/usr/share/color/icc/colord/AdobeRGB1998.icc"));
    // 22 was asked for last, yet the path names 21: it follows the file that arrived, not the
    // latest request.
    EXPECT_EQ(myPath(whitePoint->getSourceProfilePath()).fileName(), "21.icc");

    whitePoint->requestProfileDownload("30");
    // An empty local path means the download failed. The item still counts as handled, and the
    // user gets one alert.
    EXPECT_TRUE(whitePoint->downloadListItem(&profile, "http://127.0.0.1:8123/ProofServer/Profiles/30.icc", ""));
    EXPECT_EQ(alerts, (std::vector<std::string>{"Problem Downloading"}));
    // Counted after the failure, so an equal count below shows that the failed address was not
    // queued again.
    const std::size_t waiting = whitePoint->pendingUrlSet().size();
    whitePoint->requestProfileDownload("30");
    EXPECT_EQ(whitePoint->pendingUrlSet().size(), waiting) << "not asked again";
}

TEST_F(LibraryTransfersTest, theDerivedProfileReadsBackWithItsWhitePointAndName)
{
    const auto dir = tempRoot() / "derived";
    std::filesystem::create_directories(dir);
    const std::string source = (dir / "42.icc").string();
    // Overwriting lets the test run again in a folder that still holds the file; without it
    // copy_file would throw.
    std::filesystem::copy_file(kColordSrgb, source, std::filesystem::copy_options::overwrite_existing);
    const std::string copy = profileCopyPath(source, "Paper B.icc");
    // The destination comes first. The new white point and name are then written into the copy,
    // not into the source.
    ASSERT_TRUE(copyFile(copy.c_str(), source.c_str()));
    ASSERT_TRUE(writeUpdatedProfile(copy, {100, 0, 0}, "Paper B"));
    cmsHPROFILE read = cmsOpenProfileFromFile(copy.c_str(), "r");
    ASSERT_TRUE(read);
    // The tag's memory belongs to the open profile, so the values must be read before
    // cmsCloseProfile.
    const auto* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(read, cmsSigMediaWhitePointTag));
    ASSERT_TRUE(white);
    // Lab 100, 0, 0 is the D50 white itself, whose XYZ is 0.9642, 1, 0.8249.
    EXPECT_NEAR(white->X, 0.9642, 1e-3);
    EXPECT_NEAR(white->Y, 1.0, 1e-3);
    EXPECT_NEAR(white->Z, 0.8249, 1e-3);
    char name[64] = {};
    cmsGetProfileInfoASCII(read, cmsInfoDescription, "en", "US", name, sizeof name);
    EXPECT_STREQ(name, "Paper B");
    cmsCloseProfile(read);
    // Not a profile: nothing reads back, nothing to upload.
    const std::string junk = (dir / "junk.icc").string();
    { std::FILE* f = std::fopen(junk.c_str(), "w"); std::fputs("not a profile", f); std::fclose(f); }
    EXPECT_FALSE(writeUpdatedProfile(junk, {100, 0, 0}, "x"));

    // An unsafe typed name sends nothing and leaves no copy.
    PageScripts scripts;
    const auto whitePoint = make<whitePointWidget>("whitePoint");
    whitePoint->setSourceProfilePath(source);
    whitePoint->setSourceProfileDescription("../x");
    whitePoint->uploadProfile2Server();
    EXPECT_TRUE(scripts.with("S_APIGetProfileIDV6").empty());
    // This is where the name "../x" would have led from the source's folder.
    EXPECT_FALSE(std::filesystem::exists(dir / ".." / "x.icc"));
}

} // namespace
