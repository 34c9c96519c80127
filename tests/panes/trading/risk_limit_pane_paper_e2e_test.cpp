// The risk limit pane on the real back end with the paper CTP, in this process: the paper account's
// limits are listed, the default row edited and stored, a contract added through the picker and then
// deleted after 是, each change read back from the account's worker; more rows than one answer
// holds are all listed.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "paper_front_end.h"
#include "paper_trading_steps.h"
#include "panes/trading/risklimits/contract_picker_hook.h"
#include "panes/trading/risklimits/risk_limit_pane.h"
#include "platform/ui/testing.h"
#include "settings_ui_fixture.h"
#include "ui/controls/popups/confirm_wnd.h"

namespace {

using namespace settings_ui_test;
using panes::trading::CDockingRiskLimitWnd;
using platform::ui::testing::PumpUntil;

class RiskLimitPanePaperTest : public SettingsUiTest {
 protected:
  void TearDown() override {
    // The picker installed by a test refers to a local variable of that test, so it must not
    // outlive it.
    panes::trading::installContractPicker({});
    SettingsUiTest::TearDown();
  }
};

// Each name is followed by a space, the last one too, so the expected strings end in a blank.
std::string contracts(const CDockingRiskLimitWnd* p) {
  std::string out;
  for (const ContractLimitSetting& r : p->rows().rows) out += panes::trading::limitContract(r) + " ";
  return out;
}

TEST_F(RiskLimitPanePaperTest, ThePaperAccountsLimitsAreEditedAddedAndDeleted) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29863, 29864));
  ASSERT_NO_FATAL_FAILURE(paper_trading_steps::logInPaperAccount(front));
  // Declared before the picker that writes to it, and alive until the test ends.
  panes::trading::ContractPicked picked;
  panes::trading::installContractPicker(
      [&](ui::docking::CDockingWndZRBase*, const std::string&, int, bool, panes::trading::ContractPicked cb) {
        // No picker window opens: the pane's callback is kept, and the test calls it later as if a
        // contract had been chosen.
        picked = std::move(cb);
      });

  panes::trading::registerRiskLimitPaneType();
  auto& host = top(RECT{0, 0, 560, 240});
  auto* p = static_cast<CDockingRiskLimitWnd*>(
      createPaneByType(panes::trading::kRiskLimitPaneType, u"limits", 1056, host.hwnd()));
  ASSERT_NE(p, nullptr);
  ShowWindow(p->hwnd(), SW_SHOW);
  // The caller reads the counter before it acts and passes that value, so an answer that comes
  // quickly is not missed. The queue is emptied on each try, because the pane takes its answers
  // from there.
  auto awaitList = [&](uint64_t before) {
    return PumpUntil([&] {
      front.drainUi();
      return p->listsTaken() > before;
    }, 60000);
  };
  auto awaitStore = [&](uint64_t before) {
    return PumpUntil([&] {
      front.drainUi();
      return p->storesTaken() > before;
    }, 60000);
  };
  ASSERT_TRUE(awaitList(0));
  EXPECT_EQ(p->currentAccount(), kPaperAccountId);
  ASSERT_FALSE(p->rows().rows.empty());
  EXPECT_EQ(panes::trading::limitContract(p->rows().rows[0]), "default");

  // The default row's message volume, stored and read back.
  uint64_t stores = p->storesTaken();
  // Row 1 of the table is rows[0], and column 5 holds info_limit.
  p->commitCellEdit(&p->table(), 1, 5, "4321");
  ASSERT_TRUE(awaitStore(stores));
  EXPECT_TRUE(p->rows().stored[0]);
  uint64_t lists = p->listsTaken();
  // A refresh fetches the rows again, so the checks below see what the worker stored and not what
  // the pane remembers from the edit.
  p->pressButton(CDockingRiskLimitWnd::kRefresh);
  ASSERT_TRUE(awaitList(lists));
  EXPECT_EQ(p->rows().rows[0].info_limit, 4321);
  EXPECT_EQ(p->rows().rows[0].cancel_fak_limit, 380) << "the worker's own FAK-cancel limit is stored, not 0 (no limit)";
  EXPECT_TRUE(p->rows().stored[0]) << "the back end holds the default row now";

  // A contract through the picker copies the default row.
  p->pressButton(CDockingRiskLimitWnd::kAdd);
  ASSERT_TRUE(picked);
  stores = p->storesTaken();
  // Stands for the user's choice: the contract and the account it was picked for.
  picked(std::make_unique<tillerbay::ZRContract>("rb2410", 0), kPaperAccountId);
  ASSERT_TRUE(awaitStore(stores));
  lists = p->listsTaken();
  p->pressButton(CDockingRiskLimitWnd::kRefresh);
  ASSERT_TRUE(awaitList(lists));
  ASSERT_EQ(contracts(p), "default rb2410 ");
  EXPECT_EQ(p->rows().rows[1].info_limit, 4321);

  // Deleted after 是.
  p->selectRow(1);
  // selectRow counts the pane's rows from 0, so row 1 is rb2410 here, while row 1 in
  // commitCellEdit above was the default row.
  ui::controls::CPopupConfirmWnd* confirm = p->askDelete();
  ASSERT_NE(confirm, nullptr);
  // Read before the answer is given, because the delete is followed by a new list and that is what
  // the wait looks for.
  lists = p->listsTaken();
  // Result 2 stands for 是. The popup is closed by hand, as the result is given directly and not by
  // a click.
  confirm->onResult(2);
  DestroyWindow(confirm->hwnd());
  ASSERT_TRUE(awaitList(lists));
  EXPECT_EQ(contracts(p), "default ");
  DestroyWindow(p->hwnd());
}

