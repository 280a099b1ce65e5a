/*
 * Gathers the game's object types, from the player to the screens, into one registry that is built
 * on first use and then shared read-only.
 */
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

// The lambda runs on the first call only, and a concurrent first caller waits for it; the
// reference stays valid until statics are destroyed at exit.
const ObjectRegistry& game_objects() {
  static const ObjectRegistry registry = [] {
    ObjectRegistry r;
    r.add<Player>();
    r.add<Wall>();
    r.add<Flag>();
    r.add<Spike>();
    r.add<Key>();
    r.add<MovingBlock>();
    r.add<Creeper>();
    r.add<WallOrb>();
    r.add<WallAnt>();
    r.add<OrbitingFlag>();
    r.add<OrbitingKey>();
    r.add<BootScreen>();
    r.add<TitleScreen>();
    r.add<DemoRunner>();
    r.add<CompletionScreen>();
    // Required by itself, apart from the types added above.
    r.require_sprite(kLockedSprite);
    return r;
  }();
  return registry;
}

}  // namespace nearsight
