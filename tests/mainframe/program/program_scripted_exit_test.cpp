// An ordinary CTP account whose broker fronts are the scripted front (linked under the program root's
// CTP interface folder) is still logged in when the workstation stops: the back end abandons its
// trader adapter, which must stay reachable, so the leak check that ends the test run reports
// nothing for it. (The stock-option account of the combination pane's run stops the same way.)

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "panes/settings/scripted_front_accounts.h"
#include "platform/ui/geometry.h"
#include "program_fixture.h"
#include "scripted_front.h"
#include "transport/proxy/client_proxy.h"

namespace program_wiring_test {
namespace {

using platform::ui::testing::PumpUntil;

constexpr const char* kCtpAccount = "ctp-exit";

class ScriptedAccountAtExitTest : public ProgramWiringTest {
 protected:
  void SetUp() override {
    ProgramWiringTest::SetUp();
    scripted::front().reset();
    scripted::Script& script = scripted::front().script();
    CThostFtdcExchangeField shfe;
    std::memset(&shfe, 0, sizeof shfe);
    std::snprintf(shfe.ExchangeID, sizeof shfe.ExchangeID, "SHFE");
    script.exchangeRecords = {shfe};
    script.instrumentRecords = {scripted_accounts::rbInstrument("rb2410")};
    CThostFtdcTradingAccountField funds;
    std::memset(&funds, 0, sizeof funds);
    std::snprintf(funds.BrokerID, sizeof funds.BrokerID, "9999");
    funds.Balance = funds.Available = 1'000'000;
    script.addQueryRecord("ReqQryTradingAccount", funds);
    for (const char* link : {"CTP/libthosttraderapi_se.so", "CTP/libthostmduserapi_se.so"}) {
      const std::filesystem::path at = root_.path() / "Interfaces" / link;
      std::filesystem::create_directories(at.parent_path());
      std::filesystem::create_symlink(KS_SCRIPTED_FRONT_PATH, at);
    }
  }
  void TearDown() override {
    ProgramWiringTest::TearDown();
    scripted::front().reset();
  }
};

TEST_F(ScriptedAccountAtExitTest, AnOrdinaryAccountStillLoggedInWhenTheWorkstationStopsLeavesNoLostAdapter) {
  ASSERT_TRUE(start());
  QKClientProxy* proxy = clientProxy();
  ASSERT_NE(proxy, nullptr);
  ASSERT_EQ(proxy->saveTradingAccount(scripted_accounts::scriptedCtpAccount(kCtpAccount, "退出户", "4001")), 0);
  // The simulated account runs alone: it is logged out first.
  proxy->StopAccount(kPaperAccountId, 4);
  ASSERT_EQ(getAccountRunState(kPaperAccountId), 0);
  std::string text;
  int32_t code = 0;
  ASSERT_TRUE(proxy->StartAccount(kCtpAccount, &text, &code)) << text << " " << code;
  ASSERT_TRUE(PumpUntil([&] { return proxy->isAccountLoggedIn(kCtpAccount); }, 120000)) << "the account logs in";
  ASSERT_NE(scripted::front().lastTrader(), nullptr);
  // TearDown stops the workstation with the account logged in.
}

}  // namespace
}  // namespace program_wiring_test
