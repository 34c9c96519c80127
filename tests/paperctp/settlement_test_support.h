#pragma once
// Test support for the daily settlement: records seeded straight into the store, GBK line helpers,
// and a child process (this test program started again in a given folder) for the tests that end a
// process in the middle of a settlement or start one with a given paperctp.config.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "paper_test_support.h"
#include "paperctp/paper_keys.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_row_converters.h"
#include "platform/os/process.h"

namespace settletest {

using namespace paperCTP;

// The trading day the settlement cases seed and settle: a Monday.
inline constexpr const char* kDay = "20240610";

inline void put(const ReplaceStatement& s) { ASSERT_TRUE(paperStore().Insert(s.sql, s.values)) << s.sql; }

inline CThostFtdcTradingAccountField account(double preBalance) {
  CThostFtdcTradingAccountField a{};
  copyText(a.BrokerID, "9999");
  copyText(a.AccountID, "PAPER01");
  copyText(a.CurrencyID, "CNY");
  a.PreBalance = a.Balance = a.Available = preBalance;
  a.BizType = '1';
  return a;
}

inline CThostFtdcInvestorPositionField position(const char* id, const char* exchange, char direction, char date,
                                                int volume, double cost, const char* day) {
  CThostFtdcInvestorPositionField p{};
  copyText(p.BrokerID, "9999");
  copyText(p.InvestorID, "PAPER01");
  copyText(p.InstrumentID, id);
  copyText(p.ExchangeID, exchange);
  copyText(p.TradingDay, day);
  p.PosiDirection = direction;
  p.HedgeFlag = '1';
  p.PositionDate = date;
  p.Position = volume;
  p.TodayPosition = date == '1' ? volume : 0;
  p.YdPosition = date == '1' ? 0 : volume;
  p.PositionCost = p.OpenCost = cost;
  p.MarginRateByMoney = 0.1;
  return p;
}

inline CThostFtdcInvestorPositionDetailField detail(const char* id, const char* exchange, char direction,
                                                    const char* openDate, const char* tradeId, int volume,
                                                    double openPrice, double lastSettlement, const char* day) {
  CThostFtdcInvestorPositionDetailField d{};
  copyText(d.BrokerID, "9999");
  copyText(d.InvestorID, "PAPER01");
  copyText(d.InstrumentID, id);
  copyText(d.ExchangeID, exchange);
  copyText(d.OpenDate, openDate);
  copyText(d.TradeID, tradeId);
  copyText(d.TradingDay, day);
  d.HedgeFlag = '1';
  d.Direction = direction;
  d.TradeType = '0';
  d.Volume = volume;
  d.OpenPrice = openPrice;
  d.LastSettlementPrice = lastSettlement;
  d.MarginRateByMoney = 0.1;
  return d;
}

inline LocalTradeField trade(const char* id, const char* exchange, const char* tradeId, char direction, char offset,
                             double price, int volume, double commission, const char* day) {
  LocalTradeField t{};
  copyText(t.BrokerID, "9999");
  copyText(t.InvestorID, "PAPER01");
  copyText(t.InstrumentID, id);
  copyText(t.ExchangeID, exchange);
  copyText(t.TradeID, tradeId);
  copyText(t.TradingDay, day);
  t.Direction = direction;
  t.OffsetFlag = offset;
  t.HedgeFlag = '1';
  t.Price = price;
  t.Volume = volume;
  t.Commission = commission;
  return t;
}

// The rows of one table, read through the store.
inline std::vector<SqlRow> rowsOf(const char* table, const std::string& where = "") {
  std::vector<SqlRow> rows;
  EXPECT_TRUE(paperStore().Select(std::string("SELECT * FROM '") + table + "'" + where + ";", rows));
  return rows;
}

// A statement's lines without their CR LF ends.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find("\r\n", start);
    if (end == std::string::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

inline bool hasLine(const std::string& text, const std::string& line) {
  for (const auto& l : linesOf(text))
    if (l == line) return true;
  return false;
}

// The environment variable that makes a child test do its work; unset in normal runs.
inline const char* kChildVariable = "KESTRUNE_SETTLE_CHILD";

// Runs the disabled child test `test` of this program in `folder` with the child variable set to
// `task`; returns its exit code (128 + N when signal N ended it, as a shell would report it; -1 when it
// could not be started or did not end within two minutes). Its output goes to child.log.
inline int runChild(const std::filesystem::path& folder, const std::string& test, const std::string& task) {
  platform::os::ProcessOptions options;
  options.environment.emplace_back(kChildVariable, task);
  options.workingDirectory = folder.string();
  options.outputFile = (folder / "child.log").string();
  platform::os::Process child;
  std::string error;
  if (!child.start({platform::os::executablePath(), "--gtest_filter=" + test, "--gtest_also_run_disabled_tests"},
                   options, &error)) {
    ADD_FAILURE() << error;
    return -1;
  }
  platform::os::ProcessStatus status;
  if (child.wait(120000, &status, &error) != platform::os::WaitResult::Ended) {
    ADD_FAILURE() << "child test " << test << " did not end: " << error;
    return -1;  // the handle kills and reaps it
  }
  return status.kind == platform::os::ProcessStatus::Kind::Exited ? status.code : 128 + status.code;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace settletest
