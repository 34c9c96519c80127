// The account drop-down without a back end: the "全部账户" row alone, marked when the current id is
// empty and reporting an empty id once after the list is gone; paging and the wheel over 13 rows; the
// placement at the work area's edges; closing silently on an outside click and on deactivation.

#include <string>
#include <vector>

#include "chart/engine/draw/gdi_primitives.h"
#include "platform/os/code_page.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "ui/controls/popups/account_select_wnd.h"
#include "ui/docking/docking_pane_base.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

class AccountPickerTest : public UiTest {
 protected:
  // The picker finds its main window through the installed services, so every test gets a window
  // and a service that returns its handle.
  void SetUp() override {
    UiTest::SetUp();
    main_ = &top(RECT{0, 0, 600, 400});
    ui::docking::PaneBaseServices services;
    services.mainFrameWindow = [h = main_->hwnd()] { return h; };
    ui::docking::installPaneBaseServices(services);
  }
  void TearDown() override {
    // Empty services go in before the base class tears down, so the handle of this test's window
    // is not left behind for the next test.
    ui::docking::installPaneBaseServices(ui::docking::PaneBaseServices{});
    UiTest::TearDown();
  }
  Recorder* main_ = nullptr;
};

TEST_F(AccountPickerTest, AccountPickerAllAccountsRowReportsAnEmptyIdAfterItIsGone) {
  std::vector<std::string> picks;
  // Declared ahead of the list because the callback captures it by reference. It is filled in
  // after show() returns and read when the click triggers the callback.
  HWND h = nullptr;
  bool goneAtCall = false;
  CPopupAccountSelectWnd* list = CPopupAccountSelectWnd::show(POINT{100, 100}, nullptr, [&](const char* id) {
    picks.push_back(id);
    goneAtCall = !IsWindow(h);
  }, true);
  ASSERT_NE(list, nullptr);
  h = list->hwnd();
  ASSERT_EQ(list->items.size(), 1u);
  // Item names are kept in GBK, so the UTF-8 literal is converted before comparing.
  EXPECT_EQ(list->items[0].displayName, platform::os::utf8ToGbk("全部账户"));
  EXPECT_EQ(list->items[0].accountId, list->currentId) << "the marker is on it";
  // The list holds the mouse capture while open, which lets it receive clicks outside its own
  // area, and it must give the capture back when it closes.
  EXPECT_EQ(GetCapture(), h);
  SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(40, 5));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(picks, std::vector<std::string>{""});
  EXPECT_TRUE(goneAtCall);
  EXPECT_EQ(GetCapture(), nullptr);

  // Without rows or without a main window nothing opens and nothing is called.
  EXPECT_EQ(CPopupAccountSelectWnd::show(POINT{100, 100}, "", [&](const char*) { picks.push_back("x"); }, false),
            nullptr);
  // With empty services there is no main window to ask for, so show() returns null even though the
  // row for all accounts was requested.
  ui::docking::installPaneBaseServices(ui::docking::PaneBaseServices{});
  EXPECT_EQ(CPopupAccountSelectWnd::show(POINT{100, 100}, "", [&](const char*) { picks.push_back("x"); }, true),
            nullptr);
  EXPECT_EQ(picks.size(), 1u);
}

TEST_F(AccountPickerTest, AccountPickerClosesSilentlyOutsideAndOnDeactivation) {
  int picks = 0;
  // The first pass clicks outside the list, the second deactivates the application. Both must
  // destroy the window without a pick.
  for (int way = 0; way < 2; ++way) {
    CPopupAccountSelectWnd* list = CPopupAccountSelectWnd::show(POINT{100, 100}, "", [&](const char*) { ++picks; }, true);
    ASSERT_NE(list, nullptr);
    const HWND h = list->hwnd();
    if (way == 0)
      SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(-50, -50));
    else
      SendMessage(h, WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(IsWindow(h)) << way;
  }
  // Handles messages still waiting, so that a late callback would be counted before the check.
  uit::PumpFor(2);
  EXPECT_EQ(picks, 0);
}

TEST_F(AccountPickerTest, AccountPickerPagesAndScrollsThirteenRows) {
  CPopupAccountSelectWnd* list = CPopupAccountSelectWnd::show(POINT{100, 100}, "", nullptr, true);
  ASSERT_NE(list, nullptr);
  const HWND h = list->hwnd();
  // Twelve accounts join the row that show() added, which makes 13. The visible rows are then set
  // by hand, as the list was opened with a single row.
  for (int i = 1; i <= 12; ++i) list->items.push_back(AccountPickItem{"A" + std::to_string(i), "A" + std::to_string(i), ""});
  list->visibleRows = 12;
  RECT c{0, 0, 200, 12 * list->rowHeight};
  EXPECT_TRUE(list->scrollBarShown());
  EXPECT_EQ(list->thumbRect(c).top, 0) << "thumb at the top";
  EXPECT_EQ(list->thumbRect(c).right - list->thumbRect(c).left, 8);
  // The cast to 16 bits keeps the sign of -120 inside the high word, where the wheel distance
  // belongs. Thirteen rows with 12 visible allow a scroll of 1 at most, so the second notch has no
  // effect.
  SendMessage(h, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16, 0);
  EXPECT_EQ(list->scroll, 1) << "rows 2..13";
  SendMessage(h, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16, 0);
  EXPECT_EQ(list->scroll, 1) << "clamped at the last row";
  RECT cr;
  GetClientRect(h, &cr);
  // The click lands in the bar at the right edge, near its top. The thumb has moved down by now,
  // so this is the track above it and pages up.
  SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(cr.right - 3, 2));
  EXPECT_EQ(list->scroll, 0) << "a page up, clamped at the first row";
  DestroyWindow(h);
}

TEST_F(AccountPickerTest, AccountPickerStaysInsideTheWorkArea) {
  const RECT work{0, 0, 1280, 800};
  // A list that would cross the right or bottom edge is set back from it: 1280 - 200 - 20 = 1060
  // and 800 - 100 - 40 = 660. For the oversized list the same sums turn negative, -740 and -240,
  // and are raised to the top left corner of the work area.
  const struct {
    POINT pt;
    int w, h;
    POINT at;
  } cases[] = {
      {{100, 100}, 200, 100, {100, 100}},
      {{1250, 790}, 200, 100, {1280 - 200 - 20, 800 - 100 - 40}},
      {{-40, -40}, 200, 100, {0, 0}},
      {{10, 10}, 2000, 1000, {0, 0}},
  };
  for (const auto& c : cases) {
    const POINT at = CPopupAccountSelectWnd::placeList(c.pt, c.w, c.h, work);
    EXPECT_EQ(at.x, c.at.x) << c.pt.x;
    EXPECT_EQ(at.y, c.at.y) << c.pt.y;
  }
}

}  // namespace
