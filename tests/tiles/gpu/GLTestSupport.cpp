/*
 * Keeps one offscreen GL context for the whole test program, checks for GL errors around each
 * test, and gives tests a framebuffer to draw into and ways to read pixels back. The fixture
 * drains old errors before a test, so an error found afterwards belongs to that test. A
 * framebuffer takes over the binding and the viewport while it lives and puts the former ones
 * back, so nested ones must end in reverse order.
 */
#include "GLTestSupport.h"

namespace orvane::test {

platform::OffscreenGLContext* glContext()
{
    // Runs on the first call only; a failure is kept as null and not tried again.
    static std::unique_ptr<platform::OffscreenGLContext> context = [] {
        auto made = platform::OffscreenGLContext::create();
        const platform::GLFrameTurn turn;
        // A context that cannot be made current is dropped, so callers see null instead.
        if (made && !made->makeCurrent()) made.reset();
        return made;
    }();
    return context.get();
}

bool makeTestContextCurrent()
{
    const platform::GLFrameTurn turn;
    return glContext() && glContext()->makeCurrent();
}

void GLTest::SetUp()
{
    // A skip would look green: without a context the test fails.
    ASSERT_NE(glContext(), nullptr) << "no GL context: is the test running under Xvfb?";
    ASSERT_TRUE(platform::glewIsReady());
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GLTest::TearDown()
{
    if (glContext()) {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    overrideGLDriverStrings(nullptr, nullptr);
}

Framebuffer::Framebuffer(int width, int height, int bits) : myWidth(width), myHeight(height), myBits(bits)
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &myOldFramebuffer);
    glGetIntegerv(GL_VIEWPORT, myOldViewport);
    glGenTextures(1, &myTexture);
    glBindTexture(GL_TEXTURE_2D, myTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, bits == 16 ? GL_RGBA16 : GL_RGBA8, width, height, 0, GL_RGBA,
                 bits == 16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter wants mipmaps; with level 0 alone the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffersEXT(1, &myFramebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, myFramebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, myTexture, 0);
    myComplete = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

Framebuffer::~Framebuffer()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(myOldFramebuffer));
    glViewport(myOldViewport[0], myOldViewport[1], myOldViewport[2], myOldViewport[3]);
    glDeleteFramebuffersEXT(1, &myFramebuffer);
    glDeleteTextures(1, &myTexture);
}

std::vector<std::uint16_t> Framebuffer::read() const
{
    std::vector<std::uint16_t> out(std::size_t(myWidth) * myHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (myBits == 16) {
        glReadPixels(0, 0, myWidth, myHeight, GL_RGBA, GL_UNSIGNED_SHORT, out.data());
    } else {
        std::vector<std::uint8_t> bytes(out.size());
        glReadPixels(0, 0, myWidth, myHeight, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        // Widened without scaling: 255 stays 255, not 65535.
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = bytes[i];
    }
    return out;
}

std::vector<std::uint16_t> Framebuffer::pixel(int x, int y) const
{
    const std::vector<std::uint16_t> all = read();
    // With a width of 64, x = 2 and y = 1 give (64 + 2) * 4 = 264. The index is unchecked, so x
    // and y must lie inside.
    const std::size_t at = (std::size_t(y) * myWidth + x) * 4;
    return {all[at], all[at + 1], all[at + 2], all[at + 3]};
}

std::vector<std::uint16_t> readTexture(GLenum target, GLuint texture, int width, int height)
{
    std::vector<std::uint16_t> out(std::size_t(width) * height * 4);
    glBindTexture(target, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Writes the whole level, so width and height must be the texture's own.
    glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_SHORT, out.data());
    glBindTexture(target, 0);
    return out;
}

} // namespace orvane::test
