// The start-up's set-up of outside libraries whose process-wide state two
// threads must not race: done by the start-up's first step on its own
// thread, and never again by a thread that uses the library later.
// A program of its own: libxml2 takes the first thread that touches it for
// its main one, so nothing may parse before these tests.

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/threads.h>
#include <tiffio.h>

#include <atomic>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/TempRoot.h"
#include "tiles/TIFFInput.h"
#include "ui/UiStartup.h"

using namespace orvane;

namespace {

std::atomic<int> theErrorsSeen{0};

void countError(const char*, const char*, va_list) { ++theErrorsSeen; }

} // namespace

TEST(LibraryStartup, libxml2IsSetUpOnTheStartingThreadBeforeAnotherParses)
{
    // Left to the first parse, libxml2's set-up ran on whichever thread
    // parsed first, beside the other's first parse (its dictionaries' lock
    // and encoding table made twice), and that thread became its main one.
    installUiArea();
    std::thread([] {
        const char text[] = "<a b='c'/>";
        xmlDocPtr doc = xmlReadMemory(text, int(sizeof text - 1), nullptr, "UTF-8", XML_PARSE_NONET);
        EXPECT_NE(doc, nullptr);
        xmlFreeDoc(doc);
    }).join();
    EXPECT_EQ(xmlIsMainThread(), 1) << "the start-up's thread is libxml2's main one";
}

TEST(LibraryStartup, libtiffsHandlersAreSetOnceNotByEveryOpen)
{
    // Every open set libtiff's process-wide handlers again, a write beside
    // every other thread's libtiff call that reads them. A handler put in
    // after the start-up now stays through an open.
    installUiArea();
    const TIFFErrorHandler ours = TIFFSetErrorHandler(countError);
    const std::filesystem::path notTiff = test::freshDir("library-startup") / "not.tif";
    std::ofstream(notTiff) << "no TIFF here";
    TIFFInput input(notTiff.string());
    EXPECT_FALSE(input.open());
    EXPECT_GT(theErrorsSeen.load(), 0) << "the open's error reached the handler set after the start-up";
    TIFFSetErrorHandler(ours);
}
