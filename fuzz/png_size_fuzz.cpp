// Feeds the sprite loader's PNG reading arbitrary bytes: the size from a file's first bytes, as
// the game reads it before it starts, and the walk over a whole file's chunks that the platform
// makes before it decodes a sprite.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sprite_files/png_size.hpp"

namespace {

[[noreturn]] void broken_promise(const char* what) {
  std::fprintf(stderr, "png_size_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  // The game reads only the first kPngSizeBytes of a sprite; any prefix must do.
  const nearsight::PngSize head =
      nearsight::read_png_size(file.substr(0, nearsight::kPngSizeBytes));
  if (head.fault == nearsight::PngFault::none) {
    if (head.width < 1 || head.width > nearsight::kMaxPngSide || head.height < 1 ||
        head.height > nearsight::kMaxPngSide) {
      broken_promise("a size out of range read as good");
    }
  } else if (head.detail.empty()) {
    broken_promise("a fault without its reason");
  }
  const std::string fault = nearsight::png_chunk_fault(file);
  // A file whose chunks are all sound starts with a sound header.
  if (fault.empty() && nearsight::read_png_size(file).fault == nearsight::PngFault::not_png) {
    broken_promise("chunks sound, but no PNG signature");
  }
  return 0;
}
