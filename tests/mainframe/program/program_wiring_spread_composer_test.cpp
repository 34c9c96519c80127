// The futures spread composer of the contract selection pane as the program wires it, on the paper
// CTP: a single leg filled from the arbitrage table opens plainly, a second leg makes a spread the
// back end stores (602) and the pane opens, and a change of direction stores it again under the id
// the back end gave it.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "contract/zr_contract.h"
#include "panes/contracts/contract_select_opener.h"
#include "panes/contracts/contract_select_pane.h"
#include "panes/contracts/futures_spread_composer.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "program_fixture.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {
namespace {

using panes::contracts::CDockingContractSelectWnd;
using panes::contracts::FuturesSpreadComposer;
using platform::ui::testing::PumpUntil;

bool storedByBackEnd(const std::string& guid, const char* userId) {
  tillerbay::ZRContract probe("", tillerbay::kContractFuture);
  std::snprintf(probe.userId, sizeof probe.userId, "%s", userId);
  std::snprintf(probe.GUID, sizeof probe.GUID, "%s", guid.c_str());
  std::snprintf(probe.accountId, sizeof probe.accountId, "%s", kPaperAccountId);
  probe.isMultiLeg = true;
  return clientProxy()->multilegContractExists(&probe);
}

TEST_F(ProgramWiringTest, TheSpreadComposerStoresItsSpreadUnderOneGuidOnEveryChangeAndOpensIt) {
  ASSERT_TRUE(start());
  panes::contracts::showContractSelectPane(mainWindow(), 0, kPaperAccountId);
  auto* pane = dynamic_cast<CDockingContractSelectWnd*>(ui::docking::findPaneByType(panes::contracts::kContractSelectPaneType));
  ASSERT_NE(pane, nullptr);
  auto chooseTab = [&](int32_t tab) {
    for (std::size_t i = 0; i < pane->visibleTabs().size(); ++i)
      if (pane->visibleTabs()[i] == tab) pane->onHeaderButton(static_cast<int>(i));
  };
  chooseTab(panes::contracts::kTabFutures);
  ASSERT_TRUE(PumpUntil([&] { return pane->futuresTable().rowCount > 0; }, 30000))
      << "the paper contracts reached the front end's tables";
  chooseTab(panes::contracts::kTabArbitrage);
  ASSERT_GE(pane->arbitrageTable().rowCount, 1);
  FuturesSpreadComposer& composer = pane->spreadComposer();
  auto click = [&](const platform::ui::RECT& r) {
    platform::ui::InvalidateRect(pane->hwnd(), nullptr, false);
    platform::ui::UpdateWindow(pane->hwnd());
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    platform::ui::SendMessage(pane->hwnd(), platform::ui::WM_LBUTTONUP, 0, platform::ui::MAKELPARAM(x, y));
  };
  auto fill = [&](int slot, int row) {
    platform::ui::InvalidateRect(pane->hwnd(), nullptr, false);
    platform::ui::UpdateWindow(pane->hwnd());
    click(composer.hits[static_cast<std::size_t>(slot)].row);
    ASSERT_EQ(composer.selected(), slot);
    pane->onCellClick(&pane->arbitrageTable(), row, 0);
  };

  const uint64_t opened = pane->contractsOpened();
  ASSERT_NO_FATAL_FAILURE(fill(0, 1));
  EXPECT_EQ(pane->contractsOpened(), opened + 1) << "one leg opens as a plain contract";
  EXPECT_TRUE(composer.rememberedGuid().empty());

  ASSERT_NO_FATAL_FAILURE(fill(1, 1));  // the paper day lists one future of the exchange: both legs of it
  ASSERT_TRUE(PumpUntil([&] { return pane->contractsOpened() == opened + 2; }, 30000)) << "stored and opened";
  const std::string guid = composer.rememberedGuid();
  ASSERT_FALSE(guid.empty());
  EXPECT_EQ(guid.find_first_not_of("0123456789"), std::string::npos) << "the id the back end stored it under";
  EXPECT_TRUE(storedByBackEnd(guid, composer.slot(0).contract->userId));

  click(composer.hits[1].direction);
  EXPECT_EQ(composer.slot(1).direction, -1);
  ASSERT_TRUE(PumpUntil([&] { return pane->contractsOpened() == opened + 3; }, 30000));
  EXPECT_EQ(composer.rememberedGuid(), guid);
  EXPECT_TRUE(storedByBackEnd(guid, composer.slot(0).contract->userId));
  const std::string name = composer.composeName();
  EXPECT_NE(name.find('-'), std::string::npos) << name;
}

}  // namespace
}  // namespace program_wiring_test
