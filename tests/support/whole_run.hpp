#pragma once
// A whole run of the shipped levels as a pad script from boot: a start press on the title, then
// each level's solution (tests/solutions) from the level's first frame, on one pad. Worked out
// on the core itself, frame by frame, so that it follows whatever frame each flag comes in.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "adapters/recording/recording.hpp"
#include "app/run_watch.hpp"
#include "flow/game.hpp"
#include "pad_script/pad_script.hpp"

namespace nearsight::testing {

struct WholeRun {
  std::vector<InputLine> lines;     // from boot
  std::int64_t press = 0;           // the start press's frame
  std::int64_t completion = 0;      // the completion room's first frame
  std::vector<std::int64_t> flags;  // the frame each level's flag is touched in
};

inline WholeRun whole_run_of_solutions(const RoomSequence& rooms, const SpriteCatalog& sprites,
                                       int pad = 0, std::int64_t press = 200) {
  WholeRun run;
  run.press = press;
  run.lines.push_back({.frame = press, .pad = pad, .a = true});
  RecordingPlatform platform;
  const DateTime start{};
  Game game(rooms, sprites, platform.platform(), start);
  game.start();
  FrameInput input;
  InputPlayer player(run.lines);
  int room = 0;
  const int completion = static_cast<int>(rooms.size()) - 1;
  for (std::int64_t frame = 1; frame < 400000; ++frame) {
    input.clock = frame_clock(start, frame);
    player.apply(frame, input);
    bool flag = false;
    platform.step(game, input, [&](const Game& drawn) {
      flag = drawn.room().index() >= 2 && drawn.pending_request().type == RoomRequest::Type::next;
    });
    if (flag) run.flags.push_back(frame);
    if (game.room().index() == room) continue;
    room = game.room().index();
    if (room == completion) {
      run.completion = frame + 1;
      return run;
    }
    if (room >= 2) {
      const std::filesystem::path file =
          std::filesystem::path(NEARSIGHT_TEST_SOLUTIONS) / (game.room().layout().name + ".txt");
      auto lines = read_input_file(file);
      if (!lines) throw std::runtime_error("no solution " + file.string());
      std::vector<InputLine> level;
      for (InputLine line : *lines) {
        line.frame += frame;
        line.pad = pad;
        level.push_back(line);
        run.lines.push_back(line);
      }
      player = InputPlayer(level);
    }
  }
  throw std::runtime_error("the solutions never reach the completion room");
}

// The whole run of the solutions played headless as a player plays it, its run kept as the game
// keeps one: its record and its pads.
struct KeptRun {
  RunRecord record;
  std::string pads;
};
inline KeptRun keep_whole_run(const RoomSequence& rooms, const SpriteCatalog& sprites) {
  const WholeRun script = whole_run_of_solutions(rooms, sprites);
  RecordingPlatform platform;
  const DateTime start{std::chrono::seconds{1'900'000'000}};
  Game game(rooms, sprites, platform.platform(), start);
  game.start();
  KeptRun kept;
  RunWatch watch("game", [&](const RunRecord& run, std::string pads) {
    kept.record = run;
    kept.pads = std::move(pads);
  });
  InputPlayer player(script.lines);
  FrameInput input;
  for (std::int64_t frame = 1; frame < script.completion; ++frame) {
    input.clock = frame_clock(start, frame);
    input.release_buttons();
    player.apply(frame, input);
    watch.frame_input(input);
    platform.step(game, input, [&](const Game& drawn) { watch.frame_drawn(drawn); });
  }
  return kept;
}

}  // namespace nearsight::testing
