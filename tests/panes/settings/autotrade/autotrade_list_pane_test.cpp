// The auto-trade list pane offscreen, on a proxy whose 710 and 702 answers are streamed as the back end
// streams them: the cell texts, the loads of both filters and their order, the header sorts, older
// loads' answers dropped and pushes folded into one reload, the rows the chart pane adds and removes,
// the click that opens only the last clicked auto-trade in the linked panes; the pictures at 1.0 and 1.5.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "autotrade_list_fixture.h"
#include "backend/worker/front_end_records.h"
#include "shared/records/qk_trade_records.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "ui/docking/pane_link.h"
#include "platform/ui/input.h"
#include "ui/docking/pane_type_registry.h"

namespace {

using namespace autotrade_list_test;
using platform::os::gbkToUtf8;

TEST(AutotradeListPaneTexts, StatusNameAndProfitOfARecord) {
  // The fifth RowSpec value picks the last part of the name. 1 takes the formula name, or "公式交易"
  // when that is empty; 37 gives "价差做市" even though the row also carries "MA"; the unknown 99
  // leaves nothing after the dash.
  struct Case {
    RowSpec row;
    const char* name;
    // The three flags after the kind decide the status, and the third one wins: when it is set the
    // row is "归档" whatever the others hold. Otherwise a first flag of 0 gives "挂起", and with the
    // first set the second chooses between "正常" and "观察".
    const char* status;
    // Profits are rounded to two decimals, so 12.345 reads "12.35" and 0.004 reads "0.00".
    const char* profit;
  } cases[] = {
      {{1, 1, "A", "rb2410", 1, 1, 1, 0, 12.345, "MA交叉"}, "rb2410-5分钟-MA交叉", "正常", "12.35"},
      {{2, 1, "A", "rb2410", 1, 1, 0, 0, -3, ""}, "rb2410-5分钟-公式交易", "观察", "-3.00"},
      {{3, 1, "A", "ag2412", 37, 0, 1, 0, 0, "MA"}, "ag2412-5分钟-价差做市", "挂起", "0.00"},
      {{4, 1, "A", "ag2412", 99, 1, 1, 1, 0.004, "", 16}, "ag2412-日线-", "归档", "0.00"},
      {{5, 1, "A", "IF2403", 2, 0, 0, 1, 7.5, "", 6}, "IF2403-1分钟-做市", "归档", "7.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AutotradeRow row = rowOf(c.row);
    EXPECT_EQ(gbkToUtf8(panes::settings::autotradeRowName(row)), c.name);
    EXPECT_EQ(gbkToUtf8(panes::settings::autotradeStatusText(row)), c.status);
    EXPECT_EQ(panes::settings::autotradeProfitText(row), c.profit);
  }
}

class AutotradeListPaneTest : public AutotradeListTest {
 protected:
  // The second argument of keep is the status a query asks for, seen later as "8001/0". Sequence
  // numbers (the second value of a row) run across both accounts: 31 has 1, 40 has 2, 30 has 3 and
  // 32 has 4. Row 20 also has 2, but it lies under status 2, which the first filter does not ask
  // for.
  void keepTwoAccounts() {
    keep("8001", 0, {{30, 3, "8001", "rb2410", 1, 0, 0, 0, 5, "MA"}});
    keep("8001", 1, {{31, 1, "8001", "ag2412", 1, 1, 1, 0, -2, "MA"}, {32, 4, "8001", "rb2410", 37, 1, 0, 0, 9}});
    keep("8001", 2, {{20, 2, "8001", "cu2405", 1, 0, 0, 1, 1, "MA"}});
    keep("7001", 1, {{40, 2, "7001", "IF2403", 2, 1, 1, 0, 3}});
  }
  // Clicks the header cell of a table column.
  static void clickHeader(CDockingCTPAutotradeWnd* p, int32_t column) {
    // The column is an index into the table as shown, not one of the pane's column constants, so
    // callers must allow for a hidden account column.
    const RECT cell = p->table().cellRect(1, column);  // the header is the row above the first
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, p->table().rowHeight() / 2);
    SendMessage(p->table().hwnd(), WM_LBUTTONDOWN, 0x0001, at);
    SendMessage(p->table().hwnd(), WM_LBUTTONUP, 0, at);
  }
};

TEST_F(AutotradeListPaneTest, EveryAccountsStoredStatusesAreListedBySequence) {
  keepTwoAccounts();
  logIn("8001");
  logIn("7001");
  CDockingCTPAutotradeWnd* p = open(4);
  ASSERT_NE(p, nullptr);
  // The queries are sorted before the comparison, so the test fixes which account and status pairs
  // are asked but not the order in which they arrive. Two accounts times two statuses make the 4
  // passed to open.
  std::vector<std::string> asked = queries();
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"7001/0", "7001/1", "8001/0", "8001/1"}));
  EXPECT_EQ(idsOf(p->rows()), (std::vector<int64_t>{31, 40, 30, 32}));
  EXPECT_EQ(p->table().rowCount, 4);
  ASSERT_TRUE(p->multiAccount());
  ASSERT_EQ(p->table().columns.size(), 5u);
  EXPECT_EQ(gbkToUtf8(p->table().columns[0]->title), "账户          ");

  // "关闭" asks for the archived ones only; "正常" brings the others back.
  clearQueries();
  press(p, 1, 2);
  EXPECT_EQ(p->filter(), 1);
  asked = queries();
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"7001/2", "8001/2"}));
  EXPECT_EQ(idsOf(p->rows()), (std::vector<int64_t>{20}));
  EXPECT_EQ(p->table().rowCount, 1);
  press(p, 0, 4);
  EXPECT_EQ(idsOf(p->rows()), (std::vector<int64_t>{31, 40, 30, 32}));
}

