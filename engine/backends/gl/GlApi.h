// The OpenGL entry points of the renderer: libepoxy's loader on the desktop, the browser's WebGL 2 (OpenGL
// ES 3.0) through emscripten's headers in the web build.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
