/*
 * Holds what the pages share: moving the selection, finding the row under the mouse, and drawing
 * the panel with its rows and lines. A derived page fills in the rows, the column positions and
 * the sizes, and the code here calls back into its choose, adjust, draw_notes and draw_body. draw
 * keeps the layout it used, and pointing and clicking are tested against that one, so the mouse
 * agrees with what was last on screen.
 */
#include "menu/menu_page.hpp"

#include <algorithm>

namespace nearsight {

namespace {

constexpr float kTitleSpace = 110;  // the title's band at the top of the panel
constexpr float kLineHeight = 36;   // a line of notes, the message, the hint
constexpr float kMargin = 28;
constexpr float kTextDrop = 8;  // from a row's top to its text's
constexpr float kArrowSpan = 210;

}  // namespace

// The pages call this after changing a volume, the mute, a key or a button. The splits setting is
// not passed on here.
void MenuContext::apply_options() const {
  audio.set_volumes(options.music_volume, options.effects_volume, options.mute);
  pads.set_bindings(options.keys, options.buttons);
}

// Falls back to row 0 when no row is enabled or there are none, so the selection may name a row
// that cannot be chosen; input checks for both before it uses the row.
void MenuPage::select_first_enabled() {
  selected_ = 0;
  while (selected_ < static_cast<int>(rows_.size()) &&
         !rows_[static_cast<std::size_t>(selected_)].enabled) {
    ++selected_;
  }
  if (selected_ == static_cast<int>(rows_.size())) selected_ = 0;
}

void MenuPage::move_selection(int step) {
  const int count = static_cast<int>(rows_.size());
  if (count == 0) return;
  int row = selected_;
  for (int tries = 0; tries < count; ++tries) {
    // Adding count keeps the remainder from going negative: with 8 rows, a step of -1 from row 0
    // gives (0 - 1 + 8) % 8 = 7. After count tries the search is back where it began, so with no
    // enabled row the selection stays.
    row = (row + step + count) % count;
    if (rows_[static_cast<std::size_t>(row)].enabled) {
      selected_ = row;
      return;
    }
  }
}

void MenuPage::set_hint(const MenuContext& context) {
  hint_ = "Enter or " + button_name(SDL_CONTROLLER_BUTTON_A, context.family) +
          ": choose     Escape or " + button_name(SDL_CONTROLLER_BUTTON_B, context.family) +
          ": back";
}

MenuPage::Layout MenuPage::layout(int room_width, int room_height) const {
  const float rows = static_cast<float>(rows_.size());
  // The 2 stands for the message and hint lines, which keep their space even when empty. Eight
  // rows and one line of notes give 110 + 8 * 44 + 28 + 3 * 36 + 28 = 626.
  const float height = kTitleSpace + body_height_ + rows * kMenuRowHeight + kMargin +
                       static_cast<float>(note_lines_ + 2) * kLineHeight + kMargin;
  const float width = std::min(panel_width_, static_cast<float>(room_width) - 2 * kMargin);
  const float left = (static_cast<float>(room_width) - width) / 2;
  // A panel taller than the room is held at the top margin and runs off the bottom, so the title
  // stays in view.
  const float top = std::max(kMargin, (static_cast<float>(room_height) - height) / 2);
  return {{left, top, width, height}, top + kTitleSpace + body_height_};
}

// The test against rows_top must come before the division, because the cast rounds towards zero
// and a point 10 pixels above the rows would count as row 0. A point 100 pixels below it gives 100
// / 44, row 2. Before the first draw the panel has no width and every point misses.
int MenuPage::row_at(float x, float y) const {
  const SDL_FRect& panel = last_layout_.panel;
  if (x < panel.x || x >= panel.x + panel.w || y < last_layout_.rows_top) return -1;
  const int row = static_cast<int>((y - last_layout_.rows_top) / kMenuRowHeight);
  return row < static_cast<int>(rows_.size()) ? row : -1;
}

int MenuPage::column_at(float x) const {
  if (cells_ < 2) return 0;
  // The same split, 20 pixels before the second column, is where draw ends the first column's
  // mark; change both together. Points over the label count as column 0.
  const float split = last_layout_.panel.x + cell_x_[1] - 20;
  return x >= split ? 1 : 0;
}

MenuPage::Go MenuPage::input(const MenuInput& input, MenuContext& context) {
  using Kind = MenuInput::Kind;
  const bool has_row = selected_ >= 0 && selected_ < static_cast<int>(rows_.size());
  const Row* row = has_row ? &rows_[static_cast<std::size_t>(selected_)] : nullptr;
  switch (input.kind) {
    case Kind::up: move_selection(-1); return Go::stay;
    case Kind::down: move_selection(1); return Go::stay;
    case Kind::left:
    case Kind::right: {
      const int step = input.kind == Kind::left ? -1 : 1;
      // An adjustable row takes left and right for its value; on other rows they pick the column,
      // which stops at either end and does not wrap.
      if (row != nullptr && row->adjustable) return adjust(selected_, step, context);
      if (cells_ == 2) column_ = std::clamp(column_ + step, 0, 1);
      return Go::stay;
    }
    case Kind::choose:
      if (row != nullptr && row->enabled) return choose(selected_, context);
      return Go::stay;
    case Kind::back: return Go::back;
    case Kind::close: return Go::close;
    case Kind::point:
    case Kind::click: {
      const int at = row_at(input.x, input.y);
      // A disabled row under the mouse leaves the earlier selection alone, and a click on it does
      // nothing.
      if (at < 0 || !rows_[static_cast<std::size_t>(at)].enabled) return Go::stay;
      selected_ = at;
      column_ = column_at(input.x);
      if (input.kind == Kind::point) return Go::stay;
      const Row& clicked = rows_[static_cast<std::size_t>(at)];
      if (clicked.adjustable) {
        // The arrows either side of the value: the left one lowers it, the right one raises it.
        const float value_x = last_layout_.panel.x + cell_x_[0];
        // With the value at 420, a click from 400 up to 525 lowers it and one from 525 on raises
        // it. Further left, over the label, it falls through to choose.
        if (input.x >= value_x - 20 && input.x < value_x + kArrowSpan / 2) {
          return adjust(at, -1, context);
        }
        if (input.x >= value_x + kArrowSpan / 2) return adjust(at, 1, context);
      }
      return choose(at, context);
    }
    case Kind::key:
    case Kind::button: return Go::stay;
  }
  return Go::stay;
}

void MenuPage::draw(MenuPainter& painter, const MenuContext& context, int room_width,
                    int room_height) {
  using namespace menu_colours;
  // Worked out anew in each draw, so a change of room size or of the number of rows is followed at
  // once.
  last_layout_ = layout(room_width, room_height);
  const SDL_FRect& panel = last_layout_.panel;
  painter.fill(panel, kPanel, 0.9);
  painter.fill({panel.x, panel.y, panel.w, 3}, kChosen, 1.0);
  painter.centred(title_, panel.x + panel.w / 2, panel.y + 24, Font::font1, kText);
  if (body_height_ > 0) {
    draw_body(painter, context, panel.x + 40, last_layout_.rows_top - body_height_, panel.w - 80);
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    const float top = last_layout_.rows_top + static_cast<float>(i) * kMenuRowHeight;
    const bool chosen = static_cast<int>(i) == selected_;
    if (chosen) {
      if (cells_ == 2) {
        // The chosen row is marked, and in it the chosen key's place.
        painter.fill({panel.x + 12, top, panel.w - 24, kMenuRowHeight - 4}, kChosen, 0.35);
        const float cell = panel.x + cell_x_[column_] - 12;
        const float end = column_ == 0 ? panel.x + cell_x_[1] - 20 : panel.x + panel.w - 12;
        painter.fill({cell, top, end - cell, kMenuRowHeight - 4}, kChosen, 0.8);
      } else {
        painter.fill({panel.x + 12, top, panel.w - 24, kMenuRowHeight - 4}, kChosen, 0.8);
      }
    }
    const Colour colour = !row.enabled ? kOff : kText;
    painter.text(row.label, panel.x + 40, top + kTextDrop, Font::font0, colour);
    for (int c = 0; c < cells_; ++c) {
      const std::string& cell = row.cells[static_cast<std::size_t>(c)];
      const float x = panel.x + cell_x_[c];
      // The value is centred in a slot kArrowSpan wide with an arrow near each end. The click test
      // in input halves the same slot, so moving the arrows means changing it too.
      if (row.adjustable) {
        painter.text("\xE2\x97\x80", x, top + kTextDrop, Font::font0, colour);
        painter.centred(cell, x + kArrowSpan / 2, top + kTextDrop, Font::font0, colour);
        painter.text("\xE2\x96\xB6", x + kArrowSpan - 20, top + kTextDrop, Font::font0, colour);
      } else {
        painter.text(cell, x, top + kTextDrop, Font::font0, colour);
      }
    }
  }
  float y = last_layout_.rows_top + static_cast<float>(rows_.size()) * kMenuRowHeight + kMargin;
  draw_notes(painter, context, panel.x + 40, y);
  // Moves on by note_lines_ whatever draw_notes has drawn; a page that draws more lines than it
  // declares would write over its message.
  y += static_cast<float>(note_lines_) * kLineHeight;
  painter.text(message_, panel.x + 40, y, Font::font0, refused_ ? kRefused : kChosen);
  y += kLineHeight;
  painter.text(hint_, panel.x + 40, y, Font::font0, kDim);
}

}  // namespace nearsight
