/*
 * Turns a left press on the chart into one action. onChartLeftPress first settles what is hovered,
 * hands a snapshot of the pointer's modes to hitTestChartPress, which only reads rectangles and
 * returns the first match, and then switches on the target. Menus and pickers answer through
 * callbacks that hold a PaneRef and look the pane up again when the pick arrives. The actions that
 * change bars, studies or sub-plots do so under the model's seriesMutex; repaints and downloads
 * are requested after it is released.
 */
#include "panes/chart/chart_toolbar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/ui_scale.h"
#include "chart/engine/plot/legend_painter.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/period_name.h"
#include "panes/chart/chart_drawing_tools.h"
#include "panes/chart/chart_hover.h"
#include "panes/chart/chart_indicator_menu.h"
#include "panes/chart/chart_pane_host.h"
#include "panes/chart/chart_strategy_access.h"
#include "panes/chart/chart_study_buttons.h"
#include "panes/chart/chart_autotrade_panel.h"
#include "panes/chart/chart_commands.h"
#include "panes/chart/chart_tool_tips.h"
#include "panes/chart/chart_trading.h"
#include "panes/chart/chart_underlying_download.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/paint.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/formula_select_wnd.h"
#include "ui/controls/popups/num_select_popup.h"
#include "ui/controls/popups/period_select_wnd.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/link_groups.h"

namespace panes::chart {

namespace gfx = platform::gfx;
namespace pui = platform::ui;
namespace uc = ui::controls;
using ::chart::engine::D2DXYChartView;
using ::chart::engine::ZRXYPlot;
using ::chart::model::ZRContractStatistics;

namespace {

// The same pane type that kAnnounceMultiLegs addresses.
constexpr int32_t kMultiLegPropertyPaneType = 20;
// The menu id is this base plus the render type, so a pick of 102 means type 2.
constexpr int32_t kChartTypeItemBase = 100;
constexpr int32_t kNewStrategyItem = 1, kNewAutoTradeItem = 2;
constexpr int32_t kRenkoStepLargest = 100;

// Unlike insideArea, the right and bottom edges count as inside. On an edge shared by two buttons
// both match, and the order of the tests in hitTestChartPress decides. An empty rectangle never
// matches.
bool inside(const gfx::RectF& r, gfx::PointF p) {
  return r.right > r.left && r.bottom > r.top && p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

gfx::RectF rectOf(const int32_t r[4]) {
  return gfx::RectF{static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]),
                    static_cast<float>(r[3])};
}

// The pane a callback kept, while it still exists in the state it was in.
CDockingContractChartWnd* resolveChart(const ui::docking::PaneRef& ref) {
  // The cast of a null pointer is null, so callers need one test for a pane that is gone and for
  // one of another class.
  return dynamic_cast<CDockingContractChartWnd*>(ref.resolve());
}

pui::POINT toScreen(const CDockingContractChartWnd& pane, float x, float y) {
  // Rounded to the nearest pixel in client coordinates, then converted in place; the popups are
  // positioned on the screen.
  pui::POINT p{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
  pui::ClientToScreen(pane.hwnd(), &p);
  return p;
}

std::vector<uc::CPopupMenuWndItem> menuItems(const std::vector<ChartMenuEntry>& entries) {
  std::vector<uc::CPopupMenuWndItem> items;
  items.reserve(entries.size());
  for (const ChartMenuEntry& e : entries) items.emplace_back(e.id, e.text.c_str(), e.ticked);
  return items;
}

void invalidate(CDockingContractChartWnd& pane) {
  if (pane.hwnd() != nullptr) pui::InvalidateRect(pane.hwnd(), nullptr, false);
}

void toggleMagnet(CDockingContractChartWnd& pane) {
  // The magnet lives in the view alone: neither the model nor the saved chart state is touched.
  if (D2DXYChartView* view = pane.chartView()) view->magnetOn = !view->magnetOn;
}

// The left drawing column's buttons; 8 to 11 need a model.
void pressToolColumn(CDockingContractChartWnd& pane, int32_t index, const gfx::RectF& button) {
  ZRContractStatistics* model = pane.chartModel();
  ChartPointerState& pointer = pane.pointer;
  // The first eight buttons only open a menu, 2 pixels right of the button, so they return without
  // marking the layers dirty.
  if (index < 8) {
    showToolGroupMenu(pane, index, toScreen(pane, button.right + 2, button.top));
    return;
  }
  if (model == nullptr) return;
  switch (index) {
    case 8:
      toggleMagnet(pane);
      break;
    case 9: {
      std::lock_guard lock(model->seriesMutex);
      model->overlaysLocked = !model->overlaysLocked;
      // The overlay list has its own flag, which must follow the model's or the lock would not
      // reach selection.
      model->overlayList.unselectable = model->overlaysLocked;
      // A drawing that was hovered when the lock came on is dropped from the pointer, so that the
      // press state does not keep a shape that can no longer be selected.
      if (model->overlaysLocked && pointer.hoverKind == kHoverOverlayShape) pointer.hoverKind = pointer.hoverIndex = -1;
      break;
    }
    case 10: {
      std::lock_guard lock(model->seriesMutex);
      model->overlaysHidden = !model->overlaysHidden;
      // As with the lock, the list's flag is set from the model's new value rather than flipped by
      // itself, so the two cannot drift apart.
      model->overlayList.hideAll = model->overlaysHidden;
      break;
    }
    default:
      // Index 11, since the hit test stops the column at twelve buttons.
      askToDeleteAllDrawings(pane);
      return;
  }
  pane.markAllLayersDirty();
}

void showAverageLegendMenu(CDockingContractChartWnd& pane, bool kama, const gfx::RectF& legend) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  const std::vector<ChartMenuEntry> entries = kama ? kamaLegendMenu(model->kamaN, model->kamaPower) : emaLegendMenu(model->emaN);
  const ui::docking::PaneRef ref = pane.getPaneRef();
  // The menu may outlive the pane or its model, so the callback keeps just the reference and the
  // kind of average, and fetches the model afresh.
  uc::CPopupMenuWnd::show(toScreen(pane, legend.left, legend.bottom), menuItems(entries), [ref, kama](int id, char*) {
    CDockingContractChartWnd* chart = resolveChart(ref);
    if (chart == nullptr || chart->chartModel() == nullptr) return;
    applyAverageLegendPick(*chart->chartModel(), kama, id);
    chart->markAllLayersDirty();
    invalidate(*chart);
  });
}

// The names of the price plot's legend rows and the further sub-plots' indicators.
const std::string* secondaryName(const ZRContractStatistics* model, int32_t subplot) {
  // Sub-plot 0 is the price plot and has no entry here, so sub-plot 2 reads
  // secondaryIndicatorNames[1]. The result points into the model's vector: copy the name before an
  // edit that changes the list.
  if (model == nullptr || subplot < 1 || subplot > static_cast<int32_t>(model->secondaryIndicatorNames.size()))
    return nullptr;
  return &model->secondaryIndicatorNames[static_cast<size_t>(subplot - 1)];
}

// The title strip of a sub-plot, `textHeight` (the chart's text height, asked once per press) plus 4
// pixels high.
gfx::RectF innerTitleRect(const ZRXYPlot& sub, float textHeight) {
  const gfx::RectF& a = sub.innerRect;
  // titleBox[0] serves as the strip's right end; when it is not right of the inner rectangle there
  // is no strip, and the empty result is never hit. With left 50, top 300, an end of 170 and a
  // text height of 14 the strip is 50, 300 to 170, 318.
  if (sub.titleBox[0] <= a.left) return {};
  return {a.left, a.top, sub.titleBox[0], a.top + textHeight + 4};
}

}  // namespace

