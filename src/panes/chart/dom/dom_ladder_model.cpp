/*
 * Does the ladder's arithmetic: column boundaries, rows of tick indices, per-row order volumes and
 * the movement of the centre. recalcRows sizes the row arrays, centreOnTick gives them their
 * ticks, and rowOfTick inverts that mapping so that refreshOrders can place each line. follow only
 * chooses between staying, scrolling and jumping; a scroll advances in later calls of animate.
 * Moving the centre changes which tick a row shows, so refreshOrders has to run again after it.
 */
#include "panes/chart/dom/dom_ladder_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace panes::chart::dom {

namespace {

struct ColumnSpec {
  const char* title;
  float fraction;
  DomColumn role;
};

// The fractions of a table add up to 1, so the last boundary lands on the client width; a changed
// fraction must be balanced by another.
constexpr ColumnSpec kFiveColumns[] = {{"可撤", 0.15f, DomColumn::Cancel},
                                       {"买价", 0.25f, DomColumn::Bid},
                                       {"卖价", 0.25f, DomColumn::Ask},
                                       {"价格", 0.2f, DomColumn::Price},
                                       {"持仓", 0.15f, DomColumn::Position}};
constexpr ColumnSpec kSevenColumns[] = {{"可撤", 0.1f, DomColumn::Cancel},     {"主卖", 0.15f, DomColumn::ActiveSell},
                                        {"买价", 0.2f, DomColumn::Bid},        {"卖价", 0.2f, DomColumn::Ask},
                                        {"主买", 0.15f, DomColumn::ActiveBuy}, {"价格", 0.1f, DomColumn::Price},
                                        {"持仓", 0.1f, DomColumn::Position}};

}  // namespace

void DomColumnModel::setMode(int ladderMode) {
  titles.clear();
  fractions.clear();
  x.clear();
  roles.fill(-1);
  mode = ladderMode;
  auto take = [this](const auto& specs) {
    for (const ColumnSpec& c : specs) {
      // count() is read before the title is added, so it is this column's index.
      roles[static_cast<int>(c.role)] = count();
      titles.emplace_back(c.title);
      fractions.push_back(c.fraction);
    }
  };
  if (ladderMode == 1) take(kFiveColumns);
  if (ladderMode == 2) take(kSevenColumns);
  x.assign(titles.size() + 1, 0);
}

void DomColumnModel::layout(int clientWidth) {
  if (x.empty()) return;
  const double w = static_cast<double>(clientWidth - 3);
  double sum = 0.0;
  x[0] = 0;
  for (std::size_t i = 1; i < x.size(); ++i) {
    sum += static_cast<double>(fractions[i - 1]);
    // The 1e-6 keeps a float sum just under a whole pixel from losing that pixel to truncation.
    // Mode 1 at width 203 (w = 200) gives 0, 33, 83, 133, 173, 203.
    x[i] = static_cast<int>(w * sum + 3.0 + 1e-6);
  }
}

int DomColumnModel::columnAt(int px) const {
  for (int i = 0; i + 1 < static_cast<int>(x.size()); ++i)
    if (x[i] < px && px < x[i + 1]) return i;
  return -1;
}

DomColumn DomColumnModel::roleOf(int column) const {
  // Absent roles hold -1, so without the column >= 0 test a lookup of -1 would match one of them.
  for (int r = 0; r < static_cast<int>(DomColumn::Count); ++r)
    if (column >= 0 && roles[r] == column) return static_cast<DomColumn>(r);
  return DomColumn::Count;
}

int64_t priceToTick(double price, double tick) {
  // The negated comparison also rejects a NaN tick.
  if (!(tick > 0.0) || !std::isfinite(tick) || !std::isfinite(price)) return 0;
  const double ticks = price / tick;
  // An empty level comes as DBL_MAX: no tick of the ladder.
  if (!(std::fabs(ticks) < 1e15)) return 0;
  return std::llround(ticks);
}

bool isLiveLine(const StrategyTriggerLine& line) { return line.status == 0 || line.status == 6; }

double linePrice(const StrategyTriggerLine& line) {
  return std::isnan(line.remotePrice) ? line.y2 : line.remotePrice;
}

DomScrollPlan planScroll(double centreTick, double targetTick, int visibleRows) {
  const double d = centreTick - targetTick;
  const double n = std::fabs(d);
  DomScrollPlan plan;
  if (n < 2) return plan;
  // Example: centre 100, target 112 and 30 visible rows give n = 12, below 15, so the plan is 5
  // pixels per step with direction +1.
  if (n < visibleRows / 2) {
    plan.kind = DomScrollPlan::Scroll;
    plan.step = n <= 4 ? 1 : n <= 9 ? 2 : n < 20 ? 5 : 10;
    plan.direction = d < 1 ? 1 : -1;
    return plan;
  }
  plan.kind = DomScrollPlan::Jump;
  return plan;
}

