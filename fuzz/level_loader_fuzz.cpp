// Feeds the level loader level directories made from arbitrary bytes, the way the game meets
// them: files on disk, read by load_levels with the game's own objects. A directory that loads
// is then played, every room for a few frames on the recording platform, so that values the
// loader lets through but the game cannot live with are found too.
//
// One input is a whole level directory packed into one text, split at lines "=====":
//
//   rom            <- rooms.txt
//   lv1
//   =====
//   {...}          <- the map of the first room rooms.txt lists (rom.tmj)
//   =====
//   {...}          <- the map of the second (lv1.tmj); parts beyond the listed rooms become
//                     maps that no room lists (extra1.tmj, extra2.tmj, ...)
//
// Maps follow the listing so that a mutation need not spell every name twice to load. An input
// that starts with the separator line has no rooms.txt at all, a part that is exactly "@dir"
// puts a directory where that map would be, and "@fifo" a FIFO (which the loader must refuse at
// once rather than wait on).
//
// Each input is loaded by load_levels as the game loads it; one that fails is loaded again by
// check_levels as an author's check does, which goes on past faults, and the two must agree on
// the first. A sequence that loads is looked over by room_warnings too.
//
// NEARSIGHT_FUZZ_DIR=DIR (a new or empty directory) writes the level directory there and leaves
// it, to look at one input with the runner:
//   NEARSIGHT_FUZZ_DIR=/tmp/x level_loader_fuzz crash-...; nearsight-sim --levels /tmp/x

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "adapters/recording/recording.hpp"
#include "app/asset_paths.hpp"
#include "flow/game.hpp"
#include "level/level_loader.hpp"
#include "level/limits.hpp"
#include "level/room_warnings.hpp"
#include "level/shown_text.hpp"
#include "registry/registry.hpp"

namespace {

namespace fs = std::filesystem;
using namespace nearsight;

constexpr std::string_view kSeparator = "\n=====\n";
constexpr std::string_view kNoRoomsFile = "=====\n";
constexpr std::string_view kDirectoryPart = "@dir";
constexpr std::string_view kFifoPart = "@fifo";
// Room names longer than this get no map: a file system refuses very long names, and what the
// loader makes of a long name is already reached by the message that it has no map.
constexpr std::size_t kLongestWrittenName = 64;
// Rooms with more instances are loaded but not played: a room's frame is quadratic in its
// instances, and a tile layer places thousands from a few kilobytes.
constexpr std::size_t kMostPlayedInstances = 1000;
constexpr int kFramesPerRoom = 4;
// Messages name a file and a place and quote at most a short piece of the data.
constexpr std::size_t kLongestMessage = 4096;

[[noreturn]] void stop(const std::string& what) {
  std::fprintf(stderr, "level_loader_fuzz: %s\n", what.c_str());
  std::abort();
}

// The directory the inputs are written to: one per process, on a memory file system when there
// is one, emptied before each input.
class Scratch {
 public:
  Scratch() {
    if (const char* chosen = std::getenv("NEARSIGHT_FUZZ_DIR"); chosen != nullptr && *chosen) {
      path_ = chosen;
      keep_ = true;
      // Every input empties the directory first, so it must hold nothing of anyone's.
      std::error_code error;
      if (fs::exists(path_, error) && !fs::is_empty(path_, error)) {
        stop("NEARSIGHT_FUZZ_DIR " + path_.string() + " is not empty; name a new one");
      }
    } else {
      std::error_code error;
      const fs::path base =
          fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
      remove_stale(base);
      path_ = base / (std::string(kScratchPrefix) + std::to_string(getpid()));
    }
    fs::create_directories(path_);
  }
  ~Scratch() {
    if (keep_) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  void clear() const {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(path_)) entries.push_back(entry.path());
    for (const auto& entry : entries) fs::remove_all(entry);
  }
  void write(const std::string& name, std::string_view text) const {
    if (text == kDirectoryPart) {
      fs::create_directory(path_ / name);
      return;
    }
    if (text == kFifoPart) {
      if (mkfifo((path_ / name).c_str(), 0600) != 0) stop("cannot make a FIFO " + name);
      return;
    }
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) stop("cannot write " + (path_ / name).string());
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  static constexpr std::string_view kScratchPrefix = "nearsight-fuzz-";

