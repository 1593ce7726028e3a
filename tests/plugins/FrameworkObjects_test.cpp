/*
 * Exercises the framework's sound player, colour worlds and illuminant table with real child
 * processes and real lcms2 profiles. The sound tests share process-wide state, namely the player
 * path, the channels and the debug output, so each one installs its own player and ends by
 * stopping the sounds and clearing the path. The colour tests serialise lcms2 profiles to memory,
 * load them into separate UUProfile objects and compare the transforms built from them. Several
 * failures are reported as 0, so the tests look at the resulting state and not just at the return
 * value.
 */
#include <gtest/gtest.h>

#include <lcms2.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <filesystem>

#include "PluginTestSupport.h"
#include "colour/UUProfile.h"
#include "foundation/Folders.h"
#include "plugins/framework/UUPlugin.h"
#include "plugins/framework/UUPluginMgr.h"
#include "plugins/framework/UUSound.h"

using namespace orvane;
using orvane::test::TraceCapture;
namespace fs = std::filesystem;

namespace {

// A player that keeps playing until it is stopped.
fs::path writeSlowPlayer()
{
    const fs::path player = test::freshDir("player") / "player.sh";
    // exec replaces the shell with sleep, so the process id that the channel records is the one
    // that keeps running. Without it, stopping the shell could leave sleep behind. Thirty seconds
    // is long enough for eight players to overlap.
    test::writeFile(player, "#!/bin/sh\nexec sleep 30\n");
    // A newly written file is not executable, and the player could not be started.
    fs::permissions(player, fs::perms::owner_all);
    return player;
}

// Signal 0 delivers nothing and just checks that the process exists. The test for pid > 0 matters
// because kill with 0 addresses the caller's own process group. A child that has ended but has not
// been waited for still counts as existing.
bool running(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

std::vector<std::uint8_t> profileBytes(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    // The first call, without a buffer, only reports the size; the second one fills the buffer.
    // The handle is closed here, so the caller must not use the profile afterwards.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

std::unique_ptr<UUProfile> loaded(const std::vector<std::uint8_t>& bytes)
{
    auto profile = std::make_unique<UUProfile>();
    // A failed load is recorded but does not stop the helper; the profile is returned either way.
    EXPECT_EQ(profile->loadFromMemory(bytes.data(), std::uint32_t(bytes.size())), 0);
    return profile;
}

} // namespace

TEST(UUSound, eightChannelsInTurnAndTheNinthReusesTheFirst)
{
    setSoundPlayer(writeSlowPlayer().string());
    const fs::path sound = test::freshDir("sounds") / "ping.wav";
    test::writeFile(sound, "RIFF");
    const fs::path workingFolder = fs::current_path();
    UUSound player;
    std::vector<pid_t> first;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(player.play(sound.c_str(), 0), 0);
        EXPECT_EQ(lastSoundChannel(), i);
        first.push_back(soundChannelProcess(i));
        EXPECT_TRUE(running(first.back()));
    }
    EXPECT_EQ(player.play(sound.c_str(), 0), 0);
    EXPECT_EQ(lastSoundChannel(), 0) << "the ninth sound uses mymusic0 again";
    // This also needs the stopped child to be collected, because an uncollected one would still
    // answer the probe in running().
    EXPECT_FALSE(running(first[0])) << "after its player was stopped";
    EXPECT_TRUE(running(soundChannelProcess(0)));
    EXPECT_NE(soundChannelProcess(0), first[0]);
    EXPECT_TRUE(running(first[1]));
    EXPECT_EQ(fs::current_path(), workingFolder) << "the working folder is never changed";
    stopAllSounds();
    for (int i = 0; i < kSoundChannels; ++i) EXPECT_EQ(soundChannelProcess(i), 0);
    setSoundPlayer("");
}

TEST(UUSound, noFileOrNoPlayerIsALoggedLine)
{
    TraceCapture trace;
    setDebugOutput([&](std::string_view) {});
    std::vector<std::string> lines;
    // The lambda holds a reference to lines, so the output has to be reset before this test
    // returns and the vector goes away.
    setDebugOutput([&](std::string_view text) { lines.emplace_back(text); });
    setSoundPlayer((test::freshDir("none") / "missing-player").string());
    UUSound player;
    EXPECT_EQ(player.play("", 0), 0);
    EXPECT_EQ(player.play("/no/such/sound.wav", 0), 0);
    const fs::path sound = test::freshDir("sounds2") / "ping.wav";
    test::writeFile(sound, "RIFF");
    EXPECT_EQ(player.play(sound.c_str(), 0), 0);
    EXPECT_EQ(soundChannelProcess(lastSoundChannel()), 0) << "nothing could be started";
    int beeps = 0;
    // The comparison adds 1 for every line that contains the word. Three are expected: for the
    // empty name, for the missing file, and for the existing file whose player does not exist.
    for (const auto& line : lines) beeps += line.find("beep") != std::string::npos;
    EXPECT_EQ(beeps, 3);
    setDebugOutput({});
    setSoundPlayer("");
    stopAllSounds();
}

TEST(UUSound, theHostPlaysASoundRequest)
{
    setSoundPlayer(writeSlowPlayer().string());
    const fs::path sound = test::freshDir("sounds3") / "ping.wav";
    test::writeFile(sound, "RIFF");
    UUPluginData data{};
    copyText(data.request.soundPath, sound.c_str());
    // Starts at -1 so that the 0 checked below must have been written by the handler. The return
    // value says only that the message was recognised.
    int status = -1;
    ASSERT_TRUE(answerCommonHostMessage(&data, hostMessage::playSound, &status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(running(soundChannelProcess(lastSoundChannel())));
    stopAllSounds();
    setSoundPlayer("");
}

TEST(UUColorWorld, convertOneEncodesTheColourOfItsSpace)
{
    // Lab as the world's transform reads it: lcms2's version-2 words.
    std::uint16_t out[4] = {};
    // Lab bytes are scaled by 256: L 100 gives 25600. The a and b bytes are read as signed and
    // centred on 32768, so 0 gives 32768 and 255, read as -1, gives 32512.
    const std::uint8_t lab[3] = {100, 0, 255};
    encodeWorldColour(fourCharCode("Lab "), lab, out);
    EXPECT_EQ(out[0], 25600) << "L 100/255 of 100";
    EXPECT_EQ(out[1], 32768);
    EXPECT_EQ(out[2], 32512) << "byte 255 is -1";
    const std::uint8_t labEnds[3] = {255, 127, 128};
    encodeWorldColour(fourCharCode("Lab "), labEnds, out);
    const cmsCIELab ends{100, 127, -128};
    cmsUInt16Number v2[3];
    cmsFloat2LabEncodedV2(v2, &ends);
    EXPECT_EQ(out[0], v2[0]) << "L 100 is 0xFF00";
    EXPECT_EQ(out[1], v2[1]);
    EXPECT_EQ(out[2], 0) << "-128 the bottom";
    const std::uint8_t cmyk[4] = {1, 2, 3, 255};
    // CMYK uses the full 16-bit range, 255 x 257 = 65535, whereas L ends at 0xFF00.
    encodeWorldColour(fourCharCode("CMYK"), cmyk, out);
    EXPECT_EQ(out[3], 65535);

    UUColorWorld world;
    std::uint16_t untouched[4] = {7, 7, 7, 7};
    EXPECT_EQ(world.convertOne(fourCharCode("RGB "), cmyk, untouched), 0);
    EXPECT_EQ(untouched[0], 7) << "no profiles: nothing to convert";
}

TEST(UUColorWorld, worldsOfOneProfileChainShareOneTransform)
{
    const auto srgb = profileBytes(cmsCreate_sRGBProfile());
    const auto lab = profileBytes(cmsCreateLab2Profile(nullptr));
    // Two separate objects are loaded from each set of bytes. The shared transform below therefore
    // depends on the profiles' content, not on the object addresses.
    auto a1 = loaded(srgb), a2 = loaded(lab), b1 = loaded(srgb), b2 = loaded(lab);
    UUColorWorld first, second, other;
    for (auto [world, p, q] : {std::tuple{&first, a1.get(), a2.get()}, std::tuple{&second, b1.get(), b2.get()}}) {
        world->setIntent(0);
        EXPECT_EQ(world->addProfile(p, 0), 0);
        EXPECT_EQ(world->addProfile(q, 0), 0);
    }
    std::uint16_t before[4] = {}, rgb[4] = {1, 2, 3, 4};
    EXPECT_EQ(first.transform(rgb, 1), 0) << "not built: setError 7008, which gives 0";
    const std::uint8_t grey[3] = {10, 20, 30};
    EXPECT_EQ(first.convertOne(fourCharCode("RGB "), grey, before), 0);
    // 10 x 257 = 2570: before build, convertOne still succeeds but hands back the encoded input
    // and not a converted colour.
    EXPECT_EQ(before[0], 2570) << "not built: the plain encoding";

    ASSERT_EQ(first.build(), 0);
    ASSERT_EQ(second.build(), 0);
    EXPECT_EQ(first.built, 1);
    ASSERT_NE(first.transformHandle, nullptr);
    EXPECT_EQ(first.transformHandle, second.transformHandle);

    // Same profiles in the same order as the second world; the intent is the one difference, and
    // it has to be part of what identifies a transform.
    other.setIntent(1);
    other.addProfile(b1.get(), 0);
    other.addProfile(b2.get(), 0);
    ASSERT_EQ(other.build(), 0);
    EXPECT_NE(other.transformHandle, first.transformHandle) << "another intent, another transform";

    const std::uint8_t white[3] = {255, 255, 255};
    std::uint16_t labWhite[4] = {};
    EXPECT_EQ(first.convertOne(fourCharCode("RGB "), white, labWhite), 0);
    EXPECT_NEAR(labWhite[0], 0xFF00, 0x100) << "sRGB white is L* 100";

    UUColorWorld noData;
    UUProfile empty;
    noData.addProfile(&empty, 0);
    // A profile without data makes build return 1, unlike the calls above that report trouble as
    // 0.
    EXPECT_EQ(noData.build(), 1);
    noData.clearWorld();
    EXPECT_EQ(noData.profileCount, 0);
    EXPECT_EQ(noData.intent, UUColorWorld::kNoIntent);
}

TEST(UUIlluminant, theTableOfIlluminants)
{
    UUIlluminant illuminant;
    EXPECT_EQ(illuminant.currentIndex, 6) << "D65 with the first observer by default";
    std::string name;
    illuminant.name(name);
    EXPECT_EQ(name, "D65");
    EXPECT_EQ(illuminant.indexOf("D65"), 6);
    // The lookup is case-sensitive: "D65" and "d65" are different entries, 6 and 12.
    EXPECT_EQ(illuminant.indexOf("d65"), 12);
    EXPECT_EQ(illuminant.indexOf("UV"), 9);
    float X = 0, Y = 0, Z = 0;
    illuminant.whiteXYZ(&X, &Y, &Z);
    EXPECT_NEAR(X, 95.047, 0.05);
    EXPECT_EQ(Y, 100.0f);
    EXPECT_NEAR(Z, 108.88, 0.05);

    EXPECT_EQ(illuminant.select(4, 0), 0);
    illuminant.whiteXYZ(&X, &Y, &Z);
    EXPECT_NEAR(X, 96.42, 0.05);
    EXPECT_NEAR(Z, 82.52, 0.1);
    const float white[3] = {X, Y, Z};
    std::uint16_t lab[3] = {};
    // The illuminant's own white must come out neutral: L at the top and a at the centre value
    // 32768.
    illuminant.toLab16(white, nullptr, lab);
    EXPECT_EQ(lab[0], 0xFF00) << "L 100 as the engine's transforms read it";
    EXPECT_NEAR(lab[1], 32768, 1);
    const float blueish[3] = {20, 20, 60};
    illuminant.toLab16(blueish, nullptr, lab);
    EXPECT_LT(lab[2], 32768) << "negative b* below the middle";

    // An unknown index returns 0 as well, so success can only be recognised by current not being
    // null.
    EXPECT_EQ(illuminant.select(11, 0), 0) << "7050 through setError";
    EXPECT_EQ(illuminant.current, nullptr);
    EXPECT_EQ(illuminant.select(10, 0), 0);
    EXPECT_EQ(illuminant.current, nullptr) << "entry 10 is empty";
    illuminant.name(name);
    EXPECT_EQ(name, "");
    illuminant.toLab16(white, nullptr, lab);
    // 32640 is half of 0xFF00, hence L 50. The conversion still fills the output when no
    // illuminant is selected.
    EXPECT_EQ(lab[0], 32640) << "no illuminant: L 50, a and b 0";
    EXPECT_EQ(lab[1], 32768);
    // The second argument counts observers from 0, so 2 asks for a third one.
    EXPECT_EQ(illuminant.select(3, 2), 0);
    EXPECT_EQ(illuminant.current, nullptr) << "no third observer";
}
