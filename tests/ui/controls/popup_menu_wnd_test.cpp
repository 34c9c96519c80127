// The self-drawn popup menu: where menus and submenus open (inside the work area), submenus opened by
// hovering and flipped at the edge, checkable items, stars, clicks outside, a menu longer than the
// screen reached by the wheel, Escape, the callback run after the chain is gone, and the menu as drawn.

#include <filesystem>
#include <string>

#include "chart/engine/draw/gdi_primitives.h"
#include "core/code_page.h"
#include "gfx_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/paint.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "ui/controls/popup_wnd.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

// Ids count from 1 while indexes count from 0, so the item at index i reports id i + 1: a click on
// index 149 must give 150.
std::vector<CPopupMenuWndItem> plainItems(int n) {
  std::vector<CPopupMenuWndItem> items;
  for (int i = 1; i <= n; ++i) items.emplace_back(i, ("item " + std::to_string(i)).c_str(), false);
  return items;
}

// Takes a client rectangle and gives a screen point, since the simulated mouse works in screen
// coordinates.
POINT screenCentre(HWND h, const RECT& client) {
  POINT p{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  ClientToScreen(h, &p);
  return p;
}

class PopupMenuTest : public UiTest {
 protected:
  // An ASSERT that fails ends a test early with its menu still open. As currentMenu is static,
  // that menu would reach into the next test, so it is dismissed here and the messages run before
  // the base tears down its windows.
  void TearDown() override {
    if (CPopupMenuWnd::currentMenu != nullptr) CPopupMenuWnd::currentMenu->dismiss();
    uit::PumpFor(2);
    UiTest::TearDown();
  }
  // The centre of item i of a menu, on the screen (the menu must have painted).
  static POINT itemPoint(CPopupMenuWnd* m, int i) {
    // Paints now if an update is pending, because itemRect answers from the last paint.
    UpdateWindow(m->hwnd());
    return screenCentre(m->hwnd(), m->itemRect(i));
  }
};

// Pure arithmetic on a 200 x 200 menu, with no window open. Near the right edge 1280 - 200 - 80
// gives 1000, near the bottom 800 - 200 - 50 gives 550. The anchor case ends at the anchor's right
// edge, 1260 - 200 = 1060, and above its top, 760 - 200 = 560.
TEST_F(PopupMenuTest, PopupMenuWndPlacementKeepsInsideTheWorkArea) {
  const RECT work{0, 0, 1280, 800};
  const RECT anchor{1200, 760, 1260, 780};
  const struct {
    POINT pt;
    const RECT* anchor;
    int verticalFlag, align;
    POINT expected;
  } cases[] = {
      {{100, 100}, nullptr, 0, 0, {100, 100}},
      {{100, 100}, nullptr, 0, 1, {0, 100}},        // right edge at the point, held at the left
      {{1250, 100}, nullptr, 0, 0, {1000, 100}},    // 80 px kept from the right
      {{100, 790}, nullptr, 0, 0, {100, 550}},      // 50 px kept from the bottom
      {{100, 300}, nullptr, -1, 0, {100, 100}},     // above the point
      {{100, 50}, nullptr, -1, 0, {100, 0}},        // above, but never above the work area
      {{0, 0}, &anchor, 0, 0, {1060, 560}},         // flipped left and above the anchor
  };
  for (const auto& c : cases) {
    const POINT p = placePopupMenu(c.pt, c.anchor, 200, 200, c.verticalFlag, c.align, work);
    EXPECT_EQ(p, c.expected) << c.pt.x << "," << c.pt.y << " v" << c.verticalFlag;
  }
  // A submenu overlaps its parent by 2 px: 300 - 2 = 298, with the top at 100 + 40 = 140. In the
  // second case 1248 + 150 passes 1280, so it goes to 1100 - 150 + 2 = 952. In the third 600 + 150
  // + 200 passes 800, so the top is held at 800 - 200 = 600.
  EXPECT_EQ(placeSubmenu(RECT{100, 100, 300, 400}, 40, 150, 200, work), (POINT{298, 140}));
  EXPECT_EQ(placeSubmenu(RECT{1100, 100, 1250, 400}, 40, 150, 200, work), (POINT{952, 140})) << "flipped left";
  EXPECT_EQ(placeSubmenu(RECT{100, 600, 300, 780}, 150, 150, 200, work), (POINT{298, 600})) << "held at the bottom";
}

TEST_F(PopupMenuTest, PopupMenuWndSubmenuOpensRightOrFlipsLeftAndClosesOnAPlainItem) {
  auto& owner = top(RECT{0, 0, 1280, 800});
  std::vector<CPopupMenuWndItem> items = plainItems(2);
  items[0].submenu = std::make_shared<std::vector<CPopupMenuWndItem>>(plainItems(3));
  // The first position leaves room on the right for the submenu, the second is so near the edge
  // that it must flip.
  for (int x : {100, 1240}) {
    CPopupMenuWnd* m = CPopupMenuWnd::show(POINT{x, 100}, items, [](int, char*) {});
    ASSERT_NE(m, nullptr);
    // Hovering alone opens the submenu; no click is sent. The pump lets the messages of the move
    // run before childMenu is read.
    uit::MouseMove(itemPoint(m, 0));
    uit::PumpFor(2);
    ASSERT_NE(m->childMenu, nullptr) << x;
    EXPECT_EQ(m->openSubmenuIndex, 0);
    RECT root, sub;
    GetWindowRect(m->hwnd(), &root);
    GetWindowRect(m->childMenu->hwnd(), &sub);
    if (x == 100) EXPECT_EQ(sub.left, root.right - 2) << "opens to the right";
    else EXPECT_EQ(sub.right, root.left + 2) << "flips left at the edge";
    EXPECT_EQ(GetCapture(), m->childMenu->hwnd()) << "the newest submenu holds the capture";
    // The submenu still holds the capture here, so a move over the parent's row has to be passed
    // back to the parent for the submenu to close.
    uit::MouseMove(itemPoint(m, 1));
    uit::PumpFor(2);
    EXPECT_EQ(m->childMenu, nullptr);
    EXPECT_EQ(GetCapture(), m->hwnd()) << "the capture goes back";
    m->dismiss();
    uit::PumpFor(2);
  }
  (void)owner;
}

TEST_F(PopupMenuTest, PopupMenuWndCheckableItemReportsAndStaysOpen) {
  auto& owner = top(RECT{0, 0, 800, 600});
  std::vector<CPopupMenuWndItem> items = plainItems(2);
  items[1].checkable = true;
  std::vector<std::pair<int, std::string>> seen;
  CPopupMenuWnd* m = CPopupMenuWnd::show(POINT{100, 100}, items, [&](int id, char* text) { seen.emplace_back(id, text); });
  ASSERT_NE(m, nullptr);
  // The handle is kept so that IsWindow can be asked before m is touched again; the ASSERTs below
  // guard the reads of m->items.
  const HWND h = m->hwnd();
  uit::Click(1, itemPoint(m, 1));
  uit::PumpFor(2);
  ASSERT_TRUE(IsWindow(h));
  EXPECT_TRUE(m->items[1].ticked);
  uit::Click(1, itemPoint(m, 1));
  uit::PumpFor(2);
  ASSERT_TRUE(IsWindow(h));
  EXPECT_FALSE(m->items[1].ticked);
  // The callback runs for ticking and for unticking alike, with the same id and text. It isn't
  // told the new state, which is read from ticked.
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{2, "item 2"}, {2, "item 2"}}));
  (void)owner;
}

