// The spot-channel rule and the colour part of a spot channel's name.

#include <gtest/gtest.h>

#include "documents/ImageDocument.h"
#include "documents/ImagesLayout.h"
#include "documents/SpotChannels.h"

using namespace orvane;

TEST(SpotChannels, processColoursOfTheirPositionAndListedPositionsAreNoSpots)
{
    struct Case {
        int position;
        const char* name;
        bool spot;
    };
    // The first three positions accept a name from either colour set, such as Cyan or Red at 0.
    // The whole name has to match, letter case aside, and at its own position: "Cyan 2" is a spot,
    // and so are Blue at 1 and Black at 4.
    const Case cases[] = {
        {0, "Cyan", false},   {0, "RED", false},      {1, "magenta", false}, {1, "Green", false},
        {2, "Yellow", false}, {2, "blue", false},     {3, "Black", false},   {3, "Cyan", true},
        {4, "Black", true},   {0, "Cyan 2", true},    {5, "Orange", true},   {1, "Blue", true},
    };
    for (const Case& c : cases) EXPECT_EQ(isSpotChannel(c.position, c.name, 0, {}), c.spot) << c.position << " " << c.name;

    // Only the first `count` listed positions exclude; a count past the list is cut to it.
    EXPECT_FALSE(isSpotChannel(5, "Orange", 2, {4, 5, 6}));
    EXPECT_TRUE(isSpotChannel(6, "Violet", 2, {4, 5, 6}));
    EXPECT_FALSE(isSpotChannel(6, "Violet", 9, {4, 5, 6}));
    // A negative count excludes nothing, even though 5 is listed.
    EXPECT_TRUE(isSpotChannel(5, "Orange", -1, {5}));
}

TEST(SpotChannels, aDocumentsUnmatchedColorantsAreNoSpots)
{
    const auto image = makeSharedImg(nullptr);
    // Position 4 is excluded by this list, not by its name; Cyan at 0 is still ruled out as a
    // process colour.
    image->unmatchedColorants = {4};
    EXPECT_FALSE(isImageSpotChannel(*image, 4, "Varnish"));
    EXPECT_TRUE(isImageSpotChannel(*image, 5, "Orange"));
    EXPECT_FALSE(isImageSpotChannel(*image, 0, "Cyan"));
}

TEST(SpotChannels, theNameBeforeTheSeparator)
{
    EXPECT_EQ(nameBeforeSeparator("Blue Spot_++_(adapted)"), "Blue Spot");
    // The first separator decides, so the second one and the numbers between them are dropped too.
    EXPECT_EQ(nameBeforeSeparator("Red_++_45 60 40_++_x"), "Red");
    EXPECT_EQ(nameBeforeSeparator("Orange 60 40 70"), "Orange 60 40 70");
    EXPECT_EQ(nameBeforeSeparator("_++_"), "");
}
