#include "registry/registry.hpp"

#include "flow/player.hpp"
#include "objects/creeper.hpp"
#include "objects/flag.hpp"
#include "objects/key.hpp"
#include "objects/moving_block.hpp"
#include "objects/orbiters.hpp"
#include "objects/spike.hpp"
#include "objects/wall.hpp"
#include "screens/boot.hpp"
#include "screens/completion.hpp"
#include "screens/demo_runner.hpp"
#include "screens/title.hpp"

namespace nearsight {

const ObjectRegistry& game_objects() {
  static const ObjectRegistry registry = [] {
    // What a level may set on each object: a patroller's axis, swapping and directions, a
    // wall's lock. Every other field an object sets itself, at its creation or every frame
    // (a speed, this frame's step, the last draw's shade), or counts on keeping as it starts
    // (an orbit's loop, which the level's rooms are built to hold).
    const std::vector<ParameterRange> patrol = {
        {"hz", 0, 1, 1}, {"vz", 0, 1, 1}, {"p", 0, 1, 1}, {"dir_h", -1, 1, 2}, {"dir_y", -1, 1, 2}};
    const std::vector<ParameterRange> lock = {{"lockedd", 0, 1, 1}};
    ObjectRegistry r;
    r.add<Player>({});
    r.add<Wall>(lock);
    r.add<Flag>({});
    r.add<Spike>(patrol);
    r.add<Key>({});
    r.add<MovingBlock>(patrol);
    r.add<Creeper>({});
    r.add<WallOrb>(lock);
    r.add<WallAnt>(lock);
    r.add<OrbitingFlag>({});
    r.add<OrbitingKey>({});
    r.add<BootScreen>({});
    r.add<TitleScreen>({});
    r.add<DemoRunner>({});
    r.add<CompletionScreen>({});
    r.require_sprite(kLockedSprite);
    return r;
  }();
  return registry;
}

}  // namespace nearsight
