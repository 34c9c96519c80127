// The contract selection pane offscreen on a proxy with scripted answers: its tabs per account kind
// and picker mask, the saved state it ignores or applies, the favourites it lists, refuses to delete
// and removes, the quotes of its rows (ticks, snapshots), products kept in step with option products,
// the option chain of an underlying, contracts it opens or refuses, and the combination naming that a
// newer choice outdates.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/command_result_notice.h"
#include "contract/frontend_services.h"
#include "core/code_page.h"
#include "contract_select_fixture.h"
#include "platform/os/debug_output.h"
#include "transport/proxy/contract_list_fields.h"
#include "ui/docking/pane_refs.h"

namespace contract_select_test {
namespace {

using panes::contracts::CMultilegStrategyGenerateView;
using panes::contracts::SnapshotTickCache;
using Answering = proxy_test::AnsweringCommandTransport;

// Expected texts take the same conversion as the fixture's contract names, so that comparisons
// with what the pane returns are made on equal bytes.
std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }

// The empty class gives these tests a suite name of their own while they share the fixture.
class ContractSelectPaneTest : public ContractSelectTest {};

TEST_F(ContractSelectPaneTest, TabsFollowTheAccountKindAndThePickersMask) {
  // Bit n of the mask keeps tab n, so 6 keeps tabs 1 and 2. In the case with bits 4 and 20, bit 4
  // leaves the fifth tab and bit 20 matches none. Kind 6 offers neither tab 1 nor 2, so mask 6
  // would leave nothing and is disregarded.
  const struct {
    int32_t kind;
    bool picker;
    uint32_t mask;
    std::vector<std::string> titles;
  } cases[] = {
      {0, false, 0, {"自选合约", "期货合约", "期货期权", "期权组合", "期货套利"}},
      {0, true, 0, {"自选合约", "期货合约", "期货期权", "期权组合"}},
      {0, true, 6, {"期货合约", "期货期权"}},
      {3, true, 6, {"期权标的", "股票期权"}},
      {3, false, 0, {"自选合约", "期权标的", "股票期权", "期权组合"}},
      {6, false, 0, {"自选合约", "期权组合"}},
      {0, false, 1u << 4 | 1u << 20, {"期货套利"}},
      {6, false, 6, {"自选合约", "期权组合"}},  // a mask that leaves none shows every candidate
  };
  CDockingContractSelectWnd* p = make();
  ASSERT_NE(p, nullptr);
  for (const auto& c : cases) {
    // A callback that is set is what makes the pane a picker; with nullptr it is an ordinary pane.
    // For kind 0 and mask 0 this removes the fifth tab.
    p->m_pickCallback = c.picker ? CDockingContractSelectWnd::PickCallback([](ZRContract* z, const char*) { delete z; })
                                 : nullptr;
    p->m_tabMask = c.mask;
    p->setAccountContext("", c.kind, nullptr, nullptr, nullptr, nullptr, false);
    // Callback and mask are written straight into the fields, so the tabs have to be rebuilt
    // explicitly before they are read.
    p->rebuildTabs();
    EXPECT_EQ(p->tabTitles(), c.titles) << "kind " << c.kind << " picker " << c.picker << " mask " << c.mask;
    // One pane runs through all the cases, so the tab left current by one case may be missing in
    // the next; the rebuild must then move to a visible tab.
    EXPECT_NE(std::find(p->visibleTabs().begin(), p->visibleTabs().end(), p->currentTab()), p->visibleTabs().end());
  }
}

TEST_F(ContractSelectPaneTest, ThePaneFollowsItsAccountOutAndBackInAndPicksTheOnlyOneLoggedIn) {
  logIn("A1", 0);
  CDockingContractSelectWnd* p = make();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->accountId(), "A1") << "the only logged-in account";
  chooseTab(p, 1);
  // The two rows are IF2406 and IF2409; rb2410 belongs to SHFE and is not listed under the
  // selected exchange.
  ASSERT_EQ(p->futuresTable().rowCount, 2);
  auto logOut = [&](const char* account) {
    QKAccountListUpdate u{};
    std::snprintf(u.accountId, sizeof u.accountId, "%s", account);
    u.kind = 2;
    proxy_->onAccountListUpdate(u);
  };
  logOut("A1");
  ASSERT_TRUE(PumpUntil([&] { return p->accountId().empty(); }, 30000));
  // The lost account is remembered as pending, which is what lets the pane return to it later.
  EXPECT_EQ(p->pendingAccountId(), "A1");
  EXPECT_EQ(p->futuresTable().rowCount, 0) << "no account, no list";
  // Sent directly because logIn would also push another entry for A1 into the account list. The
  // exchange type stays 0, the kind A1 logged in with.
  QKAccountListUpdate back{};
  std::snprintf(back.accountId, sizeof back.accountId, "A1");
  back.kind = 1;
  proxy_->onAccountListUpdate(back);
  ASSERT_TRUE(PumpUntil([&] { return p->accountId() == "A1"; }, 30000));
  EXPECT_TRUE(p->pendingAccountId().empty());
  EXPECT_EQ(p->futuresTable().rowCount, 2);
  // Another account shown meanwhile gives way when the pane's own account logs in again.
  logOut("A1");
  ASSERT_TRUE(PumpUntil([&] { return p->accountId().empty(); }, 30000));
  logIn("B2", 0);
  ASSERT_TRUE(PumpUntil([&] { return p->accountId() == "B2"; }, 30000)) << "the only one logged in";
  // B2 is still logged in at this point, so the switch back shows that the remembered account
  // outranks one the pane took only because it was alone.
  proxy_->onAccountListUpdate(back);
  ASSERT_TRUE(PumpUntil([&] { return p->accountId() == "A1"; }, 30000)) << "the pane goes back to its own account";
}

