// The strategy list's rows on their own: the keyword filter and the title, the manual order as saved,
// header sorts, dragged rows, the accounts' header rows and their figures, and what each cell shows
// for a strategy the client cache does or does not hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "core/code_page.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/image.h"
#include "platform/os/code_page.h"
#include "panes/trading/strategies/strategy_cells.h"
#include "panes/trading/strategies/strategy_group_header.h"
#include "panes/trading/strategies/strategy_lock_glyph.h"
#include "panes/trading/strategies/strategy_rows.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"

namespace {

using namespace panes::trading;

StrategyRef strategy(int64_t id, int32_t sequence, const char* name = "s", const char* account = "A1") {
  auto s = std::make_shared<FutureStrategy>();
  s->id = id;
  s->sequence = sequence;
  std::snprintf(s->user_id, sizeof s->user_id, "u");
  std::snprintf(s->account_id, sizeof s->account_id, "%s", account);
  std::snprintf(s->strategy_name, sizeof s->strategy_name, "%s", name);
  return s;
}

std::vector<int64_t> ids(const std::vector<StrategyRef>& rows) {
  std::vector<int64_t> out;
  for (const StrategyRef& s : rows) out.push_back(s->id);
  return out;
}

std::vector<int64_t> visibleIds(const StrategyRowList& list) {
  std::vector<int64_t> out;
  for (const StrategyVisibleRow& r : list.visibleRows())
    if (!r.groupHeader) out.push_back(r.strategy->id);
  return out;
}

Json::Value entry(const char* user, const char* account, Json::Value id) {
  Json::Value e(Json::objectValue);
  e["userId"] = user;
  e["accountId"] = account;
  e["strategyId"] = std::move(id);
  return e;
}

TEST(StrategyListPaneRows, FilterTokensMatchAnyFieldInAnyOrderAndTheTitleShowsTenCharacters) {
  EXPECT_TRUE(filterTokens(u"").empty());
  EXPECT_TRUE(filterTokens(u"  \t ").empty());
  EXPECT_EQ(filterTokens(u"abc  XYZ"), (std::vector<std::string>{"abc", "xyz"}));

  const StrategyRef s = strategy(77, 4, "abc spread", "ACC9");
  s->leg_count = 2;
  std::snprintf(s->legs[1].contract, sizeof s->legs[1].contract, "XYZ2501");
  std::snprintf(s->underlying, sizeof s->underlying, "rb");
  struct Case {
    const char16_t* filter;
    bool passes;
  } cases[] = {
      {u"abc  XYZ", true},  {u"xyz abc", true}, {u"acc9", true},     {u"77 4", true},
      {u"abc qqq", false},  {u"RB", true},      {u"spreadx", false}, {u"", true},
  };
  for (const Case& k : cases)
    EXPECT_EQ(strategyMatchesFilter(*s, filterTokens(k.filter)), k.passes)
        << platform::os::utf16ToUtf8(k.filter);

  EXPECT_EQ(strategyListTitle(u""), "策略列表");
  EXPECT_EQ(strategyListTitle(u"   "), "策略列表");
  EXPECT_EQ(strategyListTitle(u" 0123456789 "), "策略列表 - 0123456789");
  EXPECT_EQ(strategyListTitle(u"0123456789a"), "策略列表 - 0123456789…");
  // A surrogate pair is one character.
  EXPECT_EQ(strategyListTitle(u"\U0001F600123456789x"), "策略列表 - \U0001F600123456789…");

  StrategyRowList list;
  list.append(s);
  list.append(strategy(78, 5, "other", "ACC9"));
  list.setFilterText(u"XYZ");
  EXPECT_EQ(visibleIds(list), std::vector<int64_t>{77});
  EXPECT_EQ(list.visibleRowStrategy(1), s);
  EXPECT_EQ(list.visibleRowStrategy(2), nullptr);
  EXPECT_EQ(list.visibleRowStrategy(0), nullptr);
}

TEST(StrategyListPaneRows, ManualOrderPutsListedFirstOnceEachAndTheRestBySequence) {
  StrategyRowList list;
  for (auto [id, seq] : {std::pair{1, 9}, {2, 3}, {3, 7}, {4, 1}, {5, 2}}) list.append(strategy(id, seq));
  Json::Value order(Json::arrayValue);
  order.append(entry("u", "A1", 3));
  order.append(entry("u", "A1", 1));
  order.append(entry("u", "A1", 3));   // again: keeps its first place
  order.append(entry("", "A1", 2));    // no user
  order.append(entry("u", "A1", "2"));  // id as text
  order.append(entry("u", "A1", 0));
  order.append(Json::Value(5));
  list.setManualOrder(order);
  list.applyManualOrder();
  EXPECT_EQ(ids(list.rows()), (std::vector<int64_t>{3, 1, 4, 5, 2}));

  list.saveManualOrder();
  ASSERT_EQ(list.manualOrder().size(), 5u);
  EXPECT_EQ(list.manualOrder()[0]["strategyId"].asInt64(), 3);
  EXPECT_EQ(list.manualOrder()[4]["accountId"].asString(), "A1");

  list.setManualOrder(Json::Value("not an array"));
  EXPECT_TRUE(list.manualOrder().isArray());
}

TEST(StrategyListPaneRows, HeaderSortsAndTurningTheSortOffRestoresTheManualOrder) {
  StrategyRowList list;
  const int quantities[] = {0, 3, 5, 0, 1};
  for (int i = 0; i < 5; ++i) {
    StrategyRef s = strategy(i + 1, 10 - i, i % 2 == 0 ? "b" : "a", i < 2 ? "A2" : "A1");
    s->accumulate_quantity = quantities[i];
    s->status = 5 - i;
    s->hold_offset_gain_loss = i * 10.0;
    s->offset_gain_loss = -i * 1.0;
    list.append(s);
  }
  list.saveManualOrder();  // 1 2 3 4 5
  const auto quantity = [&] {
    std::vector<int32_t> out;
    for (const StrategyRef& s : list.rows()) out.push_back(s->accumulate_quantity);
    return out;
  };
  list.sortRows(4, 1, {});
  EXPECT_EQ(quantity(), (std::vector<int32_t>{5, 3, 1, 0, 0}));
  list.sortRows(4, -1, {});
  EXPECT_EQ(quantity(), (std::vector<int32_t>{1, 3, 5, 0, 0}));
  list.sortRows(0, 1, {});
  EXPECT_EQ(ids(list.rows()), (std::vector<int64_t>{1, 2, 3, 4, 5}));
  list.sortRows(3, 1, {});
  EXPECT_EQ(ids(list.rows()), (std::vector<int64_t>{5, 4, 3, 2, 1}));
  list.sortRows(5, 1, {});
  EXPECT_EQ(ids(list.rows()), (std::vector<int64_t>{5, 4, 3, 2, 1}));
  list.sortRows(6, -1, {});
  EXPECT_EQ(ids(list.rows()), (std::vector<int64_t>{5, 4, 3, 2, 1}));
  // Account column: by display name (alias before id), then by id.
  list.sortRows(1, 1, {{"A2", "0alias"}});
  EXPECT_EQ(list.rows()[0]->account_id, std::string("A2"));
  EXPECT_EQ(list.rows()[1]->account_id, std::string("A2"));
  list.sortRows(2, -1, {});
  EXPECT_EQ(list.rows()[0]->strategy_name, std::string("b"));
  EXPECT_EQ(list.visibleRows().size(), 7u) << "five strategies under their two accounts' headers";
  list.sortRows(2, 0, {});
  EXPECT_EQ(ids(list.rows()), (std::vector<int64_t>{1, 2, 3, 4, 5}));
}

TEST(StrategyListPaneRows, DraggedRowsMoveInTheFullListAndWriteTheManualOrder) {
  struct Case {
    const char16_t* filter;
    int32_t from;
    int32_t to;
    bool moved;
    std::vector<int64_t> order;
  } cases[] = {
      {u"", 1, 3, true, {2, 1, 3, 4, 5}},
      {u"", 4, 1, true, {4, 1, 2, 3, 5}},
      {u"", 5, 6, true, {1, 2, 3, 4, 5}},  // the last row below itself: same order, written
      {u"", 2, 2, false, {1, 2, 3, 4, 5}},
      {u"", 0, 2, false, {1, 2, 3, 4, 5}},
      {u"", 1, 7, false, {1, 2, 3, 4, 5}},
      // Names: 1 keep, 2 drop, 3 keep, 4 drop, 5 drop; the view shows 1 and 3.
      {u"keep", 1, 3, true, {2, 3, 1, 4, 5}},  // behind the last visible one, not at the very end
      {u"keep", 2, 1, true, {3, 1, 2, 4, 5}},
  };
  for (const Case& k : cases) {
    StrategyRowList list;
    const char* names[] = {"keep", "drop", "keep", "drop", "drop"};
    for (int i = 0; i < 5; ++i) list.append(strategy(i + 1, i + 1, names[i]));
    list.setFilterText(k.filter);
    EXPECT_EQ(list.moveRow(k.from, k.to), k.moved) << k.from << "→" << k.to;
    EXPECT_EQ(ids(list.rows()), k.order) << k.from << "→" << k.to;
    if (k.moved) {
      ASSERT_EQ(list.manualOrder().size(), 5u);
      EXPECT_EQ(list.manualOrder()[0]["strategyId"].asInt64(), k.order[0]);
    }
  }
}

TEST(StrategyListPaneCells, TextsAndColoursFollowTheValues) {
  using platform::ui::RGB;
  const StrategyRef bare = strategy(9001, 4, "bare");
  const StrategyDisplay fresh = readDisplayValues(*bare);
  EXPECT_EQ(strategyCell(fresh, kStratPositionProfit, "").text, "0");
  EXPECT_EQ(strategyCell(fresh, kStratPositionProfit, "").colour, RGB(255, 255, 255));
  EXPECT_EQ(strategyCell(fresh, kStratFloatingProfit, "").text, "0");
  for (int column : {kStratLastPrice, kStratPositionPrice, kStratStrategyPrice})
    EXPECT_EQ(strategyCell(fresh, column, "").text, "0.00") << column;

  struct Case {
    int column;
    StrategyDisplay display;
    std::string text;  // UTF-8
    platform::ui::COLORREF colour;
  } cases[] = {
      {kStratStatus, {.status = 3, .legExpired = true}, "已关闭(腿到期)", RGB(180, 180, 180)},
      {kStratStatus, {.status = 9}, "止损触发", RGB(255, 0, 0)},
      {kStratStatus, {.status = 1}, "正常", RGB(255, 255, 255)},
      {kStratStatus, {.status = 1, .legExpired = true}, "正常(腿到期)", RGB(180, 180, 180)},
      {kStratStatus, {.status = 7}, "未知", RGB(255, 0, 0)},
      {kStratStatus, {.status = 0}, "新建", RGB(180, 180, 180)},
      {kStratTotalPosition, {.direction = 0, .quantity = 3}, "3", RGB(255, 255, 255)},
      {kStratTotalPosition, {.direction = 1, .quantity = 3}, "3", RGB(255, 0, 0)},
      {kStratTotalPosition, {.direction = -1, .quantity = 3}, "3", RGB(0, 255, 0)},
      {kStratPositionProfit, {.positionProfit = 12.5}, "13", RGB(255, 50, 50)},
      {kStratPositionProfit, {.positionProfit = -0.3}, "0", RGB(53, 172, 53)},
      {kStratPositionProfit, {.positionProfit = std::nan("")}, "-", RGB(53, 172, 53)},
      {kStratFloatingProfit, {.floatingProfit = -7.6}, "-8", RGB(56, 152, 72)},
      {kStratFloatingProfit, {.floatingProfit = std::numeric_limits<double>::infinity()}, "-", RGB(56, 152, 72)},
      {kStratLastPrice, {.lastPrice = 3512.4, .tick = 0.2}, "3512.4", RGB(255, 255, 255)},
      {kStratCommission, {.commission = 1.005}, "1.00", RGB(255, 255, 255)},
      {kStratSequence, {.sequence = 12}, "12", RGB(255, 255, 255)},
  };
  for (const Case& k : cases) {
    const StrategyCell cell = strategyCell(k.display, k.column, "");
    EXPECT_EQ(cell.text, utf8ToAcpString(k.text)) << k.column << " " << k.text;
    EXPECT_EQ(cell.colour, k.colour) << k.column << " " << k.text;
  }
  EXPECT_EQ(strategyCell(fresh, kStratAccount, "alias").text, "alias");

  // A cached strategy shows the cache's record and figures, not the row's.
  auto cached = std::make_shared<FutureStrategy>(*bare);
  cached->status = 1;
  cached->leg_count = 1;
  cached->legs[0].mintick = 1;
  cached->legs[0].is_trade_locked = 1;
  storeClientStrategy(bare->id, cached);
  ASSERT_TRUE(withClientStrategy(bare->id, [](FutureStrategy&, ClientStrategyAnnex& a) {
    a.internalPriceShown = 3500;
    a.floatProfitShown = 40;
    a.closeProfitShown = -2;
  }));
  const StrategyDisplay d = readDisplayValues(*bare);
  EXPECT_EQ(d.status, 1);
  EXPECT_TRUE(d.legLocked);
  EXPECT_FALSE(d.tradeLocked);
  EXPECT_EQ(strategyCell(d, kStratLastPrice, "").text, "3500");
  EXPECT_EQ(strategyCell(d, kStratPositionProfit, "").text, "40");
  EXPECT_EQ(strategyCell(d, kStratFloatingProfit, "").text, "-2");
  purgeClientStrategiesOfAccount("A1");
}

}  // namespace

