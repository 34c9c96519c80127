// The stock-option combination pane in the workstation as the program wires it, on a stock-option
// account whose broker fronts are the scripted front (linked under the program root's stock-option
// interface folder), the paper account logged out after the start: the account logs in holding one
// declared bull call spread, which the pane opened afterwards, the first listener of position pushes,
// lists under "已组合" with its legs named from the contract table the login brought; a straddle the
// broker then reports fills "组合回报", and the back end's requery of the combinations that follows it
// adds it to "已组合". The account is still logged in when the workstation stops.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell_services.h"
#include "backend/account_commands.h"
#include "contract/frontend_contract_tables.h"
#include "core/code_page.h"
#include "panes/settings/scripted_front_accounts.h"
#include "panes/trading/combinations/comb_cells.h"
#include "panes/trading/combinations/comb_manager_pane.h"
#include "platform/ui/geometry.h"
#include "program_fixture.h"
#include "scripted_front.h"
#include "transport/event_catalogue.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

namespace pt = panes::trading;
using platform::ui::testing::PumpUntil;

constexpr const char* kSoptAccount = "sopt-a";

template <class T>
T zeroed() {
  T record;
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  return record;
}

// An option on 510050 of the SSE expiring in one series.
ctp_sopt::CThostFtdcInstrumentField option(const char* code, const char* name, char type, double strike) {
  auto f = zeroed<ctp_sopt::CThostFtdcInstrumentField>();
  std::snprintf(f.InstrumentID, sizeof f.InstrumentID, "%s", code);
  std::snprintf(f.InstrumentFullName, sizeof f.InstrumentFullName, "%s", utf8ToAcpString(name).c_str());
  std::snprintf(f.ExchangeID, sizeof f.ExchangeID, "SSE");
  std::snprintf(f.ProductID, sizeof f.ProductID, "510050");
  std::snprintf(f.UnderlyingInstrID, sizeof f.UnderlyingInstrID, "510050");
  std::snprintf(f.ExpireDate, sizeof f.ExpireDate, "20991222");
  f.ProductClass = '6';
  f.OptionsType = type;
  f.StrikePrice = strike;
  f.VolumeMultiple = 10000;
  f.PriceTick = 0.0001;
  f.IsTrading = 1;
  return f;
}

ctp_sopt::CThostFtdcInvestorPositionCombineDetailField combined(const char* tradeId, const char* codes, int amount) {
  auto p = zeroed<ctp_sopt::CThostFtdcInvestorPositionCombineDetailField>();
  std::snprintf(p.ComTradeID, sizeof p.ComTradeID, "%s", tradeId);
  std::snprintf(p.CombInstrumentID, sizeof p.CombInstrumentID, "%s", codes);
  std::snprintf(p.ExchangeID, sizeof p.ExchangeID, "SSE");
  std::snprintf(p.TradingDay, sizeof p.TradingDay, "20240902");
  p.Direction = '0';
  p.TotalAmt = amount;
  return p;
}

// A stock-option account of the local user on the scripted fronts.
QKAccountConfig soptAccount() {
  QKAccountConfig config = scripted_accounts::scriptedCtpAccount(kSoptAccount, "期权户", "3001");
  config.exchangeType = 3;
  return config;
}

class CombManagerPaneProgramTest : public ProgramWiringTest {
 protected:
  void SetUp() override {
    ProgramWiringTest::SetUp();
    scripted::front().reset();
    scripted::Script& script = scripted::front().script();
    auto sse = zeroed<CThostFtdcExchangeField>();
    std::snprintf(sse.ExchangeID, sizeof sse.ExchangeID, "SSE");
    script.exchangeRecords = {sse};
    script.soptInstrumentRecords = {option("10007001", "50ETF购12月2500", '1', 2.5),
                                    option("10007002", "50ETF购12月2700", '1', 2.7),
                                    option("10007003", "50ETF沽12月2500", '2', 2.5)};
    auto funds = zeroed<ctp_sopt::CThostFtdcTradingAccountField>();
    std::snprintf(funds.BrokerID, sizeof funds.BrokerID, "9999");
    funds.Balance = funds.Available = 1'000'000;
    script.addQueryRecord("ReqQryTradingAccount", funds);
    script.addQueryRecord("ReqQryInvestorPositionCombineDetail", combined("CT1", "10007001&10007002", 2));
    for (const char* link : {"SOPT/libsoptthosttraderapi_se.so", "SOPT/libsoptthostmduserapi_se.so"}) {
      const std::filesystem::path at = root_.path() / "Interfaces" / link;
      std::filesystem::create_directories(at.parent_path());
      std::filesystem::create_symlink(KS_SCRIPTED_FRONT_PATH, at);
    }
  }
  void TearDown() override {
    ProgramWiringTest::TearDown();
    scripted::front().reset();
  }

  static std::vector<std::string> shownCombinations(pt::CDockingCTPStockOptionCombManagerWnd* p) {
    std::vector<std::string> out;
    for (const pt::CombPositionRow& r : p->positions())
      out.push_back(r.accountId + ":" + r.combTradeId + ":" + r.combCode + ":" + std::to_string(r.quantity));
    return out;
  }
  static std::string utf8(const std::string& gbk) { return acpToUtf8(gbk.c_str()); }
};

