/*
 * Draws a chart pane through three callbacks registered with the pane's layer compositor, which
 * calls back into this view for each layer. The background and realtime layers draw the same
 * combined plot in two passes, so a new tick needs only the second one dirtied. Resizing splits
 * the view into toolbar strip, tool column and plot area, and the drawing reads those rectangles.
 * The callbacks capture the view's address, so the destructor clears the layers before it releases
 * the plot and the contract.
 */
#include "chart/engine/view/d2d_xy_chart_view.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <exception>

#include "app/ui_scale.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/render/layer_compositor.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/trace_print.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {
constexpr int32_t kMaxLayerTraces = 20;
constexpr int kLocatedBarIcon = 399, kLocatedBarIconLarge = 442;

// Adding a half before the truncating cast rounds the non-negative offsets used here to the
// nearest pixel: 10 at scale 1.25 is 12.5 and gives 13.
int32_t roundPx(double v) { return static_cast<int32_t>(v + 0.5); }

// Contract codes are ASCII: compared ignoring the case of letters.
bool sameCode(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // The terminators are compared like any other character, so a code that is only a prefix of
    // the other is unequal. The unsigned cast matters because tolower is undefined for negative
    // char values other than EOF.
    const int x = std::tolower(static_cast<unsigned char>(*a)), y = std::tolower(static_cast<unsigned char>(*b));
    if (x != y) return false;
    if (x == 0) return true;
  }
}
}  // namespace

const ChartToolEntry kChartTools[12] = {
    {"cursor_arrow", "箭头"},     {"line_trend", "线条"},     {"shape_triangle", "形状"},
    {"volume_fixed_range_profile", "成交量分布"}, {"elliott_impulse", "艾略特波浪"}, {"fib_retracement", "斐波那契"},
    {"arrow_marker", "标记"},     {"text", "文本"},           {"tool_magnet", "磁吸"},
    {"tool_lock", "锁定"},        {"tool_hide", "隐藏"},      {"tool_trash", "删除全部"},
};

D2DXYChartView::D2DXYChartView(ChartViewHost* host, const tillerbay::ZRContract* shown) : pane(host) {
  // The view owns a clone, released with it; the caller keeps its own contract.
  if (shown) contract.reset(shown->clone());
  if (!pane) return;
  tillerbay::D3DLayerCompositor& layers = pane->layerCompositor();
  layers.registerLayer("backgound_k", 1, [this](D3DWindowContext* ctx, const gfx::RectF& r, bool f) {
    guarded("backgound_k", [&] { drawBackgroundLayer(ctx, r, f); });
  });
  layers.registerLayer("realtime_k", 2, [this](D3DWindowContext* ctx, const gfx::RectF& r, bool f) {
    guarded("realtime_k", [&] { drawRealtimeLayer(ctx, r, f); });
  });
  layers.registerLayer("toolbar", 0, [this](D3DWindowContext* ctx, const gfx::RectF& r, bool f) {
    guarded("toolbar", [&] { drawToolbarLayer(ctx, r, f); });
  });
  if (D3DWindowContext* ctx = pane->windowContext()) layers.attach(ctx);
  layers.markAllDirty();
}

D2DXYChartView::~D2DXYChartView() {
  // The layers call back into this view: they go before it does.
  if (pane) pane->layerCompositor().clearLayers();
  plot.reset();
  contract.reset();
}

template <typename F>
void D2DXYChartView::guarded(const char* layer, F&& draw) {
  try {
    draw();
  } catch (const std::exception& ex) {
    // The count rises on every failure, in both handlers, but only the first 20 are traced, so a
    // layer failing on each frame can't flood the log.
    if (layerFailures_++ < kMaxLayerTraces) TracePrint("[CHART] layer %s: %s\n", layer, ex.what());
  } catch (...) {
    if (layerFailures_++ < kMaxLayerTraces) TracePrint("[CHART] layer %s failed\n", layer);
  }
}

void D2DXYChartView::resize(const gfx::RectF& rect) {
  if (pane) {
    pane->layerCompositor().resize(static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top),
                                   pane->scaleFactor());
    pane->layerCompositor().markAllDirty();
  }
  viewRect = rect;
  const auto h = static_cast<float>(getScaledMetric(toolbarHeightMetric));
  toolbarStripRect = {rect.left, rect.top, rect.right, rect.top + h};
  toolButtonSize = getScaledMetric(UiMetric{RowHeight, 0});
  // A hidden tool column has zero width, so the plot starts at the left edge. With a 30 px strip
  // and 28 px buttons, a view of 0,0 to 800,600 gives a plot area from 28,31 to 800,600; the extra
  // 1 keeps a one-pixel gap below the strip.
  const float g = showLeftToolBar ? static_cast<float>(toolButtonSize) : 0.0f;
  leftToolbarRect = {rect.left, rect.top + h + 1, rect.left + g, rect.bottom};
  plotArea = {rect.left + g, rect.top + h + 1, rect.right, rect.bottom};
  if (plot && !plot->subplots.empty()) {
    plot->calculateSubplotAreas(pane ? pane->windowContext() : nullptr, plotArea);
    // Every sub-plot's area moved, not only the price plot's.
    plot->setRenderersNeedPrepare(true);
  }
}

