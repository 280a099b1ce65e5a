// Every text file the game and its tools read, read as a person means it, whatever the editor
// that saved it: the same text with CRLF line ends, a byte order mark, blanks at the ends of its
// lines, or no line end after its last line reads as the plain LF text does. The records, the
// settings, the room list, pad scripts and routes each go through their own reader here.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_records.hpp"
#include "app/window_settings.hpp"
#include "level/level_loader.hpp"
#include "pad_script/pad_script.hpp"
#include "registry/registry.hpp"
#include "route/route_script.hpp"
#include "support/scratch_dir.hpp"
#include "text/lines.hpp"

namespace nearsight::testing {
namespace {

namespace fs = std::filesystem;

// The text with every "\n" made `end`, and `trail` before each line end.
std::string with_line_ends(std::string_view text, std::string_view end, std::string_view trail) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += trail;
      out += end;
    } else {
      out += c;
    }
  }
  return out;
}

// The ways an editor may save a text written with LF line ends.
struct Saving {
  const char* how;
  std::function<std::string(const std::string&)> save;
};

const std::vector<Saving>& savings() {
  static const std::vector<Saving> all = {
      {"as written", [](const std::string& text) { return text; }},
      {"CRLF", [](const std::string& text) { return with_line_ends(text, "\r\n", ""); }},
      {"a byte order mark and CRLF",
       [](const std::string& text) { return "\xEF\xBB\xBF" + with_line_ends(text, "\r\n", ""); }},
      {"a byte order mark", [](const std::string& text) { return "\xEF\xBB\xBF" + text; }},
      {"blanks at the ends of lines",
       [](const std::string& text) { return with_line_ends(text, "\n", " \t "); }},
      {"blanks at the ends of lines and CRLF",
       [](const std::string& text) { return with_line_ends(text, "\r\n", "  "); }},
      {"no line end after the last line",
       [](const std::string& text) { return text.substr(0, text.size() - 1); }},
      {"CRLF and no line end after the last line",
       [](const std::string& text) {
         return with_line_ends(text.substr(0, text.size() - 1), "\r\n", "");
       }},
  };
  return all;
}

