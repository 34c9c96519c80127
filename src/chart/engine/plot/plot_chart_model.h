#pragma once
// What the plots and their painters read of the chart model of a contract chart. The chart model
// above this library derives from it and keeps these fields current on the UI thread; the painters
// only read them (the depth column and the trigger lines write back the pixel positions they drew).

#include <cstdint>

struct QKTick;

namespace tillerbay {
class ZRContract;
class ZROHLCDataSerial;
}  // namespace tillerbay

namespace chart::engine {

class PlotChartModel {
 public:
  virtual ~PlotChartModel() = default;
  virtual double magicPrice() const = 0;  // NaN when none
  // The latest tick of the chart's contract; false when the quotes have none.
  virtual bool latestTick(QKTick*) const { return false; }

  const tillerbay::ZRContract* contract = nullptr;
  bool contractHasTick = false;
  const tillerbay::ZROHLCDataSerial* lastCloseBars = nullptr;
  // The combined quote of a multi-leg contract.
  double comboAskPrice = 0, comboBidPrice = 0;
  int32_t comboAskVolume = 0, comboBidVolume = 0;
  int32_t rightScrollBars = 0;  // bars hidden to the right of the view
  bool domColumnOn = false, underlyingOn = false, ivOn = false, underlyingDownloading = false;
};

}  // namespace chart::engine
