// The times where a player sees them, in the real window on an X server of its own (ctest runs
// these under xvfb-run as game.timekeeping_window), steered by a virtual gamepad: a whole run of
// the shipped solutions and the results beside the completion screen's own texts, kept with its
// pads, over an old records file; that run watched again from the records, frame for frame with
// its times; a practice attempt at lv3 and its time against the runner's frames; the splits
// beside the room. With NEARSIGHT_SHOTS=DIR the pictures are kept there.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "adapters/sdl/colours.hpp"
#include "app/disk_writer.hpp"
#include "app/game_data.hpp"
#include "app/records_summary.hpp"
#include "app/run_game.hpp"
#include "app/run_records.hpp"
#include "app/timekeeping.hpp"
#include "flow/game.hpp"
#include "flow/player.hpp"
#include "menu/front_of_house.hpp"
#include "support/scratch_dir.hpp"
#include "support/surface_pixels.hpp"
#include "support/whole_run.hpp"
#include "support/window_game.hpp"

namespace nearsight {
namespace {

namespace fs = std::filesystem;
using testing::contents_of;
using testing::ScratchDir;
using testing::steer_by;
using testing::WindowGame;

// What a level frame showed: its room, the player's place and the run timer's text.
struct Seen {
  int room = -1;
  int x = 0;
  int y = 0;
  std::string timer{};
  friend bool operator==(const Seen&, const Seen&) = default;
};

class FramesSeen : public FrameObserver {
 public:
  void frame_drawn(const Game& game) override {
    Seen seen{game.room().index()};
    for (const auto& inst : game.room().instances()) {
      if (inst->alive() && inst->obj() == "pl") {
        const auto& player = static_cast<const Player&>(*inst);
        seen = {seen.room, player.x, player.y, player.timer().time_str};
      }
    }
    frames.push_back(seen);
  }
  std::vector<Seen> frames;
};

class TimekeepingWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("NEARSIGHT_TIMEKEEPING_X") == nullptr) {
      GTEST_SKIP() << "needs an X server of its own: ctest runs it as game.timekeeping_window, "
                      "under xvfb-run";
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL's own renderer into the window's surface: a present that waits for no display, so
    // that a run of minutes takes seconds.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    setenv("HOME", (scratch.path() / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch.path() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch.path() / "config").c_str(), 1);
    fs::create_directories(scratch.path() / "home");
    fs::create_directories(data_dir());
  }
  fs::path data_dir() const { return scratch.path() / "data" / "nearsight"; }

  // Keeps a picture of the window, when asked for, and gives it.
  SdlPtr<SDL_Surface> picture(const std::string& name) {
    SdlPtr<SDL_Surface> shot = testing::window_picture();
    EXPECT_TRUE(shot) << "no picture of the window";
    if (const char* dir = std::getenv("NEARSIGHT_SHOTS"); dir != nullptr && shot) {
      fs::create_directories(dir);
      EXPECT_TRUE(testing::save_png(shot.get(), fs::path(dir) / name)) << SDL_GetError();
    }
    return shot;
  }

  ScratchDir scratch{"timekeeping_window"};
};

// The records file once `ready` holds of it: the game's writer puts it in place off the frame.
ParsedRecords records_when(const fs::path& file,
                           const std::function<bool(const ParsedRecords&)>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  ParsedRecords parsed;
  do {
    parsed = parse_records(contents_of(file));
    if (!parsed.damage && ready(parsed)) return parsed;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < deadline);
  return parsed;
}

// How many pixels in a rectangle of the window differ from the room's background.
int drawn_in(SDL_Surface* shot, int left, int top, int right, int bottom) {
  const Pixels pixels(shot);
  const Rgb background{kRoomBackground.r, kRoomBackground.g, kRoomBackground.b};
  int drawn = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, shot->h); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, shot->w); ++x) {
      drawn += pixels.at(x, y) == background ? 0 : 1;
    }
  }
  return drawn;
}

