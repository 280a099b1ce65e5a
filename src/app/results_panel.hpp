#pragma once
// The finished run's results on the completion screen, beside its own texts ("Game Complete",
// the run's time, "Press [O] to Continue"), which stay as they are: each level's time against
// its best time before the run, what was gained or lost on it, new bests marked, the total
// against the best run and the sum of best.
//
// Drawn by the app over the completion room's frames, in the room's free space: the levels to
// the right of the screen's texts, the total and the sum of best to their left. Where the window
// shows the room so small that the table's texts would fall under twelve window pixels, the panel
// is three lines in the larger face above "Game Complete" instead: the total against the best run,
// the sum of best and how many levels are at their best.

#include <string>
#include <vector>

#include "app/overlay_painter.hpp"
#include "app/records_summary.hpp"

namespace nearsight {

class ResultsPanel {
 public:
  // The run that led into the completion room, against the runs before it.
  void show(const RunResult& result);
  void hide() { shown_ = false; }
  [[nodiscard]] bool shown() const { return shown_; }

  // `scale`: window pixels per room pixel.
  void draw(OverlayPainter& painter, int room_width, int room_height, float scale);

  // What it draws, for the tests: the table's rows and the summary's lines, cell by cell, and
  // the short lines.
  struct Cell {
    std::string text;
    Colour colour;
  };
  using Line = std::vector<Cell>;
  [[nodiscard]] const std::vector<Line>& rows() const { return rows_; }
  [[nodiscard]] const std::vector<Line>& summary() const { return summary_; }
  [[nodiscard]] const std::vector<Cell>& short_lines() const { return short_lines_; }
  // Which of the two it drew last.
  enum class Layout { table, short_lines };
  [[nodiscard]] Layout layout() const { return layout_; }

  // The least height, in window pixels, of a text of the table.
  static constexpr float kLeastTextHeight = 12.0F;

 private:
  void draw_table(OverlayPainter& painter, int room_width, int room_height);
  void draw_short(OverlayPainter& painter, int room_width, int room_height);
  // The summary's lines from `left` to `right`; false when they do not fit.
  bool draw_summary(OverlayPainter& painter, float left, float right, int room_height, bool drawn);

  bool shown_ = false;
  std::vector<Line> rows_;  // the head, then the levels
  std::vector<Line> summary_;
  std::vector<Cell> short_lines_;
  Layout layout_ = Layout::table;
  std::vector<float> widths_;            // of each column, as last laid out
  std::vector<std::size_t> shown_rows_;  // the rows drawn, as last laid out
  std::size_t left_out_ = 0;             // levels of a long pack not shown, and the line saying so
  std::string left_out_text_;
};

}  // namespace nearsight
