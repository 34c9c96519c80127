/*
 * Turns the steps of a running drag into changes of the live strategy or its trigger lines, and
 * the end of the drag into commands for the back end. The hit code left by the hit test picks the
 * branch both while dragging and at the release, so the hit test has to run first. The first
 * effective step on the card or the stop tag saves the old values in the overlay state. The
 * release moves them into the closure it returns, and they are written back from there when the
 * back end refuses the change.
 */
#include "chart/model/strategy/strategy_overlay_drag.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/command_result_notice.h"
#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/plot/chart_element.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/model/chart_notices.h"
#include "chart/model/strategy/strategy_trigger_geometry.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "core/trace_print.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"

namespace chart::model {

namespace {

using platform::gfx::PointF;

constexpr int32_t kSecondsPerDay = 86400;

// Writes the points of the registered line of the copy's id under the trigger-line registry's lock
// (pushes rewrite the registered lines on the proxy's thread); a line the registry has not got, id 0,
// is the caller's own.
void editLine(TriggerOrder& line, const std::function<void(TriggerOrder&)>& edit) {
  if (line.id == 0 || !withClientTriggerLine(line.id, edit)) edit(line);
}

void dragTriggerLine(const FutureStrategy& s, StrategyOverlayState& st, const chart::engine::ZRXYPlot& plot,
                     const StrategyOverlayDragStep& step) {
  if (!plot.dateAxis || s.is_trade_locked != 0) return;
  const std::vector<std::shared_ptr<TriggerOrder>> lines = snapshotOfClientTriggerLinesOfStrategy(s.id);
  // The hit test stored an index into an earlier snapshot of the strategy's lines; this one is new
  // and may be shorter, so the index is checked again.
  if (st.hitTriggerLine < 0 || st.hitTriggerLine >= static_cast<int32_t>(lines.size())) return;
  const chart::engine::ZRDateAxis& axis = *plot.dateAxis;
  editLine(*lines[static_cast<size_t>(st.hitTriggerLine)], [&](TriggerOrder& l) {
    // Tested inside the edit, so that a registered line's status is read under the same lock as
    // the points are written.
    if (l.status != 0) return;
    const bool horizontal = l.horizon_type == 1;
    // Hit kind 2 is a grab at one end: only that end moves, and a horizontal line copies the new
    // price to its other end to stay level.
    if (st.triggerLineHit == 2) {
      const bool second = st.triggerLineEnd == 1;
      int32_t& x = second ? l.x2 : l.x1;
      double& y = second ? l.y2 : l.y1;
      if (movePointByBars(axis, step.barDelta, step.priceDelta, x, y) && horizontal) (second ? l.y1 : l.y2) = y;
      return;
    }
    // Grabbed elsewhere, the line moves as a whole. A horizontal one takes only the price change
    // and gets its times back; if both times are equal, the second is put a day later so that the
    // line has a length (x1 = x2 = 1000 gives x2 = 87400).
    const int32_t x1 = l.x1, x2 = l.x2;
    movePointByBars(axis, step.barDelta, step.priceDelta, l.x1, l.y1);
    movePointByBars(axis, step.barDelta, step.priceDelta, l.x2, l.y2);
    if (horizontal) {
      l.x1 = x1;
      l.x2 = x1 == x2 ? x1 + kSecondsPerDay : x2;
      l.y2 = l.y1;
    }
  });
}

// `chartTick` is the chart contract's tick, taken when the first leg has none of its own.
void dragTrailStop(FutureStrategy& s, ClientStrategyAnnex& annex, const StrategyOverlayDragStep& step,
                   double chartTick) {
  if (s.status != 1 || s.is_trade_locked != 0) return;
  StrategyOverlayState& st = annex.overlay;
  // The values are saved on the first step only. Later steps overwrite the live ones, so saving
  // again would lose what a refusal has to bring back.
  if (!st.dragging) {
    st.savedTrailStopTick = s.trail_stop_tick;
    st.savedInitStopPrice = s.actual_init_stop_price;
    st.savedTrailStopPrice = s.actual_trail_stop_price;
    st.dragging = true;
    annex.trailStopEditing = 1;
  }
  // The step is added to the price the previous step left, so priceDelta counts from the last
  // step, whereas the card's pixelDelta counts from the start of the drag.
  const double stop = s.actual_trail_stop_price + step.priceDelta;
  const double tick = s.legs[0].mintick > 0 ? s.legs[0].mintick : chartTick;
  // Written as a negation so that a NaN tick ends the step too.
  if (!(tick > 0) || !std::isfinite(stop)) return;
  const bool isLong = s.direction == 1;
  // The distance in ticks from hhv_price for a long, from llv_price for a short: with hhv_price
  // 3500, a stop at 3480 and a tick of 2 it is 10. The clamp keeps the value within int32 for the
  // cast below.
  const double distance = std::clamp((isLong ? s.hhv_price - stop : stop - s.llv_price) / tick, -1.0e9, 1.0e9);
  const int32_t k = static_cast<int32_t>(std::llrint(distance));
  // The middle button sets the distance and the initial stop outright, so it can bring them closer
  // as well as move them away.
  if ((step.buttons & kMiddleButton) != 0) {
    s.trail_stop_tick = k;
    s.actual_init_stop_price = stop;
  } else {
    // The left button only widens the stop.
    s.trail_stop_tick = std::max(s.trail_stop_tick, k);
    // For a long the initial stop can only go down here, for a short only up.
    s.actual_init_stop_price = isLong ? std::min(s.actual_init_stop_price, stop) : std::max(s.actual_init_stop_price, stop);
  }
  // Stored with either button, because the next step's delta builds on it.
  s.actual_trail_stop_price = stop;
  if (isLong)
    TracePrint("ddp.y:%f, trailStopTick:%d, actualInitStopPrice:%f, actualTrailStopPrice:%f\n", step.priceDelta,
               s.trail_stop_tick, s.actual_init_stop_price, s.actual_trail_stop_price);
  else
    TracePrint("trailStopTick:%d, actualInitStopPrice:%f, actualTrailStopPrice:%f\n", s.trail_stop_tick,
               s.actual_init_stop_price, s.actual_trail_stop_price);
}

// A price on the chart contract's tick (an integer when the tick is 1).
double onTick(double price, double tick) {
  // Without a usable tick the price passes unchanged. On a tick of 0.5, 3501.3 becomes 3501.5; on
  // a tick of 1 the fraction is cut, so 3501.7 becomes 3501.
  if (!(tick > 0)) return price;
  if (tick == 1) return std::trunc(price);
  return std::round(price / tick) * tick;
}

void showFailure(const QKClientProxy::WaitResult& r) {
  if (r.code != 0) notifyCommandResult(static_cast<int32_t>(r.code), r.message.c_str());
}

}  // namespace

void dragStrategyOverlay(FutureStrategy& s, ClientStrategyAnnex& annex, const chart::engine::ZRXYPlot& plot,
                         const StrategyOverlayDragStep& step) {
  // A press without movement saves nothing, so for the card and the stop tag the release then
  // finds nothing to send.
  if ((step.pixelDelta.x == 0 && step.pixelDelta.y == 0) || s.leg_count <= 0) return;
  StrategyOverlayState& st = annex.overlay;
  switch (st.hitCode) {
    case kOverlayCard: {
      // Besides guarding the saved anchor, this flag tells the release that the card was moved.
      if (!st.anchorSaved) {
        st.anchorSaved = true;
        st.savedAnchorTime = s.x;
        st.savedAnchorPrice = s.y;
      }
      st.cardX = step.start.x + step.pixelDelta.x;
      st.cardY = step.start.y + step.pixelDelta.y;
      const platform::gfx::RectF& r = plot.dataRect;
      if (plot.dateAxis && !plot.dateAxis->visible.empty()) {
        // The pixel is held inside the plot, so a card pulled past the edge takes the time at that
        // edge. A time of 0 or less leaves the old anchor time in place.
        const int32_t t = plot.dateAxis->pixelToTime(std::clamp(st.cardX, r.left, r.right), r);
        if (t > 0) s.x = t;
      }
      if (plot.valueAxis) {
        const double price = plot.valueAxis->pixelToValue(st.cardY, r, plot.valueEdge);
        if (std::isfinite(price)) s.y = price;
      }
      break;
    }
    case kOverlayTriggerLine: dragTriggerLine(s, st, plot, step); break;
    case kOverlayTrailTag: {
      const tillerbay::ZRContract* shown = plot.chartModel != nullptr ? plot.chartModel->contract : nullptr;
      dragTrailStop(s, annex, step, shown != nullptr ? shown->minTick : 0);
      break;
    }
    default: break;
  }
}

StrategyOverlayCommit releaseStrategyOverlay(FutureStrategy& s, ClientStrategyAnnex& annex,
                                             const ZRContractStatistics* model) {
  StrategyOverlayState& st = annex.overlay;
  // Both flags are read before they are cleared, since they decide below whether there is anything
  // to send. Clearing comes before every return, so a release that sends nothing still ends the
  // drag.
  const bool wasDragging = st.dragging;
  const bool anchorMoved = st.anchorSaved;
  st.dragging = false;
  st.anchorSaved = false;
  annex.trailStopEditing = 0;
  const tillerbay::ZRContract* shown = model != nullptr ? model->shownContract() : nullptr;
  // The strategy as the drag left it. The closures share ownership of this copy and need no map
  // access to read it; the contract is held by plain pointer and must live until they have run.
  const std::shared_ptr<const FutureStrategy> copy = std::make_shared<FutureStrategy>(s);
  switch (st.hitCode) {
    case kOverlayCard: {
      if (!anchorMoved) return {};
      // A refused anchor is shown and the card goes back to where the drag started.
      const int64_t id = s.id;
      const int32_t time = st.savedAnchorTime;
      const double price = st.savedAnchorPrice;
      // Captures the saved values themselves rather than the overlay state, which belongs to the
      // map's entry and may only be touched during an access.
      return [copy, shown, id, time, price] {
        QKClientProxy* proxy = clientProxy();
        if (proxy == nullptr) return;
        const QKClientProxy::WaitResult r = proxy->sendStrategyUpdateXy(shown, copy.get());
        if (r.code == 0) return;
        showFailure(r);
        // Looked up again by id, because the strategy may have left the map while the command was
        // waited for.
        withClientStrategy(id, [&](FutureStrategy& live, ClientStrategyAnnex&) {
          live.x = time;
          live.y = price;
        });
      };
    }
    case kOverlayTriggerLine: {
      // The line as it stands at the release, a copy taken under the registry's lock: the commands are
      // built from it while pushes may rewrite the registered line.
      const std::vector<std::shared_ptr<TriggerOrder>> lines = snapshotOfClientTriggerLinesOfStrategy(s.id);
      if (st.hitTriggerLine < 0 || st.hitTriggerLine >= static_cast<int32_t>(lines.size())) return {};
      // The notice is returned as the commit, so it is shown once the map access has ended.
      if (s.is_trade_locked != 0) return noticeTradeLocked;
      const std::shared_ptr<TriggerOrder> line = lines[static_cast<size_t>(st.hitTriggerLine)];
      const double tick = shown != nullptr ? shown->minTick : 0;
      return [copy, shown, line, tick] {
        QKClientProxy* proxy = clientProxy();
        if (proxy == nullptr) return;
        TriggerOrder sent = *line;
        if (sent.id == 0) {
          // A line the back end has not numbered yet is added.
          showFailure(proxy->sendTriggerLineAdd(shown, copy.get(), &sent));
          return;
        }
        if (sent.status != 0) return;
        if (sent.trigged_action == kTriggerActionRestBuy || sent.trigged_action == kTriggerActionRestSell) {
          // A resting order is replaced: the new line goes in first, the old one only once it is taken.
          TriggerOrder added = sent;
          // Id 0 makes this a new line, as in the branch above. Only a replaced order has its
          // prices put on the tick (3502 becomes 3500 on a tick of 5); the plain update below
          // sends them as dragged.
          added.id = 0;
          added.status = 0;
          added.y1 = onTick(added.y1, tick);
          added.y2 = onTick(added.y2, tick);
          const QKClientProxy::WaitResult add = proxy->sendTriggerLineAdd(shown, copy.get(), &added);
          showFailure(add);
          if (add.code == 0) showFailure(proxy->sendTriggerLineDelete(shown, copy.get(), &sent));
          return;
        }
        showFailure(proxy->sendTriggerLineUpdateXy(shown, copy.get(), &sent));
      };
    }
    case kOverlayTrailTag: {
      if (s.status != 1) return {};
      // This test has to precede the one on wasDragging: a locked strategy never gets its dragging
      // flag set by dragTrailStop, so the other order would end here without the notice.
      if (s.is_trade_locked != 0) return noticeTradeLocked;
      if (!wasDragging) return {};
      const int64_t id = s.id;
      const int32_t tick = st.savedTrailStopTick;
      const double init = st.savedInitStopPrice, trail = st.savedTrailStopPrice;
      return [copy, shown, id, tick, init, trail] {
        QKClientProxy* proxy = clientProxy();
        // The handler holds the id and the saved values by value, so it depends on nothing in this
        // closure when it is called.
        const auto done = [id, tick, init, trail](int32_t code, const char* message, const char*) {
          restoreTrailStopOnFailure(id, tick, init, trail, code, message);
        };
        if (proxy == nullptr) {
          QKClientProxy::reportCommandNotSent(done);
          return;
        }
        proxy->sendStrategyUpdateTrailstop(shown, copy.get(), done, 0);
      };
    }
    default: return {};
  }
}

void restoreTrailStopOnFailure(int64_t id, int32_t tick, double init, double trail, int32_t code, const char* message) {
  notifyCommandResult(code, message);
  if (code == 0) return;
  withClientStrategy(id, [&](FutureStrategy& s, ClientStrategyAnnex& annex) {
    // A newer drag has already saved its own starting values, and writing here would move the stop
    // under the pointer.
    if (annex.overlay.dragging) return;
    s.trail_stop_tick = tick;
    s.actual_init_stop_price = init;
    s.actual_trail_stop_price = trail;
  });
}

bool dragStrategyOverlayById(int64_t strategyId, const chart::engine::ChartElementDrag& d,
                             const chart::engine::ZRXYPlot& plot) {
  return withClientStrategy(strategyId, [&](FutureStrategy& s, ClientStrategyAnnex& annex) {
    StrategyOverlayDragStep step;
    step.buttons = d.buttons;
    step.pixelDelta = {d.pixelOffsetX, d.pixelOffsetY};
    // An offset that is not finite counts as no movement. The cast drops the fraction, so 2.7 bars
    // move by 2 and -2.7 by -2.
    step.barDelta = std::isfinite(d.barOffset) ? static_cast<int32_t>(std::clamp(d.barOffset, -1.0e9f, 1.0e9f)) : 0;
    step.priceDelta = std::isfinite(d.priceOffset) ? d.priceOffset : 0;
    // The card moves from where the press found it.
    if (annex.overlay.hitCode == kOverlayCard) {
      // NaN means that no card drag has begun. The first step takes the card's present place as
      // the start, and it stays fixed until the release sets NaN again.
      if (std::isnan(annex.overlay.cardDragStartX)) {
        annex.overlay.cardDragStartX = annex.overlay.cardX;
        annex.overlay.cardDragStartY = annex.overlay.cardY;
      }
      // While pinned, the card is not placed from its anchor by drawStrategyOverlay.
      annex.overlay.cardPinned = true;
      step.start = {annex.overlay.cardDragStartX, annex.overlay.cardDragStartY};
    } else {
      step.start = {d.pressX, d.pressY};
    }
    dragStrategyOverlay(s, annex, plot, step);
  });
}

bool releaseStrategyOverlayById(int64_t strategyId, const ZRContractStatistics* model) {
  StrategyOverlayCommit commit;
  const bool found = withClientStrategy(strategyId, [&](FutureStrategy& s, ClientStrategyAnnex& annex) {
    commit = releaseStrategyOverlay(s, annex, model);
    annex.overlay.cardPinned = false;
    annex.overlay.cardDragStartX = annex.overlay.cardDragStartY = std::nanf("");
  });
  // Empty both when the strategy was not found and when the drag has nothing to send.
  if (commit) commit();
  return found;
}

}  // namespace chart::model
