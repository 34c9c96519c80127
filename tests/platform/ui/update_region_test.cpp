// The update region: rectangles asked for apart are painted apart. A paint's PaintScope lists them,
// its device context draws only inside them, and UpdateWindow paints what is pending, not the whole
// client.

#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/ui/paint.h"
#include "ui_fixture.h"

namespace kestrune_ui_test {
namespace {

using UpdateRegionTest = UiTest;

struct PaintSeen {
    RECT bounds;
    std::vector<RECT> rects;
};

long long areaOf(const std::vector<RECT>& rects) {
    long long a = 0;
    for (const RECT& r : rects) a += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    return a;
}

TEST_F(UpdateRegionTest, RectanglesAskedForApartArePaintedApartAndNothingBesideThem) {
    COLORREF fill = RGB(255, 255, 255);
    std::vector<PaintSeen> paints;
    Recorder& w = top(RECT{40, 40, 240, 190});
    w.handler = [&](UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m == WM_ERASEBKGND) {
            r = 1;
            return true;
        }
        if (m != WM_PAINT) return false;
        PaintScope ps(w.hwnd());
        paints.push_back(PaintSeen{ps.rcPaint(), ps.updateRects()});
        RECT c;
        GetClientRect(w.hwnd(), &c);
        ps.dc().FillRect(c, gfx::CreateSolidBrush(fill));  // the whole client: the clip keeps it in
        r = 0;
        return true;
    };
    ASSERT_TRUE(uit::PumpUntil([&] { return PaintCount(w.hwnd()) > 0; }));
    uit::PumpFor(5);

    paints.clear();
    fill = RGB(200, 0, 0);
    const RECT a{10, 10, 30, 20}, b{150, 120, 180, 140};
    InvalidateRect(w.hwnd(), &a, false);
    InvalidateRect(w.hwnd(), &b, false);
    UpdateWindow(w.hwnd());
    ASSERT_EQ(paints.size(), 1u);
    const PaintSeen& seen = paints.front();
    EXPECT_EQ(seen.rects.size(), 2u);
    EXPECT_EQ(areaOf(seen.rects), 20 * 10 + 30 * 20);
    EXPECT_EQ(seen.bounds.left, 10);
    EXPECT_EQ(seen.bounds.top, 10);
    EXPECT_EQ(seen.bounds.right, 180);
    EXPECT_EQ(seen.bounds.bottom, 140);

    // The window's own kept pixels: a screenshot would paint it whole.
    int kw = 0, kh = 0;
    const std::vector<uint32_t> kept = uit::KeptClientPixels(w.hwnd(), &kw, &kh);
    ASSERT_EQ(kw, 200);
    ASSERT_EQ(kh, 150);
    const auto rgb = [&](int x, int y) { return kept[static_cast<size_t>(y) * kw + x] & 0xFFFFFFu; };
    EXPECT_EQ(rgb(15, 15), 0xC80000u);   // inside the first rectangle
    EXPECT_EQ(rgb(160, 130), 0xC80000u); // inside the second
    EXPECT_EQ(rgb(90, 70), 0xFFFFFFu);   // inside their bounds, outside both: not painted
    EXPECT_EQ(rgb(35, 15), 0xFFFFFFu);

    // Nothing pending: UpdateWindow paints the whole client, as it always did.
    paints.clear();
    UpdateWindow(w.hwnd());
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(areaOf(paints.front().rects), 200 * 150);
    uit::PumpFor(5);
}

}  // namespace
}  // namespace kestrune_ui_test
