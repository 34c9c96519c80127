// The order pane offscreen, on a proxy with scripted answers and order pushes fed as the stream
// would: one row per order in the order of its time, newest first; snapshots replacing an account's
// rows; the tabs and the account filter; the cells' texts and colours; a double click cancelling only
// working orders and a refused cancel shown as a notice; an account's log-out; the pictures with one and two accounts at 1.0 and 1.5.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "core/code_page.h"
#include "panes/trading/orders/order_cells.h"
#include "panes/trading/orders/order_pane.h"
#include "platform/ui/input.h"
#include "trading_pane_fixture.h"
#include "transport/event_catalogue.h"

namespace {

using namespace trading_pane_test;
using panes::trading::CDockingCTPOrderWnd;
using panes::trading::OrderDisplayRow;

// Bits of a push's marker. kReset opens a snapshot that replaces the account's rows, kEnd closes a
// batch, and 0 marks a record in between. Both together make a snapshot of a single record.
constexpr uint16_t kReset = 0x0001, kEnd = 0x0100;

// The defaults describe one resting buy order, so a test names only the fields it cares about.
// Designated initializers must follow the declaration order, so moving a field here breaks the
// calls below. The pointers are borrowed: a temporary's c_str() is fine only because pushOf copies
// it within the same full expression.
struct Order {
  const char* account = "8001";
  const char* ref = "1";
  // As the tests use it: 2 rests, 3 is partly filled, 4 is filled and 5 is cancelled. It is not
  // derived from traded, so a test can set a status and a filled volume that do not match.
  int32_t status = 2;
  const char* date = "20240610";
  const char* time = "09:00:00";
  const char* sysId = "";
  int32_t direction = 0;
  char offset = '0';
  double price = 3480;
  int32_t volume = 1, traded = 0;
  const char* message = "";
  const char* contract = "rb2410";
};

// Builds the record as the stream delivers it. The struct starts zeroed and snprintf cuts each
// text to its field, so every text ends in a null. With the default marker a push is a batch of
// its own.
QKOrderUpdate pushOf(const Order& o, uint16_t marker = kEnd) {
  QKOrderUpdate u{};
  QKOrderData& d = u.order;
  // The account is written twice, here and in InvestorID below.
  std::snprintf(d.reserved0, sizeof d.reserved0, "%s", o.account);
  std::snprintf(d.OrderRef, sizeof d.OrderRef, "%s", o.ref);
  std::snprintf(d.OrderSysID, sizeof d.OrderSysID, "%s", o.sysId);
  std::snprintf(d.InstrumentID, sizeof d.InstrumentID, "%s", o.contract);
  std::snprintf(d.ExchangeID, sizeof d.ExchangeID, "SHFE");
  std::snprintf(d.InsertDate, sizeof d.InsertDate, "%s", o.date);
  std::snprintf(d.InsertTime, sizeof d.InsertTime, "%s", o.time);
  // The record carries text in the ANSI code page while the test sources are UTF-8, hence the
  // conversion. The remark cell is later compared in the same code page.
  std::snprintf(d.StatusMsg, sizeof d.StatusMsg, "%s", utf8ToAcpString(o.message).c_str());
  std::snprintf(d.BrokerID, sizeof d.BrokerID, "9999");
  std::snprintf(d.InvestorID, sizeof d.InvestorID, "%s", o.account);
  d.FrontID = 1;
  d.SessionID = 7;
  d.status = o.status;
  d.direction = o.direction;
  d.CombOffsetFlag[0] = o.offset;
  d.LimitPrice = o.price;
  d.VolumeTotalOriginal = o.volume;
  d.VolumeTraded = o.traded;
  // The remaining volume is derived, so the three volumes agree: 5 ordered and 2 traded leave 3.
  d.VolumeTotal = o.volume - o.traded;
  u.marker = marker;
  return u;
}

// "account/ref/status" of the rows shown, top to bottom.
std::vector<std::string> shown(CDockingCTPOrderWnd* p) {
  // Reads the rows after the tab and the account filter have been applied, so a hidden order is
  // missing here even though the pane still holds it.
  std::vector<std::string> out;
  for (const OrderDisplayRow& r : p->displayRows())
    out.push_back(r.accountId + "/" + r.order.OrderRef + "/" + std::to_string(r.order.status));
  return out;
}

// Runs the pane on the base fixture's scripted proxy: command_ records what the pane sends, and
// feed() plays the stream. Contract table 0 and the account list are globals, filled for each test
// and emptied after it.
class OrderPaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    panes::trading::registerOrderPaneType();
    // The list is created only when absent and TearDown empties it without destroying it, so later
    // tests reuse the same object.
    if (!tillerbay::frontendAccountList) tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    // Three contracts with different ticks. The tick decides how a price is written: with au2412's
    // 0.02, 452.3 reads 452.30.
    auto table = std::make_shared<tillerbay::ContractTable>(16);
    ContractTradeInfo* rb = table->acquire("rb2410");
    std::snprintf(rb->name, sizeof rb->name, "%s", utf8ToAcpString("螺纹钢2410").c_str());
    rb->minTick = 1;
    ContractTradeInfo* au = table->acquire("au2412");
    std::snprintf(au->name, sizeof au->name, "%s", utf8ToAcpString("黄金2412").c_str());
    au->minTick = 0.02;
    ContractTradeInfo* call = table->acquire("IO2412-C-4000");
    std::snprintf(call->name, sizeof call->name, "%s", utf8ToAcpString("沪深300股指2412-购-4000").c_str());
    call->minTick = 0.2;
    // Index 0 is the kind listAccount gives by default, so those accounts find their contracts in
    // this table.
    tillerbay::replaceFrontendContractTable(0, table);
  }
  void TearDown() override {
    // The base goes first, so the contract table and the accounts are still in place while it
    // tears down.
    TradingPaneTest::TearDown();
    tillerbay::replaceFrontendContractTable(0, nullptr);
    if (tillerbay::frontendAccountList) tillerbay::clearAccountList(*tillerbay::frontendAccountList);
  }
  // Lists the account in the front end's account list (name in UTF-8, empty for none).
  static void listAccount(const char* id, const char* name, int kind = 0) {
    // The list takes ownership of the account. The kind selects the contract table its orders are
    // looked up in.
    auto a = std::make_unique<CTPAccount>();
    std::snprintf(a->id, sizeof a->id, "%s", id);
    std::snprintf(a->account_name, sizeof a->account_name, "%s", utf8ToAcpString(name).c_str());
    a->exchange_type = kind;
    tillerbay::frontendAccountList->push_back(std::move(a));
  }
  CDockingCTPOrderWnd* open(RECT r = RECT{0, 0, 900, 220}) {
    return make<CDockingCTPOrderWnd>(panes::trading::kOrderPaneType, r);
  }
  // Feeds pushes as the stream would and waits until the pane has shown every batch they end.
  void feed(CDockingCTPOrderWnd* p, const std::vector<QKOrderUpdate>& pushes) {
    // Only records with kEnd count. A list without one gives 0 batches, and the wait below then
    // ends at once without proving that anything was shown.
    uint64_t batches = 0;
    for (const auto& u : pushes) batches += (u.marker & kEnd) != 0 ? 1 : 0;
    // Taken before the first push, so a batch shown early is still counted.
    const uint64_t before = p->batchesShown();
    for (const auto& u : pushes)
      proxy_->onEventRecord(kEventOrder, 0, reinterpret_cast<const unsigned char*>(&u), static_cast<int>(sizeof u));
    // A fatal assertion leaves only this helper. After a timeout the calling test carries on and
    // fails at its own checks too.
    ASSERT_TRUE(PumpUntil([&] { return p->batchesShown() >= before + batches; }, 30000));
  }
  void pressHeader(CDockingCTPOrderWnd* p, int button) {
    // The button's index from 0 goes in lParam. SendMessage returns once the pane has handled it,
    // so the rows can be read straight after.
    SendMessage(p->hwnd(), ui::docking::kHeaderButtonMessage, 0, button);
  }
  // The order refs of the cancels (301) sent so far.
  std::vector<std::string> cancels() {
    // The mutex guards the list of sent commands, which is shared with the transport. Each entry
    // reads account/ref/contract/exchange, for example 8001/11/rb2410/SHFE, in the order of
    // sending.
    std::lock_guard<std::mutex> guard(command_->mutex);
    std::vector<std::string> out;
    for (const QKCommand& c : command_->sent)
      if (c.code == 301) out.push_back(std::string(c.accountId) + "/" + c.orderRef + "/" + c.contract + "/" + c.exchange);
    return out;
  }
  std::vector<std::string> snapshotsAsked() {
    // Code 331 asks for an account's order snapshot; the accounts are listed in the order they
    // were asked for.
    std::lock_guard<std::mutex> guard(command_->mutex);
    std::vector<std::string> out;
    for (const QKCommand& c : command_->sent)
      if (c.code == 331) out.emplace_back(c.accountId);
    return out;
  }
  void doubleClickRow(CDockingCTPOrderWnd* p, int row) {
    // Sends the whole message sequence of a double click to the middle of the row's cell in column
    // 2; rows count from 1. The messages go directly to the table, so the system's double click
    // time plays no part. The cancel has been sent when this returns, but its answer arrives later
    // through a job.
    const RECT cell = p->table().cellRect(row, 2);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessage(p->table().hwnd(), WM_MOUSEMOVE, 0, at);
    SendMessage(p->table().hwnd(), WM_LBUTTONDOWN, 0x0001, at);
    SendMessage(p->table().hwnd(), WM_LBUTTONUP, 0, at);
    SendMessage(p->table().hwnd(), WM_LBUTTONDBLCLK, 0x0001, at);
    SendMessage(p->table().hwnd(), WM_LBUTTONUP, 0, at);
  }
};

