// The font rasteriser's and the texture decoder's implementations: the desktop build links Debian's libstb for it, the
// browser build compiles it here.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
