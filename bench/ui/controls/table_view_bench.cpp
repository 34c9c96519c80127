// The scrolling table's GDI paint of one 1280 × 720 page, 20 columns, the host drawing a short text
// per cell: a 1,000,000-row table against the same cells and texts drawn straight onto the DC (fill
// the row, one TextOutA per cell), against a 1,000-row table, and while a thumb drag walks the whole
// table. Each */Ratio benchmark times its two paths alternately in one run and reports the medians
// and their ratio (goals: ≤ 1.3 against the straight drawing, ≤ 1.05 between the row counts, a drag
// step no dearer than a page). `buffers` counts back buffers made after the first paint (goal 0: no
// GDI object is created per paint).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gui_instance.h"
#include "platform/gfx/image.h"
#include "ui/controls/tables/column_layout.h"
#include "ui/controls/tables/table_view.h"

namespace {

using namespace ui::controls;
namespace gfx = platform::gfx;

constexpr int kW = 1280, kH = 720, kColumns = 20;

struct CellHost : IZRTableScrollViewWndCallback {
  void drawCellGdi(HDC dc, ZRTableScrollViewWnd*, int32_t row, int32_t column, const RECT& cell, int32_t) override {
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%05d.%02d", row % 100000, column);
    dc->TextOutA(cell.left + 4, cell.top + 3, text, n);
  }
};

struct Table {
  CellHost host;
  ZRTableScrollViewWnd view;
  explicit Table(int rows) {
    view.embedded = true;
    view.rectInHost = gfx::RECT{0, 0, kW, kH};
    view.callback = &host;
    std::vector<TableColumn*> cols;
    for (int c = 0; c < kColumns; ++c) {
      char key[8];
      std::snprintf(key, sizeof key, "c%d", c);
      cols.push_back(makeTableColumn(key, key, 90));
    }
    view.setColumnsWithLayout(ColumnLayoutBinding{"columns-v1", {}, {}}, cols);
    view.setRowCount(rows);
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

void ratio(benchmark::State& state, const std::function<void()>& a, const std::function<void()>& b, const char* an,
           const char* bn) {
  a();
  b();
  std::vector<double> fa, fb;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    a();
    const auto t1 = std::chrono::steady_clock::now();
    b();
    const auto t2 = std::chrono::steady_clock::now();
    fa.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    fb.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  const double ma = median(fa), mb = median(fb);
  state.counters[an] = ma;
  state.counters[bn] = mb;
  state.counters["ratio"] = mb > 0 ? ma / mb : 0;
}

// The same page drawn straight: row backgrounds and one text per cell at the table's places.
void straightPage(gfx::DC& dc, const ZRTableScrollViewWnd& t, int firstRow) {
  const int R = t.rowHeight();
  dc.FillRect(gfx::RECT{0, 0, kW, kH}, chart::engine::getCachedSolidBrush(0x000000));
  for (int k = 0; (k + 1) * R < kH; ++k) {
    const int top = R + 1 + k * R;
    if (k % 2 == 1) dc.FillRect(gfx::RECT{0, top, kW, top + R - 1}, chart::engine::getCachedSolidBrush(0x29201D));
    for (int c = 0; c < kColumns; ++c) {
      char text[24];
      const int n = std::snprintf(text, sizeof text, "%05d.%02d", (firstRow + k + 1) % 100000, c);
      dc.TextOutA(static_cast<int>(t.columns[static_cast<size_t>(c)]->x) + 4, top + 3, text, n);
    }
  }
}

struct Target {
  gfx::Image image{kW, kH, gfx::PixelFormat::Argb32Premultiplied};
  std::unique_ptr<gfx::DC> dc = gfx::DC::ForImage(image);
};

void BM_MillionRowsVsStraightDrawing_Ratio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  Table big(1000000);
  big.view.vScroll = 500000 * big.view.rowHeight();
  big.view.recalcLayout();
  Target a, b;
  const int before = big.view.backBufferCreations();
  big.view.paintGdi(a.dc.get(), gfx::RECT{0, 0, kW, kH});
  const int afterFirst = big.view.backBufferCreations();
  ratio(state, [&] { big.view.paintGdi(a.dc.get(), gfx::RECT{0, 0, kW, kH}); },
        [&] { straightPage(*b.dc, big.view, 500000); }, "table_ms", "straight_ms");
  state.counters["buffers"] = big.view.backBufferCreations() - afterFirst;
  state.counters["first_paint_buffers"] = afterFirst - before;
  state.SetLabel("1,000,000 x 20 page vs straight DC drawing");
}
BENCHMARK(BM_MillionRowsVsStraightDrawing_Ratio)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_MillionRowsVsThousandRows_Ratio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  Table big(1000000), small(1000);
  big.view.vScroll = 500000 * big.view.rowHeight();
  small.view.vScroll = 500 * small.view.rowHeight();
  big.view.recalcLayout();
  small.view.recalcLayout();
  Target a, b;
  ratio(state, [&] { big.view.paintGdi(a.dc.get(), gfx::RECT{0, 0, kW, kH}); },
        [&] { small.view.paintGdi(b.dc.get(), gfx::RECT{0, 0, kW, kH}); }, "million_ms", "thousand_ms");
  state.SetLabel("a page of 1,000,000 rows vs of 1,000 rows");
}
BENCHMARK(BM_MillionRowsVsThousandRows_Ratio)->Unit(benchmark::kMillisecond)->Iterations(40);

// A thumb drag from the top to the bottom of the million rows: 200 steps, each moving the offset as
// the drag does and painting, against painting one page in place.
void BM_ThumbDragOverTheTable_Ratio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  Table big(1000000);
  Target a, b;
  const int maxScroll = 1000000 * big.view.rowHeight() - big.view.rowsAreaHeight;
  int step = 0;
  ratio(state,
        [&] {
          big.view.vScroll = static_cast<int>(static_cast<long long>(maxScroll) * (step++ % 201) / 200);
          big.view.paintGdi(a.dc.get(), gfx::RECT{0, 0, kW, kH});
        },
        [&] { big.view.paintGdi(b.dc.get(), gfx::RECT{0, 0, kW, kH}); }, "drag_step_ms", "page_ms");
  state.counters["buffers_during_drag"] = big.view.backBufferCreations() - 1;
  state.SetLabel("drag step vs a page in place");
}
BENCHMARK(BM_ThumbDragOverTheTable_Ratio)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
