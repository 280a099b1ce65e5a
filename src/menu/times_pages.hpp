#pragma once
// The menu's pages of the times: the levels to practise, the attempt at its flag, and the
// records with the best run to watch. What they show and do is the app's (times_desk.hpp).

#include <string>
#include <vector>

#include "menu/menu_page.hpp"
#include "text/sheet.hpp"

namespace nearsight {

// Every level of the levels played, each with its best practice and its best time in a run;
// choosing one plays it alone from its start, steered by the pad (or keyboard) that chose it.
// A long pack shows its levels a window at a time, moving on as the choice does.
class PracticePage final : public MenuPage {
 public:
  void enter(MenuContext& context) override;
  Go input(const MenuInput& input, MenuContext& context) override;

  static constexpr int kShown = 9;  // levels at a time
  // The level each row shown stands for; the last row is Back.
  [[nodiscard]] const std::vector<TimesDesk::Level>& levels() const { return levels_; }

 protected:
  Go choose(int row, MenuContext& context) override;
  void draw_notes(MenuPainter& painter, const MenuContext& context, float x, float y) override;

 private:
  void make_rows();

  std::vector<TimesDesk::Level> levels_;
  int first_ = 0;  // the first level shown
  std::string note_;
  std::string range_;  // which levels are shown, for a pack longer than a page
};

// The attempt at its flag: its time against the level's best practice and its best time in a
// run; then Again, Next level, or Menu (the levels to practise).
class AttemptPage final : public MenuPage {
 public:
  enum Item { again, next_level, menu };
  void enter(MenuContext& context) override;
  Go input(const MenuInput& input, MenuContext& context) override;
  [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }

 protected:
  Go choose(int row, MenuContext& context) override;
  void draw_notes(MenuPainter& painter, const MenuContext& context, float x, float y) override;

 private:
  std::vector<std::string> lines_;
  bool new_best_ = false;
};

// The records: for each set of levels its sheet (the best run with its splits, each level's
// best time and best practice, the sum of best, the counts and the last runs), the set shown
// chosen by left and right; the best run of the levels played to watch, or why it cannot be.
class RecordsPage final : public MenuPage {
 public:
  enum Item { levels, watch, back };
  void enter(MenuContext& context) override;
  [[nodiscard]] const std::vector<text::Sheet>& sheets() const { return sheets_; }
  [[nodiscard]] int shown() const { return shown_; }
  // The row of an item, as the page has its rows (Levels only with more than one set).
  [[nodiscard]] int row_of(Item item) const;

 protected:
  Go choose(int row, MenuContext& context) override;
  Go adjust(int row, int step, MenuContext& context) override;
  void draw_body(MenuPainter& painter, const MenuContext& context, float x, float y,
                 float width) override;

 private:
  void make_rows();
  [[nodiscard]] Item item_of(int row) const;

  std::vector<text::Sheet> sheets_;
  int shown_ = 0;
  bool can_watch_ = false;
  std::vector<float> widths_;  // a table's columns, as last measured
  float line_height_ = 27;
};

}  // namespace nearsight
