// The generator view on the combinations tab of a contract selection pane, offscreen: its pictures at
// both scales, the ladder's wheel, drag and strike clicks within each leg's bounds, a straddle moving
// both legs, and what its open icons hand over.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combination_fixture.h"
#include "contract_select_fixture.h"
#include "contract/frontend_services.h"
#include "panes/contracts/snapshot_tick_cache.h"
#include "platform/ui/keys.h"

namespace contract_select_test {
namespace {

using combination_test::chain;
using combination_test::gbk;
using combination_test::legStrikes;
using combination_test::Month;
using combination_test::strikes;
using combination_test::underlyingOf;
using panes::contracts::CMultilegStrategyGenerateView;
using panes::contracts::SnapshotTickCache;

// What the view hands over: a combination by its long name (UTF-8), a single contract by its code.
struct Handed : panes::contracts::IMultilegStrategyGenerateViewCallback {
  std::vector<std::string> shown;
  void onCombinationChosen(CMultilegStrategyGenerateView*, ZRContract* c) override {
    shown.push_back(c->isMultiLeg ? std::string(acpToUtf8(c->longName)) : std::string(c->contract));
  }
};

// Snapshots of the codes at the given prices (others have none).
SnapshotTickCache::Services snapshotsAt(std::map<std::string, double> prices) {
  SnapshotTickCache::Services services;
  services.fetch = [prices](const std::vector<std::string>& codes, std::vector<tillerbay::MarketSnapshotRecord>& out) {
    for (const std::string& c : codes) {
      auto it = prices.find(c);
      if (it == prices.end()) continue;
      tillerbay::MarketSnapshotRecord r{};
      std::snprintf(r.code, sizeof r.code, "%s", c.c_str());
      r.lastPrice = it->second;
      out.push_back(r);
    }
    return !out.empty();
  };
  return services;
}

class ComboGeneratorViewTest : public ContractSelectTest {
 protected:
  void SetUp() override {
    ContractSelectTest::SetUp();
    // The underlying future of the m options and the options, in place of the fixture's listings.
    auto table = std::make_shared<tillerbay::ContractTable>(256);
    ContractTradeInfo* f = table->acquire("m2409");
    std::snprintf(f->contract, sizeof f->contract, "m2409");
    std::snprintf(f->name, sizeof f->name, "%s", gbk("豆粕2409").c_str());
    f->kind = 2;
    f->minTick = 1;
    f->multiplier = 10;
    f->expireDate = 1725000000;
    // The options too, so that the time left is that of their expiry.
    for (int cp : {1, -1})
      for (double k : strikes(3000, 100, 30)) {
        char code[33];
        std::snprintf(code, sizeof code, "m2409-%c-%g", cp == 1 ? 'C' : 'P', k);
        ContractTradeInfo* o = table->acquire(code);
        std::snprintf(o->contract, sizeof o->contract, "%.*s", static_cast<int>(sizeof o->contract) - 1, code);
        std::snprintf(o->name, sizeof o->name, "%.*s", static_cast<int>(sizeof o->name) - 1, code);
        o->kind = 3;
        o->callOrPut = cp;
        o->isOption = true;
        o->strike = k;
        o->minTick = 0.5;
        o->multiplier = 10;
        o->expireDate = 1725000000;
      }
    tillerbay::replaceFrontendContractTable(0, table);
    logIn("A1", 0);
  }
  // A pane in a top-level of its own at `where`, on the combinations tab, generating `kind` over
  // `count` calls and puts from 3000 in steps of 100 (snapshots from `prices`).
  CMultilegStrategyGenerateView* open(RECT where, int id, int kind, int count, std::map<std::string, double> prices = {}) {
    HWND top = topAt(where);
    pane_ = static_cast<CDockingContractSelectWnd*>(
        createPaneByType(panes::contracts::kContractSelectPaneType, u"选择合约", id, top));
    if (pane_ == nullptr) return nullptr;
    made_.push_back(pane_->hwnd());
    MoveWindow(pane_->hwnd(), 0, 0, where.right - where.left, where.bottom - where.top, false);
    ShowWindow(pane_->hwnd(), SW_SHOW);
    chooseTab(pane_, panes::contracts::kTabCombinations);
    CMultilegStrategyGenerateView* v = pane_->generatorView();
    v->replaceSnapshotCache(std::make_unique<SnapshotTickCache>(snapshotsAt(std::move(prices))));
    v->callback = &handed_;
    v->clock = [] { return int64_t{1724000000}; };
    const Month m{"m2409", "m2409", 10, 0, "A1"};
    v->setPageExchangeType(0);
    v->setChains(chain(m, 1, strikes(3000, 100, count)), chain(m, -1, strikes(3000, 100, count)), nullptr, {}, {});
    auto u = underlyingOf("m2409", "豆粕2409", "m2409", 0, "A1");
    v->setUnderlyingAndKind(u.get(), kind);
    repaint();
    return v;
  }
  void repaint() {
    InvalidateRect(pane_->hwnd(), nullptr, false);
    UpdateWindow(pane_->hwnd());
  }
  void send(UINT message, POINT p, WPARAM keys = 0) {
    SendMessage(pane_->hwnd(), message, keys, MAKELPARAM(p.x, p.y));
    repaint();
  }
  void click(POINT p) {
    send(WM_LBUTTONDOWN, p, platform::ui::MK_LBUTTON);
    send(WM_LBUTTONUP, p);
  }
  void wheel(int delta, POINT client) {
    POINT screen = client;
    ClientToScreen(pane_->hwnd(), &screen);
    SendMessage(pane_->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(delta)), MAKELPARAM(screen.x, screen.y));
    repaint();
  }
  // The centre of chain index k in leg i's ladder.
  static POINT cell(const CMultilegStrategyGenerateView& v, int i, int k) {
    const RECT r = v.legLadderRect(i);
    return POINT{v.cellLeft(k) + v.cellWidth() / 2, (r.top + r.bottom) / 2};
  }
  static POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // The chain index under x at the current layout.
  static int indexAt(const CMultilegStrategyGenerateView& v, int x) {
    return v.firstVisible() + (x - v.ladderLeft()) / v.cellWidth();
  }

