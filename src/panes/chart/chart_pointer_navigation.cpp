/*
 * Turns pointer messages on the chart into hover, drags, panning, axis stretching and menus. Each
 * move first finds what lies under the pointer, unless a press is running, then hands the movement
 * to the matching drag and finally stores the position as the start of the next step. Button
 * releases finish and save the drag according to the stored hover kind and then clear it. The
 * pane's pointer state ties these handlers together, while the model keeps the results that must
 * outlast a rebuild of the view. A separate group of functions serves the wheel zoom.
 */
#include "panes/chart/chart_pointer_navigation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "app/app_settings.h"
#include "chart/engine/plot/chart_element.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/render/zr_line_renderer.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/strategy/strategy_card_menus.h"
#include "chart/model/strategy/strategy_overlay_drag.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "panes/chart/chart_autotrade_panel.h"
#include "panes/chart/chart_context_menu.h"
#include "panes/chart/chart_drawing_tools.h"
#include "panes/chart/chart_hover.h"
#include "panes/chart/chart_pane_host.h"
#include "panes/chart/chart_spread_record.h"
#include "panes/chart/chart_strategy_access.h"
#include "panes/chart/chart_tool_tips.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/os/clock.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/geometry.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/docking/pane_link.h"

namespace panes::chart {

namespace pui = platform::ui;
namespace ce = ::chart::engine;
using ::chart::model::ZRContractStatistics;
using platform::gfx::PointF;

namespace {

// A pointer move paints at once only if the last paint started at least this many milliseconds
// ago; until then it just marks the pane dirty.
constexpr uint64_t kSynchronousRepaintMs = 30;
constexpr float kMinimumRightSpace = 50.0f;
constexpr uint32_t kRefreshStrategyRows = 3125;
constexpr const char* kImpliedVolPlot = "隐波";

PointF pointOf(pui::POINT p) { return PointF{static_cast<float>(p.x), static_cast<float>(p.y)}; }

void invalidate(CDockingContractChartWnd& pane) {
  if (pane.hwnd() != nullptr) pui::InvalidateRect(pane.hwnd(), nullptr, false);
}

// The pointer is borrowed from the view's plot, so fetch it again after anything that rebuilds the
// chart. A non-null result also proves that the view and its plot exist, which callers rely on.
ce::ZRXYPlot* firstSubplot(CDockingContractChartWnd& pane) {
  ce::D2DXYChartView* view = pane.chartView();
  if (view == nullptr || !view->plot || view->plot->subplots.empty()) return nullptr;
  return view->plot->subplots.front().get();
}

// The bar slot of the first sub-plot's visible window under x (slots counted from the data area's
// left edge), so that the slots a pointer crosses add up whatever its speed.
int32_t barSlotAt(const ce::ZRXYPlot& first, float x) {
  const platform::gfx::RectF& r = first.dataRect;
  // Both ends of the visible window are inclusive, hence the + 1.
  const int32_t bars = first.dateAxis ? first.dateAxis->last - first.dateAxis->first + 1 : 0;
  if (bars <= 0 || !(r.right > r.left)) return 0;
  // With a data area from 100 to 600 and 50 bars, x = 350 is slot 25 and x = 95 is slot -1.
  // Rounding down rather than towards zero keeps slots left of the area distinct, so a drag across
  // the edge loses no bar.
  return static_cast<int32_t>(std::floor((x - r.left) / (r.right - r.left) * static_cast<float>(bars)));
}

// Without a value axis every y reads as 0, so the price differences taken by the drags become 0
// too.
double priceAt(const ce::ZRXYPlot& first, float y) {
  return first.valueAxis ? first.valueAxis->pixelToValue(y, first.dataRect, first.valueEdge) : 0.0;
}

// The drag handed to an element: pixel offsets from the press, bars and price since the last move.
ce::ChartElementDrag dragRecord(const ChartPointerState& p, const ce::ZRXYPlot& first, PointF at, int32_t buttons) {
  // The two kinds of offset must not be mixed: pixel offsets are totals since the press, whereas
  // bars and price are steps to be added up. The steps are right only while lastMouse still holds
  // the previous position, so this must run before onChartPointerMove stores the new one.
  ce::ChartElementDrag d;
  d.pressX = static_cast<float>(p.pressPoint.x);
  d.pressY = static_cast<float>(p.pressPoint.y);
  d.buttons = buttons;
  const PointF last = pointOf(p.lastMouse);
  d.barOffset = static_cast<float>(barSlotAt(first, at.x) - barSlotAt(first, last.x));
  d.priceOffset = static_cast<float>(priceAt(first, at.y) - priceAt(first, last.y));
  d.pixelOffsetX = at.x - d.pressX;
  d.pixelOffsetY = at.y - d.pressY;
  d.hitItem = p.hoverIndex;
  return d;
}

void dragElement(ce::ZRXYPlot& first, const char* id, const ce::ChartElementDrag& d) {
  if (ce::IChartElement* e = plotElement(first, id)) e->drag(d);
}

// A divider dragged by dy: the weights follow, kept in the model so the next build keeps them.
void dragDivider(CDockingContractChartWnd& pane, int32_t index, float dy) {
  ce::D2DXYChartView* view = pane.chartView();
  ZRContractStatistics* model = pane.chartModel();
  if (view == nullptr || !view->plot || model == nullptr) return;
  // The lock covers both the move and the copying of weights, since the model's lists are emptied
  // and filled again in between.
  std::lock_guard lock(model->seriesMutex);
  view->plot->moveSubplotDivider(index, dy);
  model->weights.clear();
  model->secondIndicatorWeights.clear();
  for (const auto& sub : view->plot->subplots) {
    // The implied volatility plot is left out of the stored weights. The first plot kept goes only
    // into weights, the later ones into both lists: plots weighing 4, 2 and 1 give {4, 2, 1} and
    // {2, 1}.
    if (!sub || sub->name == kImpliedVolPlot) continue;
    if (!model->weights.empty()) model->secondIndicatorWeights.push_back(sub->weight);
    model->weights.push_back(sub->weight);
  }
  // Moving a divider changes the sub-plots' heights, so their value axes are refreshed once all
  // the weights are settled.
  for (const auto& sub : view->plot->subplots)
    if (sub) view->refreshValueAxis(sub.get());
  pane.markAllLayersDirty();
}

// A spread tier of the shown maker dragged: its price follows the pointer's price (it is submitted
// at the release).
void dragSpreadTier(CDockingContractChartWnd& pane, const ce::ZRXYPlot& first, PointF at) {
  ZRContractStatistics* model = pane.chartModel();
  const tillerbay::ZRAutoTradeData* record = shownAutoTrade(pane);
  ChartPointerState& p = pane.pointer;
  if (model == nullptr || record == nullptr) return;
  // The hovered index is checked twice: here against the tiers the shown record has, capped at
  // kMaxSpreadTiers, and below, under the lock, against the model's own list, which may be
  // shorter.
  const int32_t tiers = std::min(kMaxSpreadTiers, static_cast<int32_t>(spreadTierRows(*record).size()));
  if (p.hoverIndex < 0 || p.hoverIndex >= tiers) return;
  const double delta = priceAt(first, at.y) - priceAt(first, static_cast<float>(p.lastMouse.y));
  {
    std::lock_guard lock(model->seriesMutex);
    if (p.hoverIndex >= static_cast<int32_t>(model->tiers.size())) return;
    // The price moves by the pointer's step rather than jumping to the pointer, so grabbing a tier
    // slightly off its line causes no leap. A step from 101.2 to 101.5 adds 0.3.
    model->tiers[static_cast<size_t>(p.hoverIndex)].price += delta;
  }
  // Set only after a tier's price was really adjusted; the early returns above leave the flag as
  // it was.
  p.levelDragged = true;
  pane.markLayerDirty(2);
}

void applyRightSpaces(CDockingContractChartWnd& pane, RightSpaces s, float scale) {
  ce::D2DXYChartView* view = pane.chartView();
  ZRContractStatistics* model = pane.chartModel();
  if (view == nullptr || !view->plot || model == nullptr) return;
  view->plot->setRightSpaces(static_cast<int32_t>(std::lround(s.first)), static_cast<int32_t>(std::lround(s.second)));
  // The plot works in real pixels, but the model keeps the spaces without the UI scale: 75 pixels
  // at scale 1.5 are stored as 50. A scale of zero or less stores the pixels unchanged instead of
  // dividing.
  const auto stored = [scale](float px) {
    return static_cast<int32_t>(scale > 0 ? std::lround(px / scale) : std::lround(px));
  };
  model->m_right_space1 = stored(s.first);
  model->m_right_space2 = stored(s.second);
  pane.resizeViewToClient();
}

void stretchValueAxis(CDockingContractChartWnd& pane, ce::ZRXYPlot& first, PointF at) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr || !first.valueAxis) return;
  std::lock_guard lock(model->seriesMutex);
  const bool fell = priceAt(first, at.y) < priceAt(first, static_cast<float>(pane.pointer.lastMouse.y));
  // The step is fixed per move message; only the direction of the price under the pointer counts,
  // not the distance. The pointer's prices are read before the zoom changes, because the new range
  // would map the same pixels to other prices.
  model->verticalZoom += fell ? -0.01 : 0.01;
  first.valueAxis->zoom = model->verticalZoom;
  first.valueAxis->autoRange();
  pane.markAllLayersDirty();
}

