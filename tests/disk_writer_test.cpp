// No frame waits for the disk: the files the game keeps are written on its writer's thread. A
// disk held still (its sync blocks until the test lets it go) shows that keeping a run, saving
// the settings and saving the recording return at once, and that the frame of the real game that
// finishes a run is presented while the run's write is held; then, let go, everything is written,
// also what is still waiting when the game ends. The recording's saves come on a schedule of
// frames, tested as the file shows it.

#include "app/disk_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/input_recording.hpp"
#include "app/run_game.hpp"
#include "app/run_records.hpp"
#include "app/window_settings.hpp"
#include "flow/game.hpp"
#include "pad_script/pad_script.hpp"
#include "support/scratch_dir.hpp"

namespace nearsight {
namespace {

namespace fs = std::filesystem;

using testing::contents_of;
using testing::ScratchDir;

// The system's calls, except that while the disk is held a sync waits until the test lets it go.
// A sync held for far longer than any test runs gives up, so that a frame that did wait for it
// shows as a failure, not as a test that hangs.
class HeldDisk : public FileCalls {
 public:
  int fsync(int fd) override {
    std::unique_lock lock(mutex_);
    if (held_) {
      ++held_syncs_;
      changed_.notify_all();
      if (!changed_.wait_for(lock, std::chrono::seconds(20), [&] { return !held_; })) {
        held_out_ = true;
      }
    }
    lock.unlock();
    const int result = FileCalls::fsync(fd);
    lock.lock();
    ++syncs_done_;
    return result;
  }
  void hold() {
    const std::lock_guard lock(mutex_);
    held_ = true;
  }
  void let_go() {
    const std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  // Waits until a sync is held, so that a test knows the writer is inside the disk.
  void wait_for_a_held_sync() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_syncs_ > 0; });
  }
  int syncs_done() {
    const std::lock_guard lock(mutex_);
    return syncs_done_;
  }
  bool held_out() {
    const std::lock_guard lock(mutex_);
    return held_out_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool held_out_ = false;
  int held_syncs_ = 0;
  int syncs_done_ = 0;
};

TEST(DiskWriter, JobsRunInTheirOrderOnAThreadOfTheirOwnAndWaitWaitsForThem) {
  std::vector<int> ran;
  std::vector<std::thread::id> threads;
  {
    DiskWriter writer;
    for (int job = 0; job < 40; ++job) {
      writer.hand_over([&, job] {
        ran.push_back(job);
        threads.push_back(std::this_thread::get_id());
      });
    }
    writer.wait();
    ASSERT_EQ(ran.size(), 40u);
    writer.hand_over([&] { ran.push_back(40); });
  }  // the last job runs before the writer stops
  ASSERT_EQ(ran.size(), 41u);
  for (int job = 0; job <= 40; ++job) EXPECT_EQ(ran[static_cast<std::size_t>(job)], job);
  for (const std::thread::id id : threads) EXPECT_NE(id, std::this_thread::get_id());
}

// The threads of this process, as the kernel lists them.
std::size_t threads_now() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// The game's start makes its writer before SDL's video starts, which goes a character at a time
// through the X locale's tables: glibc locks each of those reads once a process has a second
// thread, and a thread made and gone still counts. So the writer starts its thread only for its
// first job, and a writer that is never handed one starts none.
TEST(DiskWriter, StartsItsThreadOnlyWithItsFirstJob) {
  const std::size_t before = threads_now();
  bool ran = false;
  {
    DiskWriter writer;
    writer.wait();  // nothing handed over: nothing to wait for
    EXPECT_EQ(threads_now(), before) << "a writer with nothing to write made a thread";
    writer.hand_over([&] { ran = true; });
    EXPECT_EQ(threads_now(), before + 1);
    writer.wait();
    EXPECT_TRUE(ran);
  }
  EXPECT_EQ(threads_now(), before);
  { const DiskWriter idle; }  // made and ended with nothing to do: nothing to join
  EXPECT_EQ(threads_now(), before);
}

// Each of the three hands its write over and returns while the disk is held; let go, each file
// is as it should be.
TEST(NoDiskWait, KeepingARunSavingTheSettingsAndSavingTheRecordingReturnWhileTheDiskIsHeld) {
  const ScratchDir scratch("disk_held");
  std::ostringstream log;
  std::ostringstream out;
  const RunRecord run{
      "2026-12-24T10:00:00Z", "game", {{"lv1", "00:05", 5000}}, {"", "00:05", 5000}};
  const WindowSettings settings{true, {{800, 450}}};
  for (const std::string what : {"run", "settings", "recording"}) {
    SCOPED_TRACE(what);
    HeldDisk disk;
    DiskWriter writer;
    if (what == "run") {
      RunRecords records(scratch.path(), "", log, writer, disk);
      disk.hold();
      records.keep(run, out);
      disk.wait_for_a_held_sync();
      EXPECT_EQ(disk.syncs_done(), 0);
      disk.let_go();
      EXPECT_TRUE(records.close()) << log.str();
      EXPECT_EQ(contents_of(scratch.path() / "records.txt"), format_records({run}));
    } else if (what == "settings") {
      SettingsFile file({scratch.path(), ""}, log, writer, disk);
      file.load();
      disk.hold();
      file.save(settings);
      disk.wait_for_a_held_sync();
      EXPECT_EQ(disk.syncs_done(), 0);
      disk.let_go();
      EXPECT_TRUE(file.wait()) << log.str();
      EXPECT_EQ(contents_of(scratch.path() / "settings.txt"), format_settings(settings));
    } else {
      // The start makes the file before the game starts, and waits for it; the saves do not.
      InputRecording recording(scratch.path() / "run.txt", log, writer, disk);
      ASSERT_TRUE(recording.start());
      const int made = disk.syncs_done();
      disk.hold();
      FrameInput input;
      input.set_pad(0, {1.0, 0.0, false, false});
      recording.frame(1, input);
      recording.save();
      disk.wait_for_a_held_sync();
      input.set_pad(0, {-1.0, 0.5, false, false});
      recording.frame(2, input);  // while the first save is held
      recording.save();
      EXPECT_EQ(disk.syncs_done(), made);
      disk.let_go();
      EXPECT_TRUE(recording.close()) << log.str();
      EXPECT_TRUE(
          contents_of(scratch.path() / "run.txt").ends_with("\n1 0 1 0\n2 0 -1 0.5\n# 2 frames\n"))
          << contents_of(scratch.path() / "run.txt");
    }
    EXPECT_FALSE(disk.held_out()) << "a call waited for the disk";
  }
  EXPECT_EQ(log.str(), "");
}

// The real game on SDL's dummy drivers, on the scratch directory's data and settings, playing a
// run through the two levels of the small `cycle` pack: its pads and clock scripted, its turns
// taken on a scripted clock, one frame a turn.
struct CycleRun : FrameObserver {
  std::int64_t frame = 0;
  std::int64_t completion = 0;  // the frame the completion room first drew
  std::ostringstream log;
  GameStart started;