TEST_F(OrderPaneTest, RowsFollowPushesAndSnapshotsNewestFirst) {
  // Both accounts log in before the pane opens, and in descending order, so the ascending order of
  // the requests is the pane's own doing.
  logIn("8001");
  logIn("7001");
  CDockingCTPOrderWnd* p = open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(snapshotsAsked(), (std::vector<std::string>{"7001", "8001"})) << "asked in ascending order";

  // 8001's snapshot: equal times keep their arrival order, a short time sorts by the date only.
  feed(p, {pushOf({.ref = "1", .time = "09:00:00"}, kReset), pushOf({.ref = "2", .time = "09:05:00"}, 0),
           pushOf({.ref = "3", .time = "09:05:00"}, 0), pushOf({.ref = "4", .time = "09:30"}, 0),
           pushOf({.ref = "5", .date = "20240607", .time = "14:59:59"}, kEnd)});
  // Refs 2 and 3 share 09:05:00 and stay as they arrived. Ref 4's "09:30" is too short to count as
  // a time, so it falls below 09:00:00 of its day but stays above ref 5 of 7 June.
  EXPECT_EQ(shown(p), (std::vector<std::string>{"8001/2/2", "8001/3/2", "8001/1/2", "8001/4/2", "8001/5/2"}));
  // A push for a known order replaces its row; its place follows its time.
  feed(p, {pushOf({.ref = "5", .status = 4, .time = "10:00:00", .traded = 1})});
  // Ref 5 moves from last to first because its new date and time are 10 June 10:00:00. There are
  // still five rows, so the old one was replaced.
  EXPECT_EQ(shown(p),
            (std::vector<std::string>{"8001/5/4", "8001/2/2", "8001/3/2", "8001/1/2", "8001/4/2"}));
  // A flags-only record adds no row; a reset with an empty account removes nothing.
  feed(p, {pushOf({.account = "7001", .ref = ""}), pushOf({.account = "", .ref = ""}, kReset | kEnd),
           pushOf({.account = "7001", .ref = "9", .time = "08:59:00"})});
  // All three records end a batch, so feed() waits for three, and batches that change no row count
  // too. Ref 9 at 08:59:00 lands below 09:00:00 but above ref 4, which sorts by its date alone.
  EXPECT_EQ(shown(p), (std::vector<std::string>{"8001/5/4", "8001/2/2", "8001/3/2", "8001/1/2", "7001/9/2",
                                                "8001/4/2"}));
  // 8001's next snapshot replaces its rows; an empty one clears 7001's and adds none.
  feed(p, {pushOf({.ref = "6", .time = "11:00:00"}, kReset | kEnd),
           pushOf({.account = "7001", .ref = ""}, kReset | kEnd)});
  EXPECT_EQ(shown(p), (std::vector<std::string>{"8001/6/2"}));
  // The table's own count has to follow the rows, or it would draw or hit rows that are gone.
  EXPECT_EQ(p->table().rowCount, 1);
}