// --- the hit test ---

ChartPress hitTestChartPress(const D2DXYChartView& view, const ZRContractStatistics* model, const ChartPressContext& context,
                             gfx::PointF p) {
  ChartPress press;
  // Moves the whole record out, so press.name has to be filled in before this is called, not
  // after.
  const auto hit = [&press](ChartPressTarget target, int32_t index, const gfx::RectF& rect) {
    press.target = target;
    press.index = index;
    press.rect = rect;
    return std::move(press);  // every caller returns at once
  };
  // The tool buttons come before the drawing modes, so another tool can be chosen while one is
  // armed or a shape is half drawn.
  for (size_t i = 0; i < view.extraToolRects.size(); ++i)
    if (inside(view.extraToolRects[i], p)) return hit(ChartPressTarget::FavouriteTool, static_cast<int32_t>(i), view.extraToolRects[i]);
  if (view.showLeftToolBar)
    for (size_t i = 0; i < view.toolRects.size() && i < 12; ++i)
      if (inside(view.toolRects[i], p)) return hit(ChartPressTarget::ToolColumn, static_cast<int32_t>(i), view.toolRects[i]);
  // From here an active mode takes the press wherever it falls, toolbar included. The eraser
  // outranks a shape in progress, and that outranks an armed tool.
  if (context.eraserMode) return hit(ChartPressTarget::Eraser, -1, {});
  if (context.shapeInProgress) return hit(ChartPressTarget::ShapeInProgress, -1, {});
  if (context.drawingToolArmed) return hit(ChartPressTarget::ArmedTool, -1, {});

  const std::vector<gfx::RectF>& items = view.toolbarItemRects;
  // A missing toolbar entry becomes an empty rectangle, so the tests below need no check of the
  // list's length.
  const auto item = [&items](size_t i) { return i < items.size() ? items[i] : gfx::RectF{}; };
  const ZRXYPlot* first = view.plot && !view.plot->subplots.empty() ? view.plot->subplots.front().get() : nullptr;
  // Without a price plot only the toolbar can answer, and only its contract, link and period
  // buttons lead anywhere.
  if (first == nullptr) {
    if (inside(view.toolbarRect, p)) {
      if (inside(item(0), p)) return hit(ChartPressTarget::ContractName, 0, item(0));
      if (inside(view.linkButtonRect, p)) return hit(ChartPressTarget::LinkGroup, -1, view.linkButtonRect);
      // A period of fewer than two bars draws no plot: its button still leads to another period.
      if (inside(item(1), p)) return hit(ChartPressTarget::Period, 1, item(1));
      return hit(ChartPressTarget::Toolbar, -1, view.toolbarRect);
    }
    return press;
  }

  // While a draggable strategy label is hovered the legend icons are passed over, so a press where
  // both lie reaches the label further down. A label that cannot be dragged leaves the icons
  // usable.
  if (!(context.hoverKind == 0 && context.strategyOverlayDraggable)) {
    for (const ::chart::engine::IndicatorRow& row : first->indicatorRows) {
      for (int k = 0; k < 4; ++k) {
        const gfx::RectF icon = rectOf(row.icons[k]);
        if (!inside(icon, p)) continue;
        static constexpr ChartPressTarget kIcons[4] = {ChartPressTarget::LegendHide, ChartPressTarget::LegendSettings,
                                                       ChartPressTarget::LegendMore, ChartPressTarget::LegendDelete};
        // Legend actions find their indicator by this name; the row's position is not passed on.
        press.name = row.name;
        return hit(kIcons[k], -1, icon);
      }
    }
  }
  const auto& subs = view.plot->subplots;
  // The height is needed only for the titles of further sub-plots, so a chart with the price plot
  // alone does not ask for it.
  const float textHeight = subs.size() > 1 ? static_cast<float>(::chart::engine::chartTextHeight()) : 0.0f;
  for (size_t k = 1; k < subs.size(); ++k) {
    if (!subs[k]) continue;
    const gfx::RectF title = innerTitleRect(*subs[k], textHeight);
    if (!inside(title, p)) continue;
    // A sub-plot beyond the model's list of names is still hit, with the name left empty.
    if (const std::string* name = secondaryName(model, static_cast<int32_t>(k))) press.name = *name;
    return hit(ChartPressTarget::SubplotTitle, static_cast<int32_t>(k), title);
  }
  // These two go by the hover the caller settled, not by a rectangle, so they win over each button
  // tested below, and their rectangle stays empty.
  if (context.hoverKind == 2) return hit(ChartPressTarget::AutoTradeLine, -1, {});
  if (context.hoverKind == 0) return hit(ChartPressTarget::StrategyOverlay, -1, {});

  // Pointers to the plot's own rectangles, tested in this order; a button whose rectangle is empty
  // falls through.
  const std::pair<ChartPressTarget, const gfx::RectF*> buttons[] = {
      {ChartPressTarget::UnderlyingLine, &first->underlyingButtonRect},
      {ChartPressTarget::ImpliedVolatility, &first->ivButtonRect},
      {ChartPressTarget::FenxinStudy, &first->fenxinButtonRect},
      {ChartPressTarget::LineBreakStudy, &first->lineBreakButtonRect},
      {ChartPressTarget::TrendChannelStudy, &first->trendChannelButtonRect},
      {ChartPressTarget::RenkoOriginBars, &first->renkoCandleButtonRect},
      {ChartPressTarget::RenkoSizeUp, &first->renkoPlusButtonRect},
      {ChartPressTarget::RenkoSizeDown, &first->renkoMinusButtonRect},
      {ChartPressTarget::RenkoStep, &first->renkoValueRect},
      {ChartPressTarget::DomColumnToggle, &first->domToggleRect},
  };
  for (const auto& [target, rect] : buttons)
    if (inside(*rect, p)) return hit(target, -1, *rect);
  if (const gfx::RectF latest = rectOf(first->endMarkerRect); inside(latest, p))
    return hit(ChartPressTarget::LatestBar, -1, latest);

  if (inside(view.toolbarRect, p)) {
    if (inside(item(0), p)) return hit(ChartPressTarget::ContractName, 0, item(0));
    // Tested ahead of items 1 to 6, so the link button wins if it overlaps one of them.
    if (inside(view.linkButtonRect, p)) return hit(ChartPressTarget::LinkGroup, -1, view.linkButtonRect);
    static constexpr ChartPressTarget kItems[7] = {
        ChartPressTarget::ContractName,   ChartPressTarget::Period,      ChartPressTarget::ChartType,
        ChartPressTarget::Indicators,     ChartPressTarget::DrawingToolbar, ChartPressTarget::Combination,
        ChartPressTarget::New};
    // Starts at 1 because the contract name was tested above; the table keeps its first entry so
    // that its index equals the item's.
    for (size_t i = 1; i < 7; ++i)
      if (inside(item(i), p)) return hit(kItems[i], static_cast<int32_t>(i), item(i));
    // A press between the buttons still belongs to the toolbar and does not reach the areas tested
    // after it.
    return hit(ChartPressTarget::Toolbar, -1, view.toolbarRect);
  }
  // The column's controls come before the value axis, so a control lying over the axis gets the
  // press.
  if (inside(first->domCloseButtonRect, p)) return hit(ChartPressTarget::DomHide, -1, first->domCloseButtonRect);
  if (inside(first->domMinVolumeRect, p)) return hit(ChartPressTarget::DomMinVolume, -1, first->domMinVolumeRect);
  if (inside(first->domKamaButtonRect, p)) return hit(ChartPressTarget::KamaLegend, -1, first->domKamaButtonRect);
  if (inside(first->domEmaButtonRect, p)) return hit(ChartPressTarget::EmaLegend, -1, first->domEmaButtonRect);
  if (const gfx::RectF axis = valueAxisArea(*first); inside(axis, p)) return hit(ChartPressTarget::ValueAxis, -1, axis);
  // The date axis is taken from the last sub-plot, while the value axis above is that of the price
  // plot.
  if (subs.back()) {
    if (const gfx::RectF axis = dateAxisArea(*subs.back()); inside(axis, p)) return hit(ChartPressTarget::DateAxis, -1, axis);
  }
  for (size_t k = 1; k < subs.size(); ++k) {
    if (!subs[k]) continue;
    // A close button has no target of its own: it is reported as Elsewhere with the sub-plot's
    // index, which is at least 1, and onChartLeftPress removes that sub-plot.
    const gfx::RectF close = rectOf(subs[k]->closeButtonRect);
    if (inside(close, p)) return hit(ChartPressTarget::Elsewhere, static_cast<int32_t>(k), close);
  }
  return press;
}

