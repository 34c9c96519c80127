/*
 * Holds one unowned pointer to the registered pane.
 */
#include "panes/contracts/multileg/hover_price_follower.h"

namespace multileg {

namespace {
HoverPriceFollower* g_hoverFollowerPane = nullptr;
}

HoverPriceFollower* hoverPriceFollower() { return g_hoverFollowerPane; }

void setHoverPriceFollower(HoverPriceFollower* pane) { g_hoverFollowerPane = pane; }

void clearHoverPriceFollower(const HoverPriceFollower* pane) {
  // The comparison keeps a pane that was already replaced from removing its successor's
  // registration.
  if (g_hoverFollowerPane == pane) g_hoverFollowerPane = nullptr;
}

}  // namespace multileg
