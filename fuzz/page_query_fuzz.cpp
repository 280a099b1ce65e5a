// Feeds the browser page arbitrary addresses' queries: the text after "?", read as the page's
// shell.html reads it (URLSearchParams: parts apart at "&", a name and a value apart at the first
// "=", "+" a blank and %XX a byte; the first of each name counts), turned into the arguments it
// passes (--input FILE for ?input=, its text written to the file as the page writes it, and
// --room, --clock-start, --frame-ms and --frames), and read by the page's own reading of them.
// A query it takes is then played for a few frames' pads and clock, as the running page would
// set them; one it does not take must say why, in one line.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_game.hpp"
#include "flow/frame_input.hpp"
#include "page_options.hpp"

namespace {

using namespace nearsight;

constexpr std::int64_t kFramesPlayed = 120;

[[noreturn]] void broken_promise(const char* what, const std::string& said = "") {
  std::fprintf(stderr, "page_query_fuzz: %s\n%s", what, said.c_str());
  std::abort();
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// As URLSearchParams decodes a name or a value (a "%" not followed by two hex digits is kept).
std::string decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
               hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::string> first(const std::vector<std::pair<std::string, std::string>>& params,
                                 std::string_view name) {
  for (const auto& [key, value] : params) {
    if (key == name) return value;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view query(reinterpret_cast<const char*>(data), size);
  if (query.starts_with('?')) query.remove_prefix(1);
  std::vector<std::pair<std::string, std::string>> params;
  while (!query.empty()) {
    const std::size_t amp = std::min(query.find('&'), query.size());
    const std::string_view part = query.substr(0, amp);
    query.remove_prefix(std::min(amp + 1, query.size()));
    if (part.empty()) continue;
    const std::size_t eq = std::min(part.find('='), part.size());
    params.emplace_back(decoded(part.substr(0, eq)),
                        decoded(part.substr(std::min(eq + 1, part.size()))));
  }

  // The page's file system holds the script at /input.txt; here a file of the fuzzer's own.
  static const std::string input_file =
      "/dev/shm/nearsight_page_query_fuzz_" + std::to_string(::getpid()) + ".txt";
  std::vector<std::string> owned;
  if (const auto script = first(params, "input")) {
    std::ofstream(input_file, std::ios::binary | std::ios::trunc) << *script;
    owned.push_back("--input");
    owned.push_back(input_file);
  }
  for (const char* name : {"room", "clock-start", "frame-ms", "frames"}) {
    if (const auto value = first(params, name)) {
      owned.push_back(std::string("--") + name);
      owned.push_back(*value);
    }
  }
  const std::vector<std::string_view> args(owned.begin(), owned.end());
  GameSetup setup;
  std::ostringstream out;
  std::ostringstream err;
  if (const auto status = web::read_page_options(args, setup, out, err)) {
    // A value that reads as --help (a short option such as -h) has the usage shown, and the page
    // stops there.
    if (*status == 0) {
      if (!err.str().empty() || !out.str().starts_with("usage: ")) {
        broken_promise("a page stopped with nothing said", out.str() + err.str());
      }
      return 0;
    }
    // One line that says why, and the usage after a blank line, or nothing more: a value with a
    // line break in it is shown escaped, not broken.
    const std::string said = err.str();
    const std::size_t end = said.find('\n');
    const std::string_view rest =
        end == std::string::npos ? std::string_view() : std::string_view(said).substr(end + 1);
    if (*status != 2 || end == std::string::npos || said.find("nearsight-page: ") != 0 ||
        !(rest.empty() || rest.starts_with("\nusage: "))) {
      broken_promise("a query refused without one line saying why", said);
    }
    return 0;
  }
  if (setup.last_frame && *setup.last_frame < 0) broken_promise("a negative --frames taken");
  if (setup.script) {
    FrameInput input;
    for (std::int64_t frame = 1; frame <= kFramesPlayed; ++frame) {
      setup.script->frame_input(frame, input);
    }
  }
  return 0;
}
