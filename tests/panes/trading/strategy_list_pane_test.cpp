// The strategy list pane offscreen, on a proxy with scripted answers: the active class read from the
// client strategy cache, the filter and its title, strategies announced and changed, a logged-out
// account's rows going at once, the closed class asking each account (413) with one generation and
// dropping an older one's results, the force close asked 是/否 before 431, a dragged row written to
// the state, two accounts' header rows folded by a click and kept in the state, a late result freed
// with the closed pane, and the pictures at 1.0 and 1.5.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "core/code_page.h"
#include "panes/trading/positions/position_pane.h"
#include "panes/trading/strategies/strategy_cells.h"
#include "panes/trading/strategies/strategy_list_pane.h"
#include "platform/os/debug_output.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "shared/strategy_model/future_strategy.h"
#include "trading_pane_fixture.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/strategy_command_record.h"
#include "ui/controls/popups/confirm_wnd.h"

namespace {

using namespace trading_pane_test;
using panes::trading::CDockingCTPStrategyWnd;
namespace pt = panes::trading;

// A short description of one strategy, filled by position. The defaults make it active with no
// quantity, so most tests give only the first four values. The name is UTF-8.
struct Made {
  int64_t id;
  const char* account;
  int32_t sequence;
  const char* name;
  // Statuses 1 and 9 are used for rows of the active class, and 2 to 4 for rows of the closed
  // class.
  int32_t status = 1;
  int32_t quantity = 0;
  int32_t direction = 0;
};

// Expands the description into a full record with one rb2410 leg. The name is converted to the
// ANSI code page, the encoding in which the pane's texts are compared later. Text that is too long
// for its buffer is cut, not overrun.
FutureStrategy record(const Made& m) {
  FutureStrategy s;
  s.id = m.id;
  std::snprintf(s.user_id, sizeof s.user_id, "trader");
  std::snprintf(s.account_id, sizeof s.account_id, "%s", m.account);
  s.sequence = m.sequence;
  std::snprintf(s.strategy_name, sizeof s.strategy_name, "%s", utf8ToAcpString(m.name).c_str());
  std::snprintf(s.underlying, sizeof s.underlying, "rb");
  s.status = m.status;
  s.accumulate_quantity = m.quantity;
  s.direction = m.direction;
  s.leg_count = 1;
  std::snprintf(s.legs[0].contract, sizeof s.legs[0].contract, "rb2410");
  s.legs[0].mintick = 1;
  return s;
}

// Tests put records into the client cache, open a pane on them, then post it the messages it would
// receive in use and read back the visible ids and the commands sent. The cache, the account list
// and the contract table are process-wide, so set-up and tear-down bracket them.
class StrategyListPaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    pt::registerStrategyListPaneType();
    if (!tillerbay::frontendAccountList) tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    auto table = std::make_shared<tillerbay::ContractTable>(16);
    // The entry is filled in before the table is handed over, so readers of the installed table
    // never meet a half-written contract.
    ContractTradeInfo* info = table->acquire("rb2410");
    std::snprintf(info->name, sizeof info->name, "%s", utf8ToAcpString("螺纹钢2410").c_str());
    info->multiplier = 10;
    info->minTick = 1;
    tillerbay::replaceFrontendContractTable(0, table);
  }
  void TearDown() override {
    platform::ui::SetMenuTestResponder({});
    // These are the only two accounts the tests store strategies under. A test that uses another
    // one must add it here, or its strategies would show up in later tests.
    for (const char* a : {"8001", "7001"}) purgeClientStrategiesOfAccount(a);
    TradingPaneTest::TearDown();
    tillerbay::replaceFrontendContractTable(0, nullptr);
    if (tillerbay::frontendAccountList) tillerbay::clearAccountList(*tillerbay::frontendAccountList);
  }
  // Kind 2 is a logout. The update goes through the proxy, and the pane reacts by a message posted
  // to itself, so callers have to pump before they look at the rows.
  void logOut(const char* account) {
    QKAccountListUpdate u{};
    std::strcpy(u.accountId, account);
    u.kind = 2;
    proxy_->onAccountListUpdate(u);
  }
  // Writes the cache only. A pane that is already open has to be sent an announcement or a change
  // notice before it takes the record up.
  static void cache(const Made& m) { storeClientStrategy(m.id, std::make_shared<FutureStrategy>(record(m))); }
  CDockingCTPStrategyWnd* open(RECT r = RECT{0, 0, 1000, 200}) {
    auto* p = make<CDockingCTPStrategyWnd>(pt::kStrategyListPaneType, r);
    if (p == nullptr) return nullptr;
    // Choosing the active class loads it on a job, which tells the pane when it is done.
    const uint64_t before = p->messagesTaken();
    // The counter is read before the class is chosen. Read afterwards, it might already include
    // the job's message and the wait would run out.
    p->selectStrategyClass(0);
    // EXPECT is used because a fatal assertion cannot leave a function that returns a value.
    EXPECT_TRUE(PumpUntil([&] { return p->messagesTaken() > before; }, 30000));
    return p;
  }
  // Posts a message to the pane and waits until it has handled it.
  static void deliver(CDockingCTPStrategyWnd* p, UINT m, WPARAM w, LPARAM l) {
    // Any message the pane handles raises the counter, so nothing else should be on its way when
    // this is called. A failed ASSERT leaves only this helper, and the test goes on. After a
    // successful post the payload in l belongs to the pane.
    const uint64_t before = p->messagesTaken();
    ASSERT_TRUE(PostMessage(p->hwnd(), m, w, l));
    ASSERT_TRUE(PumpUntil([&] { return p->messagesTaken() > before; }, 30000));
  }
  static LPARAM text(const std::string& t) { return reinterpret_cast<LPARAM>(new std::string(t)); }
  // Announcements and change notices carry malloc memory, as strdup gives here, whereas load
  // results are made with new. A payload must match what its message's handler releases.
  static LPARAM heapText(const char* t) { return reinterpret_cast<LPARAM>(strdup(t)); }
  static LPARAM noticeCopy(const char* t) {
    char* copy = static_cast<char*>(std::malloc(std::strlen(t) + 1));
    std::strcpy(copy, t);
    return reinterpret_cast<LPARAM>(copy);
  }
  std::vector<QKCommand> sent(uint16_t code) {
    // The lock covers only the copying. Callers get their own list in sending order and can call
    // this again inside a wait to see newer commands.
    std::lock_guard<std::mutex> guard(command_->mutex);
    std::vector<QKCommand> out;
    for (const QKCommand& c : command_->sent)
      if (c.code == code) out.push_back(c);
    return out;
  }
  static void leftClick(CDockingCTPStrategyWnd* p, POINT at) {
    const LPARAM l = MAKELPARAM(at.x, at.y);
    SendMessage(p->table().hwnd(), WM_MOUSEMOVE, 0, l);
    SendMessage(p->table().hwnd(), WM_LBUTTONDOWN, 0x0001, l);
    SendMessage(p->table().hwnd(), WM_LBUTTONUP, 0, l);
  }
  // Rows count from 1 and include account header rows, so this serves both to click a strategy and
  // to fold an account.
  static void clickRow(CDockingCTPStrategyWnd* p, int row) {
    const RECT cell = p->table().cellRect(row, pt::kStratSequence);
    leftClick(p, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  }
  void rightClick(CDockingCTPStrategyWnd* p, int row) {
    const RECT cell = p->table().cellRect(row, pt::kStratName);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessage(p->table().hwnd(), WM_MOUSEMOVE, 0, at);
    SendMessage(p->table().hwnd(), WM_RBUTTONDOWN, 0x0002, at);
    SendMessage(p->table().hwnd(), WM_RBUTTONUP, 0, at);
  }
};

