#pragma once
// The registry of game objects: each object's name in level data and how to make an instance.

#include <memory>
#include <string_view>
#include <vector>

#include "flow/instance.hpp"

namespace nearsight {

struct ObjectType {
  std::string_view name;
  std::unique_ptr<Instance> (*make)();
  bool has_sprite = true;  // whether the game needs a sprite file by the object's name
};

class ObjectRegistry {
 public:
  template <class T>
  void add() {
    types_.push_back(ObjectType{T::info.name, [] { return std::unique_ptr<Instance>(new T()); },
                                T::info.has_sprite});
  }
  [[nodiscard]] const ObjectType* find(std::string_view name) const {
    for (const auto& type : types_) {
      if (type.name == name) return &type;
    }
    return nullptr;
  }
  [[nodiscard]] const std::vector<ObjectType>& types() const { return types_; }

  // A sprite the objects switch to besides their own, which the game cannot start without.
  void require_sprite(std::string_view name) { extra_sprites_.push_back(name); }
  [[nodiscard]] const std::vector<std::string_view>& extra_sprites() const {
    return extra_sprites_;
  }

 private:
  // Registered once at start-up and never changed, so ObjectType pointers stay valid.
  std::vector<ObjectType> types_;
  std::vector<std::string_view> extra_sprites_;
};

}  // namespace nearsight
