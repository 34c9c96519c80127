// The chart's trend channel signals and the trend channel pair the chart model computes over its
// display bars for the trend channel renderer.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chart/model/trend_channel_signals.h"
#include "chart_model_fixture.h"
#include "formula/studies/trend_channel_study.h"

namespace chart_model_test {
namespace {

using chart::model::computeTrendChannelSignals;
using tillerbay::TrendChannelInputs;
using tillerbay::TrendChannelResults;

// Twelve flat bars at 95 with pivot length 2, volatilities 2 and 3 (a channel 12 wide, margins
// 12/7, breakout offsets 2). Pivot highs 100 and 98 confirmed at bars 3 and 8 make a falling
// channel, pivot lows 90 and 92 at the same bars a rising one.
struct SignalBars {
  static constexpr int32_t n = 12;
  std::vector<int32_t> times;
  std::vector<double> high, low, pivotHigh, pivotLow, vol10, vol20, rank, rankMean, quartileMean;

  SignalBars()
      : high(n, 95), low(n, 95), pivotHigh(n, 0), pivotLow(n, 0), vol10(n, 2), vol20(n, 3), rank(n, 50),
        rankMean(n, 10), quartileMean(n, 20) {
    for (int32_t i = 0; i < n; ++i) times.push_back(1000 + 60 * i);
  }
  TrendChannelInputs inputs(bool ranked) const {
    TrendChannelInputs in;
    in.count = n;
    in.times = times.data();
    in.high = high.data();
    in.low = low.data();
    in.pivotHigh = pivotHigh.data();
    in.pivotLow = pivotLow.data();
    in.volatility10 = vol10.data();
    in.volatility20 = vol20.data();
    if (ranked) {
      in.rank = rank.data();
      in.rankMean = rankMean.data();
      in.upperQuartileMean = quartileMean.data();
    }
    in.pivotLength = 2;
    in.priceTick = 0;
    return in;
  }
};

TEST(ChartModelTrendChannelSignals, FallingChannelIsTheFirstRecordAndRisingTheSecond) {
  SignalBars b;
  b.pivotHigh[3] = 100;
  b.pivotHigh[8] = 98;
  b.pivotLow[3] = 90;
  b.pivotLow[8] = 92;
  TrendChannelResults out;
  TrendChannelInputs in = b.inputs(false);
  in.flagA = true;  // both channels kept
  in.flagB = false;
  EXPECT_EQ(computeTrendChannelSignals(in, out), SignalBars::n);
  ASSERT_TRUE(out.lines1.valid);
  EXPECT_EQ(out.lines1.kind, -1);
  EXPECT_EQ(out.lines1.startTime, b.times[1]);
  EXPECT_EQ(out.lines1.endTime, b.times[11]);
  EXPECT_DOUBLE_EQ(out.lines1.upperStart, 100);
  EXPECT_NEAR(out.lines1.upperEnd, 96.4, 1e-9);
  EXPECT_NEAR(out.lines1.upperMarginStart, 100 + 12.0 / 7, 1e-9);
  EXPECT_DOUBLE_EQ(out.lines1.lowerStart, 88);
  EXPECT_NEAR(out.lines1.lowerMarginEnd, 84.4 - 12.0 / 7, 1e-9);
  EXPECT_DOUBLE_EQ(out.lines1.midStart, 94);
  ASSERT_TRUE(out.lines2.valid);
  EXPECT_EQ(out.lines2.kind, +1);
  EXPECT_DOUBLE_EQ(out.lines2.lowerStart, 90);
  EXPECT_NEAR(out.lines2.lowerEnd, 93.6, 1e-9);
  EXPECT_DOUBLE_EQ(out.lines2.upperStart, 102);
  EXPECT_FALSE(out.labels1.valid);
  EXPECT_FALSE(out.labels2.valid);
}

TEST(ChartModelTrendChannelSignals, FlagsKeepBothChannelsOrLetOnlyOneBeFollowed) {
  struct Case {
    bool flagA, flagB;
    bool falling, rising;
  } cases[] = {
      {true, false, true, true},    // both kept
      {false, false, false, true},  // the rising channel, started at the same bar, drops the falling one
      {true, true, true, false},    // the falling one is followed: no rising channel may start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flagA << c.flagB);
    SignalBars b;
    b.pivotHigh[3] = 100;
    b.pivotHigh[8] = 98;
    b.pivotLow[3] = 90;
    b.pivotLow[8] = 92;
    TrendChannelInputs in = b.inputs(false);
    in.flagA = c.flagA;
    in.flagB = c.flagB;
    TrendChannelResults out;
    computeTrendChannelSignals(in, out);
    EXPECT_EQ(out.lines1.valid, c.falling);
    EXPECT_EQ(out.lines2.valid, c.rising);
  }
}

TEST(ChartModelTrendChannelSignals, BreakoutLabelComesFromTheVolumeRankAgainstItsMeans) {
  // Bar 10 lies wholly above the falling line (96.8) and its margin: an upward breakout there.
  struct Case {
    bool ranked;
    double rank;
    const char* label;
  } cases[] = {
      {true, 5, "LV"},   // below the rank's mean 10
      {true, 15, "MV"},  // between the mean and the upper-quartile mean 20
      {true, 25, "HV"},
      {true, 10, "HV"},  // on the mean: neither below nor above it
      {false, 5, ""},    // no volume, no label
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SignalBars b;
    b.pivotHigh[3] = 100;
    b.pivotHigh[8] = 98;
    b.high[10] = b.low[10] = 99;
    b.rank[10] = c.rank;
    TrendChannelResults out;
    computeTrendChannelSignals(b.inputs(c.ranked), out);
    ASSERT_TRUE(out.labels1.valid);
    EXPECT_EQ(out.labels1.time, b.times[10]);
    EXPECT_EQ(out.labels1.direction, +1);
    EXPECT_EQ(out.labels1.downward, 0);
    EXPECT_NEAR(out.labels1.price, 96.8 + 12.0 / 7 - 2, 1e-9);
    EXPECT_EQ(out.labels1.label, c.label);
    EXPECT_EQ(out.lines1.endTime, b.times[10]);  // followed up to the breakout bar
  }
}

TEST(ChartModelTrendChannelSignals, ChannelPricesAreRoundedToThePriceTickAndNoBarsClearTheRecords) {
  SignalBars b;
  b.pivotHigh[3] = 100;
  b.pivotHigh[8] = 98;
  TrendChannelInputs in = b.inputs(false);
  in.priceTick = 0.5;
  TrendChannelResults out;
  computeTrendChannelSignals(in, out);
  ASSERT_TRUE(out.lines1.valid);
  EXPECT_DOUBLE_EQ(out.lines1.upperEnd, 96.5);                 // 96.4
  EXPECT_DOUBLE_EQ(out.lines1.upperMarginStart, 101.5);        // 101.71
  EXPECT_DOUBLE_EQ(out.lines1.lowerMarginEnd, 82.5);           // 82.69

  in.count = 0;  // a second run over no bars leaves nothing of the first
  EXPECT_EQ(computeTrendChannelSignals(in, out), 0);
  EXPECT_FALSE(out.lines1.valid);
  EXPECT_FALSE(out.labels1.valid);
  EXPECT_DOUBLE_EQ(out.lines1.upperEnd, 0);
}

// Minute bars swinging with a 200-bar period and a 30-bar ripple, drifting down: pivot length 8
// finds the ripple's highs, pivot length 48 only the swing's.
std::vector<double> swingingCloses(int count) {
  constexpr double kTurn = 6.283185307179586;
  std::vector<double> closes;
  for (int i = 0; i < count; ++i)
    closes.push_back(3000 + 40 * std::sin(kTurn * i / 200) + 8 * std::sin(kTurn * i / 30) - 0.05 * i);
  return closes;
}

bool onTick(double price, double tick) { return std::abs(price / tick - std::round(price / tick)) < 1e-6; }

class ChartModelTrendChannel : public ChartModelTest {};

TEST_F(ChartModelTrendChannel, PairRunsOnTheDisplayBarsAtTheContractsTickForTheRenderer) {
  struct Case {
    const char* switchOn;
    double tick;
    int32_t factor;
    bool second;
  } cases[] = {
      {"study pair", 0.2, 6, true},
      {"trend channel", 0.2, 6, true},
      {"study pair", 0.2, 0, false},  // no companion: its records stay empty
      {"study pair", 5, -1, false},
  };
  auto closes = swingingCloses(900);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.switchOn << " tick " << c.tick << " factor " << c.factor);
    auto contract = future(c.tick == 5 ? "tc2405" : "tc2402", 10, c.tick);
    writeBars(*contract, 6, *minuteBars(closes));
    auto model = modelShowing(*contract);
    ASSERT_TRUE(model->displaySeries);
    std::string which = c.switchOn;
    model->showStudyPair = which == "study pair";
    model->showTrendChannel = which == "trend channel";
    model->studyPairFactor = c.factor;
    {
      std::lock_guard lock(model->seriesMutex);
      model->recalculateStudies();
    }
    ASSERT_TRUE(model->trendChannelState);
    ASSERT_TRUE(model->trendChannelSecondState);
    const auto& mainChannel = model->trendChannelState->channels[0];
    ASSERT_TRUE(mainChannel.valid);
    EXPECT_TRUE(onTick(mainChannel.bandAOuterEnd, c.tick));
    EXPECT_TRUE(onTick(mainChannel.middleStart, c.tick));
    EXPECT_EQ(model->studies.studyPairA->kind, 6);
    const auto& second = model->trendChannelSecondState->channels[0];
    EXPECT_EQ(second.valid, c.second);
    if (c.second) {
      EXPECT_EQ(model->studies.studyPairB->length, 48);
      // The longer pivots start their channel at an older swing than the short ones.
      EXPECT_LT(second.startTime, mainChannel.startTime);
      EXPECT_TRUE(onTick(second.bandBOuterStart, c.tick));
    }
  }
}