// --- the menus ---

std::vector<ChartMenuEntry> kamaLegendMenu(int32_t kamaN, double kamaPower) {
  // One id carries two choices: below 1000 it is a length, with 0 for off, and from 1000 on an
  // exponent. The separator's -1 is refused by applyAverageLegendPick.
  std::vector<ChartMenuEntry> items;
  for (int32_t n : {10, 20, 30, 60, 90, 120, 180, 240, 300, 360}) items.push_back({n, std::to_string(n), n == kamaN});
  items.push_back({0, utf8ToAcp("关闭"), kamaN == 0});
  items.push_back({-1, "-", false});
  for (double e : {2.0, 2.5, 3.0, 4.0}) {
    char text[32];
    std::snprintf(text, sizeof text, "%s %g", utf8ToAcp("指数"), e);
    // The exponent 2.5 becomes id 1025. The tick compares doubles exactly, which works because
    // these four values are exact in binary and the pick divides back to the same ones.
    items.push_back({1000 + static_cast<int32_t>(std::lround(e * 10)), text, e == kamaPower});
  }
  return items;
}

std::vector<ChartMenuEntry> emaLegendMenu(int32_t emaN) {
  std::vector<ChartMenuEntry> items;
  // The ids are plain lengths here, with 0 for off; no exponent range exists.
  for (int32_t n : {60, 90, 120, 180, 240, 300, 360, 480}) items.push_back({n, std::to_string(n), n == emaN});
  items.push_back({0, utf8ToAcp("关闭"), emaN == 0});
  return items;
}

