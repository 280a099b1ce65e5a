/*
 * Fills the registry in the first call, through a function-local static, and returns that same
 * object ever after.
 */
#include "objects/registry.hpp"

#include "flow/player.hpp"
#include "objects/flag.hpp"
#include "objects/key.hpp"
#include "objects/spike.hpp"
#include "objects/wall.hpp"
#include "screens/boot.hpp"
#include "screens/completion.hpp"
#include "screens/title.hpp"

namespace nearsight {

const ObjectRegistry& game_objects() {
  static const ObjectRegistry registry = [] {
    ObjectRegistry r;
    r.add<Player>();
    r.add<Wall>();
    r.add<Flag>();
    r.add<Spike>();
    r.add<Key>();
    r.add<BootScreen>();
    r.add<TitleScreen>();
    r.add<CompletionScreen>();
    // Named separately: a wall looks this sprite up by name and wears it only while locked.
    r.require_sprite(kLockedSprite);
    return r;
  }();
  return registry;
}

}  // namespace nearsight
