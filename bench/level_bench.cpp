// Reading the shipped levels: the loader whole (rooms.txt and every map, into room layouts), the
// game's way (simdjson where it is sure, see src/level/fast_json.hpp) and by the precise reader
// alone; the precise reader's JSON parsing alone (text to document); and, on the same bytes,
// simdjson's document parser (Debian's libsimdjson-dev) as the floor of a fast JSON parser; each
// in the maps' bytes a second. The files are read into memory once, before timing, except by the
// whole loader, which reads them as the game does.
//
//   taskset -c 0 build-release/bench/level_bench

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/asset_paths.hpp"
#include "level/json_text.hpp"
#include "level/level_files.hpp"
#include "level/level_loader.hpp"
#include "registry/registry.hpp"

namespace nearsight {
namespace {

struct Map {
  std::string file;
  std::string text;
};

const std::vector<Map>& shipped_maps() {
  static const std::vector<Map> maps = [] {
    std::vector<Map> read;
    for (const auto& path : list_directory(assets_dir() / "levels", ".tmj", "level")) {
      read.push_back({path.string(), read_level_file(path, std::size_t{1} << 24, "level data")});
    }
    return read;
  }();
  return maps;
}

std::int64_t map_bytes() {
  std::int64_t bytes = 0;
  for (const Map& map : shipped_maps()) bytes += static_cast<std::int64_t>(map.text.size());
  return bytes;
}

void BM_LoadLevels(benchmark::State& state, JsonParsing parsing) {
  LoadOptions options;
  options.parsing = parsing;
  for (auto _ : state) {
    benchmark::DoNotOptimize(load_levels(assets_dir() / "levels", game_objects(), options));
  }
  state.SetBytesProcessed(state.iterations() * map_bytes());
}

void BM_ParseJson(benchmark::State& state) {
  for (auto _ : state) {
    for (const Map& map : shipped_maps()) benchmark::DoNotOptimize(parse_json(map.text, map.file));
  }
  state.SetBytesProcessed(state.iterations() * map_bytes());
}

void BM_SimdjsonDom(benchmark::State& state) {
  simdjson::dom::parser parser;
  std::vector<simdjson::padded_string> padded;
  for (const Map& map : shipped_maps()) padded.emplace_back(map.text);
  for (auto _ : state) {
    for (const simdjson::padded_string& text : padded) {
      simdjson::dom::element root;
      if (parser.parse(text).get(root) != simdjson::SUCCESS) {
        state.SkipWithError("simdjson refused a shipped map");
        return;
      }
      benchmark::DoNotOptimize(root);
    }
  }
  state.SetBytesProcessed(state.iterations() * map_bytes());
}

BENCHMARK_CAPTURE(BM_LoadLevels, game, JsonParsing::fast_where_sure)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadLevels, precise, JsonParsing::precise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonDom)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nearsight

BENCHMARK_MAIN();
