/*
 * Settles what the runner plays in each room that holds a `screen_pl` instance. A demo file named
 * after the room comes first, then the game's own demo if the room's maze matches the game's
 * title, and otherwise there is none. The file's lines are spread into one row per frame and
 * stored in the room. A demo file that is found but cannot be used throws, so it does not fall
 * back to another choice.
 */
#include "app/title_demo.hpp"

#include <algorithm>
#include <system_error>

#include "flow/object_type.hpp"
#include "level/level_error.hpp"
#include "level/level_files.hpp"
#include "level/shown_text.hpp"
#include "pad_script/pad_script.hpp"
#include "screens/demo_record.hpp"

namespace nearsight {

namespace {

// A demo is a room's worth of frames: a pad script larger than a level file is no demo.
constexpr std::size_t kMostDemoBytes = std::size_t{16} * 1024 * 1024;
// Ten minutes of frames; a longer demo is a recording of something else.
constexpr std::int64_t kMostDemoRows = 36'000;

bool holds_runner(const RoomLayout& room) {
  return std::any_of(room.instances.begin(), room.instances.end(), [](const PlacedInstance& p) {
    return p.type != nullptr && p.type->name == "screen_pl";
  });
}

// Each line holds until the next, and `rows.size()` stays equal to `last`. Lines at frames 1 and 4
// give the first line's stick for frames 1 to 3 and the second's for 4; frames before the first
// line take a default DemoRow.
std::vector<DemoRow> read_demo(const std::filesystem::path& file) {
  const std::string name = shown_path(file);
  std::vector<InputLine> lines;
  try {
    lines = parse_input_script(read_level_file(file, kMostDemoBytes, "a demo"), name);
  } catch (const InputError& error) {
    throw LevelError(error.what());
  }
  std::vector<DemoRow> rows;
  DemoRow held;
  std::int64_t last = 0;
  for (const InputLine& line : lines) {
    if (line.pad != 0) continue;
    // Checked before the gap is filled, so a huge frame number cannot fill memory with rows. Frame
    // 36000 still passes.
    if (line.frame > kMostDemoRows) {
      throw LevelError(name + ": frame " + std::to_string(line.frame) + " is past the " +
                       std::to_string(kMostDemoRows) + " frames a demo may last");
    }
    while (last + 1 < line.frame) {
      rows.push_back(held);
      ++last;
    }
    held = {line.lh, line.ly};
    if (last < line.frame) {
      rows.push_back(held);
      last = line.frame;
    } else {
      // A second line for the same frame replaces the first.
      rows.back() = held;
    }
  }
  if (rows.empty()) throw LevelError(name + ": the demo has no line for pad 0");
  return rows;
}

}  // namespace

std::filesystem::path demo_file(const std::filesystem::path& dir, const std::string& name) {
  return dir / (name + ".demo");
}

bool same_maze(const RoomLayout& a, const RoomLayout& b) {
  if (a.width != b.width || a.height != b.height || a.instances.size() != b.instances.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.instances.size(); ++i) {
    const PlacedInstance& p = a.instances[i];
    const PlacedInstance& q = b.instances[i];
    // Equal names are enough, so layouts that hold separate type objects still match; a null type
    // matches just another null.
    const bool same_type = p.type == q.type ||
                           (p.type != nullptr && q.type != nullptr && p.type->name == q.type->name);
    if (!same_type || p.x != q.x || p.y != q.y || p.parameters.size() != q.parameters.size()) {
      return false;
    }
    for (std::size_t k = 0; k < p.parameters.size(); ++k) {
      if (p.parameters[k].field != q.parameters[k].field ||
          p.parameters[k].value != q.parameters[k].value) {
        return false;
      }
    }
  }
  return true;
}

std::vector<TitleDemoChoice> choose_title_demos(RoomSequence& rooms,
                                                const std::filesystem::path& dir,
                                                const RoomLayout& game_title) {
  std::vector<TitleDemoChoice> choices;
  for (RoomLayout& room : rooms) {
    if (!holds_runner(room)) continue;
    TitleDemoChoice choice{room.name, TitleDemo::game, {}, kDemoRows};
    const std::filesystem::path file = demo_file(dir, room.name);
    std::error_code error;
    // With an error code this does not throw: a file whose presence cannot be determined counts as
    // absent.
    if (std::filesystem::exists(file, error)) {
      room.demo_rows = read_demo(file);
      room.demo = TitleDemo::own;
      choice = {room.name, TitleDemo::own, file, room.demo_rows.size()};
    } else if (same_maze(room, game_title)) {
      room.demo = TitleDemo::game;
    } else {
      room.demo = TitleDemo::none;
      choice.demo = TitleDemo::none;
      choice.rows = 0;
    }
    choices.push_back(std::move(choice));
  }
  return choices;
}

}  // namespace nearsight
