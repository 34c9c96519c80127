// The chart's records of the structure studies, computed over a zig-zag whose turns are known: every
// bar position of a core becomes its bar's time and every turn the price it stands at.

#include "formula/studies/structure_study_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "formula/indicators/chanlun_core.h"
#include "formula/studies/fractal_study.h"
#include "formula/studies/line_break_core.h"
#include "formula/studies/pattern_channel_core.h"

namespace {

using tillerbay::ZROHLCDataSerial;

// Tests recover a bar's position from a time as (time - kFirst) / 60, which is exact only because
// zigZag spaces its bars 60 seconds apart; change the two together.
constexpr int32_t kFirst = 1719795600;  // 2024-07-01 09:00 China time, one bar a minute

// Legs of `leg` bars rising and falling by 10 a bar from 3500 (the first leg rises), every bar 10 high
// around its level and closing in its leg's direction: the tops are the bars leg, 3 leg, ... and the
// bottoms 0, 2 leg, 4 leg, ...
std::unique_ptr<ZROHLCDataSerial> zigZag(int32_t n, int32_t leg) {
  auto bars = std::make_unique<ZROHLCDataSerial>("rb2410", 6, n);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t phase = i % (2 * leg);
    // With leg 5, bar 7 has phase 7, past the top at 5, so its level is 3500 + 10 * (10 - 7) =
    // 3530, and bar 10 starts over at 3500.
    const double level = 3500 + 10.0 * (phase <= leg ? phase : 2 * leg - phase);
    // The turning bar already closes in the direction of the next leg: with leg 5, bar 5 is the
    // highest bar, up to 3555, yet opens at 3553 and closes at 3547.
    const double move = phase < leg ? 3 : -3;
    bars->setBar(i, kFirst + 60 * i, level - move, level + 5, level - 5, level + move, 100);
  }
  bars->updateRange(0, n - 1);
  return bars;
}

TEST(StructureStudyRecords, FractalsStandAtTheZigZagsTurns) {
  const auto bars = zigZag(40, 5);
  tillerbay::FenxinCore core;
  core.calculate(bars.get());
  const auto study = tillerbay::chartStudyRecord(core);
  ASSERT_FALSE(study->marks.empty());
  ASSERT_EQ(study->marks.size(), core.fractals.size() - 1) << "all but the seed";
  for (const chart::engine::FractalMark& m : study->marks) {
    const int32_t extreme = (m.extremeTime - kFirst) / 60;
    SCOPED_TRACE(extreme);
    EXPECT_EQ(extreme % 5, 0) << "on a turn";
    // Bar 15 ends leg 3, an odd one, so its mark must be a top of type 1; bar 10 ends leg 2 and
    // must carry -1.
    EXPECT_EQ(m.type, (extreme / 5) % 2 == 1 ? 1 : -1) << "odd legs end in a top";
    EXPECT_DOUBLE_EQ(m.type > 0 ? m.highSide : m.lowSide, m.type > 0 ? bars->highs[extreme] : bars->lows[extreme]);
    // Strict on both sides: a fractal needs a bar before its extreme and is known only from a
    // later bar.
    EXPECT_LT(m.leftTime, m.extremeTime);
    EXPECT_GT(m.confirmTime, m.extremeTime);
  }
  tillerbay::FenxinCore empty;
  EXPECT_TRUE(tillerbay::chartStudyRecord(empty)->marks.empty());
}

TEST(StructureStudyRecords, ChanlunTurnsAlternateAtTheBarsExtremes) {
  const auto bars = zigZag(80, 6);
  tillerbay::ChanlunCore core;
  core.computeSegments(bars.get());
  const auto study = tillerbay::chartStudyRecord(core);
  // Six-bar legs over 80 bars turn at 6, 12, ... 78, so four points is a loose lower bound; it
  // keeps the alternation loop below from running over nothing.
  ASSERT_GE(study->turns[1].size(), 4u) << "strokes over a zig-zag of six-bar legs";
  for (int level = 0; level < chart::engine::kChanlunLevels; ++level) {
    SCOPED_TRACE(level);
    for (const chart::engine::StudyPoint& p : study->turns[level]) {
      const int32_t bar = (p.timeKey - kFirst) / 60;
      EXPECT_TRUE(p.price == bars->highs[bar] || p.price == bars->lows[bar]);
    }
  }
  const auto& strokes = study->turns[1];
  for (size_t k = 2; k < strokes.size(); ++k) {
    EXPECT_LT(strokes[k - 1].timeKey, strokes[k].timeKey);
    // Compares the direction of two neighbouring strokes: for prices 3565, 3495, 3565 the first
    // comparison is false and the second true, as alternation requires.
    EXPECT_NE(strokes[k - 1].price > strokes[k - 2].price, strokes[k].price > strokes[k - 1].price)
        << "tops and bottoms alternate";
  }
  for (int level = 0; level < chart::engine::kChanlunLevels; ++level)
    for (const chart::engine::ChanlunZone& z : study->zones[level]) {
      EXPECT_LE(z.firstTime, z.lastTime);
      EXPECT_LE(z.lower, z.upper);
    }
  tillerbay::ChanlunCore empty;
  const auto none = tillerbay::chartStudyRecord(empty);
  EXPECT_TRUE(none->turns[1].empty());
}

