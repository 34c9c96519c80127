/*
 * Lays out a fixed table of bar periods under section titles and reports the code of the clicked
 * one. The table's order drives everything: cell rectangles and converted texts are parallel to it
 * by index, and title entries keep their index with an empty rectangle. Opening measures the
 * labels, computes the layout, places the window and takes the capture. Painting and hit testing
 * then work from the stored rectangles, and a pick goes out through finishWith once the picker is
 * destroyed.
 */
#include "ui/controls/popups/period_select_wnd.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/controls/control_text.h"
#include "ui/docking/buffered_paint.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
constexpr const char* kPeriodPickerClass = "CPopupPeriodSelectWnd";
constexpr pui::COLORREF kTitle = 0x808080, kHot = 0x502822,
                        kCell = 0x29201D, kCurrent = 0xD47800, kText = 0xFFFFFF;

// Scales a pixel distance and rounds it to the nearest whole for values from 0 up: at scale 1.25,
// 10 gives 13, 6 gives 8 and 3 gives 4.
int r(float scale, int x) { return static_cast<int>(scale * static_cast<float>(x) + 0.5f); }

// The table's texts in GBK, converted once.
const std::array<std::string, 21>& gbkTexts() {
  // Filled on the first call and kept for the life of the process; text i belongs to entry i of
  // periodSelectTable.
  static const std::array<std::string, 21> texts = [] {
    std::array<std::string, 21> t;
    for (size_t i = 0; i < t.size(); ++i) t[i] = platform::os::utf8ToGbk(periodSelectTable()[i].text);
    return t;
  }();
  return texts;
}
}  // namespace

// Reordering entries moves cells, since a title opens a section and the periods after it fill that
// section. A change in the number of entries must also reach the size 21 used by gbkTexts and by
// the initial cellRects.
const std::array<PeriodSelectEntry, 21>& periodSelectTable() {
  static constexpr std::array<PeriodSelectEntry, 21> table{{
      {"秒钟", -1},  {"5秒", 2},     {"10秒", 3},    {"15秒", 4},    {"30秒", 5},    {"分钟", -1},   {"1分钟", 6},
      {"3分钟", 7},  {"5分钟", 8},   {"10分钟", 9},  {"15分钟", 10}, {"30分钟", 11}, {"小时", -1},   {"1小时", 12},
      {"2小时", 13}, {"3小时", 14},  {"4小时", 15},  {"其他", -1},   {"日", 16},     {"周", 17},     {"月", 18},
  }};
  return table;
}

// Walks the table once with a running y and a column counter c. For cells of 60 by 30, title
// height 20 and scale 1, the first title stands at y = 10 and its four cells at y = 33 with x =
// 10, 76, 142 and 208. The next title starts at y = 69 and its cells at 92. The whole comes to 278
// wide and 286 high.
PeriodSelectLayout layoutPeriodCells(pui::SIZE cell, int titleHeight, float scale) {
  PeriodSelectLayout out;
  const auto& table = periodSelectTable();
  out.cellRects.assign(table.size(), pui::RECT{0, 0, 0, 0});
  int y = r(scale, 10), c = 0;
  // Moves down only when the line holds a cell, so a full line of four followed by a title, or by
  // the end of the table, is not counted twice.
  const auto endLine = [&] {
    if (c > 0) {
      y += cell.cy + r(scale, 6);
      c = 0;
    }
  };
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].code < 0) {
      endLine();
      y += titleHeight + r(scale, 3);
      continue;
    }
    const int x = r(scale, 10) + (cell.cx + r(scale, 6)) * c;
    out.cellRects[i] = pui::RECT{x, y, x + cell.cx, y + cell.cy};
    if (++c == 4) endLine();
  }
  endLine();
  // The last endLine added a gap between lines that has no line after it; it is taken off again
  // and the bottom margin put in.
  out.height = y + r(scale, 10) - r(scale, 6);
  out.width = 4 * cell.cx + 3 * r(scale, 6) + 2 * r(scale, 10);
  return out;
}

CPopupPeriodSelectWnd* CPopupPeriodSelectWnd::show(pui::POINT pt, int32_t current, std::function<void(int)> pick) {
  if (!pui::IsClassRegistered(kPeriodPickerClass))
    pui::RegisterClass(pui::WNDCLASS{kPeriodPickerClass, 0, nullptr, nullptr});
  auto* p = new CPopupPeriodSelectWnd;
  // The window gets a provisional rectangle here and its true size once the labels have been
  // measured.
  if (!p->create(kPeriodPickerClass, u"选择周期", pui::WS_POPUP | pui::WS_VISIBLE, pui::WS_EX_TOPMOST,
                 pui::RECT{100, 100, 300, 250}, applicationMainWindow())) {
    delete p;
    return nullptr;
  }
  p->onPick = std::move(pick);
  p->currentPeriod = current;
  const gfx::HFONT& font = uiFont(ce::Normal);
  // The widest period label sets the width of each cell. Titles are left out of the measuring
  // because they are drawn free of the cells, from the left margin.
  int widest = gbkTextWidth(platform::os::utf8ToGbk("30分钟").c_str(), font);
  const auto& table = periodSelectTable();
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].code >= 0) widest = std::max(widest, gbkTextWidth(gbkTexts()[i].c_str(), font));
  p->titleHeight = uiLineHeight();
  // The additions leave 9 pixels on either side of the widest label and 5 above and below the
  // text.
  p->cellSize = pui::SIZE{widest + 18, p->titleHeight + 10};
  PeriodSelectLayout layout = layoutPeriodCells(p->cellSize, p->titleHeight, currentUiScale());
  p->cellRects = std::move(layout.cellRects);
  const pui::POINT at =
      placePicker(pt, layout.width, layout.height, ce::getMonitorWorkArea(pt), 20, 50);
  pui::SetWindowPos(p->hwnd(), pui::HWND_TOPMOST, at.x, at.y, layout.width, layout.height, pui::SWP_SHOWWINDOW);
  pui::SetActiveWindow(p->hwnd());
  pui::SetCapture(p->hwnd());
  return p;
}

