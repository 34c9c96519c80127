// Text through the device context: the face mapping, GBK and UTF-16 texts, extents and metrics, and
// where DrawText puts its lines for its flags.

#include "gfx_test_support.h"

#include "platform/gfx/dc.h"
#include "platform/gfx/device_context.h"
#include "platform/os/code_page.h"

using namespace platform::gfx;

namespace {

HGDIOBJ yahei(int height, int weight = FW_NORMAL) {
    return CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, u"微软雅黑");
}

// Columns and rows holding any non-white pixel.
RECT inkBox(const Image& img) {
    RECT r{img.width(), img.height(), 0, 0};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return r;
}

struct TextCanvas {
    TextCanvas(int w, int h) : img(w, h, PixelFormat::Rgb32) {
        img.fill(0xFFFFFFFF);
        dc = DC::ForImage(img);
        dc->SelectObject(yahei(-14));
        dc->SetBkMode(TRANSPARENT);
    }
    Image img;
    std::unique_ptr<DC> dc;
};

}  // namespace

class GdiText : public GfxTest {};

TEST_F(GdiText, WindowsFacesMapToInstalledFaces) {
    EXPECT_EQ(MapFaceName(u"微软雅黑"), u"WenQuanYi Micro Hei");
    EXPECT_EQ(MapFaceName(u"Microsoft YaHei"), u"WenQuanYi Micro Hei");
    EXPECT_EQ(MapFaceName(u"consolas"), u"DejaVu Sans Mono");
    EXPECT_EQ(MapFaceName(u"Times New Roman"), u"DejaVu Serif");
    EXPECT_EQ(MapFaceName(u"No Such Face"), u"WenQuanYi Micro Hei");
    EXPECT_TRUE(IsKnownFamily(u"Segoe UI"));
    EXPECT_FALSE(IsKnownFamily(u"No Such Face"));
    // The faces are really there, not substituted by the toolkit.
    EXPECT_EQ(ResolvedFont(FontDesc{u"微软雅黑", 14}).actualFamily(), u"WenQuanYi Micro Hei");
    EXPECT_EQ(ResolvedFont(FontDesc{u"Consolas", 14}).actualFamily(), u"DejaVu Sans Mono");
}

TEST_F(GdiText, LogFontHeightsAndMetrics) {
    auto dc = DC::CreateMeasuringDC();
    TEXTMETRICW em{}, cell{};
    dc->SelectObject(yahei(-20));
    ASSERT_TRUE(dc->GetTextMetricsW(&em));
    dc->SelectObject(yahei(em.tmHeight));  // a cell height of the same size gives the same font
    ASSERT_TRUE(dc->GetTextMetricsW(&cell));
    EXPECT_EQ(cell.tmHeight, em.tmHeight);
    EXPECT_EQ(em.tmHeight, em.tmAscent + em.tmDescent);
    EXPECT_GE(em.tmHeight, 20);
    EXPECT_EQ(em.tmInternalLeading, em.tmHeight - 20);
    EXPECT_GT(em.tmAveCharWidth, 0);

    SIZE one{}, two{};
    ASSERT_TRUE(dc->GetTextExtentPoint32W(u"中", 1, &one));
    ASSERT_TRUE(dc->GetTextExtentPoint32W(u"中文", 2, &two));
    EXPECT_EQ(one.cy, em.tmHeight);
    EXPECT_EQ(two.cx, 2 * one.cx);  // ideographs are one em wide here
    EXPECT_EQ(one.cx, 20);

    int fit = 0;
    int partial[4] = {};
    SIZE all{};
    ASSERT_TRUE(dc->GetTextExtentExPointW(u"中文中文", 4, 45, &fit, partial, &all));
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(partial[0], 20);
    EXPECT_EQ(partial[3], 80);
    EXPECT_EQ(all.cx, 80);
    EXPECT_FALSE(dc->GetTextExtentPoint32W(nullptr, 1, &one));
}

