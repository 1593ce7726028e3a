/*
 * Feeds literal strings to the small text readers of the 3D view and compares what they return,
 * without files or state shared between tests. The numeric readers share one rule: a number that
 * is not finite takes its default and reading goes on with the next one. What a short text does
 * not reach gets a default too, except in the tune sets, where the caller's values stay. The
 * string readers are held to their length limits and to how a list ends.
 */
#include "view3d/detail/AssetText.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::detail {
namespace {

TEST(AssetText, finishParametersWithTheirDefaults)
{
    struct Case {
        std::string text;
        std::string brdf;
        float a, b, transparency, gloss, definition;
    };
    const std::string longName(600, 'x');
    for (const Case& c : {
             Case{"Silver 0.5 0.25\n0.8 0.6 0.4\n", "Silver", 0.5f, 0.25f, 0.8f, 0.6f, 0.4f},
             Case{"default\n", "default", 1, 1, 1, 0, 0},
             Case{"", "", 1, 1, 1, 0, 0},
             Case{"Matte nan 2\ninf 0.5 -inf\n", "Matte", 1, 2, 1, 0.5f, 0},
             Case{"Gloss 1e39 3\n1 2 3 4 5\n", "Gloss", 1, 3, 1, 2, 3},
             Case{"Gloss\n\n0.1 0.2 0.3\n", "Gloss", 1, 1, 1, 0, 0}, // line 2 is the empty one
             Case{longName + " 2 3\n0.5\n", std::string(511, 'x'), 1, 1, 0.5f, 0, 0},
         }) {
        const FinishParams p = readFinishParams(c.text);
        EXPECT_EQ(p.brdf, c.brdf) << c.text;
        EXPECT_FLOAT_EQ(p.a, c.a) << c.text;
        EXPECT_FLOAT_EQ(p.b, c.b) << c.text;
        EXPECT_FLOAT_EQ(p.transparency, c.transparency) << c.text;
        EXPECT_FLOAT_EQ(p.gloss, c.gloss) << c.text;
        EXPECT_FLOAT_EQ(p.definition, c.definition) << c.text;
    }
}

TEST(AssetText, tuneSetsFillWhatTheTextHolds)
{
    std::array<float, 4> tune{9, 9, 9, 9}, foil{9, 9, 9, 9};
    EXPECT_EQ(readTuneParams("1 2 3 4\n5 6 7 8 9", tune, foil), 8);
    EXPECT_EQ(tune, (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(foil, (std::array<float, 4>{5, 6, 7, 8}));
    tune = foil = {9, 9, 9, 9};
    // The nan counts as a number read, hence 3, and its slot gets that slot's default, 2, not the
    // caller's 9.
    EXPECT_EQ(readTuneParams("1 nan 3", tune, foil), 3);
    EXPECT_EQ(tune, (std::array<float, 4>{1, 2, 3, 9})) << "a number that is not finite takes its default";
    EXPECT_EQ(foil, (std::array<float, 4>{9, 9, 9, 9})) << "a shorter file leaves the rest";
    EXPECT_EQ(readLayerParams("0.5"), (std::array<float, 2>{0.5f, 1}));
    EXPECT_EQ(readLayerParams("inf -2"), (std::array<float, 2>{1, -2}));
}

TEST(AssetText, digestWordsAndQuotedLists)
{
    EXPECT_EQ(firstWord("  r0123 more\n"), "r0123");
    EXPECT_EQ(firstWord(""), "");
    EXPECT_EQ(firstWord(std::string(300, 'a')).size(), 255u);

    std::vector<std::string> entries;
    EXPECT_EQ(readQuotedList("x CHANNELNAMES=\"Cyan,,Black\" y", "CHANNELNAMES", entries), KeyState::found);
    EXPECT_EQ(entries, (std::vector<std::string>{"Cyan", "", "Black"}));
    // An unclosed quote must also empty the list, which still holds the three entries of the call
    // before.
    EXPECT_EQ(readQuotedList("CHANNELFXS=\"a", "CHANNELFXS", entries), KeyState::unterminated);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(readQuotedList("CHANNELNAMES=\"a\"", "CHANNELFXS", entries), KeyState::missing);
    EXPECT_EQ(readQuotedList("CHANNELCOLORS=\"cmyk(1(comma)2),b\"", "CHANNELCOLORS", entries), KeyState::found);
    EXPECT_EQ(entries.size(), 2u) << "an escaped comma stays in its entry";
    // 5000 entries are cut to 4096, and the result is still found, not an error.
    std::string many = "K=\"";
    for (int i = 0; i < 5000; ++i) many += "a,";
    many += "\"";
    EXPECT_EQ(readQuotedList(many, "K", entries), KeyState::found);
    EXPECT_EQ(entries.size(), 4096u);

    EXPECT_EQ(generalNumber(0.125f), "0.125");
    EXPECT_EQ(generalNumber(2.0f), "2");
    EXPECT_EQ(generalNumber(1e-7f), "1e-07");
}

} // namespace
} // namespace orvane::detail
