/*
 * Runs one panel from layout to pixels: draw derives the rectangles from the axis space, sorts the
 * elements and runs those of the requested layer. The renderers are reached through
 * drawRendererPass, which prepares one only when its needsPrepare flag is set. Series and
 * renderers pair by index, so both lists must grow and shrink together. Setters that change the
 * layout raise the flag instead of preparing at once.
 */
#include "chart/engine/plot/zr_xy_plot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/series/zr_base_data_serial.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/value_helpers.h"
#include "core/trace_print.h"
#include "ui/docking/batch_render_stats.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {
constexpr int32_t kMaxElementTraces = 20;
constexpr size_t kNameMax = 255;
}  // namespace

ZRXYPlot::ZRXYPlot() { createElements(); }

// Delegating to the default constructor creates the elements first. Series and renderer are each
// added only when given, so pass both or neither to keep the lists paired.
ZRXYPlot::ZRXYPlot(const char* text, const ZRBaseDataSerial* s, std::unique_ptr<ZRValueAxis> value,
                   std::unique_ptr<ZRDateAxis> date, std::unique_ptr<ZRRender> renderer)
    : ZRXYPlot() {
  weight = 1.0;
  setName(text);
  if (s) series.push_back(s);
  if (renderer) renderers.push_back(std::move(renderer));
  valueAxis = std::move(value);
  dateAxis = std::move(date);
  if (valueAxis) valueAxis->plot = this;
  valueEdge = 2;
  // Edge 4 makes calculateAxisSpace reserve the date labels' height at the bottom.
  dateAxisEdge = 4;
}

ZRXYPlot::~ZRXYPlot() {
  // The back pointer is cut first, so the axis cannot reach this plot through it while both are
  // being torn down.
  if (valueAxis) valueAxis->plot = nullptr;
  valueAxis.reset();
  dateAxis.reset();
  chartModel = nullptr;
  fontSlot = -1;
  series.clear();
  while (!renderers.empty()) renderers.pop_back();
  alternateRenderer.reset();
  mainBars = {};
  elements_.clear();
}

// The cast is unchecked: mainBars must hold a ZROHLCDataSerial or nothing, in which case the
// result is null.
const ZROHLCDataSerial* ZRXYPlot::mainSeries() const {
  return static_cast<const ZROHLCDataSerial*>(mainBars.get());
}

void ZRXYPlot::setName(const char* text) {
  name = text ? std::string(text).substr(0, kNameMax) : std::string();
}

void ZRXYPlot::setMousePosition(int32_t x, int32_t y) {
  hasMousePosition = true;
  mouseX = x;
  mouseY = y;
}

void ZRXYPlot::setMouse(bool inside, double x, double y) {
  mouseX = x;
  mouseY = y;
  mouseInside = inside;
  // Coming back inside does not restore the crosshair point; it stays off until setCrosshairPoint
  // is called again.
  if (!inside) hasCrosshairPoint = false;
}

void ZRXYPlot::setCrosshairPoint(gfx::PointF first, gfx::PointF second) {
  crosshairPoint[0] = first.x;
  crosshairPoint[1] = first.y;
  crosshairPoint[2] = second.x;
  crosshairPoint[3] = second.y;
  hasCrosshairPoint = true;
}

void ZRXYPlot::setCrosshairVisible(bool visible) { crosshairVisible = visible; }

void ZRXYPlot::setRenderersNeedPrepare(bool needs) {
  for (auto& r : renderers) r->needsPrepare = needs;
}

void ZRXYPlot::setRightSpaces(int32_t outer, int32_t inner) {
  // The data area's width changes with them: what the renderers laid out for the old one is stale.
  if (rightSpaceOuter != static_cast<float>(outer) || rightSpaceInner != static_cast<float>(inner))
    setRenderersNeedPrepare(true);
  rightSpaceOuter = static_cast<float>(outer);
  rightSpaceInner = static_cast<float>(inner);
  // The date axis keeps its own copy of both spaces. An axis attached later gets them only at the
  // next call.
  if (dateAxis) {
    dateAxis->rightSpaceOuter = outer;
    dateAxis->rightSpaceInner = inner;
  }
}

void ZRXYPlot::addRenderer(const ZRBaseDataSerial* s, std::unique_ptr<ZRRender> renderer) {
  if (!renderer) return;
  // A further renderer on the first series stays out of the legend.
  if (!series.empty() && s == series.front()) renderer->showInLegend = false;
  series.push_back(s);
  renderers.push_back(std::move(renderer));
}