// Where the room stands in the window, letterboxed: its left and top edges and its scale.
struct Shown {
  float left, top, scale;
};
Shown room_in(SDL_Surface* shot, int logical_width, int logical_height) {
  const float scale = std::min(static_cast<float>(shot->w) / static_cast<float>(logical_width),
                               static_cast<float>(shot->h) / static_cast<float>(logical_height));
  return {(static_cast<float>(shot->w) - scale * static_cast<float>(logical_width)) / 2,
          (static_cast<float>(shot->h) - scale * static_cast<float>(logical_height)) / 2, scale};
}

// The whole run, then the best run watched again: the old records file's runs are compared
// with and kept, the new run's pads kept, the completion screen shows the results beside its
// own texts, and the replay is the run, frame for frame, its times as they were.
TEST_F(TimekeepingWindow, AWholeRunItsResultsAndTheRunWatchedAgain) {
  // An old file, of the first kind: one run whose lv1 took a millisecond, which no run beats.
  const std::string old =
      "nearsight-records 1\n"
      "run 2026-12-24T10:00:00Z game\nsplit lv1 00:00 1\ntotal 00:00 1\n";
  std::ofstream(data_dir() / "records.txt") << old;

  const GameData data = load_game_data();
  const testing::WholeRun script = testing::whole_run_of_solutions(data.rooms, data.sprites, 0);
  WindowGame window({}, steer_by(script.lines));
  ASSERT_TRUE(window.game()) << window.log.str();
  ASSERT_TRUE(window.pad_attached()) << SDL_GetError();
  FramesSeen played;
  window.watch(&played);
  const int completion = static_cast<int>(data.rooms.size()) - 1;
  ASSERT_TRUE(window.until([&] { return window.game()->game().room().index() == completion; },
                           static_cast<int>(script.completion) + 600))
      << window.log.str();
  for (int i = 0; i < 30; ++i) window.turn();

  const ResultsPanel& panel = window.game()->timekeeping().results();
  ASSERT_TRUE(panel.shown());
  EXPECT_EQ(panel.layout(), ResultsPanel::Layout::table);
  ASSERT_EQ(panel.rows().size(), 1u + 12u) << "the head and twelve levels";
  EXPECT_EQ(panel.rows()[1][0].text, "lv1");
  EXPECT_EQ(panel.rows()[1][2].text, "0.00") << "against the old file's best";
  EXPECT_EQ(panel.rows()[1][4].text, "") << "slower than the old best";
  EXPECT_EQ(panel.rows()[2][2].text, "-") << "lv2 had no time before";
  EXPECT_EQ(panel.rows()[2][4].text, "new best");
  ASSERT_EQ(panel.summary().size(), 6u);
  EXPECT_EQ(panel.summary()[0][0].text, "Total");
  EXPECT_EQ(panel.summary()[3][0].text, "00:00.00") << "the old file's run";
  EXPECT_EQ(panel.summary()[4][0].text, "Sum of best");

  // The picture: the completion screen's own texts in the middle, the table to their right,
  // nothing to their left.
  SdlPtr<SDL_Surface> shot = picture("completion-results-by-pad.png");
  ASSERT_TRUE(shot);
  const Shown room = room_in(shot.get(), 1280, 800);
  const auto at = [&](float x) { return static_cast<int>(room.left + x * room.scale); };
  const auto at_y = [&](float y) { return static_cast<int>(room.top + y * room.scale); };
  EXPECT_GT(drawn_in(shot.get(), at(420), at_y(320), at(700), at_y(560)), 500)
      << "the screen's own texts";
  EXPECT_GT(drawn_in(shot.get(), at(20), at_y(200), at(400), at_y(600)), 500) << "the summary";
  EXPECT_EQ(drawn_in(shot.get(), at(0), at_y(0), at(1280), at_y(120)), 0) << "above the panel";
  for (int row = 0; row < 13; ++row) {
    // Every row of the table has its texts in the right part of the room.
    const float top = 400 - 13 * 31.2F / 2 + static_cast<float>(row) * 31.2F;
    EXPECT_GT(drawn_in(shot.get(), at(720), at_y(top + 4), at(1280), at_y(top + 26)), 40)
        << "row " << row;
  }

  // In a window too small for the table's texts to be read, three lines in the larger face.
  SDL_SetWindowSize(testing::game_window(), 480, 300);
  for (int i = 0; i < 10; ++i) window.turn();
  EXPECT_EQ(panel.layout(), ResultsPanel::Layout::short_lines);
  ASSERT_EQ(panel.short_lines().size(), 3u);
  EXPECT_EQ(panel.short_lines()[0].text.substr(0, 1), "+") << "slower than the old file's run";
  EXPECT_EQ(panel.short_lines()[2].text, "11 levels at their best");
  SdlPtr<SDL_Surface> small = picture("completion-results-small.png");
  ASSERT_TRUE(small);
  const Shown small_room = room_in(small.get(), 1280, 800);
  // Above "Game Complete", at least twelve window pixels tall.
  EXPECT_GT(drawn_in(small.get(), 0, static_cast<int>(small_room.top + 100 * small_room.scale),
                     small->w, static_cast<int>(small_room.top + 300 * small_room.scale)),
            300);
  EXPECT_GE(48 * small_room.scale, 12.0F);
  SDL_SetWindowSize(testing::game_window(), 1440, 810);
  for (int i = 0; i < 10; ++i) window.turn();
  EXPECT_EQ(panel.layout(), ResultsPanel::Layout::table);

  // The file: the old run kept as it was, the new one with its pads.
  const ParsedRecords kept = records_when(
      data_dir() / "records.txt", [](const ParsedRecords& file) { return file.runs.size() == 2; });
  ASSERT_EQ(kept.damage, std::nullopt);
  ASSERT_EQ(kept.runs.size(), 2u);
  EXPECT_EQ(kept.runs[0], parse_records(old).runs[0]);
  ASSERT_FALSE(kept.runs[1].pads.empty());
  EXPECT_TRUE(fs::exists(data_dir() / kept.runs[1].pads));
  EXPECT_NE(window.splits_.str().find("Run complete in"), std::string::npos);

  // The best run of the twelve levels watched again, from the records.
  Timekeeping& times = window.game()->timekeeping();
  EXPECT_EQ(times.replay_fault(kept.runs[0]), "its pads were not kept");
  ASSERT_EQ(times.replay_fault(kept.runs[1]), std::nullopt);
  FramesSeen replayed;
  window.watch(&replayed);
  ASSERT_TRUE(times.watch_again(kept.runs[1]));
  EXPECT_TRUE(window.game()->timekeeping().band());
  ASSERT_TRUE(window.until([&] { return times.replay_over(); }, 20000));
  window.turn();  // into the run's completion screen
  // The run's frames from its first level's first on: the ones played after the start press.
  std::vector<Seen> run_frames;
  for (const Seen& seen : played.frames) {
    if (seen.room >= 2 && seen.room < completion) run_frames.push_back(seen);
  }
  ASSERT_GE(replayed.frames.size(), run_frames.size());
  for (std::size_t frame = 0; frame < run_frames.size(); ++frame) {
    ASSERT_EQ(replayed.frames[frame], run_frames[frame]) << "frame " << frame + 1;
  }
  EXPECT_EQ(window.game()->game().room().index(), completion);
  picture("replay-end.png");
}

