#include "menu/front_of_house.hpp"

#include <algorithm>

namespace nearsight {

namespace {

// The title is the second room of the sequence (the boot screen the first).
constexpr int kTitleRoom = 1;

bool is_press(const SDL_Event& event) {
  return (event.type == SDL_KEYDOWN && event.key.repeat == 0) ||
         event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_MOUSEBUTTONDOWN;
}

// The events a menu takes for itself while it is open: presses, the pointer, the stick.
bool menu_input(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: return true;
    default: return false;
  }
}

}  // namespace

FrontOfHouse::FrontOfHouse(FrontOfHouseParts parts, Setup setup)
    : parts_(parts),
      options_(setup.options),
      context_{parts.game, parts.audio, parts.window, parts.pads, options_, parts.times},
      card_pending_(setup.card && !setup.options.controls_card_seen) {
  context_.can_quit = setup.can_quit;
  context_.apply_options();
}

FrontOfHouse::Showing FrontOfHouse::showing() const {
  if (stack_.empty()) return card_frames_left_ > 0 ? Showing::card : Showing::nothing;
  const MenuPage* top = stack_.back();
  if (top == &pause_) return Showing::pause;
  if (top == &options_page_) return Showing::options;
  if (top == &keys_page_) return Showing::keys;
  if (top == &buttons_page_) return Showing::buttons;
  if (top == &practice_page_) return Showing::practice;
  if (top == &attempt_page_) return Showing::attempt;
  if (top == &records_page_) return Showing::records;
  return Showing::controls;
}

PadFamily FrontOfHouse::first_pad_family() const {
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    if (SDL_IsGameController(index)) return pad_family(SDL_GameControllerTypeForIndex(index));
  }
  return PadFamily::unknown;
}

void FrontOfHouse::note_pad(SDL_JoystickID id) {
  if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(id)) {
    context_.family = pad_family(SDL_GameControllerGetType(pad));
    used_a_pad_ = true;
  }
}

void FrontOfHouse::push(MenuPage& page) {
  stack_.push_back(&page);
  page.enter(context_);
}

void FrontOfHouse::open() { open_on(pause_); }

void FrontOfHouse::open_on(MenuPage& page) {
  if (!used_a_pad_) context_.family = first_pad_family();
  // Presses made before the menu came up are not meant for the room it stops.
  parts_.pads.drop_presses();
  card_frames_left_ = 0;
  SDL_ShowCursor(SDL_ENABLE);
  stack_.clear();
  page.start_over();
  push(page);
}

void FrontOfHouse::close() {
  stack_.clear();
  parts_.pads.drop_presses();
  // The pointer is hidden in fullscreen, where only the menus want it.
  if (parts_.window.fullscreen()) SDL_ShowCursor(SDL_DISABLE);
}

bool FrontOfHouse::go(MenuPage::Go go) {
  using Go = MenuPage::Go;
  switch (go) {
    case Go::stay: break;
    case Go::options: push(options_page_); break;
    case Go::keys: push(keys_page_); break;
    case Go::buttons: push(buttons_page_); break;
    case Go::controls: push(controls_page_); break;
    case Go::practice: push(practice_page_); break;
    case Go::records: push(records_page_); break;
    case Go::practice_anew: open_on(practice_page_); break;
    case Go::back:
      stack_.pop_back();
      if (stack_.empty()) {
        close();
      } else {
        stack_.back()->enter(context_);
      }
      break;
    case Go::close: close(); break;
    case Go::quit: return true;
  }
  return false;
}