TEST_F(AutotradeListPaneTest, TheAccountColumnFollowsTheSecondLogin) {
  keepTwoAccounts();
  logIn("8001");
  CDockingCTPAutotradeWnd* p = open(2);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->multiAccount());
  ASSERT_EQ(p->table().columns.size(), 4u);
  EXPECT_EQ(gbkToUtf8(p->table().columns[0]->title), "序号");
  // Cell texts are GBK, so the Chinese part of the expected text is converted before comparing.
  // Without the account column, position 1 is the name; once the second account is in, every
  // column moves one to the right and position 1 becomes the sequence.
  EXPECT_EQ(p->cellText(p->rows()[0], p->columnAt(1)), "ag2412-5" + platform::os::utf8ToGbk("分钟-MA"));
  logIn("7001");
  p->onDataChanged();
  EXPECT_TRUE(p->multiAccount());
  EXPECT_EQ(p->table().columns.size(), 5u);
  EXPECT_EQ(p->columnAt(1), CDockingCTPAutotradeWnd::kSequence);
}

TEST_F(AutotradeListPaneTest, HeaderClicksCycleTheSortOfProfitAndLeaveStatusAlone) {
  keepTwoAccounts();
  logIn("8001");
  struct Case {
    int column;
    // The profits are -2 for 31, 5 for 30 and 9 for 32. The first click sorts them downwards, the
    // second upwards, and the third leaves the ids descending. Upward profit happens to equal the
    // opening sequence order, so only the first and third results tell a sort from no sort. Status
    // keeps the sequence order for two clicks and then also ends at descending ids.
    std::vector<std::vector<int64_t>> afterEachClick;
  } cases[] = {
      {CDockingCTPAutotradeWnd::kProfit, {{32, 30, 31}, {31, 30, 32}, {32, 31, 30}}},
      {CDockingCTPAutotradeWnd::kStatus, {{31, 30, 32}, {31, 30, 32}, {32, 31, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    CDockingCTPAutotradeWnd* p = open(2);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(idsOf(p->rows()), (std::vector<int64_t>{31, 30, 32}));
    for (const auto& expected : c.afterEachClick) {
      clickHeader(p, c.column - 1);  // no account column with one account
      EXPECT_EQ(idsOf(p->rows()), expected);
    }
    // Each case needs a fresh pane, because the sort state of the clicks before would shift the
    // cycle.
    DestroyWindow(p->hwnd());
  }
}

TEST_F(AutotradeListPaneTest, AnOlderLoadsAnswersAreDroppedAndPushesFoldIntoOneReload) {
  keepTwoAccounts();
  logIn("8001");
  CDockingCTPAutotradeWnd* p = open(2);
  ASSERT_NE(p, nullptr);
  hold(true);
  p->reload();  // generation n, held
  p->reload();  // generation n + 1, held
  // Two loads of one account send two queries each, so four held answers mean both generations are
  // waiting at the same time.
  ASSERT_TRUE(PumpUntil([&] { return heldCount() == 4; }, 30000));
  // Three status pushes and a trade push while the load is in flight: one reload after it.
  const uint64_t asked = p->reloadsAsked();
  // The pushes are counted in reloadsAsked, while loadsStarted counts the loads that really begin.
  // Comparing the two shows the folding: four more asked, one more started.
  QKAutotradeStatus status{};
  status.id = 31;
  for (int k = 0; k < 3; ++k)
    proxy_->onCodedEvent(700, reinterpret_cast<const unsigned char*>(&status), static_cast<int>(sizeof status));
  QKTradeData trade{};
  proxy_->listeners().fanOut(kSlotTrades, &trade);
  ASSERT_TRUE(PumpUntil([&] { return p->reloadsAsked() == asked + 4; }, 30000));
  // Taken after all four pushes were counted, so the later check for loads + 1 sees only the
  // reload that follows the load in flight.
  const uint64_t loads = p->loadsStarted();
  EXPECT_TRUE(p->rows().empty()) << "a load empties the list at its start";
  clearQueries();
  // Holding is switched off before the release, so that the queries of the follow-up reload are
  // answered at once instead of being held as well.
  hold(false);
  release();
  ASSERT_TRUE(PumpUntil([&] { return p->loadsStarted() == loads + 1 && !p->loadInFlight(); }, 30000));
  // Were the older generation's answers accepted too, each id would appear twice here.
  EXPECT_EQ(idsOf(p->rows()), (std::vector<int64_t>{31, 30, 32})) << "no doubled rows";
  EXPECT_EQ(queries().size(), 2u) << "one reload for the four pushes";
}

TEST_F(AutotradeListPaneTest, TheChartPanesAddedAndDeletedRecordsChangeTheRows) {
  keepTwoAccounts();
  logIn("8001");
  CDockingCTPAutotradeWnd* p = open(2);
  ASSERT_NE(p, nullptr);
  // The list is put in descending profit order first, to show that a change of the rows does not
  // keep it: after each step that changes the list the ids ascend. Record 5 has sequence 9 and
  // would come last by sequence, yet it stands first.
  p->onSortChanged(&p->table(), CDockingCTPAutotradeWnd::kProfit - 1, 1);
  ASSERT_EQ(idsOf(p->rows()), (std::vector<int64_t>{32, 30, 31}));
  struct Step {
    WPARAM added;
    int64_t id;
    std::vector<int64_t> rows;
  } steps[] = {{1, 5, {5, 30, 31, 32}}, {0, 31, {5, 30, 32}}, {0, 77, {5, 30, 32}}, {1, 90, {5, 30, 32, 90}}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.id);
    // The record goes over as a raw pointer in the LPARAM and the test does not free it. A
    // deletion goes by id alone: the record sent for 31 names rb2410 and sequence 9, unlike the
    // listed row, and still removes it. The unknown id 77 changes nothing.
    auto* record = new AutotradeRow(rowOf({s.id, 9, "8001", "rb2410", 1, 1, 1, 0, 0}));
    EXPECT_EQ(SendMessage(p->hwnd(), panes::settings::kAutotradeAddedOrDeletedMessage, s.added,
                          reinterpret_cast<LPARAM>(record)),
              0);
    EXPECT_EQ(idsOf(p->rows()), s.rows);
    EXPECT_EQ(p->table().rowCount, static_cast<int32_t>(s.rows.size()));
  }
}

// A DOM pane of the link group that keeps what the links hand it.
class LinkedDom : public ui::docking::CDockingWndZRBase, public ui::docking::PaneLinkTarget {
 public:
  std::vector<std::string> contracts;
  std::vector<int64_t> autoTrades;
  void onPaneLink(int, const ui::docking::PaneLinkBinding& b) override {
    contracts.push_back(std::string(b.contract->contract) + "@" + b.contract->accountId);
    // A link may come without an auto-trade; it is kept as 0 so both vectors stay equally long.
    autoTrades.push_back(b.autoTrade != nullptr ? b.autoTrade->id : 0);
  }
};

TEST_F(AutotradeListPaneTest, OnlyTheLastClickedAutotradeOpensInTheLinkedPanes) {
  keepTwoAccounts();
  logIn("8001");
  // The pane type registry outlives the test, so a destructor takes type 13 out again, even when
  // an ASSERT leaves the test early.
  struct DroppedDomType {
    ~DroppedDomType() { ui::docking::PaneTypeRegistry().erase(13); }
  } droppedDomType;
  ui::docking::registerPaneType(13, [] { return new LinkedDom; }, true, false);
  auto list = std::make_unique<tillerbay::FrontendAccountList>();
  list->push_back(std::make_unique<CTPAccount>());
  std::strcpy(list->back()->id, "8001");
  std::strcpy(list->back()->user_id, "u1");
  tillerbay::frontendAccountList = std::move(list);
  const ui::docking::PaneBaseServices saved = ui::docking::paneBaseServices();
  // Installing replaces the whole set of services, so the test changes one member of a copy and
  // keeps the original to put back.
  ui::docking::PaneBaseServices services = saved;
  auto& frame = top(RECT{600, 0, 700, 100});
  services.mainFrameWindow = [h = frame.hwnd()] { return h; };
  ui::docking::installPaneBaseServices(services);

  CDockingCTPAutotradeWnd* p = open(2);
  ASSERT_NE(p, nullptr);
  auto* dom = make<LinkedDom>(13, RECT{0, 300, 200, 400});
  ASSERT_NE(dom, nullptr);
  // Two quick clicks: the first row's answer arrives after the second click and only refreshes it.
  p->onCellClick(&p->table(), 1, 0);  // 31
  // Table rows count from 1, as the header is row 0. Waiting for two more records than this makes
  // sure both answers were handled before the links are checked; a wait for one could pass before
  // the second arrived.
  const uint64_t records = p->recordsTaken();
  p->onCellClick(&p->table(), 2, 0);  // 30
  ASSERT_TRUE(PumpUntil([&] { return p->recordsTaken() >= records + 2; }, 30000));
  EXPECT_EQ(dom->autoTrades, (std::vector<int64_t>{30}));
  // Row 30 trades rb2410 and row 31 ag2412, so the contract also proves that the first click was
  // not linked.
  EXPECT_EQ(dom->contracts, (std::vector<std::string>{"rb2410@8001"}));
  EXPECT_EQ(p->awaitedId(), 0);
  // An id the back end does not know comes back empty: nothing is linked and the click stays awaited.
  {
    // The lock guards byId_ against the scripted back end, which may be reading it for an answer.
    std::lock_guard<std::mutex> guard(lock_);
    byId_.erase(32);
  }
  p->onCellClick(&p->table(), 3, 0);
  ASSERT_TRUE(PumpUntil([&] { return p->recordsTaken() >= records + 3; }, 30000));
  EXPECT_EQ(dom->autoTrades.size(), 1u);
  EXPECT_EQ(p->awaitedId(), 32);

  ui::docking::installPaneBaseServices(saved);
  // The accounts are cleared through the list pointer, so this has to come before the reset that
  // empties the pointer.
  tillerbay::clearAccountList(*tillerbay::frontendAccountList);
  tillerbay::frontendAccountList.reset();
}

TEST_F(AutotradeListPaneTest, PicturesAtBothScales) {
  keepTwoAccounts();
  logIn("8001");
  logIn("7001");
  struct Case {
    RECT where;
    // The second rectangle measures 930 by 300, which is 1.5 times 620 by 200, so both pictures
    // show the same layout at their own scale.
    const char* picture;
  } cases[] = {{{0, 0, 620, 200}, "autotrade_list_pane"}, {{1400, 100, 2330, 400}, "autotrade_list_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    // The cursor is parked outside both rectangles so that no hover highlight gets into the
    // picture.
    SetCursorPos(3000, 3000);
    CDockingCTPAutotradeWnd* p = open(4, c.where);
    ASSERT_NE(p, nullptr);
    InvalidateRect(p->hwnd(), nullptr, false);
    p->table().refresh();
    expectPicture(c.where, c.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

}  // namespace