void D2DXYChartView::onRealtimeTick() {
  // The number matches the one realtime_k is registered with; the history layer isn't marked here.
  if (pane) pane->layerCompositor().markLayerDirty(2);
}

bool D2DXYChartView::lastValuesInsideValueAxes() const {
  if (!plot) return true;
  for (const auto& p : plot->subplots) {
    if (!p || !p->valueAxis) continue;
    const double lower = p->valueAxis->mappedLower(), upper = p->valueAxis->mappedUpper();
    // Series and renderers are paired by index, so the loop stops at the shorter of the two lists.
    for (size_t i = 0; i < p->series.size() && i < p->renderers.size(); ++i) {
      const auto* s = p->series[i].get();
      const ZRRender* r = p->renderers[i].get();
      if (!s || s->count() <= 0 || !r) continue;
      // Drawn against the first visible bar (a copy aligned to it, or a range of ratios to its value),
      // a series moves with more than its last value.
      if (r->drawMode != 0) return false;
      if (!r->affectsRange) continue;
      const double v = s->valueAt(s->count() - 1);
      // A non-finite last value counts as inside, since it can't push the range; a value exactly
      // on a bound does too.
      if (std::isfinite(v) && (v < lower || v > upper)) return false;
    }
  }
  return true;
}

void D2DXYChartView::drawBackgroundLayer(D3DWindowContext* ctx, const gfx::RectF&, bool flag) {
  if (plot) {
    // Pass 1 is the history part of the plot; drawRealtimeLayer asks for pass 2. The download
    // message below is reached only while no plot exists.
    plot->drawAll(ctx, plotArea, 1);
    return;
  }
  if (!chartModel || !chartModel->downloading || flag) return;
  const float scale = currentUiScale();
  d2dDrawTextAt(ctx, "正在下载数据...",
                {plotArea.left + static_cast<float>(roundPx(10 * scale)),
                 plotArea.top + static_cast<float>(roundPx(6 * scale))},
                0xFFFFFF, contextTextFormat(ctx, 1), 1, 1, 0);
}

void D2DXYChartView::drawRealtimeLayer(D3DWindowContext* ctx, const gfx::RectF&, bool) {
  if (plot) plot->drawAll(ctx, plotArea, 2);
  drawLocatedBarMarker(ctx);
}

void D2DXYChartView::drawLocatedBarMarker(D3DWindowContext* ctx) {
  if (markedTime <= 0 || !plot || !chartModel || !ctx || !ctx->d2dContext) return;
  // The view's own contract takes precedence over the model's. The marker is drawn only if its
  // code matches, so a mark set for another contract doesn't show here.
  const tillerbay::ZRContract* shown = contract ? contract.get() : chartModel->contract;
  if (!shown || !sameCode(markedContractCode, shown->contract)) return;
  if (plot->subplots.empty()) return;
  ZRXYPlot& first = *plot->subplots.front();
  const tillerbay::ZROHLCDataSerial* bars = chartModel->bars;
  if (!first.valueAxis || !first.dateAxis || !bars || bars->count() <= 0) return;
  const int32_t n = bars->count();
  // The last bar at or before the marked time.
  const int32_t* times = bars->times;
  // Needs times in ascending order. For times 100, 200, 300 and a mark at 250, upper_bound gives
  // index 2 and c is 1; a mark at 50 gives −1 and nothing is drawn.
  const int32_t c = static_cast<int32_t>(std::upper_bound(times, times + n, markedTime) - times) - 1;
  if (c < 0) return;
  const float scale = currentUiScale();
  const float e = 16 * scale;
  // The larger icon is taken once the truncated size passes 24: scale 1.5 gives 24 and keeps the
  // small one, scale 2 gives 32 and takes the large one.
  gfx::Bitmap* icon = ctx->getBitmapByResourceId(static_cast<int>(e) > 24 ? kLocatedBarIconLarge : kLocatedBarIcon);
  if (!icon) return;
  const gfx::RectF r = first.innerRect;
  float x = 0, y = 0, opacity = 0.55f;
  // A bar scrolled out of the window keeps a faint marker in the top corner on its side, showing
  // which way to scroll.
  if (c < first.dateAxis->first) {
    x = r.left + 4, y = r.top + 4;
  } else if (c > first.dateAxis->last) {
    x = r.right - e - 4, y = r.top + 4;
  } else {
    const float cx = first.dateAxis->indexToPixelDirect(c, r);
    // The icon's bottom edge sits 4 px above the bar's high; when that would leave the plot, the
    // next line pins it 2 px below the top.
    y = first.valueAxis->valueToPixel(bars->highs[c], r, first.valueEdge) - e - 4;
    if (y < r.top) y = r.top + 2;
    x = cx - e / 2;
    opacity = 1.0f;
  }
  ctx->d2dContext->DrawBitmap(*icon, gfx::RectF{x, y, x + e, y + e}, opacity, gfx::BitmapInterpolationMode::Linear);
}

void D2DXYChartView::drawToolbarLayer(D3DWindowContext* ctx, const gfx::RectF& rect, bool) {
  drawTopToolbar(ctx, rect);
  drawToolColumn(ctx);
}

}  // namespace chart::engine
