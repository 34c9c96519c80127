// The auto-trade history pane in the workstation as the program wires it, on the paper CTP: the pane
// type is there, and an auto-trade made on the paper account (700) shown in it is asked for its
// closed strategies (711) and takes the back end's answer: none yet, so the curve is the creation hour
// alone.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/signed_in_user.h"
#include "contract/zr_contract.h"
#include "mainframe/pane_openers.h"
#include "panes/settings/autotrade/autotrade_history_pane.h"
#include "program_fixture.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

using panes::settings::AutotradeRow;
using panes::settings::CDockingCTPAutotradeHistoryWnd;
namespace uit = platform::ui::testing;

TEST_F(ProgramWiringTest, AnAutotradesHistoryPaneTakesTheBackEndsClosedStrategies) {
  ASSERT_TRUE(start());
  QKClientProxy* proxy = clientProxy();
  ASSERT_NE(proxy, nullptr);
  ASSERT_TRUE(ui::docking::paneTypeBuilt(panes::settings::kAutotradeHistoryPaneType));
  auto* p = dynamic_cast<CDockingCTPAutotradeHistoryWnd*>(createPaneInCurrentWorkspace(
      panes::settings::kAutotradeHistoryPaneType, u"算法交易历史成交", platform::ui::RECT{100, 100, 740, 420}));
  ASSERT_NE(p, nullptr);

  auto detail = std::make_unique<AutotradeRow>();
  std::memset(detail.get(), 0, sizeof *detail);
  detail->type = 1;
  detail->periodType = 8;
  std::snprintf(detail->userId, sizeof detail->userId, "%s", signedInUser().userId.c_str());
  std::strcpy(detail->accountId, kPaperAccountId);
  std::strcpy(detail->contract, "rb2410");
  std::optional<std::string> body;
  proxy->addAutotrade(*detail, [&body](int32_t, const char*, const char* text) { body = text != nullptr ? text : ""; });
  ASSERT_TRUE(uit::PumpUntil([&] { return body.has_value(); }, 60000));
  detail->id = std::atoll(body->c_str());
  ASSERT_GT(detail->id, 0);
  detail->createdDate = 1704418200;  // 2024-01-05 09:30 China time

  tillerbay::ZRContract contract("rb2410", tillerbay::kContractFuture);
  contract.exchange_type = 4;
  p->showAutotrade(&contract, detail.get());
  ASSERT_TRUE(uit::PumpUntil([&] { return p->answersTaken() == 1; }, 60000));
  EXPECT_TRUE(p->strategies().empty());
  ASSERT_EQ(p->curve().size(), 1u);
  EXPECT_EQ(p->curve()[0].time, 1704416400) << "the creation hour";
  EXPECT_EQ(p->curve()[0].value, 0);
}

}  // namespace
}  // namespace program_wiring_test