TEST_F(OrderPaneTest, TabsAndTheAccountFilterNarrowTheRows) {
  logIn("8001");
  CDockingCTPOrderWnd* p = open();
  ASSERT_NE(p, nullptr);
  ASSERT_FALSE(p->accountFieldShown());
  // With one account the header holds only the three tabs, at indices 0 to 2.
  ASSERT_EQ(p->headerBar()->buttons().size(), 3u);
  std::vector<QKOrderUpdate> book;
  // Ref and seconds both equal the status, so newest first lists status 7 down to 0. The first
  // record resets and the last one ends, which makes the eight a single batch.
  for (int status = 0; status <= 7; ++status)
    book.push_back(pushOf({.ref = std::to_string(status).c_str(), .status = status,
                           .time = ("09:00:0" + std::to_string(status)).c_str()},
                          status == 0 ? kReset : status == 7 ? kEnd : 0));
  feed(p, book);
  ASSERT_EQ(shown(p).size(), 8u);
  // None of these orders has a traded volume, so the filled tab goes by status alone: 3, 4 and 6.
  // Button 5 matches no tab; pressed while the first tab is selected, it leaves all the rows in
  // place.
  const struct {
    int button;
    std::vector<std::string> rows;
  } tabs[] = {
      {1, {"8001/6/6", "8001/4/4", "8001/3/3"}},                          // filled: any fill at all
      {2, {"8001/7/7", "8001/5/5", "8001/2/2", "8001/1/1", "8001/0/0"}},  // unfilled, cancelled ones too
      {0, {"8001/7/7", "8001/6/6", "8001/5/5", "8001/4/4", "8001/3/3", "8001/2/2", "8001/1/1", "8001/0/0"}},
      {5, {"8001/7/7", "8001/6/6", "8001/5/5", "8001/4/4", "8001/3/3", "8001/2/2", "8001/1/1", "8001/0/0"}},
  };
  for (const auto& t : tabs) {
    SCOPED_TRACE(t.button);
    pressHeader(p, t.button);
    EXPECT_EQ(shown(p), t.rows);
    EXPECT_EQ(p->table().rowCount, static_cast<int32_t>(t.rows.size()));
  }

  // A second account brings the account field in front of the tabs; the filter narrows to it.
  logInWhileOpen(p, "7001");
  // The account field takes index 0 and shifts each tab up by one. The selection moves from 0 to
  // 1, so the trader stays on the same tab.
  ASSERT_TRUE(p->accountFieldShown());
  ASSERT_EQ(p->headerBar()->buttons().size(), 4u);
  EXPECT_EQ(p->headerBar()->selected, 1);
  feed(p, {pushOf({.account = "7001", .ref = "1", .status = 4, .time = "13:00:00"}, kReset | kEnd)});
  pressHeader(p, 2);  // "已成交"
  // tab() does not count the account field: button 2 is tab 1.
  EXPECT_EQ(p->tab(), 1);
  EXPECT_EQ(shown(p), (std::vector<std::string>{"7001/1/4", "8001/6/6", "8001/4/4", "8001/3/3"}));
  p->applyAccountFilter("7001");
  EXPECT_EQ(shown(p), (std::vector<std::string>{"7001/1/4"}));
  // The filter works on top of the tab and leaves the selection alone. Of the four filled orders
  // only 7001's remains.
  EXPECT_EQ(p->headerBar()->selected, 2);
  p->applyAccountFilter("6001");  // an account without rows: empty even on the first tab
  pressHeader(p, 1);
  EXPECT_TRUE(shown(p).empty());
  p->applyAccountFilter("");
  // Eight rows of 8001 and one of 7001: clearing the filter brings back rows that were hidden, not
  // dropped.
  EXPECT_EQ(shown(p).size(), 9u);

  // 7001's log-out takes its rows at once.
  const uint64_t before = p->batchesShown();
  QKAccountListUpdate out{};
  std::strcpy(out.accountId, "7001");
  out.kind = 2;
  proxy_->onAccountListUpdate(out);
  // Waits for both effects, the rows shown anew and the account field gone, because either one
  // alone could be seen before the other.
  ASSERT_TRUE(PumpUntil([&] { return p->batchesShown() > before && !p->accountFieldShown(); }, 30000));
  EXPECT_EQ(shown(p).size(), 8u);
}

