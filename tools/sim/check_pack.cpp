#include "sim/check_pack.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "adapters/recording/recording.hpp"
#include "app/asset_paths.hpp"
#include "app/game_data.hpp"
#include "app/title_demo.hpp"
#include "flow/game.hpp"
#include "flow/player.hpp"
#include "level/level_loader.hpp"
#include "level/room_warnings.hpp"
#include "level/shown_text.hpp"
#include "platform/fonts.hpp"
#include "registry/registry.hpp"
#include "screens/demo_runner.hpp"
#include "sim/check_tiles.hpp"

namespace nearsight::sim {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProgram = "nearsight-sim: ";

// The game's rooms are all of this size: the window keeps one shape from room to room, and the
// orbits' loops (692 pixels across) fit inside.
constexpr int kRoomWidth = 1280;
constexpr int kRoomHeight = 800;
// What keeps every frame of a checked pack within the frame budget (1/60 s), measured by the
// benchmarks (bench/core_bench.cpp: the most crowded room these allow runs a frame in about
// 10 ms): more solids than this on one cell of the rooms' grid (by their top-left corners) cost
// every mover near them a test of each, every frame; every mover costs its update every frame;
// every shaded object measures its distance to every player.
constexpr int kMostSolidsOnACell = 4;
constexpr int kMostMovers = 50'000;
constexpr int kMostPlayers = 8;
constexpr KindMask kMovers = kind_bit(Kind::movingblock) | kind_bit(Kind::spike_obj) |
                             kind_bit(Kind::creeper) | kind_bit(Kind::wall_obj_orb) |
                             kind_bit(Kind::wall_obj_ant) | kind_bit(Kind::flag_obj_rot) |
                             kind_bit(Kind::keyRot);
// The run timer's text, "00:00" at the default font's size, takes about this much room from
// its corner (0.85 x the room's width, 0.9 x its height).
constexpr int kTimerWidth = 3 * kFont0PointSize;
constexpr int kTimerHeight = 6 * kFont0PointSize / 5;

struct Said {
  std::vector<std::string> faults;
  std::vector<std::string> warnings;
  std::vector<std::string> notes;  // what each level's search found, on stdout
  int levels = 0;
  int proved = 0;
};

std::string at(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }
std::string at(Point p) { return at(p.x, p.y); }

std::string thousands(std::int64_t n) {
  std::string digits = std::to_string(n);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
    digits.insert(static_cast<std::size_t>(i), ",");
  }
  return digits;
}

std::string seconds_text(double seconds) {
  std::ostringstream text;
  text << seconds << " s";
  return text.str();
}

// Whether room `index` of `count` is a level: it holds a player (not the title's demo runner)
// or a flag, or stands between the title and the completion room.
bool is_level(const RoomLayout& room, std::size_t index, std::size_t count) {
  for (const PlacedInstance& placed : room.instances) {
    if (placed.type == nullptr) continue;
    const KindMask kinds = placed.type->make()->kinds();
    if ((kinds & kind_bit(Kind::screen_pl)) != 0) return false;
    if ((kinds & (kPlayer | kFlag)) != 0) return true;
  }
  return index > 1 && index + 1 < count;
}

bool holds(const RoomLayout& room, KindMask kinds) {
  return std::any_of(room.instances.begin(), room.instances.end(), [&](const PlacedInstance& p) {
    return p.type != nullptr && (p.type->make()->kinds() & kinds) != 0 &&
           (p.type->make()->kinds() & kind_bit(Kind::screen_pl)) == 0;
  });
}

class RoomCheck {
 public:
  RoomCheck(const RoomSequence& rooms, int index, const SpriteCatalog& sprites,
            const CheckSettings& settings, Said& said)
      : rooms_(rooms),
        index_(index),
        layout_(rooms[static_cast<std::size_t>(index)]),
        sprites_(sprites),
        settings_(settings),
        said_(said),
        label_("room " + quoted_name(layout_.name) + ": "),
        game_(rooms, sprites, platform_.platform(), kDefaultClockStart) {
    game_.start(index);
  }

