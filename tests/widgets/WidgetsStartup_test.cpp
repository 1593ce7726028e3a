// What the widgets' start-up installs beyond the widgets themselves: the
// colour SDK's profile chooser opens the widgets' file dialog (its low-level
// dialog replaced here by a recording one: the real one waits for a user).
#include <gtest/gtest.h>

#include <lcms2.h>

#include <string>
#include <vector>

#include "colour/UUFile.h"
#include "foundation/Folders.h"
#include "support/TempRoot.h"
#include "viewer/ViewerFeatureRegistry.h"
#include "widgets/WidgetsStartup.h"
#include "widgets/profiles/ProfilesListWidget.h"

namespace orvane {
namespace {

// The arguments of one chooser call; the order differs from the callback's, where multiple comes
// before folder.
struct DialogCall {
    std::string title, extensions, folder;
    bool multiple = true;
};

TEST(WidgetsStartup, theProfileChooserOpensTheWidgetsFileDialog)
{
    const std::string profile = (test::freshDir("chooser") / "Panel.icc").string();
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    ASSERT_TRUE(cmsSaveProfileToFile(srgb, profile.c_str()));
    cmsCloseProfile(srgb);
    std::vector<DialogCall> calls;
    std::vector<std::string> answer{profile};
    // Both locals are held by reference: changing answer below decides what the next dialog
    // returns, and the chooser has to be replaced before they go out of scope.
    setProfileFileChooser([&](const std::string& title, const std::string& extensions, bool multiple,
                              const std::string& folder) {
        calls.push_back({title, extensions, folder, multiple});
        return answer;
    });

    installWidgets();
    UUFile file;
    std::string chosen;
    EXPECT_EQ(file.chooseProfile(0x01, chosen), 0) << "an RGB profile where RGB is allowed";
    EXPECT_EQ(chosen, profile);
    // ASSERT, since the lines below index calls[0].
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].title, "Choose a Profile");
    EXPECT_EQ(calls[0].extensions, "icm,icc");
    EXPECT_EQ(calls[0].folder, getSystemColorDirectory());
    EXPECT_FALSE(calls[0].multiple);
    // The dialog returns the same sRGB file as before, so the refusal comes from the first
    // argument, which no longer admits RGB.
    EXPECT_EQ(file.chooseProfile(0x02, chosen), kUUERR_invalidProfile) << "CMYK only";
    answer.clear();
    EXPECT_EQ(file.chooseProfile(0x100, chosen), kUUERR_userCanceled) << "the dialog cancelled";

    uninstallWidgets();
    // A usable answer is put back, so the cancelled result below cannot come from an empty list;
    // the unchanged call count shows that the dialog was not asked.
    answer = {profile};
    const std::size_t asked = calls.size();
    EXPECT_EQ(file.chooseProfile(0x100, chosen), kUUERR_userCanceled) << "no chooser once uninstalled";
    EXPECT_EQ(calls.size(), asked);
    setProfileFileChooser({});
    clearViewerFeaturesForTest();
}

} // namespace
} // namespace orvane
