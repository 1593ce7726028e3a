#pragma once

// A desktop view with the real renderers showing one image file, on the
// test's own X display, and what it draws read back from the screen.

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/GLContext.h"
#include "platform/NativeWindow.h"
#include "shell/ViewerInstance.h"
#include "tiles/QVLImage.h"
#include "viewer/DesktopView.h"

namespace orvane::test {

template <class Base = ::testing::Test>
class DesktopViewFixture : public Base {
protected:
    /// Opens the image and a width × height view on a fresh viewer
    /// instance; tiles are read without the file pause.
    void openView(const std::filesystem::path& image, const std::string& resources, int width, int height)
    {
        provider = createImageProvider(image.string());
        ASSERT_TRUE(provider && provider->open(image.string(), 4096, 4096)) << image;
        resetViewerInstancesForTest();
        instance = makeSharedViewerInstance("Viewer");
        view = std::make_shared<QVLImageView_Desktop>(instance);
        view->resourceFolder = resources;
        view->setView(0, 0, height, width, 1);
        ASSERT_NE(view->getGLContext(), 0u) << "no X display: is the test running on a display of its own?";
        QVLImage::setFileTilePause(0);
    }

    void TearDown() override
    {
        view.reset();
        platform::releaseGLCurrent();
        resetViewerInstancesForTest();
    }

    /// Frames until the view asks for no more: every tile is there (the GPU
    /// renderer without its offscreen path shows them from their input at
    /// once). The context stays current, the last frame not yet swapped.
    /// The frames hold the frame turn, as the viewer's do.
    bool drawUntilSettled()
    {
        const platform::GLFrameTurn turn;
        if (!view->makeCurrent()) return false;
        glDisable(GL_DITHER);
        for (int frame = 0; frame < 20; ++frame)
            if (view->drawFrame()) return true;
        return false;
    }

    /// The window's pixel at (x, y), y down, as read back from the screen;
    /// -1s when it cannot be read.
    std::array<int, 3> screenPixel(int x, int y)
    {
        const std::vector<std::uint32_t> p = platform::readPixels(view->getWindowHandle(), x, y, 1, 1);
        if (p.size() != 1) return {-1, -1, -1};
        return {int(p[0] >> 16 & 0xFF), int(p[0] >> 8 & 0xFF), int(p[0] & 0xFF)};
    }

    std::unique_ptr<QVLImageProvider> provider;
    std::shared_ptr<qvlViewerInstance> instance;
    std::shared_ptr<QVLImageView_Desktop> view;
};

} // namespace orvane::test