TEST_F(StrategyListPaneTest, TheActiveClassFollowsTheCacheAnnouncementsChangesAndLogouts) {
  logIn("8001");
  logIn("7001");
  cache({101, "8001", 2, "螺纹多头"});
  // Status 9 belongs to the active class too, which is why 102 is expected in the list while 103
  // with status 3 is not.
  cache({102, "8001", 1, "螺纹套利", 9});
  cache({103, "7001", 3, "closed one", 3});
  cache({104, "7001", 4, "spread"});
  CDockingCTPStrategyWnd* p = open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->visibleIds(), (std::vector<int64_t>{102, 101, 104})) << "active only, by sequence";

  // Both words must match. 101 and 102 have 螺纹 in the name and rb in the record whatever the case,
  // while 104 is called "spread" and drops out. The title loses the outer spaces but keeps the
  // inner ones as typed.
  p->applyFilterText(u"  螺纹   RB  ");
  EXPECT_EQ(p->visibleIds(), (std::vector<int64_t>{102, 101}));
  EXPECT_EQ(p->title(), u"策略列表 - 螺纹   RB");
  p->applyFilterText(u"");
  EXPECT_EQ(p->title(), u"策略列表");

  // Announced: a cached one is appended at once; one announced without an account is only logged.
  cache({105, "7001", 0, "new"});
  // The payload is the id, a bar and the account. A first parameter of 1 announces a strategy and
  // 0 withdraws it.
  deliver(p, pt::kStrategyAnnounceMessage, 1, heapText("105|7001"));
  // Its sequence is 0, which would sort first, so the last place shows that an announced row is
  // appended and not sorted in.
  EXPECT_EQ(p->visibleIds().back(), 105);
  platform::os::DebugCapture capture;
  deliver(p, pt::kStrategyAnnounceMessage, 1, heapText("999|"));
  EXPECT_TRUE(capture.contains(utf8ToAcpString("[ACCT-INVARIANT] 策略新增通知 map miss 但载荷无账户, strategyId=999, 不重查")));
  EXPECT_TRUE(sent(412).empty());
  // Not cached but with an account: fetched (412).
  deliver(p, pt::kStrategyAnnounceMessage, 1, heapText("998|8001"));
  ASSERT_EQ(sent(412).size(), 1u);
  // Withdrawing removes the row although the record is still in the cache.
  deliver(p, pt::kStrategyAnnounceMessage, 0, heapText("105|7001"));
  EXPECT_EQ(p->visibleIds(), (std::vector<int64_t>{102, 101, 104}));

  // Changed: a strategy now closed leaves the active class; one now active joins it.
  withClientStrategy(101, [](FutureStrategy& s, ClientStrategyAnnex&) { s.status = 3; });
  withClientStrategy(103, [](FutureStrategy& s, ClientStrategyAnnex&) { s.status = 1; });
  deliver(p, pt::kStrategyChangedMessage, 0, noticeCopy("101"));
  deliver(p, pt::kStrategyChangedMessage, 0, noticeCopy("103"));
  // 103 comes after 104 despite its lower sequence, because a strategy that joins through a notice
  // goes to the end.
  EXPECT_EQ(p->visibleIds(), (std::vector<int64_t>{102, 104, 103}));

  // Takes out 104 and 103 together. The rows go when the posted message is handled, hence the
  // wait.
  logOut("7001");
  ASSERT_TRUE(PumpUntil([&] { return p->visibleIds() == std::vector<int64_t>{102}; }, 30000));
}

