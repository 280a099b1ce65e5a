/*
 * Turns the current bindings into the finished texts of the controls sheet, and paints them as
 * three columns with tips and a closing line below. make() does all the looking up and naming;
 * draw() only places the strings it left, so a changed binding or pad shows only after make() has
 * run again. Before the first make() there are no rows or tips to draw.
 */
#include "menu/controls_sheet.hpp"

namespace nearsight {

namespace {

constexpr float kRowHeight = 38;
constexpr float kTipHeight = 32;

// The keys of one action, "A or B", leaving out a place with none.
std::string either(const std::array<SDL_Scancode, kKeysPerAction>& keys) {
  std::string out;
  for (const SDL_Scancode key : keys) {
    if (key == SDL_SCANCODE_UNKNOWN) continue;
    if (!out.empty()) out += " or ";
    out += shown_key(key);
  }
  return out.empty() ? "none" : out;
}

// The four directions' keys in one of their two places: "arrow keys" for the arrows, else the
// keys in the order up, left, down, right (as W A S D reads).
std::string directions(const KeyBindings& keys, int which) {
  // `which` is the place within an action's keys, from 0 up to but not including kKeysPerAction;
  // the index is not checked.
  const auto at = [&](KeyAction action) {
    return keys.of(action)[static_cast<std::size_t>(which)];
  };
  // All four must be the arrows to be named together. With only up moved to W, the keys are listed
  // one by one: W, then the left, down and right arrow signs.
  if (at(KeyAction::up) == SDL_SCANCODE_UP && at(KeyAction::left) == SDL_SCANCODE_LEFT &&
      at(KeyAction::down) == SDL_SCANCODE_DOWN && at(KeyAction::right) == SDL_SCANCODE_RIGHT) {
    return "arrow keys";
  }
  std::string out;
  for (const KeyAction action :
       {KeyAction::up, KeyAction::left, KeyAction::down, KeyAction::right}) {
    // A direction with no key in this place is left out. If all four have none, the result is
    // empty, by which make() knows to add no second set.
    if (at(action) == SDL_SCANCODE_UNKNOWN) continue;
    if (!out.empty()) out += ' ';
    out += shown_key(at(action));
  }
  return out;
}

}  // namespace

std::string shown_key(SDL_Scancode code) {
  switch (code) {
    // The arrow signs are spelt as UTF-8 bytes, so they do not depend on the encoding of the
    // source.
    case SDL_SCANCODE_UP: return "\xE2\x86\x91";
    case SDL_SCANCODE_DOWN: return "\xE2\x86\x93";
    case SDL_SCANCODE_LEFT: return "\xE2\x86\x90";
    case SDL_SCANCODE_RIGHT: return "\xE2\x86\x92";
    case SDL_SCANCODE_RETURN: return "Enter";
    default: break;
  }
  return key_name(code);
}

void ControlsSheet::make(const KeyBindings& keys, const PadBindings& buttons, PadFamily family) {
  // Without this, each further make() would add its rows below the old ones; the tips are assigned
  // whole and need no clearing.
  lines_.clear();
  std::string move = directions(keys, 0);
  if (const std::string other = directions(keys, 1); !other.empty()) move += " or " + other;
  const auto& walk = keys.of(KeyAction::walk);
  // Left Shift in the first place and right Shift in the second read as one "Shift". Any other
  // pair, the same two swapped included, is spelt out by either().
  const std::string walking =
      walk[0] == SDL_SCANCODE_LSHIFT && walk[1] == SDL_SCANCODE_RSHIFT ? "Shift" : either(walk);
  const auto button = [&](PadAction action) { return button_name(buttons.of(action), family); };
  lines_.push_back({"Move", move, "left stick or D-pad"});
  lines_.push_back({"Walk slowly", "hold " + walking, ""});
  lines_.push_back(
      {"Start / continue", either(keys.of(KeyAction::start)), button(PadAction::start)});
  lines_.push_back(
      {"Restart room", either(keys.of(KeyAction::restart)), button(PadAction::restart)});
  lines_.push_back({"Pause", either(keys.of(KeyAction::pause)), button(PadAction::pause)});
  // Practice from the title; the splits beside the room in any room, by key (or in Options).
  lines_.push_back({"Practice, splits",
                    either(keys.of(KeyAction::practice)) + " on the title, " +
                        either(keys.of(KeyAction::splits)),
                    button(PadAction::practice) + " on the title"});
  // These keys are fixed text, not looked up in `keys`, so they must be changed here by hand if
  // the window's own keys change.
  lines_.push_back({"Fullscreen", "F11 or Alt+Enter", ""});
  tips_ = {
      "Hold two directions to slide along a wall into an opening.",
      "Walking (" + walking + ") is slow enough to stop in a junction.",
      "Press toward a wall beside an opening and you turn into it.",
      "The run timer never stops, not even in a pause.",
  };
}

void ControlsSheet::draw(MenuPainter& painter, const SDL_FRect& panel,
                         const std::string& closing) const {
  using namespace menu_colours;
  painter.fill(panel, kPanel, 0.92);
  painter.fill({panel.x, panel.y, panel.w, 3}, kChosen, 1.0);
  painter.centred("Controls", panel.x + panel.w / 2, panel.y + 18, Font::font1, kText);
  // The columns stand at fixed distances from the panel's left edge; at kWidth they have 244, 320
  // and 300 to themselves.
  const float action_x = panel.x + 36;
  const float keyboard_x = panel.x + 280;
  const float pad_x = panel.x + 600;
  float y = panel.y + 96;
  painter.text("Keyboard", keyboard_x, y, Font::font0, kChosen);
  painter.text("Pad", pad_x, y, Font::font0, kChosen);
  y += kRowHeight;
  for (const Line& line : lines_) {
    painter.text(line.action, action_x, y, Font::font0, kDim);
    painter.text(line.keyboard, keyboard_x, y, Font::font0, kText);
    painter.text(line.pad, pad_x, y, Font::font0, kText);
    y += kRowHeight;
  }
  y += 10;
  for (const std::string& tip : tips_) {
    painter.text(tip, action_x, y, Font::font0, kText);
    y += kTipHeight;
  }
  // Placed from the bottom edge, not after the tips. With seven rows and four tips `y` ends 538
  // below the top, and at kHeight this line stands at 542, so another row or tip needs a taller
  // sheet.
  painter.text(closing, action_x, panel.y + panel.h - 48, Font::font0, kDim);
}

}  // namespace nearsight