void applyAverageLegendPick(ZRContractStatistics& model, bool kama, int32_t id) {
  if (id < 0) return;
  {
    std::lock_guard lock(model.seriesMutex);
    // For the KAMA, 1025 sets the power to 2.5 and leaves the length, while 120 sets the length
    // and leaves the power. Without the kama flag an id is taken as the EMA length whatever its
    // size.
    if (kama && id >= 1000)
      model.kamaPower = (id - 1000) / 10.0;
    else if (kama)
      model.kamaN = id;
    else
      model.emaN = id;
  }
  model.saveChartState();
}

std::vector<ChartMenuEntry> minVolumeMenu(int32_t current) {
  std::vector<ChartMenuEntry> items;
  // A current value outside this list leaves the menu without a tick.
  for (int32_t n : {1, 2, 3, 5, 10, 20, 30, 50, 100, 1000, 10000}) items.push_back({n, std::to_string(n), n == current});
  return items;
}

// --- the dispatch ---

void onChartLeftPress(CDockingContractChartWnd& pane, pui::POINT point) {
  // Runs ahead of the checks, so a wheel gesture is ended even when there is no view.
  pane.endWheelGesture();
  D2DXYChartView* view = pane.chartView();
  if (view == nullptr) return;
  ZRContractStatistics* model = pane.chartModel();
  ChartPointerState& pointer = pane.pointer;
  // Marked up front, so a case that only changes state needs no marking of its own before the
  // repaint at the end.
  pane.markAllLayersDirty();
  // The press counts as a possible pan until a case below clears the flag; the drawing tools do
  // so.
  pointer.pressed = true;
  pointer.lastMouse = point;
  ChartPressContext context;
  context.eraserMode = pointer.eraserMode;
  context.shapeInProgress = pointer.shapeInProgress;
  context.drawingToolArmed = pointer.drawingToolArmed;
  // The auto-trade's panel or the bound strategy's overlay under the press, found here while the
  // pointer's hover does not.
  if (pointer.hoverKind == kHoverNothing && autoTradePanelUnder(pane, point)) pointer.hoverKind = kHoverAutoTradeLine;
  if (pointer.hoverKind == kHoverNothing && model != nullptr &&
      strategyOverlayUnder(pane, gfx::PointF{static_cast<float>(point.x), static_cast<float>(point.y)}))
    pointer.hoverKind = kHoverStrategyOverlay;
  // A drawing under the press is dragged by it, also where the last pointer move found nothing (a
  // box's edges are only a few pixels wide).
  if (pointer.hoverKind == kHoverNothing && !pointer.shapeInProgress && !pointer.drawingToolArmed) {
    // A negative answer means no shape. Kind and index are set together, as the index says which
    // drawing is meant. The search is left out while a shape is being placed, because that press
    // belongs to the new shape.
    if (const int32_t shape = overlayShapeUnder(pane, gfx::PointF{static_cast<float>(point.x), static_cast<float>(point.y)});
        shape >= 0) {
      pointer.hoverKind = kHoverOverlayShape;
      pointer.hoverIndex = shape;
    }
  }
  // Copied only after the searches, so the hit test sees what they found.
  context.hoverKind = pointer.hoverKind;
  // Asked only for a hovered overlay, as it takes the strategy map's guard. An id the map does not
  // hold gives false, which keeps the legend icons reachable.
  if (pointer.hoverKind == 0 && model != nullptr) context.strategyOverlayDraggable = isStrategyOverlayDraggable(model->strategyId);
  const gfx::PointF at{static_cast<float>(point.x), static_cast<float>(point.y)};
  const ChartPress press = hitTestChartPress(*view, model, context, at);
  // Noted before the switch, since an action may rebuild or shrink the plot.
  const bool noSubplot = !view->plot || view->plot->subplots.empty();

  switch (press.target) {
    case ChartPressTarget::FavouriteTool:
      pointer.pressed = false;  // never the start of a pan
      armFavouriteTool(pane, press.index);
      break;
    case ChartPressTarget::ToolColumn:
      pointer.pressed = false;
      pressToolColumn(pane, press.index, press.rect);
      break;
    case ChartPressTarget::Eraser:
      pointer.pressed = false;
      eraseShapeAt(pane, at);
      break;
    case ChartPressTarget::ShapeInProgress:
      pointer.pressed = false;
      placeShapePoint(pane, at);
      break;
    case ChartPressTarget::ArmedTool:
      pointer.pressed = false;
      startShapeAt(pane, at);
      pane.markLayerDirty(1);
      pane.markLayerDirty(2);
      break;
    case ChartPressTarget::ContractName:
      // The host may not have supplied this hook, in which case the press does nothing. The owner
      // window and the account are passed as null when they are not available.
      if (const auto& open = chartPaneHost().showContractSelectPane) {
        const tillerbay::ZRContract* c = pane.contract();
        open(ui::docking::paneBaseServices().mainFrameWindow ? ui::docking::paneBaseServices().mainFrameWindow() : nullptr,
             pane.linkGroup(), c != nullptr ? c->accountId : nullptr);
      }
      break;
    case ChartPressTarget::LinkGroup:
      showLinkMenu(pane);
      break;
    case ChartPressTarget::LegendHide:
      toggleIndicatorHidden(pane, press.name);
      break;
    case ChartPressTarget::LegendSettings:
      openFormulaSettings(pane, press.name, 0);
      break;
    // A price plot legend row and a further sub-plot's title share one menu; it is anchored at
    // whichever rectangle was hit.
    case ChartPressTarget::LegendMore:
    case ChartPressTarget::SubplotTitle:
      showIndicatorLegendMenu(pane, press.name, press.rect);
      break;
    case ChartPressTarget::LegendDelete:
      removeIndicatorFromChart(pane, press.name);
      break;
    case ChartPressTarget::AutoTradeLine:
      pressAutoTradeLine(pane);
      break;
    case ChartPressTarget::StrategyOverlay:
      pressStrategyOverlay(pane, at);
      break;
    case ChartPressTarget::UnderlyingLine:
      toggleUnderlyingLine(pane);
      break;
    case ChartPressTarget::ImpliedVolatility:
      toggleImpliedVolatility(pane);
      break;
    case ChartPressTarget::FenxinStudy:
      toggleChartStudy(pane, ChartStudyButton::Fenxin);
      break;
    case ChartPressTarget::LineBreakStudy:
      toggleChartStudy(pane, ChartStudyButton::LineBreak);
      break;
    case ChartPressTarget::TrendChannelStudy:
      toggleChartStudy(pane, ChartStudyButton::TrendChannel);
      break;
    case ChartPressTarget::RenkoOriginBars:
      if (model != nullptr) model->toggleRenkoOriginBars();
      break;
    case ChartPressTarget::RenkoSizeUp:
      changeRenkoSize(pane, 1);
      break;
    case ChartPressTarget::RenkoSizeDown:
      changeRenkoSize(pane, -1);
      break;
    case ChartPressTarget::RenkoStep: {
      const ui::docking::PaneRef ref = pane.getPaneRef();
      // The number arrives later through the callback, and setRenkoStep drops one that is zero,
      // negative or unchanged.
      uc::CPopupNumSelectWnd::show(toScreen(pane, press.rect.left, press.rect.bottom), [ref](int pick) {
        if (CDockingContractChartWnd* chart = resolveChart(ref)) setRenkoStep(*chart, pick);
      }, kRenkoStepLargest);
      pane.markAllLayersDirty();
      break;
    }
    case ChartPressTarget::DomColumnToggle:
      // The model's flag decides the direction. Without a model this goes to showDomColumn, which
      // then returns without effect.
      if (model != nullptr && model->domColumnOn)
        hideDomColumn(pane);
      else
        showDomColumn(pane);
      pane.markAllLayersDirty();
      break;
    case ChartPressTarget::LatestBar:
      backToLatestBar(pane);
      break;
    case ChartPressTarget::Period:
      showPeriodPicker(pane, press.rect);
      break;
    case ChartPressTarget::ChartType:
      showChartTypeMenu(pane);
      break;
    case ChartPressTarget::Indicators:
      showIndicatorPicker(pane);
      break;
    case ChartPressTarget::DrawingToolbar:
      toggleDrawingToolbar(pane);
      break;
    case ChartPressTarget::Combination:
      openMultiLegPropertyPane(pane);
      break;
    case ChartPressTarget::New:
      showNewMenu(pane, press.rect);
      break;
    case ChartPressTarget::Toolbar:
      break;
    case ChartPressTarget::DomHide:
      hideDomColumn(pane);
      break;
    case ChartPressTarget::DomMinVolume:
      showMinVolumeMenu(pane, press.rect);
      break;
    case ChartPressTarget::KamaLegend:
    case ChartPressTarget::EmaLegend:
      showAverageLegendMenu(pane, press.target == ChartPressTarget::KamaLegend, press.rect);
      break;
    case ChartPressTarget::ValueAxis:
      // The press itself scales nothing; it only records which axis is being dragged.
      pointer.valueAxisDrag = true;
      break;
    case ChartPressTarget::DateAxis:
      pointer.dateAxisDrag = true;
      break;
    case ChartPressTarget::Elsewhere:
      if (noSubplot) break;
      // A press here may become a pan; the release clears the press flag.
      if (pointer.hoverKind == kHoverNothing && pointer.currentDrawingTool != 0) pointer.currentDrawingTool = 0;
      // Only the close button of a further sub-plot gives an index from 1 up.
      if (press.index >= 1) removeSubplotIndicator(pane, press.index);
      break;
  }
  // One repaint request serves the whole switch, whichever case ran.
  invalidate(pane);
}

