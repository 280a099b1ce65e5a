#include "adapters/sdl/font_files.hpp"

// A browser has no fontconfig: the page's files hold the faces where Debian's package puts them.
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "adapters/sdl/platform_error.hpp"

namespace nearsight {

namespace {

#ifndef __EMSCRIPTEN__
constexpr std::string_view kFamily = "DejaVu Sans";
#endif

struct Face {
  const char* pattern;  // fontconfig's name syntax
  bool bold;
  const char* file;  // its file's name in Debian's package
};

Face face_of(Font font) {
  if (font == Font::font1) return {"DejaVu Sans:style=Bold", true, "DejaVuSans-Bold.ttf"};
  return {"DejaVu Sans:style=Book", false, "DejaVuSans.ttf"};
}

bool is_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

#ifndef __EMSCRIPTEN__
// fontconfig always answers with some font; only DejaVu Sans of the right weight will do, so
// that texts are the same size on every machine.
std::optional<std::filesystem::path> match(const Face& face) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(face.pattern));
  if (pattern == nullptr) return std::nullopt;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (found == nullptr) return std::nullopt;
  std::optional<std::filesystem::path> file;
  FcChar8* family = nullptr;
  FcChar8* path = nullptr;
  int weight = 0;
  if (FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch &&
      FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch &&
      FcPatternGetInteger(found, FC_WEIGHT, 0, &weight) == FcResultMatch &&
      std::string_view(reinterpret_cast<const char*>(family)) == kFamily &&
      (weight >= FC_WEIGHT_BOLD) == face.bold) {
    file = std::filesystem::path(reinterpret_cast<const char*>(path));
  }
  FcPatternDestroy(found);
  if (file && !is_file(*file)) file.reset();
  return file;
}
#endif

}  // namespace

std::filesystem::path find_font_file(Font font, const std::filesystem::path& debian_dir) {
  const Face face = face_of(font);
#ifndef __EMSCRIPTEN__
  if (auto file = match(face)) return *file;
#endif
  if (const auto file = debian_dir / face.file; is_file(file)) return file;
  throw PlatformError(std::string("no font for ") + std::string(font_name(font)) + ": " +
                      face.pattern + " is not installed; install fonts-dejavu-core");
}

}  // namespace nearsight
