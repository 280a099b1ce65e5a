#pragma once
// The controls, keyboard and pad side by side, as the keys and buttons are bound now and with the
// buttons named as the pad in hand names them: shown as a card over the title the first time the
// game starts, and as the menu's Controls page.

#include <SDL.h>

#include <array>
#include <string>
#include <vector>

#include "adapters/sdl/bindings.hpp"
#include "menu/menu_painter.hpp"

namespace nearsight {

// How a key reads in the controls ("Enter", an arrow for an arrow key).
std::string shown_key(SDL_Scancode code);

class ControlsSheet {
 public:
  // Makes the sheet's texts; called when the bindings or the pad change, not every frame.
  void make(const KeyBindings& keys, const PadBindings& buttons, PadFamily family);

  // Draws it in `panel` (a panel of its own, titled), `closing` a last line of its own.
  void draw(MenuPainter& painter, const SDL_FRect& panel, const std::string& closing) const;

  static constexpr float kHeight = 590;
  static constexpr float kWidth = 900;

  struct Line {
    std::string action;
    std::string keyboard;
    std::string pad;
  };
  [[nodiscard]] const std::vector<Line>& lines() const { return lines_; }
  [[nodiscard]] const std::vector<std::string>& tips() const { return tips_; }

 private:
  std::vector<Line> lines_;
  std::vector<std::string> tips_;
};

}  // namespace nearsight
