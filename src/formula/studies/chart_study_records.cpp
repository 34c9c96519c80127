/*
 * Builds a fresh engine record from a core's finished state and hands it out as a pointer to
 * const. Series go through copyOf, flat value lists through resultsOf, and a line with its
 * coloured stretches through trendLineOf, so the overloads differ mainly in which core field fills
 * which record field. No lock is taken in this code, so a core must not be recalculated while its
 * record is being built. A core that has not been computed still gives a non-null record whose
 * copied series are null.
 */
#include "formula/studies/chart_study_records.h"

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "formula/indicators/cluster_band_core.h"
#include "formula/indicators/kama_core.h"
#include "formula/indicators/phi_smoother_core.h"
#include "formula/indicators/wtboll_core.h"
#include "formula/indicators/xtrend_core.h"
#include "formula/studies/ema_colour_study.h"
#include "formula/studies/renko_builder.h"
#include "formula/studies/trend_channel_study.h"

namespace tillerbay {

namespace {

namespace ce = chart::engine;

// A null series stays null, so a record can be taken before the core has computed that line.
ce::StudySeries copyOf(const std::unique_ptr<ZRXYDataSeries>& s) {
  return s ? ce::StudySeries(s->clone()) : nullptr;
}

// Copies exactly count() values, so index i in the list is index i in the series; a null series
// gives an empty list.
std::vector<double> resultsOf(const std::unique_ptr<ZRXYDataSeries>& s) {
  if (!s) return {};
  return std::vector<double>(s->values, s->values + s->count());
}

// Segment bounds are positions in the line, so the line and its segments must come from the same
// calculation. A segment over indexes 4 to 9 becomes firstBar 4 and lastBar 9 and points into the
// copied series.
ce::TrendLine trendLineOf(const std::unique_ptr<ZRXYDataSeries>& line, const TrendSegmentList& segments) {
  ce::TrendLine out;
  out.series = copyOf(line);
  out.segments.reserve(segments.size());
  for (const TrendSegment& s : segments) {
    ce::TrendSegment t;
    t.direction = s.direction;
    t.firstBar = s.startIndex;
    t.lastBar = s.endIndex;
    t.lastTimeKey = s.lineEndTime;
    out.segments.push_back(t);
  }
  return out;
}

// The margin lines become the outer edges of both bands, so the pairs are mirrored: band A goes
// margin, edge and band B goes edge, margin. The numbers are copied even when valid is 0, so a
// reader has to test valid first.
ce::TrendChannelRecord channelOf(const TrendChannelLineRecord& c) {
  ce::TrendChannelRecord r;
  r.valid = c.valid;
  r.startTime = c.startTime;
  r.endTime = c.endTime;
  r.bandAOuterStart = c.upperMarginStart;
  r.bandAOuterEnd = c.upperMarginEnd;
  r.bandAInnerStart = c.upperStart;
  r.bandAInnerEnd = c.upperEnd;
  r.bandBInnerStart = c.lowerStart;
  r.bandBInnerEnd = c.lowerEnd;
  r.bandBOuterStart = c.lowerMarginStart;
  r.bandBOuterEnd = c.lowerMarginEnd;
  r.middleStart = c.midStart;
  r.middleEnd = c.midEnd;
  return r;
}

// The signed direction goes to position and the separate downward flag to kind; swapping them
// would mix label placement with colour choice.
ce::ChannelPivot pivotOf(const TrendChannelLabelRecord& b) {
  ce::ChannelPivot p;
  p.valid = b.valid;
  p.timeKey = b.time;
  p.price = b.price;
  p.position = b.direction;
  p.kind = b.downward;
  p.text = b.label;
  return p;
}

}  // namespace

std::shared_ptr<const ce::TrendChannelCore> chartStudyRecord(const TrendChannelCore& core) {
  auto r = std::make_shared<ce::TrendChannelCore>();
  r->channels[0] = channelOf(core.results.lines1);
  r->channels[1] = channelOf(core.results.lines2);
  r->pivots[0] = pivotOf(core.results.labels1);
  r->pivots[1] = pivotOf(core.results.labels2);
  return r;
}

std::shared_ptr<const ce::WtBollCore> chartStudyRecord(const WtBollCore& core) {
  auto r = std::make_shared<ce::WtBollCore>();
  r->centre = copyOf(core.yhat);
  r->upper2 = copyOf(core.upper2);
  r->upper3 = copyOf(core.upper3);
  r->down2 = copyOf(core.down2);
  r->down3 = copyOf(core.down3);
  // Taken from the same series as centre, so entry i is the centre line's value at bar i.
  r->results = resultsOf(core.yhat);
  return r;
}

std::shared_ptr<const ce::KamaCore> chartStudyRecord(const KamaCore& core) {
  auto r = std::make_shared<ce::KamaCore>();
  r->kama1 = copyOf(core.line1.kama);
  r->kama2 = copyOf(core.line2.kama);
  r->results = resultsOf(core.line1.kama);
  return r;
}

std::shared_ptr<const ce::EMACore> chartStudyRecord(const EMACore& core) {
  auto r = std::make_shared<ce::EMACore>();
  r->lines[0] = trendLineOf(core.ema1s, core.segments1);
  r->lines[1] = trendLineOf(core.ema2s, core.segments2);
  return r;
}

std::shared_ptr<const ce::XTrendCore> chartStudyRecord(const XTrendCore& core) {
  auto r = std::make_shared<ce::XTrendCore>();
  r->line = trendLineOf(core.dsLineHT, core.segments);
  return r;
}

std::shared_ptr<const ce::PhiSmootherCore> chartStudyRecord(const PhiSmootherCore& core) {
  auto r = std::make_shared<ce::PhiSmootherCore>();
  for (size_t i = 0; i < core.smooth.size(); ++i) {
    // A missing line is skipped together with its colour, which keeps lines and colours the same
    // length. The colour is looked up by the original index: smooth {A, null, C} with colours {c0,
    // c1} gives lines {A, C} and colours {c0, 0xFFFFFF}.
    if (!core.smooth[i]) continue;
    r->lines.push_back(copyOf(core.smooth[i]));
    r->colours.push_back(i < core.colours.size() ? static_cast<uint32_t>(core.colours[i]) : 0xFFFFFFu);
  }
  return r;
}

std::shared_ptr<const ce::ClusterAiCore> chartStudyRecord(const ClusterAiCore& core) {
  auto r = std::make_shared<ce::ClusterAiCore>();
  r->mode = 0;
  for (std::size_t f = 0; f < core.factors.size(); ++f)
    r->clusters.push_back({ce::StudySeries(core.factorSeries(f, FactorColumn::upper)),
                           ce::StudySeries(core.factorSeries(f, FactorColumn::lower)),
                           ce::StudySeries(core.factorSeries(f, FactorColumn::trend))});
  r->trend = copyOf(core.os);
  r->upper = copyOf(core.upper);
  r->lower = copyOf(core.lower);
  r->score = copyOf(core.perfIndex);
  return r;
}

std::shared_ptr<const ce::RenkoStudy> chartStudyRecord(const RenkoBuilder& builder) {
  auto r = std::make_shared<ce::RenkoStudy>();
  // Without bricks the caller gets an empty record, not a null pointer.
  if (!builder.bricks) return r;
  const ZROHLCDataSerial& b = *builder.bricks;
  r->bricks = std::shared_ptr<const ZROHLCDataSerial>(b.clone());
  const int32_t n = b.count();
  r->directions.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const int32_t v = b.volumes[i];
    // The sign of a brick's volume carries its direction; zero volume falls back to close against
    // open, with equal prices counting as up. Volumes {0, 5, -3} with a first brick from 100 to 99
    // give {-1, 1, -1}.
    r->directions.push_back(v != 0 ? (v > 0 ? 1 : -1) : (b.closes[i] >= b.opens[i] ? 1 : -1));
  }
  r->firstBrick = 0;
  // With no bricks this is -1, below firstBrick, so the shown range is empty.
  r->lastBrick = n - 1;
  return r;
}

}  // namespace tillerbay