TEST(StructureStudyRecords, TrendLinesRunFromTheirPivotsToTheirBreaks) {
  const auto bars = zigZag(120, 8);
  tillerbay::LineBreakCore core(5);
  core.calculate(bars.get());
  const auto study = tillerbay::chartStudyRecord(core);
  // The lines member refers to a vector inside the record, so study has to outlive each Side.
  struct Side {
    const std::vector<chart::engine::StudyLine>& lines;
    bool falling;
  };
  int broken = 0;
  for (const Side side : {Side{study->fallingLines, true}, Side{study->risingLines, false}}) {
    SCOPED_TRACE(side.falling);
    ASSERT_GE(side.lines.size(), 6u);
    for (const chart::engine::StudyLine& l : side.lines) {
      const int32_t from = (l.start.timeKey - kFirst) / 60, to = (l.end.timeKey - kFirst) / 60;
      SCOPED_TRACE(from);
      // With legs of 8 the pattern repeats every 16 bars: tops at 8, 24, 40 start the falling
      // lines, and bottoms at multiples of 16 the rising ones.
      EXPECT_EQ(from % 16, side.falling ? 8 : 0) << "on a turn";
      EXPECT_DOUBLE_EQ(l.start.price, side.falling ? bars->highs[from] : bars->lows[from]);
      ASSERT_GT(to, from);
      EXPECT_EQ(l.end.price < l.start.price, side.falling);
      // A line that ends on a break ends where the close crossed it.
      const double close = bars->closes[to];
      // Falling lines are broken upwards and so looked up in upos, rising ones in dnos. A line may
      // also end without a break, hence the condition; the count in broken then proves that enough
      // lines took this branch.
      if ((side.falling ? core.upos : core.dnos)->values[to] != 0) {
        ++broken;
        EXPECT_TRUE(side.falling ? close > l.end.price : close < l.end.price) << to;
      }
    }
  }
  EXPECT_GE(broken, 6);
  ASSERT_GE(study->breakouts.size(), 6u);
  for (const chart::engine::StudyBreakout& b : study->breakouts) {
    const int32_t bar = (b.timeKey - kFirst) / 60;
    // An upward breakout is placed at its bar's low and a downward one at its high.
    EXPECT_DOUBLE_EQ(b.price, b.direction > 0 ? bars->lows[bar] : bars->highs[bar]) << bar;
    EXPECT_EQ(b.direction > 0 ? core.upperBreakout->values[bar] : core.lowerBreakout->values[bar], 1) << bar;
  }
  tillerbay::LineBreakCore empty;
  EXPECT_TRUE(tillerbay::chartStudyRecord(empty)->fallingLines.empty());
}

TEST(StructureStudyRecords, ChannelsKeepTheirBarsTimesAndSlope) {
  const auto bars = zigZag(120, 8);
  tillerbay::PatternChannelCore core;
  core.calculate(bars.get(), false);
  const auto study = tillerbay::chartStudyRecord(core);
  ASSERT_EQ(study->channels.size(), core.channels.size());
  ASSERT_GE(study->channels.size(), 4u);
  // Two members in a set of bool mean that both slopes occurred, so the rising flag is checked in
  // both states.
  std::set<bool> slopes;
  for (size_t k = 0; k < core.channels.size(); ++k) {
    const tillerbay::Channel& c = core.channels[k];
    const chart::engine::PatternChannel& r = study->channels[k];
    SCOPED_TRACE(k);
    EXPECT_EQ(r.top.start.timeKey, bars->times[static_cast<int32_t>(c.top.x1)]);
    EXPECT_EQ(r.bottom.end.timeKey, bars->times[static_cast<int32_t>(c.bottom.x2)]);
    EXPECT_DOUBLE_EQ(r.top.start.price, c.top.y1);
    EXPECT_DOUBLE_EQ(r.lowerInner.end.price, c.lowerInner.y2);
    EXPECT_EQ(r.rising, c.middle.y2 > c.middle.y1);
    slopes.insert(r.rising);
  }
  EXPECT_EQ(slopes.size(), 2u) << "the zig-zag gives rising and falling channels";
  ASSERT_EQ(study->breakouts.size(), core.breakpoints.size());
  for (size_t k = 0; k < core.breakpoints.size(); ++k) {
    const int32_t bar = core.breakpoints[k].bar;
    EXPECT_EQ(study->breakouts[k].timeKey, bars->times[bar]);
    EXPECT_DOUBLE_EQ(study->breakouts[k].price, core.breakpoints[k].direction > 0 ? bars->lows[bar] : bars->highs[bar]);
  }
  tillerbay::PatternChannelCore none;
  // Unlike the empty cores of the other tests, this one is calculated, with null bars, and must
  // come through with no channels.
  none.calculate(nullptr, false);
  EXPECT_TRUE(tillerbay::chartStudyRecord(none)->channels.empty());
}

}  // namespace
