#pragma once
// Value types shared by the core and every platform: colours, sounds, fonts, sprites and the
// game's calendar time.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nearsight {

struct Colour {
  std::uint8_t r = 255;
  std::uint8_t g = 255;
  std::uint8_t b = 255;
  friend constexpr bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour kWhite{255, 255, 255};

// The game's five sounds. Platforms find their files by `sound_name`.
enum class Sound : std::uint8_t { amiga, music, blip, flagsound, keysound };
inline constexpr int kSoundCount = 5;

constexpr std::string_view sound_name(Sound sound) {
  switch (sound) {
    case Sound::amiga: return "amiga";
    case Sound::music: return "music";
    case Sound::blip: return "blip";
    case Sound::flagsound: return "flagsound";
    case Sound::keysound: return "keysound";
  }
  return "?";
}

// The two text faces. Their point sizes, in room pixels, are the game's and live in fonts.hpp.
enum class Font : std::uint8_t { font0, font1 };

constexpr std::string_view font_name(Font font) { return font == Font::font0 ? "font0" : "font1"; }

// Index into the sprite catalogue of the running game.
using SpriteId = std::int32_t;
inline constexpr SpriteId kNoSprite = -1;

// The game's clock reads calendar date-times to the microsecond.
using DateTime = std::chrono::sys_time<std::chrono::microseconds>;

}  // namespace nearsight
