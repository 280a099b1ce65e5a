#pragma once
// A sprite's size comes from its PNG file's header alone: the loader never decodes pixels, so
// reading the first chunk is all it needs, and a bad file is caught before the game starts.

#include <cstddef>
#include <string>
#include <string_view>

namespace nearsight {

// The largest side we accept; anything bigger is a broken or hostile file, not a sprite.
inline constexpr int kMaxPngSide = 16384;

// Bytes a caller must offer (at least) for the size to be read: signature, chunk length and
// type, width and height.
inline constexpr std::size_t kPngSizeBytes = 24;

enum class PngFault {
  none,
  not_png,  // the signature is missing or wrong
  corrupt,  // a PNG signature, but no usable IHDR after it
};

struct PngSize {
  int width = 0;
  int height = 0;
  PngFault fault = PngFault::none;
  std::string_view detail;  // why, when `fault` is not none (a static string)
};

// Reads the size from the start of a PNG file (`head` may be shorter than the file).
PngSize read_png_size(std::string_view head);

// What is wrong with the chunks of a whole PNG file, or empty when nothing is: a file cut short,
// a chunk whose checksum does not match, no image data, no end. Checked before the picture is
// decoded, so that a damaged file is reported in our words rather than the decoder's.
std::string png_chunk_fault(std::string_view file);

// How a missing or damaged sprite file is made again, for the end of its error message.
inline constexpr const char* kRemakeSpriteHint =
    "build nearsight-make-sprites and run it on the sprite directory, or restore the file from "
    "the repository";

}  // namespace nearsight
