/*
 * Checks what a view reports about one pixel, as box markup and as plain name=value lines, against
 * strings built here piece by piece. A flat provider holds one value per channel, so the expected
 * numbers follow directly from the values passed in. The view is handed the provider's address, so
 * the provider is declared first and outlives it. The last test checks that rendering into a file
 * is refused while the view has no image or renderer.
 */
#include <gtest/gtest.h>

#include <libxml/parser.h>

#include "support/DebugCapture.h"
#include "viewer/ViewerTestSupport.h"

using namespace orvane;
using orvane::test::CountingView;
using orvane::test::FlatProvider;

namespace {

struct Shown {
    std::string markup, lines;
};

// Both forms are taken as strings before the local view and provider are destroyed, so the result
// depends on neither.
Shown pixelInfo(const std::vector<float>& values, const std::vector<std::string>& names)
{
    FlatProvider provider(512, 512, values);
    CountingView view(nullptr);
    test::giveImageOfSize(view, 512, 512);
    view.image->provider = &provider;
    view.channelNames = names;
    return {view.getPixelInfoMarkup(10, 20, true), view.getPixelInfoMarkup(10, 20, false)};
}

std::string box(int width, int height, const std::string& elements)
{
    return "<pixelDesc boxWidth='" + std::to_string(width) + "' boxHeight='" + std::to_string(height) + "'>" +
           elements + "</pixelDesc>";
}

// The percent sign is part of each number cell, for RGB bytes too, so full red is expected as
// 255%.
std::string row(const std::string& number, const std::string& name)
{
    return "<textField align='right' width='50' text='" + number + "%'/><textField endl='true' text=' " + name + "'/>";
}

const std::vector<std::string> kCMYK = {"Cyan", "Magenta", "Yellow", "Black"};

} // namespace

TEST(PixelInfo, processChannelsShowEvenAtZeroSpotsOnlyWithInk)
{
    const Shown cmyk = pixelInfo({0.004f, 0, 0, 0.5f}, kCMYK);
    // "Magenta" widens the box: 7 x 7 + 81.
    EXPECT_EQ(cmyk.markup, box(130, 64, row("0", "Cyan") + row("0", "Magenta") + row("0", "Yellow") + row("50", "Black")));
    EXPECT_EQ(cmyk.lines, "Cyan=0\nMagenta=0\nYellow=0\nBlack=50\n");

    std::vector<std::string> withSpots = kCMYK;
    withSpots.insert(withSpots.end(), {"PANTONE 185 C", "Varnish"});
    const Shown spots = pixelInfo({0, 0, 0, 0, 0.01f, 0}, withSpots);
    EXPECT_EQ(spots.lines, "Cyan=0\nMagenta=0\nYellow=0\nBlack=0\nPANTONE 185 C=1\n") << "a spot at 0 is left out";
    // The box grows with the longest name shown: 13 x 7 + 81.
    EXPECT_EQ(spots.markup.substr(0, 41), "<pixelDesc boxWidth='172' boxHeight='76'>");
}

TEST(PixelInfo, rgbChannelsShowBytes)
{
    // Values are cut, not rounded: 0.5 x 255 = 127.5 is shown as 127.
    const Shown rgb = pixelInfo({1, 0.5f, 0}, {"Red", "Green", "Blue"});
    EXPECT_EQ(rgb.markup, box(120, 52, row("255", "Red") + row("127", "Green") + row("0", "Blue")));
    EXPECT_EQ(rgb.lines, "Red=255\nGreen=127\nBlue=0\n");
}

TEST(PixelInfo, specialCases)
{
    FlatProvider provider(512, 512, {0.1f, 0.2f, 0.3f, 0.4f});
    CountingView view(nullptr);
    EXPECT_EQ(view.getPixelInfoMarkup(1, 1, true), "") << "no image";
    test::giveImageOfSize(view, 512, 512);
    view.image->provider = &provider;
    EXPECT_EQ(view.getPixelInfoMarkup(1, 1, true), box(140, 30, "<textField width='140' text='  no channels'/>"));
    EXPECT_EQ(view.getPixelInfoMarkup(1, 1, false), "");
    view.channelNames = kCMYK;
    provider.unreadable = true;
    EXPECT_EQ(view.getPixelInfoMarkup(1, 1, true), box(130, 30, "<textField width='140' text='no pixel data'/>"));
    EXPECT_EQ(view.getPixelInfoMarkup(1, 1, false), "");
    provider.unreadable = false;
    // x = 600 lies past the 512-pixel width, so a readable provider gives the same message as an
    // unreadable one.
    EXPECT_EQ(view.getPixelInfoMarkup(600, 1, true), box(130, 30, "<textField width='140' text='no pixel data'/>"))
        << "outside the image";
    // More names than channels: only the provider's channels are rows.
    view.channelNames.push_back("Extra");
    EXPECT_EQ(view.getPixelInfoMarkup(1, 1, false), "Cyan=10\nMagenta=20\nYellow=30\nBlack=40\n");
}

TEST(PixelInfo, aChannelNameStaysOneAttribute)
{
    std::vector<std::string> names = kCMYK;
    names.push_back("a' onClick='exitViewer()");
    const Shown shown = pixelInfo({0, 0, 0, 0, 0.5f}, names);
    // Parsing alone proves too little: put in unescaped, the name would end text after the a and
    // add onClick, which is still well-formed XML but has three attributes. Hence the count below.
    xmlDocPtr doc = xmlReadMemory(shown.markup.data(), int(shown.markup.size()), nullptr, nullptr, XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr) << shown.markup;
    xmlNodePtr last = xmlGetLastChild(xmlDocGetRootElement(doc));
    ASSERT_NE(last, nullptr);
    int attributes = 0;
    for (xmlAttrPtr a = last->properties; a; a = a->next) ++attributes;
    EXPECT_EQ(attributes, 2) << "endl and text, nothing the name added";
    xmlChar* text = xmlGetProp(last, reinterpret_cast<const xmlChar*>("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(text), " a' onClick='exitViewer()");
    xmlFree(text);
    xmlFreeDoc(doc);
}

TEST(PixelInfo, renderingIntoAFileNeedsARenderer)
{
    CountingView view(nullptr);
    test::DebugCapture debug;
    // Starting at -1 shows that a refused call leaves the progress value untouched.
    int percent = -1;
    EXPECT_FALSE(view.renderIntoFile("out.tif", 100, 100, &percent));
    EXPECT_TRUE(debug.has("no image or renderer\n"));
    EXPECT_EQ(percent, -1);
}
