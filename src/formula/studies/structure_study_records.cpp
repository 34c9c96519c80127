/*
 * Copies what four study cores have computed into new record objects for the chart's renderers.
 * Each overload reads its core, looks up times and prices in the core's bars, and returns a shared
 * pointer to a const record. The pointer is non-null on every path: a core without its input
 * series yields an empty record, not a null one. Nothing is kept between calls, so a changed core
 * needs a new call to show up on the chart.
 */
#include "formula/studies/structure_study_records.h"

#include <algorithm>
#include <cmath>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "formula/indicators/chanlun_core.h"
#include "formula/studies/fractal_study.h"
#include "formula/studies/line_break_core.h"
#include "formula/studies/pattern_channel_core.h"

namespace tillerbay {

namespace {

namespace ce = chart::engine;

// The time key of a bar position of the series, clamped to its bars.
int32_t timeOf(const ZRXYDataSeries& s, double position) {
  const int32_t n = s.count();
  if (n <= 0) return 0;
  // The clamp runs on the double before the cast, so a position far outside the int32 range is not
  // converted as it stands. The fraction is cut, not rounded: with 50 bars, 12.9 gives bar 12, -3
  // gives bar 0 and 80 gives bar 49.
  const auto i = static_cast<int32_t>(std::clamp(position, 0.0, static_cast<double>(n - 1)));
  return s.times[i];
}

// The turns of a mark series: +1 a top at the bar's high, -1 a bottom at its low.
std::vector<ce::StudyPoint> turnsOf(const ZRXYDataSeries* marks, const ZROHLCDataSerial& bars) {
  std::vector<ce::StudyPoint> turns;
  if (!marks) return turns;
  // The two series are counted separately; the shorter one sets the limit so that neither is read
  // past its end.
  const int32_t n = std::min(marks->count(), bars.count());
  for (int32_t i = 0; i < n; ++i) {
    // The sign alone decides, not the size of the mark. Zero and NaN fail both tests and leave no
    // turn.
    const double m = marks->values[i];
    if (m > 0) turns.push_back({bars.times[i], bars.highs[i]});
    else if (m < 0) turns.push_back({bars.times[i], bars.lows[i]});
  }
  return turns;
}

}  // namespace

std::shared_ptr<const ce::FractalStudy> chartStudyRecord(const FenxinCore& core) {
  auto study = std::make_shared<ce::FractalStudy>();
  const auto n = static_cast<int32_t>(core.records.size());
  // Indexes outside the records are pulled to the nearest end, so -1 yields the first record's
  // time; with no records at all the time is 0.
  const auto timeAt = [&](int32_t i) { return n > 0 ? core.records[static_cast<size_t>(std::clamp(i, 0, n - 1))].time : 0; };
  for (const FenxinFractal& f : core.fractals) {
    if (f.type == 0) continue;
    ce::FractalMark m;
    m.type = f.type;
    m.leftTime = f.leftTime;
    m.extremeTime = timeAt(f.extremeIndex);
    m.confirmTime = timeAt(f.confirmingIndex);
    m.highSide = f.highSide;
    m.lowSide = f.lowSide;
    study->marks.push_back(m);
  }
  return study;
}

std::shared_ptr<const ce::ChanlunStudy> chartStudyRecord(const ChanlunCore& core) {
  auto study = std::make_shared<ce::ChanlunStudy>();
  if (!core.bars) return study;
  const ZROHLCDataSerial& bars = *core.bars;
  // The position in this array is the level number, shared by the turns, core.pivots and the
  // zones, so the order must match that of core.pivots. A null series costs its level the turns
  // but not the zones.
  const ZRXYDataSeries* levels[ce::kChanlunLevels] = {core.swing.get(), core.bi.get(), core.duan.get(), core.duan2.get()};
  const int32_t n = bars.count();
  for (int level = 0; level < ce::kChanlunLevels; ++level) {
    study->turns[level] = turnsOf(levels[level], bars);
    // Without bars the upper bound n - 1 below would be -1, and std::clamp is undefined when its
    // bounds cross.
    if (n <= 0) continue;
    for (const ChanlunPivot& p : core.pivots[level]) {
      ce::ChanlunZone z;
      z.firstTime = bars.times[std::clamp(p.first, 0, n - 1)];
      z.lastTime = bars.times[std::clamp(p.last, 0, n - 1)];
      z.upper = p.zg;
      z.lower = p.zd;
      // Folded to two values: a direction of 0 is recorded as -1.
      z.direction = p.direction > 0 ? 1 : -1;
      study->zones[level].push_back(z);
    }
  }
  return study;
}

std::shared_ptr<const ce::LineBreakStudy> chartStudyRecord(const LineBreakCore& core) {
  auto study = std::make_shared<ce::LineBreakStudy>();
  if (!core.close || !core.upper || !core.lower || !core.ph || !core.pl || !core.upos || !core.dnos) return study;
  const int32_t n = core.close->count(), length = core.length;
  const int32_t* times = core.close->times;
  struct Side {
    const ZRXYDataSeries &pivot, &slope, &broken;
    double sign;  // the falling line loses its slope per bar, the rising one gains it
    std::vector<ce::StudyLine>& out;
  };
  // One loop serves both sides: pivot highs feed the falling lines, pivot lows the rising ones.
  const Side sides[2] = {{*core.ph, *core.slopePh, *core.upos, -1.0, study->fallingLines},
                         {*core.pl, *core.slopePl, *core.dnos, 1.0, study->risingLines}};
  for (const Side& s : sides) {
    for (int32_t i = length; i < n; ++i) {
      // Written as a negated test so that NaN is skipped along with zero.
      if (!(s.pivot.values[i] > 0)) continue;
      // Confirmed on bar i, the pivot stands `length` bars earlier; the line's price on a later bar
      // is the level its close is tested against.
      const int32_t from = i - length;
      // The walk stops on the first broken bar, which still belongs to the line. With length 14, a
      // pivot confirmed on bar 40 and a break on bar 47, the line runs from bar 26 to bar 47.
      int32_t to = i;
      while (to + 1 < n && !(s.pivot.values[to + 1] > 0) && s.broken.values[to] == 0) ++to;
      // Slope and price are both read on the confirming bar, while the distance counts from the
      // pivot's own bar. A falling line from 100 with slope 0.5 over 21 bars ends at 89.5.
      const double price = s.pivot.values[i], slope = s.slope.values[i];
      s.out.push_back({{times[from], price}, {times[to], price + s.sign * slope * (to - from)}});
    }
  }
  // Each breakout series is optional, and a null one drops only its own marks. A bar that breaks
  // both ways gets two marks, the upward one first.
  for (int32_t i = 0; i < n; ++i) {
    if (core.upperBreakout && core.upperBreakout->values[i] != 0)
      study->breakouts.push_back({times[i], core.low->values[i], 1});
    if (core.lowerBreakout && core.lowerBreakout->values[i] != 0)
      study->breakouts.push_back({times[i], core.high->values[i], -1});
  }
  return study;
}

std::shared_ptr<const ce::PatternChannelStudy> chartStudyRecord(const PatternChannelCore& core) {
  auto study = std::make_shared<ce::PatternChannelStudy>();
  if (!core.high || !core.low || core.high->count() <= 0) return study;
  const ZRXYDataSeries& bars = *core.high;
  const auto lineOf = [&](const ChannelLine& l) {
    return ce::PatternChannelLine{{timeOf(bars, l.x1), l.y1}, {timeOf(bars, l.x2), l.y2}};
  };
  // The last field is true for a rising channel; a flat middle line gives false.
  for (const Channel& c : core.channels) {
    study->channels.push_back({lineOf(c.top), lineOf(c.upperInner), lineOf(c.middle), lineOf(c.lowerInner),
                               lineOf(c.bottom), c.middle.y2 > c.middle.y1});
  }
  for (const ChannelBreakpoint& b : core.breakpoints) {
    // Line ends are clamped to the bars, but a breakpoint outside them is dropped, since clamping
    // would mark a bar where nothing broke.
    if (b.bar < 0 || b.bar >= bars.count()) continue;
    const double price = b.direction > 0 ? core.low->values[b.bar] : core.high->values[b.bar];
    study->breakouts.push_back({bars.times[b.bar], price, b.direction});
  }
  return study;
}

}  // namespace tillerbay