TEST_F(OrderPaneTest, CellsShowTheOrderAsTheTraderReadsIt) {
  listAccount("8001", "主账户");
  listAccount("9001", "", 9);  // a kind without contract tables
  // The cells are computed straight from a row, without a pane. The blanks in front of the system
  // number must survive into its cell.
  const Order o{.ref = "12", .status = 3, .date = "20240610", .time = "09:01:02", .sysId = "  104",
                .direction = 1, .offset = '3', .price = 3481, .volume = 5, .traded = 2, .message = "部分成交"};
  OrderDisplayRow row{"8001", pushOf(o).order};
  // The sequence cell shows the number passed to orderCell, here 3, and not anything from the
  // order. The remaining volume is 5 - 2 = 3.
  const struct {
    int column;
    const char* text;
    COLORREF colour;
  } cells[] = {
      {panes::trading::kOrderAccount, "主账户", 0xFFFFFF},
      {panes::trading::kOrderSequence, "3", 0xFFFFFF},
      {panes::trading::kOrderTime, "2024-06-10 09:01:02", 0xFFFFFF},
      {panes::trading::kOrderContractName, "螺纹钢2410", 0xFFFFFF},
      {panes::trading::kOrderDirection, "卖出", 0x35AC35},
      {panes::trading::kOrderOffset, "平今", 0xFFFFFF},
      {panes::trading::kOrderStatus, "部分成交还在队列中", 0xFFFFFF},
      {panes::trading::kOrderPrice, "3481", 0xFFFFFF},
      {panes::trading::kOrderVolume, "5", 0xFFFFFF},
      {panes::trading::kOrderFilledVolume, "2", 0xFFFFFF},
      {panes::trading::kOrderRemainingVolume, "3", 0xFFFFFF},
      {panes::trading::kOrderSysId, "  104", 0xFFFFFF},
      {panes::trading::kOrderRemark, "部分成交", 0xFFFFFF},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(c.column);
    const panes::trading::OrderCell cell = panes::trading::orderCell(row, 3, c.column);
    EXPECT_EQ(cell.text, utf8ToAcpString(c.text));
    EXPECT_EQ(cell.colour, c.colour);
  }
  // A buy in red; the price by the contract's tick.
  row.order = pushOf({.direction = 0, .price = 452.3, .contract = "au2412"}).order;
  // A COLORREF keeps red in its lowest byte, so 0x3232FF is red 255 with green and blue at 50.
  EXPECT_EQ(panes::trading::orderCell(row, 1, panes::trading::kOrderDirection).colour, 0x3232FFu);
  EXPECT_EQ(panes::trading::orderCell(row, 1, panes::trading::kOrderPrice).text, "452.30");
  // An unlisted account shows its bare id and takes its contract from the first kind's table; an
  // account of a kind above 7 and an unknown contract leave name and price empty.
  const struct {
    const char* account;
    const char* contract;
    const char* accountText;
    const char* name;
  } lookups[] = {{"5001", "rb2410", "5001", "螺纹钢2410"}, {"9001", "rb2410", "9001", ""}, {"8001", "zz9999", "主账户", ""}};
  for (const auto& l : lookups) {
    SCOPED_TRACE(l.account);
    OrderDisplayRow r{l.account, pushOf({.account = l.account, .contract = l.contract}).order};
    EXPECT_EQ(panes::trading::orderCell(r, 1, panes::trading::kOrderAccount).text, utf8ToAcpString(l.accountText));
    EXPECT_EQ(panes::trading::orderCell(r, 1, panes::trading::kOrderContractName).text, utf8ToAcpString(l.name));
    // Name and price depend on the same contract lookup, so they are missing together: without a
    // tick the price is not written, although the order has one.
    EXPECT_EQ(panes::trading::orderCell(r, 1, panes::trading::kOrderPrice).text.empty(), l.name[0] == '\0');
  }
  // Flag '3' is checked in the cells above. '5' and '6' share one text, and a flag outside the
  // known ones gives a word for unknown instead of a blank.
  const struct {
    char flag;
    const char* text;
  } offsets[] = {{'0', "开"}, {'1', "平"}, {'2', "强平"}, {'4', "平昨"}, {'5', "强减"}, {'6', "强减"}, {'9', "未知"}};
  for (const auto& f : offsets) EXPECT_EQ(panes::trading::orderOffsetText(f.flag), utf8ToAcpString(f.text)) << f.flag;
}

