#pragma once
// What the trader sees, read from the panes as they stand, beside what the paper CTP's own books hold:
// the working orders, the positions and the funds. And the checks that they tell one truth: the paper
// CTP's working orders are the order pane's working rows, the ladder's resting marks and the chart's
// order lines; its positions are the position pane's rows and the strategies' lots; the funds pane's
// trade figures are its account's and the position pane's margins add up to the funds pane's. A check
// answers what differs, empty when nothing does. UI thread.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "backend/account_lifecycle.h"
#include "backend/account_query_thread.h"
#include "backend/account_slot_table.h"
#include "backend/worker/ctp_account_worker.h"
#include "chart/model/zr_contract_statistics.h"
#include "core/byte_fields.h"
#include "core/code_page.h"
#include "core/strategy_trigger_line.h"
#include "panes/chart/contract_chart_pane.h"
#include "panes/chart/dom/dom_ladder_model.h"
#include "panes/chart/dom/dom_pane.h"
#include "panes/diag/output_pane.h"
#include "panes/trading/balance/balance_pane.h"
#include "panes/trading/orders/order_pane.h"
#include "panes/trading/orders/order_rows.h"
#include "panes/trading/positions/position_pane.h"
#include "platform/ui/testing.h"
#include "paperctp/paper_process_state.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"
#include "ui/docking/pane_refs.h"

namespace first_day_test {

// A working order: its contract, side (0 buy, 1 sell), price in whole ticks of 0.001 and lots left.
using WorkingOrder = std::tuple<std::string, int, long long, int>;
// Lots held of a contract on a side (0 long, 1 short).
using HeldKey = std::pair<std::string, int>;

inline long long priceKey(double price) { return std::llround(price * 1000); }

inline std::string listedOrders(const std::multiset<WorkingOrder>& items) {
  std::ostringstream out;
  out << "{";
  for (const auto& [code, side, price, left] : items)
    out << " " << code << (side == 0 ? " 买" : " 卖") << left << "@" << static_cast<double>(price) / 1000;
  out << " }";
  return out.str();
}
inline std::string listedHeld(const std::map<HeldKey, int>& held) {
  std::ostringstream out;
  out << "{";
  for (const auto& [key, lots] : held) out << " " << key.first << (key.second == 0 ? " 多" : " 空") << lots;
  out << " }";
  return out.str();
}

// The paper CTP's own books, read from its store.
struct PaperBooks {
  static std::vector<paperCTP::SqlRow> rows(const std::string& sql) {
    std::vector<paperCTP::SqlRow> out;
    paperCTP::paperStore().Select(sql, out);
    return out;
  }
  static std::string field(const paperCTP::SqlRow& row, const char* name) {
    const auto it = row.find(name);
    return it == row.end() ? std::string() : it->second;
  }
  static double number(const paperCTP::SqlRow& row, const char* name) { return std::atof(field(row, name).c_str()); }

