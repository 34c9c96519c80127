// The contract selection pane as the program wires it, on the paper CTP: the frame's opener shows it
// for the logged-in paper account with the futures kinds' tabs and the paper contracts, a row click
// hands a stamped contract to the linked panes, a favourite the back end stored is listed, and a picker opened from it delivers a stamped copy
// on a double click and closes.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/kestrune_app.h"
#include "backend/favorite_commands.h"
#include "mainframe/main_frame.h"
#include "platform/ui/message_loop.h"
#include "transport/proxy/client_proxy.h"
#include "platform/ui/input.h"
#include "panes/contracts/contract_picker.h"
#include "panes/contracts/contract_select_opener.h"
#include "panes/contracts/contract_select_pane.h"
#include "program_fixture.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

using panes::contracts::CDockingContractSelectWnd;

TEST_F(ProgramWiringTest, TheContractSelectPaneShowsThePaperAccountAndItsPickerDeliversAStampedContract) {
  ASSERT_TRUE(start());
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::contracts::kContractSelectPaneType));
  panes::contracts::showContractSelectPane(mainWindow(), 0, kPaperAccountId);
  auto* pane = dynamic_cast<CDockingContractSelectWnd*>(ui::docking::findPaneByType(panes::contracts::kContractSelectPaneType));
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->accountId(), kPaperAccountId);
  EXPECT_EQ(pane->exchangeType(), 4);
  EXPECT_EQ(pane->tabTitles(), (std::vector<std::string>{"自选合约", "期货合约", "期货期权", "期权组合", "期货套利"}));
  for (std::size_t i = 0; i < pane->visibleTabs().size(); ++i)
    if (pane->visibleTabs()[i] == panes::contracts::kTabFutures) pane->onHeaderButton(static_cast<int>(i));
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return pane->futuresTable().rowCount > 0; }, 30000))
      << "the paper contracts reached the front end's tables";
  pane->onCellClick(&pane->futuresTable(), 1, 0);
  EXPECT_EQ(pane->contractsOpened(), 1u) << "the row's contract carries the paper account's stamp";

  // A favourite the back end stored (801) is listed once the pane hears the favourites changed.
  QKFavoriteContract favorite{};
  std::snprintf(favorite.userId, sizeof favorite.userId, "%s", signedInUserId().c_str());
  std::snprintf(favorite.accountId, sizeof favorite.accountId, "%s", kPaperAccountId);
  std::snprintf(favorite.contract, sizeof favorite.contract, "%s", pane->futuresList().front()->contract);
  favorite.contractType = 2;
  favorite.exchangeType = 4;
  ASSERT_EQ(clientProxy()->saveFavoriteContract(favorite), 0);
  pane->onHeaderButton(0);
  const uint64_t loads = pane->favoriteLoads();
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return pane->favoriteLoads() > loads; }, 30000));
  platform::ui::PostMessage(pane->hwnd(), panes::contracts::kFavoritesChangedMessage, 0, 0);
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return pane->favoriteLoads() > loads + 1; }, 30000));
  ASSERT_EQ(pane->favoriteCount(), 1u);
  EXPECT_EQ(pane->favoriteCellText(1, 1), favorite.contract);

  std::vector<std::string> picked;
  panes::contracts::openContractPicker(pane, kPaperAccountId, 6, false, [&](tillerbay::ZRContract* c, const char* account) {
    picked.push_back(std::string(c->accountId) + "/" + account);
    c->clearLegs();
    delete c;
  });
  auto* picker =
      dynamic_cast<CDockingContractSelectWnd*>(ui::docking::findPaneByType(panes::contracts::kContractPickerPaneType));
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(platform::ui::IsWindowEnabled(mainWindow()));
  ASSERT_GT(picker->futuresTable().rowCount, 0);
  picker->onCellDoubleClick(&picker->futuresTable(), 1, 0);
  EXPECT_EQ(picked, (std::vector<std::string>{std::string(kPaperAccountId) + "/" + kPaperAccountId}));
  ASSERT_TRUE(platform::ui::testing::PumpUntil(
      [] { return ui::docking::findPaneByType(panes::contracts::kContractPickerPaneType) == nullptr; }, 30000));
  EXPECT_TRUE(platform::ui::IsWindowEnabled(mainWindow()));
}

}  // namespace
}  // namespace program_wiring_test
