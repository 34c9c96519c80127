#pragma once
// Where the formula manager pane draws, computed from its client size, the UI scale and the widths
// of its tab titles: the tree, the label rows, the name edit, the parameter area with its two
// buttons, the editor and the footer buttons, and the tab strip with its scroll arrows.

#include <cstdint>
#include <vector>

#include "platform/ui/types.h"

struct FormulaManagerLayout {
  platform::ui::RECT tree{};
  int left = 0, right = 0;  // the right-hand area
  int rowTop[3] = {};       // the name, type and drawing rows
  int rowHeight = 0;
  int formulaRowTop = 0;    // the "公式:" label
  platform::ui::RECT nameEdit{};
  platform::ui::RECT paramArea{};
  platform::ui::RECT editor{};
  platform::ui::RECT editorFrame{};
  platform::ui::RECT deleteButton{};
  platform::ui::RECT saveButton{};
  int labelWidth = 0;
  int selectorWidth = 0;
};
FormulaManagerLayout layoutFormulaManager(int width, int height, float scale);

// The "＋" and "－" squares above the parameter table and the table's own rectangle.
struct FormulaParamAreaLayout {
  platform::ui::RECT add{};
  platform::ui::RECT remove{};
  platform::ui::RECT table{};
};
FormulaParamAreaLayout layoutFormulaParamArea(const platform::ui::RECT& area, float scale);

struct FormulaTabStrip {
  platform::ui::RECT strip{};
  platform::ui::RECT tabArea{};
  platform::ui::RECT scrollLeft{};
  platform::ui::RECT scrollRight{};
  platform::ui::RECT newTab{};
  std::vector<platform::ui::RECT> titles;
  std::vector<platform::ui::RECT> closes;
  int scroll = 0;  // clamped
};
// Lays the tabs out left to right, `scroll` pixels to the left, for titles of the given text widths.
FormulaTabStrip layoutFormulaTabStrip(int left, int right, float scale, const std::vector<int>& titleWidths,
                                      int scroll);
// The scroll that shows tab `index` whole (unchanged while the tab area is empty).
int scrollFormulaTabIntoView(const FormulaTabStrip& strip, int index);
// The tab under a point of the tab area and whether it is on its close box; -1 for none.
int hitTestFormulaTab(const FormulaTabStrip& strip, platform::ui::POINT p, bool* onClose);