TEST_F(StrategyListPaneTest, TheClosedClassAsksEachAccountAndKeepsOnlyTheCurrentGeneration) {
  logIn("8001");
  logIn("7001");
  CDockingCTPStrategyWnd* p = open();
  ASSERT_NE(p, nullptr);
  // Header button 1 selects the closed class, which is not read from the cache but requested, one
  // command for each of the two logged-in accounts.
  p->onHeaderButton(1);
  ASSERT_TRUE(PumpUntil([&] { return sent(413).size() == 2; }, 30000));
  const int first = p->generation();
  for (const QKCommand& c : sent(413)) EXPECT_EQ(c.volume, 1) << "closed class";
  // Pressing the same button again starts a new load: two more commands make four, and the
  // generation rises by one. Answers to the first load are stale from here on.
  p->onHeaderButton(1);
  ASSERT_TRUE(PumpUntil([&] { return sent(413).size() == 4 && p->generation() == first + 1; }, 30000));
  const auto result = [](int generation, const char* account, std::vector<Made> made) {
    // The block is made with new and handed to the pane with the message.
    auto* block = new CDockingCTPStrategyWnd::LoadResult{generation, account, {}};
    for (const Made& m : made) block->strategies.push_back(record(m));
    return reinterpret_cast<LPARAM>(block);
  };
  // The scripted transport's empty answers may land late: wait for the pane to be quiet first.
  PumpFor(20);
  deliver(p, pt::kStrategyLoadResultMessage, 1, result(first, "8001", {{201, "8001", 1, "old", 3}}));
  EXPECT_TRUE(p->visibleIds().empty()) << "an older generation is dropped";
  // 203 has sequence 1 and 202 has sequence 2, so they swap. 204 also has sequence 1 but stays
  // behind them, because rows are grouped by account and 8001 arrived first.
  deliver(p, pt::kStrategyLoadResultMessage, 1, result(first + 1, "8001", {{202, "8001", 2, "a", 3}, {203, "8001", 1, "b", 4}}));
  deliver(p, pt::kStrategyLoadResultMessage, 1, result(first + 1, "7001", {{204, "7001", 1, "c", 2}}));
  EXPECT_EQ(p->visibleIds(), (std::vector<int64_t>{203, 202, 204}))
      << "by sequence without a manual order, under the account that comes first";
  // The new answer for 8001 removes 202 and 203. 7001 is then the account that comes first, so 205
  // lands after 204 although both have sequence 1.
  deliver(p, pt::kStrategyLoadResultMessage, 1, result(first + 1, "8001", {{205, "8001", 1, "d", 3}}));
  EXPECT_EQ(p->visibleIds(), (std::vector<int64_t>{204, 205})) << "only that account's rows are replaced";
}

