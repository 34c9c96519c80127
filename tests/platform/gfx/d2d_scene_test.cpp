// A small chart-like scene drawn through the render target and compared with its kept reference:
// grid lines, candles as rectangles, a dashed polyline, pie slices through 0° and of 270°, a large
// arc, rounded and elliptic shapes, Chinese text, ellipsis trimming, coloured and bold ranges, rotated
// text, a clip, a layer with opacity, a bitmap and tinted sprites.

#include "gfx_test_support.h"

#include <cmath>

#include "platform/gfx/device_context.h"
#include "platform/gfx/factory.h"

using namespace platform::gfx;

namespace {

std::shared_ptr<PathGeometry> pie(PointF c, float r, float startDeg, float endDeg) {
    auto g = Factory::instance().CreatePathGeometry();
    GeometrySink* s = g->Open();
    float span = std::fmod(endDeg - startDeg + 360.0f, 360.0f);
    const float a0 = startDeg * 3.14159265f / 180, a1 = (startDeg + span) * 3.14159265f / 180;
    s->BeginFigure(c, FigureBegin::Filled);
    s->AddLine(PointF{c.x + r * std::cos(a0), c.y + r * std::sin(a0)});
    s->AddArc(ArcSegment{PointF{c.x + r * std::cos(a1), c.y + r * std::sin(a1)}, SizeF{r, r}, 0,
                         SweepDirection::Clockwise, span > 180 ? ArcSize::Large : ArcSize::Small});
    s->EndFigure(FigureEnd::Closed);
    s->Close();
    return g;
}

}  // namespace

class D2dScene : public GfxTest {};