// --- the toolbar's actions ---

void showChartTypeMenu(CDockingContractChartWnd& pane) {
  const D2DXYChartView* view = pane.chartView();
  const ZRContractStatistics* model = pane.chartModel();
  // The menu hangs below item 2, so at least three toolbar rectangles must exist.
  if (view == nullptr || model == nullptr || view->toolbarItemRects.size() < 3) return;
  static constexpr const char* kNames[3] = {"K线", "收盘线", "砖形图"};
  static constexpr const char* kIcons[3] = {"chart_candle", "chart_line", "chart_renko"};
  std::vector<uc::CPopupMenuWndItem> items;
  for (int32_t t = 0; t < 3; ++t) {
    uc::CPopupMenuWndItem item(kChartTypeItemBase + t, utf8ToAcp(kNames[t]), t == model->chartRenderType);
    std::snprintf(item.icon, sizeof item.icon, "%s", kIcons[t]);
    items.push_back(item);
  }
  const gfx::RectF& button = view->toolbarItemRects[2];
  const ui::docking::PaneRef ref = pane.getPaneRef();
  uc::CPopupMenuWnd::show(toScreen(pane, button.left, button.bottom), items, [ref](int id, char*) {
    // An id outside the three entries turns into a type that setChartRenderType refuses.
    if (CDockingContractChartWnd* chart = resolveChart(ref)) setChartRenderType(*chart, id - kChartTypeItemBase);
  });
}