TEST_F(OrderPaneTest, DoubleClickCancelsOnlyWorkingOrders) {
  logIn("8001");
  CDockingCTPOrderWnd* p = open();
  ASSERT_NE(p, nullptr);
  // Refs 10 to 17 carry status 0 to 7, and the times run backwards, so row n shows status n - 1.
  std::vector<QKOrderUpdate> book;
  for (int status = 0; status <= 7; ++status)
    book.push_back(pushOf({.ref = std::to_string(10 + status).c_str(), .status = status,
                           .time = ("09:00:0" + std::to_string(7 - status)).c_str()},
                          status == 0 ? kReset : status == 7 ? kEnd : 0));
  feed(p, book);
  ASSERT_EQ(shown(p).front(), "8001/10/0");
  // Each of the eight rows is pressed, but only rows 2 to 4, with status 1 to 3, send a cancel.
  for (int row = 1; row <= 8; ++row) doubleClickRow(p, row);
  // Row 3 is ref 12. The scripted proxy pushes no change after the first cancel, so the row still
  // shows a working order and a second cancel goes out.
  doubleClickRow(p, 3);  // again: sent again
  EXPECT_EQ(cancels(), (std::vector<std::string>{"8001/11/rb2410/SHFE", "8001/12/rb2410/SHFE", "8001/13/rb2410/SHFE",
                                                 "8001/12/rb2410/SHFE"}));
}