TEST_F(ContractSelectPaneTest, SavedSelectionsOutsideTheirRangesAreIgnoredAndTableViewsApplyAtTheFirstPaint) {
  logIn("A1", 0);
  CDockingContractSelectWnd* p = make(RECT{0, 0, 900, 130});  // room for one row
  ASSERT_NE(p, nullptr);
  chooseTab(p, 1);  // the futures of CFFEX, the first exchange
  ASSERT_EQ(p->futuresTable().rowCount, 2);
  Json::Value bad(Json::objectValue);
  // Each value is unusable in its own way: a tab number beyond the last, a string where a number
  // belongs, a number where a string belongs, and a negative type. The checks below expect the
  // earlier or default selection to remain.
  bad["toolbar_select"] = 9;
  bad["m_exchangeType"] = "3";
  bad["accountId"] = 7;
  bad["combinationType"] = -5;
  ASSERT_TRUE(p->writeStateSection("state", bad, "contractSelect"));
  Json::Value views(Json::objectValue);
  views["futures"]["row"] = 40;
  views["futures"]["x"] = 0;
  ASSERT_TRUE(p->writeStateSection("state", views, "tableViews"));
  p->loadSelectionState();
  EXPECT_EQ(p->currentTab(), 1);
  EXPECT_EQ(p->exchangeType(), 0);
  EXPECT_EQ(p->m_combinationName, gbk("认购价差"));
  EXPECT_EQ(p->futuresTable().firstRow, 0) << "nothing applied before a paint";
  // The saved row can be applied only when the number of visible rows is known, which a paint
  // establishes; hence the forced one here.
  InvalidateRect(p->hwnd(), nullptr, false);
  UpdateWindow(p->hwnd());
  ASSERT_EQ(p->futuresTable().visibleRows, 1);
  // Two rows with one visible allow 1 as the largest first row, so the saved 40 is brought down to
  // 1.
  EXPECT_EQ(p->futuresTable().firstRow, 1) << "a row beyond the list selects the last one";
}

