// A small program that proves the browser build's libraries: SDL2 opens the canvas, SDL2_image
// reads a sprite, SDL2_mixer plays a sound, SDL2_ttf renders a text in the game's font, and the
// browser drives the loop. Built natively from the same file, it prints the same facts about the
// sprite and the text, so that a test can see the two builds decode and rasterize alike.
//
//   smoke [RENDERER [ASSETS_DIR [FONT_FILE]]]
//
// It reports on stdout, one "smoke: ..." line per fact; errors go to stderr.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr SDL_Color kBackground{24, 40, 56, 255};
constexpr SDL_Rect kSprite{16, 16, 32, 32};
constexpr SDL_Rect kSpriteDoubled{64, 16, 64, 64};
constexpr int kTextX = 16;
constexpr int kTextY = 120;
constexpr int kReportFrame = 60;
constexpr const char* kText = "Press [O] to Start";

struct Smoke {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* sprite = nullptr;
  SDL_Texture* text = nullptr;
  SDL_Rect text_place{};
  Mix_Chunk* sound = nullptr;
  int frames = 0;
};

Smoke smoke;
// The mixer's last stage runs on the audio thread natively, on the main thread in the browser.
std::atomic<int> loudest{0};

void report(const std::string& line) {
  std::printf("smoke: %s\n", line.c_str());
  std::fflush(stdout);
}

[[noreturn]] void fail(const std::string& what, const char* why) {
  std::fprintf(stderr, "smoke: %s failed: %s\n", what.c_str(), why);
  std::exit(1);
}

// FNV-1a: a fingerprint that two builds can compare without shipping the pixels.
struct Fingerprint {
  std::uint32_t value = 2166136261U;
  void add(std::uint8_t byte) { value = (value ^ byte) * 16777619U; }
};

std::string hex(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

// The sprite as decoded, in R, G, B, A byte order whatever the machine.
void report_sprite(SDL_Surface* decoded, const char* name) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
  if (rgba == nullptr) fail("converting the sprite", SDL_GetError());
  Fingerprint print;
  for (int y = 0; y < rgba->h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
    for (int x = 0; x < rgba->w * 4; ++x) print.add(row[x]);
  }
  report(std::string("png ") + name + " " + std::to_string(rgba->w) + " " +
         std::to_string(rgba->h) + " " + hex(print.value));
  SDL_FreeSurface(rgba);
}