TEST_F(PopupMenuTest, PopupMenuWndColumnBreaksSetGroupsSideBySide) {
  auto& owner = top(RECT{0, 0, 800, 600});
  // Two items, a break, one long item, a trailing break: two columns, as high as the first.
  std::vector<CPopupMenuWndItem> items = plainItems(2);
  // A break is an entry of the list and takes an index: the breaks stand at 2 and 4, so the long
  // item is index 3.
  CPopupMenuWndItem brk(-1, "", false);
  brk.columnBreak = true;
  items.push_back(brk);
  items.emplace_back(3, "a much longer third item", false);
  items.push_back(brk);
  std::vector<int> seen;
  CPopupMenuWnd* m = CPopupMenuWnd::show(POINT{100, 100}, items, [&](int id, char*) { seen.push_back(id); });
  ASSERT_NE(m, nullptr);
  // This call comes first because it paints the menu; the rectangles read below depend on that
  // paint.
  const POINT third = itemPoint(m, 3);
  const RECT first = m->itemRect(0), second = m->itemRect(1), longer = m->itemRect(3);
  EXPECT_EQ(longer.top, first.top) << "the second column starts at the top";
  EXPECT_GE(longer.left, first.right);
  EXPECT_GT(longer.right - longer.left, first.right - first.left) << "each column as wide as its own texts";
  RECT client{};
  GetClientRect(m->hwnd(), &client);
  EXPECT_EQ(client.bottom, second.bottom + 1) << "as high as the higher column, not the sum";
  EXPECT_EQ(m->itemAt(POINT{first.left + 2, (first.top + first.bottom) / 2}), 0);
  // Edges enclose the columns, so two columns have three. A column opened by the trailing break
  // would make it four.
  EXPECT_EQ(m->columnEdges.size(), 3u) << "a break at the end opens no column";
  uit::Click(1, third);
  uit::PumpFor(2);
  EXPECT_EQ(seen, std::vector<int>{3});
  (void)owner;
}

