// A whole run through the headless runner, on small fixture rooms: boot, title, two levels,
// completion, and the boot and title screens again.

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sim/cli.hpp"

namespace nearsight::testing {
namespace {

using nlohmann::json;

std::vector<json> run_traced(const std::vector<std::string>& args, const std::string& script) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  std::istringstream in(script);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(sim::run_cli(views, in, out, err), sim::kExitOk) << err.str();
  std::vector<json> frames;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) frames.push_back(json::parse(line));
  return frames;
}

const json* instance_of(const json& frame, std::string_view obj) {
  for (const json& inst : frame["instances"]) {
    if (inst["obj"] == obj) return &inst;
  }
  return nullptr;
}

bool has_sound(const json& frame, std::string_view name, bool loop) {
  for (const json& sound : frame["sounds"]) {
    if (sound["name"] == name && sound["loop"] == loop) return true;
  }
  return false;
}

std::string minutes_and_seconds(long elapsed_seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld", elapsed_seconds / 60, elapsed_seconds % 60);
  return text;
}

TEST(RunCycle, BootTitleLevelsCompletionAndBootAgainThroughTheRunner) {
  constexpr int kFrameMs = 1000;  // one second a frame: elapsed seconds are frame counts
  constexpr int kPressFrame = 160;
  constexpr int kContinueFrame = 400;
  // Pad 2 starts the run and steers: at rest for a while, then right to each flag. Pad 3 leaves
  // the completion screen.
  const std::string script = std::to_string(kPressFrame) + " 2 0 0 A\n" + "231 2 1 0\n" +
                             std::to_string(kContinueFrame) + " 3 0 0 A\n";
  const std::vector<json> frames =
      run_traced({"--levels", std::string(NEARSIGHT_TEST_FIXTURES) + "/levels/cycle", "--frames",
                  "560", "--frame-ms", std::to_string(kFrameMs), "--input", "-", "--trace", "-"},
                 script);
  ASSERT_EQ(frames.size(), 560u);
  const auto at = [&](int frame) -> const json& {
    return frames[static_cast<std::size_t>(frame - 1)];
  };

  // The rooms in the order visited.
  std::vector<std::string> visited;
  for (const json& frame : frames) {
    if (visited.empty() || visited.back() != frame["room"]) visited.push_back(frame["room"]);
  }
  const std::vector<std::string> cycle = {"rom", "title", "lv1", "lv2", "end", "rom", "title"};
  ASSERT_EQ(visited, cycle);

  // The boot screen: 151 updates, its chime with its first frame.
  EXPECT_TRUE(has_sound(at(1), "amiga", false));
  EXPECT_EQ(at(150)["request"], nullptr);
  EXPECT_EQ(at(151)["request"], "next");
  EXPECT_TRUE(has_sound(at(152), "music", true));
  EXPECT_EQ(at(kPressFrame)["request"], "next");

  // Every level frame shows the running time in font0, from the pressing update's time.
  int last_level_frame = 0;
  for (const json& frame : frames) {
    if (frame["room"] != "lv1" && frame["room"] != "lv2") continue;
    const int number = frame["frame"];
    SCOPED_TRACE("frame " + std::to_string(number));
    const json* player = instance_of(frame, "pl");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ((*player)["fields"]["active_gamepad"], 2);
    const std::string shown = minutes_and_seconds(number - kPressFrame);
    ASSERT_EQ(frame["texts"].size(), 1u);
    EXPECT_EQ(frame["texts"][0]["text"], shown);
    EXPECT_EQ(frame["texts"][0]["font"], "font0");
    last_level_frame = number;
  }
  ASSERT_EQ(at(last_level_frame)["room"], "lv2");
  EXPECT_EQ(at(last_level_frame)["request"], "next");

  // The completion screen: silence at once, and the time from the press to the room's start,
  // the same in every frame it is shown.
  const int completion = last_level_frame + 1;
  EXPECT_TRUE(at(completion)["stop_all"]);
  const long elapsed = static_cast<long>(last_level_frame - kPressFrame) * kFrameMs / 1000;
  ASSERT_GT(elapsed, 60);  // both fields of the time are at work
  for (int frame = completion; frame <= kContinueFrame; ++frame) {
    const json* timer = instance_of(at(frame), "timerObj");
    ASSERT_NE(timer, nullptr) << "frame " << frame;
    ASSERT_EQ((*timer)["fields"]["mins"], elapsed / 60);
    ASSERT_EQ((*timer)["fields"]["secs"], elapsed % 60);
    ASSERT_EQ(at(frame)["texts"][0]["text"], minutes_and_seconds(elapsed));
  }
  EXPECT_EQ(at(kContinueFrame)["request"], "rom");

  // Boot again, and the next title: its music started anew, and pad 0 controlling again, as the
  // player placed after the title's controller reads at its creation.
  const int second_boot = kContinueFrame + 1;
  EXPECT_EQ(at(second_boot)["room"], "rom");
  EXPECT_TRUE(has_sound(at(second_boot), "amiga", false));
  EXPECT_EQ(at(second_boot + 150)["request"], "next");
  const int second_title = second_boot + 151;
  EXPECT_EQ(at(second_title)["room"], "title");
  EXPECT_TRUE(has_sound(at(second_title), "music", true));
  const json* reader = instance_of(at(second_title), "pl");
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ((*reader)["fields"]["active_gamepad"], 0);
}

}  // namespace
}  // namespace nearsight::testing
