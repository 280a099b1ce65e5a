// A library preloaded into a program on SDL (LD_PRELOAD) that logs its presents: for each call of
// SDL_RenderPresent, when it began and ended, and what the program asked of the renderer since
// the last one (texture uploads, textures made, pixels read back, copies and fills). At the
// program's end the log goes to the file NEARSIGHT_PRESENT_LOG names, a line a present:
//
//   BEGIN_NS END_NS UPLOADS TEXTURES_MADE READ_BACKS COPIES FILLS
//
// (CLOCK_MONOTONIC nanoseconds.) It sees only the calls the program makes into SDL, not SDL's
// calls to itself, so it serves for any build of the game and for the bare program alike.

#include <SDL.h>
#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

struct Present {
  std::int64_t begin_ns;
  std::int64_t end_ns;
  std::uint32_t uploads;
  std::uint32_t textures_made;
  std::uint32_t read_backs;
  std::uint32_t copies;
  std::uint32_t fills;
};

constexpr std::size_t kKept = std::size_t{1} << 18;  // over an hour at 60 a second
std::array<Present, kKept> presents;
std::size_t count = 0;
Present pending{};

std::int64_t now_ns() {
  timespec at{};
  clock_gettime(CLOCK_MONOTONIC, &at);
  return static_cast<std::int64_t>(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
}

template <class Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

struct Writer {
  ~Writer() {
    const char* file = std::getenv("NEARSIGHT_PRESENT_LOG");
    if (file == nullptr) return;
    std::FILE* out = std::fopen(file, "w");
    if (out == nullptr) return;
    for (std::size_t i = 0; i < count; ++i) {
      const Present& p = presents[i];
      std::fprintf(out, "%lld %lld %u %u %u %u %u\n", static_cast<long long>(p.begin_ns),
                   static_cast<long long>(p.end_ns), p.uploads, p.textures_made, p.read_backs,
                   p.copies, p.fills);
    }
    std::fclose(out);
  }
} writer;

}  // namespace

extern "C" {

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto call = real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  pending.begin_ns = now_ns();
  call(renderer);
  pending.end_ns = now_ns();
  if (count < kKept) presents[count++] = pending;
  pending = {};
}

int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
  static const auto call =
      real<int (*)(SDL_Texture*, const SDL_Rect*, const void*, int)>("SDL_UpdateTexture");
  ++pending.uploads;
  return call(texture, rect, pixels, pitch);
}

int SDL_LockTexture(SDL_Texture* texture, const SDL_Rect* rect, void** pixels, int* pitch) {
  static const auto call =
      real<int (*)(SDL_Texture*, const SDL_Rect*, void**, int*)>("SDL_LockTexture");
  ++pending.uploads;
  return call(texture, rect, pixels, pitch);
}

SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h) {
  static const auto call =
      real<SDL_Texture* (*)(SDL_Renderer*, Uint32, int, int, int)>("SDL_CreateTexture");
  ++pending.textures_made;
  return call(renderer, format, access, w, h);
}

SDL_Texture* SDL_CreateTextureFromSurface(SDL_Renderer* renderer, SDL_Surface* surface) {
  static const auto call =
      real<SDL_Texture* (*)(SDL_Renderer*, SDL_Surface*)>("SDL_CreateTextureFromSurface");
  ++pending.textures_made;
  ++pending.uploads;
  return call(renderer, surface);
}

int SDL_RenderReadPixels(SDL_Renderer* renderer, const SDL_Rect* rect, Uint32 format, void* pixels,
                         int pitch) {
  static const auto call =
      real<int (*)(SDL_Renderer*, const SDL_Rect*, Uint32, void*, int)>("SDL_RenderReadPixels");
  ++pending.read_backs;
  return call(renderer, rect, format, pixels, pitch);
}

int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                   const SDL_Rect* target) {
  static const auto call =
      real<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*)>(
          "SDL_RenderCopy");
  ++pending.copies;
  return call(renderer, texture, source, target);
}

int SDL_RenderCopyF(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                    const SDL_FRect* target) {
  static const auto call =
      real<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_FRect*)>(
          "SDL_RenderCopyF");
  ++pending.copies;
  return call(renderer, texture, source, target);
}

int SDL_RenderCopyExF(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                      const SDL_FRect* target, double angle, const SDL_FPoint* centre,
                      SDL_RendererFlip flip) {
  static const auto call =
      real<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_FRect*, double,
                   const SDL_FPoint*, SDL_RendererFlip)>("SDL_RenderCopyExF");
  ++pending.copies;
  return call(renderer, texture, source, target, angle, centre, flip);
}

int SDL_RenderFillRectF(SDL_Renderer* renderer, const SDL_FRect* rect) {
  static const auto call = real<int (*)(SDL_Renderer*, const SDL_FRect*)>("SDL_RenderFillRectF");
  ++pending.fills;
  return call(renderer, rect);
}

int SDL_RenderFillRect(SDL_Renderer* renderer, const SDL_Rect* rect) {
  static const auto call = real<int (*)(SDL_Renderer*, const SDL_Rect*)>("SDL_RenderFillRect");
  ++pending.fills;
  return call(renderer, rect);
}

int SDL_RenderClear(SDL_Renderer* renderer) {
  static const auto call = real<int (*)(SDL_Renderer*)>("SDL_RenderClear");
  ++pending.fills;
  return call(renderer);
}

}  // extern "C"
