// The font rasteriser's implementation: the desktop build links Debian's libstb for it, the
// browser build compiles it here.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
