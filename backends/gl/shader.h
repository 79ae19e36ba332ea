// Compiling and linking one GL program from its vertex and fragment sources (the context's
// header already in them), shared by the world renderer and the interface painter.
#pragma once

#include "backends/gl/gl_api.h"

#include <string>

namespace plat::gl {

// The linked program, or 0 with the compiler's or linker's log appended to `error`.
GLuint LinkProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string& error);

}  // namespace plat::gl