TEST_F(StrategyListPaneTest, TheClosedClassIsStatusesTwoToFourForLoadsAndChangeNoticesAlike) {
  logIn("8001");
  CDockingCTPStrategyWnd* p = open();
  ASSERT_NE(p, nullptr);
  p->onHeaderButton(1);
  ASSERT_TRUE(PumpUntil([&] { return sent(413).size() == 1; }, 30000));
  // The block must carry the current generation, or the pane would drop it and the list would stay
  // empty.
  auto* block = new CDockingCTPStrategyWnd::LoadResult{p->generation(), "8001", {}};
  for (const Made& m : {Made{301, "8001", 1, "stopped", 2}, Made{302, "8001", 2, "closed", 3}, Made{303, "8001", 3, "forced", 4}})
    block->strategies.push_back(record(m));
  deliver(p, pt::kStrategyLoadResultMessage, 1, reinterpret_cast<LPARAM>(block));
  EXPECT_EQ(p->visibleIds(), (std::vector<int64_t>{301, 302, 303}));

  // Their change notices keep them; a strategy that stopped or was force-closed joins; one active
  // again leaves.
  for (const Made& m : {Made{301, "8001", 1, "stopped", 2}, Made{302, "8001", 2, "closed", 3}, Made{303, "8001", 3, "forced", 4},
                        Made{304, "8001", 4, "now stopped", 2}, Made{305, "8001", 5, "now forced", 4},
                        Made{306, "8001", 6, "active", 1}})
    cache(m);
  // 301 to 303 are already listed and must not be doubled. 304 and 305 were in no load and join
  // through their notices, while 306 is active and stays out.
  for (const char* id : {"301", "302", "303", "304", "305", "306"})
    deliver(p, pt::kStrategyChangedMessage, 0, noticeCopy(id));
  EXPECT_EQ(p->visibleIds(), (std::vector<int64_t>{301, 302, 303, 304, 305}));
  withClientStrategy(301, [](FutureStrategy& s, ClientStrategyAnnex&) { s.status = 1; });
  deliver(p, pt::kStrategyChangedMessage, 0, noticeCopy("301"));
  EXPECT_EQ(p->visibleIds(), (std::vector<int64_t>{302, 303, 304, 305}));
}

