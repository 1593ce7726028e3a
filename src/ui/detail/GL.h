#pragma once

// The toolkit's OpenGL headers, in the order GLEW needs: glew.h before any
// other GL header (FTGL's included). Only .cpp files of the toolkit include
// this; the public headers carry no GL types.
#include <GL/glew.h>
#include <GL/glu.h>
