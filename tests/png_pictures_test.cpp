// The game decodes its sprites with libpng itself, so as not to load SDL2_image at every start: its
// pictures must be SDL2_image's, pixel for pixel, for the shipped sprites and for any PNG an
// artist's program might write instead (a palette with transparency, grey, 16-bit samples,
// interlacing), and a damaged file must be a message, never a crash.

#include "adapters/sdl/png_pictures.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "adapters/sdl/sdl_handles.hpp"

namespace nearsight {
namespace {

const std::filesystem::path kSprites = std::filesystem::path(NEARSIGHT_SOURCE_ASSETS) / "sprites";

std::string bytes_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// SDL2_image's picture of the file, in the same layout as ours.
SdlPtr<SDL_Surface> sdl_image_picture(const std::string& file) {
  const SdlPtr<SDL_Surface> read(
      IMG_Load_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1));
  if (!read) return nullptr;
  return SdlPtr<SDL_Surface>(SDL_ConvertSurfaceFormat(read.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

// The first pixel where the two differ, or empty.
std::string first_difference(SDL_Surface* ours, SDL_Surface* theirs) {
  if (ours->w != theirs->w || ours->h != theirs->h) {
    return "sizes " + std::to_string(ours->w) + "x" + std::to_string(ours->h) + " and " +
           std::to_string(theirs->w) + "x" + std::to_string(theirs->h);
  }
  if (ours->format->format != SDL_PIXELFORMAT_RGBA32) return "ours is not RGBA32";
  for (int y = 0; y < ours->h; ++y) {
    const auto* a = static_cast<const std::uint8_t*>(ours->pixels) + y * ours->pitch;
    const auto* b = static_cast<const std::uint8_t*>(theirs->pixels) + y * theirs->pitch;
    for (int x = 0; x < ours->w * 4; ++x) {
      if (a[x] != b[x]) {
        return "pixel (" + std::to_string(x / 4) + ", " + std::to_string(y) + ") channel " +
               std::to_string(x % 4) + ": " + std::to_string(a[x]) + " against " +
               std::to_string(b[x]);
      }
    }
  }
  return "";
}

// How our picture of the file differs from SDL2_image's: empty when it does not.
std::string unlike_sdl_image(const std::string& file) {
  std::string why;
  const SdlPtr<SDL_Surface> ours = decode_png(file, why);
  if (!ours) return "ours cannot read it: " + why;
  const SdlPtr<SDL_Surface> theirs = sdl_image_picture(file);
  if (!theirs) return std::string("SDL2_image cannot read it: ") + IMG_GetError();
  return first_difference(ours.get(), theirs.get());
}

TEST(PngPictures, EveryShippedSpriteIsSdlImagesPicture) {
  int sprites = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kSprites)) {
    if (entry.path().extension() != ".png") continue;
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(unlike_sdl_image(bytes_of(entry.path())), "");
    ++sprites;
  }
  EXPECT_GE(sprites, 10);
}

// Every byte of a made picture's rows a pattern of its place, a few of them the bytes of the
// transparent colour (3, 5, 7).
png_byte sample_byte(std::size_t i, int y) {
  if ((i + static_cast<std::size_t>(y)) % 9 == 0) {
    return static_cast<png_byte>(i % 3 == 0 ? 3 : (i % 3 == 1 ? 5 : 7));
  }
  return static_cast<png_byte>((i * 37 + static_cast<std::size_t>(y) * 11) % 256);
}

// A PNG written by libpng from rows of samples as they lie in the file.
struct Made {
  const char* name;
  int colour_type;
  int depth;
  bool interlaced;
  std::vector<png_color> palette;
  std::vector<png_byte> palette_alpha;  // tRNS for a palette
  bool transparent_colour = false;      // tRNS of one colour, for grey or RGB
};

std::string write_png(const Made& made, int width, int height) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, std::size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, made.depth, made.colour_type,
               made.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!made.palette.empty()) {
    png_set_PLTE(png, info, made.palette.data(), static_cast<int>(made.palette.size()));
  }
  if (!made.palette_alpha.empty()) {
    png_set_tRNS(png, info, made.palette_alpha.data(), static_cast<int>(made.palette_alpha.size()),
                 nullptr);
  }
  png_color_16 key{};
  if (made.transparent_colour) {
    key.red = 3;
    key.green = 5;
    key.blue = 7;
    key.gray = 3;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  std::vector<png_byte> row(row_bytes);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) {
      for (std::size_t i = 0; i < row_bytes; ++i) row[i] = sample_byte(i, y);
      if (made.colour_type == PNG_COLOR_TYPE_PALETTE) {
        const int colours = static_cast<int>(made.palette.size());
        const int per_byte = 8 / made.depth;
        for (std::size_t i = 0; i < row_bytes; ++i) {
          png_byte packed = 0;
          for (int k = 0; k < per_byte; ++k) {
            const int index = static_cast<int>((i * per_byte + k + y) % colours);
            packed = static_cast<png_byte>(packed | (index << (8 - made.depth * (k + 1))));
          }
          row[i] = packed;
        }
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(PngPictures, EveryKindOfPngIsSdlImagesPicture) {
  std::vector<png_color> four = {{0, 0, 0}, {250, 10, 20}, {30, 240, 40}, {255, 255, 255}};
  std::vector<png_color> many;
  for (int i = 0; i < 200; ++i) {
    many.push_back(
        {static_cast<png_byte>(i), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 7)});
  }
  const Made cases[] = {
      {"RGBA 8-bit", PNG_COLOR_TYPE_RGBA, 8, false, {}, {}},
      {"RGBA 16-bit, interlaced", PNG_COLOR_TYPE_RGBA, 16, true, {}, {}},
      {"RGB 8-bit", PNG_COLOR_TYPE_RGB, 8, false, {}, {}},
      {"RGB 8-bit with a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, {}, {}, true},
      {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, false, {}, {}},
      {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, false, {}, {}},
      {"grey 4-bit, interlaced", PNG_COLOR_TYPE_GRAY, 4, true, {}, {}},
      {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, false, {}, {}},
      {"grey and alpha 8-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, {}},
      {"grey and alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, {}, {}},
      {"palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2, false, four, {}},
      {"palette 2-bit, one colour transparent", PNG_COLOR_TYPE_PALETTE, 2, false, four, {0}},
      {"palette 8-bit, alphas of every kind",
       PNG_COLOR_TYPE_PALETTE,
       8,
       false,
       many,
       {0, 40, 128, 255, 7}},
      {"palette 8-bit, interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, many, {}},
  };
  for (const Made& made : cases) {
    SCOPED_TRACE(made.name);
    EXPECT_EQ(unlike_sdl_image(write_png(made, 13, 9)), "");
  }
}

// SDL2_image 2.6 misreads a grey picture with a transparent grey (it makes a 16-bit colour picture
// of it, the greys coloured); what the file says is the grey, and no alpha where it is the
// transparent one.
TEST(PngPictures, AGreyPictureWithATransparentGreyIsGrey) {
  const std::string file = write_png(
      {"grey 8-bit with a transparent grey", PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, true}, 13, 9);
  std::string why;
  const SdlPtr<SDL_Surface> ours = decode_png(file, why);
  ASSERT_TRUE(ours) << why;
  int transparent = 0;
  for (int y = 0; y < 9; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(ours->pixels) + y * ours->pitch;
    for (int x = 0; x < 13; ++x) {
      const int grey = sample_byte(static_cast<std::size_t>(x), y);
      const int alpha = grey == 3 ? 0 : 255;
      transparent += alpha == 0 ? 1 : 0;
      EXPECT_EQ(row[x * 4], grey) << x << ", " << y;
      EXPECT_EQ(row[x * 4 + 1], grey) << x << ", " << y;
      EXPECT_EQ(row[x * 4 + 2], grey) << x << ", " << y;
      EXPECT_EQ(row[x * 4 + 3], alpha) << x << ", " << y;
    }
  }
  EXPECT_GT(transparent, 0);
}

TEST(PngPictures, ADamagedFileIsAMessageNotACrash) {
  const std::string good = bytes_of(kSprites / "pl.png");
  std::string flipped = good;
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x5a);
  const std::string huge = write_png({"wide", PNG_COLOR_TYPE_GRAY, 1, false, {}, {}}, 20000, 1);
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"not a PNG", "GIF89a not at all a PNG file"},
      {"the signature alone", good.substr(0, 8)},
      {"cut short in its header", good.substr(0, 20)},
      {"cut short in its pixels", good.substr(0, good.size() / 2)},
      {"a byte changed in its pixels", flipped},
      {"wider than any sprite", huge},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    std::string why;
    EXPECT_FALSE(decode_png(file, why));
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
}  // namespace nearsight
