#pragma once
// Which demo a title room plays. The game's own record steers its runner through the game's own
// title maze and nowhere else: played in another maze it walks into the walls. So a level pack's
// title whose maze is the game's plays the game's record; one with a maze of its own plays the
// demo the pack carries beside its map (`NAME.demo`, a pad script: pad 0's stick, frame by frame
// from the room's first frame to the frame of the script's last line, then again from the
// start); and one with neither shows the title without a demo.

#include <filesystem>
#include <string>
#include <vector>

#include "flow/layout.hpp"

namespace nearsight {

struct TitleDemoChoice {
  std::string room;
  TitleDemo demo = TitleDemo::game;
  std::filesystem::path file;  // TitleDemo::own: the pack's demo
  std::size_t rows = 0;        // the frames the demo lasts before it starts again
};

// The demo file a pack gives the room `name`: `DIR/NAME.demo`.
std::filesystem::path demo_file(const std::filesystem::path& dir, const std::string& name);

// Chooses the demo of every room of `rooms` (loaded from `dir`) that holds a demo runner, and
// says which. `game_title` is the game's own title room, whose maze the game's record was made
// for. Throws LevelError for a demo file that cannot be read or is no pad script.
std::vector<TitleDemoChoice> choose_title_demos(RoomSequence& rooms,
                                                const std::filesystem::path& dir,
                                                const RoomLayout& game_title);

// Whether two rooms place the same objects in the same places with the same parameters.
bool same_maze(const RoomLayout& a, const RoomLayout& b);

}  // namespace nearsight
