#pragma once
// The order ladder's model: the column layout of its two modes, one row per minimum tick around a
// centre tick (with a margin row above and below the visible ones), the five-level book as tick
// indices, the per-row summary of the bound strategy's live lines, and the centring: at once, by a
// smooth scroll one pixel step per 16 ms timer tick, or by a jump when the price ran too far.
//
// Plain data: the pane holds its mutex around every use. Every price-to-tick conversion rounds to
// the nearest tick.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/strategy_trigger_line.h"

namespace panes::chart::dom {

// The column roles; a mode that lacks one gives it index -1.
enum class DomColumn : int { Cancel = 0, Bid, Ask, Price, Position, ActiveSell, ActiveBuy, Count };

struct DomColumnModel {
  int mode = 0;
  std::vector<std::string> titles;  // UTF-8
  std::vector<float> fractions;
  std::vector<int> x;  // count + 1 boundaries
  std::array<int, static_cast<int>(DomColumn::Count)> roles{-1, -1, -1, -1, -1, -1, -1};

  // Mode 1 five columns, 2 seven; any other mode leaves the model empty.
  void setMode(int ladderMode);
  // The boundaries for a client width: x[0] 0, x[i] = int(W x (f0 + ... + fi-1) + 3), W = width - 3.
  void layout(int clientWidth);
  int count() const { return static_cast<int>(titles.size()); }
  int index(DomColumn role) const { return roles[static_cast<int>(role)]; }
  // The column strictly between two boundaries, or -1.
  int columnAt(int px) const;
  // The role of a column index, or Count for none.
  DomColumn roleOf(int column) const;
};

// Per row: volumes of the strategy's live lines there and whether one of them is armed (status 6).
struct DomRowOrders {
  int32_t restingBuy = 0, restingSell = 0, triggerBuy = 0, triggerSell = 0, suspended = 0;
  bool any() const { return restingBuy + restingSell + triggerBuy + triggerSell > 0; }
};

// The book as tick indices and volumes, with the position price's tick.
struct DomBook {
  std::array<int32_t, 5> askTick{}, askVolume{}, bidTick{}, bidVolume{};
  int32_t positionTick = 0;
  bool operator==(const DomBook&) const = default;
};

// The nearest whole tick of a price (0 for an unusable tick or price, such as an empty level's DBL_MAX).
int64_t priceToTick(double price, double tick);
// Lines that stand on the ladder: waiting (0) or armed (6).
bool isLiveLine(const StrategyTriggerLine& line);
// The line's price: its current price, else its y2.
double linePrice(const StrategyTriggerLine& line);

// How an automatic re-centre moves the ladder towards a target.
struct DomScrollPlan {
  enum Kind { None, Scroll, Jump } kind = None;
  int step = 0;       // pixels per timer tick
  int direction = 0;  // +1 the centre rises, -1 it falls
};
// d = centre - target, n = |d|: under 2 none; under visible / 2 a scroll of 1 (n <= 4), 2 (<= 9),
// 5 (< 20) or 10 pixels per tick; else a jump.
DomScrollPlan planScroll(double centreTick, double targetTick, int visibleRows);

struct DomLadder {
  static constexpr int kMarginRows = 1;

  int rowPx = 28;
  int areaHeight = 0;
  int visible = -1;
  int total = 0;
  double topTick = 0, centreTick = 0, bottomTick = 0, targetCentreTick = 0;
  bool animating = false;
  int step = 1, direction = 1, offsetPx = 0;
  bool needsRecentre = true, pricesFilled = false;
  std::vector<double> rowTicks;
  std::vector<DomRowOrders> rowOrders;
  int32_t totalBuyVolume = 0, totalSellVolume = 0;

  // Row pixels from the scale and the 96-DPI row height, rows for the area's height; true when the
  // row arrays were made anew (the caller then refreshes the order rows).
  bool recalcRows(int ladderAreaHeight, float uiScale, int rowHeight, bool bound);
  // Centres on a tick: top and bottom follow, the rows are refilled when bound.
  void centreOnTick(double c, bool bound);
  void fillRows();
  // The row of a tick index, or -1 outside the arrays.
  int rowOfTick(double tickIndex) const;
  // Rebuilds the row summaries and totals from the strategy's lines (remaining volume each).
  void refreshOrders(const std::vector<std::shared_ptr<StrategyTriggerLine>>& lines, double tick);
  // Follows an ordinary target while the mouse is off the rows: scroll, jump or stay.
  void follow(double target, bool bound);
  // One 16 ms animation step; true when the centre moved a row (the caller refreshes the order rows).
  bool animate(bool bound);
  void stopAnimation() {
    animating = false;
    offsetPx = 0;
  }
};

}  // namespace panes::chart::dom
