#pragma once

// What the calibration UI's drawing tests share on their own display: the
// base fixture's view drawn for real on Mesa's software rasteriser into an
// 800 x 600 framebuffer whose backdrop is dark blue (0, 0, 64), and the
// frame read back. The view's frames hold the frame turn, as a window's
// frames do: a run's thread draws its measurement patch meanwhile, and Mesa's
// software rasteriser crashes under two threads drawing at once.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "UITestSupport.h"
#include "platform/GLContext.h"

namespace orvane::test {

template <class Base>
struct OwnDisplayDrawing : testing::Test, Base {
    static constexpr int kW = 800, kH = 600;

    OwnDisplayDrawing() : target(kW, kH, {0, 0, 64 / 255.0f, 1})
    {
        this->setView(kW, kH);
        this->master->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
    }
    void SetUp() override { ASSERT_TRUE(target.ready()) << "no GL context: is the test running on a display of its own?"; }

    /// The frame after `passes` draws: text textures are made on one draw
    /// and shown on the next.
    std::vector<std::uint8_t> frame(int passes = 8)
    {
        const platform::GLFrameTurn turn;
        for (int i = 0; i < passes; ++i) drawView();
        return target.pixels();
    }
    /// One draw of the view.
    void drawView()
    {
        const platform::GLFrameTurn turn;
        target.clear();
        this->uiLayer()->draw();
    }
    bool saveFrame(const std::filesystem::path& path)
    {
        const platform::GLFrameTurn turn;
        return target.savePng(path);
    }
    static std::array<int, 3> at(const std::vector<std::uint8_t>& rgba, int x, int y)
    {
        const std::size_t i = (std::size_t(y) * kW + std::size_t(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    /// Pixels of the rectangle for which `test` holds.
    template <class Test>
    static int count(const std::vector<std::uint8_t>& rgba, int left, int top, int right, int bottom, Test test)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += test(at(rgba, x, y)) ? 1 : 0;
        return n;
    }

    GLTarget target;
};

} // namespace orvane::test