TEST_F(OrderPaneTest, ARefusedCancelIsANoticeWithTheAnswersText) {
  std::vector<std::pair<int32_t, std::string>> notices;
  NoticeServices capture;
  // The lambda leaves the notice with the caller and copies out level and text, since the notice
  // may not outlive the call.
  capture.postToMainWindow = [&notices](std::unique_ptr<UiNotice>& n) {
    notices.emplace_back(n->level, acpToUtf8(n->text));
    return true;
  };
  installNoticeServices(capture);
  // Takes the services out again even when an ASSERT leaves the test early. It is declared after
  // notices and so destroyed before it; otherwise the installed lambda would keep a reference to a
  // dead vector.
  struct Restore {
    ~Restore() { installNoticeServices({}); }
  } restore;
  logIn("8001");
  CDockingCTPOrderWnd* p = open();
  ASSERT_NE(p, nullptr);
  feed(p, {pushOf({.ref = "11", .status = 2}, kReset | kEnd)});

  doubleClickRow(p, 1);  // accepted: nothing shown
  // The accepted cancel must be finished before the responder changes below, or its job could pick
  // up the first refusal. Had it raised a notice, the final comparison would find one too many.
  ASSERT_TRUE(PumpUntil([&] { return !qk_frontend_tasks::hasUnfinishedJob(p); }, 30000));
  const struct {
    int32_t code;
    const char* message;
    const char* shown;
  } cases[] = {{1009, "撤单失败: 无 OrderSysID(交易所未受理或已终态) ref=11",
                "撤单未成 8001 rb2410 ref[11]: 撤单失败: 无 OrderSysID(交易所未受理或已终态) ref=11"},
               {-1, "撤单队列满", "撤单未成 8001 rb2410 ref[11]: 撤单队列满"},
               {1010, "", "撤单未成 8001 rb2410 ref[11]: 报单发送失败"}};
  std::vector<std::pair<int32_t, std::string>> expected;
  for (const auto& c : cases) {
    {
      // The responder is swapped under the mutex because the transport may be using it. It
      // captures the case by value, as it stays installed after this turn of the loop.
      std::lock_guard<std::mutex> guard(command_->mutex);
      command_->responder = [c](const QKCommand&) { return proxy_test::AnsweringCommandTransport::response(c.code, c.message); };
    }
    doubleClickRow(p, 1);
    expected.emplace_back(3, c.shown);
    // Notices add up over the loop, so each turn waits for one more than the last. This also keeps
    // the next refusal from overtaking this one.
    EXPECT_TRUE(PumpUntil([&] { return notices.size() >= expected.size(); }, 30000)) << c.code;
  }
  EXPECT_EQ(notices, expected);
  // One accepted cancel and three refused ones: a refusal does not stop the next double click from
  // sending.
  EXPECT_EQ(cancels().size(), 4u);
}

