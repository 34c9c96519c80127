// GDI's rules at the pixel, checked pixel by pixel: end pixels, outlines, fills, clips, saved states,
// blits and blends.

#include "gfx_test_support.h"

#include "platform/gfx/dc.h"

using namespace platform::gfx;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

struct Canvas {
    explicit Canvas(int w = 40, int h = 40, PixelFormat f = PixelFormat::Rgb32) : img(w, h, f) {
        img.fill(0xFFFFFFFF);
        dc = DC::ForImage(img);
    }
    COLORREF at(int x, int y) const { return dc->GetPixel(x, y); }
    int count(COLORREF c) const {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == (0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
        return n;
    }
    Image img;
    std::unique_ptr<DC> dc;
};

}  // namespace

class GdiRules : public GfxTest {};

TEST_F(GdiRules, LinesLeaveOutTheirEndPixel) {
    struct Case { POINT a, b; int pixels; };
    const Case cases[] = {
        {{2, 2}, {12, 2}, 10},   // horizontal, left to right
        {{12, 4}, {2, 4}, 10},   // right to left
        {{5, 6}, {5, 16}, 10},   // vertical
        {{7, 16}, {7, 6}, 10},   // bottom to top
        {{8, 8}, {18, 18}, 10},  // diagonal
        {{30, 5}, {30, 5}, 0},   // a point draws nothing
    };
    for (const Case& c : cases) {
        Canvas cv;
        cv.dc->MoveToEx(c.a.x, c.a.y, nullptr);
        cv.dc->LineTo(c.b.x, c.b.y);
        SCOPED_TRACE(testing::Message() << "(" << c.a.x << "," << c.a.y << ")-(" << c.b.x << "," << c.b.y << ")");
        EXPECT_EQ(cv.count(0), c.pixels);
        if (c.pixels > 0) {
            EXPECT_EQ(cv.at(c.a.x, c.a.y), 0u);
            EXPECT_EQ(cv.at(c.b.x, c.b.y), kWhite);
        }
        POINT old{};
        cv.dc->MoveToEx(0, 0, &old);
        EXPECT_EQ(old, c.b);  // the current position moved to the end
    }
}

TEST_F(GdiRules, PolylineJoinsWithoutDoublingAndLeavesOutTheLastPoint) {
    Canvas cv;
    const POINT pts[] = {{2, 2}, {10, 2}, {10, 10}};
    cv.dc->Polyline(pts, 3);
    EXPECT_EQ(cv.count(0), 16);
    EXPECT_EQ(cv.at(10, 2), 0u);
    EXPECT_EQ(cv.at(10, 10), kWhite);
}

TEST_F(GdiRules, RectangleEndsAtRightMinusOneAndBottomMinusOne) {
    Canvas cv;
    HGDIOBJ pen = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ brush = CreateSolidBrush(kBlue);
    cv.dc->SelectObject(pen);
    cv.dc->SelectObject(brush);
    cv.dc->Rectangle(5, 5, 15, 12);
    EXPECT_EQ(cv.at(5, 5), kRed);
    EXPECT_EQ(cv.at(14, 11), kRed);
    EXPECT_EQ(cv.at(15, 5), kWhite);
    EXPECT_EQ(cv.at(5, 12), kWhite);
    EXPECT_EQ(cv.at(6, 6), kBlue);
    EXPECT_EQ(cv.at(13, 10), kBlue);
    EXPECT_EQ(cv.count(kRed), 2 * 10 + 2 * 5);
    EXPECT_EQ(cv.count(kBlue), 8 * 5);

    // With the null pen the fill stops one pixel short on the right and bottom.
    Canvas np;
    np.dc->SelectObject(GetStockObject(NULL_PEN));
    np.dc->SelectObject(brush);
    np.dc->Rectangle(5, 5, 15, 12);
    EXPECT_EQ(np.count(kBlue), 9 * 6);
    EXPECT_EQ(np.at(5, 5), kBlue);
    EXPECT_EQ(np.at(14, 5), kWhite);

    // FillRect covers right−1 / bottom−1; FrameRect draws one pixel inside the rectangle.
    Canvas fr;
    fr.dc->FillRect(RECT{2, 2, 6, 5}, brush);
    EXPECT_EQ(fr.count(kBlue), 12);
    fr.dc->FrameRect(RECT{10, 10, 20, 16}, CreateSolidBrush(kRed));
    EXPECT_EQ(fr.count(kRed), 2 * 10 + 2 * 4);
    EXPECT_EQ(fr.at(19, 15), kRed);
    EXPECT_EQ(fr.at(11, 11), kWhite);
}

