// The window surface: one target per window, sized to its client area, with brush and text-format
// caches.

#include "docking_fixture.h"

#include "platform/gfx/device_context.h"
#include "ui/docking/d2d_hwnd_surface.h"

namespace kestrune_docking_test {

// Adds nothing to DockingTest but the suite name.
class Surface : public DockingTest {};

TEST_F(Surface, TargetFollowsTheWindowAndCachesBrushes) {
    D2DHwndSurface s;
    EXPECT_FALSE(s.ensureTarget(nullptr));
    // Without a target there is nothing to create a brush on, so the answer is null.
    EXPECT_EQ(s.brush(0xFF), nullptr);
    auto& w = top(RECT{10, 10, 10, 10});  // 0 by 0
    ASSERT_TRUE(s.ensureTarget(w.hwnd()));
    // An empty client area still gets a target, with each side raised to 1 pixel.
    EXPECT_EQ(s.image().width(), 1);
    EXPECT_EQ(s.image().height(), 1);
    auto* b = s.brush(0x0000FF);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(s.brush(0x0000FF), b);
    // The low byte of the colour is red: 0x0000FF gives a red component of 1.0.
    EXPECT_FLOAT_EQ(b->GetColor().r, 1.0f);
    MoveWindow(w.hwnd(), 10, 10, 40, 30, false);
    // The new size is taken up by this call, not by the move itself.
    ASSERT_TRUE(s.ensureTarget(w.hwnd()));
    EXPECT_EQ(s.image().width(), 40);
    EXPECT_EQ(s.brushCount(), 1u);  // a resize keeps the brushes
    s.releaseTarget();
    EXPECT_EQ(s.brushCount(), 0u);
    ASSERT_TRUE(s.ensureTarget(w.hwnd()));
    // The new target starts with an empty cache, and brushes are made again on request.
    EXPECT_EQ(s.brushCount(), 0u);
    EXPECT_NE(s.brush(0x0000FF), nullptr);
}

TEST_F(Surface, TextFormatsAreKeyedByTheirPrintedSize) {
    D2DHwndSurface s;
    auto* a = s.textFormat(nullptr, 12.0f, false, false);
    // Text formats can be made before any target exists.
    ASSERT_NE(a, nullptr);
    // 12.0 and 12.04 share one entry because both read 12.0 at one decimal. The changed last flag
    // below makes the second entry.
    EXPECT_EQ(s.textFormat(nullptr, 12.04f, false, false), a);
    EXPECT_NE(s.textFormat(nullptr, 12.0f, false, true), a);
    EXPECT_EQ(s.textFormatCount(), 2u);
    EXPECT_EQ(a->GetParagraphAlignment(), platform::gfx::ParagraphAlignment::Center);
    EXPECT_EQ(a->GetWordWrapping(), platform::gfx::WordWrapping::NoWrap);
    auto& w = top(RECT{10, 10, 50, 50});
    ASSERT_TRUE(s.ensureTarget(w.hwnd()));
    s.releaseTarget();
    EXPECT_EQ(s.textFormatCount(), 2u);  // formats outlive the target
}

TEST_F(Surface, LostTargetIsDroppedAndTheWindowRepaintedLater) {
    D2DHwndSurface s;
    auto& w = top(RECT{10, 10, 50, 50});
    ASSERT_TRUE(s.ensureTarget(w.hwnd()));
    s.target()->BeginDraw();
    s.drawLine(0, 0, 10, 10, 0xFFFFFF, 1.0f);
    // Makes the next EndDraw report a lost target, so endDraw returns false and drops the target
    // with its brushes. The following ensureTarget starts over, and the second endDraw succeeds
    // because the injected failure applies once.
    platform::gfx::DeviceContext::InjectEndDrawFailure(platform::gfx::D2DERR_RECREATE_TARGET);
    EXPECT_FALSE(s.endDraw());
    EXPECT_EQ(s.target(), nullptr);
    EXPECT_EQ(s.brushCount(), 0u);
    ASSERT_TRUE(s.ensureTarget(w.hwnd()));
    s.target()->BeginDraw();
    EXPECT_TRUE(s.endDraw());
}

}  // namespace kestrune_docking_test