// The text's coverage: its size, a fingerprint of its alpha, and the box of its inked pixels.
void report_text(SDL_Surface* rendered) {
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  if (argb == nullptr) fail("converting the text", SDL_GetError());
  Fingerprint print;
  int left = argb->w, top = argb->h, right = -1, bottom = -1;
  for (int y = 0; y < argb->h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) {
      const auto alpha = static_cast<std::uint8_t>(row[x] >> 24);
      print.add(alpha);
      if (alpha != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  report("text " + std::to_string(argb->w) + " " + std::to_string(argb->h) + " " +
         hex(print.value) + " ink " + std::to_string(left) + " " + std::to_string(top) + " " +
         std::to_string(right - left + 1) + " " + std::to_string(bottom - top + 1));
  SDL_FreeSurface(argb);
}

void measure_loudness(void*, Uint8* stream, int bytes) {
  const auto* samples = reinterpret_cast<const Sint16*>(stream);
  int peak = loudest.load();
  for (int i = 0; i < bytes / 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  loudest.store(peak);
}

void frame() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_KEYDOWN:
        if (event.key.repeat == 0) {
          report(std::string("key ") + SDL_GetKeyName(event.key.keysym.sym));
        }
        break;
      case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) {
          report(std::string("pad added ") + SDL_GameControllerName(pad));
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
        report(std::string("pad button ") +
               SDL_GameControllerGetStringForButton(
                   static_cast<SDL_GameControllerButton>(event.cbutton.button)));
        break;
      default: break;
    }
  }
  SDL_SetRenderDrawColor(smoke.renderer, kBackground.r, kBackground.g, kBackground.b, 255);
  SDL_RenderClear(smoke.renderer);
  SDL_RenderCopy(smoke.renderer, smoke.sprite, nullptr, &kSprite);
  SDL_RenderCopy(smoke.renderer, smoke.sprite, nullptr, &kSpriteDoubled);
  SDL_RenderCopy(smoke.renderer, smoke.text, nullptr, &smoke.text_place);
  SDL_RenderPresent(smoke.renderer);
  ++smoke.frames;
  // By now the looping sound has been mixed many times over, if anything asked for the sound.
  if (smoke.frames == kReportFrame) {
    report("frames " + std::to_string(kReportFrame) + " loudest " + std::to_string(loudest.load()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string renderer_name = argc > 1 ? argv[1] : "";
  const std::string assets = argc > 2 ? argv[2] : "/assets";
  const std::string font_file = argc > 3 ? argv[3] : "/fonts/DejaVuSans.ttf";

  if (!renderer_name.empty()) SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderer_name.c_str());
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER) != 0) {
    fail("SDL_Init", SDL_GetError());
  }
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) fail("IMG_Init", IMG_GetError());
  if (TTF_Init() != 0) fail("TTF_Init", TTF_GetError());
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) fail("Mix_OpenAudio", Mix_GetError());

  smoke.window = SDL_CreateWindow("Nearsight smoke", SDL_WINDOWPOS_UNDEFINED,
                                  SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, 0);
  if (smoke.window == nullptr) fail("SDL_CreateWindow", SDL_GetError());
  smoke.renderer = SDL_CreateRenderer(smoke.window, -1, 0);
  if (smoke.renderer == nullptr) fail("SDL_CreateRenderer", SDL_GetError());
  SDL_RendererInfo info;
  SDL_GetRendererInfo(smoke.renderer, &info);
  report(std::string("renderer ") + info.name);

  const std::string sprite_file = assets + "/sprites/keyObj.png";
  SDL_Surface* decoded = IMG_Load(sprite_file.c_str());
  if (decoded == nullptr) fail("IMG_Load " + sprite_file, IMG_GetError());
  report_sprite(decoded, "keyObj");
  smoke.sprite = SDL_CreateTextureFromSurface(smoke.renderer, decoded);
  if (smoke.sprite == nullptr) fail("the sprite's texture", SDL_GetError());
  SDL_FreeSurface(decoded);

  TTF_Font* font = TTF_OpenFont(font_file.c_str(), 24);
  if (font == nullptr) fail("TTF_OpenFont " + font_file, TTF_GetError());
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, kText, {255, 255, 255, 255});
  if (rendered == nullptr) fail("TTF_RenderUTF8_Blended", TTF_GetError());
  report_text(rendered);
  smoke.text = SDL_CreateTextureFromSurface(smoke.renderer, rendered);
  if (smoke.text == nullptr) fail("the text's texture", SDL_GetError());
  smoke.text_place = {kTextX, kTextY, rendered->w, rendered->h};
  SDL_FreeSurface(rendered);

  int frequency = 0;
  int channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  report("audio " + std::to_string(frequency) + " " + std::to_string(channels) + " " +
         std::to_string(SDL_AUDIO_BITSIZE(format)));
  const std::string sound_file = assets + "/sounds/blip.wav";
  smoke.sound = Mix_LoadWAV(sound_file.c_str());
  if (smoke.sound == nullptr) fail("Mix_LoadWAV " + sound_file, Mix_GetError());
  report("wav blip " + std::to_string(smoke.sound->alen));
  Mix_SetPostMix(measure_loudness, nullptr);
  if (Mix_PlayChannel(-1, smoke.sound, -1) < 0) fail("Mix_PlayChannel", Mix_GetError());

#ifdef __EMSCRIPTEN__
  emscripten_set_main_loop(frame, 0, 1);
#else
  while (smoke.frames < kReportFrame) {
    frame();
    SDL_Delay(16);
  }
  Mix_CloseAudio();
  SDL_Quit();
#endif
  return 0;
}