TEST_F(ChartModelTrendChannel, WithoutBarsOrContractThePairIsResetOrUsesTickOne) {
  auto model = std::make_unique<ZRContractStatistics>(&pane);
  model->showStudyPair = true;
  {
    std::lock_guard lock(model->seriesMutex);
    model->recalculateStudies();  // no contract, no bars
  }
  ASSERT_TRUE(model->trendChannelState);
  EXPECT_FALSE(model->trendChannelState->channels[0].valid);
  EXPECT_FALSE(model->trendChannelState->channels[1].valid);
  EXPECT_FALSE(model->trendChannelSecondState->channels[0].valid);

  model->displaySeries = minuteBars(swingingCloses(900));  // bars, still no contract: tick 1
  {
    std::lock_guard lock(model->seriesMutex);
    model->recalculateStudyPair();
  }
  const auto& channel = model->trendChannelState->channels[0];
  ASSERT_TRUE(channel.valid);
  EXPECT_EQ(channel.bandAOuterEnd, std::round(channel.bandAOuterEnd));
  EXPECT_EQ(channel.bandBInnerStart, std::round(channel.bandBInnerStart));
}

void expectSameChannels(const chart::engine::TrendChannelCore& a, const chart::engine::TrendChannelCore& b) {
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(a.channels[k].valid, b.channels[k].valid);
    EXPECT_EQ(a.channels[k].startTime, b.channels[k].startTime);
    EXPECT_EQ(a.channels[k].endTime, b.channels[k].endTime);
    EXPECT_DOUBLE_EQ(a.channels[k].bandAOuterEnd, b.channels[k].bandAOuterEnd);
    EXPECT_DOUBLE_EQ(a.channels[k].bandBOuterEnd, b.channels[k].bandBOuterEnd);
    EXPECT_EQ(a.pivots[k].valid, b.pivots[k].valid);
    EXPECT_EQ(a.pivots[k].timeKey, b.pivots[k].timeKey);
    EXPECT_EQ(a.pivots[k].text, b.pivots[k].text);
  }
}

