// Pointer handling of the generator view: dragging and wheeling the strike ladders, zooming the payoff
// chart, and the clicks that open the combination, the underlying or a leg, or move a leg to another
// strike. The callback is called once the view's lock is released.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "contract/zr_contract.h"
#include "panes/contracts/combination_generator_view.h"
#include "platform/ui/geometry.h"

namespace panes::contracts {

namespace pui = platform::ui;
using tillerbay::ZRContract;

namespace {

bool inside(const pui::RECT& r, pui::POINT p) { return r.right > r.left && r.bottom > r.top && pui::PtInRect(r, p); }

}  // namespace

// A drag starts only when a combination exists and the ladder shows part of the chain. The start
// pixel and start column are kept, so each later move is worked out from them and rounding errors
// do not add up.
void CMultilegStrategyGenerateView::onLButtonDown(POINT point) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  mouse_ = point;
  const int n = static_cast<int>(nearCalls_.size());
  if (!combination_ || !(visibleCount_ > 0 && visibleCount_ < n) || !inside(legsArea_, point)) return;
  dragging_ = true;
  dragStartX_ = point.x;
  dragStartFirst_ = firstVisible_;
}

void CMultilegStrategyGenerateView::onMouseMove(POINT point, bool leftButtonDown) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  mouse_ = point;
  const int n = static_cast<int>(nearCalls_.size());
  const int v = visibleCount_;
  if (dragging_ && leftButtonDown && v > 0 && v < n) {
    const int w = ladderHeader_.right - ladderHeader_.left;
    if (w > 0) {
      // Moves by whole columns. On a 600 pixel ladder with 10 columns, dragging 130 pixels right
      // is 2.17 cells, rounded to 2, so a start column of 8 becomes 6.
      const double cells = (point.x - dragStartX_) / (static_cast<double>(w) / v);
      firstVisible_ = std::clamp(dragStartFirst_ - static_cast<int>(std::lround(cells)), 0, n - v);
      invalidateHost();
      return;
    }
  }
  // A move without the button means the release was not seen here, so the drag ends now.
  if (dragging_ && !leftButtonDown) dragging_ = false;
  if (inside(chartArea_, point)) {
    if (payoffChart_.hoverActive) {
      payoffChart_.hoverPixel[0] = point.x;
      payoffChart_.hoverPixel[1] = point.y;
    }
    payoffChart_.hoverActive = true;
  } else {
    payoffChart_.hoverActive = false;
  }
  invalidateHost();
}

void CMultilegStrategyGenerateView::onMouseWheel(int delta, POINT screenPoint) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!combination_ || host == nullptr) return;
  POINT point = screenPoint;
  // The wheel point comes in screen coordinates, while the areas it is tested against are in
  // client coordinates.
  pui::ScreenToClient(host, &point);
  if (inside(chartArea_, point)) {
    if (delta != 0 && payoffChart_.xValueAxis) {
      const int width = chartArea_.right - chartArea_.left;
      const double fraction = width > 0 ? static_cast<double>(point.x - chartArea_.left) / width : 0.5;
      const double x = payoffChart_.xValueAxis->pixelToValue(point.x, chartArea_, options::PayoffValueAxis::kBottom);
      payoffModel_.zoomAt(x, fraction, delta < 0);
      payoffChart_.rebuildAxes();
    }
  } else if (inside(legsArea_, point) || inside(ladderHeader_, point)) {
    const int n = static_cast<int>(nearCalls_.size());
    // The smallest window is 5 columns, and std::clamp below needs its lower bound not to exceed
    // n.
    if (n > 4) {
      const int g = visibleCount_ <= 0 || visibleCount_ > n ? n : visibleCount_;
      const int width = ladderHeader_.right - ladderHeader_.left;
      // The cursor's distance from the ladder's left edge, in columns from 0 to g.
      const double r = width > 0 ? std::clamp(static_cast<double>(point.x - ladderLeft_) / width * g, 0.0,
                                              static_cast<double>(g))
                                 : g / 2.0;
      const int t = std::clamp(delta > 0 ? g - 2 : g + 2, 5, n);
      // Keeps the strike under the cursor in place: with first column 10, g 20, r 5 and t 18, the
      // new first column is floor(10 + 5 - 4.5 + 0.5) = 11.
      const int first = static_cast<int>(std::floor(firstVisible_ + r - t * r / g + 0.5));
      firstVisible_ = std::clamp(first, 0, n - t);
      visibleCount_ = t;
    }
  }
  invalidateHost();
}