TEST_F(PopupMenuTest, PopupMenuWndStarTogglesAndAPlainItemClosesBeforeItsCallback) {
  auto& owner = top(RECT{0, 0, 800, 600});
  std::vector<CPopupMenuWndItem> items = plainItems(2);
  items[0].hasStar = true;
  int starred = 0;
  bool goneAtCallback = false;
  HWND h = nullptr;
  // The callback takes h by reference because the handle is known only after show returns. The
  // flag turns true only if the callback runs for id 2 with the window and currentMenu already
  // gone, so a callback that never runs fails the test too.
  CPopupMenuWnd* m = CPopupMenuWnd::show(
      POINT{100, 100}, items, [&](int id, char*) { goneAtCallback = id == 2 && !IsWindow(h) && CPopupMenuWnd::currentMenu == nullptr; },
      0, 0, [&](int id, char*) { starred += id; });
  ASSERT_NE(m, nullptr);
  h = m->hwnd();
  UpdateWindow(h);
  RECT star = m->itemRect(0);
  // The star sits at the right end of the row, so this click goes 10 px in from the right edge
  // instead of to the centre.
  POINT p{star.right - 10, (star.top + star.bottom) / 2};
  ClientToScreen(h, &p);
  uit::Click(1, p);
  uit::PumpFor(2);
  // Ids are summed, so 1 means a single call for item 1; a second call would give 2.
  EXPECT_EQ(starred, 1);
  EXPECT_TRUE(m->items[0].starred);
  ASSERT_TRUE(IsWindow(h));
  uit::Click(1, itemPoint(m, 1));
  uit::PumpFor(2);
  EXPECT_TRUE(goneAtCallback) << "the chain is gone when the callback runs";
  (void)owner;
}

TEST_F(PopupMenuTest, PopupMenuWndClickOutsideClosesTheChainSilently) {
  auto& owner = top(RECT{0, 0, 800, 600});
  std::vector<CPopupMenuWndItem> items = plainItems(2);
  items[0].submenu = std::make_shared<std::vector<CPopupMenuWndItem>>(plainItems(2));
  int calls = 0;
  // The owner is passed as the window to notify, which is why the outside move is looked for among
  // its recorded messages.
  CPopupMenuWnd* m = CPopupMenuWnd::show(POINT{100, 100}, items, [&](int, char*) { ++calls; }, 0, 0, {}, nullptr, owner.hwnd(), 7);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(CPopupMenuWnd::currentMenu, m);
  uit::MouseMove(itemPoint(m, 0));
  uit::PumpFor(2);
  ASSERT_NE(m->childMenu, nullptr);
  // Both handles are taken while the chain is open, so that after the click the windows can be
  // checked without reading the menu objects.
  const HWND root = m->hwnd(), sub = m->childMenu->hwnd();
  // Inside the owner but clear of both menus. The message carries x in wParam and y in lParam.
  uit::MouseMove(POINT{600, 500});
  uit::PumpFor(2);
  EXPECT_GE(owner.count(kPopupMenuOutsideMoveMessage), 1) << "a move outside is told to the notify window";
  const Seen* told = owner.last(kPopupMenuOutsideMoveMessage);
  ASSERT_NE(told, nullptr);
  EXPECT_EQ(told->wParam, 600u);
  EXPECT_EQ(told->lParam, 500);
  uit::Click(1, POINT{600, 500});
  uit::PumpFor(2);
  EXPECT_FALSE(IsWindow(root));
  EXPECT_FALSE(IsWindow(sub));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(CPopupMenuWnd::currentMenu, nullptr);
}

// Escape from the keyboard closes the newest submenu first, then the menu, without a callback.
TEST_F(PopupMenuTest, PopupMenuWndEscapeClosesTheNewestMenuOfTheChain) {
  auto& owner = top(RECT{0, 0, 800, 600});
  std::vector<CPopupMenuWndItem> items = plainItems(2);
  items[0].submenu = std::make_shared<std::vector<CPopupMenuWndItem>>(plainItems(2));
  int calls = 0;
  CPopupMenuWnd* m = CPopupMenuWnd::show(POINT{100, 100}, items, [&](int, char*) { ++calls; }, 0, 0, {}, nullptr, owner.hwnd());
  ASSERT_NE(m, nullptr);
  const HWND root = m->hwnd();
  uit::MouseMove(itemPoint(m, 0));
  uit::PumpFor(2);
  ASSERT_NE(m->childMenu, nullptr);
  // Taken before the key press, since childMenu is null once the submenu has closed.
  const HWND sub = m->childMenu->hwnd();

  // One press closes one level. The close is waited for, as it may need messages to run after the
  // key.
  uit::KeyPress(VK_ESCAPE);
  EXPECT_TRUE(uit::PumpUntil([&] { return !IsWindow(sub); })) << "the submenu closes";
  EXPECT_TRUE(IsWindow(root)) << "its parent stays";
  EXPECT_EQ(m->childMenu, nullptr);
  EXPECT_EQ(GetCapture(), root) << "the capture goes back";

  uit::KeyPress(VK_ESCAPE);
  EXPECT_TRUE(uit::PumpUntil([&] { return !IsWindow(root); })) << "the menu closes";
  EXPECT_EQ(CPopupMenuWnd::currentMenu, nullptr);
  EXPECT_EQ(calls, 0);
}

