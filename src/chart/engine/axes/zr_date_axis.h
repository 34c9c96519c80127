#pragma once
// ZRDateAxis: the horizontal axis of the chart plots, bound to one data series. It keeps the China-time
// calendar fields of every bar (computed once per bar; a series that only grew converts only its new
// bars), the visible window of bar indices, gives every visible bar an equal slot with blank slots at
// both ends, finds the bar under a pixel, chooses a label granularity from the time span and the room,
// marks the bars carrying ticks and labels, and draws the axis. All plots of a combined plot share one.
// UI thread only.
//
// With no visible bar, or once its series is released, timeToPixel gives NaN and pixelToTime −1; one
// visible bar sits at the start of the slot range whatever `first` is.

#include <cstdint>
#include <memory>
#include <vector>

#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/series/zr_base_data_serial.h"
#include "platform/gfx/d2d_types.h"
#include "platform/gfx/win_types.h"

namespace tillerbay {
class D3DWindowContext;
}  // namespace tillerbay

namespace chart::engine {

using tillerbay::D3DWindowContext;
using tillerbay::ZRBaseDataSerial;

struct DateRow {
  int32_t time = 0;
  int32_t year = 0, month = 0, weekday = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// A visible bar: its row, then its flags and label.
struct DateEntry : DateRow {
  bool minute5 = false, minute15 = false, minute30 = false, minute0 = false;
  bool midnight = false;
  bool yearChanged = false, monthChanged = false, firstEntry = false, yearMonthChanged = false;
  bool showLabel = false, showTick = false;
  int32_t tickLength = 0;
  char label[16] = {};
};

struct DateTickUnit {
  int32_t granularity = 16;
  int32_t count = 0;
  char text[16] = {};
};

// The bar of `series` whose time key is nearest to t; −1 for an empty series.
int32_t nearestBarOf(const ZRBaseDataSerial& series, double t);

class ZRDateAxis {
 public:
  ZRDateAxis(const ZRBaseDataSerial* series, int32_t first, int32_t last);

  void bindSeries(const ZRBaseDataSerial* series);
  float timeToPixel(double t, const platform::gfx::RectF& rect) const;
  float indexToPixelDirect(int32_t i, const platform::gfx::RectF& rect) const;
  int32_t pixelToTime(double x, const platform::gfx::RectF& rect) const;
  // Marks ticks and labels for the rectangle; the marks of the same entries, window and room are kept.
  void buildTickLabels(D3DWindowContext* ctx, const platform::gfx::RectF& rect);
  void draw(D3DWindowContext* ctx, const platform::gfx::RectF& area, const platform::gfx::RectF& data);

  // Rows converted by the last bindSeries (the whole series, or only the bars it grew by).
  int32_t rowsConvertedLastBind() const { return convertedLastBind_; }

  platform::gfx::RectF axisRect{};
  int32_t granularity = 16;
  std::vector<DateEntry> visible;
  int32_t visibleCount = 0;
  std::vector<DateRow> dateRows;
  uint64_t rowSerial = 0;  // the serial number of the series dateRows were converted from
  int32_t rowCount = 0;
  int32_t first = 0, last = 0;
  double firstTime = 0, lastTime = 0;
  float insetLeft = 0, insetRight = 0;
  DateTickUnit dateTickUnit{};
  double leftBlank = 0, rightBlank = 0;
  // Not owned: a series released while bound (the chart model replaced it before the plots were
  // built again) reads as null, and the axis then maps nothing.
  tillerbay::SeriesRef series;
  tillerbay::SeriesRef alignSeries;
  UiMetric labelWidthMetric{-1, 0};
  float labelOffsetY = 2;
  float labelPadLeft = 25, labelPadRight = 25;
  double tickBase = 2;
  platform::gfx::COLORREF axisColor = 0;
  bool showLabels = true;
  UiMetric labelHeightMetric{-1, 0};
  float labelExtraPadding = 2;
  double rightSpaceOuter = 0, rightSpaceInner = 0;  // the plot's right strips, in pixels

 private:
  struct Slots {
    double start, end;
  };
  Slots slots(const platform::gfx::RectF& rect) const;
  float slotX(double k, const platform::gfx::RectF& rect) const;
  int32_t convertedLastBind_ = 0;
  // What the entries' ticks and labels were last marked for: they are marked again only when the
  // entries were rebuilt (bindSeries) or the window, the width or the label room changed.
  struct LabelKey {
    int32_t first = 0, last = -1, visibleCount = 0;
    double firstTime = 0, lastTime = 0, room = 0, width = 0;
    bool operator==(const LabelKey&) const = default;
  };
  LabelKey labelKey_{};
  bool labelsMarked_ = false;
};

std::unique_ptr<ZRDateAxis> createDateAxis(const ZRBaseDataSerial* series, int32_t first, int32_t last);

}  // namespace chart::engine
