// Toasts: five a group at most (the oldest card that is not sticky goes first), the two stacks side by
// side, clicks on the close cross, a button, the body and the shadow margin, the 15-second timer, a
// taller card for a longer message, the shadow rings at 150 %, and a card as rendered.

#include <string>
#include <vector>

#include "app/tracked_timers.h"
#include "app/window_system_bindings.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "gfx_test_support.h"
#include "platform/ui/input.h"
#include "ui/controls/popups/toast_notify_wnd.h"
#include "ui/docking/docking_pane_base.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

// Open cards are kept in a list that belongs to the card class, not to a test, so each test has to
// leave that list empty or the next one would count its cards.
class ToastNotifyTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    main_ = &top(RECT{0, 0, 600, 400});
    const HWND h = main_->hwnd();
    // The lambda copies the handle, so it stays usable after SetUp returns.
    installWindowSystemBindings([h] { return h; });
    ui::docking::PaneBaseServices services;
    services.mainFrameWindow = [h] { return h; };
    ui::docking::installPaneBaseServices(services);
  }
  // The loop asks for the front card afresh on every pass, because destroying a window shortens
  // the list it reads. The pane services go back to empty ones before the base class tears down,
  // since the installed lambda still names this test's main window.
  void TearDown() override {
    while (!CToastNotifyWnd::openToasts().empty()) DestroyWindow(CToastNotifyWnd::openToasts().front()->hwnd());
    ui::docking::installPaneBaseServices(ui::docking::PaneBaseServices{});
    UiTest::TearDown();
  }
  // Tests that close a card take its HWND first and ask IsWindow afterwards, so they need not
  // touch the returned pointer once the card is gone.
  CToastNotifyWnd* toast(const std::u16string& title, int group, bool sticky = false,
                         std::vector<ToastButton> buttons = {}, const std::u16string& text = u"message") {
    return CToastNotifyWnd::show(title, text, 0, 0, sticky, buttons, group);
  }
  RECT rectOf(CToastNotifyWnd* t) {
    RECT r;
    GetWindowRect(t->hwnd(), &r);
    return r;
  }
  Recorder* main_ = nullptr;
};

TEST_F(ToastNotifyTest, ToastNotifySixInAGroupLeaveFiveWithTheNewestAtTheBottom) {
  std::vector<HWND> made;
  // Titles run from t0 to t5. Handles are stored instead of pointers because the sixth call closes
  // the first card.
  for (int i = 0; i < 6; ++i) made.push_back(toast(u"t" + std::u16string(1, char16_t(u'0' + i)), 0)->hwnd());
  EXPECT_FALSE(IsWindow(made[0])) << "the oldest went";
  ASSERT_EQ(CToastNotifyWnd::openToasts().size(), 5u);
  // The point is the middle of the 600 by 400 main window, so this is the work area of the monitor
  // showing that window.
  const RECT work = chart::engine::getMonitorWorkArea(POINT{300, 200});
  CToastNotifyWnd* newest = CToastNotifyWnd::openToasts().back();
  const RECT r = rectOf(newest);
  // The window is larger than the visible card by the shadow margin on each side, so the margin
  // comes off before the 12 px distance is measured.
  EXPECT_EQ(r.right - newest->margin, work.right - 12);
  EXPECT_EQ(r.bottom - newest->margin, work.bottom - 12);
  // The list runs from oldest to newest, so index 3 of five is the card directly above the newest.
  const RECT older = rectOf(CToastNotifyWnd::openToasts()[3]);
  // Both margins are taken off, as the gap is between visible cards. With a margin of 6 the two
  // windows themselves would overlap by 4 px.
  EXPECT_EQ((r.top + newest->margin) - (older.bottom - newest->margin), 8) << "8 px apart";

  // A centred card counts only against its own group.
  CToastNotifyWnd* centred = toast(u"c", 1);
  EXPECT_EQ(CToastNotifyWnd::openToasts().size(), 6u);
  const RECT c = rectOf(centred);
  EXPECT_EQ(c.left, (work.left + work.right) / 2 - centred->width / 2);
}

// Six cards are made in one group. The pinned one is the oldest but sticky, so the sixth card
// pushes out the second instead.
TEST_F(ToastNotifyTest, ToastNotifyLimitRemovesTheOldestNonStickyCardFirst) {
  CToastNotifyWnd* pinned = toast(u"pinned", 0, true);
  CToastNotifyWnd* second = toast(u"second", 0);
  const HWND pinnedH = pinned->hwnd(), secondH = second->hwnd();
  for (int i = 0; i < 4; ++i) toast(u"more", 0);
  EXPECT_TRUE(IsWindow(pinnedH));
  EXPECT_FALSE(IsWindow(secondH));
  EXPECT_EQ(CToastNotifyWnd::openToasts().size(), 5u);
}

