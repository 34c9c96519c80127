#include "chart/engine/axes/zr_value_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/render/d3d_window_context.h"
#include "contract/value_helpers.h"

namespace chart::engine {

namespace {

namespace gfx = platform::gfx;

constexpr double kMinimumSpan = static_cast<double>(0.01f);
constexpr gfx::COLORREF kLabelColour = 0xD3D3D3;

// A member of the 1-2-5 series: mantissa × 10^exponent, the value taken in single precision.
struct UnitStep {
  int32_t exponent;
  int32_t mantissa;
  float value() const { return static_cast<float>(std::pow(10.0, exponent)) * static_cast<float>(mantissa); }
  UnitStep down() const { return mantissa == 1 ? UnitStep{exponent - 1, 5} : UnitStep{exponent, mantissa == 5 ? 2 : 1}; }
  UnitStep up() const { return mantissa == 5 ? UnitStep{exponent + 1, 1} : UnitStep{exponent, mantissa == 1 ? 2 : 5}; }
};

UnitStep ceilingStep(double x, bool integerOnly) {
  if (!(x > 0) || !std::isfinite(x)) return UnitStep{0, 1};
  int32_t n = static_cast<int32_t>(std::ceil(std::log10(x)));
  if (integerOnly) n = std::max(n, 0);
  n = std::clamp(n, -300, 300);
  UnitStep best{n, 1};
  while (static_cast<double>(best.value()) < x && best.exponent < 300) best = best.up();
  const int32_t floorExponent = integerOnly ? 0 : -300;
  for (;;) {
    const UnitStep next = best.down();
    if (next.exponent < floorExponent) break;
    if (static_cast<double>(next.value()) < x) break;
    best = next;
  }
  return best;
}

void printLabel(char* out, size_t size, const char* format, double v) {
  // The format is a price format of our own ("%.0f" .. "%.5f").
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
  std::snprintf(out, size, format, v);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

}  // namespace

void formatPriceLabel(double v, const char* priceFormat, char* out, size_t size) {
  printLabel(out, size, priceFormat, v);
}

void formatVolumeTickLabel(double v, bool integerLabels, const char* priceFormat, char* out, size_t size) {
  if (v >= 10000) std::snprintf(out, size, "%.2f\xE4\xB8\x87", v / 10000);
  else printLabel(out, size, integerLabels ? "%.0f" : priceFormat, v);
}

float ceilingTickUnit(double x, bool integerOnly) { return ceilingStep(x, integerOnly).value(); }

float largerTickUnit(float u, bool integerOnly) {
  const UnitStep c = ceilingStep(u, integerOnly);
  if (c.value() == u && c.exponent < 300) return c.up().value();
  return c.value();
}

const gfx::TextFormat* contextTextFormat(D3DWindowContext* ctx, int32_t index) {
  if (!ctx) return nullptr;
  switch (index) {
    case 0: return ctx->smallFormat.get();
    case 1: return ctx->bodyFormat.get();
    case 2: return ctx->headingFormat.get();
    default: return nullptr;
  }
}

double ZRValueAxis::mappedLower() const {
  const double r = upper - lower;
  return static_cast<float>(lower + zoom * r - shift * r);
}

double ZRValueAxis::mappedUpper() const {
  const double r = upper - lower;
  return static_cast<float>(upper - zoom * r - shift * r);
}

namespace {

// The two ends of the axis in the direction values grow (start at lo, end at hi when not inverted).
void axisEnds(const ZRValueAxis& a, const gfx::RectF& rect, int32_t edge, double* start, double* end) {
  if (edge == 3 || edge == 4) {
    *start = rect.left + a.insetLeft;
    *end = rect.right - a.insetRight;
  } else if (edge == 1 || edge == 2) {
    *start = rect.bottom - a.insetBottom;
    *end = rect.top + a.insetTop;
  } else {
    *start = *end = 0;
  }
}

}  // namespace

float ZRValueAxis::valueToPixel(double value, const gfx::RectF& rect, int32_t edge) const {
  double start = 0, end = 0;
  axisEnds(*this, rect, edge, &start, &end);
  const double lo = mappedLower(), hi = mappedUpper();
  const double f = hi != lo ? (value - lo) / (hi - lo) * (end - start) : (end - start) / 2;
  return static_cast<float>(inverted ? end - f : start + f);
}

// The exact inverse of valueToPixel: the share along the axis from the end where lo sits.
double ZRValueAxis::pixelToValue(float pixel, const gfx::RectF& rect, int32_t edge) const {
  double start = 0, end = 0;
  axisEnds(*this, rect, edge, &start, &end);
  const double lo = mappedLower(), hi = mappedUpper();
  if (end == start) return (lo + hi) / 2;
  const double f = inverted ? end - pixel : pixel - start;
  return lo + f / (end - start) * (hi - lo);
}

// The range of [min, max]: zero taken in when asked, a span below the minimum widened by `widenShare`
// of the shortfall at each end, then the margins of the span before widening (none below an exact 0).
void ZRValueAxis::applyRange(double min, double max, bool minimumSpan, double widenShare) {
  if (includeZero) {
    max = std::max(max, 0.0);
    min = std::min(min, 0.0);
  }
  const double span = max - min;
  if (minimumSpan && span < kMinimumSpan) {
    const double widen = (kMinimumSpan - span) * widenShare;
    min -= widen;
    max += widen;
    if (min == max) {
      const double more = std::fabs(min) / 10;
      min -= more;
      max += more;
    }
  }
  lower = min == 0 ? min : min - span * lowerMargin;
  upper = max + span * upperMargin;
}

double ZRValueAxis::setRangeWithMargins(double min, double max) {
  applyRange(min, max, !xyChartMode, 0.5);
  return upper;
}

void ZRValueAxis::autoRange() {
  double min = 0, max = 0;
  if (!plot || !plot->visibleValueRange(&min, &max)) return;
  applyRange(min, max, true, 0.25);
  displayLower = mappedLower();
  displayUpper = mappedUpper();
  displaySpan = displayUpper - displayLower;
}

int32_t ZRValueAxis::computeTickCount() const {
  const double size = tickUnit.size;
  if (!(size > 0)) return 1;
  const double n = std::ceil(upper / size) - std::ceil(lower / size) + 1;
  if (!(n >= 1)) return 1;
  return static_cast<int32_t>(std::min(n, 200.0));
}

float ZRValueAxis::atLeastLabelResolution(float step, bool integerOnly) const {
  // A step finer than the labels print would label several ticks alike ("-0.55, -0.55"): the step
  // is at least the last printed digit (the tick size's decimals, or 1 for integer labels).
  const int decimals = integerLabels ? 0 : (labelFormat[0] == '%' && labelFormat[1] == '.' && labelFormat[2] >= '0' &&
                                            labelFormat[2] <= '9')
                                               ? labelFormat[2] - '0'
                                               : 2;
  const double resolution = std::pow(10.0, -decimals);
  for (int i = 0; i < 64 && step > 0 && static_cast<double>(step) < resolution * 0.999; ++i)
    step = largerTickUnit(step, integerOnly);
  return step;
}

void ZRValueAxis::chooseStep(const gfx::RectF& rect, int32_t edge) {
  const bool integerOnly = tickUnitSource.integerOnly;
  const float u1 = ceilingTickUnit(tickUnit.size, integerOnly);
  const auto extent = [&](float u) {
    return std::fabs(static_cast<double>(valueToPixel(u, rect, edge)) - valueToPixel(0, rect, edge));
  };
  const double e1 = extent(u1);
  if (edge == 1 || edge == 2) {
    const double labelHeight = getScaledMetric(labelHeightMetric) + paddingTop + paddingBottom;
    float u2 = ceilingTickUnit(e1 > 0 ? labelHeight / e1 * u1 : u1, integerOnly);
    if (extent(u2) < 4 * labelHeight) u2 = largerTickUnit(u2, integerOnly);
    tickUnit = TickUnit{atLeastLabelResolution(u2, integerOnly), 0};
  } else if (edge == 3 || edge == 4) {
    char a[64], b[64];
    printLabel(a, sizeof a, labelFormat, lower);
    printLabel(b, sizeof b, labelFormat, upper);
    const double labelWidth =
        static_cast<double>(getScaledMetric(charWidthMetric)) * static_cast<double>(std::max(std::strlen(a), std::strlen(b)));
    const double room = labelWidth + paddingLeft + tickMarkLength + paddingRight;
    float u2 = ceilingTickUnit(e1 > 0 ? room / e1 * u1 : u1, integerOnly);
    if (extent(u2) < paddingBottom + paddingTop + getScaledMetric(labelHeightMetric))
      u2 = largerTickUnit(u2, integerOnly);
    tickUnit = TickUnit{atLeastLabelResolution(u2, integerOnly), 0};
  }
}

void ZRValueAxis::buildTicks(const gfx::RectF& rect, int32_t edge, bool volume) {
  tillerbay::priceFormatForTick(tickSize, labelFormat);
  chooseStep(rect, edge);
  const int32_t n = computeTickCount();
  const double size = tickUnit.size;
  const double first = size > 0 ? std::floor(lower / size) * size : lower;
  if (static_cast<int32_t>(ticks.size()) != n) ticks.assign(static_cast<size_t>(n), ZRValueTick{});
  tickCount = n;
  for (int32_t h = 0; h < n; ++h) {
    ZRValueTick& tick = ticks[static_cast<size_t>(h)];
    tick.value = first + h * size;
    if (volume) formatVolumeTickLabel(tick.value, integerLabels, labelFormat, tick.label, sizeof tick.label);
    else printLabel(tick.label, sizeof tick.label, integerLabels ? "%.0f" : labelFormat, tick.value);
  }
}

void ZRValueAxis::buildTickLabels(const gfx::RectF& rect, int32_t edge) { buildTicks(rect, edge, false); }

void ZRValueAxis::buildVolumeTickLabels(const gfx::RectF& rect, int32_t edge) { buildTicks(rect, edge, true); }

gfx::PointF ZRValueAxis::tickLabelAnchor(const ZRValueTick& tick, float cursor, const gfx::RectF& rect,
                                         int32_t edge) const {
  const float p = valueToPixel(tick.value, rect, edge);
  switch (edge) {
    case 3: return {p, cursor - paddingTop - 2};
    case 4: return {p, rect.top + paddingTop + 2};
    case 1: return {rect.right - paddingLeft - 2, p};
    case 2: return {cursor + paddingLeft + 2, p};
    default: return {p, p};
  }
}

AxisSpace ZRValueAxis::reserveSpace(D3DWindowContext* ctx, int32_t edge, AxisSpace incoming) const {
  AxisSpace out = incoming;
  if (!labelsVisible || !tickLabelsVisible) return out;
  if (edge == 1 || edge == 2) {
    char format[16];
    char text[64];
    printLabel(text, sizeof text, tillerbay::priceFormatForTick(tickSize, format), std::max(std::fabs(lower), std::fabs(upper)));
    const gfx::SIZE size = measureText(ctx, contextTextFormat(ctx, labelTextFormat), text);
    const float add = std::max(0.0f, std::trunc(static_cast<float>(size.cx) + paddingLeft + paddingRight));
    (edge == 1 ? out.left : out.right) += add;
  } else if (edge == 3 || edge == 4) {
    const float add =
        std::max(0.0f, std::trunc(static_cast<float>(getScaledMetric(labelHeightMetric)) + paddingTop + paddingBottom));
    (edge == 3 ? out.top : out.bottom) += add;
  }
  return out;
}

void ZRValueAxis::draw(D3DWindowContext* ctx, const gfx::RectF& area, const gfx::RectF& data, int32_t edge) {
  gfx::RectF axis{};
  if (edge == 1) axis = {area.left, data.top, data.left, data.bottom};
  else if (edge == 2) axis = {data.right, data.top, area.right, data.bottom};
  else if (edge == 4) axis = {data.left, data.bottom, area.right, area.bottom};
  if (plot && tickCount > 0) {
    const gfx::TextFormat* measureFormat = ctx ? ctx->bodyFormat.get() : nullptr;
    const gfx::TextFormat* labelFormatUsed = contextTextFormat(ctx, labelTextFormat);
    const ZRDateAxis* dates = plot->ownerDateAxis();
    const float strip = dates ? dates->axisRect.bottom - dates->axisRect.top : 0;
    const float mark = static_cast<float>(tickMarkLength);
    for (int32_t i = 0; i < tickCount; ++i) {
      const ZRValueTick& tick = ticks[static_cast<size_t>(i)];
      const gfx::PointF a = tickLabelAnchor(tick, data.right, data, edge);
      const bool vertical = edge == 1 || edge == 2;
      if (vertical ? (a.y < axis.top || a.y > axis.bottom) : (a.x < axis.left || a.x > axis.right)) continue;
      const gfx::SIZE size = measureTextCached(ctx, measureFormat, tick.label);
      const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
      if (dates && vertical && a.y > area.bottom - strip - h) continue;
      bool label = true;
      if (edge == 1) label = a.y - h / 2 >= axis.top && a.y + h / 2 <= axis.bottom;
      else if (edge == 2) label = a.y <= data.bottom;
      else if (edge == 4) label = a.x - w / 2 >= axis.left && a.x + w / 2 <= axis.right;
      if (!label) continue;
      if (edge == 1) {
        d2dDrawTextAt(ctx, tick.label, {axis.right - mark - 2, a.y}, kLabelColour, labelFormatUsed, -1, 0, 0);
        d2dDrawLine(ctx, {axis.right - mark, a.y}, {axis.right, a.y}, axisColor, 1, 1, nullptr);
      } else if (edge == 2) {
        d2dDrawTextAt(ctx, tick.label, {axis.left + mark + paddingLeft, a.y}, kLabelColour, labelFormatUsed, 1, 0, 0);
        d2dDrawLine(ctx, {axis.left, a.y}, {axis.left + mark, a.y}, axisColor, 1, 1, nullptr);
      } else if (edge == 4) {
        d2dDrawTextAt(ctx, tick.label, {a.x, axis.top + paddingBottom}, kLabelColour, labelFormatUsed, 0, 1, 0);
        d2dDrawLine(ctx, {a.x, axis.top}, {a.x, axis.top + mark}, axisColor, 1, 1, nullptr);
      }
    }
  }
  if (showBorder) {
    if (borderTop && borderRight) {
      d2dDrawRect(ctx, axis, 1, false, 1, axisColor, 0);
    } else {
      if (borderTop) d2dDrawLine(ctx, {axis.left, axis.top}, {axis.right, axis.top}, axisColor, 1, 1, nullptr);
      d2dDrawLine(ctx, {axis.left, axis.top}, {axis.left, axis.bottom}, axisColor, 1, 1, nullptr);
      if (borderRight) d2dDrawLine(ctx, {axis.right, axis.top}, {axis.right, axis.bottom}, axisColor, 1, 1, nullptr);
      d2dDrawLine(ctx, {axis.left, axis.bottom}, {axis.right, axis.bottom}, axisColor, 1, 1, nullptr);
    }
  }
  borderRect = axis;
}

std::unique_ptr<ZRValueAxis> createValueAxis(bool includeZero) {
  auto axis = std::make_unique<ZRValueAxis>();
  axis->includeZero = includeZero;
  axis->paddingTop = 50;
  axis->paddingLeft = 5;
  axis->paddingBottom = 50;
  axis->paddingRight = 5;
  axis->axisColor = 0x808080;
  axis->zoom = -0.05;
  axis->shift = 0;
  axis->tickSize = 0.1;
  axis->insetTop = static_cast<float>(getScaledMetric(UiMetric{DigitWidth, 0}));
  axis->borderRight = false;
  return axis;
}

}  // namespace chart::engine