namespace {

TEST(StrategyListPaneCells, ThePadlockIsClosedRedForALockedStrategyAndOpenOrangeForLockedLegs) {
  namespace pt = panes::trading;
  using platform::ui::COLORREF;
  using platform::ui::RECT;
  const struct {
    float scale;
    RECT glyph;
  } places[] = {{1.0f, RECT{109, 7, 118, 16}}, {1.5f, RECT{103, 5, 117, 19}}};
  for (const auto& p : places) {
    SCOPED_TRACE(p.scale);
    const RECT cell{0, 0, 120, 24};
    const RECT g = pt::lockGlyphRect(cell, p.scale);
    EXPECT_EQ(g.left, p.glyph.left);
    EXPECT_EQ(g.top, p.glyph.top);
    EXPECT_EQ(g.right, p.glyph.right);
    EXPECT_EQ(g.bottom, p.glyph.bottom);
    for (const bool closed : {true, false}) {
      SCOPED_TRACE(closed ? "closed" : "open");
      platform::gfx::Image image(120, 24, platform::gfx::PixelFormat::Argb32Premultiplied);
      const std::unique_ptr<platform::gfx::DC> dc = platform::gfx::DC::ForImage(image);
      dc->FillRect(cell, platform::gfx::CreateSolidBrush(0x000000));
      pt::drawLockGlyph(*dc, cell, p.scale, closed);
      const COLORREF colour = closed ? pt::kLockClosed : pt::kLockOpen;
      const int side = g.right - g.left, shoulder = g.top + static_cast<int>(0.42 * side);
      EXPECT_EQ(dc->GetPixel((g.left + g.right) / 2, g.bottom), colour) << "the body's lower edge";
      EXPECT_EQ(dc->GetPixel(g.left - 2, (g.top + g.bottom) / 2), 0x000000u) << "nothing beside the glyph";
      const int rightPost = g.left + side / 2 + (closed ? 0 : 1) + static_cast<int>(0.28 * side);
      EXPECT_EQ(dc->GetPixel(rightPost, shoulder - 1), closed ? colour : 0x000000u)
          << "the shackle's right post reaches the body only when closed";
    }
  }
}

// The visible rows as "A1" for a header and the id for a strategy.
std::vector<std::string> layout(const StrategyRowList& list) {
  std::vector<std::string> out;
  for (const StrategyVisibleRow& r : list.visibleRows())
    out.push_back(r.groupHeader ? r.accountId : std::to_string(r.strategy->id));
  return out;
}

// Strategies 1 to 5 of accounts A, B, A, B, A named by parity.
StrategyRowList mixedAccounts() {
  StrategyRowList list;
  const char* accounts[] = {"A", "B", "A", "B", "A"};
  for (int i = 0; i < 5; ++i) list.append(strategy(i + 1, i + 1, i % 2 == 0 ? "odd" : "even", accounts[i]));
  return list;
}

TEST(StrategyListPaneRows, SeveralAccountsGroupUnderHeadersAndAFoldedOneShowsItsHeaderAlone) {
  struct Case {
    const char* name;
    bool oneAccount;
    const char16_t* filter;
    std::set<std::string> folded;
    std::vector<std::string> shown;
  } cases[] = {
      {"one account: no header", true, u"", {}, {"1", "2", "3"}},
      {"one account folded: still no header", true, u"", {"A"}, {"1", "2", "3"}},
      {"two accounts, by first appearance", false, u"", {}, {"A", "1", "3", "5", "B", "2", "4"}},
      {"a folded account", false, u"", {"A"}, {"A", "B", "2", "4"}},
      {"both folded", false, u"", {"A", "B"}, {"A", "B"}},
      {"a filter leaving one account keeps its header", false, u"even", {}, {"B", "2", "4"}},
      {"a filter leaving none", false, u"none", {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    StrategyRowList list;
    if (k.oneAccount)
      for (int i = 1; i <= 3; ++i) list.append(strategy(i, i, "s", "A"));
    else
      list = mixedAccounts();
    list.setCollapsedAccounts(k.folded);
    list.setFilterText(k.filter);
    EXPECT_EQ(layout(list), k.shown);
  }
  StrategyRowList list = mixedAccounts();
  list.rebuildVisibleRows();
  EXPECT_EQ(ids(list.accountGroup("A")), (std::vector<int64_t>{1, 3, 5}));
  EXPECT_TRUE(list.accountGroup("C").empty());
  list.toggleAccount("B");
  EXPECT_EQ(layout(list), (std::vector<std::string>{"A", "1", "3", "5", "B"}));
  list.toggleAccount("B");
  EXPECT_EQ(layout(list).size(), 7u);
}

TEST(StrategyListPaneRows, ADropOnAHeaderGoesBehindTheStrategyAboveIt) {
  // Shown: 1 A, 2 "1", 3 "3", 4 "5", 5 B, 6 "2", 7 "4".
  struct Case {
    int32_t from;
    int32_t to;
    bool moved;
    std::vector<int64_t> order;
  } cases[] = {
      {2, 4, true, {2, 3, 4, 1, 5}},   // in front of 5, within A
      {2, 5, true, {2, 3, 4, 5, 1}},   // on B's header: behind 5, the last of A
      {6, 1, true, {2, 1, 3, 4, 5}},   // on the first header: to the front
      {7, 8, true, {1, 2, 3, 5, 4}},   // below the last row
      {1, 3, false, {1, 2, 3, 4, 5}},  // a header does not move
  };
  for (const Case& k : cases) {
    StrategyRowList list = mixedAccounts();
    list.rebuildVisibleRows();
    EXPECT_EQ(list.moveRow(k.from, k.to), k.moved) << k.from << "→" << k.to;
    EXPECT_EQ(ids(list.rows()), k.order) << k.from << "→" << k.to;
  }
}

TEST(StrategyListPaneCells, TheGroupHeaderCountsRunningStrategiesAndSumsTheCachedProfits) {
  using platform::ui::RGB;
  const struct {
    double sum;
    const char* text;  // UTF-8
    platform::ui::COLORREF colour;
  } totals[] = {
      {0, "+0.00", RGB(255, 255, 255)},
      {0.0009, "+0.00", RGB(255, 255, 255)},
      {1234.5, "+1234.50", RGB(120, 230, 120)},
      {-0.002, "-0.00", RGB(230, 120, 120)},
      {99999999.5, "+99999999.50", RGB(120, 230, 120)},
      {100000000, "+1.0000亿", RGB(120, 230, 120)},
      {-250000000, "-2.5000亿", RGB(230, 120, 120)},
      {std::nan(""), "-", RGB(255, 255, 255)},
  };
  for (const auto& t : totals) {
    const StrategyCell cell = groupTotalCell(t.sum);
    EXPECT_EQ(cell.text, utf8ToAcpString(t.text)) << t.sum;
    EXPECT_EQ(cell.colour, t.colour) << t.sum;
  }

  // Two cached strategies (one running) and one the cache does not hold, which adds nothing. The sum
  // is of each strategy's whole result (closed and held), which holds its held lots' result once.
  std::vector<StrategyRef> group;
  for (int i = 0; i < 3; ++i) group.push_back(strategy(9101 + i, i + 1, "g", "G1"));
  group[1]->status = 1;
  group[2]->status = 1;
  for (int i = 0; i < 2; ++i) {
    auto cached = std::make_shared<FutureStrategy>(*group[static_cast<std::size_t>(i)]);
    storeClientStrategy(cached->id, cached);
  }
  ASSERT_TRUE(withClientStrategy(9101, [](FutureStrategy&, ClientStrategyAnnex& a) {
    a.floatProfitShown = 100;     // held lots
    a.closeProfitShown = 74.75;   // closed −25.25 and the held 100
  }));
  ASSERT_TRUE(withClientStrategy(9102, [](FutureStrategy&, ClientStrategyAnnex& a) {
    a.floatProfitShown = -10;
    a.closeProfitShown = -10;  // nothing closed yet: one lot held at −10 is a total of −10, not −20
  }));
  const StrategyGroupHeader open = strategyGroupHeader("G1", false, group);
  EXPECT_EQ(open.fold, "[-]");
  EXPECT_EQ(open.name, "G1");
  EXPECT_EQ(open.count, "3");
  EXPECT_EQ(open.running, "2");
  EXPECT_EQ(open.total, "+64.75");
  EXPECT_EQ(open.totalColour, RGB(120, 230, 120));
  const StrategyGroupHeader folded = strategyGroupHeader("", true, {});
  EXPECT_EQ(folded.fold, "[+]");
  EXPECT_EQ(folded.name, utf8ToAcpString("(空账户)"));
  EXPECT_EQ(folded.count, "0");
  EXPECT_EQ(folded.total, "+0.00");
  purgeClientStrategiesOfAccount("G1");
}

}  // namespace
