#include "panes/chart/chart_trading.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "app/command_result_notice.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/strategy/strategy_from_chart.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/strategy_trigger_line.h"
#include "core/trace_print_utf8.h"
#include "panes/chart/chart_pane_host.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/paint.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"

namespace panes::chart {

using ::chart::model::ZRContractStatistics;
using tillerbay::ZRContract;

namespace {

constexpr int32_t kTriggerLineDelete = 10601, kTriggerLineBuy = 10626, kTriggerLineSell = 10627;
constexpr int32_t kTriggerLineUnitsFirst = 10630, kTriggerLineUnitsLast = 10639;

void invalidate(CDockingContractChartWnd& pane) {
  if (pane.hwnd() != nullptr) platform::ui::InvalidateRect(pane.hwnd(), nullptr, false);
}

// The bound strategy and its selected trigger line, both found, or false.
bool selectedTriggerLine(CDockingContractChartWnd& pane, std::shared_ptr<FutureStrategy>& strategy,
                         std::shared_ptr<StrategyTriggerLine>& line) {
  const ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr || model->strategyId == 0) return false;
  strategy = getClientFutureStrategy(model->strategyId);
  if (!strategy) return false;
  const auto lines = model->triggerLinesForStrategy(model->strategyId);
  const int32_t index = pane.pointer.selectedTriggerLineIndex;
  if (index < 0 || index >= static_cast<int32_t>(lines.size()) || !lines[static_cast<size_t>(index)]) return false;
  line = lines[static_cast<size_t>(index)];
  return true;
}

// Sends the line's new price record (511) and shows the answer.
bool sendTriggerLineUpdate(CDockingContractChartWnd& pane, FutureStrategy& strategy, StrategyTriggerLine& line) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return false;
  const QKClientProxy::WaitResult r = proxy->sendTriggerLineUpdatePrice(pane.contract(), &strategy, &line);
  notifyCommandResult(static_cast<int32_t>(r.code), r.message.c_str());
  invalidate(pane);
  return true;
}

}  // namespace

bool createStrategyFromChart(CDockingContractChartWnd& pane) {
  ZRContractStatistics* model = pane.chartModel();
  const ZRContract* contract = pane.contract();
  if (model == nullptr) return false;
  int64_t autoTradeId = 0;
  {
    std::lock_guard lock(model->seriesMutex);
    pane.setChangingStrategy(true);
    autoTradeId = model->hasAutoTrade ? model->autoTradeId : 0;
  }
  const CTPAccount* account = contract != nullptr && contract->accountId[0] != '\0'
                                  ? tillerbay::findAccountById(contract->accountId)
                                  : nullptr;
  if (account == nullptr) {
    const char* code = contract != nullptr ? contract->contract : "";
    TracePrintUtf8("[ACCT-INVARIANT] 图表新建策略: 合约 %s 无账户戳, 不建\n", code);
    char text[160];
    std::snprintf(text, sizeof text, "%s %s %s", utf8ToAcp("图表新建策略: 合约"), code, utf8ToAcp("无账户戳, 不建"));
    showChartRefusal(text);
    pane.setChangingStrategy(false);
    return false;
  }
  const char* name = contract->isMultiLeg && contract->longName[0] != '\0' ? contract->longName : contract->contractName;
  std::shared_ptr<FutureStrategy> strategy =
      ::chart::model::makeFutureStrategyForContract(account, contract, name, autoTradeId);
  // Bound only once the back end gave it an id: a refusal has been shown and the chart stays.
  if (!strategy || strategy->id == 0) {
    pane.setChangingStrategy(false);
    invalidate(pane);
    return false;
  }
  QKClientProxy* proxy = clientProxy();
  if (proxy != nullptr) proxy->upsertClientStrategy(strategy->id, strategy);
  if (contract->isMultiLeg && proxy != nullptr) {
    std::snprintf(strategy->user_id, sizeof strategy->user_id, "%s", contract->userId);
    std::snprintf(strategy->account_id, sizeof strategy->account_id, "%s", contract->accountId);
    std::unique_ptr<ZRContract> combination(contract->clone());
    std::snprintf(combination->GUID, sizeof combination->GUID, "%lld", static_cast<long long>(strategy->id));
    const QKClientProxy::WaitResult r = proxy->saveMultilegContract(combination.get());
    if (r.code != 0) notifyCommandResult(static_cast<int32_t>(r.code), r.message.c_str());
  }
  {
    std::lock_guard lock(model->seriesMutex);
    pane.pointer.currentDrawingTool = 0;
  }
  // The model takes its own lock for the switch.
  model->switchContract(contract, strategy->id, -1);
  if (::chart::engine::D2DXYChartView* view = pane.chartView()) {
    std::lock_guard lock(model->seriesMutex);
    view->chartModel = model;
    view->buildChart();
  }
  pane.setChangingStrategy(false);
  pane.saveBindingState(pane.paneId());
  pane.updateCaption();
  invalidate(pane);
  return true;
}

bool deleteSelectedTriggerLine(CDockingContractChartWnd& pane) {
  std::shared_ptr<FutureStrategy> strategy;
  std::shared_ptr<StrategyTriggerLine> line;
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || !selectedTriggerLine(pane, strategy, line)) return false;
  const QKClientProxy::WaitResult r = proxy->sendTriggerLineDelete(pane.contract(), strategy.get(), line.get());
  notifyCommandResult(static_cast<int32_t>(r.code), r.message.c_str());
  invalidate(pane);
  return true;
}

bool setSelectedTriggerLineAction(CDockingContractChartWnd& pane, int32_t action) {
  std::shared_ptr<FutureStrategy> strategy;
  std::shared_ptr<StrategyTriggerLine> line;
  if ((action != 1 && action != 2) || !selectedTriggerLine(pane, strategy, line)) return false;
  StrategyTriggerLine edited = *line;  // the registry's record is the back end's to change
  edited.trigged_action = action;
  return sendTriggerLineUpdate(pane, *strategy, edited);
}

bool setSelectedTriggerLineVolume(CDockingContractChartWnd& pane, int32_t units) {
  std::shared_ptr<FutureStrategy> strategy;
  std::shared_ptr<StrategyTriggerLine> line;
  if (units < 1 || !selectedTriggerLine(pane, strategy, line)) return false;
  StrategyTriggerLine edited = *line;
  edited.trigged_position = units;
  return sendTriggerLineUpdate(pane, *strategy, edited);
}

bool onTriggerLineCommand(CDockingContractChartWnd& pane, int32_t id) {
  if (id == kTriggerLineDelete) return deleteSelectedTriggerLine(pane), true;
  if (id == kTriggerLineBuy || id == kTriggerLineSell) return setSelectedTriggerLineAction(pane, id - 10625), true;
  if (id >= kTriggerLineUnitsFirst && id <= kTriggerLineUnitsLast)
    return setSelectedTriggerLineVolume(pane, id - 10629), true;
  return false;
}

}  // namespace panes::chart
