/*
 * Lets image view tests run with fixed answers and readable records in place of real rendering. A
 * test gives a CountingView its dimensions through giveImageOfSize, drives the view, then reads
 * how many redraws it asked for. FlatProvider computes pixels from the values passed to its
 * constructor, so expected colours can be worked out by hand. RecordingLayout turns most calls
 * into strings in one ordered list, which a test compares or counts. The switches and records are
 * public members that tests set and read directly, and they keep their contents until a test
 * clears them.
 */
#pragma once

// Stand-ins for the image views' tests: a plain view that counts its repaint
// requests, an images layout that records what it is asked, a provider of one
// flat colour, and a view geometry without a renderer.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tiles/ImageProvider.h"
#include "tiles/QVLImage.h"
#include "viewer/DesktopViewLayout.h"
#include "viewer/ImageViewGL.h"

namespace orvane::test {

/// A view on display 0 that counts the frames it asks for.
class CountingView : public QVLImageViewGL {
public:
    using QVLImageViewGL::QVLImageViewGL;
    int getMonitorIndex() override { return 0; }
    // Requests are not merged: two in a row count as two, and nothing is painted for either.
    void requestRedraw() override { ++redrawRequests; }
    int redrawRequests = 0;
};

/// An image of w x h with no renderer: enough for the view geometry.
inline void giveImageOfSize(QVLImageViewGL& view, int width, int height)
{
    // Replaces an image the view already had, so pointers into the old one are invalid afterwards.
    view.image = std::make_unique<QVLImage>();
    view.image->fullWidth = width;
    view.image->fullHeight = height;
}

/// Every pixel of every level has the same channel values (16-bit).
class FlatProvider : public QVLImageProvider {
public:
    FlatProvider(int width, int height, std::vector<float> values, float dpi = 300)
        : myWidth(width), myHeight(height), myValues(std::move(values)), myDpi(dpi)
    {
    }
    bool open(const std::string&, int, int) override { return true; }
    std::string getLastError() override { return {}; }
    int getWidth() override { return myWidth; }
    int getHeight() override { return myHeight; }
    int getTileWidth() override { return 256; }
    int getTileHeight() override { return 256; }
    bool readTile(int, int, Bitmap& bitmap, bool) override
    {
        // Fails before touching the bitmap, which keeps whatever it held.
        if (unreadable) return false;
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < bitmap.width; ++x)
                for (std::size_t c = 0; c < myValues.size() && int(c) < bitmap.samplesPerPixel; ++c) {
                    // Adding 0.5 before the truncating cast rounds to nearest: 0.5 gives 32767.5,
                    // then 32768, and 1.0 gives 65535. Values must stay within 0 to 1, or the
                    // result no longer fits 16 bits.
                    const std::uint16_t v = std::uint16_t(myValues[c] * 65535.0f + 0.5f);
                    // The offset is in bytes, two per sample, so channel 3 starts at byte 6 of the
                    // pixel. The copy needs no alignment and writes the machine's own byte order.
                    std::memcpy(bitmap.pixel(x, y) + 2 * c, &v, 2);
                }
        return true;
    }
    bool readTileAt(int x, int y, Bitmap& bitmap) override { return readTile(x, y, bitmap, true); }
    bool readLevel(Bitmap&, int, int) override { return false; }
    int getBitsPerSample() override { return 16; }
    int getSamplesPerPixel() override { return int(myValues.size()); }
    bool hasAlpha() override { return false; }
    // Four values make a CMYK image that is not n-colour, five make one that is both, and three
    // make neither.
    bool isNColor() override { return myValues.size() > 4; }
    bool isCMYK() override { return myValues.size() >= 4; }
    float getResolution() override { return myDpi; }
    float getMaxSampleValue() override { return 65536; }
    // An empty list is reported as null; otherwise the caller gets a pointer to this provider's
    // own vector, valid only while the provider lives.
    const std::vector<std::string>* getChannelNames() override { return names.empty() ? nullptr : &names; }
    const std::vector<std::string>* getMissingTiles() override { return missing.empty() ? nullptr : &missing; }
    void clearMissingTiles() override {}

    std::vector<std::string> names;
    std::vector<std::string> missing;
    bool unreadable = false;

private:
    int myWidth, myHeight;
    std::vector<float> myValues;
    float myDpi;
};

/// An images layout that records the calls of the desktop views and their
/// window procedure.
class RecordingLayout : public DesktopViewLayout {
public:
    platform::WindowHandle windowHandle() override { return window; }
    std::shared_ptr<qvlViewerInstance> owner() override { return instance; }
    qvlOSWindow* getOSWindow() override { return osWindow; }
    void refreshAfterMove() override { calls.push_back("refreshAfterMove"); }
    void requestRedraw() override { calls.push_back("requestRedraw"); }
    void paint() override { calls.push_back("paint"); }
    void refreshSelectedView() override { calls.push_back("refreshSelectedView"); }
    void resize(int width, int height) override
    {
        calls.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
    }
    void mouseEvent(int type, int x, int y, int, int) override
    {
        calls.push_back("mouse " + std::to_string(type) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void keyCode(int code) override { calls.push_back("key " + std::to_string(code)); }
    void setDesktopOffset(double x, double y) override
    {
        // The casts drop the fraction towards zero, so 12.9 is recorded as 12 and -0.5 as 0.
        calls.push_back("offset " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
    void setDesktopRect(double top, double left, double bottom, double right) override
    {
        calls.push_back("rect " + std::to_string(int(top)) + "," + std::to_string(int(left)) + "," +
                        std::to_string(int(bottom)) + "," + std::to_string(int(right)));
    }
    // Kept out of the calls list, so a comparison of that list does not see context changes.
    void setGraphicContext(platform::WindowHandle dc) override { graphicContexts.push_back(dc); }

    int count(const std::string& call) const
    {
        int n = 0;
        // Matches whole strings: after a resize to 800 by 600, count("resize") is 0 and
        // count("resize 800x600") is 1.
        for (const std::string& c : calls) n += c == call;
        return n;
    }

    platform::WindowHandle window = 0;
    std::shared_ptr<qvlViewerInstance> instance;
    qvlOSWindow* osWindow = nullptr;
    std::vector<std::string> calls;
    std::vector<platform::WindowHandle> graphicContexts;
};

} // namespace orvane::test