TEST_F(ContractSelectPaneTest, FavoritesListLoggedInAccountsOnlyAndADeletionTheBackEndRefusesKeepsTheRow) {
  logIn("A1", 0);
  // The test changes this answer between two deletions while the responder may run on another
  // thread, hence the atomic here and the mutex for the recorded users.
  std::atomic<int32_t> deleteAnswer{1044};
  std::mutex sentMutex;
  std::vector<std::string> deleteUsers;  // whose favourite each 802 names
  command_->responder = [&](const QKCommand& c) {
    if (c.code == 802) {
      const std::lock_guard<std::mutex> lock(sentMutex);
      deleteUsers.emplace_back(c.accountId);
    }
    if (c.code == 800)
      return favoritesAnswer({favorite("f1", "A1", "IF2406"), favorite("f2", "B2", "rb2410"),
                              favorite("f3", "A1", "combo", true), favorite("f4", "", "IF2409")});
    if (c.code == 802) return Answering::response(deleteAnswer, "已被引用");
    return Answering::response(0);
  };
  // The pane does not exist yet, so its load count starts at 0 and the first finished load
  // satisfies the wait.
  const uint64_t before = 0;
  CDockingContractSelectWnd* p = make();
  ASSERT_NE(p, nullptr);
  awaitFavorites(p, before);
  ASSERT_EQ(p->favoriteCount(), 1u) << "B2 is not logged in, the combination is gone, f4 has no account";
  EXPECT_EQ(p->favoriteCellText(1, 1), "IF2406");
  EXPECT_TRUE(PumpUntil([&] { return hasNotice("自选[combo]引用的多腿组合已不存在"); }, 30000));

  const auto deleteFirst = [&] {
    // The right click determines the row, and the command that follows acts on it. Sending
    // WM_COMMAND directly stands for choosing the menu entry.
    p->onCellRightClick(&p->favoritesTable(), 1, 1);
    SendMessage(p->hwnd(), WM_COMMAND, panes::contracts::kDeleteFavoriteCommand, 0);
  };
  // The notice about the missing combination is already in the list, so the refusal is recognised
  // by growth and not by the list being filled.
  const std::size_t noticesBefore = notices_.size();
  deleteFirst();
  ASSERT_TRUE(PumpUntil([&] { return notices_.size() > noticesBefore; }, 30000));
  EXPECT_EQ(p->favoriteCount(), 1u) << "a refused deletion keeps the favourite";
  deleteAnswer = 0;
  deleteFirst();
  ASSERT_TRUE(PumpUntil([&] { return p->favoriteRemovals() == 1; }, 30000));
  EXPECT_EQ(p->favoriteCount(), 0u);
  EXPECT_EQ(p->favoritesTable().rowCount, 0);
  const std::lock_guard<std::mutex> lock(sentMutex);
  // Both attempts, the refused and the accepted one, carry the user set in SetUp, although the
  // favourite belongs to account A1.
  EXPECT_EQ(deleteUsers, (std::vector<std::string>{"trader", "trader"})) << "favourites are the signed-in user's";
}

TEST_F(ContractSelectPaneTest, RowsShowTheirTicksAndFallBackToSnapshots) {
  logIn("A1", 0);
  command_->responder = [&](const QKCommand& c) {
    if (c.code == 800) return favoritesAnswer({favorite("f1", "A1", "IF2406"), favorite("f2", "A1", "IF2409")});
    return Answering::response(0);
  };
  CDockingContractSelectWnd* p = make();
  ASSERT_NE(p, nullptr);
  awaitFavorites(p, 0);
  ASSERT_EQ(p->favoriteCount(), 2u);
  EXPECT_EQ(p->favoriteCellText(1, 3), "") << "no tick yet: account, code and name only";
  EXPECT_EQ(p->favoriteCellText(1, 1), "IF2406");
  EXPECT_EQ(p->favoriteCellText(1, 2), gbk("沪深300股指2406")) << "the name the contract table gives";
  auto tickOf = [](const char* code, double last, double preClose) {
    QKTick t{};
    std::snprintf(t.instrumentId, sizeof t.instrumentId, "%s", code);
    t.lastPrice = last;
    t.preClosePrice = preClose;
    // Bid and ask lie one minimum tick of 0.2 on either side of the last price.
    t.bidPrice1 = last - 0.2;
    t.askPrice1 = last + 0.2;
    t.volume = 0;
    t.exchangeType = 0;
    return t;
  };
  QKTick a = tickOf("IF2406", 3612.4, 3600.0), b = tickOf("IF2409", 3650.0, 0);
  proxy_->ticks().onTickPush(a);
  proxy_->ticks().onTickPush(b);
  // Pushed ticks reach the rows through a wake-up message, so the cells fill only while messages
  // are pumped. Both rows are awaited before their texts are compared.
  ASSERT_TRUE(PumpUntil([&] { return !p->favoriteCellText(2, 3).empty() && !p->favoriteCellText(1, 3).empty(); }, 30000));
  platform::gfx::COLORREF colour = 0;
  EXPECT_EQ(p->favoriteCellText(1, 3), "3612.4");
  // The change is 3612.4 - 3600.0 = 12.4, and 12.4 / 3600 is 0.344 percent, shown as 0.34%. The
  // same call also hands back the colour of the cell.
  EXPECT_EQ(p->favoriteCellText(1, 4, &colour), "12.4");
  EXPECT_EQ(colour, 0x3232FFu);
  EXPECT_EQ(p->favoriteCellText(1, 5), "0.34%");
  EXPECT_EQ(p->favoriteCellText(1, 13), "-") << "volume 0";
  EXPECT_EQ(p->favoriteCellText(2, 5), "") << "previous close 0 leaves the percentage empty";

  // The futures tab: rb2410 has no tick, so the snapshot the cache fetched is shown.
  SnapshotTickCache::Services services;
  services.fetch = [](const std::vector<std::string>& codes, std::vector<tillerbay::MarketSnapshotRecord>& out) {
    for (const std::string& c : codes) {
      // Codes other than rb2410 get no record although the fetch reports success, so a missing
      // answer for some codes is a normal result.
      if (c != "rb2410") continue;
      tillerbay::MarketSnapshotRecord r{};
      std::snprintf(r.code, sizeof r.code, "%s", c.c_str());
      r.lastPrice = 3498.0;
      r.preClosePrice = 3500.0;
      // The largest double is how CTP marks a price that does not exist. It must lead to an empty
      // cell, not to a huge number.
      r.bidPrice = 1.7976931348623157e308;
      r.askPrice = 3499.0;
      r.volume = 12;
      out.push_back(r);
    }
    return true;
  };
  // The cache is exchanged before the futures tab is chosen, so that the rows of that tab ask the
  // new one.
  p->replaceSnapshotCache(std::make_unique<SnapshotTickCache>(services));
  chooseTab(p, 1);
  p->setAccountContext("A1", 0, "SHFE", "SHFE", nullptr, nullptr, true);
  ASSERT_EQ(p->futuresTable().rowCount, 1);
  const int rb = 1;
  ASSERT_EQ(p->futuresCellText(rb, 0), "rb2410");
  ASSERT_TRUE(PumpUntil([&] { return !p->futuresCellText(rb, 2).empty(); }, 30000));
  EXPECT_EQ(p->futuresCellText(rb, 2), "3498.0");
  // 3498.0 - 3500.0 gives -2.0, and a fall has a different colour from the rise checked above. The
  // columns stand one place further left than in the favourites, which begin with the account.
  EXPECT_EQ(p->futuresCellText(rb, 3, &colour), "-2.0");
  EXPECT_EQ(colour, 0x35AC35u);
  EXPECT_EQ(p->futuresCellText(rb, 6), "") << "the CTP no-price bid";
  EXPECT_EQ(p->futuresCellText(rb, 7), "3499.0");
  EXPECT_EQ(p->futuresCellText(rb, 12), "12");
}