  void frame_drawn(const Game& game) override {
    ++frame;
    if (game.room().layout().name == "end" && completion == 0) completion = frame;
  }

  // Starts the game with `hooks`, this run as their observer.
  void start(const ScratchDir& scratch, GameRunHooks hooks) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_DATA_HOME", (scratch.path() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch.path() / "config").c_str(), 1);
    hooks.observer = this;
    const DateTime start{};
    GameSetup setup;
    setup.levels = fs::path(NEARSIGHT_TEST_FIXTURES) / "levels" / "cycle";
    setup.script = GameSetup::Script{
        "", start,
        [player = InputPlayer({{160, 2, 0, 0, true, false}, {231, 2, 1, 0, false, false}}), start](
            std::int64_t at, FrameInput& input) mutable {
          player.apply(at, input);
          input.clock = start + std::chrono::seconds(at);
        }};
    started = RunningGame::start(log, hooks, setup);
  }

  // Takes turns until the completion room has drawn `more` frames (or 2000 turns have passed);
  // false if the game stopped first.
  bool play_until_completion_and(std::int64_t more) {
    RunningGame::Clock::time_point now{std::chrono::hours(1)};
    for (int turn = 0; turn < 2000 && (completion == 0 || frame < completion + more); ++turn) {
      if (!started.game->turn(now).go_on) return false;
      now += std::chrono::nanoseconds(16'666'667);
    }
    return true;
  }
};

