// A small window written the way the panes write theirs: a frame whose window procedure paints
// through the device context, a child pane with its own class, and a no-activate top-most popup.
// The composed desktop is compared with a kept reference picture within a tolerance; on a mismatch
// the picture taken is written next to the build for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/ui/paint.h"
#include "ui_fixture.h"

namespace kestrune_ui_test {
namespace {

class DemoFrame : public Window {
public:
    LRESULT windowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m == WM_PAINT) {
            PaintScope ps(hwnd());
            gfx::DC& dc = ps.dc();
            RECT c;
            GetClientRect(hwnd(), &c);
            dc.FillRect(c, gfx::CreateSolidBrush(RGB(24, 28, 36)));
            // A price grid and a few candles.
            auto grid = gfx::CreatePen(0, 1, RGB(60, 66, 80));
            dc.SelectObject(grid);
            for (int y = 40; y < c.bottom; y += 40) {
                dc.MoveToEx(0, y, nullptr);
                dc.LineTo(c.right, y);
            }
            for (int i = 0; i < 8; ++i) {
                const bool up = i % 3 != 1;
                const int x = 20 + i * 30, top = 60 + (i * 37) % 90, height = 30 + (i * 53) % 60;
                dc.FillRect(RECT{x, top, x + 14, top + height}, gfx::CreateSolidBrush(up ? RGB(220, 60, 60) : RGB(40, 180, 90)));
            }
            dc.SetBkMode(gfx::TRANSPARENT);
            dc.SetTextColor(RGB(230, 230, 230));
            dc.TextOutW(10, 8, u"IF2612  3856.2", 14);
            return 0;
        }
        if (m == WM_ERASEBKGND) return 1;
        return defWindowProc(m, w, l);
    }
};

class DemoPane : public Window {
public:
    LRESULT windowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m == WM_PAINT) {
            PaintScope ps(hwnd());
            RECT c;
            GetClientRect(hwnd(), &c);
            ps.dc().FillRect(c, gfx::CreateSolidBrush(RGB(40, 90, 160)));
            ps.dc().FillRect(RECT{10, 10, c.right - 10, 20}, gfx::CreateSolidBrush(RGB(250, 200, 40)));
            return 0;
        }
        return defWindowProc(m, w, l);
    }
};

double meanDifference(const gfx::Image& a, const gfx::Image& b, double* farShare) {
    long long sum = 0, far = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
            int d = 0;
            for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(static_cast<int>((p >> s) & 0xFF) - static_cast<int>((q >> s) & 0xFF)));
            sum += d;
            far += d > 48;
        }
    const double n = static_cast<double>(a.width()) * a.height();
    *farShare = static_cast<double>(far) / n;
    return static_cast<double>(sum) / n;
}

using DemoWindowTest = UiTest;

TEST_F(DemoWindowTest, TheComposedDemoMatchesItsReferencePicture) {
    RegisterClass(WNDCLASS{"KsDemoFrame", CS_DBLCLKS, nullptr, nullptr});
    RegisterClass(WNDCLASS{"KsDemoPane", 0, nullptr, nullptr});
    DemoFrame frame;
    ASSERT_TRUE(frame.create("KsDemoFrame", u"demo", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, RECT{0, 0, 320, 240}, nullptr));
    DemoPane pane;
    ASSERT_TRUE(pane.create("KsDemoPane", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, RECT{200, 120, 300, 220}, frame.hwnd()));
    DemoPane popup;
    ASSERT_TRUE(popup.create("KsDemoPane", u"", WS_POPUP, WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW,
                             RECT{250, 20, 310, 80}, frame.hwnd()));
    ShowWindow(popup.hwnd(), SW_SHOWNA);
    ASSERT_TRUE(uit::PumpUntil([&] { return PaintCount(frame.hwnd()) > 0 && PaintCount(popup.hwnd()) > 0; }));

    const std::string actualPath = uit::OutputPath("demo_window_actual.png");
    ASSERT_TRUE(SaveDesktopPng(actualPath.c_str(), RECT{0, 0, 320, 240}));
    auto actual = gfx::Image::loadPng(actualPath);
    ASSERT_TRUE(actual.has_value());
    const std::string reference = std::string(KS_UI_TEST_DATA) + "/demo_window.png";
    if (const char* update = std::getenv("KESTRUNE_UPDATE_REFERENCE"); update && std::string(update) == "1") {
        std::filesystem::copy_file(actualPath, reference, std::filesystem::copy_options::overwrite_existing);
    }
    auto expected = gfx::Image::loadPng(reference);
    ASSERT_TRUE(expected.has_value()) << "no reference picture at " << reference;
    ASSERT_EQ(actual->width(), expected->width());
    ASSERT_EQ(actual->height(), expected->height());
    double farShare = 0;
    const double mean = meanDifference(*actual, *expected, &farShare);
    // Text may shift by a pixel between font versions; shapes and places must not.
    EXPECT_LT(mean, 2.0) << "see " << actualPath;
    EXPECT_LT(farShare, 0.01) << "see " << actualPath;
    if (mean < 2.0 && farShare < 0.01) std::filesystem::remove(actualPath);
    // The picture shows the structure: the popup over the frame, the pane with its border.
    EXPECT_EQ(actual->pixel(280, 50) & 0xFFFFFF, 0x285AA0u);  // popup blue (0xRRGGBB)
    EXPECT_EQ(actual->pixel(201, 121) & 0xFFFFFF, 0x6E6E6Eu);  // the pane's border (frame border + 200, 120)
    EXPECT_EQ(actual->pixel(0, 0) & 0xFFFFFF, 0x6E6E6Eu);      // the frame's border
}

}  // namespace
}  // namespace kestrune_ui_test