TEST_F(RiskLimitPanePaperTest, MoreRowsThanOnePageHoldsAreAllListed) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29867, 29868));
  ASSERT_NO_FATAL_FAILURE(paper_trading_steps::logInPaperAccount(front));
  // 250 contracts' limits stored with the worker: more than one answer of 820 carries.
  for (int i = 0; i < 250; ++i) {
    // Each row gets its own name and its own order limit, 0 to 249, so a lost or repeated row can
    // be told from the sum.
    ContractLimitSetting row{};
    std::snprintf(row.contract, sizeof row.contract, "zz%04d", i);
    row.order_limit = i;
    // Stored through the proxy and checked one by one, so a refused row is reported with its
    // number and not as a wrong count later.
    ASSERT_EQ(front.proxy->saveContractLimitSetting(kPaperAccountId, row), 0) << i;
  }

  panes::trading::registerRiskLimitPaneType();
  auto& host = top(RECT{0, 0, 560, 240});
  auto* p = static_cast<CDockingRiskLimitWnd*>(
      createPaneByType(panes::trading::kRiskLimitPaneType, u"limits", 1056, host.hwnd()));
  ASSERT_NE(p, nullptr);
  ShowWindow(p->hwnd(), SW_SHOW);
  // One list taken is enough here although it needs several answers: the row count is checked
  // straight after this wait, so the counter may only move once the last page is in.
  ASSERT_TRUE(PumpUntil([&] {
    front.drainUi();
    return p->listsTaken() > 0;
  }, 60000));
  const panes::trading::RiskLimitRows& rows = p->rows();
  // 250 stored contracts and the default row, which the test does not store itself.
  ASSERT_EQ(rows.rows.size(), 251u) << "the default row and every stored one";
  EXPECT_EQ(panes::trading::limitContract(rows.rows[0]), "default");
  int orderLimits = 0;
  // Starts at 1 to leave out the default row's own limit. The sum of 0 to 249 is 31125; a row
  // listed twice in place of another keeps the count but changes the sum.
  for (std::size_t i = 1; i < rows.rows.size(); ++i) orderLimits += rows.rows[i].order_limit;
  EXPECT_EQ(orderLimits, 249 * 250 / 2) << "each stored row once";
  DestroyWindow(p->hwnd());
}

}  // namespace
