// The futures spread composer: its slots filled from the table, moved, turned, re-weighted and
// deleted, the spread built from them and stored again under one GUID on every change, and, in a
// contract selection pane offscreen, its rows, arrows, hint and disabled build icon.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract_select_fixture.h"
#include "panes/contracts/futures_spread_composer.h"
#include "platform/gfx/image.h"

namespace contract_select_test {
namespace {

using panes::contracts::FuturesSpreadComposer;

// What the composer hands to its pane: plain contracts opened, spreads stored (GUID and long name).
struct Host : FuturesSpreadComposer::Host {
  // Codes in call order; the tests compare the whole list, so an extra or missing open fails as
  // well as a wrong one.
  std::vector<std::string> opened;
  std::vector<std::pair<std::string, std::string>> stored;
  int subscriptions = 0;
  int pick = 0;  // the ratio the picker hands back
  platform::ui::HWND window = nullptr;
  platform::ui::HWND composerWindow() const override { return window; }
  void openComposedContract(const ZRContract* c) override { opened.emplace_back(c->contract); }
  void storeAndOpenComposedSpread(ZRContract* c) override { stored.emplace_back(c->GUID, acpToUtf8(c->longName)); }
  void refreshComposerSubscriptions() override { ++subscriptions; }
  // Succeeds with the same price for whatever contract is asked, so the composer never meets a
  // missing last price in these tests.
  bool composerLastPrice(const ZRContract&, double& price) const override {
    price = 3512;
    return true;
  }
  // Calls back before returning, so the new ratio is in its slot by the time clickAt returns. A
  // test must set pick before it clicks a ratio.
  void pickComposerRatio(platform::ui::POINT, std::function<void(int)> picked) override { picked(pick); }
  int composerExchangeType() const override { return 0; }
};

// The tests pass *future(code), a temporary that is gone at the end of that statement. The slots
// are read long after, so a slot needs a copy of its own and must not keep the address it was
// given.
std::unique_ptr<ZRContract> future(const char* code) {
  auto c = std::make_unique<ZRContract>(code, tillerbay::kContractFuture);
  std::snprintf(c->accountId, sizeof c->accountId, "A1");
  std::snprintf(c->userId, sizeof c->userId, "u-A1");
  c->minTick = 1;
  return c;
}

// The order in each test is fixed: set composer_.rect, then click. The hit rectangles come out of
// the paint, which needs the rectangle to lay itself out in.
class SpreadComposerTest : public ContractSelectTest {
 protected:
  // Lays the composer out (its hit rectangles) as a paint does.
  void layOut() {
    platform::gfx::Image image(520, 260, platform::gfx::PixelFormat::Argb32Premultiplied);
    auto dc = platform::gfx::DC::ForImage(image);
    composer_.paint(*dc);
  }
  // The parameter has to stay a reference: callers pass a rectangle inside composer_, layOut()
  // rewrites it, and only then is the centre taken. By value the click would use the place from an
  // earlier paint, or an empty one before the first. An all-zero rectangle is not refused; its
  // click goes to 0,0.
  void clickAt(const RECT& r) {
    layOut();
    composer_.onLButtonUp(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  void selectRow(int i) { clickAt(composer_.hits[static_cast<std::size_t>(i)].row); }
  // Clicks only when the row is not selected yet, because a click on the selected row clears the
  // selection and the fill would then be refused. The ASSERTs leave just this helper, so after a
  // failure the calling test still runs on.
  void fillRow(int i, const char* code) {
    if (composer_.selected() != i) selectRow(i);
    ASSERT_EQ(composer_.selected(), i);
    ASSERT_TRUE(composer_.fillSelectedSlot(*future(code)));
  }
  // Gives one entry for each of the kSlots slots, with "" for an empty one, so that a gap and its
  // position show in the comparison.
  std::vector<std::string> slotCodes() const {
    std::vector<std::string> out;
    for (int i = 0; i < FuturesSpreadComposer::kSlots; ++i)
      out.emplace_back(composer_.slot(i).contract ? composer_.slot(i).contract->contract : "");
    return out;
  }

  void SetUp() override {
    ContractSelectTest::SetUp();
    fake_.window = host_->hwnd();
  }

  // Declared before composer_, which holds its address: members are destroyed in reverse order, so
  // the host outlives the composer.
  Host fake_;
  FuturesSpreadComposer composer_{&fake_};
};

TEST_F(SpreadComposerTest, OneLegOpensPlainlyAndEveryChangeOfTwoStoresTheSameSpreadAgain) {
  composer_.rect = RECT{0, 0, 520, 260};
  EXPECT_FALSE(composer_.fillSelectedSlot(*future("rb2501"))) << "no slot selected";
  fillRow(0, "rb2501");
  EXPECT_EQ(composer_.slot(0).direction, 1);
  EXPECT_EQ(composer_.slot(0).ratio, 1);
  EXPECT_EQ(fake_.opened, (std::vector<std::string>{"rb2501"}));
  EXPECT_TRUE(fake_.stored.empty());
  layOut();
  EXPECT_TRUE(IsRectEmpty(composer_.buildIcon)) << "one leg builds nothing";

  fillRow(1, "rb2505");
  ASSERT_EQ(fake_.stored.size(), 1u);
  const std::string guid = fake_.stored[0].first;
  // 32 characters is a GUID written as plain hex digits, without dashes or braces.
  EXPECT_EQ(guid.size(), 32u);
  EXPECT_EQ(fake_.stored[0].second, "rb2501x1+rb2505x1");

  clickAt(composer_.hits[1].direction);
  fake_.pick = 3;
  clickAt(composer_.hits[0].ratio);
  // Picking 3 again must not store. If it did, stored would hold seven entries and the size check
  // against the six names below would fail.
  fake_.pick = 3;
  clickAt(composer_.hits[0].ratio);  // the current ratio: nothing
  clickAt(composer_.hits[1].up);
  ASSERT_EQ(composer_.selected(), 0) << "the selection follows its slot";
  fillRow(0, "rb2510");  // a replacement keeps the slot's direction and ratio
  clickAt(composer_.buildIcon);
  // One name for each store: second leg filled, its direction turned, first ratio set to 3, second
  // row moved up, first row replaced, build icon clicked. The icon stores without a change, so the
  // last two names are equal.
  const std::vector<std::string> names{"rb2501x1+rb2505x1", "rb2501x1-rb2505x1", "rb2501x3-rb2505x1",
                                       "-rb2505x1+rb2501x3", "-rb2510x1+rb2501x3", "-rb2510x1+rb2501x3"};
  ASSERT_EQ(fake_.stored.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(fake_.stored[i].first, guid) << i;
    EXPECT_EQ(fake_.stored[i].second, names[i]) << i;
  }
  EXPECT_EQ(composer_.rememberedGuid(), guid);

  // The spread takes its code from the leg in the first row, which is rb2510 after the move and
  // the replacement. That leg is the sold one, hence direction -1 at index 0, and the ratio 3
  // travelled with rb2501 to index 1.
  auto spread = composer_.buildContract();
  ASSERT_NE(spread, nullptr);
  EXPECT_EQ(spread->contractType, tillerbay::kContractFuture);
  EXPECT_TRUE(spread->isMultiLeg);
  EXPECT_STREQ(spread->contract, "rb2510");
  EXPECT_STREQ(spread->accountId, "A1");
  ASSERT_EQ(spread->legList.size(), 2u);
  EXPECT_EQ(spread->legList[0]->sequence, 0);
  EXPECT_EQ(spread->legList[0]->direction, -1);
  EXPECT_EQ(spread->legList[1]->num, 3);
  EXPECT_EQ(spread->legList[1]->contractType, 2);

  // The back end keeps the spread under an id of its own; an answer for another spread changes nothing.
  composer_.onSpreadStored("another", "18");
  EXPECT_EQ(composer_.rememberedGuid(), guid);
  // The answer names the GUID the spread was stored under, so its id 17 replaces that GUID.
  // Contracts built from now on carry 17, and a later change therefore reaches the same stored
  // spread.
  composer_.onSpreadStored(guid.c_str(), "17");
  EXPECT_EQ(composer_.rememberedGuid(), "17");
  EXPECT_STREQ(composer_.buildContract()->GUID, "17");
}

TEST_F(SpreadComposerTest, DeletingLeavesAGapArrowsStopAtTheEndsAndTheLastDeletionForgetsTheSpread) {
  composer_.rect = RECT{0, 0, 520, 260};
  fillRow(0, "rb2501");
  fillRow(1, "rb2505");
  const std::string guid = composer_.rememberedGuid();
  fake_.opened.clear();
  clickAt(composer_.hits[0].remove);
  EXPECT_EQ(slotCodes(), (std::vector<std::string>{"", "rb2505", "", ""}));
  // Used rows run to the last filled slot, gaps included: the only leg sits at index 1, which
  // makes two.
  EXPECT_EQ(composer_.usedRows(), 2);
  EXPECT_EQ(composer_.composeName(), "rb2505");
  EXPECT_EQ(fake_.opened, (std::vector<std::string>{"rb2505"})) << "the one left opens as a plain contract";
  EXPECT_EQ(composer_.rememberedGuid(), guid);
  EXPECT_EQ(composer_.selected(), 1);
  // With two used rows the indexes 0 to 2 can be selected, 2 being the next free row. Index 3 is
  // one too far, and the click leaves the old selection alone.
  selectRow(3);
  EXPECT_EQ(composer_.selected(), 1) << "row 4 lies beyond the used rows and the next one";
  selectRow(2);
  EXPECT_EQ(composer_.selected(), 2);
  selectRow(2);
  EXPECT_EQ(composer_.selected(), -1) << "a second click clears the selection";

  fillRow(2, "rb2510");
  // clickAt paints before its click, not after it, so rectangles read directly need a fresh layout
  // to show the state the last change left behind.
  layOut();
  EXPECT_TRUE(IsRectEmpty(composer_.hits[0].up)) << "an empty row has no arrows";
  EXPECT_TRUE(IsRectEmpty(composer_.hits[0].remove));
  clickAt(composer_.hits[2].down);  // onto the empty fourth slot
  EXPECT_EQ(slotCodes(), (std::vector<std::string>{"", "rb2505", "", "rb2510"}));
  EXPECT_EQ(composer_.selected(), 3) << "the selection follows its slot";
  layOut();
  EXPECT_TRUE(IsRectEmpty(composer_.hits[3].down)) << "the fourth row cannot move down";
  fillRow(0, "rb2601");
  layOut();
  EXPECT_TRUE(IsRectEmpty(composer_.hits[0].up)) << "the first row cannot move up";
  EXPECT_FALSE(IsRectEmpty(composer_.hits[0].down));

  // Slot 2 is empty here and has no delete mark, so it is left out. The GUID outlived the deletion
  // down to one leg above; it goes only when no slot is filled.
  for (int i : {0, 1, 3}) clickAt(composer_.hits[static_cast<std::size_t>(i)].remove);
  EXPECT_EQ(composer_.filledSlots(), 0);
  EXPECT_TRUE(composer_.rememberedGuid().empty());
}

// The second window is the first one enlarged by 1.5: 760 x 230 becomes 1140 x 345. Each scale has
// its own reference picture.
TEST_F(SpreadComposerTest, InThePaneATableClickFillsTheSelectedRowAndThePictureShowsOneLeg) {
  SetCursorPos(3000, 3000);
  logIn("A1", 0);
  const struct {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 760, 230}, "spread_composer"}, {{1400, 100, 2540, 445}, "spread_composer_150"}};
  int id = 2401;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    HWND top = topAt(c.where);
    auto* p = static_cast<CDockingContractSelectWnd*>(
        createPaneByType(panes::contracts::kContractSelectPaneType, u"选择合约", id++, top));
    ASSERT_NE(p, nullptr);
    made_.push_back(p->hwnd());
    MoveWindow(p->hwnd(), 0, 0, c.where.right - c.where.left, c.where.bottom - c.where.top, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    // The fetch reports failure and adds no records, so no snapshot prices reach the table and the
    // picture does not depend on market data.
    panes::contracts::SnapshotTickCache::Services none;
    none.fetch = [](const std::vector<std::string>&, std::vector<tillerbay::MarketSnapshotRecord>&) { return false; };
    p->replaceSnapshotCache(std::make_unique<panes::contracts::SnapshotTickCache>(none));
    chooseTab(p, panes::contracts::kTabArbitrage);
    // The paint has to happen before composer.hits is read below, since the row's rectangle is
    // worked out while painting.
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
    FuturesSpreadComposer& composer = p->spreadComposer();
    // A fixed time keeps whatever is drawn from the clock the same on each run. It is set before
    // the second paint, the one that is compared.
    composer.clock = [] { return int64_t{1718000000}; };
    ASSERT_FALSE(p->arbitrageList().empty());
    // Without a selection a table click fills nothing.
    p->onCellClick(&p->arbitrageTable(), 1, 0);
    EXPECT_EQ(composer.filledSlots(), 0);
    const RECT row = composer.hits[0].row;
    const POINT centre{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    SendMessage(p->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
    ASSERT_EQ(composer.selected(), 0);
    const uint64_t opened = p->contractsOpened();
    p->onCellClick(&p->arbitrageTable(), 2, 0);
    ASSERT_NE(composer.slot(0).contract, nullptr);
    EXPECT_STREQ(composer.slot(0).contract->contract, "IF2409");
    EXPECT_STREQ(composer.slot(0).contract->accountId, "A1");
    EXPECT_EQ(p->contractsOpened(), opened + 1) << "a single leg opens as a plain contract";
    InvalidateRect(p->hwnd(), nullptr, false);
    // The composer's rectangle is relative to the pane, which fills its top-level window from 0,0.
    // Adding the window's corner gives the screen area: in the second case the left edge is 1400 +
    // area.left.
    const RECT area = composer.rect;
    expectPicture(RECT{c.where.left + area.left, c.where.top + area.top, c.where.right, c.where.bottom}, c.picture, 40,
                  600);
    DestroyWindow(p->hwnd());
  }
}

}  // namespace
}  // namespace contract_select_test