  // A fuzzer stopped by a signal or a finding leaves its directory behind; the next one clears
  // those of processes that are gone.
  static void remove_stale(const fs::path& base) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(base, error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(kScratchPrefix, 0) != 0) continue;
      const std::string pid = name.substr(kScratchPrefix.size());
      if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
      if (fs::exists(fs::path("/proc") / pid, error)) continue;
      fs::remove_all(entry.path(), error);
    }
  }

  fs::path path_;
  bool keep_ = false;
};

std::vector<std::string_view> split(std::string_view input) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = input.find(kSeparator);
    parts.push_back(input.substr(0, at));
    if (at == std::string_view::npos) return parts;
    input.remove_prefix(at + kSeparator.size());
  }
}

bool writable_name(std::string_view name) {
  if (name.empty() || name.size() > kLongestWrittenName) return false;
  for (const char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

// The names rooms.txt lists, roughly as the loader reads them; only where the maps go depends
// on it, so a name read differently just gets a map the loader does not expect.
std::vector<std::string> listed_names(std::string_view text) {
  std::vector<std::string> names;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    line = line.substr(0, line.find('#'));
    constexpr std::string_view kSpace = " \t\r\v\f";
    const auto first = line.find_first_not_of(kSpace);
    if (first == std::string_view::npos) continue;
    line = line.substr(first, line.find_last_not_of(kSpace) - first + 1);
    names.emplace_back(line);
  }
  return names;
}

void unpack(std::string_view input, const Scratch& scratch) {
  bool has_rooms_file = true;
  if (input.substr(0, kNoRoomsFile.size()) == kNoRoomsFile) {
    has_rooms_file = false;
    input.remove_prefix(kNoRoomsFile.size());
  }
  const std::vector<std::string_view> parts = split(input);
  std::vector<std::string> names;
  std::size_t first_map = 0;
  if (has_rooms_file) {
    scratch.write("rooms.txt", parts[0]);
    names = listed_names(parts[0]);
    first_map = 1;
  }
  std::set<std::string> written;
  int extra = 0;
  for (std::size_t part = first_map; part < parts.size(); ++part) {
    const std::size_t room = part - first_map;
    std::string name;
    if (room < names.size()) {
      name = names[room];
      if (!writable_name(name) || !written.insert(name).second) continue;
    } else {
      name = "extra" + std::to_string(++extra);
    }
    scratch.write(name + ".tmj", parts[part]);
  }
}

// As the loader promises: positions, sides and parameter values within its limit.
constexpr auto kLimit = static_cast<int>(kMaxCoordinate);

// A message that goes to a terminal: one line, with nothing in it that shown_text would escape.
void check_line(const std::string& line) {
  if (line.size() > kLongestMessage) stop("a message of " + std::to_string(line.size()) + " bytes");
  if (shown_text(line) != line) stop("a message unsafe to show: " + shown_text(line));
}

// What the game may take for granted of a sequence that loaded.
void check_sequence(const RoomSequence& rooms) {
  if (rooms.empty()) stop("an empty room sequence loaded");
  if (rooms.front().name != "rom") stop("the first room is not rom");
  std::set<int> numbers;
  for (const RoomLayout& room : rooms) {
    if (room.instances.size() > kMaxInstancesPerRoom) stop(room.name + ": too many instances");
    if (room.width < 1 || room.width > kLimit || room.height < 1 || room.height > kLimit) {
      stop(room.name + ": a room side out of range loaded");
    }
    for (const PlacedInstance& placed : room.instances) {
      if (placed.type == nullptr) stop(room.name + ": an instance without an object");
      if (placed.x < -kLimit || placed.x > kLimit || placed.y < -kLimit || placed.y > kLimit) {
        stop(room.name + ": a position out of range loaded");
      }
      for (const Parameter& parameter : placed.parameters) {
        if (!(std::abs(parameter.value) <= kLimit)) {
          stop(room.name + ": a parameter value out of range loaded");
        }
      }
      // A number given twice loads (it only names an instance), and is warned of.
      if (placed.instance_number && !numbers.insert(*placed.instance_number).second) {
        const std::string said =
            "instance number " + std::to_string(*placed.instance_number) + " is also that of ";
        bool warned = false;
        for (const RoomLayout& any : rooms) {
          for (const std::string& warning : any.warnings) {
            warned = warned || warning.find(said) != std::string::npos;
          }
        }
        if (!warned) stop(room.name + ": an instance number loaded twice without a warning");
      }
    }
  }
}

void check_message(const std::string& message, const fs::path& dir) {
  // Every message starts with the file it is about, and that is in the level directory.
  if (message.rfind(dir.string(), 0) != 0) stop("a message without its file: " + message);
  check_line(message);
}

const SpriteCatalog& game_sprites() {
  static const SpriteCatalog sprites = load_sprites(assets_dir() / "sprites", game_objects());
  return sprites;
}

bool playable(const RoomLayout& room) { return room.instances.size() <= kMostPlayedInstances; }

// Every room from its entry, the stick held in a direction that turns from room to room, the
// face button down in the first frame (the title starts a run) and the restart button in the
// third (a restarted room is created again from its layout).
void play(const RoomSequence& rooms) {
  constexpr double kSticks[][2] = {{1, 0},   {1, 1},  {0, 1},  {-1, 1},    {-1, 0},
                                   {-1, -1}, {0, -1}, {1, -1}, {0.3, -0.7}};
  constexpr std::size_t kStickCount = std::size(kSticks);
  RecordingPlatform platform;
  constexpr DateTime kStart{std::chrono::seconds{1'900'000'000}};
  Game game(rooms, game_sprites(), platform.platform(), kStart);
  FrameInput input;
  for (std::size_t index = 0; index < rooms.size(); ++index) {
    if (!playable(rooms[index])) continue;
    game.start(static_cast<int>(index));
    const auto& stick = kSticks[index % kStickCount];
    for (int frame = 1; frame <= kFramesPerRoom; ++frame) {
      // A flag may have led on into a room too large to play.
      if (!playable(game.room().layout())) break;
      input.set_pad(0, {stick[0], stick[1], frame == 1, frame == 3});
      input.clock = frame_clock(kStart, frame);
      platform.step(game, input);
    }
  }
}

// Numbers where the loader draws its lines and where the game's arithmetic runs out: the
// loader's limit on positions and sides, the edges of int and of a tile's 32 bits, doubles past
// what an int or a long holds, and fractions where whole numbers are wanted.
constexpr std::string_view kEdgeNumbers[] = {"0",
                                             "1",
                                             "-1",
                                             "2",
                                             "1000000",
                                             "1000001",
                                             "-1000000",
                                             "-1000001",
                                             "2147483647",
                                             "2147483648",
                                             "-2147483648",
                                             "-2147483649",
                                             "4294967295",
                                             "4294967296",
                                             "3221225473",
                                             "9007199254740993",
                                             "9223372036854775807",
                                             "9223372036854775808",
                                             "18446744073709551615",
                                             "18446744073709551616",
                                             "1e9",
                                             "3e9",
                                             "-3e9",
                                             "1e19",
                                             "1e300",
                                             "1e308",
                                             "-1e308",
                                             "1e-320",
                                             "0.5",
                                             "-0.5",
                                             "1.0",
                                             "-0",
                                             "2.5e6"};

bool in_number(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Puts an edge number in place of a number of the input, from a random place on; the size it
// leaves, or 0 when there is no number there or no room for the new one.
std::size_t replace_number(std::uint8_t* data, std::size_t size, std::size_t max_size,
                           std::minstd_rand& random) {
  if (size == 0) return 0;
  std::size_t start = random() % size;
  while (start < size && !(data[start] >= '0' && data[start] <= '9')) ++start;
  if (start == size) return 0;
  while (start > 0 && in_number(static_cast<char>(data[start - 1]))) --start;
  std::size_t end = start;
  while (end < size && in_number(static_cast<char>(data[end]))) ++end;
  const std::string_view number = kEdgeNumbers[random() % std::size(kEdgeNumbers)];
  const std::size_t new_size = size - (end - start) + number.size();
  if (new_size > max_size) return 0;
  std::memmove(data + start + number.size(), data + end, size - end);
  std::memcpy(data + start, number.data(), number.size());
  return new_size;
}

}  // namespace

// libFuzzer's own mutations, and one time in four a number of the input swapped for an edge
// number: reaching a value like 2147483647 by changing digits one at a time takes a fuzzer far
// too long, and those values are where faults hide.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
  std::minstd_rand random(seed);
  if (random() % 4 == 0) {
    if (const std::size_t replaced = replace_number(data, size, max_size, random)) return replaced;
  }
  return LLVMFuzzerMutate(data, size, max_size);
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  game_sprites();
  return 0;
}

LoadOptions parsed(JsonParsing parsing) {
  LoadOptions options;
  options.parsing = parsing;
  return options;
}

// The rooms as text, every value (reals by their bits) and warning, or the fault that stopped the
// load.
std::string outcome(const fs::path& dir, JsonParsing parsing) {
  try {
    std::string text;
    for (const RoomLayout& room : load_levels(dir, game_objects(), parsed(parsing))) {
      text += room.name + " " + std::to_string(room.width) + " " + std::to_string(room.height);
      for (const std::string& warning : room.warnings) text += "\nwarning: " + warning;
      for (const PlacedInstance& placed : room.instances) {
        text += "\n" + std::string(placed.type->name) + " " + std::to_string(placed.x) + " " +
                std::to_string(placed.y) + " " +
                (placed.instance_number ? std::to_string(*placed.instance_number) : "-");
        for (const Parameter& parameter : placed.parameters) {
          text += " " + parameter.field + "=" +
                  std::to_string(std::bit_cast<std::uint64_t>(parameter.value));
        }
      }
      text += "\n";
    }
    return text;
  } catch (const LevelError& error) {
    return std::string("fault: ") + error.what();
  }
}

// The maps are parsed by simdjson where that is sure to read as the precise reader does; the
// precise reader alone must give the same rooms and warnings, or the same fault, and the check
// the same faults and warnings.
void check_parsings_agree(const fs::path& dir) {
  const std::string fast = outcome(dir, JsonParsing::fast_where_sure);
  const std::string precise = outcome(dir, JsonParsing::precise);
  if (fast != precise) stop("the fast parsing gave\n" + fast + "\nthe precise\n" + precise);
  const LevelCheck fast_check = check_levels(dir, game_objects());
  const LevelCheck precise_check = check_levels(dir, game_objects(), parsed(JsonParsing::precise));
  if (fast_check.problems != precise_check.problems ||
      fast_check.warnings != precise_check.warnings) {
    stop("the check's faults or warnings differ between the parsings");
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Scratch scratch;
  scratch.clear();
  unpack({reinterpret_cast<const char*>(data), size}, scratch);
  check_parsings_agree(scratch.path());
  RoomSequence rooms;
  try {
    rooms = load_levels(scratch.path(), game_objects());
  } catch (const LevelError& error) {
    check_message(error.what(), scratch.path());
    // Where the load stops, the check goes on: through code no load reaches.
    const LevelCheck check = check_levels(scratch.path(), game_objects());
    for (const std::string& problem : check.problems) check_message(problem, scratch.path());
    if (check.problems.empty() || check.problems.front() != error.what()) {
      stop("the check's first fault is not the load's: " + std::string(error.what()));
    }
    return 0;
  }
  check_sequence(rooms);
  for (const std::string& warning : room_warnings(rooms)) check_line(warning);
  play(rooms);
  return 0;
}
