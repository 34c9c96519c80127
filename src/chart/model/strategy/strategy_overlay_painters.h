#pragma once
// The chart model's painters of its bound strategy, which the price plot's strategy elements run
// while the strategy map holds the strategy: the overlay (the card measured and drawn, labels,
// trailing stop, trade markers) and the position labels' lines under the series.

namespace chart::model {

class ZRContractStatistics;

void installStrategyOverlayPainters(ZRContractStatistics& model);

}  // namespace chart::model
