/*
 * Two independent readers of PNG bytes that share the signature check and the big-endian reader:
 * one needs only the first 24 bytes and yields a size, the other walks a whole file chunk by
 * chunk. Both stop at the first fault and give it in their result. Neither decompresses image
 * data.
 */
#include "sprite_files/png_size.hpp"

#include <array>
#include <cstdint>

namespace nearsight {

namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::uint32_t kIhdrLength = 13;

// The caller has checked that four bytes exist from `at`. The cast keeps a byte of 0x80 or more
// from being sign-extended over the higher bits; 00 00 01 00 gives 256.
std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

PngSize fault(PngFault kind, std::string_view detail) { return {0, 0, kind, detail}; }

// The format's CRC-32 (the same as zlib's), from a table made once.
std::uint32_t crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> made{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xedb88320U ^ (c >> 1) : c >> 1;
      made[n] = c;
    }
    return made;
  }();
  std::uint32_t c = 0xffffffffU;
  for (const char byte : bytes) c = table[(c ^ static_cast<unsigned char>(byte)) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffU;
}

// A damaged type can hold any byte, so all but ASCII letters become '?' and the message stays
// printable.
std::string chunk_name(std::string_view type) {
  std::string name;
  for (const char c : type) name += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? c : '?';
  return name;
}

}  // namespace

PngSize read_png_size(std::string_view head) {
  if (head.substr(0, kSignature.size()) != kSignature) {
    return fault(PngFault::not_png, "no PNG signature");
  }
  // A head shorter than the signature has already come out as not_png.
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
    // Static because PngSize keeps only a view of the detail, which would dangle after a local
    // string.
    static const std::string too_large =
        "width or height is 0 or larger than " + std::to_string(kMaxPngSide);
    return fault(PngFault::corrupt, too_large);
  }
  return {static_cast<int>(width), static_cast<int>(height), PngFault::none, {}};
}

std::string png_chunk_fault(std::string_view file) {
  if (file.substr(0, kSignature.size()) != kSignature) return "no PNG signature";
  std::size_t at = kSignature.size();
  bool image_data = false;
  bool first = true;
  while (at < file.size()) {
    const std::string where = " at byte " + std::to_string(at);
    // Length, type and checksum take 4 bytes each, so no chunk is shorter than 12; this also keeps
    // the subtraction below from wrapping.
    if (file.size() - at < 12) return "the file is cut short in the chunk" + where;
    const std::uint32_t length = big_endian(file, at);
    const std::string_view type = file.substr(at + 4, 4);
    const std::string name = chunk_name(type);
    if (length > file.size() - at - 12) {
      return "the file is cut short in chunk " + name + where;
    }
    if (first && type != "IHDR") return "the first chunk is " + name + ", not IHDR";
    first = false;
    // The checksum covers type and data but not the length. For IHDR at byte 8 with length 13,
    // that is bytes 12 to 28, the checksum is at 29 and the next chunk at 33.
    if (crc32(file.substr(at + 4, 4 + length)) != big_endian(file, at + 8 + length)) {
      return "chunk " + name + where + " fails its checksum";
    }
    at += 12 + length;
    if (type == "IDAT") image_data = true;
    if (type == "IEND") return image_data ? "" : "no image data";
  }
  return "the file is cut short: no IEND chunk";
}

}  // namespace nearsight
