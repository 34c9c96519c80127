/*
 * Computes the form's rectangles from two text widths and the client width, and reorders a tick's
 * price levels into the ten rows shown on screen. Both results are returned by value and share the
 * row index: row i of the depth data belongs in cell i of the layout and takes label i.
 */
#include "panes/trading/direct/direct_order_layout.h"

#include <limits>
#include <string>

#include "core/code_page.h"
#include "shared/records/qk_tick.h"

namespace panes::trading {

namespace pui = platform::ui;

namespace {

constexpr int kSubmitRight = 370, kSubmitBottom = 358, kDepthTop = 10;

}  // namespace

DirectOrderHits layoutDirectOrderForm(int contractTextWidth, int accountTextWidth, int clientRight) {
  DirectOrderHits h;
  // Each box is its text plus 20 pixels: a text 80 wide gives 150 to 250.
  h.contract = pui::RECT{150, 10, 170 + contractTextWidth, 42};
  h.account = pui::RECT{150, 52, 170 + accountTextWidth, 84};
  h.buy = pui::RECT{150, 94, 250, 126};
  h.sell = pui::RECT{270, 94, 370, 126};
  h.open = pui::RECT{150, 136, 218, 168};
  h.close = pui::RECT{228, 136, 291, 168};
  h.closeToday = pui::RECT{301, 136, 369, 168};
  h.quantity = pui::RECT{150, 178, 250, 210};
  h.price = pui::RECT{150, 220, 250, 252};
  h.submit = pui::RECT{50, 294, kSubmitRight, kSubmitBottom};
  // The depth starts at x 470. Rows are 348 / 10 = 34 pixels high after integer division, so they
  // end at 350, not 358. A client 800 wide gives two columns of 165, split at 635; one narrower
  // than 472 leaves the cells empty, and they cannot be hit.
  const int left = kSubmitRight + 100;
  const int rowHeight = (kSubmitBottom - kDepthTop) / kDepthRows;
  const int half = (clientRight - left) / 2;
  for (int i = 0; i < kDepthRows; ++i) {
    const int top = kDepthTop + rowHeight * i, bottom = kDepthTop + rowHeight * (i + 1);
    h.priceCells[static_cast<std::size_t>(i)] = pui::RECT{left, top, left + half, bottom};
    h.volumeCells[static_cast<std::size_t>(i)] = pui::RECT{left + half, top, left + 2 * half, bottom};
  }
  return h;
}

DirectOrderDepth depthFromTick(const QKTick& tick) {
  DirectOrderDepth d;
  d.shown = true;
  d.tickTime = tick.receiveTimeSec;
  // The tick keeps level 1 in its own fields and levels 2 to 5 at array indexes 0 to 3; these
  // local arrays join them so that index 0 is the best level.
  const double asks[5] = {tick.askPrice1, tick.askPrice[0], tick.askPrice[1], tick.askPrice[2], tick.askPrice[3]};
  const int32_t askVolumes[5] = {tick.askVolume1, tick.askVolume[0], tick.askVolume[1], tick.askVolume[2],
                                 tick.askVolume[3]};
  const double bids[5] = {tick.bidPrice1, tick.bidPrice[0], tick.bidPrice[1], tick.bidPrice[2], tick.bidPrice[3]};
  const int32_t bidVolumes[5] = {tick.bidVolume1, tick.bidVolume[0], tick.bidVolume[1], tick.bidVolume[2],
                                 tick.bidVolume[3]};
  for (std::size_t level = 0; level < 5; ++level) {
    // Asks are mirrored and bids are not: ask 1 lands in row 4 and ask 5 in row 0, while bid 1
    // lands in row 5 and bid 5 in row 9.
    d.prices[4 - level] = asks[level];
    d.volumes[4 - level] = static_cast<double>(askVolumes[level]);
    d.prices[5 + level] = bids[level];
    d.volumes[5 + level] = static_cast<double>(bidVolumes[level]);
  }
  return d;
}

const char* depthRowLabel(int row) {
  // Converted once, on the first call; being static, the strings keep the returned pointers valid
  // afterwards.
  static const std::array<std::string, kDepthRows> labels = [] {
    const char* utf8[kDepthRows] = {"卖五", "卖四", "卖三", "卖二", "卖一", "买一", "买二", "买三", "买四", "买五"};
    std::array<std::string, kDepthRows> out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = utf8ToAcpString(utf8[i]);
    return out;
  }();
  return row >= 0 && row < kDepthRows ? labels[static_cast<std::size_t>(row)].c_str() : "";
}

// The comparison is exact, and a price of 0 counts as a price.
bool depthLevelHasPrice(double price) { return price != std::numeric_limits<double>::max(); }

}  // namespace panes::trading
