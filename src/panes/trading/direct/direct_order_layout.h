#pragma once
// The direct order form's fixed geometry and its five-level depth: the client rectangles of every
// clickable element (unscaled pixels; only the fonts follow the DPI), the ten depth rows in display
// order (asks 5 to 1, then bids 1 to 5) copied from a tick, and their labels. Pure functions.

#include <array>
#include <cstdint>

#include "platform/ui/types.h"

struct QKTick;

namespace panes::trading {

inline constexpr int kDepthRows = 10;

struct DirectOrderHits {
  platform::ui::RECT contract{}, account{}, buy{}, sell{}, open{}, close{}, closeToday{}, quantity{}, price{}, submit{};
  std::array<platform::ui::RECT, kDepthRows> priceCells{}, volumeCells{};
};

struct DirectOrderDepth {
  bool shown = false;    // a tick or a market snapshot came: its levels are shown and clicked
  int64_t tickTime = 0;  // the last tick's receive time in epoch seconds; 0 before the first, and for a snapshot
  std::array<double, kDepthRows> prices{};
  std::array<double, kDepthRows> volumes{};
};

// Every rectangle for a client area `clientRight` wide; the two boxes grow with their texts' widths.
DirectOrderHits layoutDirectOrderForm(int contractTextWidth, int accountTextWidth, int clientRight);
// The ten levels of a tick, in display order.
DirectOrderDepth depthFromTick(const QKTick& tick);
// "卖五" .. "卖一", "买一" .. "买五" in GBK.
const char* depthRowLabel(int row);
// A level without a price carries the largest double, as the broker sends an empty level.
bool depthLevelHasPrice(double price);

}  // namespace panes::trading