int32_t CPopupPeriodSelectWnd::periodAt(pui::POINT client) const {
  const auto& table = periodSelectTable();
  // Titles are passed over by their negative code; the second bound guards against a cellRects
  // vector shorter than the table.
  for (size_t i = 0; i < table.size() && i < cellRects.size(); ++i)
    if (table[i].code >= 0 && pui::PtInRect(cellRects[i], client)) return table[i].code;
  return -1;
}

void CPopupPeriodSelectWnd::paint() {
  pui::PaintScope scope(hwnd());
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  ui::docking::BufferedPaint buffer(scope.dc(), client);
  gfx::DC& dc = buffer.dc();
  const int dx = buffer.dx(), dy = buffer.dy();
  const auto shift = [&](const pui::RECT& a) { return pui::RECT{a.left + dx, a.top + dy, a.right + dx, a.bottom + dy}; };
  paintPickerBackground(dc, client, dx, dy);
  pui::POINT cursor{0, 0};
  pui::GetCursorPos(&cursor);
  pui::ScreenToClient(hwnd(), &cursor);
  gfx::HGDIOBJ oldFont = dc.SelectObject(uiFont(ce::Normal));
  dc.SetBkMode(gfx::TRANSPARENT);
  const auto& table = periodSelectTable();
  const float s = currentUiScale();
  for (size_t i = 0; i < table.size(); ++i) {
    const std::string& text = gbkTexts()[i];
    if (table[i].code < 0) {
      const bool periodNext = i + 1 < table.size() && table[i + 1].code >= 0;
      // A title has no rectangle of its own, so its position is worked back from the cell after
      // it, undoing the step in layoutPeriodCells: a cell top of 33 gives 33 - 3 - 20 = 10. Both
      // places must change together.
      const int y = periodNext ? cellRects[i + 1].top - r(s, 3) - titleHeight : r(s, 10);
      dc.SetTextAlign(gfx::TA_LEFT | gfx::TA_TOP);
      dc.SetTextColor(kTitle);
      dc.TextOutA(r(s, 10) + dx, y + dy, text.c_str(), static_cast<int>(text.size()));
      continue;
    }
    const pui::RECT cell = shift(cellRects[i]);
    const bool current = table[i].code == currentPeriod;
    // The cursor is in client coordinates, so it is tested against the unshifted rectangle, not
    // against the one moved into the buffer.
    dc.FillRect(cell, ce::getCachedSolidBrush(pui::PtInRect(cellRects[i], cursor) ? kHot : kCell));
    // The outline comes after the fill, so the current period stays marked while the cursor is
    // over it.
    if (current) dc.FrameRect(cell, ce::getCachedSolidBrush(kCurrent));
    dc.SetTextAlign(gfx::TA_CENTER | gfx::TA_TOP);
    dc.SetTextColor(current ? kCurrent : kText);
    dc.TextOutA((cell.left + cell.right) / 2, cell.top + (pui::Height(cell) - titleHeight) / 2, text.c_str(),
                static_cast<int>(text.size()));
  }
  if (oldFont) dc.SelectObject(oldFont);
}

void CPopupPeriodSelectWnd::onLButtonDown(pui::LPARAM l) {
  // The capture also delivers clicks made outside the window; those close the picker without a
  // report.
  if (outsideWindow(l)) {
    destroyWindow();
    return;
  }
  const int32_t code = periodAt(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
  // A click on a title, a gap or a margin leaves the picker open.
  if (code < 0) return;
  // The callback is moved out of the picker and the code copied, since neither member nor window
  // exists when the lambda runs.
  finishWith([pick = std::move(onPick), code] {
    if (pick) pick(code);
  });
}

pui::LRESULT CPopupPeriodSelectWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_LBUTTONDOWN:
      onLButtonDown(l);
      return 0;
    case pui::WM_MOUSEMOVE:
      pui::InvalidateRect(hwnd(), nullptr, false);
      return 0;
    case pui::WM_PAINT:
      paint();
      return 0;
    case pui::WM_ERASEBKGND:
      // Claims the background as erased; paint fills the whole client itself, so a separate erase
      // would only flicker.
      return 1;
    default:
      break;
  }
  return PickerPopupBase::windowProc(m, w, l);
}

}  // namespace ui::controls