TEST_F(D2dScene, MatchesTheReference) {
    Image img(320, 200, PixelFormat::Argb32Premultiplied);
    auto ctx = DeviceContext::ForImage(img);
    Factory& f = Factory::instance();
    ctx->BeginDraw();
    ctx->Clear(ColorFromRef(0x221C1A));

    // Grid and candles (aliased, as the chart draws them).
    SolidColorBrush grid(ColorFromRef(0x404040));
    ctx->SetAntialiasMode(AntialiasMode::Aliased);
    for (int i = 0; i <= 8; ++i) ctx->DrawLine(PointF{i * 40.0f + 0.5f, 0}, PointF{i * 40.0f + 0.5f, 200}, grid);
    for (int i = 0; i <= 5; ++i) ctx->DrawLine(PointF{0, i * 40.0f + 0.5f}, PointF{320, i * 40.0f + 0.5f}, grid);
    SolidColorBrush up(ColorFromRef(0x3232FF)), down(ColorFromRef(0x35AC35));
    for (int i = 0; i < 8; ++i) {
        const float x = 8.0f + i * 12.0f, o = 60.0f + 10 * std::sin(i * 1.3f), c = 60.0f + 10 * std::sin(i * 1.3f + 1);
        SolidColorBrush& b = c < o ? up : down;
        ctx->DrawLine(PointF{x + 3.5f, std::min(o, c) - 6}, PointF{x + 3.5f, std::max(o, c) + 6}, b);
        ctx->FillRectangle(RectF{x, std::min(o, c), x + 8, std::max(o, c) + 1}, b);
    }
    ctx->SetAntialiasMode(AntialiasMode::PerPrimitive);

    // A dashed yellow curve with the stroke style {3, 2}.
    const float dashes[] = {3, 2};
    StrokeStyleProperties sp;
    sp.dashStyle = DashStyle::Custom;
    auto dashed = f.CreateStrokeStyle(sp, dashes, 2);
    auto curve = f.CreatePathGeometry();
    GeometrySink* s = curve->Open();
    s->BeginFigure(PointF{5, 110}, FigureBegin::Hollow);
    for (int i = 1; i <= 30; ++i) s->AddLine(PointF{5 + i * 3.5f, 110 - 18 * std::sin(i * 0.35f)});
    s->EndFigure(FigureEnd::Open);
    s->Close();
    SolidColorBrush yellow(ColorFromRef(0x00FFFF));
    ctx->DrawGeometry(*curve, yellow, 1.5f, dashed.get());

    // Pie slices: 350° → 10° through 0°, and 0° → 270° missing its top-right quadrant; a lower half arc.
    SolidColorBrush pieFill(ColorFromRef(0xFF8000)), pieFill2(ColorFromRef(0x8080FF)), white(ColorF{1, 1, 1, 1});
    ctx->FillGeometry(*pie(PointF{150, 50}, 30, 350, 10), pieFill);
    ctx->FillGeometry(*pie(PointF{230, 50}, 30, 0, 270), pieFill2);
    auto arc = f.CreatePathGeometry();
    s = arc->Open();
    s->BeginFigure(PointF{120, 120}, FigureBegin::Hollow);
    s->AddArc(ArcSegment{PointF{200, 120}, SizeF{40, 40}, 0, SweepDirection::CounterClockwise, ArcSize::Small});
    s->EndFigure(FigureEnd::Open);
    s->Close();
    ctx->DrawGeometry(*arc, white, 2.0f);
    ctx->DrawRoundedRectangle(RoundedRectF{RectF{270, 100, 310, 130}, 6, 6}, white, 1.0f);
    ctx->FillEllipse(EllipseF{PointF{290, 115}, 8, 5}, up);

    // Text: Chinese through a layout, ellipsis trimming, coloured and bold ranges, rotated text.
    auto fmt = f.CreateTextFormat(u"微软雅黑", 400, FontStyle::Normal, 13);
    auto title = f.CreateTextLayout(u"螺纹钢 rb2405 3856.2", *fmt, 200, 20);
    ctx->DrawTextLayout(PointF{8, 140}, *title, white);
    auto trimmedFmt = f.CreateTextFormat(u"微软雅黑", 400, FontStyle::Normal, 13);
    trimmedFmt->SetWordWrapping(WordWrapping::NoWrap);
    trimmedFmt->SetTrimming(Trimming{TrimmingGranularity::Character}, true);
    auto trimmed = f.CreateTextLayout(u"涨停板价格 4120.0 跌停板价格 3592.0", *trimmedFmt, 110, 20);
    ctx->DrawTextLayout(PointF{8, 160}, *trimmed, white);
    auto ranges = f.CreateTextLayout(u"+1.5 -0.2 持仓 12", *fmt, 200, 20);
    ranges->SetDrawingEffect(&up, TextRange{0, 4});
    ranges->SetDrawingEffect(&down, TextRange{5, 4});
    ranges->SetFontWeight(FontWeight::Bold, TextRange{10, 2});
    ctx->DrawTextLayout(PointF{8, 178}, *ranges, white);
    ctx->SetTransform(Matrix3x2F::Rotation(-90, PointF{310, 190}));
    ctx->DrawText(u"成交量", *fmt, RectF{310, 190, 380, 210}, white);
    ctx->SetTransform(Matrix3x2F::Identity());

    // A clip cutting a filled ellipse, and a layer at 0.7 over the grid.
    ctx->PushAxisAlignedClip(RectF{130, 150, 170, 190}, AntialiasMode::Aliased);
    ctx->FillEllipse(EllipseF{PointF{170, 170}, 25, 25}, pieFill);
    ctx->PopAxisAlignedClip();
    LayerParameters lp;
    lp.contentBounds = RectF{180, 140, 260, 195};
    lp.opacity = 0.7f;
    ctx->PushLayer(lp);
    SolidColorBrush panel(ColorFromRef(0x502822));
    ctx->FillRectangle(RectF{170, 130, 270, 200}, panel);
    ctx->DrawText(u"图层", *fmt, RectF{200, 155, 260, 175}, white);
    ctx->PopLayer();

    // A bitmap at half opacity, and tinted sprites of one white pixel.
    std::vector<uint32_t> checker(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) checker[static_cast<size_t>(y * 16 + x)] = ((x / 4 + y / 4) % 2) ? 0xFFFFFFFFu : 0xFF0080FFu;
    auto bmp = ctx->CreateBitmap(SizeU{16, 16}, checker.data(), 64);
    ctx->DrawBitmap(*bmp, RectF{270, 140, 302, 172}, 0.5f, BitmapInterpolationMode::NearestNeighbor);
    const uint32_t whitePx = 0xFFFFFFFFu;
    auto pixel = ctx->CreateBitmap(SizeU{1, 1}, &whitePx, 4);
    SpriteBatch batch;
    const RectF rects[] = {{100, 8, 110, 18}, {112, 8, 122, 18}};
    const ColorF colours[] = {ColorFromRef(0x3232FF), ColorFromRef(0x35AC35)};
    batch.AddSprites(2, rects, nullptr, colours);
    ctx->DrawSpriteBatch(batch, 0, 0, *pixel);
    ASSERT_EQ(ctx->EndDraw(), S_OK);

    expectMatchesReference(img, "d2d_scene", 40, 80);
}