  // Orders still in the book: status 1 (part traded, queueing) and 3 (none traded, queueing).
  static std::multiset<WorkingOrder> workingOrders() {
    std::multiset<WorkingOrder> out;
    for (const auto& r : rows("SELECT * FROM 'CThostFtdcOrderField' WHERE OrderStatus IN ('1', '3');"))
      out.emplace(field(r, "InstrumentID"), field(r, "Direction") == "0" ? 0 : 1, priceKey(number(r, "LimitPrice")),
                  static_cast<int>(number(r, "VolumeTotal")));
    return out;
  }
  static std::map<HeldKey, int> positions() {
    std::map<HeldKey, int> out;
    for (const auto& r : rows("SELECT * FROM 'CThostFtdcInvestorPositionField';")) {
      const int lots = static_cast<int>(number(r, "Position"));
      if (lots != 0) out[{field(r, "InstrumentID"), field(r, "PosiDirection") == "3" ? 1 : 0}] += lots;
    }
    return out;
  }
  // The account's figure of a column (CurrMargin, Commission, CloseProfit ...), NaN without an account.
  static double account(const char* column) {
    const auto all = rows("SELECT * FROM 'CThostFtdcTradingAccountField';");
    return all.empty() ? std::nan("") : number(all.front(), column);
  }
};

inline std::string money2(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", std::fabs(v) < 0.005 ? 0.0 : v);
  return text;
}

// The order pane's working rows.
inline std::multiset<WorkingOrder> orderPaneWorking(panes::trading::CDockingCTPOrderWnd& pane) {
  std::multiset<WorkingOrder> out;
  for (const auto& row : pane.displayRows())
    if (panes::trading::orderCancellable(row.order.status))
      out.emplace(fieldText(row.order.InstrumentID, sizeof row.order.InstrumentID), row.order.direction == 0 ? 0 : 1,
                  priceKey(row.order.LimitPrice), row.order.VolumeTotal);
  return out;
}

// The live resting lines of a strategy as the views draw them from the front end's lines (the ladder's
// marks and the chart's order lines): contract, side, price and lots left. Read off copies taken under
// the registry's lock: the pushes rewrite the registered lines in place on the stream's thread.
inline std::multiset<WorkingOrder> restingLinesOf(int64_t strategyId) {
  std::multiset<WorkingOrder> out;
  if (strategyId == 0) return out;
  for (const auto& line : snapshotOfClientTriggerLinesOfStrategy(strategyId)) {
    if (!line || !panes::chart::dom::isLiveLine(*line)) continue;
    if (line->trigged_action != kTriggerActionRestBuy && line->trigged_action != kTriggerActionRestSell) continue;
    out.emplace(fieldText(line->contract, sizeof line->contract), line->trigged_action == kTriggerActionRestBuy ? 0 : 1,
                priceKey(panes::chart::dom::linePrice(*line)), std::max(0, line->trigged_position - line->tradedVolume));
  }
  return out;
}

// The ladder's resting marks: the lots its rows mark "挂" over its whole book (the rows out of view
// counted as the ladder counts them in its totals), by side.
inline std::pair<int, int> ladderRestingLots(const panes::chart::dom::CDockingContractDOMWnd& dom) {
  int buy = 0, sell = 0;
  for (const auto& line : snapshotOfClientTriggerLinesOfStrategy(dom.strategyId())) {
    if (!line || !panes::chart::dom::isLiveLine(*line)) continue;
    if (line->trigged_action == kTriggerActionBuy) buy -= std::max(0, line->trigged_position - line->tradedVolume);
    if (line->trigged_action == kTriggerActionSell) sell -= std::max(0, line->trigged_position - line->tradedVolume);
  }
  return {dom.ladder().totalBuyVolume + buy, dom.ladder().totalSellVolume + sell};
}

// The chart's order lines as its last frame drew them: resting lines still working.
inline int chartOrderLines(panes::chart::CDockingContractChartWnd& chart) {
  int n = 0;
  for (const auto& t : chart.chartModel()->triggerLines)
    if (t.line && (t.line->status == 0 || t.line->status == 6) &&
        (t.line->trigged_action == kTriggerActionRestBuy || t.line->trigged_action == kTriggerActionRestSell))
      ++n;
  return n;
}

inline std::map<HeldKey, int> positionPaneHeld(panes::trading::CDockingCTPPositionWnd& pane) {
  std::map<HeldKey, int> out;
  for (const auto& row : pane.displayRows())
    if (row.totalPosition != 0) out[{row.contract, row.direction}] += row.totalPosition;
  return out;
}

inline double positionPaneMargin(panes::trading::CDockingCTPPositionWnd& pane) {
  double sum = 0;
  for (const auto& row : pane.displayRows()) sum += row.margin;
  return sum;
}

// The funds pane's shown value of an item (its UTF-8 label), empty when it shows none.
inline std::string fundsPaneValue(const panes::trading::CDockingCTPAccountBalanceWnd& pane, const std::string& label) {
  for (const auto& item : pane.currentItems())
    if (std::string(acpToUtf8(item.label.c_str())) == label) return item.value;
  return {};
}

// The lots the strategies hold, by contract and side, over the strategies the front end knows.
inline std::map<HeldKey, int> strategiesHeld(const std::vector<int64_t>& strategyIds) {
  std::map<HeldKey, int> out;
  for (const int64_t id : strategyIds) {
    const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(id);
    if (!s) continue;
    for (int i = 0; i < s->leg_count && i < kStrategyMaxLegs; ++i) {
      const int q = s->legs[i].accumulate_quantity;
      if (q != 0) out[{fieldText(s->legs[i].contract, sizeof s->legs[i].contract), q > 0 ? 0 : 1}] += std::abs(q);
    }
  }
  return out;
}

// How many notices of the operation log pane ("操作日志") hold the text (UTF-8); -1 without the pane.
inline int noticesHolding(const std::string& text) {
  auto* log = dynamic_cast<panes::diag::CDockingOutputWnd*>(ui::docking::findPaneByType(panes::diag::kOutputPaneType));
  if (log == nullptr) return -1;
  int n = 0;
  for (const auto& e : log->entries())
    if (std::string(acpToUtf8(e->text)).find(text) != std::string::npos) ++n;
  return n;
}

// The simulated account's funds as the counter answers a query now (its stored row takes the marks
// only now and then); false without an answer in 10 s.
inline bool paperCounterFunds(QKAccountData& out, const char* accountId = kPaperAccountId) {
  AccountSlotTable& slots = accountSlotTable();
  const int slot = slots.findAccountSlot(accountId);
  auto* worker = slot >= 0 ? dynamic_cast<CTPAccountWorker*>(slots.worker(slot)) : nullptr;
  if (worker == nullptr || worker->queryThread() == nullptr) return false;
  auto answer = std::make_shared<std::promise<std::vector<QKAccountData>>>();
  std::future<std::vector<QKAccountData>> rows = answer->get_future();
  worker->queryThread()->queryTradingAccountAsync([answer](std::vector<QKAccountData>&& found, bool ok) {
    answer->set_value(ok ? std::move(found) : std::vector<QKAccountData>{});
  });
  if (!platform::ui::testing::PumpUntil([&] { return rows.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                        10000))
    return false;
  const std::vector<QKAccountData> found = rows.get();
  if (found.empty()) return false;
  out = found.front();
  return true;
}

// --- One account's books and views, where more than one account trades (copy trading) -------------
// The paper CTP keeps every simulated account in one store; these read the rows of one account
// (its investor id is its account id) and the panes' rows of that account.

inline std::multiset<WorkingOrder> accountWorkingOrders(const std::string& account) {
  std::multiset<WorkingOrder> out;
  for (const auto& r : PaperBooks::rows("SELECT * FROM 'CThostFtdcOrderField' WHERE OrderStatus IN ('1', '3');"))
    if (PaperBooks::field(r, "InvestorID") == account)
      out.emplace(PaperBooks::field(r, "InstrumentID"), PaperBooks::field(r, "Direction") == "0" ? 0 : 1,
                  priceKey(PaperBooks::number(r, "LimitPrice")), static_cast<int>(PaperBooks::number(r, "VolumeTotal")));
  return out;
}
inline std::map<HeldKey, int> accountPositions(const std::string& account) {
  std::map<HeldKey, int> out;
  for (const auto& r : PaperBooks::rows("SELECT * FROM 'CThostFtdcInvestorPositionField';")) {
    const int lots = static_cast<int>(PaperBooks::number(r, "Position"));
    if (lots != 0 && PaperBooks::field(r, "InvestorID") == account)
      out[{PaperBooks::field(r, "InstrumentID"), PaperBooks::field(r, "PosiDirection") == "3" ? 1 : 0}] += lots;
  }
  return out;
}
// The account's figure of a column, NaN without its row.
inline double accountFigure(const std::string& account, const char* column) {
  for (const auto& r : PaperBooks::rows("SELECT * FROM 'CThostFtdcTradingAccountField';"))
    if (PaperBooks::field(r, "AccountID") == account) return PaperBooks::number(r, column);
  return std::nan("");
}
inline std::multiset<WorkingOrder> orderPaneWorkingOf(panes::trading::CDockingCTPOrderWnd& pane, const std::string& account) {
  std::multiset<WorkingOrder> out;
  for (const auto& row : pane.displayRows())
    if (row.accountId == account && panes::trading::orderCancellable(row.order.status))
      out.emplace(fieldText(row.order.InstrumentID, sizeof row.order.InstrumentID), row.order.direction == 0 ? 0 : 1,
                  priceKey(row.order.LimitPrice), row.order.VolumeTotal);
  return out;
}
inline std::map<HeldKey, int> positionPaneHeldOf(panes::trading::CDockingCTPPositionWnd& pane, const std::string& account) {
  std::map<HeldKey, int> out;
  for (const auto& row : pane.displayRows())
    if (row.accountId == account && row.totalPosition != 0) out[{row.contract, row.direction}] += row.totalPosition;
  return out;
}
inline double positionPaneMarginOf(panes::trading::CDockingCTPPositionWnd& pane, const std::string& account) {
  double sum = 0;
  for (const auto& row : pane.displayRows())
    if (row.accountId == account) sum += row.margin;
  return sum;
}
// The lots the account's strategies in the front end's copy hold, by contract and side.
inline std::map<HeldKey, int> accountStrategiesHeld(const std::string& account) {
  std::vector<int64_t> ids;
  forEachClientFutureStrategy([&](const FutureStrategy* s) {
    if (s != nullptr && fieldText(s->account_id, sizeof s->account_id) == account) ids.push_back(s->id);
  });
  return strategiesHeld(ids);
}
// --- end of one account's books and views ----------------------------------------------------------

}  // namespace first_day_test
