// Draws the game's sprites and writes them as PNG files into the directory given on the command
// line.
//
// Walls, spikes, locks and moving blocks are drawn tinted: each pixel's colour is multiplied by a
// blend colour that goes from a lit near colour to one dark far colour with the distance to the
// player, and the room background is that far colour. Those sprites are therefore white in every
// pixel, the see-through ones included, and carry their detail (bevels, the keyhole, the spikes'
// facets) in alpha only: far away every pixel is the far colour whatever its alpha, so the far
// maze is truly unseen. A grey pixel would stay darker than the background far away, a silhouette
// the player could read the maze by, and so would a black see-through one wherever a scaled
// window's smoothing mixes it into the sprite's edge.
//
// Their alpha takes only four values: 0, 85, 170 and 255. The far colour's channels (66, 66, 84)
// are all multiples of 3, so with those alphas a blender that rounds each product down to a whole
// number (SDL's software renderer does) still gives the background exactly; any other alpha would
// leave the far maze one step darker than the room. Edges are smoothed within those steps.
//
// The avatar, the flags, the keys and the creeper are drawn untinted, so they have colours of
// their own, and so is the boot image `romobj`, which the boot screen stretches over the whole
// room. Their see-through pixels take the colour of the nearest drawn ones, so that smoothing
// draws no dark rim round them either.
//
//   nearsight-make-sprites assets/sprites
//
// With --icons it draws the desktop icon instead, one PNG file a size (nearsight-48.png is the
// icon of 48 x 48 pixels):
//
//   nearsight-make-sprites --icons assets/icons

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/command_line_reader.hpp"

namespace {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

// A shape answers, for a point in sprite pixels, the colour there; alpha 0 is outside it.
using Shape = std::function<Rgba(double x, double y)>;

constexpr int kSamples = 4;  // per axis: edges are smoothed by averaging 16 samples a pixel

// How a sprite is shown: tinted (white, detail in four alphas), in colours of its own with its
// see-through pixels bled, or, for the desktop icons, exactly as drawn.
enum class Paint { tinted, coloured, icon };

struct Sprite {
  std::string name;
  int width;
  int height;
  Shape shape;
  Paint paint;
};

Rgba grey(double level, double alpha = 1.0) { return {level, level, level, alpha}; }

// For the tinted sprites: white, seen as much as `alpha` says.
Rgba white(double alpha) { return grey(255, alpha); }

// The tinted sprites' three visible steps.
constexpr double kFaint = 1.0 / 3.0;
constexpr double kHalf = 2.0 / 3.0;
constexpr double kSolid = 1.0;

// Signed distances to simple figures, negative inside: shapes made of several figures take the
// smallest, and a rim is where the distance is a little below zero.
double circle(double x, double y, double cx, double cy, double radius) {
  return std::hypot(x - cx, y - cy) - radius;
}
double box(double x, double y, double left, double top, double right, double bottom) {
  const double dx = std::max(left - x, x - right);
  const double dy = std::max(top - y, y - bottom);
  return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) + std::min(std::max(dx, dy), 0.0);
}

// A keyhole: a round top over a slot widening downward, centred on (cx, cy) and scaled by `size`.
double keyhole(double x, double y, double cx, double cy, double size) {
  const double u = (x - cx) / size, v = (y - cy) / size;
  const double top = circle(u, v, 0, 0, 2.6);
  // The slot: a narrow neck under the round top, flaring toward its foot.
  const double half_width = 0.8 + 0.15 * std::clamp(v, 0.0, 5.5);
  const double slot = box(u, v, -half_width, 0, half_width, 5.5);
  return std::min(top, slot) * size;
}

// One pixel: the shape's 16 samples averaged premultiplied and turned back to straight alpha.
struct Sampled {
  std::array<Uint8, 4> rgba{};  // alpha 0: nothing of the shape, and black
  double coverage = 0;          // the alpha before rounding, 0 to 1
};

Uint8 channel(double v) { return static_cast<Uint8>(std::clamp(std::lround(v), 0L, 255L)); }

