// The stock-option combination pane offscreen, on a proxy whose pushes the test feeds as the stream
// would: the leg rule and the cells of both tables, snapshots replacing only their own account's
// combinations, actions merged by their local id, the owning strategy of each row, the toolbar quantity taken from the clicked
// combination and bounding the picker, and the pictures at 1.0 and 1.5.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_events.h"
#include "contract/frontend_contract_tables.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "panes/trading/combinations/comb_cells.h"
#include "panes/trading/combinations/comb_manager_pane.h"
#include "platform/ui/window.h"
#include "shared/records/contract_trade_info.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"
#include "trading_pane_fixture.h"
#include "ui/controls/popups/num_select_popup.h"

namespace {

using namespace trading_pane_test;
using panes::trading::CDockingCTPStockOptionCombManagerWnd;
namespace pt = panes::trading;

// This slot of the contract tables holds the options these tests look up. listOptions fills it,
// and the tests or the fixture's TearDown put null back, because the table outlives a single test
// and would otherwise still be listed in the next one.
constexpr int kStockOptionTable = 3;

// Calls and puts on 510050 of one expiry: C25 and P25 at 2.5, C27 at 2.7.
void listOptions() {
  // The table is filled completely before the last line publishes it, so a lookup finds either the
  // earlier table or all three options.
  auto table = std::make_shared<tillerbay::ContractTable>(16);
  const struct {
    const char* code;
    const char* name;
    int callOrPut;
    double strike;
  } options[] = {{"C25", "购2.5", 1, 2.5}, {"C27", "购2.7", 1, 2.7}, {"P25", "沽2.5", -1, 2.5}};
  for (const auto& o : options) {
    ContractTradeInfo* info = table->findOrAcquire(o.code);
    // Zeroing comes before the field writes because it wipes the whole record, the code included;
    // that is why the contract code is written again below. The cast to void* keeps compilers from
    // warning about memset on a class type.
    std::memset(static_cast<void*>(info), 0, sizeof *info);
    info->kind = tillerbay::kContractStockOption;
    info->isOption = true;
    std::snprintf(info->contract, sizeof info->contract, "%s", o.code);
    // Record text is held in the system's ANSI code page while the literals here are UTF-8, so
    // names are converted on the way in and utf8() converts them back for comparing. The codes are
    // plain ASCII and need no conversion.
    std::snprintf(info->name, sizeof info->name, "%s", utf8ToAcpString(o.name).c_str());
    std::snprintf(info->underlying, sizeof info->underlying, "510050");
    // 1 marks a call and -1 a put. With one underlying and one expiry for all three, a pair
    // differs only in type and strike: C25 with P25 is a straddle at 2.5, C27 with P25 a strangle.
    info->callOrPut = o.callOrPut;
    info->strike = o.strike;
    info->expireDate = 1750000000;
  }
  tillerbay::replaceFrontendContractTable(kStockOptionTable, table);
}

std::string utf8(const std::string& gbk) { return acpToUtf8(gbk.c_str()); }

// Builds one record of a snapshot. A snapshot travels as several records: the first carries the
// first flag, the last the last flag, and a snapshot of one record carries both. Fields not
// written here stay zero.
QKCombPositionUpdate combination(const char* account, const char* tradeId, const char* code, int direction, int amount,
                                 bool first, bool last) {
  QKCombPositionUpdate p{};
  std::snprintf(p.accountId, sizeof p.accountId, "%s", account);
  std::snprintf(p.comTradeId, sizeof p.comTradeId, "%s", tradeId);
  std::snprintf(p.combInstrumentId, sizeof p.combInstrumentId, "%s", code);
  std::snprintf(p.exchangeId, sizeof p.exchangeId, "SSE");
  p.direction = direction;
  p.totalAmount = amount;
  p.firstOfBatch = first ? 1 : 0;
  p.lastOfBatch = last ? 1 : 0;
  return p;
}

// Builds an action whose trade id is derived from its local id: "7" gives "T7", and an empty local
// id gives just "T". The direction, reference and extra text stay zero, so a test that needs them
// sets them afterwards.
QKCombAction action(const char* localId, const char* code, int combDirection, int volume, const char* status) {
  QKCombAction a{};
  std::snprintf(a.actionLocalId, sizeof a.actionLocalId, "%s", localId);
  std::snprintf(a.instrument, sizeof a.instrument, "%s", code);
  std::snprintf(a.combTradeId, sizeof a.combTradeId, "T%s", localId);
  std::snprintf(a.tradingDay, sizeof a.tradingDay, "20240610");
  std::snprintf(a.statusMsg, sizeof a.statusMsg, "%s", utf8ToAcpString(status).c_str());
  a.combDirection = combDirection;
  a.volume = volume;
  return a;
}

TEST(CombManagerPaneCells, TheLegRuleOrdersTheLegsAndMarksThem) {
  listOptions();
  // For two calls, direction 0 keeps the order of the code and 1 swaps it, so the bought leg comes
  // first: the lower strike in a bull spread, the higher in a bear spread. Straddles and strangles
  // keep their order under 1 and have both legs sold. A pair that forms no known type is still
  // swapped by 1 and is marked as bought, then sold.
  const struct {
    char direction;
    const char* code;
    const char* type;
    const char* contract1;
    const char* mark1;
    const char* contract2;
  } cases[] = {
      {'0', "C25&C27", "认购牛市", "购2.5-C25", "买", "购2.7-C27"},
      {'1', "C25&C27", "认购熊市", "购2.7-C27", "买", "购2.5-C25"},
      {'0', "C25&P25", "跨式", "购2.5-C25", "卖", "沽2.5-P25"},
      {'1', "C25&P25", "跨式", "购2.5-C25", "卖", "沽2.5-P25"},
      {'1', "C27&P25", "宽跨式", "购2.7-C27", "卖", "沽2.5-P25"},
      {'0', "P25&C25", "", "沽2.5-P25", "买", "购2.5-C25"},  // a put before a call forms none
      {'1', "P25&C25", "", "购2.5-C25", "买", "沽2.5-P25"},
      {'1', "X01&C25", "", "购2.5-C25", "买", "X01"},        // an unknown leg shows its code
      {'0', "C25", "", "", "买", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.direction << " " << c.code);
    pt::CombPositionRow row;
    row.combCode = c.code;
    row.direction = c.direction;
    const auto cell = [&](int column) { return pt::combPositionCell(row, 1, column, nullptr); };
    EXPECT_EQ(utf8(cell(pt::kCombPosType).text), c.type);
    EXPECT_EQ(utf8(cell(pt::kCombPosContract1).text), c.contract1);
    EXPECT_EQ(utf8(cell(pt::kCombPosDirection1).text), c.mark1);
    // The expected colour follows from the expected mark, so the two sold legs of a straddle must
    // both have the sell colour. The std::string makes this a comparison of text; two char
    // pointers would compare addresses.
    EXPECT_EQ(cell(pt::kCombPosDirection1).colour, std::string(c.mark1) == "买" ? pt::kCombBuy : pt::kCombSell);
    EXPECT_EQ(utf8(cell(pt::kCombPosContract2).text), c.contract2);
    // The second leg is marked as sold in all the cases, even for the lone code "C25", whose
    // second contract cell is empty.
    EXPECT_EQ(utf8(cell(pt::kCombPosDirection2).text), "卖");
    EXPECT_EQ(cell(pt::kCombPosDirection2).colour, pt::kCombSell);
  }
  // A failed EXPECT does not leave the test, so the table is taken back even after a wrong cell.
  tillerbay::replaceFrontendContractTable(kStockOptionTable, nullptr);
}

TEST(CombManagerPaneCells, ActionsShowTheirMethodStatusDateAndWideStrategyIds) {
  listOptions();
  FutureStrategy owner;
  // The value is 2^53 + 1, the first whole number a double cannot hold. An id passed through a
  // double on its way to the cell would end in 992, and one cut to 32 bits would be wrong
  // altogether.
  owner.id = 9007199254740993;  // beyond 32 bits
  std::snprintf(owner.strategy_name, sizeof owner.strategy_name, "%s", utf8ToAcpString("备兑").c_str());
  QKCombAction split = action("7", "C25&C27", 1, 3, "已拆分");
  // action() has set combDirection to 1 and this sets the separate direction field too, while the
  // declared action below has 0 in both. Its cells must therefore read as a split of a bear
  // spread, against a declared bull spread.
  split.direction = 1;
  // The date cell joins the trading day and this text with a space, giving "20240610 20240611".
  // With the text empty, as in the declared action, the day must stand alone.
  std::snprintf(split.extraText, sizeof split.extraText, "20240611");
  const struct {
    int column;
    const char* declared;
    const char* splitText;
  } cases[] = {
      {pt::kCombActSequence, "2", "2"},
      {pt::kCombActType, "认购牛市", "认购熊市"},
      {pt::kCombActStrategy, "9007199254740993 - 备兑", "9007199254740993 - 备兑"},
      {pt::kCombActMethod, "组合", "拆分"},
      {pt::kCombActVolume, "2", "3"},
      {pt::kCombActContract1, "购2.5-C25", "购2.7-C27"},
      {pt::kCombActLocalId, "6", "7"},
      {pt::kCombActOrderId, "", ""},
      {pt::kCombActCombinationId, "T6", "T7"},
      {pt::kCombActDate, "20240610", "20240610 20240611"},
      {pt::kCombActStatus, "已组合", "已拆分"},
  };
  const QKCombAction declared = action("6", "C25&C27", 0, 2, "已组合");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    // The second argument is the row's sequence number, which the first case expects back as "2".
    // The owner is passed in by the caller; the cell functions take it as a pointer that may be
    // null.
    EXPECT_EQ(utf8(pt::combActionCell(declared, 2, c.column, &owner).text), c.declared);
    EXPECT_EQ(utf8(pt::combActionCell(split, 2, c.column, &owner).text), c.splitText);
  }
  // Without an owner the strategy cell is empty, not an id of 0 with a blank name.
  EXPECT_EQ(pt::combActionCell(declared, 2, pt::kCombActStrategy, nullptr).text, "");
  tillerbay::replaceFrontendContractTable(kStockOptionTable, nullptr);
}

class CombManagerPaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    pt::registerCombManagerPaneType();
    listOptions();
  }
  // The base is torn down first, so the options stay listed until it is done, in the reverse of
  // the order in SetUp.
  void TearDown() override {
    TradingPaneTest::TearDown();
    tillerbay::replaceFrontendContractTable(kStockOptionTable, nullptr);
  }
  CDockingCTPStockOptionCombManagerWnd* open(RECT r = RECT{0, 0, 900, 220}) {
    return make<CDockingCTPStockOptionCombManagerWnd>(pt::kCombManagerPaneType, r);
  }
  // Feeds the records to the proxy one by one as raw bytes, the form in which coded events come.
  // The pane must have counted each one by the time the calls return; its tables catch up later,
  // which is what shown() waits for.
  template <class Record>
  void push(CDockingCTPStockOptionCombManagerWnd* p, int32_t code, const std::vector<Record>& records) {
    const uint64_t before = p->pushesTaken();
    for (const Record& r : records) {
      if constexpr (std::is_same_v<Record, QKCombAction>) {
        QKCombActionUpdate u{};  // an action arrives in the worker's event record
        u.action = r;
        proxy_->onCodedEvent(code, reinterpret_cast<const unsigned char*>(&u), static_cast<int>(sizeof u));
      } else {
        proxy_->onCodedEvent(code, reinterpret_cast<const unsigned char*>(&r), static_cast<int>(sizeof r));
      }
    }
    // A fatal failure here leaves only push, not the test that called it.
    ASSERT_EQ(p->pushesTaken(), before + records.size());
  }
  // Waits until the next frame has shown the lists.
  static void shown(CDockingCTPStockOptionCombManagerWnd* p) {
    // Only the row counts are compared, so a push that changes a row but not the number of rows
    // meets this condition at once. Callers wrap the call in ASSERT_NO_FATAL_FAILURE because a
    // timeout ends only this helper.
    ASSERT_TRUE(PumpUntil([&] {
      return p->positionsTable().rowCount == static_cast<int32_t>(p->positions().size()) &&
             p->actionsTable().rowCount == static_cast<int32_t>(p->actions().size());
    }, 30000));
  }
  // Gives "account:trade id" in the pane's own order, so a comparison checks which rows are left
  // and also where they stand.
  static std::vector<std::string> tradeIds(CDockingCTPStockOptionCombManagerWnd* p) {
    std::vector<std::string> out;
    for (const pt::CombPositionRow& r : p->positions()) out.push_back(r.accountId + ":" + r.combTradeId);
    return out;
  }
  std::size_t snapshotsAsked() {
    // The list of sent commands is shared with the transport and is read under its mutex.
    std::lock_guard<std::mutex> guard(command_->mutex);
    std::size_t n = 0;
    for (const QKCommand& c : command_->sent) n += c.code == 332 ? 1 : 0;
    return n;
  }
  // Rows count from 1 here: row 1 is the first combination, the one at index 0 of positions(). The
  // point is in the table window's own coordinates, so the messages go to the table and not to the
  // pane.
  static void clickRow(CDockingCTPStockOptionCombManagerWnd* p, int row) {
    const RECT cell = p->positionsTable().cellRect(row, pt::kCombPosCombinationId);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessage(p->positionsTable().hwnd(), WM_MOUSEMOVE, 0, at);
    SendMessage(p->positionsTable().hwnd(), WM_LBUTTONDOWN, 0x0001, at);
    SendMessage(p->positionsTable().hwnd(), WM_LBUTTONUP, 0, at);
  }
  static void repaint(CDockingCTPStockOptionCombManagerWnd* p) {
    // UpdateWindow paints at once when part of the window is invalid, so the pane is drawn with
    // its current state before the call returns.
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
  }
  static void clickBox(CDockingCTPStockOptionCombManagerWnd* p) {
    // The pane is drawn before its quantity box is read, so that the press lands where the box is
    // now.
    repaint(p);
    const RECT box = p->quantityBox();
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2));
  }
  static ui::controls::CPopupNumSelectWnd* picker() {
    // The picker is looked for as the active window. If another kind of window is active, or none
    // of ours, the cast gives null, which is how a test sees that no picker opened.
    return dynamic_cast<ui::controls::CPopupNumSelectWnd*>(Window::fromHandle(GetActiveWindow()));
  }
};