TEST(Lines, ALineIsWhatAPersonSeesAsOne) {
  const struct {
    std::string_view text;
    std::vector<std::string_view> lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\n b \r\n", {"a", " b"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"tab\t\n", {"tab"}},
      {"x\r", {"x"}},
      {"a\rb\n", {"a\rb"}},  // a carriage return inside a line is no line end
      {"\xEF\xBB\xBFrom\r\n", {"rom"}},
      {"\xEF\xBB\xBF", {}},
      {"a\n\xEF\xBB\xBF"
       "b\n",
       {"a",
        "\xEF\xBB\xBF"
        "b"}},  // only before the first line
      {"  lead\n", {"  lead"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    text::Lines lines(c.text);
    std::vector<std::string_view> read;
    std::vector<std::int64_t> numbers;
    std::string_view line;
    while (lines.next(line)) {
      read.push_back(line);
      numbers.push_back(lines.number());
    }
    EXPECT_EQ(read, c.lines);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      EXPECT_EQ(numbers[i], static_cast<std::int64_t>(i + 1));
    }
  }
}

TEST(LineEnds, TheRecordsReadAsWritten) {
  const std::vector<RunRecord> runs = {
      {"2026-12-24T10:00:00Z", "game", {{"lv1", "00:12", 12345}}, {"", "00:12", 12345}},
      // A pack whose directory ends with blanks keeps them: they are written as escapes.
      {"2026-12-25T00:00:01Z", "/packs/a b \t", {}, {"", "00:00", 12}},
  };
  const std::string text = format_records(runs) + "# a note\n\n";
  for (const Saving& saving : savings()) {
    SCOPED_TRACE(saving.how);
    const ParsedRecords parsed = parse_records(saving.save(text));
    EXPECT_EQ(parsed.damage, std::nullopt);
    EXPECT_EQ(parsed.runs, runs);
  }
}

TEST(LineEnds, TheSettingsReadAsWritten) {
  const WindowSettings settings{true, {{1280, 720}}};
  for (const Saving& saving : savings()) {
    SCOPED_TRACE(saving.how);
    const ParsedSettings parsed = parse_settings(saving.save(format_settings(settings)));
    EXPECT_EQ(parsed.damage, std::nullopt);
    EXPECT_EQ(parsed.settings, settings);
  }
}

TEST(LineEnds, TheRoomListReadsAsWritten) {
  const fs::path levels = fs::path(NEARSIGHT_TEST_FIXTURES) / "levels" / "good";
  std::ifstream in(levels / "rooms.txt", std::ios::binary);
  std::ostringstream list;
  list << in.rdbuf();
  const RoomSequence expected = load_levels(levels, game_objects());
  ASSERT_GE(expected.size(), 2u);
  for (const Saving& saving : savings()) {
    SCOPED_TRACE(saving.how);
    ScratchDir dir("line_ends_rooms");
    for (const auto& entry : fs::directory_iterator(levels)) {
      fs::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
    std::ofstream(dir.path() / "rooms.txt", std::ios::binary | std::ios::trunc)
        << saving.save(list.str() + "# the last room\n");
    const RoomSequence rooms = load_levels(dir.path(), game_objects());
    ASSERT_EQ(rooms.size(), expected.size());
    for (std::size_t i = 0; i < rooms.size(); ++i) EXPECT_EQ(rooms[i].name, expected[i].name);
  }
}

TEST(LineEnds, APadScriptReadsAsWritten) {
  const std::vector<InputLine> lines = {{1, 0, 0.5, -1.0, false, false},
                                        {4, 2, -0.25, 0.0, true, false},
                                        {9, 4, 1.0, 1.0, true, true}};
  std::string text;
  append_input_comment(text, "a recorded run");
  for (const InputLine& line : lines) append_input_line(text, line);
  for (const Saving& saving : savings()) {
    SCOPED_TRACE(saving.how);
    EXPECT_EQ(parse_input_script(saving.save(text), "run.txt"), lines);
  }
}

TEST(LineEnds, ARouteReadsAsWritten) {
  const std::string text = "# up and over\nto 10 20\nwait 3\nsteer 40 20 5\n";
  std::istringstream plain(text);
  const std::vector<route::RouteStep> expected = route::parse_route(plain, "a.route");
  ASSERT_EQ(expected.size(), 3u);
  for (const Saving& saving : savings()) {
    SCOPED_TRACE(saving.how);
    std::istringstream in(saving.save(text));
    const std::vector<route::RouteStep> steps = route::parse_route(in, "a.route");
    ASSERT_EQ(steps.size(), expected.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].kind, expected[i].kind);
      EXPECT_EQ(steps[i].x, expected[i].x);
      EXPECT_EQ(steps[i].y, expected[i].y);
      EXPECT_EQ(steps[i].frames, expected[i].frames);
      EXPECT_EQ(steps[i].line, expected[i].line);
    }
  }
}

// The records file a person's editor saved with CRLF line ends is the player's runs, not damage:
// it is read, left as it is, and the next run is added to it.
TEST(LineEnds, ARecordsFileWithCrlfLineEndsIsKeptAsItIs) {
  ScratchDir scratch("records_crlf");
  const fs::path file = scratch.path() / "records.txt";
  const RunRecord earlier{
      "2026-12-24T10:00:00Z", "game", {{"lv1", "00:12", 12345}}, {"", "00:12", 12345}};
  const std::string saved = "\xEF\xBB\xBF" + with_line_ends(format_records({earlier}), "\r\n", "");
  std::ofstream(file, std::ios::binary) << saved;
  std::ostringstream log;
  std::ostringstream out;
  const RunRecord run{"2026-12-25T10:00:00Z", "game", {}, {"", "00:05", 5000}};
  {
    DiskWriter writer;
    RunRecords records(scratch.path(), "", log, writer);
    records.load();
    EXPECT_EQ(records.runs(), std::vector<RunRecord>{earlier});
    EXPECT_EQ(contents_of(file), saved) << "read, not rewritten";
    records.keep(run, out);
    EXPECT_TRUE(records.wait());
  }
  EXPECT_EQ(log.str(), "");
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"records.txt"}) << "nothing set aside";
  EXPECT_EQ(parse_records(contents_of(file)).runs, (std::vector<RunRecord>{earlier, run}));
}

}  // namespace
}  // namespace nearsight::testing