  // Size, crowds and the timer's corner, for every room.
  void look() {
    std::map<std::pair<int, int>, int> solids;
    int players = 0;
    int movers = 0;
    for (const auto& inst : game_.room().instances()) {
      if (!inst->alive()) continue;
      if (inst->is(kMovers)) ++movers;
      if (inst->is(kSolid)) {
        ++solids[{static_cast<int>(std::floor(inst->x / 32.0)),
                  static_cast<int>(std::floor(inst->y / 32.0))}];
      }
      if (inst->is(kPlayer) && !inst->is(kind_bit(Kind::screen_pl))) ++players;
    }
    for (const auto& [cell, count] : solids) {
      if (count <= kMostSolidsOnACell) continue;
      costly_ = true;
      fault(thousands(count) + " solids stand on one cell, column " + std::to_string(cell.first) +
            ", row " + std::to_string(cell.second) + " (from " +
            at(cell.first * 32, cell.second * 32) + "): every mover near them tests each one " +
            "every frame, and so many would make a frame take longer than the game's 60 a " +
            "second allow. At most " + std::to_string(kMostSolidsOnACell) +
            " may share a cell: spread them out");
    }
    if (movers > kMostMovers) {
      costly_ = true;
      fault(thousands(movers) + " movers (patrollers, creepers, orbiters): each moves every " +
            "frame, and so many would make a frame take longer than the game's 60 a second " +
            "allow. At most " + thousands(kMostMovers));
    }
    if (players > kMostPlayers) {
      costly_ = true;
      fault(std::to_string(players) + " players: every object measures its distance to each " +
            "of them every frame, and so many would make a frame take longer than the game's " +
            "60 a second allow. At most " + std::to_string(kMostPlayers) + ", and one is usual");
    }
  }

  // What a level needs: a spawn it can stand on, a flag it can reach, keys it can reach, a
  // corner clear for the timer; and a way, found by the search.
  void play() {
    ++said_.levels;
    const Instance* player = game_.room().first(kPlayer);
    if (player == nullptr || !game_.room().exists(kFlag)) return;  // the room's warnings say it
    timer_corner();
    if (!spawn()) return;
    still_ = still_room(game_.room());
    if (!still_) {
      warn(
          "the room is too large to look over pixel by pixel: its way to the flag is not "
          "searched");
      return;
    }
    if (!reach()) return;
    // A room refused for the cost of its frames is not searched: its frames are what is wrong.
    if (costly_) return;
    // A flag does nothing in the last room (the sequence's fault says so): there is no way to
    // look for.
    if (game_.room().is_last_room()) return;
    search();
  }

  // A title's demo: which it plays, whether it fits, and one found by the search.
  void title(const TitleDemoChoice& choice) {
    const std::string file = shown_path(choice.file);
    if (choice.demo == TitleDemo::game) {
      said_.notes.push_back(label_ +
                            "its maze is the game's own title maze: it plays the game's "
                            "demo");
      return;
    }
    if (choice.demo == TitleDemo::own) {
      said_.notes.push_back(label_ + "plays its own demo, " + file + " (" +
                            thousands(static_cast<std::int64_t>(choice.rows)) + " frames)");
      run_demo(choice);
    } else {
      warn(
          "its maze is not the game's title maze, whose demo would walk into its walls, and "
          "the pack has no demo of its own for it (" +
          shown_path(demo_file(settings_.levels_dir, layout_.name)) +
          "): the title shows without one. " +
          (settings_.ways ? "The search's demo is written to " +
                                shown_path(*settings_.ways / (layout_.name + ".demo")) +
                                ": copy it beside the map"
                          : std::string("nearsight-sim --check with --ways DIR writes one the "
                                        "search finds, to copy beside the map")));
    }
    if (settings_.ways) find_demo();
  }

 private:
  void fault(const std::string& what) { said_.faults.push_back(label_ + what); }
  void warn(const std::string& what) { said_.warnings.push_back(label_ + what); }

  void timer_corner() {
    const Box corner{static_cast<int>(std::floor(0.85 * layout_.width)),
                     static_cast<int>(std::floor(0.9 * layout_.height)), kTimerWidth, kTimerHeight};
    std::vector<std::string> under;
    for (const auto& inst : game_.room().instances()) {
      if (inst->alive() && inst->is(kSolid | kHazard) && inst->box().overlaps(corner)) {
        under.push_back(std::string(inst->obj()) + " at " + at(inst->x, inst->y));
      }
    }
    if (under.empty()) return;
    const std::size_t shown = std::min<std::size_t>(under.size(), 3);
    std::string list;
    for (std::size_t i = 0; i < shown; ++i) list += (i == 0 ? "" : ", ") + under[i];
    if (under.size() > shown) list += " and " + std::to_string(under.size() - shown) + " more";
    warn(list + (under.size() == 1 ? " stands" : " stand") +
         " under the run timer's text, which the player draws from " + at(corner.x, corner.y) +
         " (about " + std::to_string(kTimerWidth) + " x " + std::to_string(kTimerHeight) +
         " pixels): it is hard to read over them; keep that corner clear");
  }

