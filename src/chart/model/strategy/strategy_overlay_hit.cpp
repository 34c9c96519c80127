/*
 * Finds which part of a strategy's overlay is under the pointer and records it in the overlay
 * state, where the drag and release code picks it up. Card parts are tested first, then trigger
 * lines, then the trailing-stop tag, and a later match replaces an earlier one unless a button
 * excludes it. The test reads positions and sizes kept in the state, so the card must have been
 * measured and painted before. The guarded forms each do their work within one access of the
 * strategy map.
 */
#include "chart/model/strategy/strategy_overlay_hit.h"

#include <cmath>
#include <memory>
#include <vector>

#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/overlays/overlay_geometry.h"
#include "chart/model/strategy/strategy_card_text.h"
#include "chart/model/strategy/strategy_overlay_drawing.h"
#include "chart/model/strategy/strategy_trigger_geometry.h"
#include "chart/model/zr_contract_statistics.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"

namespace chart::model {

namespace {

using platform::gfx::PointF;
using platform::gfx::RectF;

bool insideGrown(const RectF& r, PointF p, float by) {
  // An empty rectangle is not hit even when grown, so a part that was not laid out cannot catch
  // the pointer. The edges count: 10 to 20 grown by 2 takes in 8 and 22.
  if (r.right <= r.left || r.bottom <= r.top) return false;
  return p.x >= r.left - by && p.x <= r.right + by && p.y >= r.top - by && p.y <= r.bottom + by;
}

}  // namespace

const FutureStrategy* proxyStrategyOf(const FutureStrategy& s) {
  // An action id of 0 or the strategy's own gives null without a look-up. Use the pointer only
  // while the map access lasts.
  return s.action_strategy_id != 0 && s.action_strategy_id != s.id ? heldClientStrategy(s.action_strategy_id) : nullptr;
}

chart::engine::ZRXYPlot* strategyPricePlot(const ZRContractStatistics& model) {
  // The first subplot is taken as the price plot; the chart view keeps ownership of it.
  if (model.chartView == nullptr || !model.chartView->plot || model.chartView->plot->subplots.empty()) return nullptr;
  return model.chartView->plot->subplots.front().get();
}

bool hitTestStrategyOverlayPart(const FutureStrategy& s, StrategyOverlayState& st, const ZRContractStatistics* model,
                                PointF p) {
  if (std::isnan(st.cardX) && std::isnan(st.cardY)) return false;
  const chart::engine::ZRXYPlot* plot = model != nullptr ? strategyPricePlot(*model) : nullptr;
  if (plot == nullptr) return false;
  st.hitCode = kOverlayNothing;
  // Cleared so that the next trailing-stop drag saves its starting values afresh.
  st.dragging = false;
  int32_t code = kOverlayNothing;
  const RectF card{st.cardX, st.cardY, st.cardX + static_cast<float>(st.cardWidth),
                   st.cardY + static_cast<float>(st.cardHeight)};
  const struct {
    const RectF& rect;
    float grow;
    int32_t code;
  } parts[] = {{st.closeButton, 2, kOverlayClose},     {st.lockButton, 2, kOverlayLock},
               {st.linkButton, 2, kOverlayLink},       {st.statusBadge, 1, kOverlayStatusBadge},
               {st.roundButton, 1, kOverlayRound},     {st.runButton, 1, kOverlayRun},
               {st.stopText, 0, kOverlayStopText},     {card, 2, kOverlayCard}};
  // The first match wins, so the buttons stand before the card that surrounds them; with the card
  // first they could not be reached.
  for (const auto& part : parts)
    if (insideGrown(part.rect, p, part.grow)) {
      code = part.code;
      break;
    }
  // The close and lock buttons and the status badge leave this list empty, so no trigger line can
  // take their hit. The other parts, the card included, give way to a line under the pointer.
  const std::vector<std::shared_ptr<TriggerOrder>> lines =
      code == kOverlayClose || code == kOverlayLock || code == kOverlayStatusBadge
          ? std::vector<std::shared_ptr<TriggerOrder>>{}
          : snapshotOfClientTriggerLinesOfStrategy(s.id);
  const chart::engine::ChartTriggerLine* hitLine = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const chart::engine::ChartTriggerLine* drawn = drawnTriggerLine(*model, *lines[i]);
    if (drawn == nullptr || !triggerLineHittable(*lines[i], *drawn)) continue;
    // A marker is hit within 18 pixels each way, a line within 8 of its segment. The loop runs on
    // after a hit, so the last of several overlapping lines is taken.
    const bool hit = drawn->marker ? std::fabs(p.x - drawn->first.x) <= 18 && std::fabs(p.y - drawn->first.y) <= 18
                                   : tillerbay::isNearSegment(p, drawn->first, drawnSegmentEnd(*drawn), 8);
    if (hit) {
      // The index refers to the whole snapshot, undrawn lines included, because dragTriggerLine
      // counts the same way.
      st.hitTriggerLine = static_cast<int32_t>(i);
      code = kOverlayTriggerLine;
      hitLine = drawn;
    }
  }
  const RectF& rect = plot->dataRect;
  if (rect.right > rect.left && rect.bottom > rect.top && code != kOverlayClose && plot->valueAxis && strategyStopLossOn(s)) {
    const float y = plot->valueAxis->valueToPixel(s.actual_trail_stop_price, rect, plot->valueEdge);
    // The tag's centre, built from the same sum as in drawTrailingStop; change the two together.
    // The tag takes over any earlier hit but the close button.
    const float cx = static_cast<float>(st.tagX) + static_cast<float>(st.tagWidth) / 2 + static_cast<float>(scaledPixels(10));
    if (std::fabs(p.x - cx) <= static_cast<float>(st.tagWidth) / 2 + 2 &&
        std::fabs(p.y - y) <= static_cast<float>(st.tagHeight) / 2 + 2)
      code = kOverlayTrailTag;
  }
  st.hitCode = code;
  if (code == kOverlayNothing) {
    st.triggerLineHit = 0;
    return false;
  }
  // The end test describes the line the drag will move.
  st.triggerLineHit = 1;
  // The code is tested again because the tag may have replaced the line. End 0 makes the drag move
  // x1 and y1, end 1 x2 and y2; when both ends are within reach, end 0 is taken.
  if (code == kOverlayTriggerLine && hitLine != nullptr) {
    const PointF ends[2] = {hitLine->first, hitLine->second};
    for (int32_t e = 0; e < 2; ++e)
      if (std::fabs(p.x - ends[e].x) <= 8 && std::fabs(p.y - ends[e].y) <= 8) {
        st.triggerLineHit = 2;
        st.triggerLineEnd = e;
        break;
      }
  }
  return true;
}

bool hitTestStrategyOverlay(int64_t strategyId, HitQuery& query) {
  return withClientStrategy(strategyId, [&](FutureStrategy& s, ClientStrategyAnnex& annex) {
    // Needed here because the test can return early without touching this field, which would keep
    // the value of the last press.
    annex.overlay.triggerLineHit = 0;
    const bool hit = hitTestStrategyOverlayPart(s, annex.overlay, query.model, {query.x, query.y});
    if (query.result != nullptr) *query.result = hit ? 0 : -1;
  });
}

bool measureStrategyOverlay(int64_t strategyId, tillerbay::D3DWindowContext* window) {
  return withClientStrategy(strategyId, [&](FutureStrategy& s, ClientStrategyAnnex& annex) {
    // The figures go into the overlay state first, since the card is then measured from that
    // state.
    refreshStrategyPositionFigures(s, annex, annex.overlay);
    measureStrategyCard(s, proxyStrategyOf(s), annex.overlay, window);
  });
}

}  // namespace chart::model
