#pragma once
// The menu's pages: pause, options, the keys, the pad buttons and the controls (the times' pages
// are times_pages.hpp).

#include <optional>
#include <string>

#include "menu/controls_sheet.hpp"
#include "menu/menu_page.hpp"

namespace nearsight {

// Resume, Restart room, Restart run, Options, Controls, Practice, Records, Quit; and the line
// that says the run timer goes on. Restart room is there where the restart button works: in a
// room with a player (the levels, and the title with its demo runner); in a practice it begins
// the attempt anew.
class PausePage final : public MenuPage {
 public:
  enum Item { resume, restart_room, restart_run, options, controls, practice, records, quit };
  void enter(MenuContext& context) override;
  // The line under the rows, as last drawn.
  [[nodiscard]] const std::string& timer_line() const { return timer_line_; }

 protected:
  Go choose(int row, MenuContext& context) override;
  void draw_notes(MenuPainter& painter, const MenuContext& context, float x, float y) override;

 private:
  RunTimer timer_;
  std::string timer_line_;
  std::string shown_time_;  // the timer text the line was made with
};

// Music and effects volume, sound on or muted, windowed or fullscreen, the keys, the pad buttons,
// the splits while running, reset to defaults.
class OptionsPage final : public MenuPage {
 public:
  enum Item { music, effects, sound, display, keys, buttons, splits, reset, back };
  void enter(MenuContext& context) override;

 protected:
  Go choose(int row, MenuContext& context) override;
  Go adjust(int row, int step, MenuContext& context) override;

 private:
  void make_rows(const MenuContext& context);
};

// Two keys for each action; choosing one waits for the key to put there. A key another action
// has is refused, with a line saying which.
class KeysPage final : public MenuPage {
 public:
  void enter(MenuContext& context) override;
  Go input(const MenuInput& input, MenuContext& context) override;
  [[nodiscard]] MenuInputReader::Wanted wanted() const override {
    return waiting_ ? MenuInputReader::Wanted::key : MenuInputReader::Wanted::moves;
  }

 protected:
  Go choose(int row, MenuContext& context) override;

 private:
  void make_rows(const MenuContext& context);
  // Puts `key` in the chosen place, or says why not.
  void bind(SDL_Scancode key, MenuContext& context);
  bool waiting_ = false;
};

// A button for starting, restarting and pausing; choosing one waits for the button.
class ButtonsPage final : public MenuPage {
 public:
  void enter(MenuContext& context) override;
  Go input(const MenuInput& input, MenuContext& context) override;
  [[nodiscard]] MenuInputReader::Wanted wanted() const override {
    return waiting_ ? MenuInputReader::Wanted::button : MenuInputReader::Wanted::moves;
  }

 protected:
  Go choose(int row, MenuContext& context) override;

 private:
  void make_rows(const MenuContext& context);
  void bind(SDL_GameControllerButton button, MenuContext& context);
  bool waiting_ = false;
};

// The controls sheet; any choice goes back.
class ControlsPage final : public MenuPage {
 public:
  void enter(MenuContext& context) override;
  Go input(const MenuInput& input, MenuContext& context) override;
  void draw(MenuPainter& painter, const MenuContext& context, int room_width,
            int room_height) override;
  [[nodiscard]] const ControlsSheet& sheet() const { return sheet_; }

 protected:
  Go choose(int row, MenuContext& context) override;

 private:
  ControlsSheet sheet_;
  std::string closing_;
};

}  // namespace nearsight