void scrollByBars(CDockingContractChartWnd& pane, const ce::ZRXYPlot& first, PointF at) {
  ZRContractStatistics* model = pane.chartModel();
  const int32_t bars = barSlotAt(first, at.x) - barSlotAt(first, static_cast<float>(pane.pointer.lastMouse.x));
  // Moves within one bar slot scroll nothing. Since the slots are absolute, a slow drag still
  // scrolls as soon as it crosses a boundary, and slot 25 to 28 gives 3 bars however many messages
  // it took.
  if (model == nullptr || bars == 0) return;
  model->scrollBars(bars);  // takes the series lock itself
  pane.refreshAfterScroll();
}

// Sends one pointer step to whatever the hover kind names. During a press that kind stays frozen,
// so the target cannot change halfway through a drag. Callers must not hold the series lock,
// because several branches take it themselves.
void dragByHover(CDockingContractChartWnd& pane, ce::ZRXYPlot& first, PointF at, bool left, bool middle) {
  ChartPointerState& p = pane.pointer;
  const int32_t buttons = (left ? 0x1 : 0) | (middle ? 0x10 : 0);
  switch (p.hoverKind) {
    // The strategy overlay and the auto-trade line get every move, even with no button down
    // (buttons is then 0), and decide for themselves what to do with it. The other kinds need a
    // button.
    case kHoverStrategyOverlay:
      dragElement(first, "contract-strategy", dragRecord(p, first, at, buttons));
      return;
    case kHoverAutoTradeLine:
      dragElement(first, "contract-autotrade", dragRecord(p, first, at, buttons));
      return;
    case kHoverOverlayShape:
      pane.markLayerDirty(1);
      pane.markLayerDirty(2);
      // Only indices 0 to 99 are passed on as shapes to drag; any other hit just redraws the two
      // layers.
      if ((left || middle) && p.hoverIndex >= 0 && p.hoverIndex <= 99) {
        ZRContractStatistics* model = pane.chartModel();
        if (model == nullptr) return;
        std::lock_guard lock(model->seriesMutex);
        dragElement(first, "overlay-shape", dragRecord(p, first, at, buttons));
      }
      return;
    case kHoverDivider:
      if (left) dragDivider(pane, p.hoverIndex, at.y - static_cast<float>(p.lastMouse.y));
      return;
    case kHoverSpreadTier:
      if (left) dragSpreadTier(pane, first, at);
      return;
    case kHoverRightSpaceEdge:
      // The new spaces are worked out from the plot's current ones and the step since the last
      // move, so a refused step leaves them as they are.
      if (left)
        applyRightSpaces(pane,
                         adjustRightSpaces({first.rightSpaceOuter, first.rightSpaceInner}, p.hoverIndex,
                                           at.x - static_cast<float>(p.lastMouse.x), pane.scaleFactor()),
                         pane.scaleFactor());
      return;
    default:
      break;
  }
  // Reached only when no draggable object is hovered. The axis drags come before panning, and
  // panning needs a press on empty chart with no drawing tool armed or shape under way; otherwise
  // the gesture would both draw and scroll. What remains is plain hovering, which publishes the
  // price under the pointer.
  if (p.valueAxisDrag) {
    if (left) stretchValueAxis(pane, first, at);
  } else if (p.dateAxisDrag) {
    if (left) scrollByBars(pane, first, at);
  } else if (left && p.pressed && p.hoverKind == kHoverNothing && !p.drawingToolArmed && !p.shapeInProgress) {
    scrollByBars(pane, first, at);
  } else {
    publishHoverPrice(pane, at);
    pane.markLayerDirty(2);
  }
}