Sampled sample(const Shape& shape, int px, int py) {
  double r = 0, g = 0, b = 0, a = 0;
  for (int sy = 0; sy < kSamples; ++sy) {
    for (int sx = 0; sx < kSamples; ++sx) {
      const Rgba c = shape(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples);
      r += c.r * c.a;
      g += c.g * c.a;
      b += c.b * c.a;
      a += c.a;
    }
  }
  if (a <= 0) return {};
  return {
      {channel(r / a), channel(g / a), channel(b / a), channel(a * 255.0 / (kSamples * kSamples))},
      a / (kSamples * kSamples)};
}

// A tinted pixel: white, its alpha the nearest of the four steps.
std::array<Uint8, 4> tinted(const Sampled& s) {
  return {255, 255, 255,
          static_cast<Uint8>(85 * std::lround(std::clamp(s.coverage, 0.0, 1.0) * 3))};
}

// Gives every see-through pixel of an untinted sprite the colour of the drawn pixels nearest it,
// growing the drawn area a ring of pixels at a time: averaged over a pixel's drawn neighbours,
// then over the pixels coloured in the rings before. A sprite with nothing drawn stays black.
void bleed(std::vector<std::array<Uint8, 4>>& pixels, int width, int height) {
  std::vector<char> known(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) known[i] = pixels[i][3] != 0;
  for (bool grew = true; grew;) {
    grew = false;
    std::vector<char> next = known;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const auto at = static_cast<std::size_t>(y * width + x);
        if (known[at]) continue;
        int sum[3] = {0, 0, 0};
        int count = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            const auto from = static_cast<std::size_t>(ny * width + nx);
            if (!known[from]) continue;
            for (int c = 0; c < 3; ++c) sum[c] += pixels[from][static_cast<std::size_t>(c)];
            ++count;
          }
        }
        if (count == 0) continue;
        for (int c = 0; c < 3; ++c) {
          pixels[at][static_cast<std::size_t>(c)] =
              static_cast<Uint8>((sum[c] + count / 2) / count);
        }
        next[at] = 1;
        grew = true;
      }
    }
    known = std::move(next);
  }
}

// The wall: a block with a bevel two pixels wide, the lit top and left edges letting a little of
// the dark background through and the shaded bottom and right edges more, so that walls side by
// side still read as blocks near the player.
Rgba wall(double x, double y, double size) {
  const double edge = std::min({x, y, size - x, size - y});
  if (edge >= 2.0) return white(kSolid);
  const bool lit = std::min(x, y) < std::min(size - x, size - y);
  return white(lit ? kHalf : kFaint);
}

Rgba avatar(double x, double y) {
  const double cx = 12.0, cy = 12.0, radius = 11.0;
  const double d = std::hypot(x - cx, y - cy);
  if (d > radius) return {};
  // A soft rim and a highlight up and to the left make it read as round.
  const double highlight = std::hypot(x - 9.0, y - 8.5);
  if (highlight < 3.0) return grey(255);
  if (d > radius - 1.5) return {190, 205, 225, 1};
  const double shade = 245 - 30 * (d / radius);
  return {shade, shade + 4, std::min(255.0, shade + 10), 1};
}

// A warm red pennant on a light pole: it is drawn untinted, and has to stand out on the dark
// room once it is revealed.
Rgba flag(double x, double y) {
  if (x >= 3 && x < 12 && y >= 28 && y < 30) return {170, 170, 180, 1};  // the foot
  if (x >= 6 && x < 9 && y >= 3 && y < 30) {
    // The pole, lit from the left.
    return x < 7 ? Rgba{245, 245, 250, 1} : Rgba{200, 200, 210, 1};
  }
  if (circle(x, y, 7.5, 3.0, 1.8) < 0) return {250, 220, 120, 1};  // the knob on top
  const double left = 9, top = 4, bottom = 18, tip = 28;
  if (x >= left && y >= top && y <= bottom) {
    const double mid = (top + bottom) / 2;
    const double half = (bottom - top) / 2 * (1 - (x - left) / (tip - left));
    const double inside = half - std::abs(y - mid);
    if (inside >= 0) {
      if (inside < 1.0) return {170, 40, 30, 1};  // the hem
      // The upper half catches the light.
      return y < mid ? Rgba{240, 90, 60, 1} : Rgba{215, 70, 45, 1};
    }
  }
  return {};
}

