// The position pane offscreen, on a proxy with scripted answers and position pushes fed as the stream
// would: batches replacing an account's rows at the end of the list, a logged-out account's rows
// going at once, the account filter, the mark profit recomputed from the right side of the book
// (and left alone by a side without a price), the cells, the sort cycle, the 1 to 100 lots menu
// sending 438, an unlisted account refused with its line, a late fetched strategy freed with the
// pane, and the pictures at 1.0 and 1.5.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/command_result_notice.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "core/code_page.h"
#include "panes/trading/positions/position_cells.h"
#include "panes/trading/positions/position_pane.h"
#include "platform/os/debug_output.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "shared/records/qk_tick.h"
#include "shared/strategy_model/future_strategy.h"
#include "trading_pane_fixture.h"
#include "transport/proxy/strategy_command_record.h"

namespace {

using namespace trading_pane_test;
using panes::trading::CDockingCTPPositionWnd;
using panes::trading::PositionRow;
namespace pt = panes::trading;

// One position in a test's shorthand. The defaults agree with each other: 2 lots, both of today,
// both closable. Tests name just the fields they change, and designated initializers must follow
// the declaration order, so moving a field breaks them. A test that changes the total leaves today
// and closable at 2 unless it names them too.
struct Position {
  const char* account = "8001";
  const char* contract = "rb2410";
  int32_t direction = 0;
  int32_t total = 2, yesterday = 0, today = 2;
  double cost = 69600;  // 2 lots at 3480 of 10 tons
  double profit = 0;
  double margin = 6960;
  int32_t closable = 2;
};

// The record starts zeroed, so fields not set here are 0, and snprintf cuts a text that is too
// long and still ends it.
QKPositionSnapshotRecord pushOf(const Position& p, bool first, bool last) {
  QKPositionSnapshotRecord r{};
  std::snprintf(r.accountId, sizeof r.accountId, "%s", p.account);
  std::snprintf(r.contract, sizeof r.contract, "%s", p.contract);
  r.direction = p.direction;
  r.totalPosition = p.total;
  r.yesterdayPosition = p.yesterday;
  r.todayPosition = p.today;
  r.openCost = p.cost;
  r.positionProfit = p.profit;
  r.margin = p.margin;
  r.closable = p.closable;
  r.firstOfBatch = first ? 1 : 0;
  r.lastOfBatch = last ? 1 : 0;
  return r;
}

// A batch of an account: the first push flagged first, the last flagged last; none: one empty push.
std::vector<QKPositionSnapshotRecord> batch(const char* account, std::vector<Position> rows) {
  std::vector<QKPositionSnapshotRecord> out;
  // An empty batch still needs one record to carry its first and last flags. With no push at all
  // the pane would not learn that the account holds nothing.
  if (rows.empty()) return {pushOf({.account = account, .contract = "", .total = 0}, true, true)};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The batch's account overrides the one in the row, so a batch cannot mix accounts by mistake.
    rows[i].account = account;
    // Three rows are flagged first/last as 1/0, 0/0, 0/1; a single row gets 1/1.
    out.push_back(pushOf(rows[i], i == 0, i + 1 == rows.size()));
  }
  return out;
}

// The rows as shown, after filter and sort, each as account/contract/direction/total: a long of 2
// lots reads "8001/rb2410/0/2".
std::vector<std::string> shown(CDockingCTPPositionWnd* p) {
  std::vector<std::string> out;
  for (const PositionRow& r : p->displayRows())
    out.push_back(r.accountId + "/" + r.contract + "/" + std::to_string(r.direction) + "/" + std::to_string(r.totalPosition));
  return out;
}

// The other fields stay 0. A bid of 0 or an ask of DBL_MAX stands for a side without a price.
QKTick tickOf(const char* contract, double bid, double ask, double last) {
  QKTick t{};
  std::snprintf(t.instrumentId, sizeof t.instrumentId, "%s", contract);
  t.bidPrice1 = bid;
  t.askPrice1 = ask;
  t.lastPrice = last;
  return t;
}

class PositionPaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    pt::registerPositionPaneType();
    // The list is created once and kept: TearDown empties it but leaves the object in place for
    // the next test.
    if (!tillerbay::frontendAccountList) tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    auto table = std::make_shared<tillerbay::ContractTable>(16);
    const struct {
      const char* code;
      const char* name;
      double multiple, tick;
    } contracts[] = {{"rb2410", "螺纹钢2410", 10, 1}, {"au2412", "黄金2412", 1000, 0.02}, {"zz0000", "无乘数", 0, 1},
                     {"rb2702C3600", "螺纹2702-购-3600", 10, 0.5}};
    for (const auto& c : contracts) {
      ContractTradeInfo* info = table->acquire(c.code);
      // Names are stored in the ANSI code page, as the pane reads them, so the tests convert their
      // expected texts with the same function.
      std::snprintf(info->name, sizeof info->name, "%s", utf8ToAcpString(c.name).c_str());
      info->multiplier = c.multiple;
      info->minTick = c.tick;
    }
    tillerbay::replaceFrontendContractTable(0, table);
  }
  // The base fixture is torn down first, so the contract table and the accounts are still there
  // for whatever it closes.
  void TearDown() override {
    platform::ui::SetMenuTestResponder({});
    TradingPaneTest::TearDown();
    tillerbay::replaceFrontendContractTable(0, nullptr);
    if (tillerbay::frontendAccountList) tillerbay::clearAccountList(*tillerbay::frontendAccountList);
  }
  CDockingCTPPositionWnd* open(RECT r = RECT{0, 0, 1000, 200}) {
    return make<CDockingCTPPositionWnd>(pt::kPositionPaneType, r);
  }
  // Feeds the raw records to the proxy under the position push's code, then pumps until the pane
  // has taken in as many batches as were sent. The counter is read before the first push,
  // otherwise a batch shown early would be missed and the wait would run out.
  void feed(CDockingCTPPositionWnd* p, const std::vector<std::vector<QKPositionSnapshotRecord>>& batches) {
    const uint64_t before = p->batchesShown();
    for (const auto& b : batches)
      for (const auto& r : b) proxy_->onCodedEvent(310, reinterpret_cast<const unsigned char*>(&r), static_cast<int>(sizeof r));
    ASSERT_TRUE(PumpUntil([&] { return p->batchesShown() >= before + batches.size(); }, 30000));
  }
  // Each 438 sent since the test began, in order, so callers compare sizes before and after an
  // action. The list is shared with the sending side, hence the lock, and the record is copied out
  // of the payload bytes rather than read in place through a cast pointer.
  std::vector<StrategyCommandRecord> strategyCommands() {
    std::lock_guard<std::mutex> guard(command_->mutex);
    std::vector<StrategyCommandRecord> out;
    for (const QKCommand& c : command_->sent)
      if (c.code == 438) {
        StrategyCommandRecord r{};
        std::memcpy(&r, c.payload, sizeof r);
        out.push_back(r);
      }
    return out;
  }
  // Clicks the middle of a cell, with rows counted from 1 below the header. SendMessage returns
  // after the table has handled each message, so a menu opened by the click has already been
  // answered by the test responder; a command it leads to may still need pumping.
  void clickCell(CDockingCTPPositionWnd* p, int row, int column, bool right = false) {
    const RECT cell = p->table().cellRect(row, column);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessage(p->table().hwnd(), WM_MOUSEMOVE, 0, at);
    if (right) {
      SendMessage(p->table().hwnd(), WM_RBUTTONDOWN, 0x0002, at);
      SendMessage(p->table().hwnd(), WM_RBUTTONUP, 0, at);
    } else {
      SendMessage(p->table().hwnd(), WM_LBUTTONDOWN, 0x0001, at);
      SendMessage(p->table().hwnd(), WM_LBUTTONUP, 0, at);
    }
  }
};