bool nearToolbar(const ce::D2DXYChartView& view, PointF p) {
  return insideArea(view.toolbarStripRect, p) || insideArea(view.leftToolbarRect, p);
}

// The bound strategy's overlay let go after a left or middle drag: the drag finishes, the ladders
// refresh the strategy's rows and the chart state is kept.
void releaseStrategyOverlay(CDockingContractChartWnd& pane) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  pane.markAllLayersDirty();
  // Strategy id 0 means that none is bound. The ladders are told only when the release reports
  // success, but the chart state is saved either way.
  if (model->strategyId != 0 && ::chart::model::releaseStrategyOverlayById(model->strategyId, model))
    pane.postToDomPanes(kRefreshStrategyRows);
  model->saveChartState();
}

}  // namespace

// A step that would break a limit is refused whole, not clamped. With scale 1 and spaces 60 and
// 80, dragging edge 0 by -20 gives 80 and 60, the sum staying 140. Dragging it by -40 would make
// the first space 100, past the limit of 140 - 50 = 90, so nothing changes.
RightSpaces adjustRightSpaces(RightSpaces s, int32_t edge, float dx, float scale) {
  const float minimum = std::round(kMinimumRightSpace * scale);
  if (edge == 0) {
    const float first = s.first - dx;
    // A second space of 0 means there is none to trade width with, so only the minimum for the
    // first applies.
    if (s.second != 0) {
      if (first > minimum && first < s.first + s.second - minimum) {
        s.second += dx;
        s.first = first;
      }
    } else if (first > minimum) {
      s.first = first;
    }
  } else if (edge == 1) {
    const float second = s.second - dx;
    if (second > minimum) s.second = second;
  }
  return s;
}

