// Scrolling a 2,000-row property grid offscreen and painting each view, against a plain window of the
// same size painting the same rows' separators and texts through the drawing layer (no grid logic):
// the grid's share is its layout, hit rectangles, label fitting and the value texts of each kind.
//
// Read: BM_PropertyGridScroll_Ratio reports grid_ms and plain_ms per view and ratio (the goal is
// ratio ≤ 1.5).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "ui/controls/control_text.h"
#include "ui/controls/popups/property_grid_wnd.h"

namespace {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using namespace ui::controls;

// Both windows share this size, so each paint covers the same number of pixels and the ratio
// compares like with like.
constexpr int kRows = 2000, kWidth = 400, kHeight = 800;

// Adds nothing to the base window; it only serves as the top-level parent of the grid and of the
// plain window.
class Host : public pui::Window {};

// The same rows' separators, labels and values drawn by a plain window in its paint.
class PlainRows : public pui::Window {
 public:
  // Borrowed, not owned, and dereferenced in the paint without a null check, so it must be set
  // before the window is created visible.
  const std::vector<PropertyGridItem>* rows = nullptr;
  // `first` is the index of the row at the top edge; the benchmark replaces the initial `rowH`
  // with the grid's own row height.
  int first = 0, rowH = 29;
  pui::LRESULT windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) override {
    if (m != pui::WM_PAINT) return defWindowProc(m, w, l);
    pui::PaintScope ps(hwnd());
    gfx::DC& dc = ps.dc();
    dc.FillRect(pui::RECT{0, 0, kWidth, kHeight}, chart::engine::getCachedSolidBrush(0x000000));
    const gfx::HGDIOBJ old = dc.SelectObject(uiFont(chart::engine::Normal));
    dc.SetBkMode(gfx::TRANSPARENT);
    // Stops at the last row or at the first row starting below the window. With a row height of
    // 29, 28 rows are drawn: the 28th starts at 783 and is cut off at 800, the next would start at
    // 812.
    for (int r = first; r < kRows && (r - first) * rowH < kHeight; ++r) {
      const PropertyGridItem& row = (*rows)[static_cast<size_t>(r)];
      const int y = (r - first) * rowH;
      dc.FillRect(pui::RECT{1, y + rowH - 1, kWidth, y + rowH}, chart::engine::getCachedSolidBrush(0x302D2D));
      dc.SetTextColor(0xEAE5DD);
      dc.TextOutA(37, y + 6, row.label, static_cast<int>(std::strlen(row.label)));
      dc.SetTextColor(0xFFFFFF);
      dc.TextOutA(220, y + 6, row.value, static_cast<int>(std::strlen(row.value)));
    }
    if (old) dc.SelectObject(old);
    return 0;
  }
};

// Every 50th row is a group and the rest cycle through the five value kinds: row 50 is a group, 51
// gets kind 2, 54 gets kind 5 and 55 gets kind 1.
std::vector<PropertyGridItem> manyRows() {
  std::vector<PropertyGridItem> rows;
  for (int i = 0; i < kRows; ++i) {
    char label[32];
    std::snprintf(label, sizeof label, "Property %d", i);
    const int kind = i % 50 == 0 ? Group : 1 + i % 5;  // Bool, Int, Color, Choice, Text
    PropertyGridItem r(i, kind, label);
    r.intValue = i;
    r.maxValue = 100000;
    r.choices = {"first", "second"};
    r.setValue("3856.5");
    rows.push_back(r);
  }
  return rows;
}

void BM_PropertyGridScroll_Ratio(benchmark::State& state) {
  pui::testing::StartOffscreen();
  // The static initialiser runs once per process, so entering the benchmark again does not
  // register the class a second time.
  static const char* cls = [] {
    pui::RegisterClass(pui::WNDCLASS{"KsBenchHost", 0, nullptr, nullptr});
    return "KsBenchHost";
  }();
  Host host;
  host.create(cls, u"bench", pui::WS_POPUP | pui::WS_VISIBLE, 0, pui::RECT{0, 0, kWidth, kHeight}, nullptr);
  CPopupPropertyGridWnd* grid = CPopupPropertyGridWnd::create(host.hwnd(), 1);
  pui::MoveWindow(grid->hwnd(), 0, 0, kWidth, kHeight, true);
  const std::vector<PropertyGridItem> rows = manyRows();
  grid->setRows(rows, nullptr, false);
  // Paints the grid once before timing, which keeps the cost of its first paint out of the
  // figures.
  pui::UpdateWindow(grid->hwnd());
  // Whole views only: a content height of 58,000 gives 72 views and leaves the last 400 pixels
  // out.
  const int rowH = grid->rowHeight(), views = grid->contentHeight() / kHeight;

  Host plainHost;
  plainHost.create(cls, u"plain", pui::WS_POPUP | pui::WS_VISIBLE, 0, pui::RECT{0, 0, kWidth, kHeight}, nullptr);
  PlainRows plain;
  plain.rows = &rows;
  plain.rowH = rowH;
  plain.create(cls, u"", pui::WS_CHILD | pui::WS_VISIBLE, 0, pui::RECT{0, 0, kWidth, kHeight}, plainHost.hwnd());
  double gridMs = 0, plainMs = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int v = 0; v < views; ++v) {
      // The low word 4 is the standard thumb-position code and the scroll position starts at bit
      // 16; view 3 sends 2400.
      pui::SendMessage(grid->hwnd(), pui::WM_VSCROLL, 4 | (static_cast<pui::WPARAM>(v * kHeight) << 16), 0);
      // Forces the paint now; otherwise it would wait for a message loop and fall outside the
      // timed span.
      pui::UpdateWindow(grid->hwnd());
    }
    auto t1 = std::chrono::steady_clock::now();
    for (int v = 0; v < views; ++v) {
      // Rounded down to a whole row: view 3 with a row height of 29 starts at 2400 / 29 = 82.
      plain.first = v * kHeight / rowH;
      // Changing `first` marks nothing as dirty, so without this the update below would have
      // nothing to paint.
      pui::InvalidateRect(plain.hwnd(), nullptr, false);
      pui::UpdateWindow(plain.hwnd());
    }
    auto t2 = std::chrono::steady_clock::now();
    gridMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    plainMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    frames += views;
  }
  // No views means no frames, and the counters are then left out instead of dividing by zero.
  if (frames > 0) {
    state.counters["grid_ms"] = gridMs / static_cast<double>(frames);
    state.counters["plain_ms"] = plainMs / static_cast<double>(frames);
    state.counters["ratio"] = plainMs > 0 ? gridMs / plainMs : 0;
  }
  // The grid goes first because destroying a parent window also destroys its children; the plain
  // window goes with its own host that way.
  pui::DestroyWindow(grid->hwnd());
  pui::DestroyWindow(host.hwnd());
  pui::DestroyWindow(plainHost.hwnd());
}
BENCHMARK(BM_PropertyGridScroll_Ratio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