// Needs combination_ to be set and the lock held by the caller. The result is a separate contract
// with one bought leg of quantity 1, which borrows only the exchange and account fields from the
// combination.
std::unique_ptr<ZRContract> CMultilegStrategyGenerateView::temporaryContract(const char* code, uint32_t kind) const {
  auto c = std::make_unique<ZRContract>(code, kind);
  c->exchange_type = combination_->exchange_type;
  c->clearLegs();
  std::snprintf(c->exchange, sizeof c->exchange, "%s", combination_->exchange);
  std::snprintf(c->userId, sizeof c->userId, "%s", combination_->userId);
  std::snprintf(c->accountId, sizeof c->accountId, "%s", combination_->accountId);
  auto leg = std::make_unique<tillerbay::ZRContractLeg>();
  std::snprintf(leg->contract, sizeof leg->contract, "%s", code);
  leg->contractType = static_cast<int32_t>(kind);
  leg->direction = 1;
  leg->num = 1;
  c->addLeg(std::move(leg));
  return c;
}

// With own set, the contract is the view's combination, and callbackBusy stays true until the
// callback returns. The lock is taken only to change the flag, never across the callback itself.
void CMultilegStrategyGenerateView::handOver(ZRContract* contract, bool own) {
  if (callback == nullptr || contract == nullptr) return;
  if (own) {
    {
      const std::lock_guard<std::recursive_mutex> lock(mutex_);
      if (callbackBusy) return;
      callbackBusy = true;
    }
    callback->onCombinationChosen(this, contract);
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    callbackBusy = false;
    return;
  }
  callback->onCombinationChosen(this, contract);
}

// Decides what was clicked under the lock, leaves the result in temporary or own, and calls
// handOver only after the block ends.
void CMultilegStrategyGenerateView::onLButtonUp(POINT point) {
  std::unique_ptr<ZRContract> temporary;
  ZRContract* own = nullptr;
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    mouse_ = point;
    if (!combination_ || host == nullptr) return;
    if (dragging_) {
      dragging_ = false;
      // Up to 3 pixels of movement still counts as a click and falls through to the tests below;
      // more than that swallows the click.
      if (std::abs(point.x - dragStartX_) > 3) {
        invalidateHost();
        return;
      }
    }
    if (inside(underlyingIcon_, point) && underlying_) {
      const int kind = combination_->contractType == 0 || combination_->contractType == 1 ? 0 : 2;
      temporary = temporaryContract(underlying_->contract, static_cast<uint32_t>(kind));
      temporary->resolve(0);
    } else if (!callbackBusy) {
      // While the callback has the combination, neither it nor its legs may be picked or changed.
      // The underlying above stays clickable because it is handed over as a new contract.
      if (inside(combinationIcon_, point)) {
        own = combination_.get();
      } else {
        for (std::size_t i = 0; i < legs_.size() && i < 4 && !temporary && own == nullptr; ++i) {
          GeneratedLeg& leg = legs_[i];
          if (inside(legIcons_[i], point)) {
            temporary = temporaryContract(leg.contract->contract, leg.contract->contractType);
            break;
          }
          // A leg with strike 0, such as a future, has no strike to move, and a cell width of 0
          // would divide by zero below.
          if (!inside(legLadders_[i], point) || leg.strike == 0 || cellWidth_ <= 0) continue;
          const ContractList& chain = chainOf(leg);
          // With ladderLeft_ 100, cellWidth_ 50 and first column 8, a click at 230 gives 8 + 130 /
          // 50 = 10. Integer division rounds towards zero, so a point just left of the ladder
          // needs the separate test below.
          const int k = firstVisible_ + (point.x - ladderLeft_) / cellWidth_;
          if (point.x < ladderLeft_ || k < 0 || k >= static_cast<int>(chain.size())) break;
          ZRContract* chosen = chain[static_cast<std::size_t>(k)].get();
          if (!strikeAllowed(leg, chosen->strikePrice)) break;
          leg.contract = chosen;
          leg.strike = chosen->strikePrice;
          // Stops onTick from regenerating the legs, and so undoing this choice, when the
          // underlying's first price arrives.
          strikeChangedByUser_ = true;
          // linkedLeg counts from 1, with 0 for none. The linked leg follows to the nearest strike
          // in its own chain, the first one on a tie.
          if (leg.linkedLeg > 0 && leg.linkedLeg <= static_cast<int>(legs_.size())) {
            GeneratedLeg& linked = legs_[static_cast<std::size_t>(leg.linkedLeg - 1)];
            const ContractList& other = chainOf(linked);
            int best = -1;
            for (std::size_t j = 0; j < other.size(); ++j)
              if (best < 0 || std::fabs(other[j]->strikePrice - leg.strike) <
                                  std::fabs(other[static_cast<std::size_t>(best)]->strikePrice - leg.strike))
                best = static_cast<int>(j);
            if (best >= 0 && linked.strike != 0) {
              linked.contract = other[static_cast<std::size_t>(best)].get();
              linked.strike = linked.contract->strikePrice;
            }
          }
          // Rebuild first: requestSnapshots reads its codes from combination_, and own must point
          // to the combination as it is after the rebuild.
          buildCombination();
          requestSnapshots();
          own = combination_.get();
        }
      }
    }
    invalidateHost();
  }
  // A temporary contract is destroyed when this method returns, so the callback may use the
  // pointer only during the call.
  if (temporary) handOver(temporary.get(), false);
  if (own != nullptr) handOver(own, true);
}

}  // namespace panes::contracts
