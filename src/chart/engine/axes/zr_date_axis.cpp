#include "chart/engine/axes/zr_date_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/series/bar_periods.h"
#include "chart/engine/series/zr_base_data_serial.h"
#include "core/china_time.h"

namespace chart::engine {

namespace {

namespace gfx = platform::gfx;

constexpr gfx::COLORREF kLabelColour = 0xD3D3D3;

DateRow rowOf(int32_t t) {
  DateRow row;
  row.time = t;
  ZoneTime z{};
  if (breakDownAtZone(t, kChinaZoneOffset, &z)) {
    row.year = z.year;
    row.month = z.month;
    row.weekday = z.weekday;
    row.day = z.day;
    row.hour = z.hour;
    row.minute = z.minute;
    row.second = z.second;
  }
  return row;
}

DateEntry entryOf(const DateRow& row) {
  DateEntry e;
  static_cast<DateRow&>(e) = row;
  return e;
}

}  // namespace

int32_t nearestBarOf(const ZRBaseDataSerial& series, double t) {
  const int32_t n = series.count();
  if (n <= 0) return -1;
  const int32_t lb = series.lowerBound(t);
  if (lb < 0) return n - 1;
  if (lb == 0) return 0;
  return t - series.timeAt(lb - 1) <= series.timeAt(lb) - t ? lb - 1 : lb;
}

ZRDateAxis::ZRDateAxis(const ZRBaseDataSerial* s, int32_t f, int32_t l) : first(f), last(l) { bindSeries(s); }

void ZRDateAxis::bindSeries(const ZRBaseDataSerial* s) {
  series = s;
  convertedLastBind_ = 0;
  const int32_t n = s ? s->count() : 0;
  if (n >= 1) {
    int32_t from = 0;
    if (s->serialNumber == rowSerial && n >= rowCount) from = rowCount;
    rowSerial = s->serialNumber;
    dateRows.resize(static_cast<size_t>(n));
    for (int32_t i = from; i < n; ++i) dateRows[static_cast<size_t>(i)] = rowOf(s->timeAt(i));
    convertedLastBind_ = n - from;
    rowCount = n;
  }
  const int32_t m = std::min(n, rowCount);
  if (m <= 0) {
    visibleCount = 0;
    labelsMarked_ = false;
    visible.clear();
    return;
  }
  first = std::max(first, 0);
  last = std::min(last, m - 1);
  if (last < first) first = last;
  visibleCount = last - first + 1;
  labelsMarked_ = false;
  visible.resize(static_cast<size_t>(visibleCount));
  for (int32_t h = 0; h < visibleCount; ++h)
    visible[static_cast<size_t>(h)] = entryOf(dateRows[static_cast<size_t>(first + h)]);
  firstTime = s->timeAt(first);
  lastTime = s->timeAt(last);
}

ZRDateAxis::Slots ZRDateAxis::slots(const gfx::RectF& rect) const {
  const double width = static_cast<double>(rect.right) - rect.left;
  const double p = width / (visibleCount + leftBlank + rightBlank);
  return Slots{rect.left + static_cast<float>(p * leftBlank) + insetLeft,
               rect.right - static_cast<float>(p * rightBlank) - insetRight};
}

float ZRDateAxis::slotX(double k, const gfx::RectF& rect) const {
  const Slots s = slots(rect);
  const double slotsAcross = visibleCount >= 2 ? static_cast<double>(visibleCount) : 2.0;
  return static_cast<float>(s.start + (k - first) / slotsAcross * (s.end - s.start));
}

float ZRDateAxis::timeToPixel(double t, const gfx::RectF& rect) const {
  const ZRBaseDataSerial* const bars = series.get();
  if (visibleCount <= 0 || bars == nullptr) return std::numeric_limits<float>::quiet_NaN();
  const int32_t count = bars->count();
  const double key = std::trunc(t);
  int32_t k = bars->indexOf(key, first, std::min(last + 1, count - 1));
  if (k < first || k > last) {
    const ZRBaseDataSerial* const align = alignSeries.get();
    if (align != nullptr && align->count() > 0) {
      int32_t near = nearestBarOf(*align, key);
      if (near < 0) near = align->count() - 1;
      const int32_t origin = count > 0 ? align->indexOf(bars->timeAt(0)) : -1;
      k = near - std::max(origin, 0);
    } else {
      const int32_t near = nearestBarOf(*bars, key);
      k = near < 0 ? 0 : near;
    }
  }
  return slotX(k, rect);
}

float ZRDateAxis::indexToPixelDirect(int32_t i, const gfx::RectF& rect) const {
  if (visibleCount <= 0) return std::numeric_limits<float>::quiet_NaN();
  return slotX(i, rect);
}

int32_t ZRDateAxis::pixelToTime(double x, const gfx::RectF& rect) const {
  if (visibleCount <= 0 || !series) return -1;
  const Slots s = slots(rect);
  int32_t k = first;
  if (s.end != s.start) {
    const double f = std::floor((x - s.start) / (s.end - s.start) * (last - first + 1) + first + 0.5);
    k = static_cast<int32_t>(std::clamp(f, static_cast<double>(first), static_cast<double>(last)));
  }
  return visible[static_cast<size_t>(k - first)].time;
}

void ZRDateAxis::buildTickLabels(D3DWindowContext*, const gfx::RectF& rect) {
  if (visibleCount < 1) return;
  const double room = 2.0 * getScaledMetric(labelWidthMetric) + labelPadLeft + labelPadRight;
  const LabelKey key{first, last, visibleCount, firstTime, lastTime, room, static_cast<double>(rect.right) - rect.left};
  if (labelsMarked_ && key == labelKey_ && static_cast<int32_t>(visible.size()) == visibleCount) return;
  labelKey_ = key;
  labelsMarked_ = true;
  const int64_t capacity =
      room > 0 ? static_cast<int64_t>(std::floor((static_cast<double>(rect.right) - rect.left) / room)) : 0;
  const double span = lastTime - firstTime;
  const int64_t days = static_cast<int64_t>(span / 86400);
  const int64_t hours = static_cast<int64_t>(span / 3600);
  if (days < 5) granularity = hours <= 10 ? 11 : 12;
  else if (capacity > days) granularity = 16;
  else if (capacity > days / 7) granularity = 17;
  else if (capacity > days / 30) granularity = 18;
  else if (capacity > days / 180) granularity = 19;
  else if (capacity > days / 365) granularity = 20;
  // Bars of a day or longer carry no hour: a short span of them is still labelled by its dates.
  const ZRBaseDataSerial* const bars = series.get();
  if (bars != nullptr && bars->period >= tillerbay::PERIOD_DAY && granularity < 16) granularity = 16;
  dateTickUnit = DateTickUnit{granularity, 0, {}};

  DateEntry& e0 = visible[0];
  e0.yearChanged = e0.monthChanged = e0.firstEntry = e0.midnight = true;
  e0.showLabel = e0.showTick = false;
  const int32_t n = visibleCount;
  const bool few = n < 10;
  for (int32_t h = 1; h < n; ++h) {
    DateEntry& e = visible[static_cast<size_t>(h)];
    const DateEntry& p = visible[static_cast<size_t>(h - 1)];
    e.minute5 = e.minute % 5 == 0;
    e.minute15 = e.minute % 15 == 0;
    e.minute30 = e.minute % 30 == 0;
    e.minute0 = e.minute == 0;
    e.midnight = e.hour == 0 && e.minute == 0;
    e.yearChanged = e.year != p.year;
    e.monthChanged = e.yearChanged || e.month != p.month;
    e.yearMonthChanged = e.yearChanged && e.month != p.month;
    e.firstEntry = false;
    e.tickLength = 2;
    e.label[0] = '\0';
    const bool dayChanged = e.monthChanged || e.day != p.day;
    const bool hourChanged = e.hour != p.hour;
    const bool onSecond = e.second == 0;
    switch (granularity) {
      case 10:
      case 11: {
        const bool major = granularity == 10 ? e.minute15 : e.minute30;
        e.showLabel = (major && onSecond) || few;
        e.showTick = e.showLabel || (e.minute5 && onSecond);
        if (major) e.tickLength = 5;
        std::snprintf(e.label, sizeof e.label, "%2d:%02d", e.hour, e.minute);
        break;
      }
      case 12:
        e.showLabel = e.showTick = (e.minute0 && onSecond) || few;
        if (e.minute0) e.tickLength = 5;
        if (n > 10 && e.midnight) std::snprintf(e.label, sizeof e.label, "%d\xE6\x97\xA5", e.day);
        else std::snprintf(e.label, sizeof e.label, "%2d:%02d", e.hour, e.minute);
        break;
      case 16:
      case 17:
        e.showLabel = granularity == 16 ? dayChanged : e.monthChanged;
        e.showTick = granularity == 16 ? (dayChanged || hourChanged) : (e.monthChanged || dayChanged);
        if (dayChanged) e.tickLength = 5;
        if (e.monthChanged) std::snprintf(e.label, sizeof e.label, "%2d\xE6\x9C\x88", e.month);
        else if (!dayChanged && hourChanged) std::snprintf(e.label, sizeof e.label, "%2d:00", e.hour);
        else if (dayChanged && granularity == 16) std::snprintf(e.label, sizeof e.label, "%2d", e.day);
        break;
      case 18:
        e.showLabel = e.showTick = e.monthChanged || few;
        if (e.monthChanged) e.tickLength = 5;
        std::snprintf(e.label, sizeof e.label, "%2d\xE6\x9C\x88", e.month);
        break;
      case 19:
      case 20:
        e.showLabel = e.yearChanged || few;
        e.showTick = e.yearChanged || e.monthChanged || few;
        if (e.yearChanged) e.tickLength = 5;
        std::snprintf(e.label, sizeof e.label, "%4d\xE5\xB9\xB4", e.year);
        break;
      default:
        e.showLabel = e.showTick = false;
        break;
    }
  }
}

void ZRDateAxis::draw(D3DWindowContext* ctx, const gfx::RectF& area, const gfx::RectF& data) {
  axisRect = {data.left, data.bottom, data.right, data.bottom + ((area.bottom - area.top) - (data.bottom - data.top))};
  d2dDrawLine(ctx, {axisRect.left, axisRect.top}, {axisRect.right, axisRect.top}, axisColor, 1, 1, nullptr);
  d2dDrawLine(ctx, {axisRect.right, axisRect.top}, {axisRect.right, axisRect.bottom}, axisColor, 1, 1, nullptr);
  if (visibleCount <= 0) return;
  const float s = 4.0f * static_cast<float>(getScaledMetric(labelWidthMetric));
  const int32_t k0 = pixelToTime(0, data);
  const gfx::TextFormat* format = ctx ? ctx->smallFormat.get() : nullptr;
  for (int32_t h = 0; h < visibleCount; ++h) {
    const DateEntry& e = visible[static_cast<size_t>(h)];
    if (!e.showLabel || e.time < k0) continue;
    float x = indexToPixelDirect(first + h, data);
    if (area.left + s > x - s / 2) continue;
    const float w = static_cast<float>(measureTextCached(ctx, format, e.label).cx);
    if (x + w / 2 > data.right) x = data.right - w / 2;
    if (h != 0 && x < 50) continue;
    const float top = data.bottom + static_cast<float>(tickBase) + static_cast<float>(e.tickLength) + labelOffsetY;
    d2dDrawTextAt(ctx, e.label, {x, top}, kLabelColour, format, 0, 1, 0);
  }
  for (int32_t h = 0; h < visibleCount; ++h) {
    const DateEntry& e = visible[static_cast<size_t>(h)];
    if (!e.showTick) continue;
    const float x = indexToPixelDirect(first + h, data);
    if (area.left + s > x - s / 2) continue;
    const float px = static_cast<float>(static_cast<int>(x));
    const float y0 = static_cast<float>(static_cast<int>(data.bottom));
    d2dDrawLine(ctx, {px, y0}, {px, y0 + static_cast<float>(tickBase) + static_cast<float>(e.tickLength)}, axisColor, 1,
                1, nullptr);
  }
}

std::unique_ptr<ZRDateAxis> createDateAxis(const ZRBaseDataSerial* series, int32_t first, int32_t last) {
  auto axis = std::make_unique<ZRDateAxis>(series, first, last);
  axis->leftBlank = 1.0;
  axis->rightBlank = 1.0;
  axis->axisColor = 0x808080;
  return axis;
}

}  // namespace chart::engine