void setChartRenderType(CDockingContractChartWnd& pane, int32_t type) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr || type < 0 || type > 2) return;
  bool renkoCrossed = false;
  {
    std::lock_guard lock(model->seriesMutex);
    if (type != model->chartRenderType) {
      // Only a change into or out of type 2 replaces the bars: 0 to 2 and 2 to 1 count, 0 to 1
      // draws the same bars differently and needs no reload.
      renkoCrossed = type == 2 || model->chartRenderType == 2;
      // Entering renko drops the builder's source and bricks, so the reload cannot go on with
      // bricks from an earlier use.
      if (type == 2) {
        model->renkoBuilder.source = nullptr;
        model->renkoBuilder.bricks.reset();
      }
      model->chartRenderType = type;
    }
    model->saveChartState();
    // Runs after the new type is stored, as the reload has to work for that type.
    if (renkoCrossed) model->_reloadAndCalculateAll();
    pane.postToPane(kChartRebuild, 0);
  }
  // Requested outside the lock, and only when the kind of bars changed.
  if (renkoCrossed) pane.requestChartDownload();
  invalidate(pane);
}

void showIndicatorPicker(CDockingContractChartWnd& pane) {
  const D2DXYChartView* view = pane.chartView();
  const ZRContractStatistics* model = pane.chartModel();
  if (view == nullptr || model == nullptr || view->toolbarItemRects.size() < 4) return;
  // The indicators of the price plot and of the further sub-plots go to the picker as one list of
  // names in use.
  std::vector<std::string> used = model->primaryIndicatorNames;
  used.insert(used.end(), model->secondaryIndicatorNames.begin(), model->secondaryIndicatorNames.end());
  const gfx::RectF& button = view->toolbarItemRects[3];
  const ui::docking::PaneRef ref = pane.getPaneRef();
  // The picker hands over the name as it lists it (ANSI); the chart fetches formulas by their UTF-8 name.
  uc::CPopupIndicatorSelectWnd::show(toScreen(pane, button.left, button.bottom), 1, std::move(used), [ref](const char* name) {
    if (CDockingContractChartWnd* chart = resolveChart(ref)) addIndicatorByName(*chart, acpToUtf8(name));
  });
}

void addIndicatorByName(CDockingContractChartWnd& pane, const char* nameUtf8) {
  ZRContractStatistics* model = pane.chartModel();
  if (pane.hwnd() == nullptr || model == nullptr || nameUtf8 == nullptr || nameUtf8[0] == '\0') return;
  std::unique_ptr<ZRFormula> formula = model->loadFormula(utf8ToAcp(nameUtf8));
  // An unknown name ends here with a notice; nothing in the model has changed yet.
  if (!formula) {
    uc::CPopupConfirmWnd::show(utf8ToAcp("提示"), utf8ToAcp("公式不存在"), 0, {});
    return;
  }
  // Called without the lock, like removeIndicator, which takes the mutex itself. The model takes
  // over the formula. Values and visible range are then worked out under one lock, so they change
  // together for anyone else who holds it.
  model->addIndicator(std::move(formula));
  {
    std::lock_guard lock(model->seriesMutex);
    model->calculateAll(false);
    model->recomputeVisibleRange();
  }
  model->saveChartState();
  pane.postToPane(kChartRebuild, 0);
  invalidate(pane);
}

void showPeriodPicker(CDockingContractChartWnd& pane, const gfx::RectF& button) {
  const ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  const ui::docking::PaneRef ref = pane.getPaneRef();
  uc::CPopupPeriodSelectWnd::show(toScreen(pane, button.left, button.bottom), model->periodType, [ref](int period) {
    if (CDockingContractChartWnd* chart = resolveChart(ref)) setChartPeriod(*chart, period);
  });
}

void setChartPeriod(CDockingContractChartWnd& pane, int32_t period) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr || period < 0) return;
  // Set after the early return, so each path that raises the flag also reaches the line that
  // lowers it.
  pane.setChangingPeriod(true);
  {
    std::lock_guard lock(model->seriesMutex);
    // The new period goes in first: pruning, saving and reloading below all follow from it.
    model->periodType = period;
    model->pruneIndicatorPeriods();
    model->saveChartState();
    model->_reloadAndCalculateAll();
    // Built here under the same lock rather than by a posted kChartRebuild, so bars and chart
    // change period in one step.
    if (D2DXYChartView* view = pane.chartView()) view->buildChart();
  }
  invalidate(pane);
  pane.requestChartDownload();
  pane.setChangingPeriod(false);
}

void showMinVolumeMenu(CDockingContractChartWnd& pane, const gfx::RectF& button) {
  const ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  const ui::docking::PaneRef ref = pane.getPaneRef();
  // This menu opens at the button's top edge, not below it as the others do.
  uc::CPopupMenuWnd::show(toScreen(pane, button.left, button.top), menuItems(minVolumeMenu(model->domMinVolume)),
                          [ref](int id, char*) {
                            if (CDockingContractChartWnd* chart = resolveChart(ref)) setMinVolume(*chart, id);
                          });
}

