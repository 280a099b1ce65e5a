// A run of real play recorded and played back: the whole game on the SDL platform (dummy video
// and audio), steered frame by frame through a virtual gamepad, with --record, its loop turned a
// frame at a time as fast as the frames run; then the runner, headless, on the recorded pad
// script. Both must pass through the same rooms on the same frames, with every instance in the
// same place and state.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/recording/recording.hpp"
#include "app/asset_paths.hpp"
#include "app/input_recording.hpp"
#include "app/run_game.hpp"
#include "app/run_records.hpp"
#include "level/level_loader.hpp"
#include "pad_script/pad_script.hpp"
#include "registry/registry.hpp"
#include "sim/cli.hpp"
#include "sim/trace.hpp"
#include "support/frame_by_frame.hpp"
#include "support/scratch_dir.hpp"

namespace nearsight {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// What of a frame's trace follows from the pads alone: the room, the request and the instances,
// without the run timer's fields, which follow the clock (the game's is the wall clock, the
// runner's its own).
json pad_driven(const json& frame) {
  json kept = {{"frame", frame["frame"]},
               {"room", frame["room"]},
               {"request", frame["request"]},
               {"instances", frame["instances"]}};
  for (json& inst : kept["instances"]) {
    inst["fields"].erase("mins");
    inst["fields"].erase("secs");
  }
  return kept;
}

// Keeps each frame of the real game as the runner's trace would show it.
class FramesSeen : public FrameObserver {
 public:
  explicit FramesSeen(const SpriteCatalog& sprites) : trace_(sprites) {}
  void frame_drawn(const Game& game) override {
    ++frame_;
    frames_.push_back(pad_driven(json::parse(trace_.frame_line(frame_, game, nothing_drawn_))));
  }
  [[nodiscard]] const std::vector<json>& frames() const { return frames_; }

 private:
  sim::TraceWriter trace_;
  RecordingPlatform nothing_drawn_;  // the real game draws on SDL; only the world is compared
  std::int64_t frame_ = 0;
  std::vector<json> frames_;
};

TEST(ReplayTest, ARecordedRunOfTheRealGamePlaysBackOnTheSameFramesInTheRunner) {
  const testing::ScratchDir scratch_dir("replay");
  const fs::path& scratch = scratch_dir.path();
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The dummy video's window never has the focus, and SDL drops a pad's input without it.
  setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  // The run is kept, and the window's settings too: in the scratch directory, not the user's.
  setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);

  // The route through lv1 of its solution, pad 0's stick there from each frame on, played on
  // the virtual pad from the frame after the one that starts the run.
  const auto solution = read_input_file(fs::path(NEARSIGHT_TEST_SOLUTIONS) / "lv1.txt");
  ASSERT_TRUE(solution.has_value());
  constexpr std::int64_t kPlug = 1;
  constexpr std::int64_t kStart = 160;                 // the title is up from frame 152
  constexpr std::int64_t kFrames = kStart + 161 + 40;  // lv1's flag, and into lv2
  std::map<std::int64_t, std::pair<double, double>> sticks;
  for (const InputLine& line : *solution) sticks[kStart + line.frame] = {line.lh, line.ly};