TEST_F(PositionPaneTest, BatchesReplaceAnAccountsRowsAndALogoutTakesThemAtOnce) {
  logIn("8001");
  logIn("7001");
  CDockingCTPPositionWnd* p = open();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->accountFieldShown());
  feed(p, {batch("8001", {{.contract = "rb2410"}, {.contract = "au2412", .total = 0}, {.contract = "au2412", .direction = 1, .total = 1}}),
           batch("7001", {{.contract = "rb2410", .direction = 1, .total = 3}})});
  EXPECT_EQ(shown(p), (std::vector<std::string>{"8001/rb2410/0/2", "8001/au2412/1/1", "7001/rb2410/1/3"}))
      << "a zero total makes no row";
  // 8001's next batch replaces its rows after 7001's; an empty batch clears 7001's.
  feed(p, {batch("8001", {{.contract = "rb2410", .total = 4}})});
  EXPECT_EQ(shown(p), (std::vector<std::string>{"7001/rb2410/1/3", "8001/rb2410/0/4"}));
  // The filter narrows what is shown and drops nothing: clearing it with an empty account lets the
  // rows of 8001 show again.
  p->applyAccountFilter("7001");
  EXPECT_EQ(shown(p), (std::vector<std::string>{"7001/rb2410/1/3"}));
  p->applyAccountFilter("");
  feed(p, {batch("7001", {})});
  EXPECT_EQ(shown(p), (std::vector<std::string>{"8001/rb2410/0/4"}));
  EXPECT_EQ(p->table().rowCount, 1);

  // The empty batch left 7001 without rows, so it gets one again for the logout to take away.
  feed(p, {batch("7001", {{.contract = "au2412", .total = 1}})});
  const uint64_t before = p->batchesShown();
  QKAccountListUpdate out{};
  std::strcpy(out.accountId, "7001");
  out.kind = 2;
  proxy_->onAccountListUpdate(out);
  // Both conditions are awaited: the rows were rebuilt, and the account field went because a
  // single account is still logged in.
  ASSERT_TRUE(PumpUntil([&] { return p->batchesShown() > before && !p->accountFieldShown(); }, 30000));
  EXPECT_EQ(shown(p), (std::vector<std::string>{"8001/rb2410/0/4"}));
}

TEST_F(PositionPaneTest, TicksMarkEachSideFromItsOwnBookPrice) {
  logIn("8001");
  logIn("7001");
  CDockingCTPPositionWnd* p = open();
  ASSERT_NE(p, nullptr);
  // Long 2 at 3480 in 8001, short 3 at 3490 in 7001, and a contract without a volume multiple.
  feed(p, {batch("8001", {{.contract = "rb2410", .profit = 11}, {.contract = "zz0000", .total = 1, .cost = 100, .profit = 5}}),
           batch("7001", {{.contract = "rb2410", .direction = 1, .total = 3, .cost = 104700, .profit = 22}})});
  // In display order: the long rb2410, zz0000, then the short rb2410. Their pushed profits 11, 5
  // and 22 differ from the computed marks to come, apart from the 5 that has to stay.
  const auto marks = [&] {
    std::vector<double> out;
    for (const PositionRow& r : p->displayRows()) out.push_back(r.markProfit);
    return out;
  };
  // The mark is the price difference times lots times the multiple of 10. Long: (3485 - 3480) * 2
  // * 10 = 100, later (3475 - 3480) * 20 = -100. Short: its cost 104700 / 30 gives 3490, so (3490
  // - 3486) * 30 = 120 and (3490 - 3470) * 30 = 600.
  const struct {
    double bid, ask;
    std::vector<double> marks;
  } ticks[] = {
      {3485, 3486, {100, 5, 120}},           // long from the bid, short from the ask
      {0, 3470, {100, 5, 600}},              // no bid: the long mark stays
      {3475, DBL_MAX, {-100, 5, 600}},       // no ask: the short mark stays
  };
  for (const auto& t : ticks) {
    SCOPED_TRACE(t.bid);
    // Called directly and not through the proxy's queue, so the marks can be read at once without
    // pumping.
    p->onTick(tickOf("rb2410", t.bid, t.ask, t.bid));
    EXPECT_EQ(marks(), t.marks) << "the shown copies follow in the same walk";
  }
  // With a multiple of 0 the cost cannot be turned into a price per lot, so the pushed 5 has to
  // survive the tick.
  p->onTick(tickOf("zz0000", 200, 201, 200));
  EXPECT_EQ(marks()[1], 5) << "no volume multiple: the mark is left as pushed";
  // With the filter on, the shown copy of the one account follows too.
  p->applyAccountFilter("7001");
  // The short is marked from the ask: (3490 - 3480) * 30 = 300.
  p->onTick(tickOf("rb2410", 3475, 3480, 3475));
  EXPECT_EQ(marks(), (std::vector<double>{300}));
}

