// The video tables the runs kept, as a quit puts them back without waiting
// for the runs: from any thread, as often as it asks, and only while the
// run has not put its table back itself or left the display a new one.

#include "calibration/run/KeptVideoTables.h"

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "colour/DisplayList.h"
#include "colour/SystemProfile.h"

namespace orvane {
namespace {

// 3 x 256 values of a curve: Xvfb starts every display on the identity.
std::vector<std::uint16_t> curve(double gamma)
{
    std::vector<std::uint16_t> table(3 * 256);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = std::uint16_t(std::lround(65535.0 * std::pow(double(i % 256) / 255.0, gamma)));
    return table;
}

std::vector<std::uint16_t> shown(int display)
{
    std::vector<std::uint16_t> table(3 * 256);
    if (getDisplayGammaRamp(display, table.data()) != 0) table.clear();
    return table;
}

TEST(KeptVideoTables, aQuitPutsBackWhatARunFoundUntilTheRunHasDoneItItself)
{
    const int display = getDisplayIDFromIndex(0);
    const std::vector<std::uint16_t> identity = shown(display);
    ASSERT_FALSE(identity.empty()) << "no video table: is the test running on a display of its own?";
    const std::vector<std::uint16_t> found = curve(1.8), balancing = curve(0.6);
    ASSERT_EQ(putVideoTable(display, found), 0);
    ASSERT_EQ(shown(display), found) << "the display does not keep a table as it is given";

    static const int run = 0;
    keepRunVideoTable(&run, display, found);
    ASSERT_EQ(putVideoTable(display, balancing), 0);
    std::thread quit([] { EXPECT_EQ(restoreRunVideoTables(), 1); });
    quit.join();
    EXPECT_EQ(shown(display), found) << "the quit did not put the run's table back";

    // The run, reached by its cancel after all, balanced again and then put
    // its table back: a later look of the quit's changes nothing.
    ASSERT_EQ(putVideoTable(display, balancing), 0);
    forgetRunVideoTable(&run);
    EXPECT_EQ(restoreRunVideoTables(), 0);
    EXPECT_EQ(shown(display), balancing);
    (void)putVideoTable(display, identity);
}

} // namespace
} // namespace orvane
