#pragma once
// A sheet of lines and tables, made once and shown two ways: as text on a terminal, each table's
// columns padded with blanks, and drawn in the window with its columns measured in the font.

#include <string>
#include <vector>

namespace nearsight::text {

// A line with one cell is text; a run of lines with several cells and the same indent is a
// table, whose first line is its head.
struct SheetLine {
  int indent = 0;  // in steps of two blanks
  std::vector<std::string> cells;
  bool head = false;  // a table's head, or a title line
  // Where a window wide enough shows it: 0 in the sheet's first column, 1 beside it (a terminal
  // shows every line in order).
  int column = 0;
};
using Sheet = std::vector<SheetLine>;

// The sheet for a terminal: each table's columns padded to their widest cell.
std::string sheet_text(const Sheet& sheet);

}  // namespace nearsight::text
