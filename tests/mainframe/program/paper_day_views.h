#pragma once
// What the workstation's tests read of a paper account's day: the funds pane's figures, the notices
// of the log pane, the paper CTP's stored and live funds, and two replayed days of ticks.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "broker/md_links.h"
#include "core/code_page.h"
#include "mainframe/first_day/trader_views.h"
#include "mainframe/pane_openers.h"
#include "panes/trading/balance/balance_pane.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_sqlite_handler.h"
#include "paperctp/qk_paper_md_api.h"
#include "program_fixture.h"
#include "shared/records/qk_trade_records.h"
#include "support/paper_backend_root.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/sender_records.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {

namespace uit = platform::ui::testing;

inline std::string money(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// The value the funds pane shows under a label (UTF-8), empty when it shows none.
inline std::string fundsItem(const panes::trading::CDockingCTPAccountBalanceWnd& pane, const char* label) {
  for (const auto& item : pane.currentItems())
    if (std::string(acpToUtf8(item.label.c_str())) == label) return item.value;
  return {};
}

using first_day_test::noticesHolding;
using first_day_test::paperCounterFunds;

// The paper CTP's own funds row of the account: one column of it, as stored.
inline std::string storedFunds(const char* column, const char* accountId = kPaperAccountId) {
  std::vector<paperCTP::SqlRow> rows;
  paperCTP::paperStore().Select("SELECT * FROM 'CThostFtdcTradingAccountField' WHERE AccountID=?;", {accountId}, rows);
  return rows.empty() ? std::string() : rows.front()[column];
}

inline paperCTP::QKPaperMdApi* paperReplay(std::shared_ptr<QKMdApi>& hold) {
  hold = marketDataLink(4);
  return dynamic_cast<paperCTP::QKPaperMdApi*>(hold.get());
}

// A front-end answer awaited with the UI's messages pumped.
inline QKResponse awaited(std::future<QKResponse> answer) {
  uit::PumpUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
  return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? answer.get() : QKResponse{};
}

// The paper account's buy of one lot of rb2410 above the market, awaited.
inline QKResponse buyOneLotThroughTheMarket(QKClientProxy& proxy) {
  OrderRequest order{};
  std::snprintf(order.contract, sizeof order.contract, "rb2410");
  std::snprintf(order.exchange, sizeof order.exchange, "SHFE");
  std::snprintf(order.accountId, sizeof order.accountId, "%s", kPaperAccountId);
  order.price = 3510;
  order.volume = 1;
  return awaited(proxy.insertOrder(order));
}

inline panes::trading::CDockingCTPAccountBalanceWnd* openFundsPane() {
  auto* pane = dynamic_cast<panes::trading::CDockingCTPAccountBalanceWnd*>(
      openOrActivatePane(panes::trading::kBalancePaneType, u"实时资金", platform::ui::RECT{100, 100, 500, 500}));
  if (pane == nullptr) return nullptr;
  return uit::PumpUntil([&] { return pane->shownAccount() == kPaperAccountId && !fundsItem(*pane, "手续费").empty() &&
                                     fundsItem(*pane, "手续费") != "-"; },
                        30000)
             ? pane
             : nullptr;
}

// A tick row of the sample's day moved to its next day.
inline std::string onTheNextDay(std::string row) {
  row.replace(row.find("20240610"), 8, "20240611");
  return row;
}

// The two days' rows as the replay's days, the first paced at the clock.
inline void playTwoDays(TestDir& root, const std::string& first, const std::string& second) {
  const fs::path folder = root.path() / "data" / "paperctp";
  std::ofstream(folder / "day1.csv", std::ios::binary) << first;
  std::ofstream(folder / "day2.csv", std::ios::binary) << second;
  root.write("conf/backend.json",
             R"({"node_id": "wiring-test", "paperctp": {"enable": true, "tick_csv": "data/paperctp/day1.csv",
                 "tick_days": ["data/paperctp/day1.csv", "data/paperctp/day2.csv"], "speed_x100": 100,
                 "reset_on_login": true, "initial_balance": 1000000}})");
}

// Two replayed days of rb2410: the first paced at the clock for five minutes, at 3500 and from its
// 150th tick on at 3530 (the user trades early in it, and later its price is up); the second five
// ticks at 3520. The ask stands `askAbove` over the last price and the bid a tick under it.
inline void playTwoDaysOfRb(TestDir& root, double askAbove) {
  std::string first, second;
  for (int i = 0; i < 300; ++i) {
    char time[16];
    std::snprintf(time, sizeof time, "09:%02d:%02d", 1 + i / 60, i % 60);
    const double last = i < 150 ? 3500 : 3530;
    first += paper_backend::tickRow(i, "rb2410", time, last, last - 1, last + askAbove);
  }
  for (int i = 0; i < 5; ++i) {
    char time[16];
    std::snprintf(time, sizeof time, "09:10:%02d", i);
    second += onTheNextDay(paper_backend::tickRow(i, "rb2410", time, 3520, 3519, 3520 + askAbove));
  }
  playTwoDays(root, first, second);
}

// The lots the paper CTP holds of a contract on its long side, as stored.
inline int heldLots(const char* contract) {
  std::vector<paperCTP::SqlRow> rows;
  paperCTP::paperStore().Select("SELECT * FROM 'CThostFtdcInvestorPositionField' WHERE InstrumentID=? AND PosiDirection='2';",
                                {contract}, rows);
  int lots = 0;
  for (auto& row : rows) lots += std::atoi(row["Position"].c_str());
  return lots;
}

}  // namespace program_wiring_test
