#pragma once
// The one multi-leg property pane that follows the bar under a chart's pointer. A chart pane's mouse
// move asks `hoverPriceFollower()` for it and, holding `hoverMutex()`, hands it the hovered bar's time,
// the combination's value there and each leg's value. UI thread only: the pane registers and clears
// itself on the UI thread and the chart reads the pointer there.

#include <cstdint>
#include <mutex>

namespace multileg {

class HoverPriceFollower {
 public:
  virtual std::recursive_mutex& hoverMutex() = 0;
  // The caller holds hoverMutex(). A NaN leg price changes nothing.
  virtual void _set_fly_price(std::int32_t time, double underlying, double leg1, double leg2, double leg3,
                              double leg4) = 0;

 protected:
  ~HoverPriceFollower() = default;
};

// The following pane, or null.
HoverPriceFollower* hoverPriceFollower();
void setHoverPriceFollower(HoverPriceFollower* pane);
// Clears the registration only when `pane` holds it.
void clearHoverPriceFollower(const HoverPriceFollower* pane);

}  // namespace multileg
