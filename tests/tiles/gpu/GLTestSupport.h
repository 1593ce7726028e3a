#pragma once

// A GL context for the drawing tests (a hidden window on the test's own X
// server, Mesa llvmpipe), and the framebuffers they draw into and read back.

#include "tiles/GLHelperFuncs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GLContext.h"

namespace orvane::test {

/// The one context of the test program, current on the main thread; null
/// (and the tests fail) without a display. It is made current inside the
/// frame turn and stays current after it: the test's thread is the only one
/// that draws with it.
platform::OffscreenGLContext* glContext();
/// Makes it current again, inside the turn; false without it.
bool makeTestContextCurrent();

/// Tests that draw: fail without a context, and leave no GL error behind.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

/// An RGBA framebuffer object of 8 or 16 bits a channel, bound while alive.
class Framebuffer {
public:
    Framebuffer(int width, int height, int bits = 8);
    ~Framebuffer();
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

    bool complete() const { return myComplete; }
    /// RGBA of every pixel, rows from the bottom (GL order), 0..255 or 0..65535.
    std::vector<std::uint16_t> read() const;
    std::vector<std::uint16_t> pixel(int x, int y) const;

private:
    int myWidth, myHeight, myBits;
    GLuint myFramebuffer = 0, myTexture = 0;
    GLint myOldFramebuffer = 0;
    GLint myOldViewport[4] = {0, 0, 0, 0};
    bool myComplete = false;
};

/// A texture's level-0 pixels as 16-bit RGBA.
std::vector<std::uint16_t> readTexture(GLenum target, GLuint texture, int width, int height);

} // namespace orvane::test
