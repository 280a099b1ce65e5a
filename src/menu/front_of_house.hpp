#pragma once
// The front of house: the pause menu and its pages, and the controls card, drawn by the app over
// the room's frame. It is not a room and changes no rule. It reads the game's state (the room,
// the run's start `T`) and asks for the two room changes a player may want between frames,
// through the game's own requests: a restart of the room (what the restart button does) and the
// way back to the boot screen (what the completion screen does, the run dropped).
//
// The pause key or button (Escape or P, Start on any pad) opens the menu in any room; while it is
// open the app runs no room frame, as while the window is minimised, and only draws the last one
// again under the menu. On the title the practice key or button (L, the north face button) opens
// the levels to practise; in any room the splits key (Tab) shows or hides the splits. A practice
// attempt at its flag opens its own page; while the best run is watched, the pause key leaves it
// for the records. The run timer reads the wall clock and goes on; the menu says so. The
// controls card comes up over the title the first time the game starts, for ten seconds or until
// a key or a button, and the press goes on to do what it does, so that Enter starts the run as
// the card says.

#include <SDL.h>

#include <string>
#include <vector>

#include "adapters/sdl/sdl_audio.hpp"
#include "adapters/sdl/sdl_canvas.hpp"
#include "adapters/sdl/sdl_pads.hpp"
#include "adapters/sdl/text_textures.hpp"
#include "adapters/sdl/window.hpp"
#include "flow/game.hpp"
#include "menu/controls_sheet.hpp"
#include "menu/menu_input.hpp"
#include "menu/options.hpp"
#include "menu/pages.hpp"
#include "menu/times_desk.hpp"
#include "menu/times_pages.hpp"

namespace nearsight {

struct FrontOfHouseParts {
  Game& game;
  SdlCanvas& canvas;
  TextTextures& texts;
  SdlAudio& audio;
  SdlWindow& window;
  SdlPads& pads;
  // Practice, the records and the best run; none: the menu offers them but they do nothing.
  TimesDesk* times = nullptr;
};

class FrontOfHouse {
 public:
  struct Setup {
    GameOptions options;
    bool card = true;      // the controls card on the title, unless the options say it was seen
    bool can_quit = true;  // a page in a browser is left by closing it, and has no Quit
  };
  // Sets the sound and the keys and buttons as the options have them.
  FrontOfHouse(FrontOfHouseParts parts, Setup setup);

  enum class Use { pass_on, used, quit };
  // Every event of the loop, after the window's own keys and before the pads: while a menu is
  // open it takes the presses, and the releases go on, so that no key is left held.
  Use handle(const SDL_Event& event);

  // Whether a menu is open, and so no room frame runs.
  [[nodiscard]] bool pausing() const { return !stack_.empty(); }
  // After each room frame: the card comes up on the title the first time, and its time passes.
  void frame_run();
  // Over the shown frame, before it ends: the open menu, or the card. `now` is the wall clock.
  void draw(DateTime now, bool run_under_way, int room_width, int room_height);

  [[nodiscard]] const GameOptions& options() const { return options_; }

  enum class Showing {
    nothing,
    card,
    pause,
    options,
    keys,
    buttons,
    controls,
    practice,
    attempt,
    records
  };
  [[nodiscard]] Showing showing() const;
  // The page on top, when a menu is open.
  [[nodiscard]] const MenuPage* page() const { return stack_.empty() ? nullptr : stack_.back(); }
  [[nodiscard]] const ControlsSheet& card() const { return card_sheet_; }

  static constexpr int kCardFrames = 10 * 60;

 private:
  void open();
  // Opens the menu on `page` alone.
  void open_on(MenuPage& page);
  void close();
  // Acts on what a page says; returns whether the game is to end.
  bool go(MenuPage::Go go);
  void push(MenuPage& page);
  void note_pad(SDL_JoystickID id);
  [[nodiscard]] PadFamily first_pad_family() const;

  FrontOfHouseParts parts_;
  GameOptions options_;
  MenuContext context_;
  bool card_pending_;
  int card_frames_left_ = 0;
  bool used_a_pad_ = false;
  ControlsSheet card_sheet_;
  std::string card_closing_;
  PausePage pause_;
  OptionsPage options_page_;
  KeysPage keys_page_;
  ButtonsPage buttons_page_;
  ControlsPage controls_page_;
  PracticePage practice_page_;
  AttemptPage attempt_page_;
  RecordsPage records_page_;
  std::vector<MenuPage*> stack_;
  MenuInputReader reader_;
  bool shown_fullscreen_ = false;  // as the options page last showed it
};

}  // namespace nearsight
