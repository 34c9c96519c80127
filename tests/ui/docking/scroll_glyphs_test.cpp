// The shared scroll-bar glyphs: the four arrows and the thumb in their theme colours.

#include "docking_fixture.h"

#include "platform/gfx/image.h"
#include "ui/docking/scroll_glyphs.h"

namespace kestrune_docking_test {

class ScrollGlyphs : public DockingTest {};

TEST_F(ScrollGlyphs, ArrowsPointTheirWayAndThumbsTakeTheirState) {
    platform::gfx::Image img(80, 20, platform::gfx::PixelFormat::Rgb32);
    auto dc = platform::gfx::DC::ForImage(img);
    ASSERT_NE(dc, nullptr);
    drawScrollArrowButton(*dc, RECT{0, 0, 20, 20}, true, false, false, true);    // left
    drawScrollArrowButton(*dc, RECT{20, 0, 40, 20}, true, true, false, false);   // right, hot
    drawScrollArrowButton(*dc, RECT{40, 0, 60, 20}, false, false, true, true);   // up, pressed
    drawScrollThumb(*dc, RECT{60, 0, 80, 20}, false, false);
    dc.reset();
    auto rgb = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(rgb(1, 1), 0x2D2D2Du);     // the button at rest
    EXPECT_EQ(rgb(21, 1), 0x787878u);    // hot
    EXPECT_EQ(rgb(41, 1), 0x969696u);    // pressed
    EXPECT_EQ(rgb(10, 10), 0xFFFFFFu);   // the glyph in the caption text colour
    // Left arrow: its tip is at the left (cx - h = 7), the right arrow's at the right (cx + h = 33).
    EXPECT_EQ(rgb(8, 10), 0xFFFFFFu);
    EXPECT_NE(rgb(8, 5), 0xFFFFFFu);
    EXPECT_EQ(rgb(32, 10), 0xFFFFFFu);
    EXPECT_NE(rgb(32, 5), 0xFFFFFFu);
    EXPECT_EQ(rgb(50, 8), 0xFFFFFFu);    // the up arrow's tip row
    EXPECT_EQ(rgb(60, 0), 0u);           // the thumb leaves one pixel all round
    EXPECT_EQ(rgb(61, 1), 0x5A5A5Au);
}

}  // namespace kestrune_docking_test
