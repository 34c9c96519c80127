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

// Two floating panes of a main frame and a choice popup, as a trader works with them: the pane opened
// last and the pane clicked in stand in front of the other, in the layer's z-order and in what the
// window system was asked to stack, and the window system's late answers to earlier activations do
// not take the activation back.
class FloatingPanesStack : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        mainFrame = &make(WS_POPUP | WS_CAPTION | WS_VISIBLE, RECT{0, 0, 1000, 700});
        SetActiveWindow(mainFrame->hwnd());
        settle(mainFrame->hwnd());
    }
    // A floating pane as the docking code opens one: made hidden, shown without activation, brought
    // to the top and activated; the menu that opened it hands the activation back to the main frame
    // first.
    Recorder& openPane(RECT r) {
        Recorder& pane = make(WS_POPUP | WS_THICKFRAME, r, mainFrame->hwnd(), WS_EX_TOOLWINDOW);
        SetActiveWindow(mainFrame->hwnd());
        ShowWindow(pane.hwnd(), SW_SHOWNA);
        SetWindowPos(pane.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        SetActiveWindow(pane.hwnd());
        return pane;
    }
    // Pumps until the window system's activation has caught up with the layer's on `h`.
    void settle(HWND h) {
        EXPECT_TRUE(uit::PumpUntil([&] { return uit::NativeActiveWindow() == h && GetActiveWindow() == h; }));
    }
    // The window system's answers to what the layer asked, coming late as a display server's do, in
    // rounds until nothing more is asked; answers the rounds it took.
    static int answerLate() {
        int rounds = 0;
        while (uit::AnswerNativeActivations() > 0 && rounds < 10) ++rounds;
        uit::HoldNativeActivations(false);
        return rounds;
    }
    static int activations(const Recorder& w, size_t from) {
        int n = 0;
        for (size_t i = from; i < w.seen.size(); ++i)
            n += w.seen[i].message == WM_ACTIVATE && LOWORD(w.seen[i].wParam) != WA_INACTIVE;
        return n;
    }
    Recorder* mainFrame = nullptr;
};

TEST_F(FloatingPanesStack, APaneOpenedFromTheMenuStandsInFrontOfTheOtherFloats) {
    // The main frame's filter field had the keyboard: the toolkit hands it the focus again whenever
    // it takes the main frame for the active window.
    Recorder& filter = make(WS_CHILD | WS_VISIBLE, RECT{10, 600, 210, 624}, mainFrame->hwnd(), 0, "Edit", 7);
    SetFocus(filter.hwnd());
    Recorder& positions = openPane(RECT{100, 100, 700, 400});
    settle(positions.hwnd());
    const size_t mainSeen = mainFrame->seen.size(), positionsSeen = positions.seen.size();
    uit::HoldNativeActivations(true);
    Recorder& funds = openPane(RECT{300, 150, 600, 450});
    EXPECT_EQ(answerLate(), 1);
    settle(funds.hwnd());
    // The main frame was activated once (by the menu), and neither it nor the pane opened before got
    // the activation back from a late answer.
    EXPECT_EQ(activations(*mainFrame, mainSeen), 1);
    EXPECT_EQ(activations(positions, positionsSeen), 0);
    const std::vector<HWND> front{funds.hwnd(), positions.hwnd(), mainFrame->hwnd()};
    EXPECT_EQ(uit::ShownZOrder(), front);
    EXPECT_EQ(uit::NativeStacking(), front);
}

TEST_F(FloatingPanesStack, AChoicePopupOfTheClickedPaneLeavesThePanesInTheirOrder) {
    Recorder& positions = openPane(RECT{100, 100, 700, 400});
    settle(positions.hwnd());
    Recorder& funds = openPane(RECT{300, 150, 600, 450});
    settle(funds.hwnd());
    Recorder* chooser = nullptr;
    // The pane's button opens a top-most choice list owned by the main frame, which takes the focus
    // and the mouse; a press in it picks and closes it.
    funds.handler = [&](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m != WM_LBUTTONUP || chooser != nullptr) return false;
        chooser = &make(WS_POPUP | WS_VISIBLE, RECT{320, 170, 480, 260}, mainFrame->hwnd(), WS_EX_TOPMOST);
        SetWindowPos(chooser->hwnd(), HWND_TOPMOST, 320, 180, 160, 80, SWP_SHOWWINDOW);
        SetFocus(chooser->hwnd());
        SetCapture(chooser->hwnd());
        chooser->handler = [&](UINT cm, WPARAM, LPARAM, LRESULT&) {
            if (cm == WM_LBUTTONDOWN) DestroyWindow(chooser->hwnd());
            return false;
        };
        return true;
    };
    // The trader worked in the position pane last (it came in front), then clicks the funds pane's
    // button below it: the click activates the funds pane and opens the list at once.
    SetActiveWindow(positions.hwnd());
    settle(positions.hwnd());
    const size_t mainSeen = mainFrame->seen.size(), positionsSeen = positions.seen.size(), fundsSeen = funds.seen.size();
    uit::HoldNativeActivations(true);
    uit::Click(1, POINT{450, 420});
    EXPECT_EQ(answerLate(), 1);
    ASSERT_NE(chooser, nullptr);
    settle(chooser->hwnd());
    EXPECT_EQ(activations(*mainFrame, mainSeen), 0);
    EXPECT_EQ(activations(positions, positionsSeen), 0);
    EXPECT_EQ(activations(funds, fundsSeen), 1);
    const std::vector<HWND> withChooser{chooser->hwnd(), funds.hwnd(), positions.hwnd(), mainFrame->hwnd()};
    EXPECT_EQ(uit::ShownZOrder(), withChooser);
    EXPECT_EQ(uit::NativeStacking(), withChooser);
    uit::HoldNativeActivations(true);
    uit::Click(1, POINT{400, 200});
    answerLate();
    EXPECT_FALSE(IsWindow(chooser->hwnd()));
    uit::PumpUntil([&] { return uit::NativeActiveWindow() == GetActiveWindow(); });
    const std::vector<HWND> after{funds.hwnd(), positions.hwnd(), mainFrame->hwnd()};
    EXPECT_EQ(uit::ShownZOrder(), after);
    EXPECT_EQ(uit::NativeStacking(), after);
}

}  // namespace
}  // namespace kestrune_ui_test