  // Whether the player can stand where it spawns, without the level ending at once.
  bool spawn() {
    Room& room = game_.room();
    const Instance& player = *room.first(kPlayer);
    const Box here = player.box();
    const std::string where = "the player spawns at " + at(player.x, player.y);
    if (const Instance* solid = room.first_overlap(here, kSolid)) {
      fault(where + " in " + std::string(solid->obj()) + " at " + at(solid->x, solid->y) +
            ": it is crushed in its first frame and every frame after, the room restarting each "
            "time with a blip. Move it onto the floor");
      return false;
    }
    if (const Instance* hazard = room.first_overlap(here.shrunk(Player::kHazardMargin), kHazard)) {
      fault(where + " on " + std::string(hazard->obj()) + " at " + at(hazard->x, hazard->y) +
            ": the room restarts in its first frame and every frame after, with a blip each "
            "time. Move one of them");
      return false;
    }
    if (room.overlaps(here, kFlag) && !room.is_last_room()) {
      fault(where + " on its flag: the level ends in its first frame. Move the flag away");
      return false;
    }
    return true;
  }

  // Whether the flag, and every key it needs, can be reached among the still walls at all.
  bool reach() {
    const StillRoom& still = *still_;
    const Places places(still);
    // Without a key in the room the locks open in the first frame: they stand in no way.
    const StillMoves closed(still, still.keys.empty());
    const StillMoves open(still, true);
    const std::vector<std::int32_t> reached = steps_from(closed, places, still.spawn);
    std::optional<std::vector<std::int32_t>> reached_open;
    const auto opened = [&]() -> const std::vector<std::int32_t>& {
      if (!reached_open) reached_open = steps_from(open, places, still.spawn);
      return *reached_open;
    };
    bool fine = true;
    leaves_room(closed, places, still.keys.empty() || !still.locked ? reached : opened());
    const auto flag_boxes = [&] {
      std::vector<Box> boxes;
      for (const Pickup& flag : still.flags) {
        boxes.insert(boxes.end(), flag.boxes.begin(), flag.boxes.end());
      }
      return boxes;
    }();
    const bool flag_now = touches(closed, places, reached, flag_boxes);
    if (still.locked && still.keys.empty()) {
      warn(
          "it has locked walls but no key, so they open in its first frame (a lock opens once "
          "no key is left in the room): add a key, or make them plain walls");
    }
    bool keys_reached = true;
    if (!flag_now && still.locked && !still.keys.empty()) {
      for (const Pickup& key : still.keys) {
        if (touches(closed, places, reached, key.boxes)) continue;
        keys_reached = false;
        fine = false;
        const std::string what = std::string(key.inst->obj()) + " at " + at(key.placed);
        if (touches(open, places, opened(), key.boxes)) {
          fault("the " + what +
                " is behind its own lock: it can be reached only through a "
                "locked wall, and the locks open only once every key is taken. Move the key out, "
                "or the lock");
        } else {
          const Nearest near = nearest_to(open, places, opened(), key.boxes);
          fault("the " + what + " cannot be reached at all: walls close it off" + near_text(near) +
                ". Open a way to it");
        }
      }
    }
    if (flag_now) return fine;
    const bool through_locks = still.locked && !still.keys.empty();
    if (through_locks && keys_reached && touches(open, places, opened(), flag_boxes)) return fine;
    const Pickup& flag = still.flags.front();
    const std::string what = std::string(flag.inst->obj()) + " at " + at(flag.placed);
    if (through_locks && !keys_reached) {
      fault("its " + what +
            " cannot be reached: it lies behind the locks, which never open, "
            "as a key cannot be taken (above)");
    } else {
      const Nearest near = nearest_to(through_locks ? open : closed, places,
                                      through_locks ? opened() : reached, flag_boxes);
      fault("its " + what + " cannot be reached from the player's spawn at " + at(still.spawn) +
            ": walls close it off" + (through_locks ? ", even with every lock open" : "") +
            near_text(near) + ". Open a way to it");
    }
    return false;
  }

  static std::string near_text(const Nearest& near) {
    if (!std::isfinite(near.gap)) return "";
    return " (the nearest the player comes is " + at(near.at) + ", " +
           std::to_string(static_cast<int>(std::lround(near.gap))) + " pixels from it)";
  }