TEST_F(ContractSelectPaneTest, TheWheelMovesThreeRowsWithinTheList) {
  logIn("A1", 0);
  CDockingContractSelectWnd* p = make();
  ASSERT_NE(p, nullptr);
  chooseTab(p, 1);
  // The first row moves by 3 and stays between 0 and rows minus visible, or 0 if all fit. From 1
  // with 10 rows and 8 visible it would reach 4 and stops at 2; from 5 a delta of 240 still moves
  // only to 2.
  const struct {
    int32_t first, rows, visible;
    int16_t delta;
    int32_t expected;
  } cases[] = {
      {1, 10, 8, -120, 2},  // not beyond the last page
      {0, 20, 8, -120, 3},
      {2, 20, 8, 120, 0},
      {5, 20, 8, 240, 2},   // only the sign counts
      {0, 5, 8, -120, 0},   // everything visible
  };
  auto& t = p->futuresTable();
  for (const auto& c : cases) {
    // The counts are set directly, without contracts behind them, because only the scroll
    // arithmetic is tested.
    t.rowCount = c.rows;
    t.visibleRows = c.visible;
    t.firstRow = c.first;
    // The cast keeps the bit pattern of a negative delta in the high word: -120 becomes 0xFF88 and
    // is read back as a signed value.
    SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(c.delta)), MAKELPARAM(50, 80));
    EXPECT_EQ(t.firstRow, c.expected) << c.first << " " << c.rows << " " << c.delta;
  }
}

TEST_F(ContractSelectPaneTest, ProductsAndOptionProductsKeepInStep) {
  logIn("A1", 0);
  CDockingContractSelectWnd* p = make();
  ASSERT_NE(p, nullptr);
  chooseTab(p, 1);
  p->setAccountContext("A1", 0, "CFFEX", "CFFEX", "IF", "IF", true);
  EXPECT_EQ(p->m_product, "IF");
  EXPECT_EQ(p->m_optionProduct, "IO") << "index futures open their options' tab on the index options";
  // The product filter does not narrow the futures to other exchanges or options: IF leaves IF2406
  // and IF2409.
  EXPECT_EQ(p->futuresTable().rowCount, 2);
  // Opening the options tab must leave both selections as they were, so neither product overwrites
  // the other on a change of tab.
  chooseTab(p, 2);
  EXPECT_EQ(p->m_optionProduct, "IO");
  EXPECT_EQ(p->m_product, "IF");
  // A saved exchange the table no longer lists falls back to the first exchange.
  p->m_exchange = "DCE";
  p->rebuildLists(1);
  EXPECT_EQ(p->m_exchange, "CFFEX");
}

