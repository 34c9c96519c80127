/*
 * Puts layered windows over an ordinary frame and checks the composed desktop, and that a frame
 * without the layered style is refused. paintBlock gives the windows known colours, desktop
 * captures the screen once the needed paints have been counted, and rgb reads single points from
 * the capture. Desktop points are window points plus the window's corner, so (10, 5) in a window
 * at (100, 0) is read at (110, 5). Attributes are first set while the layered windows are still
 * hidden, so they are in force when the windows are shown.
 */
#include <gtest/gtest.h>

#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/ui/layered.h"
#include "platform/ui/paint.h"
#include "ui_fixture.h"

namespace kestrune_ui_test {
namespace {

using LayeredTest = UiTest;

// Paints the whole client area in `back` and a `size` block in `block` at (20, 20).
void paintBlock(Recorder& w, COLORREF back, COLORREF block, int size = 40) {
    w.handler = [&w, back, block, size](UINT m, WPARAM, LPARAM, LRESULT& r) {
        // Claiming the erase keeps default background painting out, so the client area holds just
        // the two colours given; the colour key test needs its key colour exact.
        if (m == WM_ERASEBKGND) {
            r = 1;
            return true;
        }
        if (m != WM_PAINT) return false;
        PaintScope ps(w.hwnd());
        RECT c;
        GetClientRect(w.hwnd(), &c);
        ps.dc().FillRect(c, gfx::CreateSolidBrush(back));
        ps.dc().FillRect(RECT{20, 20, 20 + size, 20 + size}, gfx::CreateSolidBrush(block));
        return true;
    };
}

// The picture goes out to a PNG file and is read back. If it cannot be loaded, the expectation
// records that and a default image is returned, which a caller can catch with isNull before
// reading pixels.
gfx::Image desktop(RECT area) {
    std::string path = uit::OutputPath("layered_desktop.png");
    EXPECT_TRUE(SaveDesktopPng(path.c_str(), area));
    auto img = gfx::Image::loadPng(path);
    EXPECT_TRUE(img.has_value());
    return img ? *img : gfx::Image();
}

// Drops the alpha byte. A COLORREF has red in its low byte, a pixel here has blue there, so RGB(0,
// 0, 255) is expected as 0x0000FF.
uint32_t rgb(const gfx::Image& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

TEST_F(LayeredTest, ColourKeyConstantAlphaAndCloakingInTheComposedDesktop) {
    Recorder& frame = top(RECT{0, 0, 300, 200});
    paintBlock(frame, RGB(255, 255, 255), RGB(0, 128, 0));
    const DWORD ex = WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    Recorder& keyed = make(WS_POPUP, RECT{100, 0, 200, 100}, frame.hwnd(), ex);
    paintBlock(keyed, RGB(1, 2, 3), RGB(0, 0, 255));
    EXPECT_FALSE(SetLayeredWindowAttributes(frame.hwnd(), 0, 255, LWA_ALPHA));  // not layered
    ASSERT_TRUE(SetLayeredWindowAttributes(keyed.hwnd(), RGB(1, 2, 3), 255, LWA_COLORKEY));
    Recorder& faded = make(WS_POPUP, RECT{0, 100, 100, 200}, frame.hwnd(), ex);
    paintBlock(faded, RGB(255, 0, 0), RGB(255, 0, 0));
    ASSERT_TRUE(SetLayeredWindowAttributes(faded.hwnd(), 0, 128, LWA_ALPHA));
    Recorder& hidden = make(WS_POPUP, RECT{200, 100, 300, 200}, frame.hwnd(), ex);
    paintBlock(hidden, RGB(0, 0, 0), RGB(0, 0, 0));
    BOOL cloak = TRUE;
    ASSERT_EQ(DwmSetWindowAttribute(hidden.hwnd(), DWMWA_CLOAK, &cloak, sizeof cloak), S_OK);
    EXPECT_TRUE(IsWindowCloaked(hidden.hwnd()));
    for (Recorder* r : {&keyed, &faded, &hidden}) ShowWindow(r->hwnd(), SW_SHOWNA);
    // The cloaked window is waited for as well: it must paint although the desktop does not show
    // it.
    ASSERT_TRUE(uit::PumpUntil([&] {
        return PaintCount(frame.hwnd()) && PaintCount(keyed.hwnd()) && PaintCount(faded.hwnd()) && PaintCount(hidden.hwnd());
    }));
    gfx::Image d = desktop(RECT{0, 0, 300, 200});
    ASSERT_FALSE(d.isNull());
    EXPECT_EQ(rgb(d, 110, 5), 0xFFFFFFu);   // the keyed area shows the frame's white
    EXPECT_EQ(rgb(d, 130, 30), 0x0000FFu);  // the keyed window's own blue block
    // Without a compositor the window system would show the keyed area black: the window is shaped
    // to the pixels it keeps.
    bool shaped = false;
    // (10, 5) lies outside the block, which spans 20 to 60, so it holds the key colour. The flag
    // tells a hole in a shape from a window with no shape at all.
    EXPECT_FALSE(uit::NativeShapeHas(keyed.hwnd(), POINT{10, 5}, &shaped));
    EXPECT_TRUE(shaped);
    EXPECT_TRUE(uit::NativeShapeHas(keyed.hwnd(), POINT{30, 30}));
    EXPECT_FALSE(uit::NativeShapeHas(faded.hwnd(), POINT{10, 10}, &shaped) && shaped) << "only keyed windows are shaped";
    EXPECT_EQ(rgb(d, 30, 30), 0x008000u);   // the frame's green block
    // At alpha 128, green is 255 * (255 - 128) / 255 = 127 while red stays 255; the tolerances
    // leave room for rounding.
    const uint32_t faint = rgb(d, 10, 150);  // red at half over white
    EXPECT_NEAR(static_cast<int>((faint >> 16) & 0xFF), 255, 2);
    EXPECT_NEAR(static_cast<int>((faint >> 8) & 0xFF), 127, 3);
    EXPECT_EQ(rgb(d, 250, 150), 0xFFFFFFu);  // the cloaked window is not shown
    EXPECT_EQ(WindowFromPoint(POINT{250, 150}), frame.hwnd());
    // Uncloaked, it shows.
    cloak = FALSE;
    DwmSetWindowAttribute(hidden.hwnd(), DWMWA_CLOAK, &cloak, sizeof cloak);
    d = desktop(RECT{0, 0, 300, 200});
    EXPECT_EQ(rgb(d, 250, 150), 0x000000u);
}

TEST_F(LayeredTest, PerPixelAlphaFromUpdateLayeredWindow) {
    Recorder& frame = top(RECT{0, 0, 200, 200});
    paintBlock(frame, RGB(255, 255, 255), RGB(255, 255, 255));
    Recorder& toast = make(WS_POPUP, RECT{0, 0, 10, 10}, frame.hwnd(),
                           WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);
    gfx::Image img(60, 40, gfx::PixelFormat::Argb32Premultiplied);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) img.setPixel(x, y, x < 30 ? 0xFF0000FFu : 0x00000000u);  // blue | clear
    POINT at{50, 60};
    EXPECT_FALSE(UpdateLayeredWindow(frame.hwnd(), &at, nullptr, img, 255));
    // No size is passed, so the window takes the image's 60 by 40 in place of its own 10 by 10.
    ASSERT_TRUE(UpdateLayeredWindow(toast.hwnd(), &at, nullptr, img, 255));
    RECT r;
    GetWindowRect(toast.hwnd(), &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(Width(r), 60);
    ShowWindow(toast.hwnd(), SW_SHOWNA);
    // Just the frame's paint is waited for, since the toast's content comes from the image.
    ASSERT_TRUE(uit::PumpUntil([&] { return PaintCount(frame.hwnd()) > 0; }));
    gfx::Image d = desktop(RECT{0, 0, 200, 200});
    // (55, 65) is image point (5, 5) in the blue half; (100, 65) is (50, 5) in the clear half,
    // where the frame's white shows.
    EXPECT_EQ(rgb(d, 55, 65), 0x0000FFu);
    EXPECT_EQ(rgb(d, 100, 65), 0xFFFFFFu);
}

}  // namespace
}  // namespace kestrune_ui_test
