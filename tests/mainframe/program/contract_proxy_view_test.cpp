// The contract helpers' view of the client proxy as the program installs it: the latest ticks of the
// proxy's tick subscriptions, the proxy's window for notices, and nothing once the proxy is gone.

#include <cstdio>
#include <cstring>

#include "app/command_result_notice.h"
#include "contract/frontend_services.h"
#include "core/code_page.h"
#include "mainframe/main_frame.h"
#include "program_fixture.h"
#include "broker/tick_map.h"
#include "shared/records/qk_tick.h"
#include "transport/proxy/client_proxy.h"

namespace program_wiring_test {
namespace {

TEST_F(ProgramWiringTest, TheContractHelpersSeeTheProxysTicksAndNoticeWindow) {
  ASSERT_TRUE(start());
  tillerbay::ContractClientProxy* view = tillerbay::contractClientProxy();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->hasWindow());

  // A tick of a listed contract as the stream delivers it to the proxy: the helpers read it by kind
  // and code.
  ASSERT_NE(register_contract(clientProxy()->ticks().tickMap(4), "io2406-C-3600"), nullptr);
  QKTick pushed{};
  std::snprintf(pushed.instrumentId, sizeof pushed.instrumentId, "%s", "io2406-C-3600");
  pushed.exchangeType = 4;
  pushed.lastPrice = 123.4;
  clientProxy()->ticks().onTickPush(pushed);
  QKTick seen{};
  ASSERT_TRUE(view->findContract(4, "io2406-C-3600", seen));
  EXPECT_EQ(seen.lastPrice, 123.4);
  EXPECT_FALSE(view->findContract(4, "io2406-P-3600", seen));
  EXPECT_FALSE(view->findContract(4, "", seen));

  // A refused command's notice goes to the proxy's window, the main frame.
  notifyCommandResult(-1, "combination refused");
  ASSERT_TRUE(platform::ui::testing::PumpUntil(
      [] { return CMainFrame::instance() != nullptr && CMainFrame::instance()->lastNotice() != nullptr; }, 30000));
  EXPECT_STREQ(CMainFrame::instance()->lastNotice()->text, "combination refused");
  EXPECT_EQ(CMainFrame::instance()->lastNotice()->level, 3);

  stop();
  // The view outlives the proxy and answers "none".
  EXPECT_EQ(tillerbay::contractClientProxy(), view);
  EXPECT_FALSE(view->hasWindow());
  EXPECT_FALSE(view->findContract(4, "io2406-C-3600", seen));
}

}  // namespace
}  // namespace program_wiring_test
