// Writes one seed input for the level loader fuzzer per game object: a room holding the player, a
// wall and that object, which carries every field of its own as a parameter, at the value the
// object starts with. The shipped levels set only four fields on a few objects; from these seeds
// the fuzzer has every field of every object within one mutation of a number.
//
// usage: object_seeds DIR   (writes DIR/object-NAME for every object)

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "registry/registry.hpp"

namespace {

using nlohmann::json;

class ParameterWriter final : public nearsight::FieldVisitor {
 public:
  explicit ParameterWriter(json& properties) : properties_(properties) {}
  void field(std::string_view name, int& value) override { add(name, "int", value); }
  void field(std::string_view name, std::int64_t& value) override { add(name, "int", value); }
  void field(std::string_view name, double& value) override {
    if (std::isfinite(value)) add(name, "float", value);
  }

 private:
  template <class T>
  void add(std::string_view name, const char* type, T value) {
    properties_.push_back({{"name", std::string(name)}, {"type", type}, {"value", value}});
  }
  json& properties_;
};

json placed(int id, std::string_view type, int x, int y) {
  return {{"id", id}, {"type", std::string(type)}, {"x", x}, {"y", y}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: object_seeds DIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  int written = 0;
  for (const nearsight::ObjectType& type : nearsight::game_objects().types()) {
    json object = placed(3, type.name, 160, 128);
    json properties = json::array();
    ParameterWriter writer(properties);
    type.make()->visit_fields(writer);
    object["properties"] = properties;
    const json map = {
        {"width", 20},
        {"height", 12},
        {"tilewidth", 32},
        {"tileheight", 32},
        {"layers",
         {{{"type", "objectgroup"},
           {"name", "objects"},
           {"objects", {placed(1, "pl", 64, 64), placed(2, "wall_obj", 96, 160), object}}}}}};
    const std::string name = "object-" + std::string(type.name);
    std::ofstream out(dir / name, std::ios::binary);
    out << "rom\n=====\n" << map.dump() << '\n';
    if (!out) {
      std::cerr << "object_seeds: cannot write " << (dir / name).string() << '\n';
      return 1;
    }
    ++written;
  }
  std::printf("object_seeds: %d seeds in %s\n", written, dir.string().c_str());
  return 0;
}