TEST_F(ContractSelectPaneTest, AKindWithoutContractsTakesTheAccountsExchangeListOrSelectsNone) {
  // Kind 1 has no contract table here; the back end listed two exchanges for one account only.
  for (const auto& [code, last] : {std::pair{"DCE", false}, {"CZCE", true}}) {
    ProductNameRecord r{};
    // The key ties the names to account B1, which is why B2 further down gets nothing from them.
    std::snprintf(r.key, sizeof r.key, "%s", "B1");
    std::snprintf(r.code, sizeof r.code, "%s", code);
    // Going through std::string compares the characters; two char pointers would be compared by
    // address.
    std::snprintf(r.name, sizeof r.name, "%s", gbk(code == std::string("DCE") ? "大商所" : "郑商所").c_str());
    // The flags mark the batch: DCE opens the list and CZCE completes it.
    r.first = !last;
    r.last = last;
    proxy_->contractTables().onProductNames(r);
  }
  logIn("B1", 1);
  logIn("B2", 1);
  CDockingContractSelectWnd* p = make();
  ASSERT_NE(p, nullptr);
  chooseTab(p, 1);
  p->setAccountContext("B1", 1, "", "", "", "", true);
  // The first exchange reported for the account is selected even though no contract exists for it,
  // so the table stays empty while the exchange has a name.
  EXPECT_EQ(p->m_exchange, "DCE");
  EXPECT_EQ(p->m_exchangeName, gbk("大商所"));
  EXPECT_EQ(p->futuresTable().rowCount, 0);
  p->setAccountContext("B2", 1, "", "", "", "", true);
  EXPECT_EQ(p->m_exchange, "") << "no listed exchange: none is selected";
  EXPECT_EQ(p->futuresTable().rowCount, 0);
}

TEST_F(ContractSelectPaneTest, TheOptionChainListsEveryStrikeAscendingWithOneSideMissing) {
  logIn("A1", 0);
  CDockingContractSelectWnd* p = make();
  ASSERT_NE(p, nullptr);
  chooseTab(p, 2);
  p->setAccountContext("A1", 0, "CFFEX", "CFFEX", "IO", "IO", true);
  ASSERT_EQ(p->m_optionProduct, "IO");
  // Only IF2406 has options in the fixture's table, so it is the underlying the pane selects
  // without being told.
  ASSERT_EQ(p->m_underlying, "IF2406");
  auto& t = p->optionTable();
  std::vector<std::string> calls, puts;
  for (ZRContract* c : t.callContracts) calls.emplace_back(c->contract);
  for (ZRContract* c : t.putContracts) puts.emplace_back(c->contract);
  EXPECT_EQ(calls, (std::vector<std::string>{"IO2406-C-3500", "IO2406-C-3600", "IO2406-C-3700"}));
  EXPECT_EQ(puts, (std::vector<std::string>{"IO2406-P-3500"}));
  // There is one row per strike, not per contract: 3500, 3600 and 3700 make three rows although
  // four options are listed.
  EXPECT_EQ(t.rowCount, 3);
  // The account stamp is needed on each contract, since one without it is refused when it is to be
  // opened.
  for (ZRContract* c : t.callContracts) EXPECT_STREQ(c->accountId, "A1") << c->contract;
}