TEST_F(CombManagerPaneTest, SnapshotsReplaceOnlyTheirAccountsRowsAndActionsMergeByLocalId) {
  logIn("S1");
  logIn("S2");
  CDockingCTPStockOptionCombManagerWnd* p = open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(snapshotsAsked(), 2u) << "every logged-in account republishes its combinations";

  // Three records make two snapshots: A1 opens and A2 closes the one of S1, and B1 with both flags
  // is the whole snapshot of S2.
  push(p, 311, std::vector<QKCombPositionUpdate>{combination("S1", "A1", "C25&C27", 0, 2, true, false),
                                                  combination("S1", "A2", "C25&P25", 0, 1, false, true),
                                                  combination("S2", "B1", "C27&P25", 1, 4, true, true)});
  ASSERT_NO_FATAL_FAILURE(shown(p));
  EXPECT_EQ(tradeIds(p), (std::vector<std::string>{"S1:A1", "S1:A2", "S2:B1"}));
  // S1's next snapshot replaces S1's rows and keeps S2's; an empty one (both flags, no trade id)
  // empties S2's.
  push(p, 311, std::vector<QKCombPositionUpdate>{combination("S1", "A3", "C25&C27", 1, 5, true, true)});
  ASSERT_NO_FATAL_FAILURE(shown(p));
  // S1's new row comes after the kept row of S2: the old rows of the account are taken out and the
  // new ones added at the end, not put in the old place.
  EXPECT_EQ(tradeIds(p), (std::vector<std::string>{"S2:B1", "S1:A3"}));
  push(p, 311, std::vector<QKCombPositionUpdate>{combination("S2", "", "", 0, 0, true, true)});
  ASSERT_NO_FATAL_FAILURE(shown(p));
  EXPECT_EQ(tradeIds(p), (std::vector<std::string>{"S1:A3"}));

  // Five pushes leave four rows. The second "1" overwrites the first row, "2" keeps its place, and
  // the two actions without a local id have nothing to merge by, so each gets its own row.
  push(p, 312, std::vector<QKCombAction>{action("1", "C25&C27", 0, 2, "未成交"), action("2", "C25&P25", 0, 1, "未成交"),
                                         action("1", "C25&C27", 0, 2, "全部成交"), action("", "C25&C27", 1, 1, "a"),
                                         action("", "C25&C27", 1, 1, "b")});
  ASSERT_NO_FATAL_FAILURE(shown(p));
  const std::vector<QKCombAction> actions = p->actions();
  ASSERT_EQ(actions.size(), 4u);
  EXPECT_EQ(acpToUtf8(actions[0].statusMsg), std::string("全部成交")) << "replaced in place";
  EXPECT_STREQ(actions[1].actionLocalId, "2");

  // Switching tabs keeps both lists.
  p->onHeaderButton(1);
  EXPECT_FALSE(IsWindowVisible(p->positionsTable().hwnd()));
  EXPECT_TRUE(IsWindowVisible(p->actionsTable().hwnd()));
  p->onHeaderButton(0);
  // One position and four actions are what the pushes above left; the lists belong to the pane and
  // do not depend on which table is visible.
  EXPECT_EQ(p->positions().size(), 1u);
  EXPECT_EQ(p->actions().size(), 4u);
}