// With a threshold of 500, going from 480 to 520 or from 520 to 480 counts as crossing, but 520 to
// 500 does not, because downwards the count has to end below the threshold.
bool barCountCrossed(int32_t before, int32_t after, int32_t threshold) {
  return (before < threshold && after >= threshold) || (before > threshold && after < threshold);
}

bool mainRendererWantsLine(int32_t chartRenderType, int32_t periodType, int32_t barCount, int32_t threshold) {
  if (chartRenderType == 1) return true;
  if (chartRenderType != 0) return false;
  // The comparison is strict: with a threshold of 500, 501 bars ask for a line and 500 do not.
  return periodType < 11 && barCount > (threshold < 0 ? 500 : threshold);
}

void followBarCountForm(CDockingContractChartWnd& pane, int32_t before, int32_t after) {
  ZRContractStatistics* model = pane.chartModel();
  ce::D2DXYChartView* view = pane.chartView();
  ce::ZRXYPlot* first = firstSubplot(pane);
  const int32_t threshold = appSettings().klineLengthToConvertToLine;
  if (model == nullptr || first == nullptr || !barCountCrossed(before, after, threshold)) return;
  // Type 2 has no pair of renderers to exchange here, so the whole chart is built again and the
  // rest is skipped.
  if (model->chartRenderType == 2) {
    view->buildChart();
    pane.markAllLayersDirty();
    return;
  }
  if (!first->alternateRenderer || first->renderers.empty() || !first->renderers.front()) return;
  const bool wantLine = mainRendererWantsLine(model->chartRenderType, model->periodType, after, threshold);
  // The present form is read from the renderer itself, not from a flag, so repeated calls cannot
  // swap it the wrong way. A chart of type 1 that already shows its line therefore stays untouched
  // at any bar count.
  const bool isLine = dynamic_cast<const ce::ZRXYLineRenderer*>(first->renderers.front().get()) != nullptr;
  if (wantLine == isLine) return;
  // The swap keeps the outgoing renderer as the alternate, ready for the way back, so neither form
  // is created anew. The incoming one has to be shown and prepared again, since it was not the one
  // drawing the bars until now.
  std::swap(first->renderers.front(), first->alternateRenderer);
  first->renderers.front()->hidden = false;
  first->renderers.front()->needsPrepare = true;
  if (first->valueAxis) first->valueAxis->autoRange();
  if (model->showUnderlyingLine) {
    view->addUnderlyingLine(false);
    view->addUnderlyingLine(true);
  }
}

