// Feeds the readers of the files the game keeps for the player arbitrary bytes: the records
// (records.txt) and the settings (settings.txt), as the game reads them at the start and again
// before each write. The first byte says which file the rest is.
//
// Whatever a reader takes must be what the game writes back: a text read as good is written
// again by the game's own writer, and read back the same, runs, settings and comments alike; a
// text that is not good names its line and what is wrong, in one line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/run_records.hpp"
#include "app/window_settings.hpp"

namespace {

using namespace nearsight;

[[noreturn]] void broken_promise(const char* what, std::string_view text) {
  std::fprintf(stderr, "kept_files_fuzz: %s\n%.*s\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

void check_damage(const std::string& damage, std::string_view text) {
  if (!damage.starts_with("line ")) broken_promise("damage without its line", text);
  if (damage.find('\n') != std::string::npos) broken_promise("damage of more than a line", text);
}

void records(std::string_view text) {
  const ParsedRecords parsed = parse_records(text);
  if (parsed.damage) {
    check_damage(*parsed.damage, text);
    if (!parsed.runs.empty()) broken_promise("runs kept from a damaged file", text);
    return;
  }
  const std::string written = format_records(parsed.runs, parsed.notes_after);
  const ParsedRecords again = parse_records(written);
  if (again.damage) broken_promise("what the game wrote reads as damaged", written);
  if (again.runs != parsed.runs || again.notes_after != parsed.notes_after) {
    broken_promise("what the game wrote reads back otherwise", written);
  }
  // What a finished run shows and --records prints, from what was read.
  (void)bests_report(parsed.runs);
  if (!parsed.runs.empty()) {
    (void)splits_against_best(parsed.runs.back(), parsed.runs);
  }
}

void settings(std::string_view text) {
  const ParsedSettings parsed = parse_settings(text);
  if (parsed.damage) {
    check_damage(*parsed.damage, text);
    if (!(parsed.settings == WindowSettings{}))
      broken_promise("settings from a damaged file", text);
    return;
  }
  const std::string written = format_settings(parsed.settings, parsed.notes);
  const ParsedSettings again = parse_settings(written);
  if (again.damage) broken_promise("what the game wrote reads as damaged", written);
  if (!(again.settings == parsed.settings) || again.notes != parsed.notes) {
    broken_promise("what the game wrote reads back otherwise", written);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    records(text);
  } else {
    settings(text);
  }
  return 0;
}
