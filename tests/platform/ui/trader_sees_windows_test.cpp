// What a window system shows of our top-levels: their titles and their stacking after a raise.

#include <gtest/gtest.h>

#include "platform/ui/input.h"
#include "ui_fixture.h"

namespace kestrune_ui_test {
namespace {

using TraderSeesWindows = UiTest;

TEST_F(TraderSeesWindows, ATopLevelCarriesItsWindowTextAsItsTitle) {
    Recorder& frame = make(WS_POPUP | WS_CAPTION | WS_VISIBLE, RECT{0, 0, 300, 200});
    EXPECT_EQ(uit::NativeTitle(frame.hwnd()), u"test");
    ASSERT_TRUE(SetWindowTextW(frame.hwnd(), u"交易下单"));
    EXPECT_EQ(uit::NativeTitle(frame.hwnd()), u"交易下单");
    // A window without text is not named after the program.
    ASSERT_TRUE(SetWindowTextW(frame.hwnd(), u""));
    EXPECT_NE(uit::NativeTitle(frame.hwnd()), u"");
    EXPECT_EQ(uit::NativeTitle(frame.hwnd()).find(u"kestrune"), std::u16string::npos);
    // A child's text is no title of the top-level it sits in.
    Recorder& inner = child(frame.hwnd(), RECT{0, 0, 50, 50});
    ASSERT_TRUE(SetWindowTextW(inner.hwnd(), u"child"));
    EXPECT_NE(uit::NativeTitle(frame.hwnd()), u"child");
}

TEST_F(TraderSeesWindows, ARaisedWindowIsFollowedByTheWindowsThatStandInFrontOfIt) {
    Recorder& mainFrame = make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 600, 400});
    Recorder& floatA = make(WS_POPUP | WS_VISIBLE, RECT{50, 50, 250, 200}, mainFrame.hwnd());
    Recorder& floatB = make(WS_POPUP | WS_VISIBLE, RECT{300, 50, 500, 200}, mainFrame.hwnd());
    Recorder& hidden = make(WS_POPUP, RECT{60, 60, 100, 100}, mainFrame.hwnd());
    Recorder& toast = make(WS_POPUP | WS_VISIBLE, RECT{700, 500, 900, 600}, nullptr, WS_EX_TOPMOST | WS_EX_NOACTIVATE);
    Recorder& other = top(RECT{620, 0, 700, 100});
    SetActiveWindow(other.hwnd());
    // The main frame activated (a click on it, the window manager's choice): its floats and the
    // top-most toast are raised after it, the float in front last, so none of them sinks behind it.
    SetActiveWindow(mainFrame.hwnd());
    EXPECT_EQ(uit::LastNativeRaise(), (std::vector<HWND>{mainFrame.hwnd(), floatA.hwnd(), floatB.hwnd(), toast.hwnd()}));
    EXPECT_EQ(GetTopWindow(nullptr), toast.hwnd());
    // A float brought forward goes last, after the other float and before the top-most band.
    SetWindowPos(floatA.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(uit::LastNativeRaise(), (std::vector<HWND>{floatA.hwnd(), toast.hwnd()}));
    (void)hidden;
}

}  // namespace
}  // namespace kestrune_ui_test