void keepAutoTradePriceAtWheelStart(CDockingContractChartWnd& pane) {
  ZRContractStatistics* model = pane.chartModel();
  const ce::ZRXYPlot* first = firstSubplot(pane);
  // An anchor price of 0 counts as no price, and then the gesture holds nothing.
  if (model == nullptr || first == nullptr || !first->valueAxis || shownAutoTrade(pane) == nullptr ||
      model->panelAnchorPrice == 0)
    return;
  // Use the same rectangle and edge here as in holdAutoTradePriceAfterZoom. Otherwise the price
  // would shift even when the zoom changed nothing.
  pane.wheelAlgoPriceY = first->valueAxis->valueToPixel(model->panelAnchorPrice, first->innerRect, first->valueEdge);
  pane.wheelKeepsAlgoPrice = true;
}

void holdAutoTradePriceAfterZoom(CDockingContractChartWnd& pane) {
  ZRContractStatistics* model = pane.chartModel();
  const ce::ZRXYPlot* first = firstSubplot(pane);
  if (!pane.wheelKeepsAlgoPrice || model == nullptr || first == nullptr || !first->valueAxis) return;
  // If the line sat at y = 240 for a price of 100 and the zoomed axis reads 101.5 there, the
  // anchor becomes 101.5 and the line stays still on screen.
  const double price = first->valueAxis->pixelToValue(pane.wheelAlgoPriceY, first->innerRect, first->valueEdge);
  // An axis without a usable range can give infinity or NaN; the old price is then kept.
  if (std::isfinite(price)) model->panelAnchorPrice = price;
  model->panelDragging = true;
  model->panelDragY = pane.wheelAlgoPriceY;
}

// Handles one move in a fixed order: button state, mouse position for view and model, hover, drag,
// then lastMouse and painting. While a shape is being placed, the shape follows the pointer and
// both hover search and drags are skipped.
void onChartPointerMove(CDockingContractChartWnd& pane, pui::POINT at, pui::WPARAM keys) {
  ce::D2DXYChartView* view = pane.chartView();
  if (view == nullptr || view->building || at.y < 0) return;
  ChartPointerState& p = pane.pointer;
  const bool middle = (keys & pui::MK_MBUTTON) != 0;
  bool left = (keys & pui::MK_LBUTTON) != 0;
  // The key flags of the move are the authority here: if neither button is down the press is over,
  // even if its release never reached the pane.
  if (!left && !middle) p.pressed = false;
  if (left && !p.pressed) left = false;  // a drag that did not start on the chart moves nothing
  const PointF pt = pointOf(at);
  ZRContractStatistics* model = pane.chartModel();
  view->mouseX = at.x;
  view->mouseY = at.y;
  if (model != nullptr) {
    model->hasMousePosition = true;
    model->mouseX = at.x;
    model->mouseY = at.y;
  }
  if (view->plot) {
    view->plot->setMousePosition(at.x, at.y);
    view->plot->setMouse(true, pt.x, pt.y);
    view->plot->setCrosshairPoint(pt, pt);
  }
  pane.markLayerDirty(2);
  if (p.shapeInProgress) {
    followShapeInProgress(pane, pt);
  } else if (ce::ZRXYPlot* first = firstSubplot(pane)) {
    // Hover is searched only between presses. A drag thus keeps its target when the pointer runs
    // ahead of it or passes over something else.
    if (!p.pressed && !pane.settingContract()) {
      const ChartHover hover = findChartHover(pane, pt);
      p.hoverKind = hover.kind;
      p.hoverIndex = hover.index;
      p.hoverTriggerLineIndex = hover.triggerLine;
      if (model != nullptr && model->selectedTier != hover.tier) {
        model->selectedTier = hover.tier;
        pane.markLayerDirty(2);
      }
    }
    dragByHover(pane, *first, pt, left, middle);
    if (first->crosshairVisible) pane.markLayerDirty(2);
    // The previous position is tested as well, so the toolbar layer is also redrawn on the move
    // that leaves the toolbar, which clears its highlight.
    if (nearToolbar(*view, pt) || nearToolbar(*view, pointOf(p.lastMouse))) pane.markLayerDirty(0);
  }
  // Must come after the drags above, which measure their steps from the old position; stored
  // earlier, every step would be zero.
  p.lastMouse = at;
  const uint64_t now = static_cast<uint64_t>(platform::os::steadyMs());
  // After a paint that started at 1000 ms, a move at 1020 only marks the pane dirty and one at
  // 1030 repaints at once. This bounds the cost of a fast stream of moves while the drag still
  // looks continuous.
  if (now - p.lastPaintTick >= kSynchronousRepaintMs && pane.hwnd() != nullptr) {
    pane.repaintChangedLayers(true);
  } else {
    pane.setDirty();
  }
}

