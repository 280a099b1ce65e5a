#pragma once
// Parsing a level file's JSON text. A fault is reported at its line and column, counted from
// the byte where the parser stopped, so an author can go straight to it in an editor. A key
// given twice in one object is a fault too: JSON leaves open which one counts, Tiled never
// writes it, and taking either would be a guess.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "level/limits.hpp"

namespace nearsight {

// The JSON value in `text`; `file` names it in errors. Throws LevelError.
nlohmann::json parse_json(std::string_view text, const std::string& file);

}  // namespace nearsight
