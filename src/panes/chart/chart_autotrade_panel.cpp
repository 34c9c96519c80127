/*
 * Copies an auto-trade record into the pane and the values to draw into the chart model, then
 * turns presses on the drawn panel into actions. The model's hasAutoTrade flag decides whether a
 * record counts as shown; shownAutoTrade and the hit tests depend on it. A press does no hit
 * testing of its own: it acts on the panel part already stored in the model. Most buttons post a
 * WM_COMMAND to the pane's window, while closing the panel and picking a strategy rebind the pane
 * directly.
 */
#include "panes/chart/chart_autotrade_panel.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "chart/engine/plot/chart_element.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "panes/chart/chart_spread_record.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "transport/proxy/client_record_maps.h"
#include "ui/controls/popups/popup_menu_wnd.h"

namespace panes::chart {

namespace pui = platform::ui;
using ::chart::model::ZRContractStatistics;

namespace {

constexpr int32_t kCompositorRealtimeLayer = 2;

void refreshPanel(CDockingContractChartWnd& pane) {
  pane.markLayerDirty(kCompositorRealtimeLayer);
  if (pane.hwnd() != nullptr) pui::InvalidateRect(pane.hwnd(), nullptr, false);
}

// Posting instead of sending lets the click handler return before the command runs from the
// message loop. A pane without a window drops the command.
void postCommand(CDockingContractChartWnd& pane, int32_t id) {
  if (pane.hwnd() != nullptr) pui::PostMessage(pane.hwnd(), pui::WM_COMMAND, static_cast<pui::WPARAM>(id), 0);
}

// The pane's contract (a copy) bound again with the strategy, the chart following it.
void bindStrategy(CDockingContractChartWnd& pane, int64_t strategyId) {
  if (pane.contract() == nullptr) return;
  // The clone outlives the call, so setContract does not receive the pane's own contract object
  // while it rebinds the pane.
  std::unique_ptr<tillerbay::ZRContract> keep(pane.contract()->clone());
  pane.setContract(keep.get(), strategyId, -1);
}

}  // namespace

void setAutoTradeRecord(CDockingContractChartWnd& pane, const tillerbay::ZRAutoTradeData& record) {
  // Stored before the model check: a pane without a model keeps the record, but shownAutoTrade
  // still returns null for it.
  pane.autoTradeRecord = std::make_shared<tillerbay::ZRAutoTradeData>(record);
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  // The status lookup is done before seriesMutex is taken, so the status map is not consulted
  // under that lock.
  const AutoTradeLiveStatus live = autoTradeLiveStatus(record);
  std::lock_guard lock(model->seriesMutex);
  model->hasAutoTrade = true;
  model->autoTradeId = record.id;
  model->autoTradeType = record.type;
  // The contract is a fixed-size field; strnlen stops at its end even when no terminator fits.
  model->autoTradeContract.assign(record.contract, ::strnlen(record.contract, sizeof record.contract));
  model->autoTradePeriod = record.periodType;
  model->autoTradeProfit = record.totalFinalGainLoss;
  // Mind the names: autoTradeEnabled takes the running flag, and autoTradeRunning takes can-open.
  model->autoTradeEnabled = live.running;
  model->autoTradeRunning = live.canOpen;
  // Cleared for every type, so the tiers of a spread maker shown earlier do not stay when another
  // kind of auto-trade replaces it.
  model->tiers.clear();
  if (record.type == kSpreadMakerAlgorithm) {
    const SpreadMakerSection section = spreadMakerSection(record);
    const std::vector<SpreadTierRow> rows = spreadTierRows(record);
    // Row i is paired with section.tiers[i], so spreadTierRows must keep the section's order and
    // skip no tier.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const SpreadTierRow& row = rows[i];
      // The tier's run as the back end last told it: its round's lots, batches sent and dropped, state.
      int32_t run[4] = {};
      std::memcpy(run, section.tiers[i].runState, sizeof run);
      ::chart::engine::SpreadTier tier;
      tier.direction = row.side;
      tier.totalVolume = row.maxExposure;
      tier.filledVolume = run[0];
      tier.batches = run[1];
      tier.dropped = run[2];
      // A disabled tier gets state 4 whatever the back end reported: with run[3] = 2, an enabled
      // tier shows 2 and a disabled one 4.
      tier.state = row.enabled != 0 ? run[3] : 4;
      tier.price = row.baseSpread;
      model->tiers.push_back(tier);
    }
  }
}

void clearAutoTradeRecord(CDockingContractChartWnd& pane) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  std::lock_guard lock(model->seriesMutex);
  // The pane's copy of the record is left in place; lowering the flag is what makes shownAutoTrade
  // return null. The stored hit is reset too, so a later press does not repeat the last button.
  model->hasAutoTrade = false;
  model->panelHitCode = ::chart::engine::kPanelNothing;
  model->panelHitItem = -1;
  model->tiers.clear();
}

// The pointer is borrowed from the pane's shared_ptr, and the next setAutoTradeRecord may free the
// record behind it. Copy the record before running anything that could replace it.
const tillerbay::ZRAutoTradeData* shownAutoTrade(const CDockingContractChartWnd& pane) {
  const ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr || !model->hasAutoTrade || !pane.autoTradeRecord) return nullptr;
  return pane.autoTradeRecord.get();
}

