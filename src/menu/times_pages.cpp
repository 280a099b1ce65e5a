/*
 * Fills three menu pages from the app's times (levels to practise, an attempt that reached its
 * flag, the kept records) and passes the player's choices back. On entry each page copies what it
 * needs from context.times, with empty data standing in when that is null, and drawing works from
 * the copies, so a page shows the times as they stood when it was entered. The choose methods call
 * into context.times and return a Go that tells the menu what to do next. The practice and records
 * pages rebuild their rows whenever the window or the shown set moves, because the row texts
 * depend on it.
 */
#include "menu/times_pages.hpp"

#include <algorithm>

namespace nearsight {

namespace {

constexpr float kNoteLine = 36;  // as the pages' notes are spaced
constexpr float kSheetLine = 27;
constexpr float kIndent = 22;
constexpr float kColumnGap = 22;

}  // namespace

// --- practice

void PracticePage::enter(MenuContext& context) {
  title_ = "Practice";
  cells_ = 1;
  cell_x_[0] = 200;
  panel_width_ = 900;
  note_lines_ = 1;
  message_.clear();
  // Without a times desk the list is empty, and make_rows then leaves Back as the only row.
  levels_ =
      context.times != nullptr ? context.times->practice_levels() : std::vector<TimesDesk::Level>{};
  first_ = 0;
  selected_ = 0;
  make_rows();
  note_ = context.run_under_way
              ? "The run under way is given up: a practice is never a run."
              : "Any level, from its start; its times are kept apart from the runs.";
  set_hint(context);
}

// Rows hold only the window of levels from first_, at most kShown of them, so a row number is an
// offset into the window and not an index into levels_.
void PracticePage::make_rows() {
  rows_.clear();
  const int end = std::min(static_cast<int>(levels_.size()), first_ + kShown);
  for (int at = first_; at < end; ++at) {
    const TimesDesk::Level& level = levels_[static_cast<std::size_t>(at)];
    rows_.push_back({level.name, {"practice " + level.practised + "     run " + level.in_a_run}});
  }
  rows_.push_back({"Back", {""}});
  range_ = "Levels " + std::to_string(first_ + 1) + " to " + std::to_string(end) + " of " +
           std::to_string(levels_.size()) + ": move on for the others.";
}

// At the window's edge the window moves and selected_ stays, so the choice lands on the next level
// while the same row is lit. With 12 levels and row 8 chosen, down takes first_ from 0 to 1; at
// first_ 3, 3 + 9 is no longer below 12, and the base page handles the move on to Back. The window
// moves only while more levels lie beyond it, so the row count stays the same and selected_ stays
// valid.
MenuPage::Go PracticePage::input(const MenuInput& input, MenuContext& context) {
  const int shown = static_cast<int>(rows_.size()) - 1;
  if (input.kind == MenuInput::Kind::up && selected_ == 0 && first_ > 0) {
    --first_;
    make_rows();
    return Go::stay;
  }
  if (input.kind == MenuInput::Kind::down && selected_ == shown - 1 &&
      first_ + shown < static_cast<int>(levels_.size())) {
    ++first_;
    make_rows();
    return Go::stay;
  }
  return MenuPage::input(input, context);
}

MenuPage::Go PracticePage::choose(int row, MenuContext& context) {
  if (row + 1 == static_cast<int>(rows_.size())) return Go::back;
  if (context.times == nullptr) return Go::stay;
  // The window's start is added back to find the level, and its own room number is passed on,
  // since a level's place in this list need not be its place in the room sequence.
  const TimesDesk::Level& level = levels_[static_cast<std::size_t>(first_ + row)];
  context.times->practise(level.room, context.pad_slot);
  return Go::close;
}

void PracticePage::draw_notes(MenuPainter& painter, const MenuContext& /*context*/, float x,
                              float y) {
  if (note_lines_ > 1) {
    painter.text(range_, x, y, Font::font0, menu_colours::kDim);
    y += kNoteLine;
  }
  painter.text(note_, x, y, Font::font0, menu_colours::kDim);
}

// --- the attempt at its flag

void AttemptPage::enter(MenuContext& context) {
  const auto attempt =
      context.times != nullptr ? context.times->attempt() : std::optional<TimesDesk::Attempt>{};
  title_ = attempt ? attempt->room : std::string("Practice");
  lines_ = attempt ? attempt->lines : std::vector<std::string>{};
  new_best_ = attempt && attempt->new_best;
  // The order must match the Item enum, which indexes rows_ here and is switched on in choose.
  rows_ = {{"Again"}, {"Next level"}, {"Menu"}};
  rows_[next_level].enabled = attempt && attempt->has_next;
  cells_ = 0;
  note_lines_ = static_cast<int>(lines_.size());
  message_.clear();
  select_first_enabled();
  set_hint(context);
}

MenuPage::Go AttemptPage::input(const MenuInput& input, MenuContext& context) {
  // Leaving the page is choosing Menu: the room stays at its flag until a choice.
  if (input.kind == MenuInput::Kind::back) return choose(menu, context);
  return MenuPage::input(input, context);
}

MenuPage::Go AttemptPage::choose(int row, MenuContext& context) {
  if (context.times == nullptr) return Go::close;
  switch (row) {
    case again: context.times->again(); return Go::close;
    case next_level: context.times->next_level(); return Go::close;
    case menu: context.times->leave(); return Go::practice_anew;
    default: return Go::stay;
  }
}

void AttemptPage::draw_notes(MenuPainter& painter, const MenuContext& /*context*/, float x,
                             float y) {
  for (std::size_t line = 0; line < lines_.size(); ++line) {
    // Only the first line, the attempt's time, is lit for a new best; the comparisons under it
    // stay dim.
    const Colour colour =
        line == 0 ? (new_best_ ? menu_colours::kChosen : menu_colours::kText) : menu_colours::kDim;
    painter.text(lines_[line], x, y, Font::font0, colour);
    y += kNoteLine;
  }
}

// --- records

void RecordsPage::enter(MenuContext& context) {
  title_ = "Records";
  cells_ = 1;
  cell_x_[0] = 200;
  panel_width_ = 1200;
  note_lines_ = 0;
  refused_ = false;
  sheets_ = context.times != nullptr ? context.times->records() : std::vector<text::Sheet>{};
  if (sheets_.empty()) sheets_.push_back({{0, {"No finished runs kept yet."}}});
  shown_ = 0;
  const auto best =
      context.times != nullptr ? context.times->best_run() : std::optional<TimesDesk::BestRun>{};
  can_watch_ = best && best->watchable;
  if (!best) {
    message_ = "No finished run of these levels yet: nothing to watch.";
  } else if (!best->watchable) {
    message_ = "The best run cannot be watched: " + best->why_not + ".";
    refused_ = true;
  } else {
    message_.clear();
  }
  // Takes the tallest column of any set, so the line height and the body's height stay put as the
  // player goes through the sets.
  float lines = 0;
  for (const text::Sheet& sheet : sheets_) {
    float left = 0;
    float right = 0;
    for (const text::SheetLine& line : sheet) (line.column == 0 ? left : right) += 1;
    lines = std::max({lines, left, right});
  }
  // Must come after sheets_, shown_ and can_watch_ are set, and before the height sum below, which
  // counts the rows.
  make_rows();
  // Lines as tall as the room leaves room for, between the title and the rows.
  const float fixed =
      110 + static_cast<float>(rows_.size()) * kMenuRowHeight + 28 + 2 * 36 + 28 + 28 * 2;
  const float room = static_cast<float>(context.game.room().height());
  // With 600 units free, 25 lines get 24 each; 20 lines would get 30 and are held to 27, 40 would
  // get 15 and are held to 22.
  line_height_ = std::clamp((room - fixed - 12) / std::max(lines, 1.0F), 22.0F, kSheetLine);
  body_height_ = lines * line_height_ + 12;
  selected_ = row_of(can_watch_ ? watch : back);
  set_hint(context);
}

// Without the Levels row the others move up by one: Watch is 0 and Back is 1, and asking for
// Levels gives -1. item_of is the inverse and must change along with this.
int RecordsPage::row_of(Item item) const {
  const bool with_levels = sheets_.size() > 1;
  if (item == levels) return with_levels ? 0 : -1;
  return static_cast<int>(item) - (with_levels ? 0 : 1);
}

RecordsPage::Item RecordsPage::item_of(int row) const {
  return static_cast<Item>(row + (sheets_.size() > 1 ? 0 : 1));
}

void RecordsPage::make_rows() {
  rows_.clear();
  if (sheets_.size() > 1) {
    rows_.push_back({"Levels",
                     {std::to_string(shown_ + 1) + " of " + std::to_string(sheets_.size())},
                     true,
                     true});
  }
  rows_.push_back({"Watch the best run", {""}, can_watch_});
  rows_.push_back({"Back", {""}});
}

MenuPage::Go RecordsPage::adjust(int row, int step, MenuContext& /*context*/) {
  if (item_of(row) != levels) return Go::stay;
  const int count = static_cast<int>(sheets_.size());
  // Adding count keeps the remainder from going negative on a step left: with 3 sets, 0 - 1 + 3
  // gives 2, and 2 + 1 + 3 wraps to 0.
  shown_ = (shown_ + step + count) % count;
  make_rows();
  return Go::stay;
}

MenuPage::Go RecordsPage::choose(int row, MenuContext& context) {
  switch (item_of(row)) {
    case levels: return adjust(row, 1, context);
    case watch:
      // The menu closes only if the replay did start; otherwise the page stays up.
      if (context.times != nullptr && context.times->watch_best_run()) return Go::close;
      return Go::stay;
    case back: return Go::back;
  }
  return Go::stay;
}

// Works in two passes: the first only measures the first column to find where the second one
// starts, the second draws. Both split the sheet into the same tables, so the measured widths fit
// what is drawn.
void RecordsPage::draw_body(MenuPainter& painter, const MenuContext& /*context*/, float x, float y,
                            float width) {
  using namespace menu_colours;
  const text::Sheet& sheet = sheets_[static_cast<std::size_t>(shown_)];
  // The first column's tables measured first: the second column stands after the widest.
  const auto measure_table = [&](std::size_t at, std::size_t end) {
    widths_.assign(sheet[at].cells.size(), 0);
    for (std::size_t line = at; line < end; ++line) {
      const auto& cells = sheet[line].cells;
      if (widths_.size() < cells.size()) widths_.resize(cells.size(), 0);
      for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        widths_[cell] = std::max(widths_[cell], painter.width(cells[cell], Font::font0));
      }
    }
  };
  // A table is a run of lines with more than one cell and the same indent and column. Call it only
  // on a line with several cells: on any other it returns its own start, and the loops would not
  // move on.
  const auto table_end = [&](std::size_t at) {
    std::size_t end = at;
    while (end < sheet.size() && sheet[end].cells.size() > 1 &&
           sheet[end].indent == sheet[at].indent && sheet[end].column == sheet[at].column) {
      ++end;
    }
    return end;
  };
  float second_x = x;
  for (std::size_t at = 0; at < sheet.size();) {
    const text::SheetLine& line = sheet[at];
    if (line.column != 0) {
      ++at;
      continue;
    }
    const float indent = static_cast<float>(line.indent) * kIndent;
    if (line.cells.size() <= 1) {
      // Titles run the panel's width; other lines count towards the first column's.
      if (!line.head && !line.cells.empty()) {
        second_x = std::max(second_x, x + indent + painter.width(line.cells[0], Font::font0));
      }
      ++at;
      continue;
    }
    const std::size_t end = table_end(at);
    measure_table(at, end);
    float right = x + indent;
    // For indent 1 and columns 100 and 60 wide, right ends at x + 22 + 122 + 82 = x + 226, and the
    // double gap added after the loop puts the second column at x + 270.
    for (const float w : widths_) right += w + kColumnGap;
    second_x = std::max(second_x, right);
    at = end;
  }
  second_x += kColumnGap * 2;