TEST_F(CombManagerPaneTest, TheStrategyColumnsNameTheStrategyWhoseCombinationRecordsHoldTheRow) {
  logIn("S1");
  CDockingCTPStockOptionCombManagerWnd* p = open();
  ASSERT_NE(p, nullptr);
  // The rows come before the strategy that owns two of them is mirrored.
  push(p, 311, std::vector<QKCombPositionUpdate>{combination("S1", "OWN1", "C25&C27", 0, 2, true, false),
                                                  combination("S1", "LONE", "C25&P25", 0, 1, false, true)});
  QKCombAction pending = action("8", "C25&C27", 0, 2, "未成交");
  std::memset(pending.combTradeId, 0, sizeof pending.combTradeId);  // declared, no trade id yet
  std::snprintf(pending.actionRef, sizeof pending.actionRef, "REF8");
  push(p, 312, std::vector<QKCombAction>{pending});
  ASSERT_NO_FATAL_FAILURE(shown(p));
  // The row here is an index from 0, unlike the row number clickRow takes.
  const auto label = [&](bool positionsTable, std::size_t row) { return utf8(p->strategyLabel(positionsTable, row)); };
  EXPECT_EQ(label(true, 0), "");

  auto owner = std::make_shared<FutureStrategy>();
  owner->id = 9007199254740993;
  std::snprintf(owner->account_id, sizeof owner->account_id, "S1");
  std::snprintf(owner->strategy_name, sizeof owner->strategy_name, "%s", utf8ToAcpString("牛市价差").c_str());
  owner->combCount = 2;
  std::snprintf(owner->combs[0].comb_trade_id, sizeof owner->combs[0].comb_trade_id, "OWN1");
  std::snprintf(owner->combs[0].comb_action_ref, sizeof owner->combs[0].comb_action_ref, "REF1");
  // OWN2 matches no listed row. This record can be found only through REF8, the reference of the
  // pending action, whose trade id is empty.
  std::snprintf(owner->combs[1].comb_trade_id, sizeof owner->combs[1].comb_trade_id, "OWN2");
  std::snprintf(owner->combs[1].comb_action_ref, sizeof owner->combs[1].comb_action_ref, "REF8");
  // The strategy is stored before the update is sent, because the update carries just the id and
  // the pane needs the stored strategy for the name and the combination records.
  storeClientStrategy(owner->id, owner);
  // Its next update tells the pane, which still has rows without an owner.
  StrategySummary update{};
  update.id = owner->id;
  proxy_->onStrategyUpdate(update);
  ASSERT_TRUE(PumpUntil([&] { return label(true, 0) == "9007199254740993 - 牛市价差"; }, 30000));
  EXPECT_EQ(label(true, 1), "") << "a combination no strategy names has no owner";
  EXPECT_EQ(label(false, 0), "9007199254740993 - 牛市价差") << "an action found by the reference that declared it";

  // A split removes the strategy's record: the owner learnt stays on the rows still listed.
  auto after = std::make_shared<FutureStrategy>(*owner);
  // A copy is changed and stored, not the owner itself: the map was handed the same shared object,
  // so an edit in place would alter the stored strategy before the replacement.
  after->combCount = 0;
  for (StrategyCombRecord& r : after->combs) r = StrategyCombRecord{};
  storeClientStrategy(owner->id, after);
  // The new snapshot brings OWN1 back with one combination left and drops LONE. At this point no
  // stored record names OWN1, so the label can only come from what the pane learnt earlier.
  push(p, 311, std::vector<QKCombPositionUpdate>{combination("S1", "OWN1", "C25&C27", 0, 1, true, true)});
  ASSERT_NO_FATAL_FAILURE(shown(p));
  EXPECT_EQ(label(true, 0), "9007199254740993 - 牛市价差");
  // The strategy map is shared by the whole process, so this account's strategies are removed for
  // the tests that follow.
  purgeClientStrategiesOfAccount("S1");
}