// A spiked ball: eight broad, sharp blades round a hub, the four straight ones reaching the box's
// sides and the four diagonal ones its corners, since all of the box hurts. Each blade is cut
// along its middle into a lit facet and a shaded one, so that it reads as a hard, pointed edge
// rather than a line, and a dark ring sets the hub apart.
Rgba spikes(double x, double y) {
  const double cx = 16, cy = 16;
  const double dx = x - cx, dy = y - cy;
  const double d = std::hypot(dx, dy);
  if (d < 3.6) return white(kSolid);  // the hub
  if (d < 5.0) return white(kFaint);  // its ring
  const double angle = std::atan2(dy, dx);
  const double sector = 2 * std::numbers::pi / 8;
  const double nearest = std::round(angle / sector);
  const double across = std::remainder(angle, sector);  // signed angle from the blade's middle
  const bool diagonal = static_cast<long>(std::lround(nearest)) % 2 != 0;
  const double length = diagonal ? 21.5 : 16.0;
  // A blade's half width narrows straight from its base at the hub to nothing at its tip.
  const double base_half_width = 5.4;
  const double half_width = base_half_width * (1 - d / length);
  const double off_middle = d * std::sin(across);  // in pixels, across the blade
  if (d > length || std::abs(off_middle) > half_width) return {};
  // Light from the top left: the facet on that side of each blade is the lit one.
  const double side = nearest * sector + (off_middle < 0 ? -1 : 1) * std::numbers::pi / 2;
  const bool lit = std::cos(side) + std::sin(side) < 0;
  return white(lit ? kSolid : kHalf);
}

// The lock: the wall with a padlock set in it, the padlock solid on the dim plate round it, its
// shackle arched above and a keyhole cut right through its body, so that near the player the
// room's dark shows in the hole. The key's bow carries the same keyhole, so that a key and the
// locks it opens read as a pair.
Rgba locked(double x, double y) {
  const double edge = std::min({x, y, 32 - x, 32 - y});
  if (edge < 2.0) return wall(x, y, 32);
  const double body = box(x, y, 10, 15, 22, 26) - 1.5;
  if (body < 0) {
    const double hole = keyhole(x, y, 16, 18.6, 1.0);
    if (hole < 0) return {};
    if (hole < 1.0) return white(kFaint);  // the hole's rim
    return white(kSolid);
  }
  if (body < 1.0) return white(kFaint);  // a dark line round the body sets it off the shackle
  const double shackle = std::abs(circle(x, y, 16, 13.5, 5.0)) - 1.6;
  if (shackle < 0) return white(kSolid);
  if (edge < 3.0) return white(kHalf);  // a frame inside the bevel, so that it reads as a wall
  return white(kFaint);                 // the plate the padlock is set in
}

// The key: a gold bow with the locks' keyhole cut through it, a shaft and two teeth, with a
// darker rim and a highlight. Keys are drawn untinted and fade in with nearness, so it is coloured.
Rgba key(double x, double y) {
  const double bow = std::max(circle(x, y, 9, 16, 7.5), -keyhole(x, y, 9, 14.6, 0.85));
  const double shaft = box(x, y, 15, 14, 29.5, 18);
  const double teeth = std::min(box(x, y, 21, 18, 23.5, 23), box(x, y, 26, 18, 29.5, 24.5));
  const double d = std::min({bow, shaft, teeth});
  if (d >= 0) return {};
  if (d > -1.0) return {150, 100, 30, 1};  // the rim
  // A highlight on the bow's upper left and along the top of the shaft.
  const bool bow_light = bow < 0 && circle(x, y, 5.6, 11.8, 2.2) < 0;
  const bool shaft_light = shaft < 0 && y < 15.5 && x > 17 && x < 28;
  if (bow_light || shaft_light) return {255, 238, 160, 1};
  return {240, 200, 90, 1};
}

// The moving block: the wall's bevel round a braced panel, a cross of grooves from corner to
// corner, so that a block reads apart from the still walls it slides between.
Rgba moving_block(double x, double y) {
  const double edge = std::min({x, y, 32 - x, 32 - y});
  if (edge < 2.0) return wall(x, y, 32);
  if (edge >= 4.0 && edge < 5.0) return white(kFaint);  // the groove round the panel
  const double diagonal = std::min(std::abs(x - y), std::abs(x + y - 32)) / std::numbers::sqrt2;
  if (edge >= 5.0 && diagonal < 0.9) return white(kFaint);
  return white(kSolid);
}

