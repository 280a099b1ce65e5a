#pragma once
// A sprite's PNG file decoded into a picture SDL makes a texture of: red, green, blue and alpha,
// 8 bits each (SDL_PIXELFORMAT_RGBA32), whatever the file's own colour type and depth, and no
// gamma or colour-space change on the way, so what the file holds is what is drawn.
//
// The desktop game reads the file with libpng itself, which it has loaded anyway (FreeType reads
// PNG glyphs with it), rather than load SDL2_image and the libraries that SDL2_image brings for the
// dozen formats the game never reads: every library loaded is a cost of every start. The browser
// build, which has no libpng, reads it with SDL2_image's own decoder.

#include <SDL.h>

#include <string>
#include <string_view>

#include "adapters/sdl/sdl_handles.hpp"

namespace nearsight {

// The picture, or none with `why` said (libpng's words: the chunks are checked before, in ours).
[[nodiscard]] SdlPtr<SDL_Surface> decode_png(std::string_view file, std::string& why);

}  // namespace nearsight
