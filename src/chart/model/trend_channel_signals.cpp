/*
 * Runs the pattern channel calculation over prepared bar inputs and copies what it finds into the
 * trend channel study's records. The calculation fills two channels and two breakouts held in
 * locals, and two small converters turn them into line and label records. Nothing is kept here
 * between calls.
 */
#include "chart/model/trend_channel_signals.h"

#include "formula/studies/pattern_channel_calc.h"

namespace chart::model {
namespace {

// Any nonzero valid counts as true. Times and prices are copied even when it is false, so a reader
// has to test valid first.
tillerbay::TrendChannelLineRecord lineOf(const tillerbay::PatternChannelResult& c) {
  tillerbay::TrendChannelLineRecord r;
  r.valid = c.valid != 0;
  r.startTime = c.startTime;
  r.endTime = c.endTime;
  r.upperMarginStart = c.upperMarginStart;
  r.upperMarginEnd = c.upperMarginEnd;
  r.upperStart = c.upperStart;
  r.upperEnd = c.upperEnd;
  r.lowerStart = c.lowerStart;
  r.lowerEnd = c.lowerEnd;
  r.lowerMarginStart = c.lowerMarginStart;
  r.lowerMarginEnd = c.lowerMarginEnd;
  r.midStart = c.midStart;
  r.midEnd = c.midEnd;
  r.kind = c.kind;
  return r;
}

tillerbay::TrendChannelLabelRecord labelOf(const tillerbay::ChannelBreakout& b) {
  tillerbay::TrendChannelLabelRecord r;
  r.valid = b.valid != 0;
  r.time = b.time;
  r.price = b.price;
  r.direction = b.direction;
  r.downward = b.downward;
  r.label = b.label;
  return r;
}

}  // namespace

int32_t computeTrendChannelSignals(const tillerbay::TrendChannelInputs& in, tillerbay::TrendChannelResults& out) {
  tillerbay::PatternChannelResult falling, rising;
  tillerbay::ChannelBreakout fallingBreakout, risingBreakout;
  // The volume level compares the bar's rank with the rank's running mean and the running mean of
  // its upper quartile; all three or none.
  const bool ranked = in.rank != nullptr && in.rankMean != nullptr && in.upperQuartileMean != nullptr;
  // With rank and rankMean set but upperQuartileMean null, ranked is false and all three go in as
  // null.
  tillerbay::computePatternChannel(in.count, in.times, in.high, in.low, in.pivotHigh, in.pivotLow, in.volatility10,
                                   in.volatility20, ranked ? in.rank : nullptr, ranked ? in.rankMean : nullptr,
                                   ranked ? in.upperQuartileMean : nullptr, in.pivotLength, in.priceTick, in.flagA,
                                   in.flagB, falling, rising, fallingBreakout, risingBreakout);
  out.lines1 = lineOf(falling);
  out.labels1 = labelOf(fallingBreakout);
  out.lines2 = lineOf(rising);
  out.labels2 = labelOf(risingBreakout);
  // The count comes back even when neither channel is valid; whether something was found shows in
  // the records.
  return in.count;
}

}  // namespace chart::model