// Clears the hover and axis drags and marks the mouse position as absent with -1. The pressed flag
// is kept; the next move settles it from its button flags.
void onChartPointerLeave(CDockingContractChartWnd& pane) {
  ChartPointerState& p = pane.pointer;
  p.valueAxisDrag = p.dateAxisDrag = false;
  p.hoverKind = kHoverNothing;
  p.hoverTriggerLineIndex = -1;
  if (ZRContractStatistics* model = pane.chartModel()) model->hasMousePosition = false;
  if (ce::D2DXYChartView* view = pane.chartView()) {
    view->mouseX = -1;
    if (view->plot) {
      view->plot->setMouse(false, -1, -1);
      view->plot->setCrosshairPoint(PointF{-1, -1}, PointF{-1, -1});
    }
  }
  pane.markAllLayersDirty();
  invalidate(pane);
}

void onChartDoubleClick(CDockingContractChartWnd& pane, pui::POINT at) {
  ce::D2DXYChartView* view = pane.chartView();
  ZRContractStatistics* model = pane.chartModel();
  ce::ZRXYPlot* first = firstSubplot(pane);
  // A first sub-plot implies a view with a plot, so the code below uses both without testing them
  // again.
  if (at.y < 0 || first == nullptr || model == nullptr) return;
  pane.markAllLayersDirty();
  const PointF pt = pointOf(at);
  if (insideArea(valueAxisArea(*first), pt)) {
    std::lock_guard lock(model->seriesMutex);
    // Discards whatever stretchValueAxis has added up. Model and axis are set together under the
    // lock so that they agree on the zoom.
    model->verticalZoom = -0.1;
    if (first->valueAxis) {
      first->valueAxis->zoom = model->verticalZoom;
      view->refreshValueAxis(first);
    }
  } else if (insideArea(first->dataRect, pt)) {
    // The hit is searched afresh because the release of the first click has already reset the
    // stored hover kind to nothing.
    const ChartHover hover = findChartHover(pane, pt);
    if (hover.kind == kHoverOverlayShape) {
      openOverlayShapeProperties(pane, hover.index);
    } else if (hover.kind != kHoverSpreadTier) {  // a tier opens the spread-tier editor of its own
      model->crosshairVisible = !model->crosshairVisible;
      view->plot->setCrosshairVisible(model->crosshairVisible);
      pane.pointer.eraserMode = false;
    }
  }
  invalidate(pane);
}

void onChartMiddlePress(CDockingContractChartWnd& pane, pui::POINT at) {
  pane.endWheelGesture();
  ChartPointerState& p = pane.pointer;
  // A middle press starts a drag only over the strategy overlay; elsewhere it merely ends the
  // wheel gesture.
  if (p.hoverKind != kHoverStrategyOverlay) return;
  p.pressed = true;
  p.lastMouse = p.pressPoint = at;
}

void onChartMiddleRelease(CDockingContractChartWnd& pane) {
  ChartPointerState& p = pane.pointer;
  if (p.hoverKind == kHoverStrategyOverlay) {
    releaseStrategyOverlay(pane);
    p.hoverKind = kHoverNothing;
  }
  p.pressed = false;
}

