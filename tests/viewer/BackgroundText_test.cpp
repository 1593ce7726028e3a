/*
 * Runs a table of background texts through parseBackgroundText and compares the kind it returns
 * and the four colour components it writes. A table row holds one text with its expected result,
 * so a further spelling of a colour needs only a further row. A second test parses under a locale
 * that writes decimals with a comma.
 */
#include <gtest/gtest.h>

#include "support/CommaLocale.h"
#include "viewer/detail/BackgroundText.h"

using orvane::detail::BackgroundKind;
using orvane::detail::parseBackgroundText;

namespace {

struct Row {
    const char* text;
    BackgroundKind kind;
    float r, g, b, a;
};

// Texts and colours the image view's background accepts, and its two ways of
// refusing: short unknown texts fall back to white, longer ones change nothing.
const Row kRows[] = {
    {"#FF8000", BackgroundKind::colour, 1, 128 / 255.0f, 0, 1},
    {"#ff8000", BackgroundKind::colour, 1, 128 / 255.0f, 0, 1},
    {"rgba(100%,0%,0%,0.5)", BackgroundKind::colour, 1, 0, 0, 0.5f},
    {"rgb(50%,50%,50%)", BackgroundKind::colour, 0.5f, 0.5f, 0.5f, 1},
    {"rgb( 25%, 75 %,100%)", BackgroundKind::colour, 0.25f, 0.75f, 1, 1},
    {"rgb(25%, 75% ,100%)", BackgroundKind::refused, 0, 0, 0, 0}, // a blank before "," stops the scan
    {"neutral", BackgroundKind::colour, 0.85f, 0.85f, 0.85f, 0.85f},
    {"white", BackgroundKind::colour, 1, 1, 1, 1},
    {"transparent", BackgroundKind::colour, 0, 0, 0, 0},
    {"red", BackgroundKind::shortText, 1, 1, 1, 1},
    {"", BackgroundKind::shortText, 1, 1, 1, 1},
    {"crimson", BackgroundKind::refused, 0, 0, 0, 0},
    {"#12345g", BackgroundKind::refused, 0, 0, 0, 0},
    {"rgb(50%,50%)", BackgroundKind::refused, 0, 0, 0, 0},
    {"rgb(nan%,0%,0%)", BackgroundKind::refused, 0, 0, 0, 0},
};

} // namespace

TEST(BackgroundText, readsTheViewsBackgroundTexts)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.text);
        // No expected component is negative, so one that the parser leaves unwritten fails the
        // comparison.
        float colour[4] = {-1, -1, -1, -1};
        ASSERT_EQ(parseBackgroundText(row.text, colour), row.kind);
        // A refused text has no colour to compare; the zeros in its row are fillers.
        if (row.kind == BackgroundKind::refused) continue;
        EXPECT_NEAR(colour[0], row.r, 1e-5);
        EXPECT_NEAR(colour[1], row.g, 1e-5);
        EXPECT_NEAR(colour[2], row.b, 1e-5);
        EXPECT_NEAR(colour[3], row.a, 1e-5);
    }
    float colour[4];
    EXPECT_EQ(parseBackgroundText("paperwhite", colour), BackgroundKind::paperWhite);
}

TEST(BackgroundText, numbersReadTheSameUnderACommaLocale)
{
    // A conversion that followed this locale would stop at the point and read 12.5 as 12, giving
    // 0.12 instead of 0.125.
    orvane::test::CommaLocale comma;
    float colour[4] = {0, 0, 0, 0};
    ASSERT_EQ(parseBackgroundText("rgba(12.5%,0%,0%,0.25)", colour), BackgroundKind::colour);
    EXPECT_FLOAT_EQ(colour[0], 0.125f);
    EXPECT_FLOAT_EQ(colour[3], 0.25f);
}
