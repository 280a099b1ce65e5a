#pragma once
// A menu page: a list of rows in a panel over the room, chosen by moves, by pointing or by a
// click, each page a class that says what its rows are and what choosing one does. The front of
// house (front_of_house.hpp) keeps the pages open as a stack.

#include <SDL.h>

#include <array>
#include <string>
#include <vector>

#include "adapters/sdl/bindings.hpp"
#include "adapters/sdl/sdl_audio.hpp"
#include "adapters/sdl/sdl_pads.hpp"
#include "adapters/sdl/window.hpp"
#include "flow/game.hpp"
#include "flow/run_timer.hpp"
#include "menu/menu_input.hpp"
#include "menu/menu_painter.hpp"
#include "menu/options.hpp"
#include "menu/times_desk.hpp"

namespace nearsight {

// What the pages work on: the game, whose state they read and whose room changes they ask for,
// the platform whose sound, window and input they set, and the options they change.
struct MenuContext {
  Game& game;
  SdlAudio& audio;
  SdlWindow& window;
  SdlPads& pads;
  GameOptions& options;
  // The times the app keeps: practice, records, the best run; none where the app keeps none.
  TimesDesk* times = nullptr;
  PadFamily family = PadFamily::unknown;  // of the pad last used, to name its buttons
  int pad_slot = 0;                       // the pad slot of the pad or keyboard last used
  bool can_quit = true;                   // a page in a browser is left by closing it
  bool run_under_way = false;
  DateTime now{};

  // The options as they are now, to the sound and the keys and buttons.
  void apply_options() const;
};

class MenuPage {
 public:
  virtual ~MenuPage() = default;

  // `practice_anew`: every page closes and the levels to practise open alone.
  enum class Go {
    stay,
    options,
    keys,
    buttons,
    controls,
    practice,
    records,
    practice_anew,
    back,
    close,
    quit
  };

  // The page is shown, or shown again after one above it: its rows are made from the state now.
  virtual void enter(MenuContext& context) = 0;
  virtual Go input(const MenuInput& input, MenuContext& context);
  virtual void draw(MenuPainter& painter, const MenuContext& context, int room_width,
                    int room_height);
  // Whether the page waits for a key or a button to bind.
  [[nodiscard]] virtual MenuInputReader::Wanted wanted() const {
    return MenuInputReader::Wanted::moves;
  }

  // The first row chosen again, as when the page is opened anew.
  void start_over() {
    selected_ = 0;
    column_ = 0;
  }
  [[nodiscard]] int selected() const { return selected_; }
  [[nodiscard]] int column() const { return column_; }
  [[nodiscard]] const std::string& title() const { return title_; }
  [[nodiscard]] const std::string& message() const { return message_; }
  struct Row {
    std::string label;
    std::array<std::string, 2> cells{};  // the values beside the label, if any
    bool enabled = true;
    bool adjustable = false;  // left and right change its value
  };
  [[nodiscard]] const std::vector<Row>& rows() const { return rows_; }

 protected:
  // Choosing row `row` (in column `column` on a page with columns), or moving its value by
  // `step` (-1 or 1) on an adjustable row.
  virtual Go choose(int row, MenuContext& context) = 0;
  virtual Go adjust(int /*row*/, int /*step*/, MenuContext& /*context*/) { return Go::stay; }
  // The lines under the rows, drawn each frame (the run timer's).
  virtual void draw_notes(MenuPainter& /*painter*/, const MenuContext& /*context*/, float /*x*/,
                          float /*y*/) {}
  // What a page shows between its title and its rows, `body_height_` tall, from (x, y) and
  // `width` wide (the records).
  virtual void draw_body(MenuPainter& /*painter*/, const MenuContext& /*context*/, float /*x*/,
                         float /*y*/, float /*width*/) {}

  void select_first_enabled();
  void move_selection(int step);
  // The hint of the page's last line, naming the pad's buttons.
  void set_hint(const MenuContext& context);

  std::string title_;
  std::vector<Row> rows_;
  int cells_ = 0;  // 0: rows without values; 1: one value; 2: two values to choose between
  float cell_x_[2] = {0, 0};  // from the panel's left edge
  int selected_ = 0;
  int column_ = 0;
  int note_lines_ = 0;       // lines drawn by draw_notes
  float body_height_ = 0;    // drawn by draw_body
  float panel_width_ = 800;  // the panel's, where the room is wide enough
  std::string message_;
  bool refused_ = false;  // the message says no
  std::string hint_;

 private:
  struct Layout {
    SDL_FRect panel;
    float rows_top;
  };
  [[nodiscard]] Layout layout(int room_width, int room_height) const;
  // The row, and the column on a page with two, under a point; -1: none.
  [[nodiscard]] int row_at(float x, float y) const;
  [[nodiscard]] int column_at(float x) const;

  Layout last_layout_{};
};

inline constexpr float kMenuRowHeight = 44;

}  // namespace nearsight