TEST_F(CombManagerPaneTest, TheQuantityComesFromTheClickedCombinationAndBoundsThePicker) {
  logIn("S1");
  CDockingCTPStockOptionCombManagerWnd* p = open();
  ASSERT_NE(p, nullptr);
  push(p, 311, std::vector<QKCombPositionUpdate>{combination("S1", "A1", "C25&C27", 0, 8, true, false),
                                                  combination("S1", "A2", "C25&P25", 0, 3, false, true)});
  ASSERT_NO_FATAL_FAILURE(shown(p));
  clickBox(p);
  EXPECT_EQ(picker(), nullptr) << "no combination chosen: no picker";
  EXPECT_EQ(p->quantity(), 0);

  clickRow(p, 1);
  EXPECT_EQ(p->quantity(), 8);
  clickBox(p);
  ui::controls::CPopupNumSelectWnd* offered = picker();
  ASSERT_NE(offered, nullptr);
  EXPECT_EQ(offered->lastNumber, 8) << "1 to the combination's quantity";
  // The pick is made by a direct call, and the test then destroys the popup itself, so that the
  // next picker() cannot find this one again.
  offered->onPick(5);
  DestroyWindow(offered->hwnd());
  EXPECT_EQ(p->quantity(), 5);
  clickBox(p);
  offered = picker();
  ASSERT_NE(offered, nullptr);
  EXPECT_EQ(offered->lastNumber, 5) << "then up to the quantity picked";
  DestroyWindow(offered->hwnd());
  // Choosing another combination drops the picked 5 and takes that row's own quantity, 3.
  clickRow(p, 2);
  EXPECT_EQ(p->quantity(), 3);
}