TEST_F(CombManagerPaneProgramTest, AStockOptionAccountOnTheScriptedFrontFillsBothTabs) {
  ASSERT_TRUE(start());
  QKClientProxy* proxy = clientProxy();
  ASSERT_NE(proxy, nullptr);
  ASSERT_EQ(proxy->saveTradingAccount(soptAccount()), 0);
  // The simulated account runs alone: it is logged out first.
  proxy->StopAccount(kPaperAccountId, 4);
  ASSERT_EQ(getAccountRunState(kPaperAccountId), 0);

  std::string text;
  int32_t code = 0;
  ASSERT_TRUE(proxy->StartAccount(kSoptAccount, &text, &code)) << text << " " << code;
  ASSERT_TRUE(PumpUntil([&] { return proxy->isAccountLoggedIn(kSoptAccount); }, 120000)) << "the stock-option account logs in";
  // No pane takes position pushes yet: the pane opened now asks for the combinations, and their
  // snapshot reaches it only if the back end sends it position pushes by then.
  ui::docking::QKWorkspace* ws = currentWorkspace();
  ASSERT_NE(ws, nullptr);
  ASSERT_EQ(proxy->listeners().totalCount(kSubPositions), 0);
  auto* pane = dynamic_cast<pt::CDockingCTPStockOptionCombManagerWnd*>(
      ui::docking::createPaneByType(pt::kCombManagerPaneType, u"组合", 3701, ws->manager.hwnd()));
  ASSERT_NE(pane, nullptr);
  ws->manager.dockPane(pane, nullptr, 0.5f);

  const std::string spread = std::string(kSoptAccount) + ":CT1:10007001&10007002:2";
  ASSERT_TRUE(PumpUntil([&] { return shownCombinations(pane) == std::vector<std::string>{spread}; }, 60000));
  ASSERT_TRUE(PumpUntil([&] { return pane->positionsTable().rowCount == 1; }, 30000));
  // The legs are named from the contract table the login publishes to the front end.
  const pt::CombPositionRow row = pane->positions()[0];
  const auto cell = [&](int column) { return utf8(pt::combPositionCell(row, 1, column, nullptr).text); };
  ASSERT_TRUE(PumpUntil([&] { return cell(pt::kCombPosType) == "认购牛市"; }, 60000))
      << cell(pt::kCombPosType) << " " << static_cast<bool>(tillerbay::findContractTradeInfo("10007001", 1, 3));
  EXPECT_EQ(cell(pt::kCombPosContract1), "50ETF购12月2500-10007001");
  EXPECT_EQ(cell(pt::kCombPosContract2), "50ETF购12月2700-10007002");

  // The broker reports a straddle declared; the requery it sets off finds it beside the spread.
  scripted::front().editScript([](scripted::Script& script) {
    script.addQueryRecord("ReqQryInvestorPositionCombineDetail", combined("CT2", "10007001&10007003", 1));
  });
  scripted::ScriptedSoptTraderApi* trader = scripted::front().lastSoptTrader();
  ASSERT_NE(trader, nullptr);
  trader->post([](ctp_sopt::CThostFtdcTraderSpi& spi) {
    auto a = zeroed<ctp_sopt::CThostFtdcCombActionField>();
    std::snprintf(a.InstrumentID, sizeof a.InstrumentID, "10007001&10007003");
    std::snprintf(a.ExchangeID, sizeof a.ExchangeID, "SSE");
    std::snprintf(a.ActionLocalID, sizeof a.ActionLocalID, "41");
    std::snprintf(a.ComTradeID, sizeof a.ComTradeID, "CT2");
    std::snprintf(a.TradingDay, sizeof a.TradingDay, "20240902");
    std::snprintf(a.StatusMsg, sizeof a.StatusMsg, "%s", utf8ToAcpString("已组合").c_str());
    a.Direction = '1';
    a.CombDirection = '0';
    a.Volume = 1;
    spi.OnRtnCombAction(&a);
  });
  ASSERT_TRUE(PumpUntil([&] { return pane->actions().size() == 1; }, 60000));
  const QKCombAction action = pane->actions()[0];
  EXPECT_STREQ(action.actionLocalId, "41");
  EXPECT_EQ(utf8(pt::combActionCell(action, 1, pt::kCombActType, nullptr).text), "跨式");
  EXPECT_EQ(utf8(pt::combActionCell(action, 1, pt::kCombActMethod, nullptr).text), "组合");
  EXPECT_EQ(utf8(pt::combActionCell(action, 1, pt::kCombActStatus, nullptr).text), "已组合");
  ASSERT_TRUE(PumpUntil([&] {
    return shownCombinations(pane) == std::vector<std::string>{spread, std::string(kSoptAccount) + ":CT2:10007001&10007003:1"};
  }, 60000)) << "the requery's snapshot replaces the account's rows";

  pane->onHeaderButton(1);
  ASSERT_TRUE(PumpUntil([&] { return pane->actionsTable().rowCount == 1; }, 30000));
  EXPECT_TRUE(platform::ui::IsWindowVisible(pane->actionsTable().hwnd()));
}

}  // namespace
}  // namespace program_wiring_test
