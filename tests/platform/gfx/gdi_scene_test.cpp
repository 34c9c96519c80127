// A small GDI scene compared with its kept reference image: outlines and fills, pen styles, a clip,
// GBK and UTF-16 Chinese text, DrawText with word break and end ellipsis, a memory-DC blit, an alpha
// blend and the anti-aliased GDI+ subset.

#include "gfx_test_support.h"

#include "platform/gfx/dc.h"
#include "platform/os/code_page.h"

using namespace platform::gfx;

class GdiScene : public GfxTest {};

TEST_F(GdiScene, MatchesTheReference) {
    Image img(240, 160, PixelFormat::Rgb32);
    auto dc = DC::ForImage(img);
    dc->FillRect(RECT{0, 0, 240, 160}, CreateSolidBrush(RGB(0x22, 0x28, 0x50)));

    // Outlines and fills; a dotted and a user-style dashed line.
    dc->SelectObject(CreatePen(PS_SOLID, 1, RGB(0xFF, 0x32, 0x32)));
    dc->SelectObject(CreateSolidBrush(RGB(0x35, 0xAC, 0x35)));
    dc->Rectangle(8, 8, 48, 38);
    dc->SelectObject(CreatePen(PS_DOT, 1, RGB(0x80, 0x80, 0x80)));
    dc->MoveToEx(8, 44, nullptr);
    dc->LineTo(110, 44);
    const uint32_t dashes[] = {6, 3};
    dc->SelectObject(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 1, RGB(0xFF, 0xFF, 0x00), dashes, 2));
    const POINT zig[] = {{8, 70}, {30, 50}, {52, 70}, {74, 50}, {96, 70}};
    dc->Polyline(zig, 5);
    dc->SelectObject(CreatePen(PS_SOLID, 3, RGB(0x00, 0xC0, 0xFF)));
    dc->SelectObject(GetStockObject(NULL_BRUSH));
    dc->Ellipse(56, 8, 100, 38);

    // A clipped fill: only the band between the two rectangles shows.
    dc->SaveDC();
    dc->IntersectClipRect(110, 8, 150, 38);
    dc->ExcludeClipRect(120, 14, 140, 32);
    dc->FillRect(RECT{100, 0, 160, 50}, CreateSolidBrush(RGB(0xEE, 0xE6, 0xE4)));
    dc->RestoreDC(-1);

    // Text: GBK and UTF-16, opaque and transparent, DrawText with its flags.
    dc->SelectObject(CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, u"微软雅黑"));
    dc->SetTextColor(RGB(0xFF, 0xFF, 0xFF));
    dc->SetBkMode(TRANSPARENT);
    const std::string gbk = platform::os::utf8ToGbk("买入开仓 3手");
    dc->TextOutA(8, 80, gbk.data(), static_cast<int>(gbk.size()));
    dc->SetBkMode(OPAQUE);
    dc->SetBkColor(RGB(0x50, 0x28, 0x22));
    dc->SetTextColor(RGB(0x32, 0x32, 0xFF));
    dc->TextOutW(8, 100, u"涨停 3856.2", -1);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0xDC, 0xDC, 0xDC));
    RECT one{120, 50, 232, 70};
    dc->DrawTextW(u"上海期货交易所螺纹钢主力合约", -1, &one, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    dc->SelectObject(CreatePen(PS_SOLID, 1, RGB(0x80, 0x80, 0x80)));
    dc->SelectObject(GetStockObject(NULL_BRUSH));
    dc->Rectangle(120, 50, 232, 70);
    RECT wrap{120, 74, 232, 120};
    dc->DrawTextW(u"委托已提交 等待成交回报 请稍候", -1, &wrap, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    dc->SelectObject(CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Consolas"));
    dc->SetTextColor(RGB(0x00, 0xFF, 0x00));
    RECT right{120, 124, 232, 140};
    dc->DrawTextW(u"-12.50%", -1, &right, DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);

    // A memory DC blitted in, then the same bitmap alpha-blended at half strength over it.
    auto mem = DC::CreateCompatibleDC(dc.get());
    mem->SelectObject(CreateBitmap32(30, 30, PixelFormat::Rgb32));
    mem->FillRect(RECT{0, 0, 30, 30}, CreateSolidBrush(RGB(0xFF, 0x80, 0x00)));
    mem->FillRect(RECT{10, 10, 20, 20}, CreateSolidBrush(RGB(0x00, 0x00, 0x00)));
    dc->BitBlt(8, 122, 30, 30, *mem, 0, 0, SRCCOPY);
    dc->AlphaBlend(28, 122, 30, 30, *mem, 0, 0, 30, 30, 128, false);

    // The GDI+ subset: an anti-aliased dot with an outline.
    dc->GpFillEllipse(70.5f, 122.5f, 28.0f, 28.0f, 0xFF3232FFu);
    dc->GpDrawEllipse(70.5f, 122.5f, 28.0f, 28.0f, 0xFFEEE6E4u, 1.6f);

    expectMatchesReference(img, "gdi_scene", 40, 60);
}
