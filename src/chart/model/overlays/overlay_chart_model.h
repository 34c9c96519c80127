#pragma once
// What a drawing tool asks of the chart model it lies on: the bars the price plot shows, the bars of
// a fixed period the volume profiles count over, the chart's period code and the contract's price
// tick. The chart model implements it; tests give a small one of their own. Read with the model's
// series mutex held by the caller.

#include <cstdint>

namespace tillerbay {

class ZROHLCDataSerial;

class OverlayChartModel {
 public:
  virtual ~OverlayChartModel() = default;
  // The display series (null before the first load).
  virtual const ZROHLCDataSerial* displaySeries() const = 0;
  // The model's bars of period code 2 (five seconds) or 6 (one minute); null when not loaded.
  virtual const ZROHLCDataSerial* periodSeries(int32_t periodCode) const = 0;
  virtual int32_t chartPeriod() const = 0;
  virtual double priceTick() const = 0;
};

}  // namespace tillerbay