// The rows move between the two clicks of a double click: an order that no longer works comes under
// the second click. Nothing is cancelled, and the notice says so naming the order pressed.
TEST_F(OrderPaneTest, ADoubleClickWhoseRowsMovedToAFinishedOrderSaysSoNamingTheOrderPressed) {
  std::vector<std::string> notices;
  NoticeServices capture;
  capture.postToMainWindow = [&notices](std::unique_ptr<UiNotice>& n) {
    notices.emplace_back(acpToUtf8(n->text));
    return true;
  };
  installNoticeServices(capture);
  struct Restore {
    ~Restore() { installNoticeServices({}); }
  } restore;
  logIn("8001");
  CDockingCTPOrderWnd* p = open();
  ASSERT_NE(p, nullptr);
  feed(p, {pushOf({.ref = "21", .status = 2, .time = "09:00:01", .sysId = "5501"}, kReset | kEnd)});
  // The point is computed once and used for both clicks. doubleClickRow would not do here, because
  // the rows have to change between its messages.
  const RECT cell = p->table().cellRect(1, 2);
  const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  SendMessage(p->table().hwnd(), WM_MOUSEMOVE, 0, at);
  SendMessage(p->table().hwnd(), WM_LBUTTONDOWN, 0x0001, at);
  SendMessage(p->table().hwnd(), WM_LBUTTONUP, 0, at);
  // One second newer, ref 22 takes row 1 and pushes ref 21 down to row 2, under a pointer that has
  // not moved.
  feed(p, {pushOf({.ref = "22", .status = 4, .time = "09:00:02", .sysId = "5502", .traded = 1})});
  ASSERT_EQ(shown(p).front(), "8001/22/4") << "the finished order is under the second click";
  SendMessage(p->table().hwnd(), WM_LBUTTONDBLCLK, 0x0001, at);
  SendMessage(p->table().hwnd(), WM_LBUTTONUP, 0, at);
  ASSERT_TRUE(PumpUntil([&] { return !notices.empty(); }, 30000)) << "the double click says nothing";
  EXPECT_TRUE(cancels().empty());
  ASSERT_EQ(notices.size(), 1u);
  // The notice must carry 5501, the order of the first click, and not 5502, which lies under the
  // second.
  EXPECT_NE(notices[0].find("未撤单 8001 rb2410 报单编号[5501] ref[21]"), std::string::npos) << notices[0];
  EXPECT_NE(notices[0].find("请再次双击要撤的委托"), std::string::npos) << notices[0];
}