  CDockingContractSelectWnd* pane_ = nullptr;
  Handed handed_;
};

TEST_F(ComboGeneratorViewTest, PicturesAtBothScalesWithAFuturesLegAndTheUnderlyingMarker) {
  SetCursorPos(3000, 3000);
  const struct {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 720, 340}, "combination_generator"}, {{1400, 100, 2480, 610}, "combination_generator_150"}};
  int id = 2301;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    // 股票修复: the future, a bought call and two sold calls, priced by snapshots.
    CMultilegStrategyGenerateView* v =
        open(c.where, id++, 29, 12, {{"m2409", 3420}, {"m2409-C-3400", 61}, {"m2409-C-3600", 18.5}});
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return v->legPrice(2) > 0; }, 30000));
    EXPECT_EQ(legStrikes(*v), (std::vector<double>{0, 3400, 3600}));
    // Painted by the message loop, at the scale of the screen the pane is on.
    InvalidateRect(pane_->hwnd(), nullptr, false);
    // The view below the pane's tabs and filter row.
    expectPicture(RECT{c.where.left, c.where.top + v->insets.top, c.where.right, c.where.bottom}, c.picture, 40, 800);
    DestroyWindow(pane_->hwnd());
  }
  // An unknown kind shows the empty-state text.
  CMultilegStrategyGenerateView* v = open(RECT{0, 0, 420, 120}, id, 99, 12);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->combination(), nullptr);
  expectPicture(RECT{0, v->insets.top, 420, 120}, "combination_generator_empty", 40, 200);
}

TEST_F(ComboGeneratorViewTest, TheWheelNarrowsAndWidensTheLadderAroundThePointer) {
  CMultilegStrategyGenerateView* v = open(RECT{0, 0, 900, 360}, 2311, 0, 30);
  ASSERT_NE(v, nullptr);
  v->setLadderWindow(5, 20);
  repaint();
  const POINT at = cell(*v, 0, 17);
  ASSERT_EQ(indexAt(*v, at.x), 17);
  const struct {
    int delta;
    int notches;
    int shown;
  } steps[] = {{120, 1, 18}, {120, 10, 5}, {-120, 1, 7}, {-120, 20, 30}};
  for (const auto& s : steps) {
    for (int i = 0; i < s.notches; ++i) wheel(s.delta, at);
    EXPECT_EQ(v->visibleCount(), s.shown) << s.delta << " x" << s.notches;
    if (s.shown < 30) {
      EXPECT_NEAR(indexAt(*v, at.x), 17, 1) << "the strike under the pointer stays under it";
    }
  }
  wheel(120, at);
  EXPECT_EQ(v->visibleCount(), 28);
}