// The orbiting wall: the wall with a ring groove and an arrowhead on the ring's top, pointing the
// way the wall goes round: right for clockwise (`sense` 1), left for counterclockwise (-1).
Rgba orbiting_wall(double x, double y, double sense) {
  const double edge = std::min({x, y, 32 - x, 32 - y});
  if (edge < 2.0) return wall(x, y, 32);
  const double ring = std::abs(circle(x, y, 16, 16, 9));
  // The arrowhead: a small triangle astride the ring's top, its tip `sense` pixels ahead.
  const double along = (x - 16) * sense;
  const bool arrow = along > -2.5 && along < 3.0 && std::abs(y - 7) < (3.0 - along) * 0.9;
  if (ring < 0.7 || arrow) return white(kFaint);
  if (circle(x, y, 16, 16, 1.6) < 0) return white(kFaint);  // the centre it turns round
  return white(kSolid);
}

// The creeper: a violet slime, a soft mound wider at its foot than at its top, smooth all round so
// that nothing of it reads as a point: it must not be taken for a spike, whose pink and blades it
// shares nothing with. Two big eyes look out of it, toward the player it creeps after. It is drawn
// untinted and fades in with nearness, so it must show plainly on the dark room once it is seen.
Rgba creeper(double x, double y) {
  const double cx = 12;
  // The mound: a dome melting into a foot that bulges out to either side, flat on the floor.
  const double dome = circle(x, y, cx, 11.5, 8.0);
  const double foot = (std::hypot((x - cx) / 10.5, (y - 17.0) / 4.8) - 1.0) * 4.8;
  const double melt = 3.0;  // how far the two figures flow into each other
  const double h = std::clamp(0.5 + 0.5 * (foot - dome) / melt, 0.0, 1.0);
  const double mound = foot + (dome - foot) * h - melt * h * (1 - h);
  const double body = std::max(mound, y - 21.5);
  if (body >= 0) return {};
  for (const double ex : {8.6, 15.4}) {
    const double eye = circle(x, y, ex, 11.5, 2.7);
    if (eye < 0) {
      if (circle(x, y, ex + 0.4, 12.3, 1.3) < 0) return {30, 10, 45, 1};  // the pupil
      return eye > -0.6 ? Rgba{120, 100, 150, 1} : Rgba{245, 245, 235, 1};
    }
  }
  if (body > -1.2) return {70, 35, 120, 1};  // the rim
  // A sheen on the dome's upper left; lighter above, darker toward the floor.
  if (circle(x, y, 8.0, 7.2, 1.6) < 0) return {215, 180, 250, 1};
  const double shade = 1.0 - 0.3 * std::clamp((y - 4) / 17, 0.0, 1.0);
  return {160 * shade, 95 * shade, 235 * shade, 1};
}

// ---- the boot image ---------------------------------------------------------------------

// A corner of a maze seen as the game shows it: lit walls around the avatar, sinking into the
// dark with distance, and the game's name below in a small pixel font of its own. It is drawn
// at 16:10, the shape of the rooms (40 x 25 cells of 32 pixels), so that the boot screen's
// stretch to the room scales both axes alike.
constexpr int kBootWidth = 640;
constexpr int kBootHeight = 400;
constexpr double kBootCell = 20.0;
constexpr int kBootColumns = 32;
constexpr int kBootRows = 20;

// '#' is a wall, one cell of kBootCell pixels. The avatar stands in the open cell at (13, 7),
// halfway down the maze; the open rows below the maze hold the name.
constexpr const char* kBootMaze[kBootRows] = {
    "################################",  //
    "#.....#.........#.......#......#",  //
    "#.###.#.#######.#.#####.#.####.#",  //
    "#.#...#.#.....#...#...#.#.#....#",  //
    "#.#.###.#.###.#####.#.#.#.#.####",  //
    "#.#.....#.#.#.......#.#...#....#",  //
    "#.#######.#.#########.#######..#",  //
    "#.........#....#......#.....#..#",  //
    "#####.#####.##.#.######.###.#..#",  //
    "#.....#.....#..#......#...#....#",  //
    "#.###.#.###.#.##.####.#.#.#.##.#",  //
    "#...#...#...#....#......#...#..#",  //
    "#.#####.#####.########.##.####.#",  //
    "#..............................#",  //
    "################################",  //
    "................................",  //
    "................................",  //
    "................................",  //
    "................................",  //
    "................................",  //
};
constexpr double kBootAvatarX = 13.5 * kBootCell;
constexpr double kBootAvatarY = 7.5 * kBootCell;