  void leaves_room(const StillMoves& moves, const Places& places,
                   const std::vector<std::int32_t>& reached) {
    const StillRoom& still = moves.still();
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < reached.size(); ++i) {
      if (reached[i] == kNoWay) continue;
      const Box box = moves.box_at(places.at(i));
      const bool inside = box.x >= 0 && box.y >= 0 && box.x + box.w <= still.room.w &&
                          box.y + box.h <= still.room.h;
      if (!inside && (!first || reached[i] < reached[*first])) first = i;
    }
    if (!first) return;
    fault("the player can walk out of the room, at " + at(places.at(*first)) +
          ", where nothing closes its border, and on without end: close the border with walls");
  }

  void search() {
    const Search found = search_way(rooms_, sprites_, index_, *still_, {}, settings_.budget);
    if (found.outcome != Search::Outcome::found) {
      const bool moved = found.furthest_steps > 0 || found.frames_tried > 0;
      warn("no way to the flag found within the search's budget of " +
           thousands(settings_.budget.frames) + " frames" +
           (std::isfinite(settings_.budget.seconds)
                ? " or " + seconds_text(settings_.budget.seconds)
                : std::string()) +
           " (" + thousands(found.frames_tried) + " frames tried)" +
           (moved && found.frames_tried > 1
                ? "; the nearest it came was " + at(found.furthest) + ", about " +
                      thousands(found.furthest_steps) + " pixel steps from the flag"
                : std::string()) +
           ". That proves nothing either way: play it, or give the check a larger --budget");
      return;
    }
    const std::vector<InputLine> lines = way_lines(found.way);
    const auto frames = static_cast<std::int64_t>(found.way.size());
    const Replay replayed = replay(rooms_, sprites_, index_, lines, frames + 1);
    if (replayed.next_at != frames) {
      warn("the way the search found does not take the runner to the flag in frame " +
           thousands(frames) + " (" +
           (replayed.restart_at != 0 ? "it restarts in frame " + thousands(replayed.restart_at)
                                     : "the flag in frame " + thousands(replayed.next_at)) +
           "): it proves nothing");
      return;
    }
    ++said_.proved;
    std::string note = label_ + "the flag is reached in " + thousands(frames) +
                       " frames of play (a way found after " + thousands(found.frames_tried) +
                       " frames tried)";
    if (settings_.ways) {
      const fs::path file = *settings_.ways / (layout_.name + ".txt");
      if (write(file, way_script(found.way, layout_.name +
                                                ": a way to the flag that nearsight-sim "
                                                "--check found; the flag is reached "
                                                "in frame " +
                                                std::to_string(frames)))) {
        note += ", written to " + shown_path(file);
      }
    }
    said_.notes.push_back(note);
  }

  bool write(const fs::path& file, const std::string& text) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    said_.faults.push_back(shown_path(file) + ": cannot be written");
    return false;
  }

  // The pack's own demo played in its title: it must neither restart the title nor walk into
  // the walls, which would show that it was made for another maze.
  void run_demo(const TitleDemoChoice& choice) {
    RecordingPlatform platform;
    Game game(rooms_, sprites_, platform.platform(), kDefaultClockStart);
    game.start(index_);
    const DemoRunner* runner = nullptr;
    for (const auto& inst : game.room().instances()) {
      if (inst->obj() == DemoRunner::info.name) runner = static_cast<const DemoRunner*>(inst.get());
    }
    if (runner == nullptr) return;
    FrameInput input;
    const std::string file = shown_path(choice.file);
    // A few frames against a wall are a turn taken late; more are a demo of another maze.
    constexpr int kStuckFrames = 10;
    int stuck = 0;
    std::pair<std::int64_t, Point> first_stuck;
    for (std::int64_t frame = 1; frame <= static_cast<std::int64_t>(choice.rows); ++frame) {
      input.clock = frame_clock(kDefaultClockStart, frame);
      const int row = runner->step;
      const int wanted_x =
          stick_displacement(runner->record[static_cast<std::size_t>(row)][0], Player::kSpeed);
      const int wanted_y =
          stick_displacement(runner->record[static_cast<std::size_t>(row)][1], Player::kSpeed);
      const Point before{runner->x, runner->y};
      RoomRequest::Type request = RoomRequest::Type::none;
      Point stood;
      platform.step(game, input, [&](const Game& drawn) {
        request = drawn.pending_request().type;
        stood = {runner->x, runner->y};
      });
      if (request != RoomRequest::Type::none) {
        warn("its demo, " + file + ", " +
             (request == RoomRequest::Type::restart ? "restarts the title" : "leaves the title") +
             " in frame " + thousands(frame) + " with the runner at " + at(stood) +
             " (crushed, or on a hazard or a flag): make it again for this maze");
        return;
      }
      // Sliding along a wall, one axis stopped, is how a player walks a corridor; a stick held
      // that moves the runner not at all pushes it into a wall.
      if ((wanted_x != 0 || wanted_y != 0) && stood == before) {
        if (stuck++ == 0) first_stuck = {frame, before};
      }
    }
    if (stuck >= kStuckFrames) {
      warn("its demo, " + file + ", walks into a wall: in " + thousands(stuck) +
           " frames its stick moves the runner not at all, the first in frame " +
           thousands(first_stuck.first) + " at " + at(first_stuck.second) +
           ": it was made for another maze; make it again for this one");
    }
  }

  // A demo for the title's maze: the runner's walk from its start to the far end of the maze,
  // found by the search as a player would walk it.
  void find_demo() {
    RoomSequence rooms = rooms_;
    RoomLayout& title = rooms[static_cast<std::size_t>(index_)];
    const ObjectType* player = game_objects().find("pl");
    bool has_runner = false;
    for (PlacedInstance& placed : title.instances) {
      if (placed.type != nullptr && placed.type->name == DemoRunner::info.name) {
        if (has_runner) {
          placed.type = nullptr;
          continue;
        }
        placed.type = player;
        has_runner = true;
      }
    }
    if (!has_runner) return;
    RecordingPlatform platform;
    Game game(rooms, sprites_, platform.platform(), kDefaultClockStart);
    game.start(index_);
    const auto still = still_room(game.room());
    if (!still) return;
    const Places places(*still);
    const StillMoves moves(*still, false);
    const std::vector<std::int32_t> reached = steps_from(moves, places, still->spawn);
    std::size_t far = places.index(still->spawn);
    for (std::size_t i = 0; i < reached.size(); ++i) {
      const Box box = moves.box_at(places.at(i));
      const bool inside = box.x >= 0 && box.y >= 0 && box.x + box.w <= still->room.w &&
                          box.y + box.h <= still->room.h;
      if (reached[i] != kNoWay && inside && reached[i] > reached[far]) far = i;
    }
    if (reached[far] <= 0) return;
    const SearchGoal goal{SearchGoal::Kind::place, places.at(far)};
    const Search found = search_way(rooms, sprites_, index_, *still, goal, settings_.budget);
    const fs::path file = *settings_.ways / (layout_.name + ".demo");
    if (found.outcome != Search::Outcome::found) {
      warn("no demo found for its maze within the search's budget: write " + shown_path(file) +
           " by hand, as a pad script of pad 0's stick");
      return;
    }
    std::vector<Stick> way = found.way;
    way.push_back({});  // the runner rests a frame at the far end before it starts again
    if (write(file, way_script(way, layout_.name + ": a demo for this title's maze, found by "
                                                   "nearsight-sim --check: the runner's walk "
                                                   "from its start to the far end of the maze") +
                        std::to_string(way.size()) + " 0 0 0\n")) {
      said_.notes.push_back(label_ + "a demo for its maze, " +
                            thousands(static_cast<std::int64_t>(way.size())) + " frames to " +
                            at(places.at(far)) + ", is written to " + shown_path(file));
    }
  }

  const RoomSequence& rooms_;
  int index_;
  const RoomLayout& layout_;
  const SpriteCatalog& sprites_;
  const CheckSettings& settings_;
  Said& said_;
  std::string label_;
  RecordingPlatform platform_;
  Game game_;
  std::optional<StillRoom> still_;
  bool costly_ = false;
};