TEST_F(StrategyListPaneTest, ForceCloseAsksYesOrNoNamingTheStrategyBeforeSending) {
  listAccount("8001", "主账户");
  logIn("8001");
  cache({301, "8001", 7, "螺纹多头"});
  CDockingCTPStrategyWnd* p = open();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->visibleIds(), std::vector<int64_t>{301});
  // No comes first and Yes second on the same pane, so the check for no command in the second pass
  // also proves that the refusal sent nothing.
  for (const int answer : {ui::controls::ConfirmNo, ui::controls::ConfirmYes}) {
    int offered = 0;
    // The responder holds a reference to this pass's counter, so each pass installs its own before
    // it clicks.
    platform::ui::SetMenuTestResponder([&](HMENU menu) -> UINT {
      platform::ui::MenuItemInfo item{};
      ++offered;
      return platform::ui::GetMenuItem(menu, 0, &item) && item.text == u"强制删除" ? static_cast<UINT>(item.id) : 0;
    });
    rightClick(p, 1);
    ASSERT_EQ(offered, 1);
    auto* ask = dynamic_cast<ui::controls::CPopupConfirmWnd*>(Window::fromHandle(GetActiveWindow()));
    ASSERT_NE(ask, nullptr);
    // The question joins the sequence number and the name, here 7 and 螺纹多头, in the ANSI code page.
    EXPECT_NE(ask->text.find(utf8ToAcpString("7 螺纹多头")), std::string::npos);
    EXPECT_TRUE(sent(431).empty()) << "nothing before the answer";
    ask->onResult(answer);
    DestroyWindow(ask->hwnd());
    PumpFor(20);
  }
  // Exactly one command over both passes, the one from Yes.
  ASSERT_TRUE(PumpUntil([&] { return sent(431).size() == 1; }, 30000));
  StrategyCommandRecord r{};
  // The payload is raw bytes, so it is copied into a proper record instead of being read through a
  // cast pointer.
  std::memcpy(&r, sent(431)[0].payload, sizeof r);
  EXPECT_EQ(r.strategyId, 301);
  EXPECT_EQ(std::string(r.contract), "rb2410");
}

