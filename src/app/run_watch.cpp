/*
 * Acts on the frames that leave a request for the next room pending. The title's request sets
 * `running_` and begins the pads; later ones add splits, and the one that leads into the
 * completion room hands both to the callback. Splits and pads begin and end together, and room 0
 * or a call to abandon drops both.
 */
#include "app/run_watch.hpp"

#include <algorithm>

#include "flow/run_timer.hpp"

namespace nearsight {

void RunWatch::frame_drawn(const Game& game) {
  const Room& room = game.room();
  const int here = room.index();
  const int count = static_cast<int>(room.rooms().size());
  const RoomRequest& request = game.pending_request();
  // The title is the second room and the completion room the last; between them the levels.
  constexpr int kTitle = 1;
  const int completion = count - 1;

  if (here == 0) abandon();  // back at the boot screen: whatever ran is over
  // With two rooms or fewer, `kTitle + 1` below would index past the end.
  if (request.type == RoomRequest::Type::next && count > 2) {
    if (here == kTitle) {
      running_ = true;
      splits_.clear();
      const std::string& first = room.rooms()[kTitle + 1].name;
      std::string about = "Nearsight: the pads of a run on " + levels_name(levels_) +
                          ", its steering pad written as pad 0, from the first frame of " + first +
                          ". Play it back with nearsight-sim";
      if (levels_ != kGameLevels) about += " --levels DIR";
      about += " --room " + first + " --input FILE --frames N, N from the last line.";
      pads_.begin(game.shared().padnumber, game.shared().T, about);
    }
    if (running_) {
      RunTimer timer;
      timer.build(game.shared().T, room.services().now());
      // Whole milliseconds, rounded down: a count of 12345678 gives 12345. A clock behind `T`
      // gives 0, not a negative time.
      const std::int64_t ms =
          std::max<std::int64_t>(0, (room.services().now() - game.shared().T).count() / 1000);
      if (here > kTitle && here < completion) {
        splits_.push_back({room.layout().name, timer.time_str, ms});
        pads_.flag_touched();
      }
      if (here + 1 == completion) {
        running_ = false;
        RunRecord run;
        run.finished = utc_now_text();
        run.levels = levels_;
        run.splits = std::move(splits_);
        run.total = {"", timer.time_str, ms};
        // The language does not promise that a moved-from vector is empty; this makes sure
        // `splits()` is.
        splits_.clear();
        std::string pads = pads_.finish();
        if (finished_) finished_(run, std::move(pads));
      }
    }
  }
}

void RunWatch::abandon() {
  running_ = false;
  splits_.clear();
  pads_.drop();
}

}  // namespace nearsight