TEST_F(ContractSelectPaneTest, TheGeneratorsNextMonthSkipsASeriesOfTheSameUnderlyingAndTheLastMonthHasNone) {
  // IF2406 also has an "A" series expiring later; IF2409 is the month after.
  const std::shared_ptr<tillerbay::ContractTable> table = tillerbay::frontendContractTable(0);
  ASSERT_NE(table, nullptr);
  struct Extra {
    const char* code;
    const char* underlying;
    const char* series;
    int cp;
    double strike;
    int32_t expiry;
  };
  // By expiry alone the A series would come next, since 1719000000 lies between the fixture's
  // 1718380800 and 1726000000. It shares the underlying IF2406, so the search has to go on to
  // IF2409. The 3800 call stands first to show that the far chain is sorted too.
  for (const Extra& e : {Extra{"IO2406A-C-3600", "IF2406", "A", 1, 3600, 1719000000},
                         Extra{"IO2409-C-3800", "IF2409", "", 1, 3800, 1726000000},
                         Extra{"IO2409-C-3700", "IF2409", "", 1, 3700, 1726000000},
                         Extra{"IO2409-P-3700", "IF2409", "", -1, 3700, 1726000000}}) {
    ContractTradeInfo* i = table->acquire(e.code);
    std::snprintf(i->contract, sizeof i->contract, "%s", e.code);
    i->kind = 3;
    std::snprintf(i->product, sizeof i->product, "IO");
    std::snprintf(i->productName, sizeof i->productName, "IO");
    std::snprintf(i->exchange, sizeof i->exchange, "CFFEX");
    std::snprintf(i->exchangeName, sizeof i->exchangeName, "CFFEX");
    std::snprintf(i->underlying, sizeof i->underlying, "%s", e.underlying);
    std::snprintf(i->optionSeries, sizeof i->optionSeries, "%s", e.series);
    i->callOrPut = e.cp;
    i->isOption = true;
    i->strike = e.strike;
    i->minTick = 0.2;
    i->multiplier = 100;
    i->expireDate = e.expiry;
  }
  // Clears what the pickers may hold from before the records were added, so that the pane works
  // from the enlarged table.
  resetContractPickers();
  logIn("A1", 0);
  CDockingContractSelectWnd* p = make();
  ASSERT_NE(p, nullptr);
  chooseTab(p, panes::contracts::kTabCombinations);
  p->setAccountContext("A1", 0, "CFFEX", "CFFEX", "IO", "IO", true);
  ASSERT_EQ(p->m_underlying, "IF2406");
  CMultilegStrategyGenerateView* v = p->generatorView();
  ASSERT_NE(v, nullptr);
  const auto codes = [](const panes::contracts::ContractList& chain) {
    std::vector<std::string> out;
    for (const auto& c : chain) out.emplace_back(c->contract);
    return out;
  };
  ASSERT_NE(v->farUnderlying(), nullptr);
  EXPECT_STREQ(v->farUnderlying()->contract, "IF2409") << "the A series of the same month is not the next month";
  EXPECT_STREQ(v->farUnderlying()->accountId, "A1");
  EXPECT_EQ(codes(v->farCalls()), (std::vector<std::string>{"IO2409-C-3700", "IO2409-C-3800"}));
  EXPECT_EQ(codes(v->farPuts()), (std::vector<std::string>{"IO2409-P-3700"}));
  for (const auto& c : v->farCalls()) EXPECT_STREQ(c->accountId, "A1") << c->contract;
  // IO2406A-C-3600 is missing here on purpose: the near chain holds the selected series only, even
  // though the A series has the same underlying and strike.
  EXPECT_EQ(codes(v->nearCalls()), (std::vector<std::string>{"IO2406-C-3500", "IO2406-C-3600", "IO2406-C-3700"}));

  // Index 0 is IF2406, index 1 its A series and index 2 IF2409. Setting the index changes nothing
  // by itself; selectUnderlying applies it.
  p->m_underlyingIndex = 2;  // IF2409, the last month listed
  p->selectUnderlying();
  ASSERT_EQ(p->m_underlying, "IF2409");
  // The far side must be emptied when no later month exists, or the contracts of the previous
  // selection would still be offered.
  EXPECT_EQ(v->farUnderlying(), nullptr);
  EXPECT_TRUE(v->farCalls().empty());
  EXPECT_TRUE(v->farPuts().empty());
  EXPECT_EQ(codes(v->nearCalls()), (std::vector<std::string>{"IO2409-C-3700", "IO2409-C-3800"}));
}

TEST_F(ContractSelectPaneTest, AnUnstampedContractIsRefusedWithATraceAndANotice) {
  logIn("A1", 0);
  // The capture has to exist before the refusal, because it collects only what is written during
  // its lifetime.
  platform::os::DebugCapture log;
  CDockingContractSelectWnd* p = make();
  ASSERT_NE(p, nullptr);
  ZRContract bare("IF2406", tillerbay::kContractFuture);
  p->openContractWindow(&bare);
  EXPECT_EQ(p->contractsOpened(), 0u);
  // The trace names A1 as the account of the pane, yet the contract is still refused: the pane
  // does not fill in its own account for a missing stamp.
  EXPECT_TRUE(log.contains(gbk("[ACCT-INVARIANT] openContractWindow: 合约 IF2406 无账户戳 (viewAccount=A1, exType=0, isMultiLeg=0), 不联动\n")))
      << log.joined();
  EXPECT_TRUE(hasNotice("无账户戳"));
  chooseTab(p, 1);
  p->onCellClick(&p->futuresTable(), 1, 0);  // the futures rows carry the account's stamp
  // The count is 1 and not 2, so the refused contract above was not counted as opened.
  EXPECT_EQ(p->contractsOpened(), 1u);
}

