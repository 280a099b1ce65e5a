/*
 * Hands out sprite ids that are positions in one vector; nothing is removed or reordered, so an id
 * keeps its meaning.
 */
#pragma once
// The sprite catalogue: every sprite's name and size. A sprite's size is its instances' box.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.hpp"

namespace nearsight {

struct SpriteInfo {
  std::string name;
  int width = 0;
  int height = 0;
};

class SpriteCatalog {
 public:
  // May move the stored entries, so a reference from info must not be held across it.
  SpriteId add(std::string name, int width, int height) {
    sprites_.push_back({std::move(name), width, height});
    return static_cast<SpriteId>(sprites_.size() - 1);
  }
  // Searches in order of adding, so the first of two equal names wins.
  [[nodiscard]] std::optional<SpriteId> find(std::string_view name) const {
    for (std::size_t i = 0; i < sprites_.size(); ++i) {
      if (sprites_[i].name == name) return static_cast<SpriteId>(i);
    }
    return std::nullopt;
  }
  // An id outside the catalogue throws std::out_of_range.
  [[nodiscard]] const SpriteInfo& info(SpriteId id) const {
    return sprites_.at(static_cast<std::size_t>(id));
  }
  [[nodiscard]] std::size_t size() const { return sprites_.size(); }

 private:
  std::vector<SpriteInfo> sprites_;
};

}  // namespace nearsight