// Five columns by seven rows a letter, the top row first, the leftmost column the top bit.
struct Glyph {
  char letter;
  std::uint8_t rows[7];
};
constexpr Glyph kPixelFont[] = {
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'G', {0x0F, 0x10, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
};
constexpr const char* kBootWord = "NEARSIGHT";
constexpr double kFontPixel = 7.0;  // one font pixel, in image pixels
constexpr double kLetterPitch = 6;  // font pixels from one letter's left edge to the next
constexpr double kWordTop = 310.0;  // below the maze, which ends at 300

bool font_pixel_set(char letter, int column, int row) {
  for (const Glyph& glyph : kPixelFont) {
    if (glyph.letter == letter) return ((glyph.rows[row] >> (4 - column)) & 1) != 0;
  }
  return false;
}

// Whether (x, y) is on a lit pixel of the name.
bool in_word(double x, double y) {
  const int letters = static_cast<int>(std::char_traits<char>::length(kBootWord));
  const double width = (letters * kLetterPitch - 1) * kFontPixel;
  const double left = (kBootWidth - width) / 2;
  const double fx = (x - left) / kFontPixel;
  const double fy = (y - kWordTop) / kFontPixel;
  if (fx < 0 || fy < 0 || fy >= 7) return false;
  const int letter = static_cast<int>(fx / kLetterPitch);
  if (letter >= letters) return false;
  const int column = static_cast<int>(fx - letter * kLetterPitch);
  if (column >= 5) return false;
  // Each font pixel is a block with a one-image-pixel gap, a hint of the screens of old.
  const double in_x = (fx - std::floor(fx)) * kFontPixel;
  const double in_y = (fy - std::floor(fy)) * kFontPixel;
  if (in_x > kFontPixel - 1 || in_y > kFontPixel - 1) return false;
  return font_pixel_set(kBootWord[letter], column, static_cast<int>(fy));
}

Rgba mix(const Rgba& a, const Rgba& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

Rgba boot_image(double x, double y) {
  const Rgba far{66, 66, 84, 1};
  const Rgba dark{22, 22, 30, 1};
  const Rgba near_wall{100, 144, 138, 1};
  // The field darkens away from the middle, toward the edges of the screen.
  const double cx = x / kBootWidth - 0.5, cy = y / kBootHeight - 0.45;
  Rgba field = mix(far, dark, std::min(1.0, std::hypot(cx * 1.2, cy * 1.6) * 1.6));

  if (in_word(x, y)) {
    // The name is lit from above, like the walls near the avatar.
    const double t = (y - kWordTop) / (7 * kFontPixel);
    return mix(Rgba{210, 240, 232, 1}, near_wall, t * 0.6);
  }

  const double avatar_d = std::hypot(x - kBootAvatarX, y - kBootAvatarY);
  if (avatar_d < 8.5) {
    if (std::hypot(x - (kBootAvatarX - 2.5), y - (kBootAvatarY - 3)) < 2.2) return grey(255);
    if (avatar_d > 7.3) return {190, 205, 225, 1};
    const double shade = 245 - 30 * (avatar_d / 8.5);
    return {shade, shade + 4, std::min(255.0, shade + 10), 1};
  }

  const int column = static_cast<int>(x / kBootCell);
  const int row = static_cast<int>(y / kBootCell);
  if (row < kBootRows && column < kBootColumns && kBootMaze[row][column] == '#') {
    // The walls' own rule in small: near colour close by, sinking fast into the dark around.
    const double cell_x = (column + 0.5) * kBootCell, cell_y = (row + 0.5) * kBootCell;
    const double s = std::min(1.0, std::hypot(cell_x - kBootAvatarX, cell_y - kBootAvatarY) / 190);
    const Rgba wall_colour = mix(near_wall, field, s * s);
    const double in_x = x - column * kBootCell, in_y = y - row * kBootCell;
    const double edge = std::min({in_x, in_y, kBootCell - in_x, kBootCell - in_y});
    if (edge < 1.5) {
      const bool lit = std::min(in_x, in_y) < std::min(kBootCell - in_x, kBootCell - in_y);
      return mix(field, wall_colour, lit ? 0.85 : 0.6);
    }
    return wall_colour;
  }
  return field;
}

// ---- the desktop icon ---------------------------------------------------------------------

// The boot image's scene brought close: the avatar at a turn of the maze, the walls by it lit in
// the walls' near colour and sinking into the dark a cell or two away, on a rounded tile. A small
// icon is a window onto fewer cells, so that the avatar and the walls next to it keep enough
// pixels to read as such in a panel or a menu.
constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

// The avatar stands in the middle cell, tucked into a corner of walls with a way on to the right
// and down; each size shows the middle `icon_cells` of these.
constexpr int kIconMazeCells = 7;
constexpr const char* kIconMaze[kIconMazeCells] = {
    "#.##.##",  //
    ".......",  //
    "#.###.#",  //
    "..#@..#",  //
    "#.#.#..",  //
    "....#.#",  //
    "##.##.#",  //
};

int icon_cells(int size) { return size >= 64 ? 7 : size >= 32 ? 5 : 3; }

Rgba icon(double x, double y, int size) {
  // In units of the icon's side, so that every size is the same drawing.
  const double u = x / size, v = y / size;
  const double margin = 1.0 / 32, corner = 0.16;
  const double tile =
      box(u, v, margin + corner, margin + corner, 1 - margin - corner, 1 - margin - corner) -
      corner;
  if (tile > 0) return {};

  const Rgba far{66, 66, 84, 1};
  const Rgba dark{18, 18, 26, 1};
  const Rgba near_wall{122, 178, 168, 1};
  const Rgba lit_edge{190, 235, 222, 1};
  const int cells = icon_cells(size);
  const double cell = (1 - 2 * margin) / cells;
  // Where the cell under (u, v) sits in the maze, and the point's offset from the avatar in cells.
  const double mx = (u - margin) / cell + (kIconMazeCells - cells) / 2.0;
  const double my = (v - margin) / cell + (kIconMazeCells - cells) / 2.0;
  const double centre = kIconMazeCells / 2.0;
  const double from_avatar = std::hypot(mx - centre, my - centre);
  // The light falls off over the window, whatever its number of cells: the small icons are the
  // same lit corner, seen nearer.
  const double reach = cells * 0.5;

  // The floor keeps a little of the avatar's light round it, and is dark beyond.
  Rgba field = mix(far, dark, std::min(1.0, std::pow(from_avatar / reach, 0.7)));
  // The rim of the tile, a little lighter, so that the icon holds its shape on a dark panel.
  if (tile > -1.5 / size) field = mix(field, far, 0.8);

  const double avatar_radius = 0.4;
  if (from_avatar < avatar_radius) {
    const double highlight = std::hypot(mx - (centre - 0.11), my - (centre - 0.13));
    if (highlight < 0.1) return grey(255);
    if (from_avatar > avatar_radius - 0.06) return {190, 205, 225, 1};
    const double shade = 245 - 30 * (from_avatar / avatar_radius);
    return {shade, shade + 4, std::min(255.0, shade + 10), 1};
  }

  const int column = static_cast<int>(std::floor(mx));
  const int row = static_cast<int>(std::floor(my));
  const bool in_maze = column >= 0 && row >= 0 && column < kIconMazeCells && row < kIconMazeCells;
  if (!in_maze || kIconMaze[row][column] != '#') return field;
  // A wall's nearness is the distance of its own middle, as with the game's walls, so that the
  // maze reads as blocks rather than as a glow; the far ones are the floor's colour, unseen.
  const double s =
      std::min(1.0, std::hypot(column + 0.5 - centre, row + 0.5 - centre) / (reach + 0.5));
  const Rgba wall_colour = mix(near_wall, field, s * s);
  const double in_x = mx - column, in_y = my - row;
  const double edge = std::min({in_x, in_y, 1 - in_x, 1 - in_y});
  // The bevel of the wall sprite, at least one pixel wide at every size.
  if (edge < std::max(2.0 / 32, 1.0 / (cell * size))) {
    const bool lit = std::min(in_x, in_y) < std::min(1 - in_x, 1 - in_y);
    return lit ? mix(wall_colour, mix(lit_edge, field, s * s), 0.6) : mix(field, wall_colour, 0.6);
  }
  return wall_colour;
}

bool write(const Sprite& sprite, const std::filesystem::path& dir) {
  std::vector<std::array<Uint8, 4>> pixels;
  pixels.reserve(static_cast<std::size_t>(sprite.width) * static_cast<std::size_t>(sprite.height));
  for (int y = 0; y < sprite.height; ++y) {
    for (int x = 0; x < sprite.width; ++x) {
      const Sampled s = sample(sprite.shape, x, y);
      pixels.push_back(sprite.paint == Paint::tinted ? tinted(s) : s.rgba);
    }
  }
  if (sprite.paint == Paint::coloured) bleed(pixels, sprite.width, sprite.height);

  const std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface(
      SDL_CreateRGBSurfaceWithFormat(0, sprite.width, sprite.height, 32, SDL_PIXELFORMAT_RGBA32),
      SDL_FreeSurface);
  if (!surface) {
    std::cerr << "nearsight-make-sprites: " << SDL_GetError() << '\n';
    return false;
  }
  SDL_LockSurface(surface.get());
  for (int y = 0; y < sprite.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                 y * surface->pitch);
    for (int x = 0; x < sprite.width; ++x) {
      const auto& p = pixels[static_cast<std::size_t>(y * sprite.width + x)];
      row[x] = SDL_MapRGBA(surface->format, p[0], p[1], p[2], p[3]);
    }
  }
  SDL_UnlockSurface(surface.get());
  const std::filesystem::path file = dir / (sprite.name + ".png");
  if (IMG_SavePNG(surface.get(), file.c_str()) != 0) {
    std::cerr << "nearsight-make-sprites: " << file.string() << ": " << IMG_GetError() << '\n';
    return false;
  }
  std::cout << file.string() << '\n';
  return true;
}

constexpr std::string_view kUsage =
    "usage: nearsight-make-sprites [--icons] DIR\n"
    "\n"
    "Draws the game's sprites into DIR, one PNG file a sprite.\n"
    "\n"
    "  --icons  draw the game's icons instead, one a size\n"
    "  --help   show this text\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  bool icons = false;
  std::filesystem::path dir;
  nearsight::CommandLineReader reader;
  reader.flag("--icons", [&] { icons = true; });
  reader.argument("DIR", [&](const std::string& word) { dir = word; });
  if (const auto status = nearsight::read_command_line(reader, args, "nearsight-make-sprites",
                                                       kUsage, std::cout, std::cerr)) {
    return *status;
  }
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::cerr << "nearsight-make-sprites: " << dir.string() << ": " << error.message() << '\n';
    return 2;
  }
  std::vector<Sprite> sprites;
  if (icons) {
    // One drawing a size rather than one scaled: each size is drawn at its own pixels.
    for (const int size : kIconSizes) {
      sprites.push_back({"nearsight-" + std::to_string(size), size, size,
                         [size](double x, double y) { return icon(x, y, size); }, Paint::icon});
    }
  } else {
    const Paint tinted = Paint::tinted;
    const Paint coloured = Paint::coloured;
    sprites = {
        {"pl", 24, 24, avatar, coloured},
        // The title demo's runner shows how the game plays: it looks like the avatar.
        {"screen_pl", 24, 24, avatar, coloured},
        {"wall_obj", 32, 32, [](double x, double y) { return wall(x, y, 32); }, tinted},
        {"flag_obj", 32, 32, flag, coloured},
        {"spike_obj", 32, 32, spikes, tinted},
        {"Locked", 32, 32, locked, tinted},
        {"keyObj", 32, 32, key, coloured},
        {"movingblock", 32, 32, moving_block, tinted},
        {"wall_obj_orb", 32, 32, [](double x, double y) { return orbiting_wall(x, y, 1); }, tinted},
        {"wall_obj_ant", 32, 32, [](double x, double y) { return orbiting_wall(x, y, -1); },
         tinted},
        {"creeper", 24, 24, creeper, coloured},
        // The orbiting flag and key look like the still ones: they behave alike when touched.
        {"flag_obj_rot", 32, 32, flag, coloured},
        {"keyRot", 32, 32, key, coloured},
        {"romobj", kBootWidth, kBootHeight, boot_image, coloured},
    };
  }
  bool ok = true;
  for (const Sprite& sprite : sprites) ok = write(sprite, dir) && ok;
  return ok ? 0 : 1;
}
