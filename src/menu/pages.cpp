/*
 * Defines the pages for pausing, options, binding keys and pad buttons, and showing the controls.
 * Entering a page builds its rows from the present state, and choosing or adjusting one answers
 * with a Go value: stay, open another page, or leave. Rows are told apart by their index, so the
 * order of each row list must match the values the switches test. The two binding pages add a
 * wait, begun by choosing a row and ended by the next key or button, or by going back.
 */
#include "menu/pages.hpp"

#include <algorithm>

#include "platform/types.hpp"

namespace nearsight {

namespace {

// Where the restart button works: a room with a player in it (a level's, or the title's demo
// runner, which pad 0's restart button restarts); not the boot or the completion screen.
bool room_has_player(const Game& game) { return game.room().exists(kPlayer); }

constexpr int kVolumeStep = 10;

std::string percent(int value) { return std::to_string(value) + " %"; }

}  // namespace

// --- pause

void PausePage::enter(MenuContext& context) {
  title_ = "Paused";
  rows_ = {{"Resume"},   {"Restart room"}, {"Restart run"}, {"Options"},
           {"Controls"}, {"Practice"},     {"Records"},     {"Quit"}};
  rows_[restart_room].enabled = room_has_player(context.game);
  // Takes off the last row, so Quit has to stay at the end of the list.
  if (!context.can_quit) rows_.pop_back();
  cells_ = 0;
  note_lines_ = 1;
  // The selection is kept when the player comes back from a page opened above this one. It moves
  // only if its row is gone or disabled; the size test comes first because the second test indexes
  // with it.
  if (selected_ >= static_cast<int>(rows_.size()) ||
      !rows_[static_cast<std::size_t>(selected_)].enabled) {
    select_first_enabled();
  }
  message_.clear();
  shown_time_.clear();
  set_hint(context);
}

MenuPage::Go PausePage::choose(int row, MenuContext& context) {
  Room& room = context.game.room();
  switch (row) {
    case resume: return Go::close;
    case restart_room:
      // In practice the timekeeper begins the new attempt itself, so the ordinary room restart
      // below is skipped.
      if (context.times != nullptr && context.times->practising()) {
        // A new attempt, from the level's start, as the restart button begins one.
        room.services().play(Sound::blip);
        context.times->again();
        return Go::close;
      }
      // What the restart button does: the room back to its layout, with the restart's blip.
      room.request_restart();
      room.services().play(Sound::blip);
      // Acts on the request at once, before the menu closes. The room reference is not used after
      // this, as a request can also be for another room.
      context.game.act_on_request();
      if (context.times != nullptr) context.times->room_restarted();
      return Go::close;
    case restart_run:
      // Back to the boot screen as after a finished run, the run dropped: nothing of it is kept.
      room.services().stop_all_sounds();
      room.request_room("rom");
      context.game.act_on_request();
      return Go::close;
    case options: return Go::options;
    case controls: return Go::controls;
    case practice: return Go::practice;
    case records: return Go::records;
    case quit: return Go::quit;
    default: return Go::stay;
  }
}

void PausePage::draw_notes(MenuPainter& painter, const MenuContext& context, float x, float y) {
  if (context.run_under_way) {
    // The time comes from context.now, so the line moves on only as far as the caller keeps that
    // up to date. The text is rebuilt when the time's string changes, and the draws between reuse
    // it.
    timer_.build(context.game.shared().T, context.now);
    if (timer_.time_str != shown_time_) {
      // Made in place: once the strings have room, a new second allocates nothing.
      shown_time_ = timer_.time_str;
      timer_line_.assign("The run timer keeps counting: ").append(shown_time_);
    }
  } else if (!shown_time_.empty() || timer_line_.empty()) {
    shown_time_.clear();
    timer_line_ = "The run timer keeps counting while paused.";
  }
  painter.text(timer_line_, x, y, Font::font0, menu_colours::kDim);
}

// --- options

void OptionsPage::enter(MenuContext& context) {
  title_ = "Options";
  cells_ = 1;
  cell_x_[0] = 420;
  note_lines_ = 0;
  message_.clear();
  make_rows(context);
  set_hint(context);
}

// The cells are texts made from the options, not views of them, so this has to run again after
// every change. Rows without the two trailing flags are enabled but not adjustable, and left and
// right do nothing on them.
void OptionsPage::make_rows(const MenuContext& context) {
  const GameOptions& o = context.options;
  rows_ = {
      {"Music volume", {percent(o.music_volume)}, true, true},
      {"Effects volume", {percent(o.effects_volume)}, true, true},
      {"Sound", {o.mute ? "muted" : "on"}, true, true},
      {"Display", {context.window.fullscreen() ? "fullscreen" : "windowed"}, true, true},
      {"Keys\xE2\x80\xA6", {""}},
      {"Pad buttons\xE2\x80\xA6", {""}},
      {"Splits while running", {o.splits ? "on" : "off"}, true, true},
      {"Reset to defaults", {""}},
      {"Back", {""}},
  };
}

MenuPage::Go OptionsPage::adjust(int row, int step, MenuContext& context) {
  GameOptions& o = context.options;
  switch (row) {
    // The clamp lets odd values from the settings file settle at the ends: 95 goes up to 100, and
    // 5 goes down to 0.
    case music: o.music_volume = std::clamp(o.music_volume + step * kVolumeStep, 0, 100); break;
    case effects:
      o.effects_volume = std::clamp(o.effects_volume + step * kVolumeStep, 0, 100);
      break;
    // The switches ignore the step, so left and right both flip them, and choose can pass any
    // step.
    case sound: o.mute = !o.mute; break;
    case display: context.window.toggle_fullscreen(); break;
    case splits: o.splits = !o.splits; break;
    default: return Go::stay;
  }
  // Has to come before the blip below, which would otherwise sound at the old level.
  context.apply_options();
  // The effects' new level is heard at once, in the restart's blip; the music is heard playing.
  if (row == effects) context.game.room().services().play(Sound::blip);
  message_.clear();
  make_rows(context);
  return Go::stay;
}

MenuPage::Go OptionsPage::choose(int row, MenuContext& context) {
  switch (row) {
    case music:
    case effects: {
      // Enter or a click raises the volume a step, and after the top starts again from silence.
      const int volume =
          row == music ? context.options.music_volume : context.options.effects_volume;
      if (volume >= 100) {
        (row == music ? context.options.music_volume : context.options.effects_volume) = 0;
        // A step of 0 leaves the volume at the silence just set but still applies it and remakes
        // the rows. Repeated choosing from 90 gives 100, 0, 10.
        return adjust(row, 0, context);
      }
      return adjust(row, 1, context);
    }
    case sound:
    case display:
    case splits: return adjust(row, 1, context);
    case keys: return Go::keys;
    case buttons: return Go::buttons;
    case reset:
      // The window's mode is no part of GameOptions, so the display row keeps its value.
      context.options.reset();
      context.apply_options();
      make_rows(context);
      refused_ = false;
      message_ = "Sound, keys and pad buttons are back to their defaults.";
      return Go::stay;
    case back: return Go::back;
    default: return Go::stay;
  }
}

// --- keys

void KeysPage::enter(MenuContext& context) {
  title_ = "Keys";
  cells_ = 2;
  cell_x_[0] = 330;
  cell_x_[1] = 560;
  note_lines_ = 0;
  // Entering ends a wait left over from before, so the first key moves through the page and is not
  // bound.
  waiting_ = false;
  message_.clear();
  make_rows(context);
  set_hint(context);
}

// One row for each action in the order of their numbers, so choose and bind can cast a row's index
// straight back to its action. Back follows at index kKeyActionCount.
void KeysPage::make_rows(const MenuContext& context) {
  rows_.clear();
  for (int a = 0; a < kKeyActionCount; ++a) {
    const auto action = static_cast<KeyAction>(a);
    const auto& keys = context.options.keys.of(action);
    rows_.push_back(
        {std::string(key_action_label(action)), {key_name(keys[0]), key_name(keys[1])}});
  }
  rows_.push_back({"Back", {"", ""}});
}

MenuPage::Go KeysPage::choose(int row, MenuContext& /*context*/) {
  if (row == kKeyActionCount) return Go::back;
  // Only starts the wait. Which key is to change is held by selected_ and column_, and these stay
  // put because input does not reach the base class while waiting.
  waiting_ = true;
  refused_ = false;
  message_ = "Press a key for " + std::string(key_action_label(static_cast<KeyAction>(row))) +
             " (Escape: cancel, Delete: none)";
  return Go::stay;
}

MenuPage::Go KeysPage::input(const MenuInput& input, MenuContext& context) {
  if (!waiting_) {
    // On the Back row a move to the side has nothing to choose.
    if (selected_ == kKeyActionCount) column_ = 0;
    return MenuPage::input(input, context);
  }
  if (input.kind == MenuInput::Kind::back) {
    waiting_ = false;
    message_.clear();
    return Go::stay;
  }
  // Anything but a key or the way back is swallowed, so moving the mouse cannot shift the
  // selection under the waiting prompt.
  if (input.kind == MenuInput::Kind::key) bind(input.key, context);
  return Go::stay;
}

// Starts out as a refusal, so every early return shows its message as one unless it clears the
// flag. The wait is over either way: after a refusal the player chooses the row again.
void KeysPage::bind(SDL_Scancode key, MenuContext& context) {
  waiting_ = false;
  refused_ = true;
  const auto action = static_cast<KeyAction>(selected_);
  const std::string label(key_action_label(action));
  auto& keys = context.options.keys.of(action);
  const auto place = static_cast<std::size_t>(column_);
  if (key == SDL_SCANCODE_DELETE || key == SDL_SCANCODE_BACKSPACE) {
    // An action must keep at least one key, so the last one is not cleared. The other place is 1 -
    // place, which relies on there being two. As Delete and Backspace are caught here, neither can
    // be bound.
    if (keys[1 - place] == SDL_SCANCODE_UNKNOWN) {
      message_ = label + " needs a key: it keeps " + key_name(keys[place]);
      return;
    }
    keys[place] = SDL_SCANCODE_UNKNOWN;
  } else {
    // Folded before the lookup, so that both Enter keys are compared and stored as one.
    if (key == SDL_SCANCODE_KP_ENTER) key = SDL_SCANCODE_RETURN;
    if (key == SDL_SCANCODE_F11) {
      message_ = "F11 is taken by the window: it switches fullscreen";
      return;
    }
    if (const auto taken = context.options.keys.find(key)) {
      // Pressing the key already in this place is no refusal. The same key in the action's other
      // place is one, since a key may fill a single place.
      if (taken->action == action && taken->which == column_) {
        refused_ = false;
        message_ = key_name(key) + " is " + label + " already";
      } else {
        message_ = key_name(key) + " is taken by " + std::string(key_action_label(taken->action)) +
                   "; choose another key";
      }
      return;
    }
    keys[place] = key;
  }
  refused_ = false;
  message_ = label + ": " + key_name(keys[0]) + ", " + key_name(keys[1]);
  // Reached only when a place was really written; the new keys are handed to the pads, and the
  // rows are remade because they hold the old names.
  context.apply_options();
  make_rows(context);
}

// --- pad buttons

void ButtonsPage::enter(MenuContext& context) {
  title_ = "Pad buttons";
  cells_ = 1;
  cell_x_[0] = 420;
  note_lines_ = 0;
  waiting_ = false;
  message_.clear();
  make_rows(context);
  set_hint(context);
}

// As on the keys page, the row's index is the action's number and Back comes last. The names
// follow the pad family known when the rows are made.
void ButtonsPage::make_rows(const MenuContext& context) {
  rows_.clear();
  for (int a = 0; a < kPadActionCount; ++a) {
    const auto action = static_cast<PadAction>(a);
    rows_.push_back({std::string(pad_action_label(action)),
                     {button_name(context.options.buttons.of(action), context.family)}});
  }
  rows_.push_back({"Back", {""}});
}

MenuPage::Go ButtonsPage::choose(int row, MenuContext& /*context*/) {
  if (row == kPadActionCount) return Go::back;
  waiting_ = true;
  refused_ = false;
  message_ = "Press a pad button for " +
             std::string(pad_action_label(static_cast<PadAction>(row))) + " (Escape: cancel)";
  return Go::stay;
}

MenuPage::Go ButtonsPage::input(const MenuInput& input, MenuContext& context) {
  if (!waiting_) return MenuPage::input(input, context);
  // With the reader waiting for a button, the east button arrives as a button to bind and not as
  // the way back, so Escape or the right mouse button is what cancels.
  if (input.kind == MenuInput::Kind::back) {
    waiting_ = false;
    message_.clear();
    return Go::stay;
  }
  if (input.kind == MenuInput::Kind::button) bind(input.button, context);
  return Go::stay;
}

void ButtonsPage::bind(SDL_GameControllerButton button, MenuContext& context) {
  waiting_ = false;
  refused_ = true;
  const auto action = static_cast<PadAction>(selected_);
  const std::string label(pad_action_label(action));
  const std::string name = button_name(button, context.family);
  // Checked before the lookup, so the player is told that the D-pad steers whatever the bindings
  // hold.
  if (is_dpad(button)) {
    message_ = "The D-pad steers; choose another button";
    return;
  }
  if (const auto taken = context.options.buttons.find(button)) {
    // An action has a single button, so finding this action means nothing would change, and the
    // message is not a refusal.
    if (*taken == action) {
      refused_ = false;
      message_ = name + " is " + label + " already";
    } else {
      message_ = name + " is taken by " + std::string(pad_action_label(*taken)) +
                 "; choose another button";
    }
    return;
  }
  // The action's former button is overwritten and so becomes free for another action.
  context.options.buttons.of(action) = button;
  refused_ = false;
  message_ = label + ": " + name;
  context.apply_options();
  make_rows(context);
}

// --- controls

void ControlsPage::enter(MenuContext& context) {
  title_ = "Controls";
  // The row is not drawn, since draw is replaced below, but the base input needs an enabled,
  // selected row before it will call choose. Without it Enter would do nothing.
  rows_ = {{"Back"}};
  cells_ = 0;
  selected_ = 0;
  sheet_.make(context.options.keys, context.options.buttons, context.family);
  closing_ = "Enter or " + button_name(SDL_CONTROLLER_BUTTON_A, context.family) + ": back";
}

void ControlsPage::draw(MenuPainter& painter, const MenuContext& /*context*/, int room_width,
                        int room_height) {
  // A room too small for the sheet shrinks it, leaving 20 pixels on each side once it is centred.
  const float width = std::min(ControlsSheet::kWidth, static_cast<float>(room_width) - 40);
  const float height = std::min(ControlsSheet::kHeight, static_cast<float>(room_height) - 40);
  sheet_.draw(painter,
              {(static_cast<float>(room_width) - width) / 2,
               (static_cast<float>(room_height) - height) / 2, width, height},
              closing_);
}

MenuPage::Go ControlsPage::input(const MenuInput& input, MenuContext& context) {
  // Handled here because this page's draw does not record a layout: the base class would find no
  // row under the mouse and ignore the click. A click anywhere therefore goes back.
  if (input.kind == MenuInput::Kind::click) return Go::back;
  return MenuPage::input(input, context);
}

MenuPage::Go ControlsPage::choose(int /*row*/, MenuContext& /*context*/) { return Go::back; }

}  // namespace nearsight
