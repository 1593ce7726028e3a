// The colour engine used by the viewer thread and the main loop at once, as
// the program does: the viewer's read-outs, printer maps and spot look-ups on
// one thread; the white-point wheel's colour context and the colours widget's
// read-out on another; a calibration run's finish writing the display's
// profile path and saving a profile on a third.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ColourTestUtil.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::sig;
using Pixel = std::array<std::uint16_t, 4>;

// An RGB display of wider primaries than sRGB, so its read-out differs.
bool makeWideRgbProfile(const fs::path& path)
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.708, 0.292, 1.0}, {0.170, 0.797, 1.0}, {0.131, 0.046, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.4);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE h = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsSetProfileVersion(h, 2.1);
    return test::saveProfileFile(h, path);
}

// What a read-out does (ColorReadout): the generic profiles, then the display
// profile's open-profile transform, then one pixel through it.
Pixel readOut(const std::string& displayProfile, Pixel rgb)
{
    ProfileManager& pm = profileManager();
    pm.makeGenericLabProfile();
    pm.ensureGenericXYZProfile();
    Pixel lab{};
    if (cmsHPROFILE profile = pm.openProfileFile(displayProfile.c_str())) {
        cmCreateOpenProfileTransform(profile);
        pm.closeProfile(profile);
        if (cmApplyOpenProfileTransform(rgb.data(), lab.data(), 1) != 0) lab.fill(1);
    }
    return lab;
}

// What a printer map does: build the device-to-Lab slot, apply it, free it.
Pixel deviceToLab(const std::string& profile, Pixel device)
{
    std::uint32_t space = 0;
    Pixel lab{};
    if (cmCreateDeviceToLab(profile.c_str(), &space, 0, 1) != 0) return {2, 2, 2, 2};
    if (cmApplyDeviceToLab(device.data(), lab.data(), 1) != 0) lab.fill(3);
    cmFreeDeviceToLab();
    return lab;
}

// What a spot look-up through a live colour context does.
Pixel labToDisplay(Pixel lab)
{
    Pixel rgb{};
    if (cmApplyLabToDisplay(lab.data(), rgb.data(), 1) != 0) rgb.fill(4);
    return rgb;
}

// What a new white-point wheel colour context does (SpotColor's construction).
bool buildDisplayTransforms(const std::string& genericFolder)
{
    cmSetProfileFolder(genericFolder.c_str());
    return cmCreateLabToDisplay() == 0 && cmCreateXYZToDisplay() == 0;
}

std::uint32_t lutTagSize(const std::string& path)
{
    ProfileManager& pm = profileManager();
    cmsHPROFILE profile = pm.openProfileFile(path.c_str());
    std::uint32_t size = 0;
    if (profile) pm.readTag(profile, sig("A2B0"), nullptr, &size, false);
    pm.closeProfile(profile);
    return size;
}

class ColourThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test::freshDir("colour-threads");
        genericFolder = (dir / "generic").string();
        fs::create_directories(genericFolder);
        ASSERT_TRUE(test::makeRgbProfile(dir / "display0.icc"));
        ASSERT_TRUE(makeWideRgbProfile(dir / "display1.icc"));
        ASSERT_TRUE(test::makeCmykProfile(dir / "cmyk.icc"));
        ASSERT_TRUE(test::makeGrayProfile(dir / "gray.icc"));
        ASSERT_TRUE(test::makeRgbProfile(dir / "finished-a.icc"));
        ASSERT_TRUE(test::makeRgbProfile(dir / "finished-b.icc"));
        DisplayProfileServices fake;
        fake.systemProfilePath = [this](int display, std::string& p) {
            p = path(display == 1 ? "display1.icc" : "display0.icc");
            return 0;
        };
        setDisplayProfileServices(fake);
        savedLocal = profileManager().useLocalProfileFolder;
        // The read-outs' display profile then comes from the run's table.
        profileManager().useLocalProfileFolder = true;
    }
    void TearDown() override
    {
        profileManager().useLocalProfileFolder = savedLocal;
        profileManager().displayProfilePaths[0] = std::string();
        cmFreeLabToDisplay();
        cmFreeXYZToDisplay();
        cmFreeGenericProfiles();
        setDisplayProfileServices(systemDisplayServices());
    }
    std::string path(const char* name) const { return (dir / name).string(); }

    fs::path dir;
    std::string genericFolder;
    bool savedLocal = false;
};