TEST_F(CombManagerPaneTest, PicturesAtBothScales) {
  logIn("S1");
  struct Case {
    RECT where;
    int tab;
    const char* picture;
  } cases[] = {{{0, 0, 900, 200}, 0, "comb_manager_pane"},
               {{0, 0, 900, 200}, 1, "comb_manager_pane_actions"},
               {{1400, 100, 2300, 400}, 0, "comb_manager_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    // The pointer is moved far away from the panes so that no hover is drawn into the pictures.
    SetCursorPos(3000, 3000);
    CDockingCTPStockOptionCombManagerWnd* p = open(c.where);
    ASSERT_NE(p, nullptr);
    push(p, 311, std::vector<QKCombPositionUpdate>{combination("S1", "A1", "C25&C27", 0, 8, true, false),
                                                    combination("S1", "A2", "C27&P25", 1, 3, false, true)});
    push(p, 312, std::vector<QKCombAction>{action("1", "C25&C27", 0, 2, "全部成交"), action("2", "C25&P25", 1, 1, "未成交")});
    ASSERT_NO_FATAL_FAILURE(shown(p));
    // The row is chosen before the tab is switched, because the click goes to the positions table,
    // which is hidden on the second tab.
    clickRow(p, 1);
    p->onHeaderButton(c.tab);
    repaint(p);
    expectPicture(c.where, c.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

}  // namespace