void onChartLeftRelease(CDockingContractChartWnd& pane) {
  ChartPointerState& p = pane.pointer;
  pane.markAllLayersDirty();
  // The hover kind tells what was being dragged, so finishing and saving come before the reset
  // further down.
  if (p.hoverKind == kHoverStrategyOverlay) {
    releaseStrategyOverlay(pane);
  } else if (p.hoverKind == kHoverOverlayShape) {
    if (ZRContractStatistics* model = pane.chartModel()) {
      std::lock_guard lock(model->seriesMutex);
      model->saveOverlays();
    }
  }
  p.hoverKind = kHoverNothing;
  p.hoverTriggerLineIndex = -1;
  p.valueAxisDrag = p.dateAxisDrag = false;
  p.pressed = false;
}

// Unlike the left release, this does not finish a strategy overlay drag; it saves the chart state
// only when a drawn shape was hovered. The selected trigger line stays set, as a menu command may
// still arrive for it.
void onChartRightRelease(CDockingContractChartWnd& pane) {
  ChartPointerState& p = pane.pointer;
  p.pressed = false;
  pane.markAllLayersDirty();
  if (p.hoverKind == kHoverOverlayShape) {
    if (ZRContractStatistics* model = pane.chartModel()) model->saveChartState();
    pane.markLayerDirty(1);
    pane.markLayerDirty(2);
  }
  p.hoverKind = kHoverNothing;
  p.valueAxisDrag = p.dateAxisDrag = false;
}

bool onChartRightPressOnNameOrStrategy(CDockingContractChartWnd& pane, pui::POINT at) {
  ce::D2DXYChartView* view = pane.chartView();
  ZRContractStatistics* model = pane.chartModel();
  ChartPointerState& p = pane.pointer;
  if (view == nullptr) return false;
  const PointF pt = pointOf(at);
  // The first toolbar rectangle is the contract name. It is tested before the overlay and counts
  // as handled even when no picker is installed.
  if (!view->toolbarItemRects.empty() && insideArea(view->toolbarItemRects.front(), pt)) {
    p.pressed = true;
    p.lastMouse = at;
    pane.markAllLayersDirty();
    pane.bumpStateRevision();
    if (const auto& open = chartPaneHost().openContractPicker) {
      // The pick can arrive after the pane is gone, so the callback keeps a PaneRef and resolves
      // it at that time. A captured pane reference could dangle by then. An empty pick or a pane
      // that no longer resolves is ignored.
      const ui::docking::PaneRef ref = pane.getPaneRef();
      open(&pane, [ref](std::unique_ptr<tillerbay::ZRContract> picked) {
        auto* chart = dynamic_cast<CDockingContractChartWnd*>(ref.resolve());
        if (chart != nullptr && picked) chart->broadcastLinkContext(*picked);
      });
    }
    invalidate(pane);
    return true;
  }
  // Relies on the hover kind found by the last move; no new hit test is made for the press.
  if (p.hoverKind != kHoverStrategyOverlay || model == nullptr || !view->plot) return false;
  p.pressed = true;
  p.lastMouse = at;
  pane.markAllLayersDirty();
  // Copied from the hover because the right release posts no index of its own and the hover
  // changes with later moves, while the menu's command is handled later.
  p.selectedTriggerLineIndex = p.hoverTriggerLineIndex;
  pui::POINT screen = at;
  pui::ClientToScreen(pane.hwnd(), &screen);
  // DragDetect expects screen coordinates. If the press becomes a drag, no menu opens, but the
  // press is still reported as handled.
  if (!pui::DragDetect(pane.hwnd(), screen)) {
    FutureStrategy copy;
    int32_t hitCode = 0;
    const bool found = applyStrategyOverlayPress(model->strategyId, [&](FutureStrategy& s, ClientStrategyAnnex& annex) {
      // The menu works on a copy, so it can stay open without the callback's access to the live
      // strategy being held. If no strategy is found, no menu appears.
      copy = s;
      hitCode = annex.overlay.hitCode;
    });
    if (found) {
      const int32_t chosen = ::chart::model::showStrategyContextMenu(copy, hitCode, p.selectedTriggerLineIndex, pane.hwnd());
      // The command is posted, not sent, so it runs after this handler has returned. A choice of 0
      // means the menu was dismissed.
      if (chosen != 0) pui::PostMessage(pane.hwnd(), pui::WM_COMMAND, static_cast<pui::WPARAM>(chosen), 0);
    }
  }
  invalidate(pane);
  return true;
}

}  // namespace panes::chart
