// The dropdown selector: its arrow zone, the placeholder in grey, an ellipsis before the arrow, the
// flat look without hover painting nothing behind its text, clicks that are not its own, the list it
// opens (current choice ticked, 127-byte items) and what a pick changes, and both looks as drawn.

#include <filesystem>
#include <string>
#include <vector>

#include "chart/engine/draw/ui_scale_fonts.h"
#include "gfx_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/controls/widgets/dropdown_selector.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

// Checks the selector in three ways: its geometry, text and colour getters on a bare object
// without a window, its click handling against a real host window, and its painting against a kept
// picture. A click opens the shared popup menu, and the menu's command callback carries a pick
// back to the selector, which updates its index and tells the caller. The open menu is a static of
// the popup class, so teardown dismisses one left open by a test before the base fixture goes
// down.
class DropdownSelectorTest : public UiTest {
 protected:
  void TearDown() override {
    if (CPopupMenuWnd::currentMenu != nullptr) CPopupMenuWnd::currentMenu->dismiss();
    uit::PumpFor(2);
    UiTest::TearDown();
  }
};

TEST_F(DropdownSelectorTest, DropdownSelectorGeometryAndTextFollowTheChoice) {
  const int m = chart::engine::getScaledMetric(chart::engine::UiMetric{chart::engine::TextHeight, 0});
  // The product is cut to a whole number before the 10 is added: a metric of 17 gives 10.2, so 10
  // + 10 = 20. The fixed number is checked only at that metric because the text height follows the
  // scale.
  EXPECT_EQ(ZRDropdownSelector::arrowZoneWidth(), 10 + static_cast<int>(0.6 * m));
  if (m == 17) {
    EXPECT_EQ(ZRDropdownSelector::arrowZoneWidth(), 20);
  }
  ZRDropdownSelector d;
  d.items = {"one", "two"};
  d.placeholder = "pick";
  d.rect = RECT{10, 10, 110, 34};
  // The two indexes lie just outside the valid range 0 to 1 of a two-item list, one on each side.
  for (int index : {-1, 2}) {
    d.selectedIndex = index;
    EXPECT_EQ(d.shownText(), "pick") << index;
    EXPECT_EQ(d.textColour(), 0x00828282u);
  }
  d.selectedIndex = 1;
  EXPECT_EQ(d.shownText(), "two");
  EXPECT_EQ(d.textColour(), 0x00DCDCDCu);
  d.enabled = false;
  EXPECT_EQ(d.textColour(), 0x00828282u);
  // Text stops where the arrow zone begins, so a zone of 20 puts the right edge at 90. On the left
  // the inset is 8 when boxed (10 + 8) and 2 when flat (10 + 2).
  EXPECT_EQ(d.textRect().right, 110 - ZRDropdownSelector::arrowZoneWidth());
  EXPECT_EQ(d.textRect().left, 18) << "boxed inset";
  d.flatStyle = 1;
  EXPECT_EQ(d.textRect().left, 12) << "flat inset";
}