TEST_F(PositionPaneTest, CellsShowThePositionAsTheTraderReadsIt) {
  listAccount("8001", "主账户");
  pt::AccountContract rb{true, utf8ToAcpString("螺纹钢2410"), 1, 10, false};
  // Total 2 and closable 1 differ on purpose of the columns: a cell reading the wrong field shows
  // the wrong number. The average price comes from the cost, 69600 / (2 * 10) = 3480.
  const PositionRow longToday{.accountId = "8001", .contract = "rb2410", .direction = 0, .totalPosition = 2,
                              .yesterdayPosition = 0, .todayPosition = 2, .positionCost = 69600, .markProfit = 120.5,
                              .margin = 6960.25, .closable = 1};  // one lot held by a working close
  // COLORREF keeps blue in the high byte and red in the low one, so 0x3232FF is a red, for long
  // and for profit, and 0x35AC35 a green, for short and for loss.
  const struct {
    int column;
    const char* text;
    COLORREF colour;
  } cells[] = {
      {pt::kPosAccount, "主账户", 0xFFFFFF},     {pt::kPosContractCode, "rb2410", 0xFFFFFF},
      {pt::kPosContractName, "螺纹钢2410", 0xFFFFFF}, {pt::kPosDirection, "多今", 0x3232FF},
      {pt::kPosType, "投机", 0xFFFFFF},          {pt::kPosTotal, "2", 0xFFFFFF},
      {pt::kPosAvailable, "1", 0xFFFFFF},        {pt::kPosLastPrice, "3486", 0xFFFFFF},
      {pt::kPosAveragePrice, "3480", 0xFFFFFF},  {pt::kPosMarkProfit, "120.50", 0x3232FF},
      {pt::kPosYesterday, "0", 0xFFFFFF},        {pt::kPosToday, "2", 0xFFFFFF},
      {pt::kPosMargin, "6960.25", 0xFFFFFF},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(c.column);
    const pt::PositionCell cell = pt::positionCell(longToday, c.column, rb, 3486.0);
    EXPECT_EQ(cell.text, utf8ToAcpString(c.text));
    EXPECT_EQ(cell.colour, c.colour);
  }
  // Lots all of today or all of yesterday add 今 or 昨 to the direction; a mix of both shows the
  // direction alone. A mark of exactly 0 stays white. NaN compares false with every number, and
  // the cell is expected to take the loss colour for it.
  const struct {
    int32_t direction, yesterday, today;
    double mark;
    const char* direction_text;
    COLORREF directionColour, markColour;
  } rows[] = {
      {1, 3, 0, 0, "空昨", 0x35AC35, 0xFFFFFF},
      {0, 1, 1, -5, "多", 0x3232FF, 0x35AC35},
      {1, 1, 2, NAN, "空", 0x35AC35, 0x35AC35},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.direction_text);
    // Only the fields under test change. The total stays 2 even where yesterday and today add up
    // to 3, so the suffix must not depend on it.
    PositionRow row = longToday;
    row.direction = r.direction;
    row.yesterdayPosition = r.yesterday;
    row.todayPosition = r.today;
    row.markProfit = r.mark;
    // No last price is given, as before a contract's first tick; the direction and the mark have
    // to do without one.
    const pt::PositionCell d = pt::positionCell(row, pt::kPosDirection, rb, std::nullopt);
    EXPECT_EQ(d.text, utf8ToAcpString(r.direction_text));
    EXPECT_EQ(d.colour, r.directionColour);
    EXPECT_EQ(pt::positionCell(row, pt::kPosMarkProfit, rb, std::nullopt).colour, r.markColour);
  }
  EXPECT_EQ(pt::positionCell(longToday, pt::kPosMarkProfit, rb, std::nullopt).text, "120.50");
  // An unknown contract leaves its name and prices empty; an unlisted account shows its id.
  PositionRow unknown = longToday;
  // The account 5001 is not listed, so no name can be found for it. The prices must stay empty
  // although a last price of 3486 is passed in, because the default contract is an unknown one.
  unknown.accountId = "5001";
  for (int column : {pt::kPosContractName, pt::kPosLastPrice, pt::kPosAveragePrice, pt::kPosMarkProfit})
    EXPECT_EQ(pt::positionCell(unknown, column, pt::AccountContract{}, 3486.0).text, "") << column;
  EXPECT_EQ(pt::positionCell(unknown, pt::kPosAccount, rb, std::nullopt).text, "5001");
}