TEST_F(ToastNotifyTest, ToastNotifyClicksCloseRunAndIgnoreTheShadow) {
  int clicked = 0;
  // One button has a callback and the other has none, yet both must get a rectangle.
  CToastNotifyWnd* t = toast(u"title", 0, false, {{u"Open", [&] { ++clicked; }}, {u"Later", nullptr}});
  HWND h = t->hwnd();
  ASSERT_EQ(t->buttonRects.size(), 2u);
  EXPECT_LT(t->buttonRects[0].right, t->buttonRects[1].left) << "left to right";
  SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));  // the shadow margin
  EXPECT_TRUE(IsWindow(h));
  // A copy, since the press below closes the card that owns the rectangles.
  const RECT b = t->buttonRects[0];
  SendMessage(h, WM_MOUSEMOVE, 0, MAKELPARAM(b.left + 2, b.top + 2));
  EXPECT_EQ(t->hoverButton, 0);
  // The card acts on the press itself: no button-up message is sent, and the callback has run and
  // the window is gone when SendMessage returns.
  SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(b.left + 2, b.top + 2));
  EXPECT_EQ(clicked, 1);
  EXPECT_FALSE(IsWindow(h));

  t = toast(u"title", 0);
  h = t->hwnd();
  SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(t->closeRect.left + 3, t->closeRect.top + 3));
  EXPECT_FALSE(IsWindow(h));

  t = toast(u"title", 0);  // the body, no strategy: it only closes
  h = t->hwnd();
  SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(t->width / 2, t->textTop + 2));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(CToastNotifyWnd::openToasts().empty());
}

TEST_F(ToastNotifyTest, ToastNotifyTimerClosesOnlyCardsThatAreNotSticky) {
  // Only the difference from this starting count matters, so timers already running do not disturb
  // the test.
  const size_t timers = trackedTimerCount();
  CToastNotifyWnd* sticky = toast(u"s", 0, true);
  EXPECT_EQ(trackedTimerCount(), timers) << "a sticky card sets no timer";
  CToastNotifyWnd* t = toast(u"t", 0);
  EXPECT_EQ(trackedTimerCount(), timers + 1);
  const HWND h = t->hwnd();
  // Puts the mouse over the card first, then sends the timer message directly instead of waiting
  // 15 seconds.
  SendMessage(t->hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(t->width / 2, t->height / 2));
  SendMessage(h, WM_TIMER, CToastNotifyWnd::kCloseTimer, 0);
  EXPECT_FALSE(IsWindow(h)) << "closes although the mouse is over it";
  EXPECT_TRUE(IsWindow(sticky->hwnd()));
}

TEST_F(ToastNotifyTest, ToastNotifyLongerMessagesMakeTallerCardsAndRingsFollowTheMargin) {
  CToastNotifyWnd* one = toast(u"t", 0);
  std::u16string longer;
  // Forty times 14 characters gives 560, enough to wrap over several lines at the fixed card
  // width.
  for (int i = 0; i < 40; ++i) longer += u"several words ";
  CToastNotifyWnd* many = toast(u"t", 0, false, {}, longer);
  EXPECT_GT(many->height, one->height);
  EXPECT_EQ(many->width, one->width);

  // A margin of 9 gives eight rings while 6 gives six, so the count does not simply equal the
  // margin. The first number of a pair goes from 8 at the front to 1 at the back.
  const auto rings = CToastNotifyWnd::shadowRings(9);  // M at 150 %
  ASSERT_EQ(rings.size(), 8u);
  EXPECT_EQ(rings.front(), (std::pair<int, int>{8, 2}));
  EXPECT_EQ(rings.back(), (std::pair<int, int>{1, 23}));
  EXPECT_EQ(CToastNotifyWnd::shadowRings(6).size(), 6u);
}

TEST_F(ToastNotifyTest, ToastNotifyCardMatchesItsReferencePicture) {
  // Made sticky, so no close timer is set while the picture is examined.
  CToastNotifyWnd* t = CToastNotifyWnd::show(u"Trigger line hit: a title long enough to end in an ellipsis before the cross",
                                             u"rb2410 crossed 3,856 upwards\nsecond line", 0, 1, true,
                                             {{u"Show", nullptr}, {u"Dismiss", nullptr}}, 0);
  ASSERT_NE(t, nullptr);
  const auto& img = t->picture;
  // The top eight bits of a pixel are its alpha, so a shift by 24 leaves 0 for a fully transparent
  // one.
  EXPECT_EQ(img.pixel(0, 0) >> 24, 0u) << "the outer corner is clear";
  EXPECT_EQ(img.pixel(t->width / 2, t->height - t->margin - 3) & 0xFFFFFFFF, 0xFF252526u) << "card fill";
  const RECT b = t->buttonRects[0];
  EXPECT_EQ(img.pixel(b.left + 3, b.top + 3), 0xFF0E639Cu);
  expectMatchesReference(img, "toast_card", 24, 60);
}

}  // namespace
