// The back buffer's two ways of presenting a frame: a copy of the colour bitmap (whole, or only the
// pixels a frame changed), or the frame drawn straight on the shown bitmap and presented as it stands.

#include "gfx_test_support.h"

#include "platform/gfx/back_buffer.h"
#include "platform/gfx/device_context.h"

using namespace platform::gfx;

namespace {

class BackBufferPresent : public GfxTest {
protected:
    // What the window shows: the presented frame put on a target at its top-left.
    static Image shown(const BackBuffer& bb) {
        Image window(bb.width(), bb.height(), PixelFormat::Argb32Premultiplied);
        auto target = DeviceContext::ForImage(window);
        target->BeginDraw();
        bb.PresentInto(*target);
        EXPECT_GE(target->EndDraw(), 0);
        return window;
    }
    static int pixelsOf(const Image& image, std::uint32_t pixel) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == pixel;
        return n;
    }
};

constexpr std::uint32_t kGreen = 0xFF00FF00u, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

}  // namespace

TEST_F(BackBufferPresent, AFrameDrawnOnTheShownBitmapShowsAsItStandsAndTheNextCopyIsWhole) {
    BackBuffer bb;
    bb.Resize(6, 4);
    int hooks = 0;
    bb.SetPresentHook([&hooks] { ++hooks; });
    bb.Color().image().fill(kGreen);
    bb.Present();

    // Drawn straight on what the window shows, through a render target, and presented with no copy:
    // the colour bitmap keeps what it held.
    ASSERT_TRUE(bb.Shown().IsTarget());
    auto dc = DeviceContext::ForBitmap(bb.Shown());
    dc->BeginDraw();
    dc->Clear(ColorF{1, 0, 0, 1});
    ASSERT_GE(dc->EndDraw(), 0);
    bb.PresentShown();
    EXPECT_EQ(bb.presentCount(), 2u);
    EXPECT_EQ(hooks, 2);
    EXPECT_EQ(pixelsOf(shown(bb), kRed), 24);
    EXPECT_EQ(pixelsOf(bb.Color().image(), kGreen), 24);

    // The colour bitmap is no longer the frame shown: a frame drawn there that names one changed pixel
    // is copied whole, not over the red one.
    bb.Color().image().fill(kBlue);
    DirtyRegion changed(6, 4);
    changed.add(RECT{0, 0, 1, 1});
    bb.Present(&changed);
    EXPECT_EQ(pixelsOf(shown(bb), kBlue), 24);

    // Back in step, the changed pixels alone are copied again.
    bb.Color().image().fill(kGreen);
    bb.Present(&changed);
    const Image after = shown(bb);
    EXPECT_EQ(after.pixel(0, 0), kGreen);
    EXPECT_EQ(pixelsOf(after, kBlue), 23);
}