AutoTradeLiveStatus autoTradeLiveStatus(const tillerbay::ZRAutoTradeData& record) {
  // The live entry wins as a whole and its flags are not mixed with the record's. The fallback
  // always reports dataReady as false, since it takes no readiness from the record.
  if (const auto status = clientAutotradeStatusMap().get(record.id))
    return {status->is_enabled != 0, status->is_can_open != 0, status->ready != 0};
  return {record.isEnabled != 0, record.isCanOpen != 0, false};
}

// Running without strategies gives 4015, 4016, 4020, 4021, the separator -1 and 4012; stopped with
// strategies gives just 4020 and 4021.
std::vector<ChartMenuEntry> autoTradeOperationsMenu(bool running, bool hasStrategies) {
  std::vector<ChartMenuEntry> items;
  if (running) {
    items.push_back({kAutoTradeOpenLong, utf8ToAcp("开多"), false});
    items.push_back({kAutoTradeOpenShort, utf8ToAcp("开空"), false});
  }
  items.push_back({kAutoTradeCloseLong, utf8ToAcp("平多仓"), false});
  items.push_back({kAutoTradeCloseShort, utf8ToAcp("平空仓"), false});
  if (!hasStrategies) {
    items.push_back({-1, "-", false});
    items.push_back({kAutoTradeClose, utf8ToAcp("关闭"), false});
  }
  return items;
}

bool chartElementUnder(CDockingContractChartWnd& pane, pui::POINT at, int32_t kind, int32_t* index) {
  ::chart::engine::D2DXYChartView* view = pane.chartView();
  const ZRContractStatistics* model = pane.chartModel();
  if (view == nullptr || model == nullptr || !model->hasAutoTrade || !view->plot || view->plot->subplots.empty() ||
      !view->plot->subplots.front())
    return false;
  // An element of another kind that is hit does not end the search. The first enabled match in
  // list order wins, and on a miss the caller's index is left unwritten.
  for (const auto& element : view->plot->subplots.front()->elementList()) {
    ::chart::engine::ChartElementHit hit;
    if (element && element->isEnabled() &&
        element->hitTest(static_cast<float>(at.x), static_cast<float>(at.y), &hit) && hit.kind == kind) {
      if (index != nullptr) *index = hit.index;
      return true;
    }
  }
  return false;
}

bool autoTradePanelUnder(CDockingContractChartWnd& pane, pui::POINT at) {
  return chartElementUnder(pane, at, kAutoTradeElement, nullptr);
}

void pressAutoTradeLine(CDockingContractChartWnd& pane) {
  const ZRContractStatistics* model = pane.chartModel();
  // The press ends before the action, which may rebind the pane or open a menu.
  pane.pointer.pressed = false;
  if (model != nullptr && model->hasAutoTrade) onAutoTradePanelClick(pane);
}

void onAutoTradePanelClick(CDockingContractChartWnd& pane) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  // Taken into locals first, because closing the panel resets both fields in the model.
  const int32_t button = model->panelHitCode;
  const int32_t item = model->panelHitItem;
  const tillerbay::ZRAutoTradeData* record = shownAutoTrade(pane);
  const bool running = record != nullptr && autoTradeLiveStatus(*record).running;
  switch (button) {
    case ::chart::engine::kPanelClosePanel:
      clearAutoTradeRecord(pane);
      bindStrategy(pane, 0);
      refreshPanel(pane);
      return;
    case ::chart::engine::kPanelStrategyRow:
      // The stored item can be -1 or outlast a shorter strategy list, so both ends are checked
      // before indexing.
      if (item >= 0 && item < static_cast<int32_t>(model->panelStrategyIds.size())) {
        bindStrategy(pane, model->panelStrategyIds[static_cast<size_t>(item)]);
        refreshPanel(pane);
      }
      return;
    case ::chart::engine::kPanelStatus:
      postCommand(pane, running ? kAutoTradeSuspend : kAutoTradeRun);
      return;
    case ::chart::engine::kPanelLog:
      postCommand(pane, kAutoTradeLog);
      return;
    case ::chart::engine::kPanelHistory:
      postCommand(pane, kAutoTradeHistory);
      return;
    case ::chart::engine::kPanelSettings:
      postCommand(pane, kAutoTradeSettings);
      return;
    case ::chart::engine::kPanelCanOpen:
      // Unlike the status button, this one does nothing while the auto-trade is stopped.
      if (running) postCommand(pane, kAutoTradeToggleCanOpen);
      return;
    case ::chart::engine::kPanelOperations: {
      const platform::gfx::RectF& r = model->panelButtonRects[0];
      // The button rectangle is in the pane's client coordinates, while the menu is placed in
      // screen coordinates.
      pui::POINT below{static_cast<int>(r.left), static_cast<int>(r.bottom)};
      if (pane.hwnd() != nullptr) pui::ClientToScreen(pane.hwnd(), &below);
      std::vector<ui::controls::CPopupMenuWndItem> items;
      for (const ChartMenuEntry& e : autoTradeOperationsMenu(running, !model->panelStrategyIds.empty()))
        items.emplace_back(e.id, e.text.c_str(), e.ticked);
      // The menu's callback holds a PaneRef, not the pane itself, and resolves it when an item is
      // chosen; if that yields no chart, nothing is posted. The id > 0 test also drops the
      // separator's -1.
      const ui::docking::PaneRef ref = pane.getPaneRef();
      ui::controls::CPopupMenuWnd::show(below, items, [ref](int id, char*) {
        auto* chart = dynamic_cast<CDockingContractChartWnd*>(ref.resolve());
        if (chart != nullptr && id > 0) postCommand(*chart, id);
      });
      return;
    }
    default:
      return;
  }
}

}  // namespace panes::chart