void setMinVolume(CDockingContractChartWnd& pane, int32_t pick) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  // A pick of 0 or less becomes 1.
  model->domMinVolume = std::max(1, pick);
  if (const tillerbay::ZRContract* shown = model->shownContract()) {
    // The whole section is read, changed and written back so that the entries of other contracts
    // survive. Anything that is not an object is replaced by an empty one before it is indexed.
    Json::Value byContract = pane.readStateSection("byContract");
    if (!byContract.isObject()) byContract = Json::Value(Json::objectValue);
    byContract[shown->displayKey()]["minVolume"] = model->domMinVolume;
    pane.writeStateSection("byContract", byContract);
  }
  // Only layer 2 is marked; the volume filter does not call for the others.
  pane.markLayerDirty(2);
  invalidate(pane);
}

void showNewMenu(CDockingContractChartWnd& pane, const gfx::RectF& button) {
  std::vector<uc::CPopupMenuWndItem> items{uc::CPopupMenuWndItem(kNewStrategyItem, utf8ToAcp("策略"), false),
                                           uc::CPopupMenuWndItem(kNewAutoTradeItem, utf8ToAcp("算法交易"), false)};
  const ui::docking::PaneRef ref = pane.getPaneRef();
  uc::CPopupMenuWnd::show(toScreen(pane, button.left, button.bottom), items, [ref](int id, char*) {
    CDockingContractChartWnd* chart = resolveChart(ref);
    if (chart == nullptr) return;
    if (id == kNewStrategyItem) createStrategyFromChart(*chart);
    else if (id == kNewAutoTradeItem) openNewAutoTrade(*chart);
    invalidate(*chart);
  });
}

void showLinkMenu(CDockingContractChartWnd& pane) {
  const D2DXYChartView* view = pane.chartView();
  const ZRContractStatistics* model = pane.chartModel();
  if (view == nullptr || pane.hwnd() == nullptr) return;
  const gfx::RectF& r = view->linkButtonRect;
  const pui::RECT anchor{static_cast<int>(std::lround(r.left)), static_cast<int>(std::lround(r.top)),
                         static_cast<int>(std::lround(r.right)), static_cast<int>(std::lround(r.bottom))};
  // True only with a model whose strategy handling is off, the setting toggleStrategiesShown turns
  // over; without a model it is false.
  const bool strategyLinks = model != nullptr && !model->isHandleStrategy;
  ui::docking::showLinkGroupMenu(pane.hwnd(), true, strategyLinks, &anchor);
}

void openMultiLegPropertyPane(CDockingContractChartWnd& pane) {
  ui::docking::QKDockingPane* opened = openPaneCentred(kMultiLegPropertyPaneType, u"多腿合约属性", 1024, 512);
  const ZRContractStatistics* model = pane.chartModel();
  std::shared_ptr<FutureStrategy> strategy;
  // An id of 0 means no strategy is bound; the pointer then stays null and the pane is bound by
  // contract alone.
  if (model != nullptr && model->strategyId != 0) strategy = getClientFutureStrategy(model->strategyId);
  const auto& bind = chartPaneHost().bindCombinationPane;
  // A pane that did not open, a missing hook and a refused binding all end in the same notice; the
  // binding is tried only when the first two are in order.
  if (opened == nullptr || !bind ||
      !bind(opened, pane, model != nullptr ? model->shownContract() : pane.contract(), std::move(strategy)))
    showChartRefusal(utf8ToAcp("\"多腿合约属性\"窗口未能打开"));
}

void toggleDrawingToolbar(CDockingContractChartWnd& pane) {
  D2DXYChartView* view = pane.chartView();
  ZRContractStatistics* model = pane.chartModel();
  if (view == nullptr) return;
  view->showLeftToolBar = !view->showLeftToolBar;
  if (model != nullptr) {
    // Copied from the view instead of flipped, so the saved value matches what is shown even if
    // the two had differed.
    model->showLeftToolBar = view->showLeftToolBar;
    model->saveChartState();
  }
  // The drawing column takes room from the plot, so the view is laid out again before it is
  // redrawn.
  pane.resizeViewToClient();
  pane.markAllLayersDirty();
}

namespace {

void setDomColumn(CDockingContractChartWnd& pane, bool on) {
  D2DXYChartView* view = pane.chartView();
  ZRContractStatistics* model = pane.chartModel();
  if (view == nullptr || model == nullptr || !view->plot || view->plot->subplots.empty()) return;
  std::lock_guard lock(model->seriesMutex);
  model->domColumnOn = on;
  // The chart's rebuilds lay the second space out from this flag: without it a rebuild closed the column.
  model->rightSpace2Enabled = on;
  // A stored width of 0 would open a column nobody could see, so it starts at 200. Closing keeps
  // the stored width for the next opening.
  if (on && model->m_right_space2 == 0) model->m_right_space2 = 200;
  // The model holds the width unscaled: 200 at a scale of 1.5 makes 300 pixels. A closed column
  // gets 0.
  const int32_t second = on ? static_cast<int32_t>(std::lround(model->m_right_space2 * currentUiScale())) : 0;
  // The outer space is passed back as it stands; only the second one changes.
  view->plot->setRightSpaces(static_cast<int32_t>(view->plot->subplots.front()->rightSpaceOuter), second);
  ZRXYPlot* first = view->plot->subplots.front().get();
  // Follows the new spaces, because the value axis is refreshed for the width they leave.
  view->refreshValueAxis(first);
  model->saveChartState();
}

}  // namespace

