/*
 * Runs SpotreadSession against a scripted child process and checks the outcome, the arguments it
 * was started with, the keys it was sent, and that no process remains afterwards. A session starts
 * spotread for a given SessionConfig, waits for the reading prompt, sends one key for a reading or
 * a calibration, and judges the result from the printed lines. It is kept for further reads with
 * the same configuration and restarted when that changes. The listing tests cover the separate run
 * with -? that finds ports and display types, the last of them with the installed spotread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "FakeSpotread.h"
#include "devices/vendor/spotread/SpotreadSession.h"
#include "platform/PtyChild.h"

namespace orvane::spotread {
namespace {

using test::FakeSpotread;
using test::kReadingPrompt;

// The configuration most tests share; it gives the command line -N -c 1 -e -y l.
SessionConfig lcd()
{
    SessionConfig c;
    c.port = 1;
    c.mode = Mode::emissive;
    c.displayType = "l";
    return c;
}

TEST(SpotreadSession, aReadingIsOneKeyAtThePrompt)
{
    FakeSpotread fake(std::string(kReadingPrompt) +
                      "key\n"
                      "say \\n\\n Result is XYZ: 95.047000 100.000000 108.883000, D50 Lab: 100.0 0.0 0.0\\n\\n\n" +
                      kReadingPrompt + "key\n");
    SpotreadSession session(fake.settings());
    const SpotreadResult r = session.read(lcd());
    ASSERT_EQ(r.outcome, Outcome::ok) << r.text;
    EXPECT_DOUBLE_EQ(r.xyz[0], 95.047);
    EXPECT_DOUBLE_EQ(r.xyz[1], 100.0);
    EXPECT_DOUBLE_EQ(r.xyz[2], 108.883);
    // Taken while the session is open, so that the process can still be looked up after close().
    // The check follows at once, so close() may return only when the process is gone.
    const pid_t pid = session.pid();
    session.close();
    EXPECT_FALSE(platform::processExists(pid));
    ASSERT_EQ(fake.runs().size(), 1u);
    EXPECT_EQ(fake.runs()[0], "-N -c 1 -e -y l");
    // One key took the reading, 'q' quit.
    EXPECT_EQ(fake.keys(), " q");
}

TEST(SpotreadSession, ambientReadingsGiveTheirLux)
{
    FakeSpotread fake(std::string(kReadingPrompt) +
                      "key\n"
                      "say \\n\\n Result is XYZ: 240.1 250.0 210.3, D50 Lab: 100.0 0.0 0.0\\n"
                      "say  Ambient = 250.0 Lux, CCT = 5002K (Delta E 0.1)\\n\n" +
                      kReadingPrompt + "key\n");
    SpotreadSession session(fake.settings());
    // The port and display type keep their defaults. The run below still names port 1, and it has
    // no -y because no type was set.
    SessionConfig ambient;
    ambient.mode = Mode::ambient;
    const SpotreadResult r = session.read(ambient);
    ASSERT_EQ(r.outcome, Outcome::ok) << r.text;
    // The lux comes on the line after the XYZ result, so a read that stopped at the result would
    // miss it.
    EXPECT_DOUBLE_EQ(r.lux, 250.0);
    EXPECT_EQ(fake.runs().at(0), "-N -c 1 -a");
}

// A change of arguments restarts spotread with the new ones.
TEST(SpotreadSession, aChangedSessionRestarts)
{
    // Holds two readings, although the test takes three. The first run uses both, and the
    // restarted run plays the script again from its beginning.
    std::string script = kReadingPrompt;
    for (int i = 0; i < 2; ++i)
        script += "key\nsay \\n\\n Result is XYZ: 1 2 3, D50 Lab: 1 2 3\\n\n" + std::string(kReadingPrompt);
    script += "key\n";
    FakeSpotread fake(script);
    SpotreadSession session(fake.settings());
    ASSERT_EQ(session.read(lcd()).outcome, Outcome::ok);
    ASSERT_EQ(session.read(lcd()).outcome, Outcome::ok);
    // Differs from the earlier configuration in the correction file alone, which is enough to need
    // a new process because spotread takes the file as an argument.
    SessionConfig corrected = lcd();
    corrected.correction = "/x/RGBLED.ccss";
    ASSERT_EQ(session.read(corrected).outcome, Outcome::ok);
    session.close();
    // Two runs for three reads: the second read used the process that was already open.
    EXPECT_EQ(fake.runs(), (std::vector<std::string>{"-N -c 1 -e -y l", "-N -c 1 -e -y l -X /x/RGBLED.ccss"}));
}

TEST(SpotreadSession, failuresAreTold)
{
    struct Case {
        const char* why;
        std::string afterKey;
        Outcome outcome;
    };
    // In the second case a key and a new prompt follow the failure, yet the outcome must stay
    // communication: getting back to the prompt does not turn a failed reading into a good one. In
    // the third case the read reports the need for a calibration and does not carry one out.
    const Case cases[] = {
        {"wrong position, then the prompt again",
         "say \\n\\nSpot read failed due to the sensor being in the wrong position\\n(Wrong Sensor Position)\\n\n" +
             std::string(kReadingPrompt) + "key\n",
         Outcome::wrongPosition},
        {"a communication failure with its retry question",
         "say \\n\\nSpot read failed due to communication problem.\\nHit Esc or Q to give up, any other key to retry:\n"
         "key\n" +
             std::string(kReadingPrompt) + "key\n",
         Outcome::communication},
        {"a calibration it wants first",
         "say \\n\\nSpot read failed because instruments needs calibration.\\n"
         "say Place cap on the instrument,\\n and then hit any key to continue,\\n or hit Esc or Q to abort: \n"
         "key\n",
         Outcome::needsCalibration},
        {"a fatal error that ends it", "say \\n\\nGot fatal error 'Instrument Access Failed' (Unplugged)\\n\nexit 1\n",
         Outcome::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The first key step takes the reading's key, so each failure text is the answer to a
        // reading that had begun normally.
        FakeSpotread fake(std::string(kReadingPrompt) + "key\n" + c.afterKey);
        SpotreadSession session(fake.settings());
        const SpotreadResult r = session.read(lcd());
        EXPECT_EQ(r.outcome, c.outcome) << r.text;
        // The text is what a caller can show, so a failure has to carry some of what spotread
        // printed.
        EXPECT_FALSE(r.text.empty());
        session.close();
    }
}

TEST(SpotreadSession, calibrationAnswersItsPrompts)
{
    // Three key steps for the three keys checked at the end: k at the reading prompt, a space once
    // the sensor is in place, and q when the session closes.
    FakeSpotread fake(std::string(kReadingPrompt) +
                      "key\n"
                      "say \\nDoing a calibration\\nSet instrument sensor to calibration position,\\n"
                      " and then hit any key to continue,\\n or hit Esc or Q to abort: \n"
                      "key\n"
                      "say \\nCalibration complete\\n\n" +
                      kReadingPrompt + "key\n");
    SpotreadSession session(fake.settings());
    const SpotreadResult r = session.calibrate(lcd());
    EXPECT_EQ(r.outcome, Outcome::ok) << r.text;
    session.close();
    EXPECT_EQ(fake.keys(), "k q");
}

TEST(SpotreadSession, aFailedCalibrationGivesUp)
{
    // Spotread offers a retry after the failure, and the session declines it with q. It then
    // prints a general abort line and exits with 0, so the outcome must come from the earlier line
    // that names the sensor position and not from the exit status or the last line.
    FakeSpotread fake(std::string(kReadingPrompt) +
                      "key\n"
                      "say \\nDoing a calibration\\nPlace the instrument on its white reference,\\n"
                      " and then hit any key to continue,\\n or hit Esc or Q to abort: \n"
                      "key\n"
                      "say Calibration failed with 'Wrong Sensor Position' (Sensor is not on the tile)\\n"
                      "say Hit any key to retry, or Esc or Q to abort:\n"
                      "key\n"
                      "say \\nSpot read got abort or error from calibrate\\n\n"
                      "exit 0\n");
    SpotreadSession session(fake.settings());
    const SpotreadResult r = session.calibrate(lcd());
    EXPECT_EQ(r.outcome, Outcome::wrongPosition) << r.text;
    // The session was not closed by the test. It has to notice by itself that spotread ended, so
    // that a later call does not use a dead process.
    EXPECT_FALSE(session.isOpen());
    EXPECT_EQ(fake.keys(), "k q");
}

// A spotread that says nothing more is ended by its pid once the reading's
// time is up; none is left behind, even one that ignores SIGTERM.
TEST(SpotreadSession, aSilentSessionIsEndedByPid)
{
    // The fake ignores SIGTERM and then falls silent after the key, so a polite request is not
    // enough and a signal that cannot be ignored has to follow.
    FakeSpotread fake("ignore-term\n" + std::string(kReadingPrompt) + "key\nhang\n");
    SpotreadSession session(fake.settings(0.5));
    // Opened separately so that the pid is known and the process proven alive before the read that
    // is going to time out.
    ASSERT_EQ(session.open(lcd()).outcome, Outcome::ok);
    const pid_t pid = session.pid();
    ASSERT_TRUE(platform::processExists(pid));
    const auto started = std::chrono::steady_clock::now();
    const SpotreadResult r = session.read(lcd());
    EXPECT_EQ(r.outcome, Outcome::timeout);
    // The reading's limit is 0.5 seconds; the rest of the five leaves time for the attempt with
    // SIGTERM and the forced end.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(session.isOpen());
    EXPECT_FALSE(platform::processExists(pid));
}

TEST(SpotreadSession, listingFindsPortsAndDisplayTypes)
{
    // The part under [usage] answers the run with -?. It exits with 1 after printing the lists,
    // and the listing still has to count as complete.
    FakeSpotread fake("[usage]\n"
                      "say Measure spot values, Version 2.3.1\\n\n"
                      "say  -c listno            Set instrument port from the following list (default 1)\\n\n"
                      "say     1 = 'usb:/bus1/dev5/ (Datacolor SpyderX)'\\n\n"
                      "say     2 = 'usb:/bus1/dev4/ (X-Rite i1 DisplayPro, ColorMunki Display)'\\n\n"
                      "say  -y X                 Display type - instrument specific list to choose from:\\n\n"
                      "say     l                    LCD (Generic)\\n\n"
                      "say     e                    LCD, RGB LED Backlight\\n\n"
                      "say  -I illum             Set simulated instrument illumination\\n\n"
                      "exit 1\n");
    const SpotreadListing listing = listSpotreadInstruments(fake.settings());
    EXPECT_TRUE(listing.started);
    EXPECT_FALSE(listing.timedOut);
    EXPECT_EQ(listing.version, "2.3.1");
    // The number is the one spotread prints beside the port, to be passed on with -c. The i1d3 is
    // listed second here and gives 2; since the list counts from 1, a result of 0 can stand for no
    // such instrument.
    EXPECT_EQ(firstPortOf(listing, Family::i1d3), 2);
    EXPECT_EQ(firstPortOf(listing, Family::spyderX), 1);
    EXPECT_EQ(firstPortOf(listing, Family::i1Pro), 0);
    EXPECT_EQ(displayTypeWith(listing, {"RGB LED"}), "e");
    // The second list names words that must be absent. LCD alone fits both l and e, and ruling out
    // LED leaves l. When nothing fits, as with CCFL, the answer is an empty string.
    EXPECT_EQ(displayTypeWith(listing, {"LCD"}, {"LED"}), "l");
    EXPECT_EQ(displayTypeWith(listing, {"CCFL"}), "");
    EXPECT_EQ(fake.runs(), std::vector<std::string>{"-?"});
}

TEST(SpotreadSession, aListingThatNeverEndsIsNoInstrument)
{
    FakeSpotread fake("[usage]\nsay  -c listno            Set instrument port from the following list\\n\nhang\n");
    const auto started = std::chrono::steady_clock::now();
    // The second argument limits the listing and the first a reading. With 10 and 0.5, finishing
    // within five seconds shows that the listing follows its own limit.
    const SpotreadListing listing = listSpotreadInstruments(fake.settings(10, 0.5));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(listing.timedOut);
    // The heading of the port list was printed but no entry followed, so a run that is cut short
    // yields an empty list and not an invented port.
    EXPECT_TRUE(listing.ports.empty());
}

// Debian's own spotread, here, with no instrument: it lists no port within
// the limit (it may block reading a serial port; then it is ended).
TEST(SpotreadSession, debiansSpotreadReportsNoInstrumentInTime)
{
    const std::string executable = platform::findExecutable("spotread");
    ASSERT_FALSE(executable.empty()) << "scripts/setup installs argyll";
    // Apart from the executable the settings keep their defaults, so the time checked below is the
    // one a listing has by default.
    SpotreadSettings settings;
    settings.executable = executable;
    const auto started = std::chrono::steady_clock::now();
    const SpotreadListing listing = listSpotreadInstruments(settings);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(listing.started);
    // The three extra seconds are for ending a process that is still blocked when the limit is
    // reached.
    EXPECT_LT(seconds, settings.listSeconds + 3);
    // A serial port may well be listed on the machine, but it belongs to no family. The test
    // therefore asks for each instrument family and expects 0, and does not require an empty port
    // list.
    for (Family f : {Family::i1d3, Family::spyder, Family::spyderX, Family::i1Pro3, Family::i1Pro, Family::i1Studio})
        EXPECT_EQ(firstPortOf(listing, f), 0);
}

} // namespace
} // namespace orvane::spotread