// 可用 reads the lots the back end says working close orders leave free, not "-".
TEST_F(PositionPaneTest, TheAvailableColumnShowsTheClosableLotsPushed) {
  logIn("8001");
  CDockingCTPPositionWnd* p = open();
  ASSERT_NE(p, nullptr);
  // The first position has 1 of its 3 lots free. The second leaves closable at its default of 2,
  // equal to its total.
  feed(p, {batch("8001", {{.contract = "rb2410", .total = 3, .closable = 1}, {.contract = "au2412", .total = 2}})});
  const std::vector<PositionRow> rows = p->displayRows();
  ASSERT_EQ(rows.size(), 2u);
  const pt::AccountContract rb{true, utf8ToAcpString("螺纹钢2410"), 1, 10, false};
  EXPECT_EQ(pt::positionCell(rows[0], pt::kPosAvailable, rb, std::nullopt).text, "1");
  EXPECT_EQ(pt::positionCell(rows[1], pt::kPosAvailable, rb, std::nullopt).text, "2");
}

// An option's code and name read whole in their columns.
TEST_F(PositionPaneTest, TraderReadsAnOptionsCodeAndNameWhole) {
  logIn("8001");
  CDockingCTPPositionWnd* p = open(RECT{0, 0, 1000, 200});
  ASSERT_NE(p, nullptr);
  feed(p, {batch("8001", {{.contract = "rb2702C3600", .total = 1}})});
  // The cell's padding on both sides, scaled as the table is. The text's measured width plus this
  // must fit the column, or the code or name would be cut.
  const float padding = 2.0f * static_cast<float>(p->table().cellPadding) * p->table().storedScale;
  for (const auto& [column, text] : {std::pair{pt::kPosContractCode, "rb2702C3600"}, {pt::kPosContractName, "螺纹2702-购-3600"}}) {
    SCOPED_TRACE(text);
    const float whole = static_cast<float>(p->table().measureText(utf8ToAcpString(text).c_str())) + padding;
    EXPECT_GE(p->table().columns[static_cast<std::size_t>(column)]->width, whole);
  }
}