TEST_F(GdiText, GbkAndUtf16TextsDrawTheSamePixels) {
    const std::string gbk = platform::os::utf8ToGbk("买入开仓 3手");
    TextCanvas a(120, 30), b(120, 30);
    ASSERT_TRUE(a.dc->TextOutA(4, 4, gbk.data(), static_cast<int>(gbk.size())));
    ASSERT_TRUE(b.dc->TextOutW(4, 4, u"买入开仓 3手", -1));
    EXPECT_EQ(comparePixels(a.img, b.img, 0).differing, 0);
    const RECT ink = inkBox(a.img);
    EXPECT_GE(ink.left, 4);
    EXPECT_GE(ink.top, 4);
    SIZE ext{};
    a.dc->GetTextExtentPoint32A(gbk.data(), static_cast<int>(gbk.size()), &ext);
    EXPECT_LE(ink.right, 4 + ext.cx + 1);

    // The text alignment moves the anchor to the right end and the baseline.
    TextCanvas r(120, 40);
    r.dc->SetTextAlign(TA_RIGHT | TA_BASELINE);
    r.dc->TextOutW(100, 30, u"中文", 2);
    const RECT rink = inkBox(r.img);
    EXPECT_LE(rink.right, 100);
    EXPECT_GE(rink.right, 97);
    TEXTMETRICW tm{};
    r.dc->GetTextMetricsW(&tm);
    TextCanvas top(120, 40);
    top.dc->SetTextAlign(TA_RIGHT | TA_TOP);
    top.dc->TextOutW(100, 30 - tm.tmAscent, u"中文", 2);
    EXPECT_EQ(comparePixels(r.img, top.img, 0).differing, 0);

    // OPAQUE fills the text cell with the background colour.
    TextCanvas o(60, 30);
    o.dc->SetBkMode(OPAQUE);
    o.dc->SetBkColor(RGB(0, 0, 255));
    o.dc->TextOutW(0, 0, u"中", 1);
    EXPECT_EQ(o.img.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(o.img.pixel(20, 0), 0xFFFFFFFFu);
}

TEST_F(GdiText, DrawTextFlagsPlaceTheLines) {
    auto dc = DC::CreateMeasuringDC();
    dc->SelectObject(yahei(-14));
    TEXTMETRICW tm{};
    dc->GetTextMetricsW(&tm);
    SIZE ext{};
    dc->GetTextExtentPoint32W(u"合约 rb2405", 9, &ext);

    struct Case {
        const char16_t* text;
        UINT flags;
        RECT expect;
        int height;
    };
    const Case cases[] = {
        {u"合约 rb2405", DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX, {10, 10, 10 + ext.cx, 10 + tm.tmHeight}, tm.tmHeight},
        {u"", DT_CALCRECT | DT_SINGLELINE, {10, 10, 10, 10 + tm.tmHeight}, tm.tmHeight},
        {u"一行\n两行\r\n三行", DT_CALCRECT | DT_NOPREFIX, {10, 10, 10 + 28, 10 + 3 * tm.tmHeight}, 3 * tm.tmHeight},
        {u"&File", DT_CALCRECT | DT_SINGLELINE, {10, 10, 10 + [&] { SIZE s{}; dc->GetTextExtentPoint32W(u"File", 4, &s); return s.cx; }(), 10 + tm.tmHeight}, tm.tmHeight},
    };
    for (const Case& c : cases) {
        RECT r{10, 10, 200, 100};
        EXPECT_EQ(dc->DrawTextW(c.text, -1, &r, c.flags), c.height);
        EXPECT_EQ(r, c.expect);
    }

    // Word break keeps the width and grows the height by whole lines.
    RECT wrap{0, 0, 60, 10};
    const int h = dc->DrawTextW(u"卖出平仓 五手 市价 成交", -1, &wrap, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    EXPECT_EQ(h % tm.tmHeight, 0);
    EXPECT_GE(h / tm.tmHeight, 2);
    EXPECT_LE(wrap.right, 60);
    EXPECT_EQ(wrap.bottom, h);
}

TEST_F(GdiText, DrawTextAlignsClipsAndEllipsises) {
    const RECT box{10, 5, 150, 35};
    struct Case {
        UINT flags;
        const char* what;
    };
    const Case cases[] = {{DT_SINGLELINE | DT_VCENTER | DT_CENTER, "centred"},
                          {DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, "bottom right"},
                          {DT_SINGLELINE, "top left"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextCanvas t(160, 40);
        RECT r = box;
        t.dc->DrawTextW(u"价格", -1, &r, c.flags | DT_NOPREFIX);
        const RECT ink = inkBox(t.img);
        const int inkMidX = (ink.left + ink.right) / 2, inkMidY = (ink.top + ink.bottom) / 2;
        if ((c.flags & DT_CENTER) != 0) { EXPECT_NEAR(inkMidX, 80, 2); }
        if ((c.flags & DT_RIGHT) != 0) { EXPECT_NEAR(ink.right, 150, 2); }
        if (c.flags == DT_SINGLELINE) { EXPECT_NEAR(ink.left, 10, 2); }
        if ((c.flags & DT_VCENTER) != 0) { EXPECT_NEAR(inkMidY, 20, 3); }
        if ((c.flags & DT_BOTTOM) != 0) { EXPECT_LE(ink.bottom, 35); }
    }

    // A text too long for its box: clipped at the box without an ellipsis, cut with "..." with one.
    TextCanvas cut(200, 30), dots(200, 30);
    RECT r1{0, 0, 80, 30}, r2{0, 0, 80, 30};
    cut.dc->DrawTextW(u"上海期货交易所螺纹钢", -1, &r1, DT_SINGLELINE | DT_NOPREFIX);
    dots.dc->DrawTextW(u"上海期货交易所螺纹钢", -1, &r2, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    EXPECT_LE(inkBox(cut.img).right, 80);
    EXPECT_LE(inkBox(dots.img).right, 80);
    EXPECT_GT(comparePixels(cut.img, dots.img, 0).differing, 0);
    const DrawTextPlacement placed =
        PlaceDrawText(*GdiCast<Font>(yahei(-14))->resolved, u"上海期货交易所螺纹钢", r2, DT_SINGLELINE | DT_END_ELLIPSIS);
    ASSERT_EQ(placed.lines.size(), 1u);
    EXPECT_EQ(placed.lines[0].text, u"上海期货...");
    EXPECT_LE(placed.lines[0].width, 80);

    // A wrapped text taller than its box ends its last shown line with "...".
    const DrawTextPlacement many = PlaceDrawText(*GdiCast<Font>(yahei(-14))->resolved, u"一二三 四五六 七八九 十",
                                                 RECT{0, 0, 50, 40}, DT_WORDBREAK | DT_END_ELLIPSIS);
    ASSERT_FALSE(many.lines.empty());
    EXPECT_EQ(many.lines.back().text.substr(many.lines.back().text.size() - 3), u"...");
}

// A DC keeps its painter on the image between calls: what another DC or a render target paints on
// the same pixels in between, a blit from it and the image going away all see finished drawing.
TEST_F(GdiText, DrawingOnSharedPixelsInterleaves) {
    TextCanvas a(120, 40);
    auto b = DC::ForImage(a.img);
    b->SelectObject(yahei(-14));
    b->SetBkMode(TRANSPARENT);
    a.dc->TextOutW(2, 2, u"买", 1);
    b->TextOutW(60, 2, u"卖", 1);
    auto target = DeviceContext::ForImage(a.img);
    target->BeginDraw();
    auto red = target->CreateSolidColorBrush(ColorF{1, 0, 0, 1});
    target->FillRectangle(RectF{100, 30, 110, 40}, *red);
    EXPECT_EQ(target->EndDraw(), S_OK);
    a.dc->TextOutW(30, 2, u"平", 1);
    const RECT left = inkBox(a.img);
    EXPECT_LE(left.left, 4);
    EXPECT_EQ(a.img.pixel(105, 35), 0xFFFF0000u);
    // Three glyphs and the square: the ink reaches from the first glyph to the square.
    EXPECT_GE(left.right, 110);
    int dark = 0;
    for (int x = 30; x < 50; ++x)
        for (int y = 0; y < 30; ++y) dark += (a.img.pixel(x, y) & 0xFF) < 0x80;
    EXPECT_GT(dark, 0);  // the last glyph landed after the render target's frame

    // A memory DC blitted out mid-paint, then freed with its bitmap while its painter was kept.
    auto mem = DC::CreateCompatibleDC(a.dc.get());
    HGDIOBJ bmp = CreateCompatibleBitmap(*mem, 40, 20);
    mem->SelectObject(bmp);
    mem->FillRect(RECT{0, 0, 40, 20}, CreateSolidBrush(RGB(0, 0, 255)));
    EXPECT_TRUE(a.dc->BitBlt(0, 20, 40, 20, *mem, 0, 0, SRCCOPY));
    EXPECT_EQ(a.img.pixel(10, 30), 0xFF0000FFu);
    mem->FillRect(RECT{0, 0, 40, 20}, CreateSolidBrush(RGB(0, 255, 0)));
    bmp.reset();
    mem->SelectObject(CreateCompatibleBitmap(*mem, 10, 10));  // the old bitmap goes with its painter
    mem.reset();
}