  // The second column begins under the title line, which runs the panel's width.
  float ys[2] = {y, y + (!sheet.empty() && sheet[0].head ? line_height_ : 0)};
  for (std::size_t at = 0; at < sheet.size();) {
    const text::SheetLine& line = sheet[at];
    const int column = std::clamp(line.column, 0, 1);
    // Beside the first column where the panel has room for it, else under it.
    const bool beside = column == 1 && second_x + 300 <= x + width;
    // A reference, so each column keeps its own running height; when the second column does not
    // fit beside, its lines share the first one's and follow on below what is drawn so far.
    float& line_y = ys[beside ? 1 : 0];
    const float left = (beside ? second_x : x) + static_cast<float>(line.indent) * kIndent;
    if (line.cells.size() <= 1) {
      if (!line.cells.empty()) {
        painter.text(line.cells[0], left, line_y, Font::font0, line.head ? kChosen : kText);
      }
      // A line without cells still takes its height, which leaves a blank line.
      line_y += line_height_;
      ++at;
      continue;
    }
    const std::size_t end = table_end(at);
    // Measured again because widths_ holds one table at a time and the first pass left the last
    // one's widths in it.
    measure_table(at, end);
    for (std::size_t row = at; row < end; ++row) {
      float cell_x = left;
      for (std::size_t cell = 0; cell < sheet[row].cells.size(); ++cell) {
        painter.text(sheet[row].cells[cell], cell_x, line_y, Font::font0,
                     sheet[row].head ? kDim : kText);
        cell_x += widths_[cell] + kColumnGap;
      }
      line_y += line_height_;
    }
    at = end;
  }
}

}  // namespace nearsight