FrontOfHouse::Use FrontOfHouse::handle(const SDL_Event& event) {
  if (event.type == SDL_CONTROLLERBUTTONDOWN) note_pad(event.cbutton.which);
  // The pad or the keyboard last pressed steers a level chosen to practise.
  if (event.type == SDL_CONTROLLERBUTTONDOWN) {
    context_.pad_slot = parts_.pads.slot_of_pad(event.cbutton.which).value_or(context_.pad_slot);
  } else if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN) {
    context_.pad_slot = parts_.pads.slot_of_keyboard().value_or(context_.pad_slot);
  }
  if (event.type == SDL_CONTROLLERAXISMOTION && std::abs(event.caxis.value) > 16384) {
    note_pad(event.caxis.which);
  }
  // Any press closes the card, and goes on to do what it does.
  if (card_frames_left_ > 0 && is_press(event)) card_frames_left_ = 0;

  if (stack_.empty()) {
    const auto key_for = [&](KeyAction action) {
      if (event.type != SDL_KEYDOWN || event.key.repeat != 0) return false;
      const auto place = options_.keys.find(event.key.keysym.scancode);
      return place && place->action == action;
    };
    const auto button_for = [&](PadAction action) {
      return event.type == SDL_CONTROLLERBUTTONDOWN &&
             event.cbutton.button == options_.buttons.of(action);
    };
    const bool pause = key_for(KeyAction::pause) || button_for(PadAction::pause);
    if (pause && parts_.times != nullptr && parts_.times->replaying()) {
      // The run watched is left, for the records it was chosen from.
      parts_.times->leave();
      open_on(records_page_);
      return Use::used;
    }
    if (key_for(KeyAction::splits)) {
      options_.splits = !options_.splits;
      return Use::used;
    }
    if ((key_for(KeyAction::practice) || button_for(PadAction::practice)) &&
        parts_.game.room().index() == kTitleRoom && parts_.times != nullptr) {
      open_on(practice_page_);
      return Use::used;
    }
    if (!pause) return Use::pass_on;
    open();
    return Use::used;
  }

  if (!menu_input(event)) return Use::pass_on;
  MenuPage& top = *stack_.back();
  if (const auto input = reader_.read(event, options_.keys, options_.buttons, top.wanted())) {
    if (go(top.input(*input, context_))) return Use::quit;
  }
  return Use::used;
}

void FrontOfHouse::frame_run() {
  if (card_frames_left_ > 0) --card_frames_left_;
  // A practice attempt at its flag: its page, until the player chooses what next.
  if (stack_.empty() && parts_.times != nullptr && parts_.times->attempt()) {
    open_on(attempt_page_);
    return;
  }
  const Room& room = parts_.game.room();
  if (!card_pending_ || room.index() != kTitleRoom || room.rooms().size() < 3) return;
  card_pending_ = false;
  options_.controls_card_seen = true;
  if (!used_a_pad_) context_.family = first_pad_family();
  card_sheet_.make(options_.keys, options_.buttons, context_.family);
  card_closing_ = "This card goes in a few seconds, or at any key or button.";
  card_frames_left_ = kCardFrames;
}

void FrontOfHouse::draw(DateTime now, bool run_under_way, int room_width, int room_height) {
  MenuPainter painter(parts_.canvas, parts_.texts);
  if (!stack_.empty()) {
    context_.now = now;
    context_.run_under_way = run_under_way;
    MenuPage& top = *stack_.back();
    // F11 switches the window under the options page too; the page shows it.
    if (&top == &options_page_ && parts_.window.fullscreen() != shown_fullscreen_) {
      options_page_.enter(context_);
    }
    shown_fullscreen_ = parts_.window.fullscreen();
    top.draw(painter, context_, room_width, room_height);
    return;
  }
  if (card_frames_left_ <= 0) return;
  // Over the upper part of the room: the title's own prompt and credit line below it stay in
  // sight.
  const float width = std::min(ControlsSheet::kWidth, static_cast<float>(room_width) - 40);
  const float height =
      std::min(ControlsSheet::kHeight, 0.8F * static_cast<float>(room_height) - 50);
  card_sheet_.draw(painter, {(static_cast<float>(room_width) - width) / 2, 30, width, height},
                   card_closing_);
}

}  // namespace nearsight