  SDL_Joystick* pad = nullptr;
  const auto axis = [](double value) {
    return static_cast<Sint16>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
  };
  GameRunHooks hooks;
  std::int64_t ran = 0;
  hooks.before_frame = [&](std::int64_t frame) {
    ran = frame;
    if (frame == kPlug) {
      const int index = SDL_JoystickAttachVirtual(
          SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
      ASSERT_GE(index, 0) << SDL_GetError();
      pad = SDL_JoystickOpen(index);
      ASSERT_NE(pad, nullptr) << SDL_GetError();
    }
    if (pad == nullptr) return;
    // A press on the boot screen counts for nothing; the one on the title starts the run.
    const bool press = frame == 40 || frame == kStart;
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, press ? 1 : 0);
    if (const auto found = sticks.find(frame); found != sticks.end()) {
      SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, axis(found->second.first));
      SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, axis(found->second.second));
    }
  };
  hooks.after_present = [&](std::int64_t) { return ran < kFrames; };
  const SpriteCatalog sprites = load_sprites(assets_dir() / "sprites", game_objects());
  FramesSeen seen(sprites);
  hooks.observer = &seen;
  std::ostringstream log;
  std::ostringstream splits;
  hooks.splits = &splits;
  GameSetup setup;
  setup.record = scratch / "run.txt";
  const int status = testing::run_game_frame_by_frame(log, hooks, setup);
  if (pad != nullptr) SDL_JoystickClose(pad);
  ASSERT_EQ(status, 0) << log.str();
  EXPECT_EQ(log.str(), "");
  const std::vector<json>& real = seen.frames();
  ASSERT_GE(static_cast<std::int64_t>(real.size()), kFrames);

  // The game went where the route leads: the title, lv1 from the press, lv2 from its flag.
  std::vector<std::string> visited;
  for (const json& frame : real) {
    if (visited.empty() || visited.back() != frame["room"]) visited.push_back(frame["room"]);
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"rom", "title", "lv1", "lv2"}));

  // The recording: a line for each change only, the pad in the slot it took (the keyboard has
  // slot 0), and the frames it ran.
  std::ifstream recorded_file(setup.record->string());
  std::stringstream recorded;
  recorded << recorded_file.rdbuf();
  const std::string script = recorded.str();
  SCOPED_TRACE(script);
  const std::vector<InputLine> lines = parse_input_script(recorded, "run.txt");
  ASSERT_FALSE(lines.empty());
  EXPECT_LE(lines.size(), solution->size() + 4);
  EXPECT_EQ(lines.front(), (InputLine{40, 1, 0, 0, true, false}));
  EXPECT_NE(script.find("\n" + std::to_string(kStart) + " 1 0 0 A\n"), std::string::npos);
  EXPECT_NE(script.find("# " + std::to_string(real.size()) + " frames\n"), std::string::npos);

  // Played back in the runner, on its own clock: the same frames.
  const std::string frames_arg = std::to_string(real.size());
  const std::string input_arg = setup.record->string();
  const std::vector<std::string_view> args = {"--frames", frames_arg, "--input",
                                              input_arg,  "--trace",  "-"};
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(sim::run_cli(args, in, out, err), sim::kExitOk) << err.str();
  std::istringstream trace(out.str());
  std::size_t frame = 0;
  for (std::string line; std::getline(trace, line); ++frame) {
    ASSERT_LT(frame, real.size());
    ASSERT_EQ(pad_driven(json::parse(line)), real[frame]) << "frame " << frame + 1;
  }
  EXPECT_EQ(frame, real.size());
}