// A stand-in for the generator view: one selected combination at a time.
struct StandInGenerator : CMultilegStrategyGenerateView {
  // The pointer is not owned. A test sets it together with its call of onCombinationChosen, and
  // the combination has to outlive the requests that refer to it.
  ZRContract* selected = nullptr;
  std::string shown;
  ZRContract* selectedCombination() override { return selected; }
  // Only the last name is kept, which is enough to see which choice was displayed at the end.
  void setDisplayedCombinationName(const char* name) override { shown = name; }
};

std::unique_ptr<ZRContract> combination(const char* guid, const char* legA, const char* legB) {
  auto c = std::make_unique<ZRContract>(guid, tillerbay::kContractFutureOption);
  std::snprintf(c->GUID, sizeof c->GUID, "%s", guid);
  std::snprintf(c->accountId, sizeof c->accountId, "A1");
  std::snprintf(c->userId, sizeof c->userId, "u-A1");
  c->isMultiLeg = true;
  for (const char* code : {legA, legB}) {
    auto leg = std::make_unique<tillerbay::ZRContractLeg>();
    std::snprintf(leg->contract, sizeof leg->contract, "%s", code);
    leg->contractType = 3;
    // The pointers are compared, which works because code is one of the two arguments itself. The
    // first leg becomes 1 and the second -1, so the caller has to pass two different codes.
    leg->direction = code == legA ? 1 : -1;
    leg->num = 1;
    c->addLeg(std::move(leg));
  }
  return c;
}

TEST_F(ContractSelectPaneTest, OnlyTheNewestChoiceIsNamedStoredAndOpenedAndAnEmptyNameStoresNothing) {
  logIn("A1", 0);
  std::string proposed = gbk("牛市认购价差");  // the back end names combinations in GBK
  std::vector<std::string> named, stored;
  std::mutex sentMutex;
  command_->responder = [&](const QKCommand& c) {
    // The responder and the checks share this mutex because the commands may be answered on
    // another thread.
    const std::lock_guard<std::mutex> lock(sentMutex);
    // A choice leads through 601, then 618 for the name and 602 for storing. The two recorded
    // codes show how far each choice got.
    if (c.code == 601) return Answering::response(0);
    if (c.code == 618) {
      named.push_back(c.code == 618 ? "618" : "");
      return Answering::textResponse(0, "", proposed);
    }
    if (c.code == 602) {
      stored.push_back("602");
      return Answering::textResponse(0, "", "778899");
    }
    return Answering::response(0);
  };
  CDockingContractSelectWnd* p = make();
  ASSERT_NE(p, nullptr);
  auto view = std::make_unique<StandInGenerator>();
  StandInGenerator* generator = view.get();
  p->setGeneratorView(std::move(view));
  auto a = combination("A", "IO2406-C-3500", "IO2406-C-3600");
  auto b = combination("B", "IO2406-C-3600", "IO2406-C-3700");
  generator->selected = a.get();
  p->onCombinationChosen(generator, a.get());
  // No messages are pumped between the two choices, so the answer for A cannot be handled on the
  // UI thread before B is the selected combination.
  generator->selected = b.get();
  p->onCombinationChosen(generator, b.get());
  ASSERT_TRUE(PumpUntil([&] { return p->contractsOpened() == 1; }, 30000));
  // Leaves time for a late answer to A to do harm; without it, the counts below could be read
  // before a second opening had taken place.
  PumpFor(20);
  {
    // The lock ends with this block, since the responder needs the same mutex for the next choice.
    const std::lock_guard<std::mutex> lock(sentMutex);
    // Two choices but a single 618 mean that A was dropped before its name was requested, so it
    // was neither stored nor opened.
    EXPECT_EQ(named.size(), 1u) << "A's answer came after B was chosen";
    EXPECT_EQ(stored.size(), 1u);
  }
  EXPECT_EQ(generator->shown, gbk("牛市认购价差"));
  EXPECT_STREQ(b->longName, gbk("牛市认购价差").c_str());
  // The name is written into the combination that was chosen last; the outdated one keeps its
  // empty name.
  EXPECT_STREQ(a->longName, "");

  proposed.clear();
  auto c = combination("C", "IO2406-C-3500", "IO2406-C-3700");
  generator->selected = c.get();
  p->onCombinationChosen(generator, c.get());
  // The notice shows that the empty answer has been handled, so the unchanged counts below are not
  // merely early. They still include the one stored and opened for B.
  ASSERT_TRUE(PumpUntil([&] { return hasNotice("未能生成组合缺省名称"); }, 30000));
  PumpFor(20);
  const std::lock_guard<std::mutex> lock(sentMutex);
  EXPECT_EQ(stored.size(), 1u) << "an empty name stores nothing";
  EXPECT_EQ(p->contractsOpened(), 1u);
}

}  // namespace
}  // namespace contract_select_test