TEST_F(StrategyListPaneTest, ADraggedRowIsWrittenToTheStateAtOnce) {
  logIn("8001");
  for (int i = 1; i <= 3; ++i) cache({400 + i, "8001", i, "s"});
  CDockingCTPStrategyWnd* p = open();
  ASSERT_NE(p, nullptr);
  // Moves row 3 to row 1, so 401, 402, 403 becomes 403, 401, 402. The handler is called directly,
  // without a mouse drag.
  p->onRowMoved(&p->table(), 3, 1);
  EXPECT_EQ(p->visibleIds(), (std::vector<int64_t>{403, 401, 402}));
  Json::Value saved(Json::objectValue);
  p->saveState(saved);
  // The order is kept as a list of strategy and account pairs, first row first.
  const Json::Value order = saved["state"]["manualOrder"];
  ASSERT_TRUE(order.isArray());
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0]["strategyId"].asInt64(), 403);
  EXPECT_EQ(order[0]["accountId"].asString(), "8001");
  // A full load keeps the order; so does a pane that loads the saved state, whose class stays 0
  // unless the saved class is the integer 1.
  p->reloadActiveStrategies();
  EXPECT_EQ(p->visibleIds(), (std::vector<int64_t>{403, 401, 402}));
  // A string is not accepted as the class, even one that reads 1, so the pane below must stay on
  // the active class.
  saved["state"]["strategyClass"] = "1";
  // All three strategies are named s, and 403 occurs only in the id of one, so exactly that row
  // passes.
  saved["state"]["filter"] = "s 403";
  DestroyWindow(p->hwnd());
  CDockingCTPStrategyWnd* q = open();
  ASSERT_NE(q, nullptr);
  q->loadState(saved);
  EXPECT_EQ(q->strategyClass(), 0);
  // The pane had already loaded its rows before the state was read, so a reload is needed to apply
  // the saved order and filter.
  q->reloadActiveStrategies();
  EXPECT_EQ(q->visibleIds(), (std::vector<int64_t>{403}));
  EXPECT_EQ(q->title(), u"策略列表 - s 403");
  // The filter only hides rows. Once it is cleared, all three are back in the dragged order.
  q->applyFilterText(u"");
  EXPECT_EQ(q->visibleIds(), (std::vector<int64_t>{403, 401, 402}));
}

TEST_F(StrategyListPaneTest, EachLoginAndLogoutPostsOneMessageAndOtherKindsNone) {
  logIn("8001");
  CDockingCTPStrategyWnd* p = open();
  ASSERT_NE(p, nullptr);
  p->onHeaderButton(1);  // the closed class asks a logging-in account alone, on the UI thread
  ASSERT_TRUE(PumpUntil([&] { return sent(413).size() == 1; }, 30000));
  // Lets the answer to the first request arrive before messages are counted, as the checks below
  // compare exact numbers.
  PumpFor(20);
  const uint64_t before = p->messagesTaken();

  QKAccountListUpdate other{};
  std::strcpy(other.accountId, "7001");
  other.kind = 3;
  proxy_->onAccountListUpdate(other);  // neither a login nor a logout: nothing is posted
  logIn("7001");
  // One more message, not two, shows both that the login posted once and that the kind 3 update
  // posted nothing.
  ASSERT_TRUE(PumpUntil([&] { return p->messagesTaken() == before + 1; }, 30000));
  ASSERT_EQ(sent(413).size(), 2u);
  EXPECT_STREQ(sent(413)[1].accountId, "7001") << "the posted text names the account that logged in";
  deliver(p, pt::kStrategyLoadResultMessage, 1,
          reinterpret_cast<LPARAM>(new CDockingCTPStrategyWnd::LoadResult{p->generation(), "7001", {record({601, "7001", 1, "x", 3})}}));
  EXPECT_EQ(p->visibleIds(), std::vector<int64_t>{601});
  logOut("7001");
  // The count is the login, the load result delivered above and this logout: three since the
  // baseline.
  ASSERT_TRUE(PumpUntil([&] { return p->messagesTaken() == before + 3; }, 30000));
  EXPECT_TRUE(p->visibleIds().empty()) << "the logged-out account's rows go";
}