void showDomColumn(CDockingContractChartWnd& pane) { setDomColumn(pane, true); }

void hideDomColumn(CDockingContractChartWnd& pane) { setDomColumn(pane, false); }

void changeRenkoSize(CDockingContractChartWnd& pane, int32_t direction) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  std::lock_guard lock(model->seriesMutex);
  // With a size of 10 and a step of 3, three presses down give 7, 4 and 1; a fourth would give -2
  // and is refused, leaving 1.
  const int32_t size = model->renkoTick + direction * model->renkoTickStep;
  if (size <= 0) return;
  model->renkoTick = size;
  model->saveChartState();
  model->_reloadAndCalculateAll();
  pane.postToPane(kChartRebuild, 0);
}

void setRenkoStep(CDockingContractChartWnd& pane, int32_t step) {
  ZRContractStatistics* model = pane.chartModel();
  // The step only sets how far the next size press goes. The present bricks stay valid, so there
  // is no reload, just a repaint for the number shown.
  if (model != nullptr && step > 0 && step != model->renkoTickStep) {
    std::lock_guard lock(model->seriesMutex);
    model->renkoTickStep = step;
    model->saveChartState();
  }
  pane.markAllLayersDirty();
  invalidate(pane);
}

void backToLatestBar(CDockingContractChartWnd& pane) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  {
    std::lock_guard lock(model->seriesMutex);
    // Shifts the window to the newest bar at the same width: begin 150 and end 50 become 100 and
    // 0. The start has to move first, while the old end is still known.
    model->dataSerialBegin -= model->dataSerialEnd;
    model->dataSerialEnd = 0;
    model->recomputeVisibleRange();
  }
  // Comes after the lock's scope, once the new range is complete.
  pane.refreshAfterScroll();
}

namespace {

// The underlying line and the implied-volatility plot: the model's toggle under its mutex, the view's
// renderer or plot, and the underlying's bars asked for when they are missing.
void toggleUnderlyingShown(CDockingContractChartWnd& pane, bool impliedVolatility) {
  D2DXYChartView* view = pane.chartView();
  ZRContractStatistics* model = pane.chartModel();
  if (view == nullptr || model == nullptr) return;
  {
    std::lock_guard lock(model->seriesMutex);
    // A reference to the flag of the line or plot being switched, so one flip serves both.
    bool& shown = impliedVolatility ? model->ivOn : model->underlyingOn;
    shown = !shown;
    if (impliedVolatility) {
      // The model keeps a second flag for this plot, which has to follow the first.
      model->showImpliedVol = shown;
      view->addImpliedVolatilityPlot(shown);
    } else {
      view->addUnderlyingLine(shown);
    }
  }
  // Bars are fetched only when the line has just come on and none are loaded; switching it off, or
  // on again with bars present, asks for nothing.
  if (!impliedVolatility && model->underlyingOn && !model->underlyingSeries) requestUnderlyingDownload(pane);
  pane.markAllLayersDirty();
}

}  // namespace

void toggleUnderlyingLine(CDockingContractChartWnd& pane) { toggleUnderlyingShown(pane, false); }

void toggleImpliedVolatility(CDockingContractChartWnd& pane) { toggleUnderlyingShown(pane, true); }

void removeSubplotIndicator(CDockingContractChartWnd& pane, int32_t subplot) {
  D2DXYChartView* view = pane.chartView();
  ZRContractStatistics* model = pane.chartModel();
  if (view == nullptr || model == nullptr || !view->plot || subplot < 1 ||
      subplot >= static_cast<int32_t>(view->plot->subplots.size()))
    return;
  // Raised after all early returns and lowered on the last line, so it covers the whole removal,
  // including the stretch between the two locks.
  pane.setRemovingIndicator(true);
  std::string name;
  bool ivShown = false;
  {
    std::lock_guard lock(model->seriesMutex);
    // Copied now, because the name is needed after the lock is released and the model's list
    // changes.
    if (const std::string* n = secondaryName(model, subplot)) name = *n;
    ivShown = model->showImpliedVolatility;
    // The implied-volatility plot is taken out for the length of the removal and put back at the
    // end. Its going can shorten the list, which is why the index is checked again below.
    if (ivShown) view->addImpliedVolatilityPlot(false);
    auto& subs = view->plot->subplots;
    if (subplot < static_cast<int32_t>(subs.size())) {
      const bool wasLast = subplot + 1 == static_cast<int32_t>(subs.size());
      // The plot hands over ownership and the sub-plot is destroyed at once, still under the lock.
      view->plot->removeSubplot(subplot).reset();
      // The date axis belongs to the lowest sub-plot. Removing number 2 of 0, 1 and 2 passes it on
      // to number 1.
      if (wasLast && !subs.empty() && subs.back()) subs.back()->showDateAxis = true;
    }
  }
  // The model's edit takes the mutex itself.
  if (!name.empty()) model->removeIndicator(name.c_str());
  {
    std::lock_guard lock(model->seriesMutex);
    const auto& subs = view->plot->subplots;
    // Rebuilt from the sub-plots that remain, without the price plot, and before the
    // implied-volatility plot returns, so its weight is not recorded among the indicators'.
    model->secondIndicatorWeights.clear();
    for (size_t k = 1; k < subs.size(); ++k)
      if (subs[k]) model->secondIndicatorWeights.push_back(subs[k]->weight);
    if (ivShown) view->addImpliedVolatilityPlot(true);
    // Last of the layout steps, so it sees the final set of sub-plots.
    view->updateAxisLayout();
  }
  invalidate(pane);
  pane.markAllLayersDirty();
  pane.setRemovingIndicator(false);
}

}  // namespace panes::chart
