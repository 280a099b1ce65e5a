#include "adapters/sdl/png_pictures.hpp"

#ifdef __EMSCRIPTEN__
#include <SDL_image.h>
#else
#include <png.h>

#include <csetjmp>
#include <cstring>
#endif

#include "sprite_files/png_size.hpp"

namespace nearsight {

#ifdef __EMSCRIPTEN__

SdlPtr<SDL_Surface> decode_png(std::string_view file, std::string& why) {
  SdlPtr<SDL_Surface> read(
      IMG_Load_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1));
  if (!read) {
    why = IMG_GetError();
    return nullptr;
  }
  SdlPtr<SDL_Surface> picture(SDL_ConvertSurfaceFormat(read.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!picture) why = SDL_GetError();
  return picture;
}

#else

namespace {

struct Source {
  const unsigned char* bytes;
  std::size_t size;
  std::size_t at;
};

void read_from(png_structp png, png_bytep out, std::size_t count) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (count > source->size - source->at) png_error(png, "the file is cut short");
  std::memcpy(out, source->bytes + source->at, count);
  source->at += count;
}

// libpng's errors end its call by a jump back to decode_png's setjmp; what it said is kept.
[[noreturn]] void fail(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void ignore_warning(png_structp /*png*/, png_const_charp /*message*/) {}

}  // namespace

SdlPtr<SDL_Surface> decode_png(std::string_view file, std::string& why) {
  why.clear();
  Source source{reinterpret_cast<const unsigned char*>(file.data()), file.size(), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &why, &fail, &ignore_warning);
  if (png == nullptr) {
    why = "libpng could not start";
    return nullptr;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    why = "out of memory";
    return nullptr;
  }
  // Nothing with a destructor is made between here and the last libpng call: a jump back skips
  // destructors. The surface is freed by hand on the way out.
  SDL_Surface* volatile picture = nullptr;
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    SDL_FreeSurface(picture);
    if (why.empty()) why = "libpng could not read it";
    return nullptr;
  }
  png_set_read_fn(png, &source, &read_from);
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colour = png_get_color_type(png, info);
  // Every kind of PNG to 8-bit RGBA, as SDL2_image gives it: 16-bit samples keep their high byte,
  // small ones are spread to a byte, a palette is looked up, transparency becomes alpha, grey is
  // copied to all three colours, and a picture without alpha is opaque.
  png_set_strip_16(png);
  png_set_packing(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) {
    png_error(png, "the picture does not come out as 8-bit RGBA");
  }
  picture = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(width), static_cast<int>(height), 32,
                                           SDL_PIXELFORMAT_RGBA32);
  if (picture == nullptr) png_error(png, "no memory for the picture");
  // Row by row, each row once a pass: an interlaced file fills its rows in over seven.
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(
          png,
          static_cast<png_bytep>(picture->pixels) + static_cast<std::ptrdiff_t>(y) * picture->pitch,
          nullptr);
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return SdlPtr<SDL_Surface>(picture);
}

#endif

}  // namespace nearsight
