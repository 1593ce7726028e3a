/*
 * Checks how spotread's terminal output becomes a list of typed events, using fixed texts and no
 * process. Text goes into a SpotreadReader in pieces of a chosen size, finish() collects what is
 * still pending, and the tests compare the kinds, numbers and values of the events in order. The
 * cases cover the usage listing, a whole session, single failure lines and lines beyond the length
 * limit. The mapping from a port's name to its instrument family is tested here as well, because
 * the port events supply those names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/vendor/spotread/SpotreadReader.h"
#include "devices/vendor/spotread/SpotreadSession.h"

namespace orvane::spotread {
namespace {

// The texts follow the printf formats of argyll's spotread (2.3.1).
const char* const kUsage =
    "Measure spot values, Version 2.3.1\n"
    "Author: Graeme W. Gill, licensed under the GPL Version 2 or later\n"
    "Diagnostic: Usage requested\n"
    "usage: spotread [-options] [logfile]\n"
    " -v                   Verbose mode\n"
    " -c listno            Set instrument port from the following list (default 1)\n"
    "    1 = 'usb:/bus1/dev4/ (X-Rite i1 DisplayPro, ColorMunki Display)'\n"
    "    2 = 'usb:/bus1/dev5/ (Datacolor SpyderX)'\n"
    "    3 = 'usb:/bus2/dev2/ (X-Rite i1 Pro 3)'\n"
    "    4 = 'usb:/bus2/dev3/ (GretagMacbeth i1 Pro 2)'\n"
    "    5 = 'usb:/bus2/dev7/ (X-Rite ColorMunki)'\n"
    "    6 = 'usb:/bus3/dev2/ (Datacolor Spyder5)'\n"
    "    7 = '/dev/ttyS0'\n"
    " -t                   Use transmission measurement mode\n"
    " -e                   Use emissive measurement mode (absolute results)\n"
    " -y X                 Display type - instrument specific list to choose from:\n"
    "    l                    LCD (Generic)\n"
    "    c                    CRT (Generic)\n"
    "    e                    LCD, RGB LED Backlight\n"
    "    1                    Factory Default [Default]\n"
    " -I illum             Set simulated instrument illumination using FWA (def -i illum):\n"
    "                       M0, M1, M2, A, C, D50, D50M2, D65, F5, F8, F10 or file.sp]\n"
    " -F filter            Set filter configuration (if aplicable):\n"
    "    n                  None\n";

// Feeds the text in pieces of the given size and returns the events in the order they came. The
// size must be at least 1, or the loop would not advance. The last piece may be shorter: 40
// characters in pieces of 17 go in as 17, 17 and 6.
std::vector<OutputEvent> readAll(const std::string& text, std::size_t piece)
{
    SpotreadReader reader;
    std::vector<OutputEvent> events;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        std::vector<OutputEvent> more = reader.feed(std::string_view(text).substr(at, piece));
        events.insert(events.end(), more.begin(), more.end());
    }
    // Anything the reader still holds when the text ends comes out here, so it belongs after the
    // events of the last piece.
    std::vector<OutputEvent> rest = reader.finish();
    events.insert(events.end(), rest.begin(), rest.end());
    return events;
}

// Reduces the events to their kinds, so that a whole sequence can be compared in one check and a
// mismatch shows the order.
std::vector<Event> kinds(const std::vector<OutputEvent>& events)
{
    std::vector<Event> out;
    for (const OutputEvent& e : events) out.push_back(e.kind);
    return out;
}

TEST(SpotreadReader, usageListsVersionPortsAndDisplayTypes)
{
    const std::vector<OutputEvent> events = readAll(kUsage, 4096);
    std::vector<std::pair<int, std::string>> ports;
    std::vector<std::pair<std::string, std::string>> types;
    std::string version;
    for (const OutputEvent& e : events) {
        if (e.kind == Event::port) ports.emplace_back(e.number, e.text);
        if (e.kind == Event::displayType) types.emplace_back(e.selector, e.text);
        if (e.kind == Event::version) version = e.text;
        // The usage text contains a line beginning with Diagnostic:, a form that real errors also
        // use, so this guards against a plain listing being taken for a failure.
        EXPECT_FALSE(isFailure(e.kind)) << e.text;
    }
    EXPECT_EQ(version, "2.3.1");
    // The serial port counts too, although it has no instrument name in brackets. Its text is the
    // bare path, with the quotes removed as for the others.
    ASSERT_EQ(ports.size(), 7u);
    EXPECT_EQ(ports[0], std::make_pair(1, std::string("usb:/bus1/dev4/ (X-Rite i1 DisplayPro, ColorMunki Display)")));
    EXPECT_EQ(ports[6], std::make_pair(7, std::string("/dev/ttyS0")));
    // The filter list after -F is no display type.
    ASSERT_EQ(types.size(), 4u);
    EXPECT_EQ(types[2], std::make_pair(std::string("e"), std::string("LCD, RGB LED Backlight")));
}

TEST(SpotreadReader, familiesByTheInstrumentsName)
{
    struct Row {
        const char* name;
        Family family;
    };
    // Several names contain one another, so the order of matching matters. ColorMunki Display is
    // an i1d3 while ColorMunki alone is an i1Studio, i1 Pro 3 must not end up with the older i1
    // Pro, and SpyderX is apart from the numbered Spyders. A serial port or an instrument of
    // another make has no family.
    const Row rows[] = {
        {"usb:/bus1/dev4/ (X-Rite i1 DisplayPro, ColorMunki Display)", Family::i1d3},
        {"usb (ColorMunki Display)", Family::i1d3},
        {"usb (Datacolor Spyder3)", Family::spyder},
        {"usb (Datacolor Spyder4)", Family::spyder},
        {"usb (Datacolor Spyder5)", Family::spyder},
        {"usb (Datacolor SpyderX)", Family::spyderX},
        {"usb (X-Rite i1 Pro 3)", Family::i1Pro3},
        {"usb (GretagMacbeth i1 Pro)", Family::i1Pro},
        {"usb (X-Rite i1 Pro 2)", Family::i1Pro},
        {"usb (X-Rite ColorMunki)", Family::i1Studio},
        {"/dev/ttyS0", Family::none},
        {"usb (Hughski ColorHug2)", Family::none},
    };
    for (const Row& r : rows) EXPECT_EQ(familyOf(r.name), r.family) << r.name;
}

TEST(SpotreadReader, sessionTranscriptInAnyPieces)
{
    // The three kinds of prompt end without a line break, as spotread then waits for a key. The
    // reader has to report them from an unfinished line; waiting for the newline would leave both
    // sides waiting for each other.
    const std::string transcript =
        "\nSpot read needs a calibration before continuing\n"
        "Set instrument sensor to calibration position,\n"
        " and then hit any key to continue,\n"
        " or hit Esc or Q to abort: "
        "\nCalibration complete\n"
        "\nPlace instrument on spot to be measured,\n"
        "and hit [A-Z] to read white and setup FWA compensation (keyed to letter)\n"
        "'h' to toggle high res., 'k' to do a calibration\n"
        "Hit ESC or Q to exit, any other key to take a reading: "
        "\n\n Result is XYZ: 95.047000 100.000000 108.883000, D50 Lab: 100.000000 0.000000 0.000000\n"
        " Ambient = 250.0 Lux, CCT = 6504K (Delta E 0.000000)\n"
        "\nPlace instrument on spot to be measured,\n"
        "Hit ESC or Q to exit, any other key to take a reading: "
        "\n\nSpot read failed due to the sensor being in the wrong position\n(Wrong Sensor Position)\n"
        "\n\nSpot read failed due to communication problem.\n"
        "Hit Esc or Q to give up, any other key to retry:"
        "\nGot fatal error 'Communications failure' (Communications timeout)\n";
    // The wrong position appears twice because both of its lines match, the sentence and the
    // bracketed reason. The menu lines between the prompts give no event, and the last line counts
    // as a timeout although it also mentions a communications failure.
    const std::vector<Event> expected = {
        Event::needsCalibration, Event::calibrationPrompt, Event::calibrated, Event::readingPrompt,
        Event::result,           Event::ambient,           Event::readingPrompt, Event::wrongPosition,
        Event::wrongPosition,    Event::communication,     Event::retryPrompt, Event::timeout,
    };
    // However the terminal splits it, the same events: each prompt once.
    for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(17), transcript.size()}) {
        SCOPED_TRACE(piece);
        // With pieces of one character a prompt grows letter by letter, and its trailing space may
        // arrive after it was recognised. That must not report it a second time.
        const std::vector<OutputEvent> events = readAll(transcript, piece);
        // Stops the test on a mismatch, since the checks below index events 4 and 5, the result
        // and the ambient reading.
        ASSERT_EQ(kinds(events), expected);
        EXPECT_DOUBLE_EQ(events[4].values[0], 95.047);
        EXPECT_DOUBLE_EQ(events[4].values[1], 100.0);
        EXPECT_DOUBLE_EQ(events[4].values[2], 108.883);
        EXPECT_DOUBLE_EQ(events[5].values[0], 250.0);
    }
}

// Similar openings can mean different things, so the rows pair them up. "Spot read failed" is a
// missing calibration in one row and a general failure in another, and a Diagnostic: line may mean
// no instrument, a general failure or, for the usage request, nothing.
TEST(SpotreadReader, failureLinesByWhatTheyMean)
{
    struct Row {
        const char* line;
        Event kind;
    };
    const Row rows[] = {
        {"Spot read failed because instruments needs calibration.", Event::needsCalibration},
        {"No instrument at port 1", Event::noInstrument},
        {"Diagnostic: Unknown, inappropriate or no instrument detected", Event::noInstrument},
        {"    ** No ports found **", Event::noInstrument},
        {"Failed to initialise communications with instrument", Event::communication},
        {"i1d3: Measurement timed out", Event::timeout},
        {"Reading CCMX/CCSS File '/x.ccss' failed with error 1:'Unable to open file'", Event::badCorrection},
        {"Spot read failed due to misread (Reading is saturated)", Event::failed},
        {"Requested ambient light capability,", Event::noAmbient},
        {"Diagnostic: Failed to locate display type matching 'z'", Event::failed},
    };
    for (const Row& r : rows) {
        const std::vector<OutputEvent> events = readAll(std::string(r.line) + "\n", 4096);
        // Exactly one event is expected for a line. An extra general failure beside the specific
        // one would be caught here.
        ASSERT_EQ(events.size(), 1u) << r.line;
        EXPECT_EQ(events[0].kind, r.kind) << r.line;
    }
    // Menus, usage and readings of other forms are no failures.
    for (const char* quiet : {"'h' to toggle high res., 'k' to do a calibration", "Diagnostic: Usage requested",
                              " Result is XYZ: 1 2", "Place instrument on spot to be measured,"})
        EXPECT_TRUE(readAll(std::string(quiet) + "\n", 4096).empty()) << quiet;
}

TEST(SpotreadReader, runawayLinesAreCut)
{
    SpotreadReader reader;
    // Runs past the limit three times and leaves five characters over, so the cut is repeated and
    // an unfinished rest is still held when the next text arrives.
    const std::string junk(3 * SpotreadReader::kLineLimit + 5, 'x');
    EXPECT_TRUE(reader.feed(junk).empty());
    // The cut pieces carry nothing; the reading after them still reads.
    const std::vector<OutputEvent> events = reader.feed("\n Result is XYZ: 1 2 3\n");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Event::result);
}

} // namespace
} // namespace orvane::spotread