bool DomLadder::recalcRows(int ladderAreaHeight, float uiScale, int rowHeight, bool bound) {
  rowPx = std::max(1, static_cast<int>(uiScale * static_cast<float>(rowHeight) + 0.5f));
  areaHeight = ladderAreaHeight;
  // An area of 600 pixels with 28-pixel rows needs 22 rows, rounded up, plus one more: 23 visible,
  // 25 in total.
  visible = (std::max(0, ladderAreaHeight) + rowPx - 1) / rowPx + 1;
  const int newTotal = visible + 2 * kMarginRows;
  if (visible <= 0 || newTotal == total) return false;
  total = newTotal;
  rowTicks.assign(static_cast<std::size_t>(total), 0.0);
  rowOrders.assign(static_cast<std::size_t>(total), DomRowOrders{});
  if (bound) fillRows();
  return true;
}

void DomLadder::centreOnTick(double c, bool bound) {
  centreTick = c;
  // With 23 visible rows and centre 1000, half is 12 and topTick 1013, so the centre stands in row
  // 13.
  const int half = visible < 0 ? 10 : (visible + 1) / 2;
  topTick = c + kMarginRows + half;
  bottomTick = c - kMarginRows - half;
  if (bound && !rowTicks.empty()) fillRows();
}

void DomLadder::fillRows() {
  for (std::size_t i = 0; i < rowTicks.size(); ++i) rowTicks[i] = topTick - static_cast<double>(i);
  pricesFilled = true;
}

int DomLadder::rowOfTick(double tickIndex) const {
  const double row = topTick - tickIndex;
  if (row < 0 || row >= static_cast<double>(rowOrders.size())) return -1;
  return static_cast<int>(std::llround(row));
}

void DomLadder::refreshOrders(const std::vector<std::shared_ptr<StrategyTriggerLine>>& lines, double tick) {
  std::fill(rowOrders.begin(), rowOrders.end(), DomRowOrders{});
  totalBuyVolume = totalSellVolume = 0;
  for (const auto& line : lines) {
    if (!line || !isLiveLine(*line)) continue;
    const int32_t remaining = std::max(0, line->trigged_position - line->tradedVolume);
    const int32_t action = line->trigged_action;
    // The totals are added before the row lookup, so lines outside the rows still count.
    if (action == kTriggerActionBuy || action == kTriggerActionRestBuy) totalBuyVolume += remaining;
    if (action == kTriggerActionSell || action == kTriggerActionRestSell) totalSellVolume += remaining;
    const int row = rowOfTick(static_cast<double>(priceToTick(linePrice(*line), tick)));
    if (row < 0) continue;
    DomRowOrders& r = rowOrders[static_cast<std::size_t>(row)];
    if (action == kTriggerActionRestBuy) r.restingBuy += remaining;
    if (action == kTriggerActionRestSell) r.restingSell += remaining;
    if (action == kTriggerActionBuy) r.triggerBuy += remaining;
    if (action == kTriggerActionSell) r.triggerSell += remaining;
    if (line->status == 6) r.suspended = 1;
  }
}

void DomLadder::follow(double target, bool bound) {
  // A plan of None leaves a scroll already under way untouched.
  const DomScrollPlan plan = planScroll(centreTick, target, visible);
  if (plan.kind == DomScrollPlan::Scroll) {
    animating = true;
    step = plan.step;
    direction = plan.direction;
  } else if (plan.kind == DomScrollPlan::Jump) {
    stopAnimation();
    centreOnTick(target, bound);
  }
}

bool DomLadder::animate(bool bound) {
  if (!animating) return false;
  offsetPx += step * direction;
  bool moved = false;
  if (std::abs(offsetPx) >= rowPx) {
    // The surplus is dropped: with 28-pixel rows and step 5 the sixth call reaches 30, moves the
    // centre by one tick and starts again from 0.
    offsetPx = 0;
    centreOnTick(centreTick + direction, bound);
    moved = true;
  }
  // planScroll starts from a distance of 2, so stopping at 1 does not set the scroll off again.
  if (std::fabs(centreTick - targetCentreTick) <= 1) animating = false;
  return moved;
}

}  // namespace panes::chart::dom