// Rooms of another size than the game's, one line for each size.
void check_sizes(const RoomSequence& rooms, Said& said) {
  std::map<std::pair<int, int>, std::vector<std::string>> sizes;
  for (const RoomLayout& room : rooms) {
    if (room.width != kRoomWidth || room.height != kRoomHeight) {
      sizes[{room.width, room.height}].push_back(quoted_name(room.name));
    }
  }
  for (const auto& [size, names] : sizes) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
      list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    said.warnings.push_back(
        (names.size() == 1 ? "room " + list + " is " : "rooms " + list + " are ") +
        std::to_string(size.first) + " x " + std::to_string(size.second) +
        " pixels, and every room of the game is " + std::to_string(kRoomWidth) + " x " +
        std::to_string(kRoomHeight) +
        " (40 x 25 cells of 32): the window takes each room's shape, and how far the player "
        "sees is a share of the room's width. In Tiled: Map > Resize Map, 40 x 25 tiles");
  }
}

// The sequence as a whole: its last room must end the run.
void check_sequence(const RoomSequence& rooms, Said& said) {
  if (rooms.size() < 2) return;
  const RoomLayout& last = rooms.back();
  if (holds(last, kPlayer) && holds(last, kFlag)) {
    said.faults.push_back("room " + quoted_name(last.name) +
                          ": the last room of rooms.txt is a level, and a flag does nothing in "
                          "the last room: the run never ends. List the completion room last "
                          "(end, holding timerObj; a pack without a map of its own for it plays "
                          "the game's)");
  }
}

}  // namespace