namespace contract_select_test {
namespace {

// A pane in a top-level of its own, so that it takes the scale of the screen it is on.
CDockingContractSelectWnd* openAt(ContractSelectTest& t, RECT where, int id, std::vector<HWND>& made) {
  // The host is a separate top-level window and not the workspace's manager as in make, so its
  // place on the screen decides the scale.
  HWND host = t.topAt(where);
  auto* p = static_cast<CDockingContractSelectWnd*>(
      createPaneByType(panes::contracts::kContractSelectPaneType, u"选择合约", id, host));
  if (p == nullptr) return nullptr;
  made.push_back(p->hwnd());
  MoveWindow(p->hwnd(), 0, 0, where.right - where.left, where.bottom - where.top, false);
  ShowWindow(p->hwnd(), SW_SHOW);
  return p;
}

TEST_F(ContractSelectPaneTest, PicturesOfTheFuturesTabAtBothScalesAndOfTheHint) {
  // Moves the pointer away from the panes so that no hover state gets into the pictures.
  SetCursorPos(3000, 3000);
  {
    // This part must come before logIn: with one account logged in, the pane would take it and
    // show contracts in place of the hint.
    CDockingContractSelectWnd* p = openAt(*this, RECT{0, 0, 640, 200}, 2101, made_);
    ASSERT_NE(p, nullptr);
    chooseTab(p, 1);
    expectPicture(RECT{0, 0, 640, 200}, "contract_select_no_account", 40, 800);
    DestroyWindow(p->hwnd());
  }
  logIn("A1", 0);
  SnapshotTickCache::Services services;
  services.fetch = [](const std::vector<std::string>& codes, std::vector<tillerbay::MarketSnapshotRecord>& out) {
    // The price starts at 3600.0 on each fetch and falls by 20 per code, so a repeated fetch of
    // the same codes gives the same picture. The second futures row thus shows 3580.0.
    double last = 3600.0;
    for (const std::string& c : codes) {
      tillerbay::MarketSnapshotRecord r{};
      std::snprintf(r.code, sizeof r.code, "%s", c.c_str());
      r.lastPrice = last;
      r.preClosePrice = 3590.0;
      r.bidPrice = last - 0.2;
      r.askPrice = last + 0.2;
      r.bidVolumes[0] = 3;
      r.askVolumes[0] = 4;
      r.volume = 1200;
      r.openInterest = 5400;
      out.push_back(r);
      last -= 20.0;
    }
    return true;
  };
  // The second window is 960 by 300, which is 640 by 200 times 1.5, so both pictures show the same
  // layout at different scales.
  const struct {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 640, 200}, "contract_select_futures"}, {{1400, 100, 2360, 400}, "contract_select_futures_150"}};
  int id = 2102;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    CDockingContractSelectWnd* p = openAt(*this, c.where, id++, made_);
    ASSERT_NE(p, nullptr);
    p->replaceSnapshotCache(std::make_unique<SnapshotTickCache>(services));
    chooseTab(p, 1);
    // Waiting for the second row makes sure that the snapshot has arrived before the picture is
    // taken.
    ASSERT_TRUE(PumpUntil([&] { return p->futuresCellText(2, 2) == "3580.0"; }, 30000));
    ASSERT_NE(p->headerBar(), nullptr);
    EXPECT_EQ(p->headerBar()->selected, 1);
    // Paints at once with the fetched prices, so the comparison does not depend on when the next
    // paint would come.
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
    expectPicture(c.where, c.picture, 40, 800);
    // Each pane is removed before the next one opens, so that two panes never compete for the
    // screen or the snapshot data.
    DestroyWindow(p->hwnd());
  }
}

}  // namespace
}  // namespace contract_select_test