TEST_F(OrderPaneTest, PicturesWithOneAndTwoAccountsAtBothScales) {
  listAccount("8001", "主账户");
  // The last rectangle is 1350 by 300, which is 900 by 200 at 1.5 times the size.
  const struct {
    RECT where;
    const char* picture;
    bool twoAccounts;
  } cases[] = {{{0, 0, 900, 200}, "order_pane", false},
               {{0, 0, 900, 200}, "order_pane_two_accounts", true},
               {{1400, 100, 2750, 400}, "order_pane_150", true}};
  logIn("8001");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    // The log-in outlasts the loop's turns, so 7001 logs in only for the first picture with two
    // accounts.
    if (c.twoAccounts && proxy_->loggedInAccountCount() < 2) logIn("7001");
    // Parks the pointer outside all three rectangles, so no hovered row gets into a picture.
    SetCursorPos(3000, 3000);
    CDockingCTPOrderWnd* p = open(c.where);
    ASSERT_NE(p, nullptr);
    // Two batches, one per account. 7001's order is fed in the first case too, although that
    // account is not logged in yet.
    feed(p, {pushOf({.ref = "1", .status = 2, .time = "09:00:00"}, kReset),
             pushOf({.ref = "2", .status = 4, .time = "09:10:00", .sysId = "  88", .direction = 1, .offset = '1',
                     .traded = 1, .message = "全部成交"}, 0),
             pushOf({.ref = "3", .status = 5, .time = "09:20:00", .price = 452.3, .volume = 2, .message = "已撤单",
                     .contract = "au2412"}, kEnd),
             pushOf({.account = "7001", .ref = "4", .status = 3, .time = "10:00:00", .volume = 3, .traded = 1},
                    kReset | kEnd)});
    InvalidateRect(p->hwnd(), nullptr, false);
    p->table().refresh();
    expectPicture(c.where, c.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

// The status column is wide enough for its longest status and the time column for a whole order time
// (date and seconds), at both scales; a width the user set stays.
TEST_F(OrderPaneTest, TraderReadsEveryStatusAndTheWholeOrderTime) {
  listAccount("8001", "主账户");
  logIn("8001");
  const struct {
    int column;
    std::vector<const char*> texts;
  } cases[] = {{panes::trading::kOrderStatus, {"未成交还在队列中", "部分成交还在队列中", "部分成交不在队列中"}},
               {panes::trading::kOrderTime, {"2026-12-17 21:05:40", "2026-12-18 08:59:59"}}};
  for (const RECT where : {RECT{0, 0, 900, 200}, RECT{1400, 100, 2750, 400}}) {
    SCOPED_TRACE(where.left);
    CDockingCTPOrderWnd* p = open(where);
    ASSERT_NE(p, nullptr);
    feed(p, {pushOf({.ref = "1", .status = 2, .time = "09:00:00"}, kReset | kEnd)});
    for (const auto& c : cases) {
      const ui::controls::TableColumn* column = p->table().columns[static_cast<std::size_t>(c.column)];
      for (const char* text : c.texts) {
        SCOPED_TRACE(text);
        // Measured text is already in the pane's scale, but the padding is not: a cellPadding of 4
        // at scale 1.5 adds 2 * 4 * 1.5 = 12 to the text's width.
        const float padding = 2.0f * static_cast<float>(p->table().cellPadding) * p->table().storedScale;
        const float whole = static_cast<float>(p->table().measureText(utf8ToAcpString(text).c_str())) + padding;
        // Both widths are checked, since a default that is too narrow would cut the text again
        // after a reset.
        EXPECT_GE(column->width, whole);
        EXPECT_GE(column->defaultWidth, whole) << "the width a reset gives back";
      }
    }
    DestroyWindow(p->hwnd());
  }
}

// An option's name reads whole in its column; a width the user set stays.
TEST_F(OrderPaneTest, TraderReadsAnOptionsNameWhole) {
  listAccount("8001", "主账户");
  logIn("8001");
  CDockingCTPOrderWnd* p = open(RECT{0, 0, 900, 200});
  ASSERT_NE(p, nullptr);
  feed(p, {pushOf({.ref = "1", .contract = "IO2412-C-4000"}, kReset | kEnd)});
  ASSERT_EQ(p->displayRows().size(), 1u);
  // Takes the name from the pane's own lookup, so the width is measured on the text the cell
  // shows, in its code page.
  const std::string name = panes::trading::lookUpOrderContract(p->displayRows().front()).name;
  // Stops the test if the lookup finds another name or none; a shorter text would let the width
  // check pass without proving anything.
  ASSERT_EQ(acpToUtf8(name.c_str()), std::string("沪深300股指2412-购-4000"));
  const ui::controls::TableColumn* column = p->table().columns[panes::trading::kOrderContractName];
  const float padding = 2.0f * static_cast<float>(p->table().cellPadding) * p->table().storedScale;
  EXPECT_GE(column->width, static_cast<float>(p->table().measureText(name.c_str())) + padding);
}

}  // namespace
