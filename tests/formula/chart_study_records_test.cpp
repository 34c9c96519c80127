// The chart's study records taken from the cores: the same series and segments as the core, and a
// snapshot that the core's next calculation or reset leaves alone.

#include "formula/studies/chart_study_records.h"

#include <gtest/gtest.h>

#include "formula/indicators/cluster_band_core.h"
#include "formula/indicators/kama_core.h"
#include "formula/indicators/phi_smoother_core.h"
#include "formula/indicators/wtboll_core.h"
#include "formula/indicators/xtrend_core.h"
#include "formula/studies/ema_colour_study.h"
#include "formula/studies/renko_builder.h"
#include "formula/studies/trend_channel_study.h"
#include "formula_fixture.h"

namespace {

using namespace formula_test;
using tillerbay::chartStudyRecord;

// The asserts leave only this helper, not the calling test, but they keep a null series from being
// dereferenced below. Distinct addresses matter as much as equal values: a record that shared the
// core's series would follow its next calculation.
void expectSameSeries(const chart::engine::StudySeries& copy, const std::unique_ptr<ZRXYDataSeries>& core,
                      const char* what) {
  ASSERT_TRUE(core) << what;
  ASSERT_TRUE(copy) << what;
  EXPECT_NE(copy.get(), core.get()) << what << ": a copy, not the core's own";
  EXPECT_TRUE(sameBits(*copy, *core)) << what;
}

void expectSameSegments(const chart::engine::TrendLine& line, const tillerbay::TrendSegmentList& core,
                        const char* what) {
  // Equal sizes are asserted before the loop because one index walks both lists. The lower limit
  // of two makes sure that a change of direction is among the segments compared.
  ASSERT_EQ(line.segments.size(), core.size()) << what;
  ASSERT_GE(core.size(), 2u) << what << ": the bars turn more than once";
  for (size_t i = 0; i < core.size(); ++i) {
    // The record names the fields differently: firstBar and lastBar stand for the core's
    // startIndex and endIndex, and lastTimeKey for its lineEndTime.
    EXPECT_EQ(line.segments[i].direction, core[i].direction) << what << " " << i;
    EXPECT_EQ(line.segments[i].firstBar, core[i].startIndex) << what << " " << i;
    EXPECT_EQ(line.segments[i].lastBar, core[i].endIndex) << what << " " << i;
    EXPECT_EQ(line.segments[i].lastTimeKey, core[i].lineEndTime) << what << " " << i;
  }
}

TEST(ChartStudiesRecords, RecordsCopyTheCoresAndOutliveTheirReset) {
  auto bars = makeBars(400);
  tillerbay::WtBollCore wt;
  wt.calculate(bars.get(), bars->count() - 1, 200);
  tillerbay::KamaCore kama;
  kama.calculateKAMACoreFull(*bars);
  tillerbay::EMACore ema;
  ema.calculate(bars.get());
  tillerbay::XTrendCore xtrend;
  xtrend.calculate(bars.get());
  tillerbay::PhiSmootherCore phi;
  // No calculate follows for this core: setting the input already fills the smoothers and colours
  // that the record is taken from.
  phi.setInput(bars.get());
  tillerbay::ClusterAiCore cluster;
  cluster.calculate(bars.get());

  // The records are taken while the cores still hold their results, and the comparisons need both
  // sides, so the resets have to wait until after them.
  const auto wtRecord = chartStudyRecord(wt);
  const auto kamaRecord = chartStudyRecord(kama);
  const auto emaRecord = chartStudyRecord(ema);
  const auto xtrendRecord = chartStudyRecord(xtrend);
  const auto phiRecord = chartStudyRecord(phi);
  const auto clusterRecord = chartStudyRecord(cluster);

  expectSameSeries(wtRecord->centre, wt.yhat, "centre");
  expectSameSeries(wtRecord->upper3, wt.upper3, "upper3");
  expectSameSeries(wtRecord->down2, wt.down2, "down2");
  // One result for each bar of the centre line, and enough of them to reach the engine's warm-up
  // count.
  EXPECT_EQ(wtRecord->results.size(), static_cast<size_t>(wt.yhat->count()));
  EXPECT_GE(wtRecord->results.size(), chart::engine::kStudyWarmResults);
  expectSameSeries(kamaRecord->kama1, kama.line1.kama, "kama1");
  expectSameSeries(kamaRecord->kama2, kama.line2.kama, "kama2");
  // The record numbers its lines from 0, so index 1 is the second average and index 0, checked
  // next, the first.
  expectSameSeries(emaRecord->lines[1].series, ema.ema2s, "ema2s");
  expectSameSegments(emaRecord->lines[0], ema.segments1, "ema1s");
  expectSameSegments(xtrendRecord->line, xtrend.segments, "xtrend");
  // Both counts are asserted before back() is used, so the last colour and the last line belong to
  // the same smoother.
  ASSERT_EQ(phiRecord->lines.size(), phi.smooth.size());
  ASSERT_EQ(phiRecord->colours.size(), phi.smooth.size());
  EXPECT_EQ(phiRecord->colours.back(), static_cast<uint32_t>(phi.colours.back()));
  expectSameSeries(phiRecord->lines.back(), phi.smooth.back(), "last smoother");
  expectSameSeries(clusterRecord->trend, cluster.os, "trend state");
  expectSameSeries(clusterRecord->lower, cluster.lower, "lower band");
  ASSERT_EQ(clusterRecord->clusters.size(), cluster.factors.size());
  using tillerbay::FactorColumn;
  // The last factor and the first are both looked at, which would show a list copied in reverse or
  // shifted by one.
  const size_t lastFactor = cluster.factors.size() - 1;
  expectSameSeries(clusterRecord->clusters[lastFactor].band1, cluster.factorSeries(lastFactor, FactorColumn::upper),
                   "last factor's upper band");
  expectSameSeries(clusterRecord->clusters[0].trend, cluster.factorSeries(0, FactorColumn::trend),
                   "first factor's trend");

  // Noted before the resets, when the cores can no longer serve as the reference. Bar 300 must
  // hold a number, because a NaN would fail the later comparison even if the record were
  // untouched.
  const double centre = wtRecord->centre->values[300];
  const int32_t segments = static_cast<int32_t>(emaRecord->lines[0].segments.size());
  wt.reset(), kama.reset(), ema.reset(), xtrend.reset(), phi.reset(), cluster.reset();
  EXPECT_EQ(wtRecord->centre->values[300], centre);
  EXPECT_EQ(static_cast<int32_t>(emaRecord->lines[0].segments.size()), segments);
  EXPECT_EQ(kamaRecord->kama1->count(), 400);
}

TEST(ChartStudiesRecords, RenkoRecordShowsEveryBrickWithItsDirection) {
  auto bars = makeBars(300);
  tillerbay::RenkoBuilder renko;
  // The builder is given a plain pointer, so the bars have to live as long as it is used.
  renko.source = bars.get();
  renko.priceTick = 0.25;
  renko.ticksPerBrick = 8;
  // Before the first build the record itself exists and only its bricks are null, so a reader has
  // to test the bricks.
  EXPECT_EQ(chartStudyRecord(renko)->bricks, nullptr) << "nothing built yet";
  renko.buildRenkoSeries();
  const auto record = chartStudyRecord(renko);
  const int32_t n = renko.bricks->count();
  ASSERT_GE(n, 10);
  ASSERT_EQ(record->bricks->count(), n);
  // Both ends of the shown range are inclusive: with 10 bricks it runs from 0 to 9.
  EXPECT_EQ(record->firstBrick, 0);
  EXPECT_EQ(record->lastBrick, n - 1);
  ASSERT_EQ(record->directions.size(), static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    // A brick from 100 to 102 counts as 1 and one from 102 to 100 as -1; equal open and close
    // would count as 1.
    const int32_t want = renko.bricks->closes[i] >= renko.bricks->opens[i] ? 1 : -1;
    EXPECT_EQ(record->directions[static_cast<size_t>(i)], want) << i;
    EXPECT_EQ(record->bricks->times[i], renko.bricks->times[i]) << i;
  }
}

// Every price of both channels differs, so a line taken for another shows; the breakouts give the
// pivots their label side and colour; the record keeps them after the study is reset.
TEST(ChartStudiesRecords, TrendChannelRecordTakesTheChannelsAndBreakouts) {
  auto bars = makeBars(120);
  tillerbay::TrendChannelCore study;
  // The routine takes the place of a real signal calculation and writes known results, so the test
  // checks the copying and not the signals. It returns the number of bars it was handed.
  study.signalRoutine = [](const tillerbay::TrendChannelInputs& in, tillerbay::TrendChannelResults& out) {
    // After the flag and the two times come five lines as pairs of start and end: outer and inner
    // of band A, inner and outer of band B, then the middle. For the first channel the middle
    // starts at 96, halfway between 111 and 81.
    out.lines1 = {true, in.times[10], in.times[60], 111, 112, 101, 102, 91, 92, 81, 82, 96, 97, -1};
    out.lines2 = {true, in.times[20], in.times[90], 211, 212, 201, 202, 191, 192, 181, 182, 196, 197, 1};
    out.labels1 = {true, in.times[61], 120.5, 1, 0, "HV"};
    out.labels2 = {true, in.times[91], 175.25, -1, 1, "LV"};
    return in.count;
  };
  study.calculate(bars->times, bars->highs, bars->lows, bars->closes, nullptr, bars->count());
  const auto record = chartStudyRecord(study);
  // Reset comes before the comparisons, so what they read can only come from the record.
  study.reset();

  const struct {
    int index;
    int32_t start, end;
    double prices[10];
  } channels[] = {{0, bars->times[10], bars->times[60], {111, 112, 101, 102, 91, 92, 81, 82, 96, 97}},
                  {1, bars->times[20], bars->times[90], {211, 212, 201, 202, 191, 192, 181, 182, 196, 197}}};
  for (const auto& want : channels) {
    const chart::engine::TrendChannelRecord& c = record->channels[want.index];
    EXPECT_TRUE(c.valid) << want.index;
    EXPECT_EQ(c.startTime, want.start) << want.index;
    EXPECT_EQ(c.endTime, want.end) << want.index;
    // The named fields are lined up in the order of the expected prices, so the number in a
    // failure message leads to a field: price 6 is bandBOuterStart, 81 in the first channel and
    // 181 in the second.
    const double got[10] = {c.bandAOuterStart, c.bandAOuterEnd, c.bandAInnerStart, c.bandAInnerEnd,
                            c.bandBInnerStart, c.bandBInnerEnd, c.bandBOuterStart, c.bandBOuterEnd,
                            c.middleStart,     c.middleEnd};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(got[k], want.prices[k]) << want.index << " price " << k;
  }
  const struct {
    int index;
    int32_t time;
    double price;
    int32_t position, kind;
    const char* text;
  } pivots[] = {{0, bars->times[61], 120.5, 1, 0, "HV"}, {1, bars->times[91], 175.25, -1, 1, "LV"}};
  // The two pivots differ in time, price, side, kind and text, so an exchange of one for the other
  // fails here.
  for (const auto& want : pivots) {
    const chart::engine::ChannelPivot& p = record->pivots[want.index];
    EXPECT_TRUE(p.valid) << want.index;
    EXPECT_EQ(p.timeKey, want.time) << want.index;
    EXPECT_EQ(p.price, want.price) << want.index;
    EXPECT_EQ(p.position, want.position) << want.index << ": an upward breakout's label goes below";
    EXPECT_EQ(p.kind, want.kind) << want.index << ": a downward breakout takes the second colour";
    EXPECT_EQ(p.text, want.text) << want.index;
  }
  // A study that has been reset still yields a record; its emptiness shows in the valid flags,
  // which a reader has to test before using the rest.
  const auto empty = chartStudyRecord(study);
  EXPECT_FALSE(empty->channels[0].valid || empty->channels[1].valid || empty->pivots[0].valid || empty->pivots[1].valid);
}

}  // namespace
