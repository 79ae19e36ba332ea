// The GL functions the renderer calls: through libepoxy on the desktop (OpenGL 3.3 core or
// OpenGL ES 3.0), and Emscripten's OpenGL ES 3.0 headers (WebGL2) in the browser. The renderer
// keeps to what both have.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
