#pragma once
// The registry of game objects: each object's name in level data and how to make an instance.

#include <memory>
#include <string_view>
#include <vector>

#include "flow/instance.hpp"

namespace nearsight {

// A field that level data may set on an object, and the whole values it may take: `min` to `max`
// in steps of `step` (dir_h: -1 or 1).
struct ParameterRange {
  std::string_view field;
  int min = 0;
  int max = 1;
  int step = 1;
  [[nodiscard]] bool allows(double value) const {
    return value >= min && value <= max && static_cast<int>(value) == value &&
           (static_cast<int>(value) - min) % step == 0;
  }
};

struct ObjectType {
  std::string_view name;
  std::unique_ptr<Instance> (*make)() = nullptr;
  bool has_sprite = true;  // whether the game needs a sprite file by the object's name
  // Whether level data may set only `parameters` on it; otherwise any of its own fields.
  bool limited = false;
  std::vector<ParameterRange> parameters{};
  [[nodiscard]] const ParameterRange* parameter(std::string_view field) const {
    for (const ParameterRange& range : parameters) {
      if (range.field == field) return &range;
    }
    return nullptr;
  }
};

class ObjectRegistry {
 public:
  template <class T>
  void add() {
    ObjectType type;
    type.name = T::info.name;
    type.make = [] { return std::unique_ptr<Instance>(new T()); };
    type.has_sprite = T::info.has_sprite;
    types_.push_back(std::move(type));
  }
  // An object on which level data may set only these fields, each within its range.
  template <class T>
  void add(std::vector<ParameterRange> parameters) {
    add<T>();
    types_.back().limited = true;
    types_.back().parameters = std::move(parameters);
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
