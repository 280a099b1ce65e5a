/*
 * Words a wanted range from its bounds as text, where an empty bound is a side with no limit to
 * mention.
 */
#include "text/number.hpp"

namespace nearsight::text::detail {

std::string number_wanted(bool whole, const std::string& min, const std::string& max) {
  std::string wanted = whole ? "a whole number" : "a number";
  if (!min.empty() && !max.empty()) return wanted + " from " + min + " to " + max;
  if (!min.empty()) return wanted + ", " + min + " or more";
  if (!max.empty()) return wanted + ", " + max + " or less";
  return wanted;
}

}  // namespace nearsight::text::detail