// A run finished in the real game, on a virtual pad, is kept: its splits in the records file of
// the data directory and shown on the terminal, and the bests printed from the file.
TEST(ReplayTest, ARunFinishedInTheRealGameIsKeptWithItsSplits) {
  const testing::ScratchDir scratch("kept");
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  setenv("XDG_DATA_HOME", (scratch.path() / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (scratch.path() / "config").c_str(), 1);

  constexpr std::int64_t kStart = 160;
  SDL_Joystick* pad = nullptr;
  GameRunHooks hooks;
  hooks.before_frame = [&](std::int64_t frame) {
    if (frame == 1) {
      pad = SDL_JoystickOpen(SDL_JoystickAttachVirtual(
          SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0));
      ASSERT_NE(pad, nullptr) << SDL_GetError();
    }
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, frame == kStart ? 1 : 0);
    if (frame == kStart + 1) SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  };
  // Each level's flag frame, and the frame the completion room begins.
  struct Rooms : FrameObserver {
    std::vector<std::pair<std::string, std::int64_t>> flags;
    std::int64_t frame = 0;
    std::int64_t completion = 0;
    void frame_drawn(const Game& game) override {
      ++frame;
      const std::string& room = game.room().layout().name;
      if (room == "end" && completion == 0) completion = frame;
      if (room.starts_with("lv") && game.pending_request().type == RoomRequest::Type::next) {
        flags.emplace_back(room, frame);
      }
    }
  } rooms;
  hooks.observer = &rooms;
  hooks.after_present = [&](std::int64_t) {
    return rooms.completion == 0 || rooms.frame < rooms.completion + 5;
  };
  std::ostringstream log;
  std::ostringstream splits;
  hooks.splits = &splits;
  GameSetup setup;
  setup.levels = fs::path(NEARSIGHT_TEST_FIXTURES) / "levels" / "cycle";
  const int status = testing::run_game_frame_by_frame(log, hooks, setup);
  if (pad != nullptr) SDL_JoystickClose(pad);
  ASSERT_EQ(status, 0) << log.str();
  EXPECT_EQ(log.str(), "");
  ASSERT_EQ(rooms.flags.size(), 2u);

  const auto file = scratch.path() / "data" / "nearsight" / "records.txt";
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const ParsedRecords kept = parse_records(text.str());
  ASSERT_EQ(kept.damage, std::nullopt) << text.str();
  ASSERT_EQ(kept.runs.size(), 1u) << text.str();
  const RunRecord& run = kept.runs[0];
  EXPECT_EQ(run.levels, fs::weakly_canonical(*setup.levels).string());
  ASSERT_EQ(run.splits.size(), 2u);
  // The game's clock is the wall clock, so the times are what they are; but in order, and each
  // text the run timer's for its milliseconds.
  std::int64_t last = 0;
  for (std::size_t level = 0; level < 2; ++level) {
    SCOPED_TRACE(level);
    const Split& split = run.splits[level];
    EXPECT_EQ(split.room, rooms.flags[level].first);
    EXPECT_GT(split.ms, last);
    last = split.ms;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(split.ms / 60000),
                  static_cast<long long>(split.ms / 1000 % 60));
    EXPECT_EQ(split.text, text);
  }
  EXPECT_EQ(run.total.ms, run.splits.back().ms);
  EXPECT_EQ(run.total.text, run.splits.back().text);
  EXPECT_EQ(splits.str(), splits_against_best(run, {}));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// What goes into the script: a line when a stick changes or a button goes down, a pad pulled out
// as a stick at rest, and every stick value as the very double the game read.
TEST(InputRecordingTest, OnlyChangesAreWrittenAndEveryValueReadsBackExactly) {
  const fs::path file =
      fs::temp_directory_path() / ("nearsight_recording_" + std::to_string(getpid()) + ".txt");
  std::ostringstream log;
  const double odd = 4587.0 / 32767.0;  // a virtual stick's 0.14
  {
    DiskWriter writer;
    InputRecording recording(file, log, writer);
    ASSERT_TRUE(recording.start());
    FrameInput input;
    recording.frame(1, input);  // nothing connected: nothing to say
    input.set_pad(2, {odd, -1.0, false, false});
    recording.frame(2, input);
    recording.frame(3, input);  // held: nothing new
    input.set_pad(2, {odd, -1.0, true, false});
    recording.frame(4, input);
    input.set_pad(2, {odd, -1.0, false, true});
    input.set_pad(0, {0.0, 0.0, false, false});  // connected at rest reads as nothing connected
    recording.frame(5, input);
    input.pads[2].connected = false;  // pulled out mid-move
    recording.frame(6, input);
    recording.frame(7, input);
    EXPECT_TRUE(recording.close());
  }
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  fs::remove(file);
  SCOPED_TRACE(text.str());
  EXPECT_NE(text.str().find("\n# 7 frames\n"), std::string::npos);
  const std::vector<InputLine> lines = parse_input_script(text, "recording");
  EXPECT_EQ(lines, (std::vector<InputLine>{{2, 2, odd, -1.0, false, false},
                                           {4, 2, odd, -1.0, true, false},
                                           {5, 2, odd, -1.0, false, true},
                                           {6, 2, 0.0, 0.0, false, false}}));
  EXPECT_EQ(log.str(), "");
}

}  // namespace
}  // namespace nearsight
