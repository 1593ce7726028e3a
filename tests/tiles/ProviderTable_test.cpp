/*
 * Checks that a file's first bytes choose its image provider. One test gives makeProviderFor names
 * with hand-made heads, a PSD head under a .tif name among them, and looks at the dynamic type
 * that comes back. The other writes a real TIFF and a real JPEG, picks a provider from the first
 * 16 bytes of each and opens the file with it.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "TileFixtures.h"
#include "support/TempRoot.h"
#include "tiles/JPEGInput.h"
#include "tiles/PNGInput.h"
#include "tiles/PSDInput.h"
#include "tiles/ProviderTable.h"
#include "tiles/TIFFOutput.h"
#include "tiles/TIFFTilesProvider.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// This is a view and not a copy, so the string must outlive the span.
std::span<const std::byte> bytesOf(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

TEST(ProviderTable, bytesDecideTheEndingOnlyOrders)
{
    struct Row {
        const char* why;
        std::string name, head;
        const char* provider; // typeid name fragment, or null for none
    };
    // Heads that contain a zero byte need the explicit length: built from the literal alone,
    // "II*\0" would end after three bytes.
    const Row rows[] = {
        {"little-endian TIFF", "a.tif", std::string("II*\0", 4), "TIFFTilesProvider"},
        {"big-endian TIFF named .TIFF", "a.TIFF", std::string("MM\0*", 4), "TIFFTilesProvider"},
        {"a PSD saved as .tif", "a.tif", std::string("8BPS\0\1", 6), "PSDTilesProvider"},
        {"PNG", "b.png", "\x89PNG\r\n\x1a\n", "PNGTilesProvider"},
        {"JPEG named .jpeg", "c.jpeg", "\xFF\xD8\xFF\xE0", "JPEGTilesProvider"},
        {"a GIF", "d.gif", "GIF89a", nullptr},
        {"too short to tell", "e.tif", "II", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const auto provider = makeProviderFor(row.name, bytesOf(row.head));
        if (!row.provider) {
            EXPECT_FALSE(provider);
            continue;
        }
        ASSERT_TRUE(provider);
        // typeid on a reference to a polymorphic object gives its dynamic type. The text of name()
        // depends on the compiler, so the test searches it for the class name.
        const QVLImageProvider& p = *provider;
        EXPECT_NE(std::string(typeid(p).name()).find(row.provider), std::string::npos) << typeid(p).name();
    }
    EXPECT_EQ(providerEntries().size(), 4u);
}

TEST(ProviderTable, everyKindOpensAFileOfItsOwn)
{
    const fs::path dir = test::freshDir("kinds");
    Bitmap rgb = test::patternBitmap(10, 6, 3, 8);
    rgb.colorModel = kColorRGB;
    TIFFOutput out;
    out.path = (dir / "x.tif").string();
    ASSERT_TRUE(out.write(rgb, 5, 72.0f));
    ASSERT_TRUE(writeJPEGFile((dir / "x.jpg").string(), rgb, 90, 72.0f));
    for (const char* name : {"x.tif", "x.jpg"}) {
        SCOPED_TRACE(name);
        const std::string bytes = test::readFile(dir / name).substr(0, 16);
        auto provider = makeProviderFor((dir / name).string(), bytesOf(bytes));
        ASSERT_TRUE(provider);
        ASSERT_TRUE(provider->open((dir / name).string(), 2048, 2048));
        EXPECT_EQ(provider->getWidth(), 10);
        EXPECT_EQ(provider->getSamplesPerPixel(), 3);
    }
}

} // namespace
