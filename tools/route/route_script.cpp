/*
 * Reads the text of a route into RouteStep values and works out the movement those steps ask for.
 * parse_route checks each line through Line, whose errors carry the file's name and the line
 * number. A `cell` step becomes a `to` step while it is read, but a `go` step keeps its cell
 * numbers until way_to searches the room, because the solids may stand elsewhere by the time the
 * step begins. The `to` steps that way_to returns are then walked like written ones, with
 * next_move asked for one frame's move at a time.
 */
#include "route/route_script.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "flow/box.hpp"
#include "flow/instance.hpp"
#include "flow/kinds.hpp"
#include "flow/room.hpp"
#include "text/lines.hpp"
#include "text/number.hpp"

namespace nearsight::route {

namespace {

// One line's words, and the way to say what is wrong with them.
class Line {
 public:
  // Keeps a view of the name and a reference to the words, so both must outlive the Line.
  // parse_route refills one word list for each line and makes a new Line after each refill.
  Line(std::string_view name, int number, const std::vector<std::string_view>& words)
      : name_(name), number_(number), words_(words) {}

  [[noreturn]] void fail(const std::string& what) const {
    throw RouteError(std::string(name_) + ": line " + std::to_string(number_) + ": " + what);
  }
  // The step's form, e.g. "steer X Y [SPEED]": its first word is the step, and the words in
  // brackets may be left out.
  void expect_form(std::string_view form) const {
    // A form has one word more than it has spaces, and each bracket marks one word that may be
    // missing: "steer X Y [SPEED]" has 3 spaces and 1 bracket, so 3 to 4 words pass. This holds
    // only while forms use single spaces and one word to a bracket.
    const auto needed = static_cast<std::size_t>(std::count(form.begin(), form.end(), ' ') + 1 -
                                                 std::count(form.begin(), form.end(), '['));
    const auto most = static_cast<std::size_t>(std::count(form.begin(), form.end(), ' ') + 1);
    if (words_.size() < needed || words_.size() > most) {
      fail("expected \"" + std::string(form) + "\"");
    }
  }
  // Counts the step's own word too, so a `steer` with a speed has size 4.
  [[nodiscard]] std::size_t size() const { return words_.size(); }
  // Word `index`, named `what` in a message, as a whole number from `min` to `max`.
  [[nodiscard]] int number(std::size_t index, std::string_view what, int min, int max) const {
    try {
      // The index is not checked here: expect_form has to pass first, and an optional word needs a
      // look at size().
      return text::read_number<int>(words_[index], min, max);
    } catch (const text::NumberError& error) {
      fail(std::string(words_.front()) + " " + std::string(what) + ": " + error.what());
    }
  }

