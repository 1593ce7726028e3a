#pragma once

// State setters that leave GL alone when it already holds the value. Mesa
// flushes the vertices it has gathered on glViewport, glPolygonMode,
// glDisable(GL_DEPTH_TEST) and glBlendFunc even when nothing changes, which
// turns a frame of boxes into one draw per box (a frame of 1000 rounded
// boxes took 1.6 times as long); reading the state back costs nothing.
// Include after ui/detail/GL.h.

namespace orvane::detail {

inline void setViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    GLint now[4] = {};
    glGetIntegerv(GL_VIEWPORT, now);
    if (now[0] != x || now[1] != y || now[2] != width || now[3] != height) glViewport(x, y, width, height);
}

inline void setPolygonFill()
{
    GLint modes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    if (modes[0] != GL_FILL || modes[1] != GL_FILL) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

inline void setEnabled(GLenum capability, bool on)
{
    if (bool(glIsEnabled(capability)) == on) return;
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

inline void setBlendFunction(GLenum source, GLenum destination)
{
    GLint now[4] = {};
    glGetIntegerv(GL_BLEND_SRC_RGB, &now[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &now[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &now[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &now[3]);
    if (GLenum(now[0]) != source || GLenum(now[1]) != destination || GLenum(now[2]) != source ||
        GLenum(now[3]) != destination)
        glBlendFunc(source, destination);
}

inline void setLineWidth(GLfloat width)
{
    GLfloat now = 0;
    glGetFloatv(GL_LINE_WIDTH, &now);
    if (now != width) glLineWidth(width);
}

} // namespace orvane::detail
