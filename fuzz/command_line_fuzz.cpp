// Feeds the game's and the runner's command lines arbitrary arguments: the input split at NUL
// bytes, the first byte saying whose. The game's reader answers with a setup, a text to print or
// a fault; the runner's with its options or a usage error (its --clock-start date, --frame-ms and
// --screenshot N:FILE among them). Either must answer, in words, and never take what its own
// rules refuse.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "sim/options.hpp"

namespace {

using namespace nearsight;

[[noreturn]] void broken_promise(const char* what) {
  std::fprintf(stderr, "command_line_fuzz: %s\n", what);
  std::abort();
}

void game(const std::vector<std::string_view>& args) {
  const CommandLine line = parse_command_line(args);
  if (line.error && line.error->empty()) broken_promise("a fault without words");
  if (line.error || line.print) return;
  if (line.setup.levels && line.setup.levels->empty()) broken_promise("an empty --levels taken");
  if (line.setup.record && line.setup.record->empty()) broken_promise("an empty --record taken");
}

void runner(const std::vector<std::string_view>& args) {
  sim::SimOptions options;
  try {
    options = sim::parse_options(args);
  } catch (const UsageError& error) {
    if (std::string_view(error.what()).empty()) broken_promise("a usage error without words");
    return;
  }
  if (options.frames < 0) broken_promise("a negative --frames taken");
  if (!std::isfinite(options.frame_ms) || options.frame_ms < 0) {
    broken_promise("a --frame-ms that is no time taken");
  }
  for (const sim::ScreenshotRequest& shot : options.screenshots) {
    if (shot.frame < 0 || shot.file.empty()) broken_promise("a --screenshot out of range taken");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string_view> args;
  for (std::size_t at = 0; at <= rest.size();) {
    const std::size_t end = std::min(rest.find('\0', at), rest.size());
    args.push_back(rest.substr(at, end - at));
    at = end + 1;
  }
  if (data[0] % 2 == 0) {
    game(args);
  } else {
    runner(args);
  }
  return 0;
}