TEST_F(ChartModelTrendChannel, AnUpdateAfterNewBarsEqualsAFullRunAndLeavesAHeldRecordAsItWas) {
  const auto closes = swingingCloses(960);
  auto shorter = future("tc2406", 10, 1);
  writeBars(*shorter, 6, *minuteBars(std::vector<double>(closes.begin(), closes.end() - 60)));
  auto model = modelShowing(*shorter);
  model->showStudyPair = true;
  {
    std::lock_guard lock(model->seriesMutex);
    model->recalculateStudies();
  }
  const auto held = model->trendChannelState;
  ASSERT_TRUE(held && held->channels[0].valid);
  const chart::engine::TrendChannelCore before = *held;

  const auto all = minuteBars(closes);
  model->displaySeries->copyFrom(*all);
  {
    std::lock_guard lock(model->seriesMutex);
    model->updateStudies();
  }
  expectSameChannels(*held, before);

  auto longer = future("tc2407", 10, 1);
  writeBars(*longer, 6, *all);
  auto fresh = modelShowing(*longer);
  fresh->showTrendChannel = true;
  {
    std::lock_guard lock(fresh->seriesMutex);
    fresh->recalculateStudies();
  }
  ASSERT_NE(model->trendChannelState, held);
  expectSameChannels(*model->trendChannelState, *fresh->trendChannelState);
  expectSameChannels(*model->trendChannelSecondState, *fresh->trendChannelSecondState);
}

}  // namespace
}  // namespace chart_model_test