TEST_F(PopupMenuTest, PopupMenuWndLongMenuScrollsToItsLastItem) {
  auto& owner = top(RECT{0, 0, 800, 600});
  int chosen = 0;
  CPopupMenuWnd* m = CPopupMenuWnd::show(POINT{100, 100}, plainItems(150), [&](int id, char*) { chosen = id; });
  ASSERT_NE(m, nullptr);
  RECT r;
  GetWindowRect(m->hwnd(), &r);
  const RECT work = chart::engine::getMonitorWorkArea(POINT{100, 100});
  EXPECT_GE(r.top, work.top);
  EXPECT_LE(r.bottom, work.bottom) << "no taller than the work area";
  const POINT inside{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // One notch down per round until the end is reached. The limit of 60 rounds keeps a menu that
  // doesn't scroll from hanging the test.
  for (int i = 0; i < 60 && m->firstVisible < m->maxFirstVisible(); ++i) {
    uit::Wheel(-120, inside);
    uit::PumpFor(1);
  }
  ASSERT_GT(m->firstVisible, 100) << "past the hundredth item";
  EXPECT_EQ(m->firstVisible, m->maxFirstVisible());
  UpdateWindow(m->hwnd());
  // Index 149 is the last of the 150 items. An item scrolled out of view has an empty rectangle,
  // so this must be read after the scrolling and a new paint.
  const RECT last = m->itemRect(149);
  ASSERT_FALSE(IsRectEmpty(last)) << "the last item is shown";
  // The item's rectangle is in client coordinates and r is on the screen, so the bottom is
  // compared with the window's height, not with r.bottom.
  EXPECT_LE(last.bottom, r.bottom - r.top);
  uit::Click(1, itemPoint(m, 149));
  uit::PumpFor(2);
  EXPECT_EQ(chosen, 150);
  (void)owner;
}

TEST_F(PopupMenuTest, PopupMenuWndMatchesItsReferencePicture) {
  auto& owner = top(RECT{0, 0, 800, 600});
  // One menu gathers the looks an item can be given here: icon, tick, colour, spacer, star with
  // prefix, submenu and disabled. Changing an entry or the order changes the picture and needs a
  // new reference.
  std::vector<CPopupMenuWndItem> items;
  // Item texts are char strings in the ANSI code page, so the UTF-8 literals are converted first.
  items.emplace_back(1, utf8ToAcpString("趋势线").c_str(), false);
  std::strcpy(items.back().icon, "line_trend");
  items.emplace_back(2, utf8ToAcpString("已选中").c_str(), true);
  items.emplace_back(3, "-", false);
  items.emplace_back(4, utf8ToAcpString("红色").c_str(), false);
  items.back().showColor = true;
  items.back().color = 0x3232FF;
  CPopupMenuWndItem spacer(0, "", false);
  spacer.spacer = true;
  items.push_back(spacer);
  items.emplace_back(5, utf8ToAcpString("收藏").c_str(), false);
  items.back().hasStar = true;
  items.back().starred = true;
  std::strcpy(items.back().prefix, "F5");
  items.emplace_back(6, utf8ToAcpString("更多").c_str(), false);
  items.back().submenu = std::make_shared<std::vector<CPopupMenuWndItem>>(plainItems(1));
  items.emplace_back(7, utf8ToAcpString("不可用").c_str(), false);
  items.back().disabled = true;
  CPopupMenuWnd* m = CPopupMenuWnd::show(POINT{20, 20}, items, [](int, char*) {});
  ASSERT_NE(m, nullptr);
  // Moves the pointer off the menu, so that no row is drawn as hovered in the picture.
  uit::MouseMove(POINT{700, 500});
  UpdateWindow(m->hwnd());
  uit::PumpFor(5);
  EXPECT_EQ(m->itemRect(3).left, 1) << "the rectangle of an item starts inside the frame";
  const std::string path = uit::OutputPath("popup_menu_actual.png");
  // The shot starts at the point where the menu was shown, so moving the menu means moving this
  // rectangle too.
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{20, 20, 220, 200}));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  expectMatchesReference(*shot, "popup_menu", 40, 300);
  std::filesystem::remove(path);
  (void)owner;
}

}  // namespace
