/*
 * Finds a PNG's width and height in the first bytes of a file without decoding the image. The
 * checks run in order, signature, length, chunk type, chunk length, then sides, and the first to
 * fail gives the fault, with both sides 0.
 */
#include "level/png_size.hpp"

#include <cstdint>

namespace nearsight {

namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::uint32_t kIhdrLength = 13;

std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // Without the cast, a byte of 0x80 or more would be negative where char is signed and spoil
    // the higher bits. Bytes 00 00 01 40 give 320.
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

PngSize fault(PngFault kind, std::string_view detail) { return {0, 0, kind, detail}; }

}  // namespace

PngSize read_png_size(std::string_view head) {
  // A head shorter than the signature, even an empty one, compares unequal here.
  if (head.substr(0, kSignature.size()) != kSignature) {
    return fault(PngFault::not_png, "no PNG signature");
  }
  if (head.size() < kPngSizeBytes) return fault(PngFault::corrupt, "file ends inside the header");
  // The format puts IHDR first, always; a file that does not is damaged, and guessing further
  // would only hide that.
  if (head.substr(12, 4) != "IHDR") return fault(PngFault::corrupt, "IHDR is not the first chunk");
  if (big_endian(head, 8) != kIhdrLength)
    return fault(PngFault::corrupt, "IHDR has a wrong length");
  const std::uint32_t width = big_endian(head, 16);
  const std::uint32_t height = big_endian(head, 20);
  const auto fits = [](std::uint32_t side) { return side >= 1 && side <= kMaxPngSide; };
  if (!fits(width) || !fits(height)) {
    return fault(PngFault::corrupt, "width or height is 0 or larger than 16384");
  }
  return {static_cast<int>(width), static_cast<int>(height), PngFault::none, {}};
}

}  // namespace nearsight