TEST_F(GdiRules, PenStylesAndNullObjects) {
    Canvas dot;
    dot.dc->SelectObject(CreatePen(PS_DOT, 1, 0));
    dot.dc->MoveToEx(0, 3, nullptr);
    dot.dc->LineTo(24, 3);
    for (int x = 0; x < 24; ++x) EXPECT_EQ(dot.at(x, 3), (x / 3) % 2 == 0 ? 0u : kWhite) << x;

    const uint32_t style[] = {4, 2};
    Canvas user;
    user.dc->SelectObject(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 1, kRed, style, 2));
    user.dc->MoveToEx(0, 3, nullptr);
    user.dc->LineTo(24, 3);
    for (int x = 0; x < 24; ++x) EXPECT_EQ(user.at(x, 3), x % 6 < 4 ? kRed : kWhite) << x;
    EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 1, kRed, nullptr, 0), nullptr);

    Canvas none;
    none.dc->SelectObject(GetStockObject(NULL_PEN));
    none.dc->SelectObject(GetStockObject(NULL_BRUSH));
    none.dc->MoveToEx(0, 0, nullptr);
    none.dc->LineTo(30, 30);
    none.dc->Rectangle(2, 2, 20, 20);
    none.dc->Ellipse(2, 2, 20, 20);
    EXPECT_EQ(none.count(kWhite), 40 * 40);
}

TEST_F(GdiRules, ClipsAndSavedStates) {
    Canvas cv;
    HGDIOBJ blue = CreateSolidBrush(kBlue);
    const int level = cv.dc->SaveDC();
    EXPECT_EQ(level, 1);
    EXPECT_EQ(cv.dc->IntersectClipRect(10, 10, 30, 30), SIMPLEREGION);
    EXPECT_EQ(cv.dc->ExcludeClipRect(15, 15, 20, 20), COMPLEXREGION);
    cv.dc->SelectObject(CreatePen(PS_SOLID, 1, kRed));
    cv.dc->SetTextColor(kRed);
    cv.dc->FillRect(RECT{0, 0, 40, 40}, blue);
    EXPECT_EQ(cv.count(kBlue), 20 * 20 - 5 * 5);
    EXPECT_EQ(cv.img.pixel(9, 9), 0xFFFFFFFFu);
    EXPECT_EQ(cv.img.pixel(16, 16), 0xFFFFFFFFu);
    EXPECT_EQ(cv.at(16, 16), CLR_INVALID);  // GetPixel outside the clip
    RECT box{};
    EXPECT_EQ(cv.dc->GetClipBox(&box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT{10, 10, 30, 30}));

    ASSERT_TRUE(cv.dc->RestoreDC(-1));
    EXPECT_FALSE(cv.dc->RestoreDC(-1));  // nothing saved any more
    EXPECT_EQ(cv.dc->GetTextColor(), 0u);
    cv.dc->FillRect(RECT{0, 0, 2, 2}, blue);  // the clip is gone again
    EXPECT_EQ(cv.at(0, 0), kBlue);
    cv.dc->MoveToEx(0, 39, nullptr);
    cv.dc->LineTo(5, 39);
    EXPECT_EQ(cv.at(0, 39), 0u);  // the black pen is back

    // Nested levels: restoring level 1 drops level 2 as well.
    cv.dc->SaveDC();
    cv.dc->SetBkMode(TRANSPARENT);
    EXPECT_EQ(cv.dc->SaveDC(), 2);
    cv.dc->SetBkMode(OPAQUE);
    EXPECT_TRUE(cv.dc->RestoreDC(1));
    EXPECT_EQ(cv.dc->GetBkMode(), OPAQUE);
    EXPECT_FALSE(cv.dc->RestoreDC(2));

    // A clip region made by combining rectangles.
    Canvas rg;
    HGDIOBJ a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(20, 20, 30, 30), both = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(both, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(CombineRgn(both, both, a, 99), RGN_ERROR);
    rg.dc->SelectClipRgn(both);
    rg.dc->FillRect(RECT{0, 0, 40, 40}, blue);
    EXPECT_EQ(rg.count(kBlue), 200);
    EXPECT_EQ(rg.dc->GetPixel(15, 15), CLR_INVALID);  // outside the clip
    RECT rbox{};
    EXPECT_EQ(GetRgnBox(both, &rbox), COMPLEXREGION);
    EXPECT_EQ(rbox, (RECT{0, 0, 30, 30}));
    EXPECT_EQ(GdiCast<Region>(both)->rects().size(), 2u);
    EXPECT_TRUE(PtInRegion(both, 25, 25));
    EXPECT_FALSE(PtInRegion(both, 15, 15));
    EXPECT_EQ(OffsetRgn(both, 5, 0), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(both, 12, 5));
    HGDIOBJ none = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(none, a, b, RGN_AND), NULLREGION);
}

