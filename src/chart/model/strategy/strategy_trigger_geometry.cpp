/*
 * Finds the chart's drawn record of a trigger line, judges whether it can be hit, and shifts a
 * point along the date axis by bars. A caller first looks up the record, which may be null, and
 * passes it on to the end-point and hit tests. Nothing here keeps state; the lookups return
 * pointers into the chart model's own list.
 */
#include "chart/model/strategy/strategy_trigger_geometry.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "chart/engine/axes/zr_date_axis.h"

namespace chart::model {

namespace {

constexpr int64_t kFinishedLineHittableSeconds = 15;

// One body serves the const and the mutable lookup. Entries without a line are skipped. Id 0 means
// no id yet, so such lines match by address only and two new lines are not confused.
template <class Model, class Drawn>
Drawn* findDrawn(Model& model, const StrategyTriggerLine& line) {
  for (Drawn& d : model.triggerLines) {
    if (!d.line) continue;
    if (d.line.get() == &line || (line.id != 0 && d.line->id == line.id)) return &d;
  }
  return nullptr;
}

}  // namespace

const chart::engine::ChartTriggerLine* drawnTriggerLine(const chart::engine::PlotChartModel& model,
                                                        const StrategyTriggerLine& line) {
  return findDrawn<const chart::engine::PlotChartModel, const chart::engine::ChartTriggerLine>(model, line);
}

chart::engine::ChartTriggerLine* drawnTriggerLine(chart::engine::PlotChartModel& model, const StrategyTriggerLine& line) {
  return findDrawn<chart::engine::PlotChartModel, chart::engine::ChartTriggerLine>(model, line);
}

// An exit of (0, 0) or with a NaN coordinate counts as not set; (0, 5) is a set exit.
platform::gfx::PointF drawnSegmentEnd(const chart::engine::ChartTriggerLine& d) {
  const bool exitSet = (d.exit.x != 0 || d.exit.y != 0) && !std::isnan(d.exit.x) && !std::isnan(d.exit.y);
  return exitSet ? d.exit : d.second;
}

bool triggerLineHittable(const StrategyTriggerLine& l, const chart::engine::ChartTriggerLine& d) {
  if (l.status == kTriggerStatusClosed) return false;
  if ((std::isnan(d.first.x) && d.first.y == 0) || (d.second.x == 0 && d.second.y == 0)) return false;
  if (l.status == 0 || l.status == 6) return true;
  return l.trigged_time > 0 &&
         static_cast<int64_t>(std::time(nullptr)) - static_cast<int64_t>(l.trigged_time) <= kFinishedLineHittableSeconds;
}

// With bars at 100, 200 and 300, time 140 first finds 200, steps back to 100 as 40 < 60, and one
// bar on gives 200. Time 350 takes 300. Rows must be sorted by time for the binary search. Both
// outputs are written only after the last range check.
bool movePointByBars(const chart::engine::ZRDateAxis& axis, int32_t bars, double priceDelta, int32_t& time,
                     double& price) {
  const auto& rows = axis.dateRows;
  const int64_t count = std::min<int64_t>(axis.rowCount, static_cast<int64_t>(rows.size()));
  if (count <= 0) return false;
  const auto end = rows.begin() + count;
  const auto it = std::lower_bound(rows.begin(), end, time,
                                   [](const chart::engine::DateRow& r, int32_t t) { return r.time < t; });
  int64_t index = it - rows.begin();
  if (it == end || it->time != time) {
    // The nearer of the two neighbours (the later one on a tie).
    if (index == count) index = count - 1;
    else if (index > 0 && static_cast<int64_t>(time) - rows[static_cast<size_t>(index - 1)].time <
                              static_cast<int64_t>(rows[static_cast<size_t>(index)].time) - time)
      --index;
  }
  const int64_t to = index + bars;
  if (to < 0 || to >= count) return false;
  time = rows[static_cast<size_t>(to)].time;
  price += priceDelta;
  return true;
}

}  // namespace chart::model
