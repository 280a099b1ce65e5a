#pragma once
// Parsing a level file's JSON text. A fault is reported at its line and column, counted from
// the byte where the parser stopped, so an author can go straight to it in an editor.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace nearsight {

// Containers nested deeper than this are refused: no map needs them, and a file of nothing but
// brackets would otherwise cost far more memory than its size suggests.
inline constexpr std::size_t kMaxJsonNesting = 256;

// The JSON value in `text`; `file` names it in errors. Throws LevelError.
nlohmann::json parse_json(std::string_view text, const std::string& file);

}  // namespace nearsight
