/*
 * Turns chart gestures into changes of a spread market maker's tiers. A click becomes a tier row
 * with a price and a side; if a maker is shown, the row goes straight to the tier editor,
 * otherwise a maker record is built and sent, and the row waits in the callback until the answer
 * brings the new id. Drags and menu commands instead rebuild the complete tier list from the shown
 * record and submit it through the host's hook. Callbacks that outlive the call hold a pane
 * reference or a record id, not pointers, and check them again when they run.
 */
#include "panes/chart/chart_spread_mm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "panes/chart/chart_autotrade_host.h"
#include "panes/chart/chart_autotrade_panel.h"
#include "panes/chart/chart_pane_host.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "shared/records/wire_records.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/controls/popups/popup_menu_wnd.h"

namespace panes::chart {

namespace pui = platform::ui;
using ::chart::model::ZRContractStatistics;
using tillerbay::ZRAutoTradeData;
using tillerbay::ZRContract;

namespace {

constexpr int32_t kCompositorRealtimeLayer = 2;
// The ids tie showSpreadTierMenu to onSpreadTierMenuCommand; the "-" row carries -1, which falls
// to the default branch there.
constexpr int32_t kTierToggle = 1, kTierDelete = 2, kTierProperties = 3;

// The hook is optional: while the host has not set it, the message is dropped.
void toast(const char* utf8, bool error) {
  if (chartAutoTradeHost().showSpreadTierToast) chartAutoTradeHost().showSpreadTierToast(utf8ToAcp(utf8), error);
}

pui::POINT cursorNow() {
  pui::POINT p{};
  pui::GetCursorPos(&p);
  return p;
}

// The shown auto-trade when it is a spread market maker.
const ZRAutoTradeData* shownSpreadMaker(const CDockingContractChartWnd& pane) {
  // An auto-trade of another algorithm counts as none, so callers never read its bytes as a spread
  // section.
  const ZRAutoTradeData* record = shownAutoTrade(pane);
  return record != nullptr && record->type == kSpreadMakerAlgorithm ? record : nullptr;
}

void submitTiers(const ZRAutoTradeData& record, const std::vector<SpreadTierRow>& rows) {
  const auto& submit = chartAutoTradeHost().submitSpreadTierParams;
  // The row pointer is good only during the call, as the callers' vectors are locals. Rows past
  // the twelfth are cut, and an empty list goes out with a count of 0, which is how deleting the
  // last tier is submitted.
  const int32_t n = std::min(static_cast<int32_t>(rows.size()), kMaxSpreadTiers);
  if (submit) submit(record.accountId, record, rows.data(), n);
}

}  // namespace

bool makeSpreadMakerRecord(const ZRContract& combination, const std::string& userId, const std::string& accountId,
                           int64_t sourceStrategyId, ZRAutoTradeData& completed) {
  // Checked before the record is touched, so on false the caller's record is unchanged.
  if (combination.legList.size() != 2 || !combination.legList[0] || !combination.legList[1]) return false;
  const tillerbay::ZRContractLeg& a = *combination.legList[0];
  const tillerbay::ZRContractLeg& b = *combination.legList[1];
  // Clearing comes first: fields not set below, the tier count among them, must read 0, and the
  // section copied out next starts from these zeros.
  std::memset(static_cast<void*>(&completed), 0, sizeof completed);
  completed.type = kSpreadMakerAlgorithm;
  copyFixedText(completed.userId, userId.c_str());
  copyFixedText(completed.accountId, accountId.c_str());
  copyFixedText(completed.contract, a.contract);
  copyFixedText(completed.contractName, a.contractName);
  SpreadMakerSection s = spreadMakerSection(completed);
  copyFixedText(s.contractB, b.contract);
  s.legPriceModeA = a.priceMode;
  s.legPriceModeB = b.priceMode;
  // Leg units are at least 1: a num of 0 or -2 is stored as 1, while 3 stays 3.
  s.legNumA = std::max(a.num, 1);
  s.legNumB = std::max(b.num, 1);
  s.ovTickA = 1;
  s.ovTickB = 0;
  s.cancelWaitTick = 1;
  s.sendInsertVolume = 1;
  s.maxInsertVolume = 2;
  s.updownLimitTick = 3;
  s.cancelLimitA = s.cancelLimitB = 470;
  s.infoLimitA = s.infoLimitB = 3800;
  s.sourceStrategyId = sourceStrategyId;
  // The section is a detached copy, so without this store none of the settings above would reach
  // the record.
  storeSpreadMakerSection(completed, s);
  return true;
}

// Reads the price from the first subplot's value axis at the press height. Axis and series are
// read under the series mutex, which is released before any message, editor or request.
void addSpreadTierAtPrice(CDockingContractChartWnd& pane, pui::POINT press) {
  ::chart::engine::D2DXYChartView* view = pane.chartView();
  ZRContractStatistics* model = pane.chartModel();
  if (view == nullptr || model == nullptr || !view->plot || view->plot->subplots.empty()) return;
  const ::chart::engine::ZRXYPlot* first = view->plot->subplots.front().get();
  if (first == nullptr || !first->valueAxis) return;
  double price = 0, last = 0;
  bool hasLast = false;
  {
    std::lock_guard lock(model->seriesMutex);
    price = first->valueAxis->pixelToValue(static_cast<float>(press.y), first->dataRect, first->valueEdge);
    if (!first->series.empty() && first->series.front() != nullptr && first->series.front()->count() > 0) {
      const tillerbay::ZRBaseDataSerial& series = *first->series.front();
      last = series.valueAt(series.count() - 1);
      hasLast = true;
    }
  }
  // Rounding comes before the zero test because it can produce the zero: with a tick of 1, a press
  // at 0.4 becomes 0 and is refused. Without a contract the tick is 0 and the price stays as read.
  price = roundToTick(price, pane.contract() != nullptr ? pane.contract()->minTick : 0);
  if (price == 0) {
    toast("点击价位无效(基准价差不能为 0)", false);
    return;
  }
  SpreadTierRow row;
  // A press at or above the last value makes a sell tier, one below it a buy tier. With a last
  // value of 12, 15 and 12 give -1 and 10 gives 1. With no data the tier is a buy.
  row.side = hasLast && price >= last ? -1 : 1;
  row.baseSpread = price;
  if (const ZRAutoTradeData* record = shownSpreadMaker(pane)) {
    // The editor gets a copy, so the call does not depend on the pane's record staying in place
    // while it runs.
    const ZRAutoTradeData copy = *record;
    addSpreadTierAndOpenEditor(copy.accountId, copy, &row, cursorNow());
    return;
  }
  createSpreadMarketMakerFromChart(pane, row);
}

void createSpreadMarketMakerFromChart(CDockingContractChartWnd& pane, const std::optional<SpreadTierRow>& pending) {
  if (const ZRAutoTradeData* record = shownSpreadMaker(pane)) {
    const ZRAutoTradeData copy = *record;
    addSpreadTierAndOpenEditor(copy.accountId, copy, pending ? &*pending : nullptr, cursorNow());
    return;
  }
  const ZRContract* contract = pane.contract();
  // Tested before the leg count so that each refusal names its own cause: a plain contract is told
  // to open a priced combination, a priced one with three legs that two are needed.
  const bool priced = contract != nullptr && contract->isMultiLeg &&
                      std::any_of(contract->legList.begin(), contract->legList.end(),
                                  [](const auto& leg) { return leg && leg->priceMode != 0; });
  if (!priced) {
    toast("请先打开 priceMode 组合价差图(腿口径=买一/卖一的组合)", false);
    return;
  }
  if (contract->legList.size() != 2 || !contract->legList[0] || !contract->legList[1]) {
    toast("价差做市只支持两腿组合", false);
    return;
  }
  QKClientProxy* proxy = clientProxy();
  const ZRContractStatistics* model = pane.chartModel();
  if (proxy == nullptr || model == nullptr) return;
  std::string userId, accountId;
  if (model->strategyId != 0) {
    if (const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(model->strategyId)) {
      userId = s->user_id;
      accountId = s->account_id;
    }
  }
  // User and account are replaced together, so a strategy without an account does not leave its
  // user paired with the combination's account.
  if (accountId.empty()) {
    userId = contract->userId;
    accountId = contract->accountId;
  }
  if (accountId.empty()) {
    TracePrintUtf8("[ACCT-INVARIANT] 价差做市(组合入口): 策略/组合 %s 无账户, 不建\n", contract->contract);
    char text[200];
    std::snprintf(text, sizeof text, "%s %s %s", utf8ToAcp("价差做市(组合入口): 策略/组合"), contract->contract,
                  utf8ToAcp("无账户, 不建"));
    showChartRefusal(text);
    return;
  }
  ZRAutoTradeData completed{};
  // The result needs no check: the two legs were verified above.
  makeSpreadMakerRecord(*contract, userId, accountId, model->strategyId, completed);
  const ui::docking::PaneRef ref = pane.getPaneRef();
  const pui::POINT cursor = cursorNow();
  auto copy = std::make_shared<ZRAutoTradeData>(completed);
  // The pane may be closed before the answer comes, so a reference is captured instead of the
  // pane. The cursor is the one at the request, which puts the editor where the user clicked
  // however late the answer is.
  proxy->addAutotrade(completed, [ref, copy, pending, cursor](int32_t code, const char* message, const char* reply) {
    onSpreadAutoTradeAdded(ref, *copy, pending, cursor, code, message, reply);
  });
}

void onSpreadAutoTradeAdded(const ui::docking::PaneRef& ref, ZRAutoTradeData completed,
                            const std::optional<SpreadTierRow>& pending, pui::POINT cursor, int32_t code,
                            const char* message, const char* reply) {
  if (code != 0) {
    const auto& show = chartAutoTradeHost().showSpreadTierToast;
    if (show) show(utf8ToAcp(message != nullptr ? message : ""), true);
    return;
  }
  // The reply is the new id as decimal text; a null, empty or non-numeric reply gives 0.
  const int64_t id = reply != nullptr && reply[0] != '\0' ? std::strtoll(reply, nullptr, 10) : 0;
  // Here the request succeeded but the record cannot be addressed, so neither the chart nor the
  // editor takes it and the user is sent to the list.
  if (id == 0) {
    toast("对象已创建但未取到ID, 请从算法交易列表重新打开配置", true);
    return;
  }
  completed.id = id;
  completed.sequence = static_cast<int32_t>(id);
  // Resolves to null when the pane is gone or is no contract chart; the editor below still opens,
  // since the maker exists by now.
  if (auto* chart = dynamic_cast<CDockingContractChartWnd*>(ref.resolve())) {
    setAutoTradeRecord(*chart, completed);
    chart->markLayerDirty(kCompositorRealtimeLayer);
    if (chart->hwnd() != nullptr) pui::InvalidateRect(chart->hwnd(), nullptr, false);
  }
  addSpreadTierAndOpenEditor(completed.accountId, completed, pending ? &*pending : nullptr, cursor);
}

bool submitDraggedSpreadTiers(CDockingContractChartWnd& pane) {
  ChartPointerState& pointer = pane.pointer;
  if (!pointer.levelDragged) return false;
  // Cleared before the checks below, so one drag is submitted at most once even when they fail,
  // and pushed records are taken up again.
  pointer.levelDragged = false;
  const ZRAutoTradeData* record = shownSpreadMaker(pane);
  const ZRContractStatistics* model = pane.chartModel();
  if (record == nullptr || model == nullptr) return false;
  std::vector<SpreadTierRow> rows = spreadTierRows(*record);
  if (rows.empty()) return false;
  const double tick = pane.contract() != nullptr ? pane.contract()->minTick : 0;
  {
    std::lock_guard lock(model->seriesMutex);
    // Only the price comes from the model; the other fields stay as recorded. Rows and model tiers
    // pair up by index, and a row without a model tier keeps its recorded price.
    for (size_t i = 0; i < rows.size() && i < model->tiers.size(); ++i) rows[i].baseSpread = model->tiers[i].price;
  }
  // Applies to the undragged rows as well. With a tick of 0.2, a tier dropped at 1.29 becomes 1.2.
  for (SpreadTierRow& r : rows) r.baseSpread = roundToTick(r.baseSpread, tick);
  submitTiers(*record, rows);
  return true;
}

void showSpreadTierMenu(CDockingContractChartWnd& pane, int32_t tierIndex) {
  const ZRAutoTradeData* record = shownSpreadMaker(pane);
  if (record == nullptr) return;
  const std::vector<SpreadTierRow> rows = spreadTierRows(*record);
  if (tierIndex < 0 || tierIndex >= static_cast<int32_t>(rows.size())) return;
  const bool enabled = rows[static_cast<size_t>(tierIndex)].enabled != 0;
  const std::vector<ui::controls::CPopupMenuWndItem> items{
      {kTierToggle, utf8ToAcp(enabled ? "停用该挡" : "启用该挡"), false},
      {kTierDelete, utf8ToAcp("删除该挡"), false},
      {-1, "-", false},
      {kTierProperties, utf8ToAcp("挡位属性"), false}};
  const ui::docking::PaneRef ref = pane.getPaneRef();
  // The shown record can change while the menu is open, so its id is kept and compared when a
  // command arrives.
  const int64_t recordId = record->id;
  ui::controls::CPopupMenuWnd::show(cursorNow(), items, [ref, recordId, tierIndex](int id, char*) {
    if (auto* chart = dynamic_cast<CDockingContractChartWnd*>(ref.resolve()))
      onSpreadTierMenuCommand(*chart, recordId, tierIndex, id, cursorNow());
  });
}

void onSpreadTierMenuCommand(CDockingContractChartWnd& pane, int64_t recordId, int32_t tierIndex, int32_t id,
                             pui::POINT cursor) {
  const ZRAutoTradeData* shown = shownSpreadMaker(pane);
  if (shown == nullptr || shown->id != recordId) return;
  const ZRAutoTradeData record = *shown;
  std::vector<SpreadTierRow> rows = spreadTierRows(record);
  // Checked again because the same maker may have fewer tiers now than when the menu opened.
  if (tierIndex < 0 || tierIndex >= static_cast<int32_t>(rows.size())) return;
  const size_t at = static_cast<size_t>(tierIndex);
  switch (id) {
    case kTierProperties:
      // A null row opens the editor without adding a tier.
      addSpreadTierAndOpenEditor(record.accountId, record, nullptr, cursor);
      return;
    case kTierToggle:
      rows[at].enabled = rows[at].enabled != 0 ? 0 : 1;
      submitTiers(record, rows);
      return;
    case kTierDelete:
      // Later tiers move up by one index, and the shortened list is submitted whole.
      rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at));
      submitTiers(record, rows);
      return;
    default:
      return;
  }
}

void openSpreadTierEditorAtCursor(CDockingContractChartWnd& pane) {
  if (const ZRAutoTradeData* record = shownSpreadMaker(pane)) {
    const ZRAutoTradeData copy = *record;
    addSpreadTierAndOpenEditor(copy.accountId, copy, nullptr, cursorNow());
  }
}

}  // namespace panes::chart
