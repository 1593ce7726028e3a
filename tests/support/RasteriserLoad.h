#pragma once

// A frame's worth of work for Mesa's software rasteriser, into the context
// current on the calling thread: textures made, uploaded, drawn and deleted,
// and a pixel upload, as a view's frame does. The frame-turn tests draw it
// on two threads at once.

#include <GL/glew.h>

#include <cstddef>
#include <vector>

namespace orvane::test {

/// Clears a `side` x `side` viewport, draws `textures` 8 x 8 textures of
/// `pixels` (RGBA, side x side of them) over it `quadsEach` times each and
/// uploads the lower-left quarter of `pixels` over them.
inline void drawRasteriserLoad(int side, int textures, int quadsEach, const std::vector<unsigned char>& pixels)
{
    glViewport(0, 0, side, side);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<GLuint> names(static_cast<std::size_t>(textures));
    glGenTextures(textures, names.data());
    glEnable(GL_TEXTURE_2D);
    for (const GLuint name : names) {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (int quad = 0; quad < quadsEach; ++quad) {
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0), glVertex2f(-1, -1);
            glTexCoord2f(1, 0), glVertex2f(1, -1);
            glTexCoord2f(1, 1), glVertex2f(1, 1);
            glTexCoord2f(0, 1), glVertex2f(-1, 1);
            glEnd();
        }
    }
    glDisable(GL_TEXTURE_2D);
    glRasterPos2f(-1, -1);
    glDrawPixels(side / 2, side / 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glDeleteTextures(textures, names.data());
}

} // namespace orvane::test
