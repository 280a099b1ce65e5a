// Feeds the route language's reader arbitrary bytes, as the route and demo tools read a level's
// route file, and walks what it reads: each `to` and `steer` step's moves for a few frames, the
// arithmetic a route's numbers go into. A route that is not good must name its file and line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "route/route_script.hpp"

namespace {

using namespace nearsight;

constexpr int kFramesWalked = 40;

[[noreturn]] void broken_promise(const char* what) {
  std::fprintf(stderr, "route_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<route::RouteStep> steps;
  try {
    steps = route::parse_route(in, "lv1.route");
  } catch (const route::RouteError& error) {
    const std::string_view message = error.what();
    if (!message.starts_with("lv1.route: line ")) broken_promise("a fault without its line");
    return 0;
  }
  for (const route::RouteStep& step : steps) {
    if (step.kind != route::RouteStep::Kind::to && step.kind != route::RouteStep::Kind::steer) {
      continue;
    }
    route::Point here{0, 0};
    route::Point last{0, 0};
    for (int frame = 0; frame < kFramesWalked; ++frame) {
      const route::Point move = route::next_move(step, here, last);
      if (move.x < -route::kStride || move.x > route::kStride || move.y < -route::kStride ||
          move.y > route::kStride) {
        broken_promise("a move longer than a stride");
      }
      here.x += move.x;
      here.y += move.y;
      last = move;
    }
  }
  return 0;
}
