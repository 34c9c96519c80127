/*
 * Computes the pane's rectangles from plain numbers, with no window and no stored state. Each base
 * measure is scaled and rounded on its own before it is added, so edges agree only where the same
 * terms are summed. The tab strip is worked out first; scrolling into view and hit testing then
 * read its rectangles, which already include the scroll.
 */
#include "panes/chart/formula/formula_manager_layout.h"

#include <algorithm>
#include <cmath>

namespace pui = platform::ui;

namespace {
// lround takes halves away from zero: at scale 1.25, 10 gives 12.5 and so 13, and 28 gives 35.
int sc(int n, float scale) { return static_cast<int>(std::lround(n * scale)); }
}  // namespace

FormulaManagerLayout layoutFormulaManager(int W, int H, float scale) {
  auto s = [scale](int n) { return sc(n, scale); };
  FormulaManagerLayout l;
  l.tree = pui::RECT{s(10), s(10), s(10) + s(180), s(10) + (H - s(8) - s(28) - s(10) + 1 - s(10))};
  l.left = s(10) + s(180) + s(12);
  l.right = W - s(10);
  l.rowHeight = s(28);
  // At scale 1 the rows start at 46, 82 and 118, the formula label at 160 and the editor at 190.
  const int v = s(10) + s(28) + s(8);
  for (int i = 0; i < 3; ++i) l.rowTop[i] = v + i * (s(28) + s(8));
  l.formulaRowTop = v + 3 * (s(28) + s(8)) + s(6);
  l.labelWidth = s(44);
  l.selectorWidth = s(110);
  l.nameEdit = pui::RECT{l.left + s(44), v, l.left + s(44) + (s(174) - s(44)), v + s(28)};
  l.paramArea = pui::RECT{l.left + s(174) + s(24), v, l.right, v + 3 * s(28) + 2 * s(8)};
  // A narrow window gives an empty area here, not one with its right edge before its left.
  if (l.paramArea.right < l.paramArea.left) l.paramArea.right = l.paramArea.left;
  const int buttonTop = H - s(10) - s(28);
  l.editor = pui::RECT{l.left, l.formulaRowTop + s(22) + s(8), l.right, buttonTop - s(8)};
  if (l.editor.bottom < l.editor.top) l.editor.bottom = l.editor.top;
  if (l.editor.right < l.editor.left) l.editor.right = l.editor.left;
  l.editorFrame = pui::RECT{l.editor.left - 1, l.editor.top - 1, l.editor.right + 1, l.editor.bottom + 1};
  l.deleteButton = pui::RECT{l.right - 170, buttonTop, l.right - 170 + 80, buttonTop + s(28)};
  l.saveButton = pui::RECT{l.right - 80, buttonTop, l.right, buttonTop + s(28)};
  return l;
}

FormulaParamAreaLayout layoutFormulaParamArea(const pui::RECT& a, float scale) {
  auto s = [scale](int n) { return sc(n, scale); };
  FormulaParamAreaLayout out;
  if (a.right <= a.left || a.bottom <= a.top) return out;
  const int side = s(15);
  const int top = a.top + (s(20) - side) / 2;
  out.add = pui::RECT{a.right - 2 - side, top, a.right - 2, top + side};
  // At scale 1 with a.right 790, add spans 773 to 788 and remove 752 to 767.
  out.remove = pui::RECT{out.add.left - (side + s(6)), top, out.add.right - (side + s(6)), top + side};
  const int tableTop = a.top + s(20);
  out.table = pui::RECT{a.left + 1, tableTop, a.left + 1 + (a.right - a.left - 2),
                        tableTop + (std::max(a.bottom - 1, tableTop) - tableTop)};
  return out;
}

FormulaTabStrip layoutFormulaTabStrip(int left, int right, float scale, const std::vector<int>& titleWidths,
                                      int scroll) {
  auto s = [scale](int n) { return sc(n, scale); };
  FormulaTabStrip t;
  t.strip = pui::RECT{left, s(10), right, s(10) + s(28)};
  std::vector<int> widths;
  int total = 0;
  for (int w : titleWidths) {
    // At scale 1 the extras come to 57: a 40-pixel title gives 97, a 10-pixel one the minimum of
    // 70.
    widths.push_back(std::max(s(70), w + s(8) + s(11) + s(10) + s(10) + s(10) + s(8)));
    total += widths.back();
  }
  const int newWidth = s(8) + s(11) + s(8);
  total += newWidth;
  if (right - left < total) {
    t.scrollRight = pui::RECT{right - s(18), t.strip.top, right, t.strip.bottom};
    t.scrollLeft = pui::RECT{right - 2 * s(18), t.strip.top, right - s(18), t.strip.bottom};
    t.tabArea = pui::RECT{left, t.strip.top, t.scrollLeft.left, t.strip.bottom};
  } else {
    t.tabArea = t.strip;
    scroll = 0;
  }
  // total counts the new-tab button, so full scroll brings it into view: 500 pixels in a 300-pixel
  // strip leave 264 beside the arrows and a limit of 236.
  t.scroll = std::clamp(scroll, 0, std::max(0, total - (t.tabArea.right - t.tabArea.left)));
  int x = t.tabArea.left - t.scroll;
  for (int w : widths) {
    const pui::RECT r{x, t.strip.top, x + w, t.strip.bottom};
    t.titles.push_back(r);
    t.closes.push_back(pui::RECT{r.right - s(10) - s(8), r.top, r.right - s(8), r.bottom});
    x += w;
  }
  t.newTab = pui::RECT{x, t.strip.top, x + newWidth, t.strip.bottom};
  return t;
}

int scrollFormulaTabIntoView(const FormulaTabStrip& t, int index) {
  if (t.tabArea.right <= t.tabArea.left || index < 0 || index >= static_cast<int>(t.titles.size())) return t.scroll;
  int scroll = t.scroll;
  const pui::RECT& r = t.titles[static_cast<size_t>(index)];
  // r already includes the scroll, so the overhang is added as it stands; layoutFormulaTabStrip
  // applies the upper limit.
  if (r.left < t.tabArea.left) scroll -= t.tabArea.left - r.left;
  else if (r.right > t.tabArea.right) scroll += r.right - t.tabArea.right;
  return std::max(0, scroll);
}

int hitTestFormulaTab(const FormulaTabStrip& t, pui::POINT p, bool* onClose) {
  if (onClose != nullptr) *onClose = false;
  // Tabs scrolled out keep rectangles that reach under the arrows, so the area is tested first.
  if (!pui::PtInRect(t.tabArea, p)) return -1;
  for (size_t i = 0; i < t.titles.size(); ++i)
    if (pui::PtInRect(t.titles[i], p)) {
      if (onClose != nullptr) *onClose = pui::PtInRect(t.closes[i], p);
      return static_cast<int>(i);
    }
  return -1;
}