// lv3 practised alone: its solution on the virtual pad from its start; the attempt's time is its
// frames, 1/60 s each, the runner's; the band beside the room shows the attempt's time.
TEST_F(TimekeepingWindow, APracticeAttemptAtLv3TakesTheRunnersFrames) {
  const std::string solution = std::string(NEARSIGHT_TEST_SOLUTIONS) + "/lv3.txt";
  auto lines = read_input_file(solution);
  ASSERT_TRUE(lines);
  GameSetup setup;
  setup.practice = GameSetup::Practice{"lv3", 0};
  WindowGame window(setup, steer_by(*lines));
  ASSERT_TRUE(window.game()) << window.log.str();
  Timekeeping& times = window.game()->timekeeping();
  ASSERT_TRUE(times.practice().active());
  ASSERT_TRUE(window.until([&] { return times.practice().result().has_value(); }, 3000));
  EXPECT_EQ(times.practice().result()->ms, 612 * 1000 / 60);
  EXPECT_EQ(window.game()->frames_run(), 612);
  EXPECT_EQ(window.game()->game().room().layout().name, "lv3");
  const ParsedRecords kept = records_when(
      data_dir() / "records.txt", [](const ParsedRecords& file) { return !file.practice.empty(); });
  EXPECT_TRUE(kept.runs.empty());
  EXPECT_EQ(kept.practice, (std::vector<PracticeRecord>{{"game", "lv3", 10200, 1, 1}}));
  SdlPtr<SDL_Surface> shot = picture("practice-lv3.png");
  ASSERT_TRUE(shot);
  // The band stands right of the room: the room with the band fills the window's height.
  const Shown shown = room_in(shot.get(), 1280 + LevelBand::kWidth, 800);
  const auto at = [&](float x) { return static_cast<int>(shown.left + x * shown.scale); };
  const auto at_y = [&](float y) { return static_cast<int>(shown.top + y * shown.scale); };
  EXPECT_GT(drawn_in(shot.get(), at(1290), at_y(700), at(1480), at_y(760)), 200)
      << "the attempt's time beside the usual timer's";
}

