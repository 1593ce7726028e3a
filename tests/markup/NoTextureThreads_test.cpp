// The texture flag raised by a floating widget's markup on the main loop and by
// the image's "Initializing..." overlay on the viewer thread, at once.

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>

#include "WriterTestSupport.h"
#include "foundation/Base64.h"
#include "markup/MarkupWriter.h"

using namespace orvane;
using orvane::test::Markup;

namespace {

using NoTextureThreads = orvane::test::WriterTest;

// The notexture attribute of a title bar written on the calling thread.
std::string titleBarTexture()
{
    uiTitleBarParams bar;
    bar.text = "Curves";
    uiBuilder builder;
    builder.addTitleBar(bar);
    builder.finish();
    const std::string& text = builder.documentText();
    const std::size_t start = text.find(" content='") + 10;
    return Markup(base64Decode(text.substr(start, text.find('\'', start) - start))).at("//titleBar", "notexture");
}

} // namespace

TEST_F(NoTextureThreads, scopesThatOverlapOnTwoThreadsLeaveNothingRaisedAndStayApart)
{
    // Entered first, left first: main loop, then viewer, then main loop leaves
    // while the viewer's scope is still open.
    std::latch mainEntered(1), viewerEntered(1), mainLeft(1);
    std::string mainInside, viewerInside, viewerAfterMainLeft, plainWhileRaised;
    std::thread mainLoop([&] {
        {
            ForceNoTextureScope widget;
            mainInside = titleBarTexture();
            mainEntered.count_down();
            viewerEntered.wait();
        }
        mainLeft.count_down();
    });
    std::thread viewer([&] {
        mainEntered.wait();
        {
            ForceNoTextureScope overlay;
            viewerInside = titleBarTexture();
            viewerEntered.count_down();
            mainLeft.wait();
            viewerAfterMainLeft = titleBarTexture();
        }
    });
    // A third thread writing its own markup meanwhile is no widget's.
    std::thread other([&] {
        viewerEntered.wait();
        plainWhileRaised = titleBarTexture();
    });
    mainLoop.join();
    viewer.join();
    other.join();

    EXPECT_EQ(mainInside, "true");
    EXPECT_EQ(viewerInside, "true");
    EXPECT_EQ(viewerAfterMainLeft, "true") << "the other thread's leaving lowered this one's scope";
    EXPECT_EQ(plainWhileRaised, "false") << "another thread's scope reached this one's markup";
    std::string afterwards;
    std::thread([&] { afterwards = titleBarTexture(); }).join();
    EXPECT_EQ(afterwards, "false") << "the scopes left the flag raised";
    EXPECT_FALSE(forceNoTexture());
}