TEST_F(PositionPaneTest, HeaderClicksSortLargestSmallestThenAsItIs) {
  logIn("8001");
  CDockingCTPPositionWnd* p = open();
  ASSERT_NE(p, nullptr);
  feed(p, {batch("8001", {{.contract = "rb2410", .total = 2}, {.contract = "au2412", .total = 5, .cost = 2200000},
                          {.contract = "rb2410", .direction = 1, .total = 1, .cost = 34900}})});
  // A point in a column's title: the column's first cell, raised into the header row.
  const auto title = [&](int column) {
    const RECT cell = p->table().cellRect(1, column);
    return MAKELPARAM((cell.left + cell.right) / 2, p->table().rowHeight() / 2 + 2);
  };
  const LPARAM at = title(pt::kPosTotal);
  // The third click ends the sort but does not bring back the order of the push, which was 2, 5, 1
  // lots: the rows stay as the second click left them.
  const std::vector<std::string> cycle[] = {
      {"8001/au2412/0/5", "8001/rb2410/0/2", "8001/rb2410/1/1"},
      {"8001/rb2410/1/1", "8001/rb2410/0/2", "8001/au2412/0/5"},
      {"8001/rb2410/1/1", "8001/rb2410/0/2", "8001/au2412/0/5"},
  };
  for (const auto& expected : cycle) {
    SendMessage(p->table().hwnd(), WM_MOUSEMOVE, 0, at);
    SendMessage(p->table().hwnd(), WM_LBUTTONDOWN, 0x0001, at);
    SendMessage(p->table().hwnd(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(shown(p), expected);
  }
  // The average price sorts by the value shown: 440 (au), 3480, 3490.
  const LPARAM at2 = title(pt::kPosAveragePrice);
  // The averages are 2200000 / (5 * 1000) = 440, 69600 / 20 = 3480 and 34900 / 10 = 3490. Sorting
  // by the raw cost would put au2412 first, so the expected order tells the two apart.
  SendMessage(p->table().hwnd(), WM_MOUSEMOVE, 0, at2);
  SendMessage(p->table().hwnd(), WM_LBUTTONDOWN, 0x0001, at2);
  SendMessage(p->table().hwnd(), WM_LBUTTONUP, 0, at2);
  EXPECT_EQ(shown(p), (std::vector<std::string>{"8001/rb2410/1/1", "8001/rb2410/0/2", "8001/au2412/0/5"}));
}

TEST_F(PositionPaneTest, TheLotsMenuSendsTheCreationForAListedAccountOnly) {
  listAccount("8001", "主账户");
  logIn("8001");
  logIn("7001");
  CDockingCTPPositionWnd* p = open();
  ASSERT_NE(p, nullptr);
  // The costs are chosen for round averages: 5220000 / (150 * 10) = 3480 and 1320000 / (3 * 1000)
  // = 440, the prices the commands have to carry.
  feed(p, {batch("8001", {{.contract = "rb2410", .total = 150, .cost = 5220000}, {.contract = "au2412", .direction = 1, .total = 3, .cost = 1320000}}),
           batch("7001", {{.contract = "rb2410", .total = 1, .cost = 34800}})});
  // The menu offers one entry per lot up to 100, so 150 lots give 100 entries and 3 lots give 3.
  const struct {
    int row;
    int choice;  // the item to pick, 1-based; 0 the last
    int items;
  } picks[] = {{1, 0, 100}, {2, 0, 3}};
  for (const auto& pick : picks) {
    SCOPED_TRACE(pick.row);
    // Stays -1 if no menu opened or its first item was another, which the comparison with the
    // expected count then shows.
    int offered = -1;
    platform::ui::SetMenuTestResponder([&](HMENU menu) -> UINT {
      platform::ui::MenuItemInfo item{};
      if (!platform::ui::GetMenuItem(menu, 0, &item) || item.text != u"从持仓创建策略") return 0;
      const HMENU sub = reinterpret_cast<HMENU>(item.id);
      offered = platform::ui::GetMenuItemCount(sub);
      platform::ui::MenuItemInfo chosen{};
      // Menu positions count from 0: the last of 100 entries is at 99, and its choice must send
      // 100 lots.
      platform::ui::GetMenuItem(sub, (pick.choice == 0 ? offered : pick.choice) - 1, &chosen);
      return static_cast<UINT>(chosen.id);
    });
    const std::size_t before = strategyCommands().size();
    clickCell(p, pick.row, pt::kPosContractCode, true);
    EXPECT_EQ(offered, pick.items);
    ASSERT_TRUE(PumpUntil([&] { return strategyCommands().size() > before; }, 30000));
  }
  const auto sent = strategyCommands();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(std::string(sent[0].contract), "rb2410");
  // The row's direction 0 or 1 becomes a sign in the command, 1 for long and -1 for short; the
  // lots go beside it and the average price in value1.
  EXPECT_EQ(sent[0].intArg1, 1);
  EXPECT_EQ(sent[0].intArg2, 100);
  EXPECT_DOUBLE_EQ(sent[0].value1, 3480);
  EXPECT_EQ(sent[1].intArg1, -1) << "a short position makes a short strategy";
  EXPECT_EQ(sent[1].intArg2, 3);
  EXPECT_DOUBLE_EQ(sent[1].value1, 440);

  // 7001 is not in the account list: its line and a notice, nothing sent; a click links nothing,
  // with its own line and notice.
  platform::os::DebugCapture capture;
  std::vector<std::pair<int32_t, std::string>> notices;
  NoticeServices services;
  // Takes the place of the main window: the notice's level and text are kept, and true reports it
  // as posted. The notice itself stays with the caller's pointer, which frees it.
  services.postToMainWindow = [&](std::unique_ptr<UiNotice>& n) {
    notices.emplace_back(n->level, n->text);
    return true;
  };
  installNoticeServices(services);
  // Picks 1 lot, so the refusal is met after a real choice and not because the menu was left
  // without one.
  platform::ui::SetMenuTestResponder([](HMENU menu) -> UINT {
    platform::ui::MenuItemInfo item{};
    platform::ui::GetMenuItem(menu, 0, &item);
    platform::ui::MenuItemInfo first{};
    platform::ui::GetMenuItem(reinterpret_cast<HMENU>(item.id), 0, &first);
    return static_cast<UINT>(first.id);
  });
  // Row 3 is the position of 7001, which is logged in but was never listed. The right click tries
  // to make a strategy, the left click below tries to link.
  clickCell(p, 3, pt::kPosContractCode, true);
  // Gives a command sent by mistake time to go out, so that the count of 2 below means something.
  PumpFor(20);
  clickCell(p, 3, pt::kPosContractCode);
  EXPECT_EQ(strategyCommands().size(), 2u);
  EXPECT_TRUE(capture.contains(utf8ToAcpString("[ACCT-INVARIANT] 持仓建策略: 持仓账户 7001 不在账户表, 不建 contract=rb2410")));
  EXPECT_TRUE(capture.contains(utf8ToAcpString("[ACCT-STAMP] 持仓联动: 持仓账户 7001 不在账户表, 不联动 contract=rb2410")));
  // The installed function refers to the local list of notices, so it has to be taken out before
  // this test returns.
  installNoticeServices({});
  EXPECT_EQ(notices, (std::vector<std::pair<int32_t, std::string>>{
                         {3, utf8ToAcpString("持仓账户 7001 不在账户表, 不建策略 rb2410")},
                         {3, utf8ToAcpString("持仓账户 7001 不在账户表, 不联动 rb2410")}}));
}

TEST_F(PositionPaneTest, AFetchedStrategyPostedToAClosedPaneIsFreed) {
  logIn("8001");
  CDockingCTPPositionWnd* p = open();
  ASSERT_NE(p, nullptr);
  // The block holds two separate strategies, one shared and one solely owned. Freeing it through
  // its own type releases both.
  auto* block = new CDockingCTPPositionWnd::FetchedStrategy{std::make_shared<FutureStrategy>(),
                                                             std::make_unique<FutureStrategy>()};
  // From here the raw pointer in lParam is the only hold on the block. If the post failed nobody
  // would free it, so that ends the test.
  ASSERT_TRUE(PostMessage(p->hwnd(), pt::kStrategyFetchedMessage, 0, reinterpret_cast<LPARAM>(block)));
  // Nothing is pumped between the post and this call, so the message is still queued when the
  // window goes and its normal handler does not get to take the block.
  DestroyWindow(p->hwnd());
  PumpFor(20);  // the leak check at exit sees what the closed pane's queue kept
}

TEST_F(PositionPaneTest, PicturesAtBothScales) {
  listAccount("8001", "主账户");
  logIn("8001");
  logIn("7001");
  // The second rectangle is 1500 by 300, one and a half times the first in both directions, so
  // both pictures show the same layout at their own scale.
  const struct {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 1000, 200}, "position_pane"}, {{1400, 100, 2900, 400}, "position_pane_150"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    // Parks the pointer outside both rectangles, so no row is drawn as hovered.
    SetCursorPos(3000, 3000);
    CDockingCTPPositionWnd* p = open(c.where);
    ASSERT_NE(p, nullptr);
    // The rows cover the looks that differ: a long of today in profit, a short of yesterday at a
    // loss, and a short of mixed days with a mark of 0.
    feed(p, {batch("8001", {{.contract = "rb2410", .profit = 120}, {.contract = "au2412", .direction = 1, .total = 1,
                                                                     .yesterday = 1, .today = 0, .cost = 440000, .profit = -360}}),
             batch("7001", {{.contract = "rb2410", .direction = 1, .total = 3, .yesterday = 1, .today = 2, .cost = 104700}})});
    InvalidateRect(p->hwnd(), nullptr, false);
    p->table().refresh();
    expectPicture(c.where, c.picture, 40, 800);
    // Closed before the next case opens its own pane, so each picture and each feed has a single
    // position pane to deal with.
    DestroyWindow(p->hwnd());
  }
}

}  // namespace