void ZRXYPlot::removeRenderer(const char* rendererName) {
  if (!rendererName) return;
  for (size_t i = 0; i < renderers.size(); ++i) {
    // The length test makes the bounded compare an exact match: a name that fills the field or
    // exceeds it is refused even if the leading bytes agree. Only the first match is removed.
    if (std::strncmp(renderers[i]->name, rendererName, sizeof renderers[i]->name) == 0 &&
        std::strlen(rendererName) < sizeof renderers[i]->name) {
      // The series at the same index goes too, otherwise each later renderer would be paired with
      // its neighbour's series.
      series.erase(series.begin() + static_cast<std::ptrdiff_t>(i));
      renderers.erase(renderers.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void ZRXYPlot::addElement(std::unique_ptr<IChartElement> element) {
  if (!element) return;
  elements_.push_back(std::move(element));
  sorted_ = false;
}

PlotValueRange ZRXYPlot::calculateValueRange() const {
  PlotValueRange r;
  // (0, 0) stands for an empty range on both sides. Merging 10 to 12 into an empty range gives 10
  // to 12, then 9 to 11 widens it to 9 to 12, and a (0, 0) series changes nothing.
  const auto merge = [&r](double lo, double hi) {
    if (r.min == 0 && r.max == 0) r = {lo, hi};
    else if (!(lo == 0 && hi == 0)) r = {std::min(r.min, lo), std::max(r.max, hi)};
  };
  // The reference for the ratio modes is the first series' value at the first visible bar, so
  // scrolling changes it. It is 0 when there is no such bar.
  const auto baseValue = [this]() {
    if (series.empty() || !series.front() || !dateAxis) return 0.0;
    const int32_t i = dateAxis->first;
    if (i < 0 || i >= series.front()->count()) return 0.0;
    return series.front()->valueAt(i);
  };
  for (size_t i = 0; i < series.size() && i < renderers.size(); ++i) {
    const ZRBaseDataSerial* s = series[i];
    const ZRRender& R = *renderers[i];
    if (!s || s->count() <= 0 || !R.affectsRange) continue;
    if (R.drawMode == 0) {
      merge(s->minValue, s->maxValue);
    } else if (R.drawMode == 2) {
      const double v = baseValue();
      // With a reference of 50 and ratios of -0.02 and 0.04 this gives 49 to 52.
      merge((1 + s->minRatio) * v, (1 + s->maxRatio) * v);
    } else if (R.drawMode == 1) {
      const double v = baseValue();
      double lo = s->minValue, hi = s->maxValue;
      // fabs keeps the low end below the high end for a negative reference: -50 with ratios -0.02
      // and 0.04 gives -51 to -48. With a reference of 0 the series' own values are used.
      if (v != 0) {
        lo = v + std::fabs(v) * s->minRatio;
        hi = v + std::fabs(v) * s->maxRatio;
      }
      // An empty range takes the series' own, so a (0, 0) start does not pull the range to zero.
      if (r.min == 0 && r.max == 0) r = {lo, hi};
      else r = {std::min(r.min, lo), std::max(r.max, hi)};
    }
  }
  return r;
}

// Returns true for an empty range as well, so a caller has to check for (0, 0) itself. Both
// pointers must be valid.
bool ZRXYPlot::visibleValueRange(double* min, double* max) const {
  const PlotValueRange r = calculateValueRange();
  *min = r.min;
  *max = r.max;
  return true;
}

AxisSpace ZRXYPlot::calculateAxisSpace(D3DWindowContext* ctx) const {
  AxisSpace s{};
  if (showValueAxis && valueAxis) {
    const AxisSpace& v = valueAxisSpace;
    // All zeros mean no fixed space was set, so the axis measures its own. A fixed space counts
    // only by its left and right, with negatives raised to zero.
    if (v.top == 0 && v.bottom == 0 && v.left == 0 && v.right == 0) {
      s = valueAxis->reserveSpace(ctx, valueEdge, AxisSpace{});
    } else {
      s.left = std::max(0.0f, v.left);
      s.right = std::max(0.0f, v.right);
    }
  }
  if (dateAxis && showDateAxis) {
    const AxisSpace& d = dateAxisSpace;
    if (d.top == 0 && d.bottom == 0 && d.left == 0 && d.right == 0) {
      if (dateAxis->showLabels) {
        // A metric of 16, an offset of 3 and a padding of 2 reserve 16 + 2 * 3 + 2 = 24.
        const float h = static_cast<float>(getScaledMetric(dateAxis->labelHeightMetric)) + 2 * dateAxis->labelOffsetY +
                        dateAxis->labelExtraPadding;
        // The edges are 1 left, 2 right, 3 top and 4 bottom; any other value reserves nothing. The
        // height is added to what the value axis already took on that side.
        switch (dateAxisEdge) {
          case 1: s.left += h; break;
          case 2: s.right += h; break;
          case 3: s.top += h; break;
          case 4: s.bottom += h; break;
          default: break;
        }
      }
    } else {
      s.top = std::max(s.top, d.top);
      s.bottom = std::max(s.bottom, d.bottom);
    }
  }
  return s;
}

void ZRXYPlot::draw(D3DWindowContext* ctx, const gfx::RectF& rect, int32_t layerKey) {
  plotRect = rect;
  const AxisSpace s = calculateAxisSpace(ctx);
  innerRect = {std::ceil(rect.left + s.left), std::ceil(rect.top + s.top), std::ceil(rect.right - s.right),
               std::ceil(rect.bottom - s.bottom)};
  // For an inner right edge of 748, an outer space of 60 and an inner one of 20, the data ends at
  // 668, rightSpaceRect runs from 668 to 688, and the outer space fills the rest up to 748.
  const float w = innerRect.right - rightSpaceOuter - rightSpaceInner;
  dataRect = {innerRect.left, innerRect.top, w, innerRect.bottom};
  rightSpaceRect = {w, innerRect.top, w + rightSpaceInner, innerRect.bottom};
  // An area the axis space leaves empty, or overruns, draws nothing.
  if (!(innerRect.right - innerRect.left > 0) || !(innerRect.bottom - innerRect.top > 0)) return;
  ChartElementDrawContext dc;
  dc.context = ctx;
  dc.area = innerRect;
  dc.dataRect = dataRect;
  dc.layerKey = layerKey;
  dc.isPricePlot = isPricePlot;
  dc.plot = this;
  dc.lineBatch = ctx ? &ctx->lineBatch : nullptr;
  // Sorted once and kept until addElement clears the flag, so a layer key or z-order that changes
  // in between is not picked up. The stable sort leaves equal elements in the order they were
  // added.
  if (!sorted_) {
    std::stable_sort(elements_.begin(), elements_.end(), [](const auto& a, const auto& b) {
      return a->layerKey() != b->layerKey() ? a->layerKey() < b->layerKey() : a->zOrder() < b->zOrder();
    });
    sorted_ = true;
  }
  for (const auto& e : elements_) {
    if (e->layerKey() != layerKey || !e->isEnabled()) continue;
    // The batch and atlas are made active for one element at a time and withdrawn after it, also
    // when its drawing threw, because the cleanup stands after the catch blocks.
    if (ctx && ui::docking::batchRenderingOn()) {
      ctx->activeLineBatch = &ctx->lineBatch;
      if (ctx->glyphAtlas.ready) {
        ctx->activeGlyphAtlas = &ctx->glyphAtlas;
        ctx->glyphAtlas.drawsInCallOrder = true;
      }
    }
    try {
      e->draw(dc);
    } catch (const std::exception& ex) {
      if (elementFailures_++ < kMaxElementTraces) TracePrint("[CHART] element %s skipped: %s\n", e->id(), ex.what());
    } catch (...) {
      if (elementFailures_++ < kMaxElementTraces) TracePrint("[CHART] element %s skipped\n", e->id());
    }
    if (ctx) {
      // The element's labels go where its texts drawn at once would: before its batched fills, which
      // may cover them.
      if (ctx->activeGlyphAtlas != nullptr) {
        ctx->activeGlyphAtlas->flush();
        ctx->activeGlyphAtlas->drawsInCallOrder = false;
        ctx->activeGlyphAtlas = nullptr;
      }
      // Held, not drawn: the batch draws it before the next thing the render target does, or with the
      // next element's queue where one flush of both gives the same pixels.
      ctx->lineBatch.hold(ctx);
      ctx->activeLineBatch = nullptr;
    }
  }
  // Draws what the last elements left held, so nothing queued here waits beyond this layer's call.
  if (ctx) ctx->lineBatch.flush(ctx);
}

void ZRXYPlot::drawRendererPass(D3DWindowContext* ctx, gfx::RectF rect, size_t index) {
  if (series.empty() || index >= series.size() || index >= renderers.size()) return;
  const ZRBaseDataSerial* s = series[index];
  ZRRender& r = *renderers[index];
  if (!s || s->count() <= 0 || r.hidden || !dateAxis || !valueAxis) return;
  if (r.needsPrepare) {
    r.prepare(ctx, rect, *this, s);
    // Cleared only after prepare returns, so a prepare that throws is tried again at the next
    // pass.
    r.needsPrepare = false;
  }
  const bool clip = !r.title.empty() && ctx && ctx->d2dPassActive && ctx->d2dContext;
  tillerbay::LineBatch* saved = nullptr;
  if (clip) {
    saved = ctx->activeLineBatch;
    // Batched lines are drawn later, when the clip is already gone, so the batch is set aside and
    // the renderer draws directly while the clip holds.
    ctx->activeLineBatch = nullptr;
    ctx->d2dContext->PushAxisAlignedClip(rect, gfx::AntialiasMode::PerPrimitive);
  }
  switch (r.drawMode) {
    case 0: r.draw(ctx, rect, *this, *dateAxis, *valueAxis, s); break;
    case 1: r.drawAligned(ctx, rect, *this, *dateAxis, *valueAxis, series.front(), s); break;
    case 2: r.drawHook(ctx, rect, *this, *dateAxis, *valueAxis, series.front(), s); break;
    default: break;
  }
  if (clip) {
    ctx->d2dContext->PopAxisAlignedClip();
    ctx->activeLineBatch = saved;
  }
}

namespace {

void valueRangeLabel(D3DWindowContext* ctx, const char* text, float x, float y, gfx::RectF data) {
  const gfx::TextFormat* format = ctx ? ctx->bodyFormat.get() : nullptr;
  const auto w = static_cast<float>(measureText(ctx, format, text).cx);
  // The label goes to the left when text and gap fit there. With the data starting at 0 and a text
  // 40 wide, a bar at 100 puts the text at 30 to 70 and the line at 77 to 97; a bar at 60 switches
  // to the right, with the text from 90.
  const bool left = x - (w + 30) > data.left;
  if (ctx && ctx->d2dContext) {
    if (left) d2dDrawLine(ctx, {x - 23, y}, {x - 3, y}, 0x808080, 1, 1, nullptr);
    else d2dDrawLine(ctx, {x + 3, y}, {x + 23, y}, 0x808080, 1, 1, nullptr);
  }
  d2dDrawTextAt(ctx, text, {left ? x - 30 - w : x + 30, y}, 0x808080, format, 1, 0, 0);
}

}  // namespace

void ZRXYPlot::drawValueRangeLabels(D3DWindowContext* ctx, gfx::RectF rect) {
  if (series.empty() || !series.front() || series.front()->count() <= 0 || !dateAxis || !valueAxis) return;
  // The first series may be of another type, so the cast is checked; without high and low columns
  // there is nothing to label.
  const auto* bars = dynamic_cast<const ZROHLCDataSerial*>(series.front().get());
  if (!bars || dateAxis->visibleCount <= 0) return;
  int32_t hi = -1, lo = -1;
  // The bounds are clamped to the bars that exist. NaN values are skipped and the strict
  // comparisons keep the earliest of equal extremes; an index stays -1 when no bar qualifies.
  for (int32_t i = std::max(dateAxis->first, 0); i <= dateAxis->last && i < bars->count(); ++i) {
    if (!std::isnan(bars->highs[i]) && (hi < 0 || bars->highs[i] > bars->highs[hi])) hi = i;
    if (!std::isnan(bars->lows[i]) && (lo < 0 || bars->lows[i] < bars->lows[lo])) lo = i;
  }
  char format[16];
  tillerbay::priceFormatForTick(valueAxis->tickSize, format);
  std::memcpy(priceFormat, format, sizeof priceFormat);
  char text[64];
  for (const auto& [index, value] : {std::pair{hi, hi >= 0 ? bars->highs[hi] : 0.0},
                                     std::pair{lo, lo >= 0 ? bars->lows[lo] : 0.0}}) {
    if (index < 0) continue;
    formatPriceLabel(value, format, text, sizeof text);
    const float x = dateAxis->timeToPixel(bars->times[index], rect);
    const float y = valueAxis->valueToPixel(value, rect, valueEdge);
    valueRangeLabel(ctx, text, x, y, rect);
  }
}

}  // namespace chart::engine