int check_pack(const fs::path& dir, const CheckSettings& given, std::ostream& out,
               std::ostream& err) {
  // What it says is the same for the same pack, run after run: no time of day, no seconds taken
  // (the frames the search tried say what it cost).
  CheckSettings settings = given;
  settings.levels_dir = dir;
  if (settings.game_levels.empty()) settings.game_levels = assets_dir() / "levels";
  const ObjectRegistry& objects = game_objects();
  LevelCheck check = check_levels(dir, objects, {.game_levels = settings.game_levels});
  Said said;
  said.faults = check.problems;

  SpriteCatalog sprites;
  bool sprites_read = true;
  try {
    sprites = load_sprites(assets_dir() / "sprites", objects);
  } catch (const LevelError& error) {
    said.faults.emplace_back(error.what());
    sprites_read = false;
  }

  // Tiled shows what the game plays: every map of the pack's own, whether it loaded or not.
  const ProjectTiles project = project_tiles(settings.game_levels);
  std::error_code error;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir, error)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::vector<std::string> faults;
    if (file.extension() == ".tmj" && fs::is_regular_file(file, error)) {
      faults = tile_faults(file, shown_path(file), project, objects, sprites);
    } else if (file.extension() == ".tsj" && fs::is_regular_file(file, error)) {
      faults = tileset_faults(file, shown_path(file), project);
    }
    const std::size_t shown = std::min(faults.size(), kMostFaultsShown);
    said.faults.insert(said.faults.end(), faults.begin(),
                       faults.begin() + static_cast<std::ptrdiff_t>(shown));
    if (faults.size() > shown) {
      said.faults.push_back(shown_path(file) + ": and " + std::to_string(faults.size() - shown) +
                            " more faults of its tiles and rectangles: mend these and check "
                            "again");
    }
  }

  const bool loaded = check.problems.empty() && sprites_read && !check.rooms.empty();
  std::vector<TitleDemoChoice> demos;
  if (loaded) {
    try {
      demos = choose_title_demos(check.rooms, dir, game_title(settings.game_levels));
    } catch (const LevelError& demo_error) {
      said.faults.emplace_back(demo_error.what());
    }
  }
  if (loaded) {
    // Rooms that cannot move a run on, and what the loading warned of.
    said.warnings = room_warnings(check.rooms);
    check_sequence(check.rooms, said);
    check_sizes(check.rooms, said);
    for (std::size_t i = 0; i < check.rooms.size(); ++i) {
      RoomCheck room(check.rooms, static_cast<int>(i), sprites, settings, said);
      room.look();
      if (is_level(check.rooms[i], i, check.rooms.size())) room.play();
      for (const TitleDemoChoice& demo : demos) {
        if (demo.room == check.rooms[i].name) room.title(demo);
      }
    }
  } else {
    said.warnings = check.warnings;
  }

  for (const std::string& fault : said.faults) err << kProgram << fault << '\n';
  for (const std::string& warning : said.warnings) {
    err << kProgram << "warning: " << warning << '\n';
  }
  for (const std::string& note : said.notes) out << note << '\n';
  out << shown_path(dir) << ": " << check.rooms.size() << " rooms loaded, " << said.faults.size()
      << (said.faults.size() == 1 ? " fault, " : " faults, ") << said.warnings.size()
      << (said.warnings.size() == 1 ? " warning" : " warnings");
  if (loaded) {
    out << "; " << said.proved << " of " << said.levels << (said.levels == 1 ? " level" : " levels")
        << " proved playable, a way to the flag found and replayed";
  } else {
    out << " (the rooms are looked over, and their ways searched, once every room loads)";
  }
  out << '\n';
  if (!said.faults.empty()) return 2;
  return said.warnings.empty() ? 0 : 1;
}

}  // namespace nearsight::sim
