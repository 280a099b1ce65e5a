/*
 * Turns a finished run's result into coloured text cells once, then lays those cells out anew on
 * each draw. show() fills three sets of cells, for the table, the summary and the short lines, and
 * the drawing methods only measure and paint them. draw() picks a layout from the text's height on
 * screen, and draw_table() can still fall back to draw_short() when the widths do not fit. layout_
 * records the one that was painted in the end.
 */
#include "app/results_panel.hpp"

#include <algorithm>

#include "screens/completion.hpp"

namespace nearsight {

namespace {

namespace colours = overlay_colours;

constexpr float kMargin = 24;
constexpr float kGap = 18;  // between the columns, and between the screen's texts and the table
// Index of the "Best" cell in the rows show() builds; it must move with that cell, as draw_table()
// leaves the column out by this number.
constexpr std::size_t kBestColumn = 2;

// Less time is a gain: 61,000 ms against 62,900 gives "-1.90" in kGain. An equal time gives
// "+0.00" in kLoss, since only a strictly smaller one counts.
ResultsPanel::Cell gain_cell(std::int64_t ms, std::int64_t against) {
  return {gain_text(ms, against), ms < against ? colours::kGain : colours::kLoss};
}

}  // namespace

// Replaces whatever an earlier run left, so it may be called again without hide(). It has to run
// before anything is drawn, because draw_table() reads the head row and the total without checking
// for them.
void ResultsPanel::show(const RunResult& result) {
  shown_ = true;
  rows_.clear();
  summary_.clear();
  short_lines_.clear();
  rows_.push_back({{"Level", colours::kDim},
                   {"Time", colours::kDim},
                   {"Best", colours::kDim},
                   {"+/-", colours::kDim},
                   {"", colours::kDim}});
  int level_bests = 0;
  for (const RunResult::Level& level : result.levels) {
    Line row{{level.room, colours::kText}, {short_clock_text(level.ms), colours::kText}};
    if (level.best_ms) {
      row.push_back({short_clock_text(*level.best_ms), colours::kDim});
      row.push_back(gain_cell(level.ms, *level.best_ms));
    } else {
      // A level with no earlier time still gets both cells: draw_table() indexes each row by the
      // head's five columns, so a shorter row would be read past its end.
      row.push_back({"-", colours::kDim});
      row.push_back({"", colours::kDim});
    }
    row.push_back({level.new_best ? "new best" : "", colours::kGain});
    level_bests += level.new_best ? 1 : 0;
    rows_.push_back(std::move(row));
  }

  // The summary alternates label and value, three pairs in all. draw_summary() spaces the lines by
  // that parity and draw_table() takes the total from summary_[1][0], so a line added here must
  // keep both true.
  summary_.push_back({{"Total", colours::kDim}});
  Line total{{clock_text(result.total_ms), colours::kText}};
  if (result.best_total_ms) total.push_back(gain_cell(result.total_ms, *result.best_total_ms));
  if (result.new_best_total) total.push_back({"new best", colours::kGain});
  summary_.push_back(std::move(total));
  summary_.push_back({{"Best run before", colours::kDim}});
  summary_.push_back({result.best_total_ms ? Cell{clock_text(*result.best_total_ms), colours::kText}
                                           : Cell{"none: the first run kept", colours::kDim}});
  summary_.push_back({{"Sum of best", colours::kDim}});
  Line sum{{clock_text(result.sum_of_best), colours::kText}};
  // The change is shown only when the run moved the sum; a first run has no sum before it, and an
  // unchanged one would only say "+0.00".
  if (result.sum_of_best_before && *result.sum_of_best_before != result.sum_of_best) {
    sum.push_back(gain_cell(result.sum_of_best, *result.sum_of_best_before));
  }
  summary_.push_back(std::move(sum));

  if (result.best_total_ms) {
    const Cell gain = gain_cell(result.total_ms, *result.best_total_ms);
    short_lines_.push_back(
        {gain.text + " against the best run" + (result.new_best_total ? ", a new best" : ""),
         gain.colour});
  } else {
    short_lines_.push_back({"The first run kept", colours::kGain});
  }
  short_lines_.push_back({"Sum of best " + clock_text(result.sum_of_best), colours::kText});
  short_lines_.push_back({level_bests == 1 ? std::string("1 level at its best")
                                           : std::to_string(level_bests) + " levels at their best",
                          level_bests > 0 ? colours::kGain : colours::kDim});
}

void ResultsPanel::draw(OverlayPainter& painter, int room_width, int room_height, float scale) {
  if (!shown_) return;
  // Room pixels times scale gives window pixels: a text 10 high passes at scale 1.2, which makes
  // exactly 12, and fails at 1.
  if (painter.height(Font::font0) * scale >= kLeastTextHeight) {
    layout_ = Layout::table;
    draw_table(painter, room_width, room_height);
  } else {
    layout_ = Layout::short_lines;
    draw_short(painter, room_width, room_height);
  }
}

void ResultsPanel::draw_table(OverlayPainter& painter, int room_width, int room_height) {
  const float width = static_cast<float>(room_width);
  const float height = static_cast<float>(room_height);
  // The completion screen's own texts, placed as it places them, are left free.
  const std::string_view total_text = summary_[1][0].text;
  // The right edge of the widest of the three texts. The total is measured without its hundredths,
  // "02:13.45" as "02:13".
  const float texts_end = std::max(
      {0.335F * width + painter.width(kContinuePrompt, Font::font0),
       0.392F * width + painter.width(kCompleteLabel, Font::font0),
       0.4F * width + painter.width(total_text.substr(0, total_text.find('.')), Font::font1)});
  const float texts_start = 0.335F * width;
  const float left = texts_end + kGap * 2;

  const std::size_t columns = rows_.front().size();
  widths_.assign(columns, 0);
  for (const auto& row : rows_) {
    for (std::size_t cell = 0; cell < row.size(); ++cell) {
      widths_[cell] = std::max(widths_[cell], painter.width(row[cell].text, Font::font0));
    }
  }
  const auto table_width = [&](bool with_best) {
    float sum = 0;
    for (std::size_t cell = 0; cell < columns; ++cell) {
      if (cell == kBestColumn && !with_best) continue;
      sum += widths_[cell] + (cell + 1 < columns ? kGap : 0);
    }
    return sum;
  };
  // The Best column is the first thing given up for width, as the +/- column still tells how the
  // time compares.
  const bool with_best = left + table_width(true) <= width - kMargin;
  // The summary is tried with drawn false first, so that nothing is painted before both sides are
  // known to fit; otherwise the short lines would land on top of half a table.
  if ((!with_best && left + table_width(false) > width - kMargin) ||
      !draw_summary(painter, kMargin, texts_start - kGap * 2, room_height, false)) {
    layout_ = Layout::short_lines;
    draw_short(painter, room_width, room_height);
    return;
  }
  draw_summary(painter, kMargin, texts_start - kGap * 2, room_height, true);

  // Rows of a little more than a text's height; a pack of many levels has the middle ones left
  // out, with a line saying how many.
  const float text_height = painter.height(Font::font0);
  const float least_row = text_height + 2;
  const std::size_t fit = static_cast<std::size_t>((height - 2 * kMargin) / least_row);
  std::vector<std::size_t>& shown = shown_rows_;  // kept from frame to frame: no allocation
  shown.clear();
  std::size_t left_out = 0;
  if (rows_.size() <= fit) {
    for (std::size_t row = 0; row < rows_.size(); ++row) shown.push_back(row);
  } else {
    // The head, the first levels and the last, and a line for those between.
    const std::size_t levels = rows_.size() - 1;
    // Two of the rows that fit go to the head and the "levels more" line. With 27 fitting and 39
    // levels, 25 are shown: levels 1 to 17 and, a third rounded down, the last 8 (32 to 39),
    // leaving out 14.
    const std::size_t room_for = fit > 3 ? fit - 2 : 0;
    const std::size_t last = room_for / 3;
    shown.push_back(0);
    for (std::size_t row = 1; row <= room_for - last; ++row) shown.push_back(row);
    // One past the last row's index, so it can't be mistaken for a real row; the drawing loop
    // tests for it before indexing rows_.
    shown.push_back(rows_.size());  // the line that says how many are left out
    for (std::size_t row = rows_.size() - last; row < rows_.size(); ++row) shown.push_back(row);
    left_out = levels - room_for;
  }
  // Rows spread to 1.3 text heights when there is space and close up when there is not: 27 rows in
  // 432 pixels get 16 each, though a text 14 high would like 18.2.
  const float row_height =
      std::min(text_height * 1.3F, (height - 2 * kMargin) / static_cast<float>(shown.size()));
  float y = (height - row_height * static_cast<float>(shown.size())) / 2;
  for (const std::size_t row : shown) {
    if (row == rows_.size()) {
      // The text is rebuilt only when the count changes, which spares an allocation in each frame.
      if (left_out != left_out_) {
        left_out_ = left_out;
        left_out_text_ = "and " + std::to_string(left_out) + " levels more";
      }
      painter.text(left_out_text_, left, y, Font::font0, colours::kDim);
      y += row_height;
      continue;
    }
    float x = left;
    for (std::size_t cell = 0; cell < columns; ++cell) {
      if (cell == kBestColumn && !with_best) continue;
      const Cell& drawn = rows_[row][cell];
      // The numbers stand flush right in their columns, the names flush left.
      const float inset = cell == 0 || cell + 1 == columns
                              ? 0
                              : widths_[cell] - painter.width(drawn.text, Font::font0);
      painter.text(drawn.text, x + inset, y, Font::font0, drawn.colour);
      x += widths_[cell] + kGap;
    }
    y += row_height;
  }
}

// Lays the lines out the same way whether or not it paints, so a pass with drawn false answers for
// the pass that follows. It stops at the first line that is too wide.
bool ResultsPanel::draw_summary(OverlayPainter& painter, float left, float right, int room_height,
                                bool drawn) {
  const float line = painter.height(Font::font0) * 1.3F;
  // Six lines with two spaces of 0.6 take 7.2 line heights; eight are allowed for, so the block
  // sits slightly above the middle.
  float y = (static_cast<float>(room_height) - line * static_cast<float>(summary_.size() + 2)) / 2;
  for (std::size_t at = 0; at < summary_.size(); ++at) {
    // A label above each value, a little space before each label but the first.
    if (at > 0 && at % 2 == 0) y += line * 0.6F;
    float x = left;
    for (const Cell& cell : summary_[at]) {
      if (drawn) painter.text(cell.text, x, y, Font::font0, cell.colour);
      x += painter.width(cell.text, Font::font0) + kGap;
    }
    // The gap added after the last cell is not part of the line's width, so it is taken off before
    // the test.
    if (x - kGap > right) return false;
    y += line;
  }
  return true;
}

// The 3.3 is three lines at a step of 1.1. In a room 480 high with a line of 20 the block starts
// at 102 and ends at 168, a margin above 192; in a low room the top margin wins instead.
void ResultsPanel::draw_short(OverlayPainter& painter, int room_width, int room_height) {
  const float width = static_cast<float>(room_width);
  const float height = static_cast<float>(room_height);
  const float line = painter.height(Font::font1);
  // Above "Game Complete", which stands at 0.4 of the height.
  float y = std::max(kMargin, 0.4F * height - kMargin - line * 3.3F);
  for (const Cell& text : short_lines_) {
    painter.text(text.text, (width - painter.width(text.text, Font::font1)) / 2, y, Font::font1,
                 text.colour);
    y += line * 1.1F;
  }
}

}  // namespace nearsight
