// The device context and the render target over the painter a window's WM_PAINT has begun: they
// draw inside the painter's own clip and translation and hand the painter back as they found it.

#include "gfx_test_support.h"

#include <QImage>
#include <QPainter>

#include "platform/gfx/back_buffer.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/device_context.h"

using namespace platform::gfx;

class WindowPainter : public GfxTest {};

TEST_F(WindowPainter, DcDrawsInsideThePaintClipAndRestoresThePainter) {
    QImage backing(60, 40, QImage::Format_RGB32);
    backing.fill(Qt::white);
    QPainter p(&backing);
    p.setClipRect(QRect(0, 0, 30, 40));  // the update region of the paint
    const QPen before(Qt::green);
    p.setPen(before);
    {
        auto dc = DC::ForNativePainter(&p, 60, 40, 96);
        ASSERT_NE(dc, nullptr);
        dc->FillRect(RECT{0, 0, 60, 40}, CreateSolidBrush(RGB(255, 0, 0)));
        dc->IntersectClipRect(0, 0, 10, 10);
        dc->FillRect(RECT{0, 0, 60, 40}, CreateSolidBrush(RGB(0, 0, 255)));
        EXPECT_EQ(dc->GetPixel(5, 5), RGB(0, 0, 255));  // the backing image can be read back
        auto mem = DC::CreateCompatibleDC(dc.get());
        mem->SelectObject(CreateCompatibleBitmap(*dc, 4, 4));
        EXPECT_TRUE(mem->BitBlt(0, 0, 4, 4, *dc, 4, 4, SRCCOPY));
        EXPECT_EQ(mem->GetPixel(1, 1), RGB(0, 0, 255));
    }
    EXPECT_EQ(p.pen().color(), before.color());
    EXPECT_TRUE(p.hasClipping());
    p.end();
    EXPECT_EQ(backing.pixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(backing.pixel(20, 5), 0xFFFF0000u);
    EXPECT_EQ(backing.pixel(40, 5), 0xFFFFFFFFu);  // outside the paint's clip
    EXPECT_EQ(DC::ForNativePainter(&p, 60, 40, 96), nullptr);  // the painter is no longer active
}

TEST_F(WindowPainter, RenderTargetAndBackBufferOnAWindowPainter) {
    QImage backing(40, 40, QImage::Format_ARGB32_Premultiplied);
    backing.fill(Qt::black);
    QPainter p(&backing);
    p.translate(10, 10);  // a child window's origin inside the top-level's backing store
    auto ctx = DeviceContext::ForNativePainter(&p, 20, 20);
    ASSERT_NE(ctx, nullptr);
    ctx->BeginDraw();
    ctx->SetAntialiasMode(AntialiasMode::Aliased);
    SolidColorBrush red(ColorF{1, 0, 0, 1});
    ctx->SetTransform(Matrix3x2F::Translation(2, 0));
    ctx->FillRectangle(RectF{0, 0, 5, 5}, red);
    EXPECT_EQ(ctx->EndDraw(), S_OK);
    EXPECT_TRUE(p.transform().isTranslating());
    EXPECT_EQ(p.transform().dx(), 10);

    BackBuffer bb;
    bb.Resize(4, 4);
    bb.Color().image().fill(0xFF00FF00u);
    bb.Present();
    EXPECT_EQ(bb.presentCount(), 1u);
    bb.Color().image().fill(0xFF0000FFu);  // the next frame being drawn does not show until presented
    EXPECT_TRUE(bb.PresentInto(&p, 20, 20));
    p.end();
    EXPECT_FALSE(bb.PresentInto(&p));

    // A DC over a translated painter reads back in its own coordinates.
    QPainter again(&backing);
    again.translate(10, 10);
    auto dc = DC::ForNativePainter(&again, 20, 20, 96);
    EXPECT_EQ(dc->GetPixel(3, 2), RGB(255, 0, 0));
    auto mem = DC::CreateCompatibleDC(dc.get());
    mem->SelectObject(CreateCompatibleBitmap(*dc, 2, 2));
    EXPECT_TRUE(mem->BitBlt(0, 0, 2, 2, *dc, 3, 2, SRCCOPY));
    EXPECT_EQ(mem->GetPixel(0, 0), RGB(255, 0, 0));
    dc.reset();
    again.end();
    EXPECT_EQ(backing.pixel(13, 12), 0xFFFF0000u);
    EXPECT_EQ(backing.pixel(11, 12), 0xFF000000u);
    EXPECT_EQ(backing.pixel(31, 31), 0xFF00FF00u);
}