TEST_F(StrategyListPaneTest, TwoAccountsShowHeadersThatFoldOnAClickAndKeepTheFoldInTheState) {
  listAccount("8001", "主账户");
  logIn("8001");
  logIn("7001");
  cache({701, "8001", 1, "螺纹多头"});
  cache({702, "7001", 2, "螺纹套利", 9});
  cache({703, "8001", 3, "黄金"});
  // These shown values live beside the record in the cache and give the picture a negative and a
  // positive profit to draw.
  withClientStrategy(702, [](FutureStrategy&, ClientStrategyAnnex& a) {
    a.floatProfitShown = -1500;
    a.closeProfitShown = 250.5;
  });
  const RECT where{0, 0, 1100, 200};
  // Parks the pointer outside the pane so that no hover state gets into the picture.
  SetCursorPos(3100, 3000);
  CDockingCTPStrategyWnd* p = open(where);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->table().rowCount, 5) << "two headers and three strategies";
  // 703 has sequence 3 and still precedes 702 with sequence 2, because sequence counts only within
  // an account.
  EXPECT_EQ(p->visibleIds(), (std::vector<int64_t>{701, 703, 702}));
  // The rows are the header of 8001, 701, 703, the header of 7001 and 702. Rows 1 and 4 are
  // headers and yield no strategy.
  EXPECT_FALSE(p->visibleRowStrategy(1));
  EXPECT_FALSE(p->visibleRowStrategy(4));

  clickRow(p, 1);  // 8001's header folds it
  EXPECT_EQ(p->visibleIds(), std::vector<int64_t>{702});
  // Both headers stay, so folding two strategies away takes the rows from five to three.
  EXPECT_EQ(p->table().rowCount, 3);
  // The button is clicked below at the middle of this rectangle, so the test waits until the pane
  // has given it a size.
  ASSERT_TRUE(PumpUntil([&] { return !IsRectEmpty(p->addButtonRect("7001")); }, 30000));
  expectPicture(where, "strategy_list_pane_folded", 40, 800);

  // The add button says the entry is not open and folds nothing.
  platform::os::DebugCapture capture;
  const RECT add = p->addButtonRect("7001");
  leftClick(p, POINT{(add.left + add.right) / 2, (add.top + add.bottom) / 2});
  EXPECT_TRUE(capture.contains(utf8ToAcpString("[UI] 新增策略入口未接通 accountId=7001")));
  EXPECT_EQ(takeBox(), "提示|新增策略功能尚未开放");
  // The button lies in the header of 7001, where a click elsewhere folds the account. 702 still
  // being visible shows that the button took the click for itself.
  EXPECT_EQ(p->visibleIds(), std::vector<int64_t>{702});

  Json::Value saved(Json::objectValue);
  p->saveState(saved);
  const Json::Value folded = saved["state"]["collapsedAccounts"];
  ASSERT_TRUE(folded.isArray());
  ASSERT_EQ(folded.size(), 1u);
  EXPECT_EQ(folded[0].asString(), "8001");
  DestroyWindow(p->hwnd());
  CDockingCTPStrategyWnd* q = open(where);
  ASSERT_NE(q, nullptr);
  q->loadState(saved);
  // The fold is read from the state after the first load, and this reload applies it to the rows.
  q->reloadActiveStrategies();
  EXPECT_EQ(q->visibleIds(), std::vector<int64_t>{702}) << "the fold is read back";
  clickRow(q, 1);
  EXPECT_EQ(q->visibleIds(), (std::vector<int64_t>{701, 703, 702})) << "and undone by a click";
}

TEST_F(StrategyListPaneTest, ALoadResultPostedToAClosedPaneIsFreed) {
  logIn("8001");
  CDockingCTPStrategyWnd* p = open();
  ASSERT_NE(p, nullptr);
  auto* block = new CDockingCTPStrategyWnd::LoadResult{p->generation(), "8001", {record({501, "8001", 1, "x"})}};
  // Both payloads are still queued when the window is destroyed, since nothing is pumped in
  // between. One was made with new and the other with malloc, so both ways of releasing are
  // exercised.
  ASSERT_TRUE(PostMessage(p->hwnd(), pt::kStrategyLoadResultMessage, 1, reinterpret_cast<LPARAM>(block)));
  ASSERT_TRUE(PostMessage(p->hwnd(), pt::kStrategyChangedMessage, 0, noticeCopy("501")));
  DestroyWindow(p->hwnd());
  PumpFor(20);  // the leak check at exit sees what the closed pane's queue kept
}