// A run through the cycle pack (CycleRun). The frame that finishes the run hands the run to the
// writer, whose write is held, and is presented all the same; the test lets the disk go only from
// the hook after that present. Had the frame waited for the write, the present would never have
// come.
TEST(NoDiskWait, TheFrameThatFinishesARunIsPresentedWhileTheRunsWriteIsHeld) {
  const ScratchDir scratch("disk_held_game");
  HeldDisk disk;
  disk.hold();
  std::ostringstream splits;
  std::int64_t finished_at = 0;  // the frame presented with the run finished
  bool written_by_then = true;
  CycleRun run;  // after what the game writes to, so that the game ends first
  GameRunHooks hooks;
  hooks.files = &disk;
  hooks.splits = &splits;
  hooks.after_present = [&](std::int64_t) {
    if (finished_at == 0 && splits.str().starts_with("Run complete")) {
      finished_at = run.frame;
      written_by_then = disk.syncs_done() > 0;
      disk.let_go();
    }
    return true;
  };
  run.start(scratch, hooks);
  ASSERT_NE(run.started.game, nullptr) << run.log.str();
  RunningGame& game = *run.started.game;
  ASSERT_TRUE(run.play_until_completion_and(5));
  ASSERT_GT(run.completion, 0) << "the run went through";
  EXPECT_EQ(finished_at, run.completion - 1) << "presented in the turn that finished the run";
  EXPECT_FALSE(written_by_then) << "the run was on the disk before its frame was presented";
  EXPECT_TRUE(game.finish()) << run.log.str();
  EXPECT_FALSE(disk.held_out()) << "the frame waited for the disk";
  const ParsedRecords kept =
      parse_records(contents_of(scratch.path() / "data" / "nearsight" / "records.txt"));
  ASSERT_EQ(kept.runs.size(), 1u);
  EXPECT_EQ(kept.runs[0].splits.size(), 2u);
  EXPECT_EQ(run.log.str(), "");
}