TEST_F(ComboGeneratorViewTest, ADragScrollsWithoutSelectingAndAClickMovesALegOnlyWithinItsBounds) {
  CMultilegStrategyGenerateView* v = open(RECT{0, 0, 900, 360}, 2321, 0, 30);  // 认购价差
  ASSERT_NE(v, nullptr);
  v->setLadderWindow(5, 20);
  repaint();
  ASSERT_EQ(legStrikes(*v), (std::vector<double>{4500, 4700}));
  const std::string before = acpToUtf8(v->combination()->longName);

  // Three cells to the right: the ladder shows three lower strikes, nothing is chosen.
  const POINT from = cell(*v, 1, 12);
  const POINT to{from.x + 3 * v->cellWidth(), from.y};
  send(WM_LBUTTONDOWN, from, platform::ui::MK_LBUTTON);
  EXPECT_TRUE(v->dragging());
  send(WM_MOUSEMOVE, to, platform::ui::MK_LBUTTON);
  EXPECT_EQ(v->firstVisible(), 2);
  send(WM_LBUTTONUP, to);
  // Four pixels apart: no scroll, no selection.
  const POINT near = cell(*v, 1, 12);
  send(WM_LBUTTONDOWN, near, platform::ui::MK_LBUTTON);
  send(WM_MOUSEMOVE, POINT{near.x + 4, near.y}, platform::ui::MK_LBUTTON);
  send(WM_LBUTTONUP, POINT{near.x + 4, near.y});
  EXPECT_EQ(v->firstVisible(), 2);
  EXPECT_EQ(legStrikes(*v), (std::vector<double>{4500, 4700}));
  EXPECT_TRUE(handed_.shown.empty());
  EXPECT_FALSE(v->strikeChangedByUser());

  // The bought call stays below the sold one: 4600 is its highest strike, 4700 refused.
  const struct {
    int leg, index;
    std::vector<double> strikes;
    bool handed;
  } clicks[] = {{0, 17, {4500, 4700}, false}, {1, 15, {4500, 4700}, false}, {0, 16, {4600, 4700}, true},
                {1, 19, {4600, 4900}, true},  {1, 16, {4600, 4900}, false}, {1, 21, {4600, 5100}, true}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.index);
    const std::size_t before = handed_.shown.size();
    click(cell(*v, c.leg, c.index));
    EXPECT_EQ(legStrikes(*v), c.strikes);
    EXPECT_EQ(handed_.shown.size() > before, c.handed);
  }
  EXPECT_TRUE(v->strikeChangedByUser());
  ASSERT_EQ(handed_.shown.size(), 3u);
  EXPECT_EQ(handed_.shown[0], "认购价差-4600-4700@豆粕2409");
  EXPECT_EQ(handed_.shown[1], "认购价差-4600-4900@豆粕2409");
  EXPECT_EQ(before, "认购价差-4500-4700@豆粕2409");
}

TEST_F(ComboGeneratorViewTest, AStraddleMovesBothLegsAndTheIconsHandOverWhatTheyShow) {
  CMultilegStrategyGenerateView* v = open(RECT{0, 0, 900, 360}, 2331, 36, 9);  // 买入跨式
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(legStrikes(*v), (std::vector<double>{3400, 3400}));
  click(cell(*v, 0, 6));
  EXPECT_EQ(legStrikes(*v), (std::vector<double>{3600, 3600}));
  EXPECT_EQ(v->legs()[1].contract->callOrPut, -1);
  click(cell(*v, 1, 2));
  EXPECT_EQ(legStrikes(*v), (std::vector<double>{3200, 3200}));

  handed_.shown.clear();
  click(centre(v->combinationIconRect()));
  click(centre(v->underlyingIconRect()));
  click(centre(v->legIconRect(1)));
  EXPECT_EQ(handed_.shown, (std::vector<std::string>{"买入跨式-3200-3200@豆粕2409", "m2409", "m2409-P-3200"}));

  // A futures leg takes no strike clicks.
  CMultilegStrategyGenerateView* covered = open(RECT{0, 0, 900, 360}, 2332, 21, 9);  // 备兑开仓
  ASSERT_NE(covered, nullptr);
  ASSERT_EQ(legStrikes(*covered), (std::vector<double>{0, 3600}));
  handed_.shown.clear();
  click(cell(*covered, 0, 2));
  EXPECT_EQ(legStrikes(*covered), (std::vector<double>{0, 3600}));
  EXPECT_TRUE(handed_.shown.empty());
}

}  // namespace
}  // namespace contract_select_test