 private:
  std::string_view name_;
  int number_;
  const std::vector<std::string_view>& words_;
};

}  // namespace

std::vector<RouteStep> parse_route(std::istream& in, std::string_view name) {
  // Held for the whole loop, which works on views and not on copies of the lines.
  const std::optional<std::string> text = text::read_rest(in);
  if (!text) throw RouteError(std::string(name) + ": cannot be read");
  std::vector<RouteStep> steps;
  std::vector<std::string_view> words;
  text::Lines lines(*text);
  std::string_view here;
  while (lines.next(here)) {
    const int number = static_cast<int>(lines.number());
    text::split_words(here, words);
    if (words.empty()) continue;
    const Line line(name, number, words);
    RouteStep step;
    step.line = number;
    const std::string_view command = words.front();
    if (command == "to" || command == "steer") {
      line.expect_form(command == "to" ? "to X Y" : "steer X Y [SPEED]");
      step.kind = command == "to" ? RouteStep::Kind::to : RouteStep::Kind::steer;
      step.x = line.number(1, "X", -kMaxCoordinate, kMaxCoordinate);
      step.y = line.number(2, "Y", -kMaxCoordinate, kMaxCoordinate);
      // Without the fourth word the step keeps its default speed, the full stride.
      if (line.size() == 4) step.speed = line.number(3, "SPEED", 1, kStride);
    } else if (command == "cell") {
      line.expect_form("cell COLUMN ROW");
      // The kind stays at its default, `to`. Column 3 gives x = 3 * 32 + 4 = 100, the corner of a
      // 24-pixel player centred in that cell.
      step.x = line.number(1, "COLUMN", 0, kMaxCellIndex) * kCell + kPlayerInset;
      step.y = line.number(2, "ROW", 0, kMaxCellIndex) * kCell + kPlayerInset;
    } else if (command == "go") {
      line.expect_form("go COLUMN ROW");
      step.kind = RouteStep::Kind::go;
      // These stay cell numbers, not pixels. Whether the cell lies in the room is found out by
      // way_to, since no room is known here.
      step.x = line.number(1, "COLUMN", 0, kMaxCellIndex);
      step.y = line.number(2, "ROW", 0, kMaxCellIndex);
    } else if (command == "wait") {
      line.expect_form("wait FRAMES");
      step.kind = RouteStep::Kind::wait;
      step.frames = line.number(1, "FRAMES", 0, kMaxFrames);
    } else if (command == "safe") {
      line.expect_form("safe [LONGEST_WAIT]");
      step.kind = RouteStep::Kind::safe;
      step.frames =
          line.size() == 2 ? line.number(1, "LONGEST_WAIT", 0, kMaxFrames) : kDefaultLongestWait;
    } else {
      line.fail("unknown step " + text::quoted(command) + " (to, steer, cell, go, wait, safe)");
    }
    steps.push_back(step);
  }
  // Empty when no line held a step, which is not an error at this point.
  return steps;
}

std::vector<RouteStep> read_route(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw RouteError(file.string() + ": cannot be read");
  return parse_route(in, file.string());
}

Point next_move(const RouteStep& step, Point here, Point last) {
  const int ex = step.x - here.x;
  const int ey = step.y - here.y;
  if (step.kind != RouteStep::Kind::steer) {
    // The axes are clamped separately, so the path bends: a target (30, 5) away is walked as (11,
    // 5), (11, 0), (8, 0).
    return {std::clamp(ex, -kStride, kStride), std::clamp(ey, -kStride, kStride)};
  }
  // The axis that leads, and how fast the last frame went already in this direction.
  const int longer = std::max(std::abs(ex), std::abs(ey));
  // On an exact diagonal the horizontal axis leads.
  const bool horizontal = std::abs(ex) >= std::abs(ey);
  const int toward = horizontal ? ex : ey;
  const int along = horizontal ? last.x : last.y;
  // A last move against the new direction counts as a standstill, so a turn starts speeding up
  // from zero.
  const int going = (along > 0) == (toward > 0) ? std::abs(along) : 0;
  // From a standstill at the default speed the leading axis moves 3, 6, 9 and then 11 pixels.
  const int speed = std::min(step.speed, going + kAcceleration);
  // When the longer axis can be finished in this frame the shorter one can too, so the walker
  // lands exactly on the target.
  if (longer <= speed) return {ex, ey};
  // The leading axis gets exactly `speed`, the other its rounded share: (40, 10) at speed 11 gives
  // (11, 3), from 2.75. The share is worked out anew each frame, so rounding does not add up.
  return {static_cast<int>(std::lround(static_cast<double>(ex) * speed / longer)),
          static_cast<int>(std::lround(static_cast<double>(ey) * speed / longer))};
}

std::vector<RouteStep> way_to(Room& room, const Instance& walker, int column, int row, int line) {
  // Rounded up, so that a strip narrower than a cell at the right or bottom edge still gets a
  // cell: a width of 100 makes 4 columns.
  const int columns = (room.width() + kCell - 1) / kCell;
  const int rows = (room.height() + kCell - 1) / kCell;
  const auto index = [&](int c, int r) { return static_cast<std::size_t>(r * columns + c); };
  std::vector<bool> blocked(static_cast<std::size_t>(columns * rows), false);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      blocked[index(c, r)] = room.overlaps(Box{c * kCell, r * kCell, kCell, kCell}, kSolid);
    }
  }
  const Box body = walker.box();
  // The middle of the body decides the cell, not its corner: a body 24 wide at x = 90 has its
  // middle at 102 and so starts in column 3, though its corner is in column 2.
  const int start_c = (body.x + body.w / 2) / kCell;
  const int start_r = (body.y + body.h / 2) / kCell;
  const auto inside = [&](int c, int r) { return c >= 0 && r >= 0 && c < columns && r < rows; };
  // The walker's own cell may be blocked, as when a solid reaches into a part of it; only the
  // target has to be free.
  if (!inside(start_c, start_r) || !inside(column, row) || blocked[index(column, row)]) return {};
  // Holds the cell each cell was first reached from, with -1 for not reached. The start points to
  // itself, which marks it as reached.
  std::vector<int> from(blocked.size(), -1);
  std::vector<std::size_t> queue{index(start_c, start_r)};
  from[queue.front()] = static_cast<int>(queue.front());
  // Cells are taken in the order they were found, so the first arrival at a cell is by a shortest
  // way. The queue grows during the loop, so it is read by index and not through iterators.
  for (std::size_t next = 0; next < queue.size(); ++next) {
    const int c = static_cast<int>(queue[next] % static_cast<std::size_t>(columns));
    const int r = static_cast<int>(queue[next] / static_cast<std::size_t>(columns));
    constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : kSteps) {
      const int nc = c + step[0];
      const int nr = r + step[1];
      if (!inside(nc, nr) || blocked[index(nc, nr)] || from[index(nc, nr)] >= 0) continue;
      from[index(nc, nr)] = static_cast<int>(queue[next]);
      queue.push_back(index(nc, nr));
    }
  }
  if (from[index(column, row)] < 0) return {};
  std::vector<std::size_t> cells;
  // Follows the links back from the target. The start itself is left out, so the list is empty
  // when the walker is already in the target cell.
  for (std::size_t at = index(column, row); at != index(start_c, start_r);
       at = static_cast<std::size_t>(from[at])) {
    cells.push_back(at);
  }
  std::reverse(cells.begin(), cells.end());
  const auto middle_of = [&](std::size_t cell) {
    RouteStep step;
    step.x = static_cast<int>(cell % static_cast<std::size_t>(columns)) * kCell + kPlayerInset;
    step.y = static_cast<int>(cell / static_cast<std::size_t>(columns)) * kCell + kPlayerInset;
    step.line = line;
    return step;
  };
  std::vector<RouteStep> way;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // A cell where the way goes on in the same direction is not a waypoint.
    if (i + 1 < cells.size()) {
      const std::size_t before = i == 0 ? index(start_c, start_r) : cells[i - 1];
      // Equal index differences mean the same direction. With 6 columns, start 7 and cells 8, 9,
      // 15: cell 8 is dropped (1 and 1), 9 is kept as the corner (1, then 6), and 15 is kept as
      // the last.
      if (cells[i] - before == cells[i + 1] - cells[i]) continue;
    }
    way.push_back(middle_of(cells[i]));
  }
  // Only a target in the walker's own cell gets here empty. One step to its middle keeps this case
  // apart from the empty result that means no way.
  if (way.empty()) way.push_back(middle_of(index(column, row)));
  return way;
}

}  // namespace nearsight::route