// A stopped strategy whose leg has expired reads "止损触发(腿到期)": every status with that mark fits the
// status column's first width and the width a reset gives back, at both scales.
TEST_F(StrategyListPaneTest, EveryStatusReadsWholeWithTheMarkOfAnExpiredLeg) {
  listAccount("8001", "主账户");
  logIn("8001");
  // The second rectangle lies where the scale is 1.5: its width of 1650 divided by 1.5 is 1100, so
  // both panes have the same logical width.
  for (const RECT where : {RECT{0, 0, 1100, 200}, RECT{1400, 100, 3050, 400}}) {
    SCOPED_TRACE(where.left);
    CDockingCTPStrategyWnd* p = open(where);
    ASSERT_NE(p, nullptr);
    const ui::controls::TableColumn* column = p->table().columns[static_cast<std::size_t>(pt::kStratStatus)];
    // The measured text is in scaled pixels, so the padding of both sides is scaled too. A cell
    // padding of 4 at 1.5 would add 2 × 4 × 1.5 = 12.
    const float padding = 2.0f * static_cast<float>(p->table().cellPadding) * p->table().storedScale;
    for (const int32_t status : {0, 1, 2, 3, 4, 9, 10}) {
      pt::StrategyDisplay shown;
      shown.status = status;
      shown.legExpired = true;
      // The text comes from the function that makes the cell texts, so a longer wording would fail
      // here instead of being cut off on screen.
      const std::string text = pt::strategyCell(shown, pt::kStratStatus, {}).text;
      SCOPED_TRACE(acpToUtf8(text.c_str()));
      const float whole = static_cast<float>(p->table().measureText(text.c_str())) + padding;
      // The current width and the reset width are separate fields, and either could be too narrow
      // on its own.
      EXPECT_GE(column->width, whole);
      EXPECT_GE(column->defaultWidth, whole) << "the width a reset gives back";
    }
    DestroyWindow(p->hwnd());
  }
}

TEST_F(StrategyListPaneTest, PicturesAtBothScales) {
  listAccount("8001", "主账户");
  logIn("8001");
  logIn("7001");
  // The last three values are status, quantity and direction. Together the rows cover a positive,
  // a negative and a zero direction, and status 9 beside 1.
  cache({601, "8001", 1, "螺纹多头", 1, 3, 1});
  cache({602, "7001", 2, "螺纹套利", 9, 2, -1});
  cache({603, "8001", 3, "黄金", 1, 0, 0});
  withClientStrategy(601, [](FutureStrategy&, ClientStrategyAnnex& a) {
    a.internalPriceShown = 3512;
    a.holdCostShown = 3480;
    a.averageCostShown = 3475;
    a.floatProfitShown = 960;
    a.closeProfitShown = 120.4;
  });
  withClientStrategy(602, [](FutureStrategy& s, ClientStrategyAnnex& a) {
    s.blockedLegs = 1;
    s.accumulate_commission = 12.5;
    a.floatProfitShown = -310;
    a.closeProfitShown = -45;
  });
  // Each rectangle has its own stored picture. At 1.5 the size of 1650 by 300 is again 1100 by 200
  // in logical units, so both pictures show the same layout.
  const struct {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 1100, 200}, "strategy_list_pane"}, {{1400, 100, 3050, 400}, "strategy_list_pane_150"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3100, 3000);
    CDockingCTPStrategyWnd* p = open(c.where);
    ASSERT_NE(p, nullptr);
    // Counts strategies only; the two account headers are not among the visible ids.
    ASSERT_EQ(p->visibleIds().size(), 3u);
    // Asks for a fresh drawing of the pane and its table, so the picture does not depend on what
    // was painted while it opened.
    InvalidateRect(p->hwnd(), nullptr, false);
    p->table().refresh();
    expectPicture(c.where, c.picture, 40, 800);
    // Each pane is closed before the next opens. The strategies stay cached, so the second pane
    // shows the same rows.
    DestroyWindow(p->hwnd());
  }
}

}  // namespace
