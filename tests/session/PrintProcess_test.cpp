/*
 * Checks print processes from curve text up to the company's list. Curve points go to text and
 * back, and become a 256-entry table that is read through half-percent steps. Processes with
 * curves and opacities per channel are written to base64 XML and parsed again, and ServerPrefs
 * merges such an answer with the two built-in processes. Exact texts and values are compared, so a
 * change of number format, channel rule or list order shows up here. The last test guards object
 * identity, because callers may hold pointers into the list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "foundation/Base64.h"
#include "session/PrintProcess.h"
#include "session/ServerPrefs.h"

namespace orvane {
namespace {

// Returns what work wrote to standard error. gtest allows one such capture at a time, so work must
// not start another.
std::string captureStderr(const std::function<void()>& work)
{
    ::testing::internal::CaptureStderr();
    work();
    return ::testing::internal::GetCapturedStderr();
}

TEST(CurveText, roundTripsAndNeedsTheClosingBar)
{
    const std::string text = curvePointsToText(defaultCurvePoints());
    EXPECT_EQ(text.substr(0, 12), "1|1|2|2|3|3|");
    EXPECT_EQ(text.substr(text.size() - 8), "100|100|");
    EXPECT_EQ(curveTextToPoints(text), defaultCurvePoints());
    // Without its closing bar the last number is not read, so its pair is incomplete and dropped,
    // which leaves 17 points.
    EXPECT_EQ(curveTextToPoints(text.substr(0, text.size() - 1)).size(), 17u);
    // The x is neither a number nor followed by a partner, so it adds no point and the pair before
    // it stays.
    EXPECT_EQ(curveTextToPoints("0.5|12.25|x|"), (std::vector<CurvePoint>{{0.5f, 12.25f}}));
    // Numbers are written with up to six significant digits, and very small ones with an exponent.
    EXPECT_EQ(curvePointsToText({{33.3333f, 1e-7f}}), "33.3333|1e-07|");
}

TEST(ProcessLuts, identityEndsAtHalfAPercentBelowFull)
{
    std::vector<float> lut;
    const std::string err = captureStderr([&] { lut = computeProcessLuts(defaultCurvePoints()); });
    EXPECT_EQ(err, "");
    ASSERT_EQ(lut.size(), 256u);
    EXPECT_FLOAT_EQ(lut[0], 0.0f);
    // The last entry reads step 199, which is 99.5 percent: 99.5 * 2.55 = 253.725, not 255.
    EXPECT_FLOAT_EQ(lut[255], 253.725f);
    for (int i = 0; i < 256; ++i) {
        // Scales 0..255 to the half-percent steps 0..199 and cuts the fraction off. For i = 128
        // that is 99.89, so k = 99 and the entry is 49.5 * 2.55 = 126.225.
        const int k = int(float(i) * 0.78039217f);
        EXPECT_NEAR(lut[std::size_t(i)], k / 2.0 * 2.55, 1e-4) << i;
    }
}

TEST(ProcessLuts, shortCurveReportsWhereTheTableStopped)
{
    std::vector<float> lut;
    // The curve ends at 50 percent, which is step 100 in half percents, the index in the message.
    // Entry 255 would need step 199, beyond that point, and stays 0.
    const std::string err = captureStderr([&] { lut = computeProcessLuts({{50, 50}}); });
    EXPECT_EQ(err, "computeProcessLuts out of bound!!! index=100\n");
    EXPECT_FLOAT_EQ(lut[255], 0.0f);
    // No points give an empty table, not 256 zeros, so callers have to check the size.
    EXPECT_TRUE(computeProcessLuts({}).empty());
    // A curve past 100 is cut at the table's end without a message.
    EXPECT_EQ(captureStderr([] { (void)computeProcessLuts({{150, 150}}); }), "");
}

TEST(ProcessLuts, pairsWhoseInputDoesNotRiseAreSkipped)
{
    // Equal fractional inputs divided by zero (infinite entries), a falling
    // pair ran backwards: such pairs add nothing.
    const auto table = [](const std::vector<CurvePoint>& points) {
        std::vector<float> lut;
        (void)captureStderr([&] { lut = computeProcessLuts(points); });
        return lut;
    };
    // As with equal whole-percent inputs, the later point starts the next span.
    const std::vector<float> equal = table({{10.25f, 20}, {10.25f, 30}, {50, 60}, {100, 100}});
    ASSERT_EQ(equal.size(), 256u);
    // Infinite or negative entries would show here, and so would a step down, since the outputs of
    // this curve only rise.
    for (std::size_t i = 0; i < equal.size(); ++i) {
        EXPECT_TRUE(std::isfinite(equal[i]) && equal[i] >= 0 && equal[i] <= 255) << i << ": " << equal[i];
        if (i > 0) {
            EXPECT_GE(equal[i], equal[i - 1]) << i;
        }
    }
    // Entry 128 reads 49.5 percent. The span from (10.25, 30) to (50, 60) gives about 59.6 there,
    // or 152, which is within 2 of 153.
    EXPECT_NEAR(equal[128], 60 * 2.55f, 2.0f);
    // The pair from 40 to 30 is the one to skip. The outputs themselves drop from 70 to 50, so
    // only the range is checked here, not the order.
    const std::vector<float> falling = table({{10.25f, 20}, {40, 70}, {30, 50}, {50, 60}, {100, 100}});
    ASSERT_EQ(falling.size(), 256u);
    for (float v : falling) EXPECT_TRUE(std::isfinite(v) && v >= 0 && v <= 255) << v;
}

TEST(ProcessList, uniqueNamesAndRenames)
{
    PrintProcessList list;
    PrintProcess base;
    list.addCopy(base, "Process #1");
    list.addCopy(base, "Process #3");
    // The gap between 1 and 3 is filled first.
    EXPECT_EQ(list.makeUniqueName(), "Process #2");
    for (int n = 2; n <= 199; ++n)
        if (n != 3) list.addCopy(base, "Process #" + std::to_string(n));
    // With 1 to 199 taken the answer is 201, so past that run the name is unique but not the
    // lowest free number.
    EXPECT_EQ(list.makeUniqueName(), "Process #201");
    // The second argument is the name the process has now: keeping one's own name is allowed,
    // taking another's is not.
    EXPECT_TRUE(list.isNameFree("Process #5", "Process #5"));
    EXPECT_FALSE(list.isNameFree("Process #5", "Process #6"));
    EXPECT_TRUE(PrintProcessList().isNameFree("x", ""));

    PrintProcess renamed;
    renamed.name = "Renamed";
    // The previous name is the key by which update finds the entry. The entry then takes the new
    // name and curves, and its previous name is cleared, so a later update does not look for the
    // old one.
    renamed.previousName = "Process #7";
    renamed.curves["All"] = "1|2|";
    list.update(renamed);
    ASSERT_NE(list.find("Renamed"), nullptr);
    EXPECT_EQ(list.find("Renamed")->curves["All"], "1|2|");
    EXPECT_EQ(list.find("Renamed")->previousName, "");
    EXPECT_EQ(list.find("Process #7"), nullptr);
    list.remove("Renamed");
    EXPECT_EQ(list.find("Renamed"), nullptr);
}

TEST(ProcessXml, writerSkipsRepeatsAndChannelsLikeAll)
{
    PrintProcess standard;
    standard.name = "Standard";
    standard.isDefault = true;
    // Cyan equals All and Magenta is empty, so neither is written; Black differs and is.
    standard.curves = {{"All", "1|1|"}, {"Cyan", "1|1|"}, {"Black", "2|3|"}, {"Magenta", ""}};
    standard.opacities = {{"Black", 0.5f}};
    // Same name as the first but without its curves or default flag: the first entry is written
    // and this one is left out.
    PrintProcess repeat;
    repeat.name = "Standard";
    PrintProcess quoted;
    quoted.name = "Tom's <press> & co";
    // The default process goes out under a fixed marker in place of its own name, and quotes,
    // angle brackets and ampersands are escaped.
    const std::string xml = base64Decode(writePrintProcessesXml({&standard, &repeat, &quoted}));
    EXPECT_EQ(xml, "<root><process name='_ProjectDefault_'><channel id='All' curve='1|1|' opacity='1'/>"
                   "<channel id='Black' curve='2|3|' opacity='0.5'/></process>"
                   "<process name='Tom&apos;s &lt;press&gt; &amp; co'></process></root>");
    EXPECT_EQ(standard.getDescription(true), "Default (Standard) (*)");
    EXPECT_EQ(standard.getDescription(false), "Standard");

    // The second argument names the process that carries the default marker, which is how Standard
    // gets its name back.
    PrintProcessList read = parsePrintProcesses(base64Encode(xml), "Standard");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0].isDefault);
    EXPECT_EQ(read[0].name, "Standard");
    EXPECT_FLOAT_EQ(read[0].getChannelOpacity("Black"), 0.5f);
    EXPECT_EQ(read[1].name, "Tom's <press> & co");
    // Writing the parsed list again gives the same text, so what the writer left out does not
    // change a second trip.
    EXPECT_EQ(base64Decode(writePrintProcessesXml(read)), xml);
}

TEST(ProcessXml, readerDefaultsAndDuplicates)
{
    // The first channel has no id and an opacity of 0, the second has neither curve nor opacity;
    // then come a repeated name and a process without a name.
    const std::string xml = "<root><process name='Offset/Gravure'><channel curve='5|5|' opacity='0'/>"
                            "<channel id='K'/></process><process name='Offset/Gravure'/><process/></root>";
    PrintProcessList read = parsePrintProcesses(base64Encode(xml), "Std");
    // The repeated name is dropped, but the nameless process stays, with an empty name.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0].isReserved);
    EXPECT_EQ(read.at(0).curves["unknown"], "5|5|");
    // An opacity of 0 reads as 1, the same as a missing one.
    EXPECT_FLOAT_EQ(read[0].getChannelOpacity("unknown"), 1.0f);
    EXPECT_FLOAT_EQ(read[0].getChannelOpacity("K"), 1.0f);
    EXPECT_EQ(read[1].name, "");
    // Text that is not base64 and XML that is cut short both give an empty list.
    EXPECT_TRUE(parsePrintProcesses("!!!", "Std").empty());
    EXPECT_TRUE(parsePrintProcesses(base64Encode("<root"), "Std").size() == 0);
}

TEST(CompanyProcesses, builtInsAlwaysEndTheList)
{
    ServerPrefs prefs;
    prefs.receiveCompanyPrintProcesses(
        base64Encode("<root><process name='Mine'/><process name='Offset/Gravure'><channel id='All' curve='9|9|'/></process></root>"));
    ASSERT_EQ(prefs.printProcesses.size(), 3u);
    EXPECT_EQ(prefs.printProcesses[0].name, "Mine");
    // The answer's own curve for a built-in name, 9|9| here, gives way to the built-in one.
    EXPECT_EQ(prefs.printProcesses.at(1).curves["All"], curvePointsToText(defaultCurvePoints()));
    EXPECT_EQ(prefs.printProcesses[2].name, "Flexo/InkJet");
    EXPECT_EQ(prefs.printProcesses.at(2).getChannelCurve("All"), flexoCurvePoints());

    // Unknown process names fall back to the default process.
    prefs.defaultPrintProcess = "Flexo/InkJet";
    EXPECT_EQ(prefs.getProcessCurves("nope", "All"), flexoCurvePoints());
    // Mine is a known name, so the default does not step in; it has no curves, and the table is
    // empty.
    EXPECT_EQ(prefs.getProcessLuts("Mine", "Cyan").size(), 0u);
    // With no process in the answer, the two built-ins remain.
    prefs.receiveCompanyPrintProcesses("");
    EXPECT_EQ(prefs.printProcesses.size(), 2u);
}

// The list the server's answer rebuilds may be held into (the curve editor
// keeps a PrintProcess* while it reloads curves): a name that stays keeps its
// object, in the answer's order, with the answer's values.
TEST(CompanyProcesses, anAnswerRebuildsTheListInPlaceByName)
{
    ServerPrefs prefs;
    prefs.receiveCompanyPrintProcesses(base64Encode("<root><process name='Gone'/><process name='Kept'>"
                                                    "<channel id='All' curve='1|1|'/></process></root>"));
    // Both pointers are taken before the second answer and compared after it, so an entry that was
    // rebuilt at another address would fail.
    PrintProcess* kept = prefs.findPrintProcess("Kept");
    PrintProcess* builtIn = prefs.findPrintProcess("Flexo/InkJet");
    ASSERT_TRUE(kept && builtIn);
    prefs.receiveCompanyPrintProcesses(base64Encode("<root><process name='New'/><process name='Kept'>"
                                                    "<channel id='All' curve='2|2|'/></process></root>"));
    EXPECT_EQ(prefs.findPrintProcess("Kept"), kept);
    EXPECT_EQ(kept->curves["All"], "2|2|");
    EXPECT_EQ(prefs.findPrintProcess("Flexo/InkJet"), builtIn);
    EXPECT_FALSE(prefs.findPrintProcess("Gone"));
    std::vector<std::string> names;
    for (const PrintProcess* process : prefs.printProcesses.entries()) names.push_back(process->name);
    // Kept was in the list before New, yet follows it: the answer sets the order, and the
    // built-ins close the list.
    EXPECT_EQ(names, (std::vector<std::string>{"New", "Kept", "Offset/Gravure", "Flexo/InkJet"}));

    // A list that held a name twice keeps its first entry of it.
    PrintProcessList twice;
    PrintProcess base;
    // The reference is used after another entry is added, so growing the list must not move the
    // entries it holds.
    PrintProcess& first = twice.addCopy(base, "Twice");
    twice.addCopy(base, "Twice");
    PrintProcessList fresh;
    fresh.addCopy(base, "Twice").curves["All"] = "3|3|";
    // Two old entries match one new name: the first takes the new values at its old address, and
    // the other goes.
    twice.replaceKeepingEntries(std::move(fresh));
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(&twice[0], &first);
    EXPECT_EQ(first.curves["All"], "3|3|");
}

} // namespace
} // namespace orvane