TEST_F(GdiRules, MemoryDcBlitsAndBlends) {
    Canvas screen;
    auto mem = DC::CreateCompatibleDC(screen.dc.get());
    EXPECT_EQ(mem->SelectObject(CreateSolidBrush(kRed))->kind(), GdiKind::Brush);
    HGDIOBJ bmp = CreateBitmap32(10, 10, PixelFormat::Rgb32);
    EXPECT_EQ(mem->SelectObject(bmp), nullptr);  // the memory DC had no bitmap
    mem->PatBlt(0, 0, 10, 10, PATCOPY);
    mem->FillRect(RECT{0, 0, 5, 10}, CreateSolidBrush(kBlue));
    EXPECT_TRUE(screen.dc->BitBlt(20, 20, 10, 10, *mem, 0, 0, SRCCOPY));
    EXPECT_EQ(screen.at(20, 20), kBlue);
    EXPECT_EQ(screen.at(29, 29), kRed);
    EXPECT_EQ(screen.at(30, 30), kWhite);

    // An overlapping copy within the same DC.
    EXPECT_TRUE(screen.dc->BitBlt(22, 20, 10, 10, *screen.dc, 20, 20, SRCCOPY));
    EXPECT_EQ(screen.at(22, 25), kBlue);
    EXPECT_EQ(screen.at(26, 25), kBlue);
    EXPECT_EQ(screen.at(27, 25), kRed);

    // Constant alpha 128 of red over white.
    Canvas blend;
    EXPECT_TRUE(blend.dc->AlphaBlend(0, 0, 10, 10, *mem, 5, 0, 5, 5, 128, false));
    const COLORREF mixed = blend.at(3, 3);
    EXPECT_EQ(GetRValue(mixed), 255);
    EXPECT_NEAR(GetGValue(mixed), 127, 2);
    EXPECT_NEAR(GetBValue(mixed), 127, 2);
    EXPECT_FALSE(blend.dc->AlphaBlend(0, 0, 10, 10, *mem, 5, 0, 50, 5, 128, false));  // source out of range

    // Per-pixel premultiplied alpha: half-transparent blue (0x80000080) over white.
    void* bits = nullptr;
    HGDIOBJ dib = CreateDIBSection32(4, 4, &bits);
    ASSERT_NE(bits, nullptr);
    for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(bits)[i] = 0x80000080u;
    auto dibDc = DC::CreateCompatibleDC(nullptr);
    dibDc->SelectObject(dib);
    Canvas px;
    EXPECT_TRUE(px.dc->AlphaBlend(0, 0, 4, 4, *dibDc, 0, 0, 4, 4, 255, true));
    const COLORREF c = px.at(1, 1);
    EXPECT_NEAR(GetRValue(c), 127, 2);
    EXPECT_NEAR(GetGValue(c), 127, 2);
    EXPECT_EQ(GetBValue(c), 255);

    // Stretching: each source pixel becomes a 2 × 2 block without smoothing.
    Canvas st(8, 8);
    auto two = DC::CreateCompatibleDC(nullptr);
    two->SelectObject(CreateCompatibleBitmap(*st.dc, 2, 1));
    two->SetPixel(0, 0, kRed);
    two->SetPixel(1, 0, kBlue);
    st.dc->SetStretchBltMode(COLORONCOLOR);
    EXPECT_TRUE(st.dc->StretchBlt(0, 0, 4, 2, *two, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(st.at(1, 1), kRed);
    EXPECT_EQ(st.at(2, 0), kBlue);
    EXPECT_EQ(st.at(4, 0), kWhite);
    EXPECT_EQ(st.count(kRed), 4);

    // A memory DC without a bitmap draws nothing and reads nothing.
    auto empty = DC::CreateCompatibleDC(nullptr);
    EXPECT_EQ(empty->GetPixel(0, 0), CLR_INVALID);
    EXPECT_FALSE(screen.dc->BitBlt(0, 0, 5, 5, *empty, 0, 0, SRCCOPY));
}

TEST_F(GdiRules, MulDivRoundsHalfAwayFromZero) {
    EXPECT_EQ(MulDiv(3, 1, 2), 2);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(12, 144, 96), 18);
    EXPECT_EQ(MulDiv(5, 7, 0), -1);
    EXPECT_EQ(MulDiv(2000000000, 2, 4), 1000000000);
}

TEST_F(GdiRules, SubsetDrawsDashedPolylinesAndVerticalGradientFills) {
    // A 2-pixel horizontal line dashed 4 on, 4 off: ink along the first dash, none in the first gap,
    // ink again in the second dash; undashed it is continuous.
    Canvas dashed(40, 10);
    const GpPoint line[] = {{0, 5}, {20, 5}, {40, 5}};
    const float dashes[] = {4, 4};
    dashed.dc->GpDrawPolyline(line, 3, 0xFFFF0000, 2, dashes, 2);
    auto inked = [](const Canvas& c, int x) { return GetGValue(c.at(x, 5)) < 128; };
    EXPECT_TRUE(inked(dashed, 2));
    EXPECT_FALSE(inked(dashed, 6));
    EXPECT_TRUE(inked(dashed, 10));
    Canvas solid(40, 10);
    solid.dc->GpDrawPolyline(line, 3, 0xFFFF0000, 2);
    for (int x = 1; x < 39; ++x) EXPECT_TRUE(inked(solid, x)) << x;
    // One point draws nothing.
    Canvas one(10, 10);
    one.dc->GpDrawPolyline(line, 1, 0xFFFF0000, 2);
    EXPECT_EQ(one.count(kWhite), 100);

    // A square filled from opaque red at its top to transparent at its bottom, inside a clip that
    // keeps its upper half.
    Canvas fill(20, 40);
    const GpPoint square[] = {{0, 0}, {20, 0}, {20, 40}, {0, 40}};
    fill.dc->SaveDC();
    fill.dc->IntersectClipRect(0, 0, 20, 20);
    fill.dc->GpFillPolygonVerticalGradient(square, 4, 0, 0xFFFF0000, 40, 0x00FF0000);
    fill.dc->RestoreDC(-1);
    EXPECT_LT(GetGValue(fill.at(10, 1)), 20);                                // nearly red at the top
    EXPECT_GT(GetGValue(fill.at(10, 18)), GetGValue(fill.at(10, 1)) + 80);  // paler down the square
    EXPECT_EQ(fill.at(10, 30), kWhite);                                      // clipped away
}