TEST_F(DropdownSelectorTest, DropdownSelectorOpensItsListAndReportsOnlyANewChoice) {
  auto& host = top(RECT{100, 100, 400, 300});
  ZRDropdownSelector d;
  d.items = {"zero", "one", std::string(200, 'x')};
  d.selectedIndex = 0;
  d.rect = RECT{10, 10, 150, 34};
  std::vector<int> picks;
  auto cb = [&](int32_t i) { picks.push_back(i); };
  EXPECT_FALSE(d.onLButtonDown(host.hwnd(), POINT{200, 20}, cb)) << "outside";
  d.enabled = false;
  EXPECT_FALSE(d.onLButtonDown(host.hwnd(), POINT{20, 20}, cb)) << "disabled";
  d.enabled = true;
  // The copy is taken after enabling d again, so its empty rectangle is the one thing that can
  // refuse the click.
  ZRDropdownSelector hidden = d;
  hidden.rect = RECT{0, 0, 0, 0};
  EXPECT_FALSE(hidden.onLButtonDown(host.hwnd(), POINT{0, 0}, cb)) << "an empty rectangle";
  ZRDropdownSelector none;
  none.rect = d.rect;
  EXPECT_TRUE(none.onLButtonDown(host.hwnd(), POINT{20, 20}, cb)) << "ours, but nothing to open";
  EXPECT_EQ(CPopupMenuWnd::currentMenu, nullptr);

  ASSERT_TRUE(d.onLButtonDown(host.hwnd(), POINT{20, 20}, cb));
  CPopupMenuWnd* menu = CPopupMenuWnd::currentMenu;
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 3u);
  EXPECT_TRUE(menu->items[0].ticked);
  EXPECT_FALSE(menu->items[1].ticked);
  EXPECT_EQ(std::string(menu->items[2].text).size(), 127u);
  RECT mr;
  GetWindowRect(menu->hwnd(), &mr);
  // The rectangle's bottom, 34, is in the host's coordinates and the host's top is at 100 on the
  // screen. The width to reach is 150 - 10 = 140.
  EXPECT_EQ(mr.top, 100 + 34) << "below the selector";
  EXPECT_GE(mr.right - mr.left, 140) << "at least as wide";
  // A copy of the callback is kept so the later calls do not go through the menu object.
  auto command = menu->onCommand;
  char text[128] = "t";
  command(0, text);  // the current choice again
  EXPECT_TRUE(picks.empty());
  command(1, text);
  EXPECT_EQ(picks, std::vector<int>{1});
  EXPECT_EQ(d.selectedIndex, 1);
  command(7, text);  // not a choice
  EXPECT_EQ(picks.size(), 1u);
  // Index 2 is a valid choice and differs from the current 1, so it is the destroyed host alone
  // that keeps the pick from being reported.
  DestroyWindow(host.hwnd());
  command(2, text);  // the host is gone
  EXPECT_EQ(picks.size(), 1u);
}

TEST_F(DropdownSelectorTest, DropdownSelectorLooksMatchTheirReferencePicture) {
  auto& host = top(RECT{100, 100, 420, 160});
  ZRDropdownSelector boxed, flat, placeholder, flatHover, longer;
  boxed.items = {"rb2410"};
  boxed.selectedIndex = 0;
  boxed.rect = RECT{4, 4, 104, 28};
  flat = boxed;
  flat.flatStyle = 1;
  flat.rect = RECT{110, 4, 210, 28};
  flatHover = flat;
  flatHover.hovered = true;
  flatHover.rect = RECT{216, 4, 316, 28};
  placeholder.placeholder = "choose";
  placeholder.rect = RECT{4, 32, 104, 56};
  longer.items = {"a choice far too long for its box"};
  longer.selectedIndex = 0;
  longer.rect = RECT{110, 32, 210, 56};
  host.handler = [&](UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m != WM_PAINT) return false;
    PaintScope ps(host.hwnd());
    for (const ZRDropdownSelector* d : {&boxed, &flat, &flatHover, &placeholder, &longer}) d->paint(&ps.dc());
    r = 0;
    return true;
  };
  InvalidateRect(host.hwnd(), nullptr, true);
  UpdateWindow(host.hwnd());
  uit::PumpFor(2);
  const std::string path = uit::OutputPath("dropdown_actual.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{100, 100, 420, 160}));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  // The shot covers the host's own screen rectangle, so picture and host coordinates agree. Each
  // sample lies two pixels inside its selector's top left corner, (6, 6) for the one at (4, 4),
  // clear of the text; the mask drops the top byte.
  EXPECT_EQ(shot->pixel(6, 6) & 0xFFFFFF, 0x1E1E1Eu) << "boxed fill";
  EXPECT_EQ(shot->pixel(112, 6) & 0xFFFFFF, 0xFFFFFFu) << "flat and not hovered: the host's background";
  EXPECT_EQ(shot->pixel(218, 6) & 0xFFFFFF, 0x38383Cu) << "flat and hovered";
  expectMatchesReference(*shot, "dropdown_selector", 24, 60);
  std::filesystem::remove(path);
  // The handler refers to this test's local selectors, so it is taken off before they go out of
  // scope.
  host.handler = nullptr;
}

}  // namespace