// A run like `run` whose levels took `slower[i]` milliseconds more each (less where negative).
RunRecord with_levels_slower(const RunRecord& run, const std::vector<std::int64_t>& slower,
                             std::string finished) {
  RunRecord other = run;
  other.finished = std::move(finished);
  std::int64_t more = 0;
  for (std::size_t level = 0; level < other.splits.size(); ++level) {
    more += slower[level];
    Split& split = other.splits[level];
    split.ms += more;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(split.ms / 60000),
                  static_cast<long long>(split.ms / 1000 % 60));
    split.text = text;
  }
  other.total.ms = other.splits.back().ms;
  other.total.text = other.splits.back().text;
  return other;
}

// The whole run of the solutions played in the window on the runner's clock, its pads scripted:
// every time of it is its frames', so the results against two runs kept before are exact. The
// first was half a second slower on every level; the second two seconds faster on lv3 and a
// second slower on every other.
TEST_F(TimekeepingWindow, TheResultsOfARunAgainstTheRunsBeforeItAreExact) {
  const GameData data = load_game_data();
  const testing::KeptRun solution = testing::keep_whole_run(data.rooms, data.sprites);
  std::vector<std::int64_t> half(12, 500);
  std::vector<std::int64_t> lv3_faster(12, 1000);
  lv3_faster[2] = -2000;
  {
    DiskWriter writer;
    std::ostringstream log;
    std::ostringstream out;
    RunRecords records(data_dir(), "", log, writer);
    records.keep(with_levels_slower(solution.record, half, "2026-12-20T10:00:00Z"), out);
    records.keep(with_levels_slower(solution.record, lv3_faster, "2026-12-21T10:00:00Z"), out);
    ASSERT_TRUE(records.wait()) << log.str();
  }
  const testing::WholeRun script = testing::whole_run_of_solutions(data.rooms, data.sprites);
  GameSetup setup;
  const DateTime start{std::chrono::seconds{1'900'000'000}};
  setup.script = GameSetup::Script{"", start,
                                   [player = std::make_shared<InputPlayer>(script.lines), start](
                                       std::int64_t frame, FrameInput& input) {
                                     player->apply(frame, input);
                                     input.clock = frame_clock(start, frame);
                                   }};
  WindowGame window(setup, nullptr);
  ASSERT_TRUE(window.game()) << window.log.str();
  const int completion = static_cast<int>(data.rooms.size()) - 1;
  ASSERT_TRUE(window.until([&] { return window.game()->game().room().index() == completion; },
                           static_cast<int>(script.completion) + 60));
  for (int i = 0; i < 20; ++i) window.turn();
  const ResultsPanel& panel = window.game()->timekeeping().results();
  ASSERT_TRUE(panel.shown());
  ASSERT_EQ(panel.rows().size(), 13u);
  const std::vector<LevelTime> times = level_times(solution.record);
  for (std::size_t level = 0; level < 12; ++level) {
    SCOPED_TRACE(times[level].room);
    const auto& row = panel.rows()[level + 1];
    EXPECT_EQ(row[0].text, times[level].room);
    EXPECT_EQ(row[1].text, short_clock_text(times[level].ms));
    if (level == 2) {
      EXPECT_EQ(row[2].text, short_clock_text(times[level].ms - 2000));
      EXPECT_EQ(row[3].text, "+2.00");
      EXPECT_EQ(row[4].text, "");
    } else {
      EXPECT_EQ(row[2].text, short_clock_text(times[level].ms + 500));
      EXPECT_EQ(row[3].text, "-0.50");
      EXPECT_EQ(row[4].text, "new best");
    }
  }
  const std::int64_t total = solution.record.total.ms;
  ASSERT_EQ(panel.summary().size(), 6u);
  EXPECT_EQ(panel.summary()[1][0].text, clock_text(total));
  EXPECT_EQ(panel.summary()[1][1].text, "-6.00");
  EXPECT_EQ(panel.summary()[1][2].text, "new best");
  EXPECT_EQ(panel.summary()[3][0].text, clock_text(total + 6000));
  EXPECT_EQ(panel.summary()[5][0].text, clock_text(total - 2000)) << "lv3 from the second run";
  EXPECT_EQ(panel.summary()[5][1].text, "-5.50") << "against 3.5 s over the solution's before";
  picture("completion-results.png");
}

// A button of the virtual pad pressed and let go, a turn each: the menu takes the press.
void tap(WindowGame& window, SDL_GameControllerButton button, int times = 1) {
  for (int i = 0; i < times; ++i) {
    window.pad().press(button, true);
    window.turn();
    window.pad().press(button, false);
    window.turn();
  }
}

// Through the menus as a player goes, on the virtual pad: the records view and the best run
// watched from it (the pause button leaves it for the records again), then from the title the
// levels to practise, lv3 played alone by its solution to the attempt's page, Again and Next
// level; the splits key.
TEST_F(TimekeepingWindow, TheMenusPracticeTheRecordsAndTheBestRunWatched) {
  const GameData data = load_game_data();
  {
    // A run kept before, with its pads, as the game keeps one.
    const testing::KeptRun run = testing::keep_whole_run(data.rooms, data.sprites);
    std::ostringstream log;
    std::ostringstream out;
    DiskWriter writer;
    RunRecords records(data_dir(), "", log, writer);
    records.keep(run.record, out, run.pads);
    ASSERT_TRUE(records.wait()) << log.str();
  }
  fs::create_directories(scratch.path() / "config" / "nearsight");
  std::ofstream(scratch.path() / "config" / "nearsight" / "settings.txt")
      << "nearsight-settings 1\ncontrols-card seen\n";

  // The stick follows what the test sets: nothing, or lv3's solution from a frame on.
  std::vector<InputLine> solution;
  std::int64_t from = -1;
  WindowGame window({}, [&](std::int64_t frame, PadState& state) {
    if (from < 0) {
      state = {};
      return;
    }
    static FrameInput input;
    static std::unique_ptr<InputPlayer> player;
    if (frame == from + 1) {
      std::vector<InputLine> moved = solution;
      for (InputLine& line : moved) line.frame += from;
      player = std::make_unique<InputPlayer>(moved);
      input = {};
    }
    player->apply(frame, input);
    if (input.pads[0].connected) state = input.pads[0].state;
  });
  ASSERT_TRUE(window.game()) << window.log.str();
  const FrontOfHouse& front = window.game()->front_of_house();
  using Showing = FrontOfHouse::Showing;
  ASSERT_TRUE(window.until([&] { return window.game()->game().room().index() == 1; }, 600));

  // Pause, then Records: the sheet of the game's own levels, and the best run to watch.
  tap(window, SDL_CONTROLLER_BUTTON_START);
  ASSERT_EQ(front.showing(), Showing::pause);
  tap(window, SDL_CONTROLLER_BUTTON_DPAD_DOWN, PausePage::records);
  tap(window, SDL_CONTROLLER_BUTTON_A);
  ASSERT_EQ(front.showing(), Showing::records);
  const auto& records = dynamic_cast<const RecordsPage&>(*front.page());
  ASSERT_EQ(records.sheets().size(), 1u);
  EXPECT_EQ(records.sheets()[0][0].cells[0],
            "The game's own levels: 1 run finished, 0 practice attempts");
  ASSERT_TRUE(records.rows()[static_cast<std::size_t>(records.row_of(RecordsPage::watch))].enabled)
      << records.message();
  EXPECT_EQ(records.selected(), records.row_of(RecordsPage::watch));
  picture("records-view.png");

  // Watched: from lv1, in the window; the pause button leaves it for the records.
  tap(window, SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(front.showing(), Showing::nothing);
  Timekeeping& times = window.game()->timekeeping();
  ASSERT_TRUE(times.replaying());
  ASSERT_TRUE(
      window.until([&] { return window.game()->game().room().layout().name == "lv2"; }, 3000));
  for (int i = 0; i < 120; ++i) window.turn();
  picture("replay.png");
  tap(window, SDL_CONTROLLER_BUTTON_START);
  EXPECT_FALSE(times.replaying());
  EXPECT_EQ(front.showing(), Showing::records);
  EXPECT_EQ(window.game()->game().room().index(), 1) << "the title under the records";
  tap(window, SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(front.showing(), Showing::nothing);

  // From the title, the practice button: the levels, lv3 the third.
  for (int i = 0; i < 5; ++i) window.turn();
  tap(window, SDL_CONTROLLER_BUTTON_Y);
  ASSERT_EQ(front.showing(), Showing::practice);
  const auto& practice = dynamic_cast<const PracticePage&>(*front.page());
  ASSERT_EQ(practice.levels().size(), 12u);
  EXPECT_EQ(practice.rows()[2].label, "lv3");
  EXPECT_NE(practice.rows()[2].cells[0].find("run 00:"), std::string::npos)
      << practice.rows()[2].cells[0] << ": its best time in the run kept";
  picture("practice-levels.png");
  tap(window, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 2);
  auto lines = read_input_file(std::string(NEARSIGHT_TEST_SOLUTIONS) + "/lv3.txt");
  ASSERT_TRUE(lines);
  solution = *lines;
  // Chosen by the keyboard's Enter, played on the pad: whichever moves steers a practice. The
  // next frame is the attempt's first.
  SDL_Event enter{};
  enter.type = SDL_KEYDOWN;
  enter.key.keysym.scancode = SDL_SCANCODE_RETURN;
  enter.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&enter);
  from = window.game()->frames_run();
  window.turn();
  enter.type = SDL_KEYUP;
  SDL_PushEvent(&enter);
  ASSERT_TRUE(times.practising());
  EXPECT_EQ(window.game()->game().room().layout().name, "lv3");
  ASSERT_TRUE(window.until([&] { return front.showing() == Showing::attempt; }, 3000));
  ASSERT_TRUE(times.practice().result());
  EXPECT_EQ(times.practice().result()->ms, 10200) << "612 frames, the runner's";
  EXPECT_EQ(window.game()->frames_run() - from, 612);
  const auto& attempt = dynamic_cast<const AttemptPage&>(*front.page());
  EXPECT_EQ(attempt.title(), "lv3");
  ASSERT_EQ(attempt.lines().size(), 3u);
  EXPECT_EQ(attempt.lines()[0], "00:10.20, a new best");
  EXPECT_NE(attempt.lines()[2].find("Best in a run: 00:10.20 (+0.00)"), std::string::npos)
      << attempt.lines()[2] << ": the run kept played the same frames";
  picture("practice-attempt.png");

  // Next level: lv4 from its start, a new attempt.
  from = -1;
  tap(window, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  tap(window, SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(front.showing(), Showing::nothing);
  EXPECT_EQ(window.game()->game().room().layout().name, "lv4");
  EXPECT_TRUE(times.practising());

  // The splits key: on, kept in the settings.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_TAB;
  SDL_PushEvent(&key);
  window.turn();
  EXPECT_TRUE(front.options().splits);
  // Kept in the settings, by the game's writer, off the frame.
  const auto settings = scratch.path() / "config" / "nearsight" / "settings.txt";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (contents_of(settings).find("\nsplits on\n") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    window.turn();
  }
  EXPECT_NE(contents_of(settings).find("\nsplits on\n"), std::string::npos)
      << contents_of(settings);
  const ParsedRecords kept = records_when(
      data_dir() / "records.txt", [](const ParsedRecords& file) { return !file.practice.empty(); });
  // lv3's attempt at its flag is on the disk; lv4's, begun, goes with the next write.
  EXPECT_EQ(kept.practice, (std::vector<PracticeRecord>{{"game", "lv3", 10200, 1, 1}}));
  EXPECT_EQ(window.log.str(), "");
}

// A best run whose pads do not reach its end is not offered to watch, and the records say why.
TEST_F(TimekeepingWindow, ABestRunWhosePadsAreCutShortIsSaidToBeSo) {
  const GameData data = load_game_data();
  {
    const testing::KeptRun run = testing::keep_whole_run(data.rooms, data.sprites);
    DiskWriter writer;
    std::ostringstream log;
    std::ostringstream out;
    RunRecords records(data_dir(), "", log, writer);
    records.keep(run.record, out, run.pads);
    ASSERT_TRUE(records.wait()) << log.str();
  }
  const ParsedRecords kept = parse_records(contents_of(data_dir() / "records.txt"));
  ASSERT_EQ(kept.runs.size(), 1u);
  const fs::path pads = data_dir() / kept.runs[0].pads;
  std::string text = contents_of(pads);
  text.erase(text.rfind("# frames"));  // the last line gone, as a copy that stopped
  std::ofstream(pads, std::ios::trunc) << text;

  WindowGame window({}, nullptr);
  ASSERT_TRUE(window.game()) << window.log.str();
  const FrontOfHouse& front = window.game()->front_of_house();
  ASSERT_TRUE(window.until([&] { return window.game()->game().room().index() == 1; }, 600));
  tap(window, SDL_CONTROLLER_BUTTON_START);
  tap(window, SDL_CONTROLLER_BUTTON_DPAD_DOWN, PausePage::records);
  tap(window, SDL_CONTROLLER_BUTTON_A);
  ASSERT_EQ(front.showing(), FrontOfHouse::Showing::records);
  const auto& records = dynamic_cast<const RecordsPage&>(*front.page());
  EXPECT_FALSE(
      records.rows()[static_cast<std::size_t>(records.row_of(RecordsPage::watch))].enabled);
  EXPECT_EQ(records.message(), "The best run cannot be watched: its pads are cut short.");
  tap(window, SDL_CONTROLLER_BUTTON_A);  // Back, the row chosen
  EXPECT_EQ(front.showing(), FrontOfHouse::Showing::pause);
  EXPECT_FALSE(window.game()->timekeeping().replaying());
}

}  // namespace
}  // namespace nearsight
