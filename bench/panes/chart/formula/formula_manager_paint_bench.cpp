// The formula manager's paint with 50 tabs against the same rectangles, lines and texts drawn
// directly on the same kind of device context (the graphics layer's painter), in one run (goal:
// ratio <= 1.3). The pane lives in an offscreen window; both draw into one 720 x 480 image. Read the
// counters. Time it in a Release tree (target formula_manager_paint_bench).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/icons.h"
#include "panes/chart/formula/formula_manager_pane.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_text_layout.h"
#include "platform/gfx/image.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "support/ratio_timing.h"
#include "ui/controls/control_text.h"
#include "ui/docking/pane_type_registry.h"

namespace {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;
using bench_timing::median;
using bench_timing::microseconds;
using panes::chart_formula::CDockingIndicatorManagerWnd;

// The same primitives the pane's paint draws, at rectangles taken from its layout once.
void drawRaw(gfx::DC& dc, const pui::RECT& client, const FormulaManagerLayout& l, const FormulaTabStrip& s,
             const std::vector<std::string>& titles) {
  // Fills run from back to front: the client area, then the strip over it, then the tabs. The
  // frames and the strip's bottom line come last, since an earlier fill would paint over them.
  dc.FillRect(client, ce::getCachedSolidBrush(0x000000));
  dc.FillRect(s.strip, ce::getCachedSolidBrush(0x191919));
  dc.SelectObject(ui::controls::uiFont(2));
  dc.SetBkMode(gfx::TRANSPARENT);
  // DT_VCENTER takes effect only together with DT_SINGLELINE; DT_END_ELLIPSIS shortens a title
  // that is wider than its rectangle.
  const gfx::UINT flags = gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS;
  for (size_t i = 0; i < titles.size(); ++i) {
    const pui::RECT& r = s.titles[i];
    // A tab wholly outside the visible tab area is skipped, including one that only touches its
    // edge, because a rectangle's right side is exclusive.
    if (r.right <= s.tabArea.left || r.left >= s.tabArea.right) continue;
    // The tab's icon is an 11 x 13 frame whose upper right 4 x 4 corner is then painted over in
    // the strip's colour, so the order of the two calls matters.
    dc.FrameRect(pui::RECT{r.left + 8, r.top + 7, r.left + 19, r.top + 20}, ce::getCachedSolidBrush(0xFFAB6B));
    dc.FillRect(pui::RECT{r.left + 15, r.top + 7, r.left + 19, r.top + 11}, ce::getCachedSolidBrush(0x191919));
    pui::RECT text{r.left + 29, r.top, s.closes[i].left - 4, r.bottom};
    dc.SetTextColor(0xC8C8C8);
    dc.DrawTextA(titles[i].c_str(), static_cast<int>(titles[i].size()), &text, flags);
    // The close cross has its centre in the close box across and in the tab down. LineTo leaves
    // out its end point, so going from -4 to +5 draws the nine pixels -4 to +4.
    const int cx = (s.closes[i].left + s.closes[i].right) / 2, cy = (r.top + r.bottom) / 2;
    dc.SelectObject(ce::getCachedPen(1, 0x80766F));
    dc.MoveToEx(cx - 4, cy - 4, nullptr);
    dc.LineTo(cx + 5, cy + 5);
    dc.MoveToEx(cx + 4, cy - 4, nullptr);
    dc.LineTo(cx - 5, cy + 5);
  }
  const char* labels[] = {"\xC3\xFB\xB3\xC6:", "\xC0\xE0\xD0\xCD:", "\xBB\xAD\xCF\xDF:", "\xB9\xAB\xCA\xBD:"};
  const int tops[] = {l.rowTop[0], l.rowTop[1], l.rowTop[2], l.formulaRowTop};
  for (int i = 0; i < 4; ++i) {
    pui::RECT r{l.left, tops[i], l.left + l.labelWidth, tops[i] + l.rowHeight};
    dc.DrawTextA(labels[i], -1, &r, flags);
  }
  // Only the second and third rows have a selector box; the row's label text is drawn a second
  // time inside it.
  for (int i = 1; i < 3; ++i) {
    pui::RECT r{l.left + l.labelWidth, l.rowTop[i], l.left + l.labelWidth + l.selectorWidth, l.rowTop[i] + l.rowHeight};
    dc.FillRect(r, ce::getCachedSolidBrush(0x1E1E1E));
    dc.FrameRect(r, ce::getCachedSolidBrush(0x505050));
    dc.DrawTextA(labels[i], -1, &r, flags);
  }
  const int arrow = 8;
  for (int i = 1; i < 3; ++i) {
    // An 8 x 8 arrow starts 14 pixels before the selector's right edge, which leaves 6 pixels
    // free. In a row 24 high it begins at 24 / 2 - 8 / 2 = 8 below the row's top.
    const int x = l.left + l.labelWidth + l.selectorWidth - 14, y = l.rowTop[i] + l.rowHeight / 2 - arrow / 2;
    ce::drawImageCentered(dc, ce::getCachedImage(387), pui::RECT{x, y, x + arrow, y + arrow}, arrow, arrow, 1.0f);
  }
  pui::RECT band{l.paramArea.left, l.paramArea.top, l.paramArea.right, l.paramArea.top + 20};
  dc.DrawTextA("\xB2\xCE\xCA\xFD\xC9\xE8\xD6\xC3", -1, &band, flags);
  for (int k = 0; k < 2; ++k) {
    // The squares are laid from right to left, 15 wide with a step of 21: the first covers right -
    // 17 to right - 2, the second right - 38 to right - 23.
    pui::RECT sq{l.paramArea.right - 17 - k * 21, l.paramArea.top + 2, l.paramArea.right - 2 - k * 21, l.paramArea.top + 17};
    dc.FillRect(sq, ce::getCachedSolidBrush(0x302D2D));
    dc.FrameRect(sq, ce::getCachedSolidBrush(0x505050));
    dc.DrawTextA(k == 0 ? "\xA3\xAB" : "\xA3\xAD", -1, &sq, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
  }
  dc.FillRect(pui::RECT{s.strip.left, s.strip.bottom - 1, s.strip.right, s.strip.bottom}, ce::getCachedSolidBrush(0x242424));
  dc.FrameRect(l.paramArea, ce::getCachedSolidBrush(0x3C3C3C));
  dc.FrameRect(l.editorFrame, ce::getCachedSolidBrush(0x505050));
}

void BM_FormulaManager_PaintRatio(benchmark::State& state) {
  pui::testing::StartOffscreen();
  // Static, because the window class is given the colour's address and must not be left with a
  // pointer into a finished call.
  static const pui::COLORREF black = 0;
  pui::RegisterClass(pui::WNDCLASS{"FormulaBenchHost", 0, nullptr, &black});
  pui::Window host;
  host.create("FormulaBenchHost", u"host", pui::WS_POPUP | pui::WS_VISIBLE, 0, pui::RECT{0, 0, 720, 480}, nullptr);
  panes::chart_formula::registerFormulaManagerPaneType();
  // The cast keeps a null result null, so the check below still catches a failed creation.
  // SkipWithError does not leave the function, hence the return.
  auto* pane = static_cast<CDockingIndicatorManagerWnd*>(
      ui::docking::createPaneByType(panes::chart_formula::kFormulaManagerPaneType, u"F", 5501, host.hwnd()));
  if (pane == nullptr) {
    state.SkipWithError("no pane");
    return;
  }
  pui::MoveWindow(pane->hwnd(), 0, 0, 720, 480, false);
  pui::ShowWindow(pane->hwnd(), pui::SW_SHOW);
  for (int i = 0; i < 49; ++i) pane->newFormulaTab();
  pane->activateTab(0);
  const pui::RECT client{0, 0, 720, 480};
  gfx::Image image(720, 480, gfx::PixelFormat::Argb32Premultiplied);
  auto dc = gfx::DC::ForImage(image);
  pane->paintGdi(*dc, client);  // warms the text caches
  // Layout, strip and titles are copied once, after the last change to the tabs. drawRaw indexes
  // the strip's rectangles by title, so the strip must hold an entry for each title, in the same
  // order.
  const FormulaManagerLayout layout = pane->layout();
  const FormulaTabStrip strip = pane->tabStrip();
  std::vector<std::string> titles;
  for (const auto& t : pane->tabs) titles.push_back(platform::os::utf16ToGbk(t->title));
  std::vector<double> ours, raw;
  // Each pass times both sides back to back, so a slow spell of the machine tends to hit both; the
  // medians then drop single outliers.
  for (auto _ : state) {
    ours.push_back(microseconds([&] { pane->paintGdi(*dc, client); }));
    raw.push_back(microseconds([&] { drawRaw(*dc, client, layout, strip, titles); }));
  }
  state.counters["tabs"] = static_cast<double>(pane->tabs.size());
  state.counters["pane_us"] = median(ours);
  state.counters["raw_us"] = median(raw);
  state.counters["ratio"] = median(ours) / median(raw);
  pane->destroyWindow();
  host.destroyWindow();
}
BENCHMARK(BM_FormulaManager_PaintRatio)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
