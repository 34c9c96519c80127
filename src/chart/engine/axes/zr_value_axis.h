#pragma once
// ZRValueAxis: the numeric axis of a plot (prices, volumes, indicator values). It keeps a value range,
// maps values to pixels and back for a data rectangle and an edge (1 left, 2 right: values grow
// upward; 3 top, 4 bottom: values grow to the right), picks a 1-2-5 tick step, builds the tick labels
// (the contract's price format, or ten-thousand units for volumes), says how much room its labels need
// and draws labels, tick marks and border. A plain class; UI thread only.
//
// Degenerate geometry never yields a division by zero: a zero-height range (hi = lo) maps every value
// to the middle of the axis and every pixel to lo; a zero-length axis maps every pixel to the middle
// of the range. pixelToValue inverts valueToPixel in every mode.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/d2d_types.h"
#include "platform/gfx/text_format.h"
#include "platform/gfx/win_types.h"

namespace tillerbay {
class D3DWindowContext;
}

namespace chart::engine {

using tillerbay::D3DWindowContext;
class ZRDateAxis;

// What an axis asks of the plot that owns it.
class AxisOwner {
 public:
  virtual ~AxisOwner() = default;
  // The value range of the plot's series over the visible window; false when there is none.
  virtual bool visibleValueRange(double* min, double* max) const = 0;
  // The plot's date axis, or null.
  virtual const ZRDateAxis* ownerDateAxis() const = 0;
};

// Axis space: the room the axes take at each side of a plot.
struct AxisSpace {
  float top = 0, bottom = 0, left = 0, right = 0;
};

struct ZRValueTick {
  char label[64] = {};
  double value = 0;
};

// The state of the 1-2-5 generator and a tick step of it.
struct TickUnitSource {
  bool integerOnly = false;
  int32_t exponent = 0;
  int32_t mantissa = 1;
};
struct TickUnit {
  float size = 1.0f;
  float unused = 0.0f;
};

// The smallest value of the 1-2-5 series (… 0.1 0.2 0.5 1 2 5 10 …) not below x; 1 for an x that is
// not positive or not a number. With integerOnly the series stops at 1.
float ceilingTickUnit(double x, bool integerOnly);
// The next larger unit: the ceiling unit of u, or one step up when that is u itself.
float largerTickUnit(float u, bool integerOnly);

// A value printed with a price format of our own ("%.0f" .. "%.5f").
void formatPriceLabel(double v, const char* priceFormat, char* out, size_t size);

// A volume tick's label: below 10000 with "%.0f" (integer) or the price format, else in units of ten
// thousand ("%.2f万").
void formatVolumeTickLabel(double v, bool integerLabels, const char* priceFormat, char* out, size_t size);

// Text format by index: 0 small, 1 normal, 2 emphasis, anything else null (the primitives' default).
const platform::gfx::TextFormat* contextTextFormat(D3DWindowContext* ctx, int32_t index);

class ZRValueAxis {
 public:
  ZRValueAxis() = default;

  void autoRange();
  double setRangeWithMargins(double min, double max);
  float valueToPixel(double value, const platform::gfx::RectF& rect, int32_t edge) const;
  double pixelToValue(float pixel, const platform::gfx::RectF& rect, int32_t edge) const;
  int32_t computeTickCount() const;
  void buildTickLabels(const platform::gfx::RectF& rect, int32_t edge);
  void buildVolumeTickLabels(const platform::gfx::RectF& rect, int32_t edge);
  platform::gfx::PointF tickLabelAnchor(const ZRValueTick& tick, float cursor, const platform::gfx::RectF& rect,
                                        int32_t edge) const;
  // The incoming space plus the room the labels need at that edge.
  AxisSpace reserveSpace(D3DWindowContext* ctx, int32_t edge, AxisSpace incoming) const;
  void draw(D3DWindowContext* ctx, const platform::gfx::RectF& area, const platform::gfx::RectF& data, int32_t edge);

  // The mapped range: after zoom and shift, in single precision.
  double mappedLower() const;
  double mappedUpper() const;

  char labelFormat[48] = {};
  const AxisOwner* plot = nullptr;
  float insetTop = 0, insetLeft = 0, insetBottom = 0, insetRight = 0;
  std::vector<ZRValueTick> ticks;
  int32_t tickCount = 0;
  int32_t labelTextFormat = -1;
  UiMetric charWidthMetric{-1, 0};
  UiMetric labelHeightMetric{-1, 0};
  bool labelsVisible = true;
  bool includeZero = false;
  bool inverted = false;
  double upperMargin = static_cast<double>(0.1f);
  double lowerMargin = static_cast<double>(0.1f);
  bool showBorder = true;
  bool borderTop = true;
  bool borderRight = true;
  bool integerLabels = false;
  bool tickLabelsVisible = true;
  double tickSize = 0;
  TickUnitSource tickUnitSource{};
  double lower = 0, upper = 1;
  TickUnit tickUnit{};
  double displayLower = 0, displayUpper = 0, displaySpan = 0;
  float paddingTop = 0, paddingLeft = 0, paddingBottom = 0, paddingRight = 0;
  double tickMarkLength = 5.0;
  platform::gfx::COLORREF axisColor = 0;
  double zoom = 0;
  double shift = 0;
  platform::gfx::RectF borderRect{};
  bool xyChartMode = false;

 private:
  void applyRange(double min, double max, bool minimumSpan, double widenShare);
  void chooseStep(const platform::gfx::RectF& rect, int32_t edge);
  // The step made no finer than the tick labels print.
  float atLeastLabelResolution(float step, bool integerOnly) const;
  void buildTicks(const platform::gfx::RectF& rect, int32_t edge, bool volume);
};

// The chart's standard value axis.
std::unique_ptr<ZRValueAxis> createValueAxis(bool includeZero);

}  // namespace chart::engine
