// Finding, opening and reading BenQ displays through the library layer on a
// simulated BenQ.
#include <gtest/gtest.h>

#include <algorithm>

#include "BenQBench.h"
#include "devices/vendor/benq/BenQLibrary.h"
#include "plugins/monitors/benq/BenQLog.h"

using namespace orvane;
using test::BenQBench;
using test::benqDevice;

namespace {

TEST(BenQEnumeration, anEmptyNameRestartsThePassAtMostThreeTimes)
{
    struct Case {
        const char* why;
        // These answers are handed out before the display's real name, one for each query. Two
        // empty ones therefore spoil two passes, and the third pass reads the name.
        std::deque<std::string> answers;
        bool found;
        int passes;
    };
    const Case cases[] = {
        {"a name at once", {}, true, 1},
        {"empty on the first pass", {""}, true, 2},
        {"empty on two passes", {"", ""}, true, 3},
        {"empty on every pass", {"", "", ""}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SimBenQDeviceSettings d = benqDevice("BenQ SW271C");
        d.answers["GetDisplayName"] = c.answers;
        BenQBench bench({d});
        EXPECT_EQ(benqEnumerator().enumerateBenQDevices(0, 0), c.found);
        EXPECT_EQ(bench.calls("BenQLoadFTDIInfo"), c.passes);
        EXPECT_EQ(bench.count("Display name is empty, let's try again..."), int(c.answers.size()));
        EXPECT_EQ(bench.saw("enumerateBenQDevices failed after 4 tries"), !c.found);
        if (c.found) {
            ASSERT_EQ(benqEnumerator().devices().size(), 1u);
            EXPECT_EQ(benqEnumerator().devices()[0].name, "BenQ SW271C");
            EXPECT_EQ(benqEnumerator().devices()[0].handle, 0x1001u);
        }
        // A pass that succeeds ends with no port open. When the third pass also reads an empty
        // name, the port of 0x1001 is still the open one, so code that runs after a failure can't
        // assume a closed port.
        EXPECT_EQ(openBenQPortHandle(), c.found ? 0u : 0x1001u) << "a pass closes each port it read";
    }
}

TEST(BenQEnumeration, aPassWithinTheMaximumAgeCallsNothing)
{
    BenQBench bench({benqDevice("BenQ SW271C"), benqDevice("BenQ SW2700PT", "RTD2796", 0x2002)});
    ASSERT_TRUE(benqEnumerator().enumerateBenQDevices(6000, 0));
    EXPECT_EQ(benqEnumerator().devices().size(), 2u);
    bench.clearCalls();
    // The clock counts in thousandths of the age's unit. 5999 * 1000 stays inside the age of 6000,
    // and the 1000 added further down reaches it exactly, which already counts as too old.
    bench.clock->advance(5999 * 1000LL);
    EXPECT_TRUE(benqEnumerator().enumerateBenQDevices(6000, 0));
    EXPECT_TRUE(bench.callsSinceMark().empty());
    EXPECT_TRUE(bench.saw("successfully enumerated already not so long ago, 2 devices found"));
    // Older than the age, or an age of 0: a new pass.
    bench.clock->advance(1000);
    EXPECT_TRUE(benqEnumerator().enumerateBenQDevices(6000, 0));
    // calls() counts from the start of the bench, while clearCalls() moves just the mark that
    // callsSinceMark() starts from. The first pass is therefore still in this 2.
    EXPECT_EQ(bench.calls("BenQLoadFTDIInfo"), 2);
    EXPECT_TRUE(benqEnumerator().enumerateBenQDevices(0, 0));
    EXPECT_EQ(bench.calls("BenQLoadFTDIInfo"), 3);
}

TEST(BenQEnumeration, noDisplayOrABadHandleFindsNothing)
{
    {
        BenQBench bench(std::vector<SimBenQDeviceSettings>{});
        EXPECT_FALSE(benqEnumerator().enumerateBenQDevices(0, 0));
        EXPECT_TRUE(bench.saw("zero devices found!"));
    }
    {
        // The display is listed, but with handle 0, which stands for no handle. It must be left
        // out and not opened.
        BenQBench bench({benqDevice("BenQ SW271C", "MST9U", 0)});
        EXPECT_FALSE(benqEnumerator().enumerateBenQDevices(0, 0));
        EXPECT_TRUE(bench.saw("Device Handle is Null!"));
    }
    {
        // The library finds none when its listing fails; the failure is logged with its reason.
        BenQBench bench({benqDevice("BenQ SW271C")}, {{"BenQLoadFTDIInfo", {benqError::initialUsbToI2cFail}}});
        EXPECT_FALSE(benqEnumerator().enumerateBenQDevices(0, 0));
        EXPECT_TRUE(bench.saw("[BenQLoadFTDIInfo] DNA function failed, reason='Initial USBtoI2C fail'"));
    }
}

// A device-access object with a display chosen, its port open.
struct OpenDisplay {
    // This skips findDevice and connect: the handle is set directly and the port opened to match,
    // so a query test sees no other traffic. A bench must exist first. The check is an EXPECT
    // because gtest's fatal assertions can't be used in a constructor.
    explicit OpenDisplay(std::uint32_t handle = 0x1001)
    {
        dna.handle = handle;
        EXPECT_TRUE(openBenQPort(handle));
    }
    BenQDNA dna;
};

TEST(BenQQuery, answersAreCutAndCleanedOfTrailingJunk)
{
    struct Case {
        const char* query;
        std::string answer;
        std::string expected;
        bool cleaned;
    };
    // Cleaning covers trailing spaces, control characters and text beyond a length: the 17
    // characters of the serial number come back as 16. The log line quotes the raw answer, so it
    // shows what was removed.
    const Case cases[] = {
        {"GetDisplayName", "BenQ SW271C", "BenQ SW271C", false},
        {"GetDisplayName", "BenQ SW271C  ", "BenQ SW271C", true},
        {"GetDisplayName", "BenQ SW2700PT_2", "BenQ SW2700PT", true},
        {"GetDisplayName", "SW271C\x7f\x01", "SW271C", true},
        {"GetDisplaySerialNumber", "ETK9L0123456789AB", "ETK9L0123456789A", true},
        {"GetDisplayScalarID", "M", "M", false},
        {"GetDisplayFWVersion", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        SimBenQDeviceSettings d = benqDevice("BenQ SW271C");
        d.answers[c.query] = {c.answer};
        BenQBench bench({d});
        OpenDisplay open;
        EXPECT_EQ(open.dna.query(c.query, 5), c.expected);
        // One call shows that a one-letter scaler ID and an empty firmware version are accepted as
        // answers, not retried as failures.
        EXPECT_EQ(bench.calls(c.query), 1);
        EXPECT_EQ(bench.saw("(after cleaning up '" + c.answer + "')"), c.cleaned);
    }
}

TEST(BenQQuery, failuresWaitLongerAndShortCleanedAnswersAreRetriedAtOnce)
{
    SimBenQDeviceSettings d = benqDevice("BenQ SW271C");
    // "S " cleans to one character and "SW\x01" to two, both too short for a name. With these used
    // up, the third answer is the display's own name, which makes 2 failures + 2 short answers + 1
    // = 5 calls, just within the 5 tries.
    d.answers["GetDisplayName"] = {"S ", "SW\x01"};
    BenQBench bench({d}, {{"GetDisplayName", {benqError::commandNoResponse, benqError::commandDataError}}});
    OpenDisplay open;
    bench.clearCalls();
    const long long before = bench.clock->sleptMilliseconds;
    // Two failures (waits of 300 and 400 ms), two answers that clean to under
    // four characters (no wait), then the name.
    EXPECT_EQ(open.dna.query("GetDisplayName", 5), "BenQ SW271C");
    EXPECT_EQ(bench.calls("GetDisplayName"), 5);
    // The start value is read after the port was opened, so the 1200 ms are the query's own: the
    // two growing waits plus 500 ms slept besides them.
    EXPECT_EQ(bench.clock->sleptMilliseconds - before, 500 + 300 + 400);
    EXPECT_EQ(bench.count("GetDisplayName--> this is obviously a fail, let us try again"), 2);
    EXPECT_EQ(bench.count("GetDisplayName Query Failing, trying again"), 2);
    EXPECT_TRUE(bench.saw("[GetDisplayName] DNA function failed, reason='Command No Response'"));

    // Out of tries: the empty text.
    EXPECT_EQ(open.dna.query("GetDisplayName", 0), "");
    EXPECT_TRUE(bench.saw("GetDisplayName Query Failed after 0 tries"));
    // An unknown query and a device-access object without a display call nothing.
    bench.clearCalls();
    EXPECT_EQ(open.dna.query("GetDisplayColour", 5), "");
    EXPECT_TRUE(bench.saw("GetDisplayColour is an Unknown Query"));
    BenQDNA none;
    EXPECT_EQ(none.query("GetDisplayName", 5), "");
    EXPECT_TRUE(bench.callsSinceMark().empty());
}

TEST(BenQPort, oneIsOpenAtATime)
{
    BenQBench bench({benqDevice("BenQ SW271C"), benqDevice("BenQ SW321C", "MST9U", 0x2002)});
    EXPECT_TRUE(openBenQPort(0x1001));
    bench.clearCalls();
    EXPECT_TRUE(openBenQPort(0x1001));
    EXPECT_TRUE(bench.callsSinceMark().empty()) << "the open port is kept";
    EXPECT_TRUE(openBenQPort(0x2002));
    // The old port has to be closed before the new one is opened, as the library accepts one at a
    // time. 8194 is 0x2002 in decimal.
    EXPECT_EQ(bench.callsSinceMark(), (std::vector<std::string>{"BenQCloseFTDI()", "BenQOpenFTDI(8194)"}));
    EXPECT_EQ(bench.sim->openHandle(), 0x2002u);
    EXPECT_TRUE(bench.saw("FTDI Port opened handle=2002"));
    // The library refuses a second port while one is open.
    EXPECT_EQ(BenQOpenFTDI(0x1001), benqError::usbToI2cOpenFail);
    // Switching closes the port of 0x2002 before 0x3003 is tried. After the failure nothing is
    // open, and the recorded handle must say 0 and not name the old display.
    EXPECT_FALSE(openBenQPort(0x3003));
    EXPECT_TRUE(bench.saw("FTDI Port Failed to open handle=3003"));
    EXPECT_EQ(openBenQPortHandle(), 0u);
}

TEST(BenQFindDevice, theIndexFirstThenTheOnlyDisplayOfTheModel)
{
    struct Case {
        const char* why;
        std::vector<std::string> names;
        std::string name;
        int index;
        std::uint32_t handle; ///< 0: none chosen
    };
    // Handles are 0x1001 plus the place in the list. In the second case index 1 holds an SW2700PT,
    // so the search falls back to the name and finds the single SW271C at 0x1001. A match by index
    // accepts a numbered name such as "SW2700PT 2".
    const Case cases[] = {
        {"the index", {"BenQ SW271C", "BenQ SW2700PT"}, "SW2700PT 2", 1, 0x1002},
        {"the index of another model: by name", {"BenQ SW271C", "BenQ SW2700PT"}, "BenQ SW271C", 1, 0x1001},
        {"no such model", {"BenQ SW271C"}, "BenQ SW321C", 0, 0},
        // With two of the model and neither at the index, the first may be another monitor.
        {"two of the model, neither at the index", {"BenQ SW321C", "BenQ SW321C", "BenQ SW271C"}, "SW321C", 2, 0},
        {"two of the model, one at the index", {"BenQ SW321C", "BenQ SW321C"}, "SW321C", 1, 0x1002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<SimBenQDeviceSettings> devices;
        for (std::size_t i = 0; i < c.names.size(); ++i)
            devices.push_back(benqDevice(c.names[i], "MST9U", std::uint32_t(0x1001 + i)));
        BenQBench bench(devices);
        BenQDNA dna;
        EXPECT_EQ(benqEnumerator().findDevice(dna, c.name, c.index), c.handle != 0);
        EXPECT_EQ(dna.handle, c.handle);
    }
}

TEST(BenQConnect, opensTheDisplayAndReadsItsInput)
{
    BenQBench bench({benqDevice("BenQ SW271C")});
    BenQDNA dna;
    EXPECT_FALSE(dna.connect("", 0));
    EXPECT_TRUE(dna.connect("BenQ SW271C", 0));
    EXPECT_EQ(dna.connectedName, "BenQ SW271C");
    EXPECT_EQ(bench.sim->openHandle(), 0x1001u);
    EXPECT_TRUE(bench.saw("INPUT=DP-1"));
    EXPECT_TRUE(bench.saw("connected=1"));
    EXPECT_NE(BenQBench::logFile("BenQ.log").find("INPUT=DP-1"), std::string::npos);

    // A second object shows that a failed connection leaves the name empty, so connectedName can't
    // suggest a display that was not found.
    BenQDNA other;
    EXPECT_FALSE(other.connect("BenQ PD2700U", 0));
    EXPECT_TRUE(bench.saw("connected=0"));
    EXPECT_EQ(other.connectedName, "");
}

TEST(BenQConnect, inputNamesAndErrorTexts)
{
    // The known inputs run from 0 to 14. A number on either side of that range gives the empty
    // text instead of reading past the names.
    EXPECT_EQ(benqInputName(0), "DVI-1");
    EXPECT_EQ(benqInputName(7), "SDI-1(SD-SDI or HD-SDI or 3G-SDI)");
    EXPECT_EQ(benqInputName(14), "Composite");
    EXPECT_EQ(benqInputName(15), "");
    EXPECT_EQ(benqInputName(-1), "");
    // The codes are written as numbers to pin the values the library returns. 0 is success and has
    // no text; 3591, right after the last code of the first group, and -1 have no entry and share
    // one text.
    const std::pair<int, const char*> texts[] = {
        {0, ""},
        {3585, "Initial USBtoI2C fail"},
        {3586, "USBtoI2C Open fail"},
        {3587, "Set VID PID fail"},
        {3588, "Command No Response"},
        {3589, "Command Data Error"},
        {3590, "Command Throw Exception"},
        {3838, "memory alloc fail"},
        {3839, "interrupt"},
        {3591, "unknown error"},
        {-1, "unknown error"},
    };
    for (const auto& [status, text] : texts) EXPECT_EQ(dnaErrorText(status), text) << status;
}

TEST(BenQLutInfo, isAskedOnceUnlessForced)
{
    BenQBench bench({benqDevice("BenQ SW271C")});
    OpenDisplay open;
    BenQLUTInfo info;
    info.populate(false);
    EXPECT_EQ(info.kept, SimBenQDeviceSettings::mstLutInfo());
    EXPECT_TRUE(bench.saw("    #entries=1024"));
    EXPECT_TRUE(bench.saw("    #maxVal=4095"));
    // The second call finds the geometry already kept and sends nothing. Passing true asks again
    // even so, and clear() forgets the answer, which is what happens when another display is
    // chosen.
    info.populate(false);
    EXPECT_EQ(bench.calls("GetLUTInfo"), 1);
    info.populate(true);
    EXPECT_EQ(bench.calls("GetLUTInfo"), 2);
    info.clear();
    EXPECT_FALSE(info.received());
}

} // namespace
