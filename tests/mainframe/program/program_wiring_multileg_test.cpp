// The multi-leg property pane as the program wires it, on the paper CTP: type 20 makes the real pane,
// and a contract clicked in the contract selection pane binds it with the paper account's stamp,
// subscribes its ticks and paints it.

#include <gtest/gtest.h>

#include <string>

#include "contract/zr_contract.h"
#include "mainframe/main_frame.h"
#include "mainframe/pane_openers.h"
#include "panes/contracts/contract_select_opener.h"
#include "panes/contracts/contract_select_pane.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "program_fixture.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

using panes::contracts::multileg_pane::CDockingMultiLegPropertyWnd;

// Runs the path from a picked contract to a painted pane. The multi-leg pane is opened first so
// that it exists when the selection pane sends out the click, then the test waits in turn for
// rows, for the bound contract and for a paint. Each wait pumps messages, since the results arrive
// after the call that starts them.
TEST_F(ProgramWiringTest, MultiLegPaneIsBuiltAndTakesAContractLinkedFromTheContractSelection) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(ui::docking::paneTypeBuilt(panes::contracts::multileg_pane::kMultiLegPaneType));
  auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(openOrActivatePane(
      panes::contracts::multileg_pane::kMultiLegPaneType, u"组合", platform::ui::RECT{100, 100, 900, 600}));
  ASSERT_NE(pane, nullptr);
  panes::contracts::showContractSelectPane(mainWindow(), 0, kPaperAccountId);
  auto* select = dynamic_cast<panes::contracts::CDockingContractSelectWnd*>(
      ui::docking::findPaneByType(panes::contracts::kContractSelectPaneType));
  ASSERT_NE(select, nullptr);
  // onHeaderButton takes a position among the visible tabs, not a tab id, so the futures tab is
  // looked up first: if it stands third, the call gets 2.
  for (std::size_t i = 0; i < select->visibleTabs().size(); ++i)
    if (select->visibleTabs()[i] == panes::contracts::kTabFutures) select->onHeaderButton(static_cast<int>(i));
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return select->futuresTable().rowCount > 0; }, 30000));
  // Counted before the click, because binding adds the subscription and the later check needs a
  // figure without it.
  const std::size_t subscribers = clientProxy()->ticks().subscriberCount();
  select->onCellClick(&select->futuresTable(), 1, 0);
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return pane->contract() != nullptr; }, 30000));
  EXPECT_EQ(std::string(pane->contract()->accountId), kPaperAccountId);
  EXPECT_EQ(pane->contract()->exchange_type, 4u);
  EXPECT_EQ(pane->subscribedStrategyId(), 0) << "a plain contract: no strategy snapshot";
  EXPECT_GT(clientProxy()->ticks().subscriberCount(), subscribers) << "the pane follows the contract's ticks";
  // The pane may already have painted while empty, so paintedOnce alone proves nothing; a first
  // leg row with a bottom above 0 shows that the table was laid out.
  pane->setDirty();
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return pane->paintedOnce() && pane->legRowRects[0].bottom > 0; }, 30000))
      << "the bound contract's table is painted";
}

}  // namespace
}  // namespace program_wiring_test