// The disk full from the run to the end of the game: the game's end names the run that is lost,
// with the reason, and says that not everything was kept (run_game's exit status 1).
TEST(NoDiskWait, ARunTheDiskCannotTakeByTheEndIsNamedAndTheEndSaysSo) {
  const ScratchDir scratch("disk_full_game");
  class FullDisk : public FileCalls {
   public:
    ssize_t write(int, const void*, std::size_t) override {
      errno = ENOSPC;
      return -1;
    }
  } full;
  std::ostringstream splits;
  CycleRun run;
  GameRunHooks hooks;
  hooks.files = &full;
  hooks.splits = &splits;
  run.start(scratch, hooks);
  ASSERT_NE(run.started.game, nullptr) << run.log.str();
  RunningGame& game = *run.started.game;
  ASSERT_TRUE(run.play_until_completion_and(0));
  ASSERT_GT(run.completion, 0) << "the run went through";
  EXPECT_FALSE(game.finish());
  const std::string said = run.log.str();
  const std::string file = (scratch.path() / "data" / "nearsight" / "records.txt").string();
  EXPECT_NE(said.find("nearsight: " + file +
                      ": not written: writing failed (No space left on device); the run is kept "
                      "in memory and written with the next, or when the game ends\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("nearsight: a finished run is not kept (" + file +
                      ": not written: writing failed (No space left on device)):\n  the run "
                      "finished "),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("kept in memory", said.find("is not kept")), std::string::npos)
      << "the last word is not that it is kept";
}

// What the file says after each frame: the frames it holds, from its last line.
std::int64_t frames_on_disk(const fs::path& file) {
  const std::string text = contents_of(file);
  const std::size_t last = text.rfind("\n# ", text.size() - 1);
  return last == std::string::npos ? -1 : std::atoll(text.c_str() + last + 3);
}

// The recording is saved at a room change once a second (60 frames) has gone by since the last
// save, and in any frame once five seconds (300 frames) have; the end of the game saves the rest.
// Every save holds every line up to its frame.
TEST(RecordingSchedule, SavedAtARoomChangeAfterASecondAndAnywayAfterFiveSeconds) {
  const ScratchDir scratch("recording_schedule");
  const fs::path file = scratch.path() / "run.txt";
  std::ostringstream log;
  DiskWriter writer;
  InputRecording recording(file, log, writer);
  ASSERT_TRUE(recording.start());
  EXPECT_EQ(frames_on_disk(file), 0);
  // Room changes: too soon after the start (30), a second after it (60), too soon again (100),
  // a second after the last save (120); then none for long (the save at 420, five seconds
  // after 120, and at 720); one just before a save would be due anyway (1010, 290 frames after
  // 720) and one a second after that (1070).
  const std::vector<std::int64_t> room_changes = {30, 60, 100, 120, 1010, 1070};
  const std::vector<std::int64_t> saves = {60, 120, 420, 720, 1010, 1070, 1370};
  std::vector<std::int64_t> saved;
  FrameInput input;
  std::string lines;
  for (std::int64_t frame = 1; frame <= 1400; ++frame) {
    // The stick moves every seventh frame: a line in the script.
    if (frame % 7 == 0) {
      input.set_pad(1, {static_cast<double>(frame % 3) - 1.0, 0.25, false, false});
      lines += std::to_string(frame) + " 1 " + std::to_string(frame % 3 - 1) + " 0.25\n";
    }
    recording.frame(frame, input);
    const bool change =
        std::find(room_changes.begin(), room_changes.end(), frame) != room_changes.end();
    recording.frame_done(change);
    ASSERT_TRUE(recording.wait());
    const std::int64_t on_disk = frames_on_disk(file);
    if (on_disk == frame) {
      saved.push_back(frame);
      // Every line up to the frame, then the last line.
      EXPECT_TRUE(contents_of(file).ends_with(lines + "# " + std::to_string(frame) + " frames\n"))
          << frame;
    }
  }
  EXPECT_EQ(saved, saves);
  EXPECT_TRUE(recording.close());
  EXPECT_EQ(frames_on_disk(file), 1400) << "the end saves the rest";
  EXPECT_EQ(log.str(), "");
}

// The disk full once the recording is made: each save fails (said once), the lines wait for the
// next, and the end says which frames the file lacks and why; room again, the next save writes
// them all.
TEST(RecordingSchedule, ARecordingTheDiskCannotTakeSaysWhatItLacks) {
  class FillingDisk : public FileCalls {
   public:
    bool full = false;
    ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
      if (full) {
        errno = ENOSPC;
        return -1;
      }
      return FileCalls::pwrite(fd, data, size, offset);
    }
  } disk;
  const ScratchDir scratch("recording_full");
  const fs::path file = scratch.path() / "run.txt";
  for (const bool room_again : {true, false}) {
    SCOPED_TRACE(room_again);
    std::ostringstream log;
    DiskWriter writer;
    InputRecording recording(file, log, writer, disk);
    ASSERT_TRUE(recording.start());
    disk.full = true;
    FrameInput input;
    for (std::int64_t frame = 1; frame <= 700; ++frame) {
      input.set_pad(0, {frame % 2 == 0 ? 1.0 : -1.0, 0.0, false, false});
      recording.frame(frame, input);
      recording.frame_done(false);
    }
    EXPECT_FALSE(recording.wait());
    const std::string reason =
        file.string() + ": not written: writing failed (" + std::strerror(ENOSPC) + ")";
    EXPECT_EQ(log.str(), "nearsight: the recording " + reason + "\n") << "said once";
    EXPECT_EQ(frames_on_disk(file), 0);
    if (room_again) {
      disk.full = false;
      EXPECT_TRUE(recording.close()) << log.str();
      EXPECT_EQ(frames_on_disk(file), 700);
      EXPECT_NE(contents_of(file).find("\n700 0 1 0\n# 700 frames\n"), std::string::npos);
    } else {
      EXPECT_FALSE(recording.close());
      EXPECT_NE(log.str().find("nearsight: the recording " + file.string() +
                               " is cut short: frames 1 to 700 are not in it (" + reason + ")\n"),
                std::string::npos)
          << log.str();
    }
  }
}

}  // namespace
}  // namespace nearsight