TEST_F(ColourThreads, viewerAndWidgetsShareTheEngineWhileARunFinishes)
{
    constexpr int kRounds = 60;
    const Pixel red{65535, 0, 0, 0}, labWhite{0xFF00, 0x8000, 0x8000, 0};
    const Pixel paper{0, 0, 0, 0}, midGray{32768, 0, 0, 0};

    // Every value worked out first on this thread alone.
    ASSERT_TRUE(buildDisplayTransforms(genericFolder));
    const Pixel red0 = readOut(path("display0.icc"), red);
    const Pixel red1 = readOut(path("display1.icc"), red);
    ASSERT_NE(red0, red1) << "the two displays must read differently";
    const Pixel cmykPaper = deviceToLab(path("cmyk.icc"), paper);
    const Pixel grayMid = deviceToLab(path("gray.icc"), midGray);
    const Pixel white = labToDisplay(labWhite);
    ASSERT_GT(white[1], 65000);
    const std::uint32_t lutSize = lutTagSize(path("cmyk.icc"));
    ASSERT_GT(lutSize, 0u);
    const std::string finished[2] = {path("finished-a.icc"), path("finished-b.icc")};
    profileManager().displayProfilePaths[0] = finished[0];

    std::atomic<bool> stop{false};
    std::atomic<int> viewerWrong{0}, widgetWrong{0}, pathWrong{0}, saveFailed{0};

    // The calibration run's finish: the display's new profile, saved and recorded.
    std::thread run([&] {
        ProfileManager& pm = profileManager();
        cmsHPROFILE made = pm.openProfileFile(path("cmyk.icc").c_str());
        for (int i = 0; !stop; ++i) {
            profileManager().displayProfilePaths[0] = finished[i % 2];
            if (pm.saveProfile(made, path("saved.icc").c_str()) != 0) ++saveFailed;
        }
        pm.closeProfile(made);
    });
    // The main loop: the wheel's colour contexts come and go, the colours
    // widget reads display 1, a printing condition reads gray.
    std::thread widgets([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (!buildDisplayTransforms(genericFolder)) ++widgetWrong;
            if (labToDisplay(labWhite) != white) ++widgetWrong;
            if (readOut(path("display1.icc"), red) != red1) ++widgetWrong;
            if (deviceToLab(path("gray.icc"), midGray) != grayMid) ++widgetWrong;
            // The last context of a round gives the generic profiles back.
            if (i % 4 == 3) cmFreeGenericProfiles();
        }
    });
    // The viewer thread: its read-out of display 0, a printer map, spot
    // look-ups, a display profile reload now and then, the run's profile path.
    std::thread viewer([&] {
        char buffer[300];
        for (int i = 0; i < kRounds; ++i) {
            if (readOut(path("display0.icc"), red) != red0) ++viewerWrong;
            if (deviceToLab(path("cmyk.icc"), paper) != cmykPaper) ++viewerWrong;
            if (labToDisplay(labWhite) != white) ++viewerWrong;
            if (i % 5 == 0 && cmCreateLabToDisplay() != 0) ++viewerWrong;
            if (lutTagSize(path("cmyk.icc")) != lutSize) ++viewerWrong;
            std::memset(buffer, 0, sizeof buffer);
            lcms_GetSystemProfilePath(0, buffer);
            if (buffer != finished[0] && buffer != finished[1]) ++pathWrong;
        }
    });
    widgets.join();
    viewer.join();
    stop = true;
    run.join();

    EXPECT_EQ(viewerWrong.load(), 0);
    EXPECT_EQ(widgetWrong.load(), 0);
    EXPECT_EQ(pathWrong.load(), 0);
    EXPECT_EQ(saveFailed.load(), 0);
}

// The last colour context gives the generic profiles back while another
// thread builds its read-out's and printer maps' transforms from them: a
// build holds the profile it made or found, so it never fails for want of it.
TEST_F(ColourThreads, transformsBuiltWhileAnotherThreadLetsGoOfTheGenericProfiles)
{
    ProfileManager& pm = profileManager();
    cmSetProfileFolder(genericFolder.c_str());
    const Pixel red{65535, 0, 0, 0}, paper{0, 0, 0, 0};
    const Pixel redLab = readOut(path("display0.icc"), red);
    const Pixel cmykPaper = deviceToLab(path("cmyk.icc"), paper);
    ASSERT_NE(redLab, Pixel{});
    cmsHPROFILE display = pm.openProfileFile(path("display0.icc").c_str());
    ASSERT_NE(display, nullptr);

    std::atomic<bool> stop{false};
    std::thread lettingGo([&] {
        while (!stop) pm.closeGenericProfiles();
    });
    int readOutsWrong = 0, mapsWrong = 0;
    for (int i = 0; i < 200; ++i) {
        const std::shared_ptr<void> own = pm.makeOpenProfileTransform(display);
        Pixel lab{};
        if (pm.applyTransform(red.data(), lab.data(), 1, own.get()) != 0 || lab != redLab) ++readOutsWrong;
        if (deviceToLab(path("cmyk.icc"), paper) != cmykPaper) ++mapsWrong;
    }
    stop = true;
    lettingGo.join();
    pm.closeProfile(display);
    EXPECT_EQ(readOutsWrong, 0) << "of 200 read-out transforms";
    EXPECT_EQ(mapsWrong, 0) << "of 200 printer-map transforms";
}

// A save reads every LUT parsed; it did so by switching the manager's own
// settings, so a LUT another thread read meanwhile came out parsed, which a
// raw read refuses.
TEST_F(ColourThreads, aSaveLeavesTheLutSettingsOfOtherThreadsAlone)
{
    ProfileManager& pm = profileManager();
    auto rawLut = [&] {
        cmsHPROFILE profile = pm.openProfileFile(path("cmyk.icc").c_str());
        std::vector<std::uint8_t> bytes(1 << 20);
        std::uint32_t size = std::uint32_t(bytes.size());
        const bool read = profile && pm.readTag(profile, sig("A2B0"), bytes.data(), &size, false);
        pm.closeProfile(profile);
        bytes.resize(read ? size : 0);
        return bytes;
    };
    const std::vector<std::uint8_t> expected = rawLut();
    ASSERT_FALSE(expected.empty());
    std::atomic<bool> stop{false};
    std::atomic<int> saveFailed{0};
    std::thread run([&] {
        cmsHPROFILE made = pm.openProfileFile(path("cmyk.icc").c_str());
        while (!stop)
            if (pm.saveProfile(made, path("saved.icc").c_str()) != 0) ++saveFailed;
        pm.closeProfile(made);
    });
    int wrong = 0;
    for (int i = 0; i < 300; ++i)
        if (rawLut() != expected) ++wrong;
    stop = true;
    run.join();
    EXPECT_EQ(wrong, 0) << "reads that saw the save's settings";
    EXPECT_EQ(saveFailed.load(), 0);
    EXPECT_TRUE(pm.rawLutTags);
    EXPECT_FALSE(pm.forceLutReload);
}

} // namespace
} // namespace orvane
