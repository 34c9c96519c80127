#pragma once
// The chart's trend channel signals: from the pivots, volatilities and volume ranks the trend channel
// study prepares, the latest falling and rising channel with the latest breakout out of each, labelled
// by the volume level ("LV" below the rank's running mean, "MV" below the mean of its upper quartile,
// else "HV"; no label without volume). The chart model installs it in its trend channel studies.

#include <cstdint>

#include "formula/studies/trend_channel_study.h"

namespace chart::model {

// Fills the four result records (falling channel and its breakout first, then the rising one) and
// returns the bar count. flagA keeps both channels when either starts; flagB lets only one channel be
// followed at a time. The channel prices are rounded to the price tick (none when it is 0 or less).
int32_t computeTrendChannelSignals(const tillerbay::TrendChannelInputs& in, tillerbay::TrendChannelResults& out);

}  // namespace chart::model
