/*
 * Walks the sheet once: a line of at most one cell is written directly, while a run of longer
 * lines at one indent is first read ahead for its column widths and then written.
 */
#include "text/sheet.hpp"

#include <algorithm>

namespace nearsight::text {

std::string sheet_text(const Sheet& sheet) {
  std::string out;
  for (std::size_t at = 0; at < sheet.size();) {
    const SheetLine& line = sheet[at];
    if (line.cells.size() <= 1) {
      if (!line.cells.empty() && !line.cells[0].empty()) {
        out.append(static_cast<std::size_t>(line.indent) * 2, ' ');
        out += line.cells[0];
      }
      out += '\n';
      ++at;
      continue;
    }
    // A table: the lines of several cells and the same indent from here on.
    std::size_t end = at;
    std::vector<std::size_t> widths;
    while (end < sheet.size() && sheet[end].cells.size() > 1 && sheet[end].indent == line.indent) {
      const auto& cells = sheet[end].cells;
      // Rows may differ in length; the widths grow to the longest row.
      if (widths.size() < cells.size()) widths.resize(cells.size(), 0);
      for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        widths[cell] = std::max(widths[cell], cells[cell].size());
      }
      ++end;
    }
    for (; at < end; ++at) {
      std::string row(static_cast<std::size_t>(sheet[at].indent) * 2, ' ');
      const auto& cells = sheet[at].cells;
      for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        row += cells[cell];
        // Two blanks part the columns and a row's last cell gets no padding: in a column 5 wide,
        // "ab" is followed by 5 blanks.
        if (cell + 1 < cells.size()) row.append(widths[cell] - cells[cell].size() + 2, ' ');
      }
      out += row + '\n';
    }
  }
  return out;
}

}  // namespace nearsight::text
