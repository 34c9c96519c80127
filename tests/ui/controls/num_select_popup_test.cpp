// The number picker: the pickable range, picks and clicks that pick nothing, closing by a click
// outside, its placement inside the work area, and the picker with maximum 35 as drawn.

#include <filesystem>

#include "gfx_test_support.h"
#include "platform/ui/application.h"
#include "ui_fixture.h"

#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"
#include "ui/controls/popups/num_select_popup.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

// Opens the number picker, sends it clicks aimed at the middle of its cells and checks what is
// picked, whether the window is still there and who holds the mouse capture. The aiming helper
// packs a cell's centre as a mouse message carries it, in client coordinates. Cells are indexed
// from 0 and numbers from 1, so cell n stands for number n + 1. Placement is checked separately as
// plain arithmetic, with no window.
LPARAM at(const RECT& r) { return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

class NumSelectTest : public UiTest {};

TEST_F(NumSelectTest, PicksOnlyUpToTheMaximum) {
    std::vector<int> picked;
    CPopupNumSelectWnd* p = CPopupNumSelectWnd::show(POINT{200, 200}, [&](int n) { picked.push_back(n); }, 35);
    ASSERT_NE(p, nullptr);
    const HWND h = p->hwnd();
    EXPECT_EQ(GetCapture(), h);
    EXPECT_EQ(p->lastNumber, 35);
    UpdateWindow(h);
    // Index 34 is number 35, the last one allowed. The point is one pixel below the cell's top
    // edge, so the hit test must cover the cell and not just its middle.
    EXPECT_EQ(p->numberAt(POINT{(p->cellRects[34].left + p->cellRects[34].right) / 2, p->cellRects[34].top + 1}), 35);
    SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, at(p->cellRects[35]));  // 36 is grey
    EXPECT_TRUE(IsWindow(h));
    EXPECT_TRUE(picked.empty());
    SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, at(p->cellRects[4]));
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(picked, std::vector<int>{5});
    // A pick closes the window and must also give back the capture taken when it opened.
    EXPECT_EQ(GetCapture(), nullptr);
    platform::ui::testing::PumpFor(1);
}

TEST_F(NumSelectTest, AClickOutsideOrTheAppLosingFocusClosesWithoutAPick) {
    int calls = 0;
    CPopupNumSelectWnd* p = CPopupNumSelectWnd::show(POINT{100, 100}, [&](int) { ++calls; }, 500);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->lastNumber, 100);  // cut to 100
    HWND h = p->hwnd();
    SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-20, -20));
    EXPECT_FALSE(IsWindow(h));
    p = CPopupNumSelectWnd::show(POINT{100, 100}, {}, 0);
    ASSERT_NE(p, nullptr);
    h = p->hwnd();
    // Cell 0 is number 1, already above a maximum of 0. Such a click leaves the picker open,
    // unlike one outside it.
    SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, at(p->cellRects[0]));  // maximum 0: nothing pickable
    EXPECT_TRUE(IsWindow(h));
    // A wParam of 0 says that the application is being deactivated.
    SendMessage(h, WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(calls, 0);
    platform::ui::testing::PumpFor(1);
}

TEST_F(NumSelectTest, NumberPickerMaximum35AsDrawn) {
    // Keeps the pointer away from the picker at (200, 200), so no cell is drawn hovered.
    SetCursorPos(0, 0);
    CPopupNumSelectWnd* p = CPopupNumSelectWnd::show(POINT{200, 200}, {}, 35);
    ASSERT_NE(p, nullptr);
    const HWND h = p->hwnd();
    UpdateWindow(h);
    RECT wr;
    GetWindowRect(h, &wr);
    const std::string path = uit::OutputPath("number_picker_actual.png");
    ASSERT_TRUE(SaveDesktopPng(path.c_str(), wr));
    auto shot = platform::gfx::Image::loadPng(path);
    ASSERT_TRUE(shot.has_value());
    std::filesystem::remove(path);
    // Ten cells stand side by side; the other 70 pixels are the rest of the width.
    EXPECT_EQ(shot->width(), 10 * p->cellSize.cx + 70);
    expectMatchesReference(*shot, "number_picker_35", 24, 40);
    DestroyWindow(h);
}

TEST(NumSelectPlacement, KeepsItsGapsToTheWorkAreaEdges) {
    const RECT work{0, 0, 1000, 800};
    const struct {
        POINT pt;
        POINT want;
    } cases[] = {
        {{100, 100}, {100, 100}},  // fits
        {{900, 100}, {720, 100}},  // 1000 - 80 - 200
        {{100, 700}, {100, 600}},  // 800 - 50 - 150
        {{-50, -50}, {0, 0}},      // raised to the work area's corner
    };
    for (const auto& c : cases) {
        // The picker is 200 by 150 and keeps 80 free on the right and 50 at the bottom, so x may
        // reach 720 and y 600. The axes are limited separately: (900, 100) changes x alone.
        const POINT got = placePicker(c.pt, 200, 150, work, 80, 50);
        EXPECT_EQ(got.x, c.want.x) << c.pt.x;
        EXPECT_EQ(got.y, c.want.y) << c.pt.y;
    }
}

}  // namespace
