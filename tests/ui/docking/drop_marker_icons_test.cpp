// The drop-marker icons: run-length decoding with its edge cases, area-weighted scaling, and drawing.

#include <gtest/gtest.h>

#include "gfx_test_support.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/image.h"
#include "ui/docking/drop_marker_icons.h"

namespace kestrune_docking_test {

using namespace ui::docking;

TEST(DropMarkerIcons, DecodeExpandsRunsAndCompletesShortImages) {
    // Two runs, then a cut-off run of only three channel bytes.
    const uint8_t data[] = {3, 1, 2, 3, 4, 1, 9, 8, 7, 6, 5, 0xAA, 0xBB, 0xCC};
    const std::vector<uint8_t> px = decodeDropMarkerIcon(data, sizeof data);
    ASSERT_EQ(px.size(), 72u * 72u * 4u);
    const std::vector<uint8_t> head(px.begin(), px.begin() + 20);
    EXPECT_EQ(head, (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 9, 8, 7, 6, 0, 0, 0, 0}));
    // Runs past the end are cut: 21 runs of 255 cover more than the 5184 pixels.
    std::vector<uint8_t> many;
    for (int i = 0; i < 21; ++i) many.insert(many.end(), {255, 10, 20, 30, 40});
    const std::vector<uint8_t> full = decodeDropMarkerIcon(many.data(), many.size());
    ASSERT_EQ(full.size(), 72u * 72u * 4u);
    EXPECT_EQ(full.back(), 40);
    // Every kept icon fills its image and is not blank.
    for (int i = 0; i < 5; ++i) {
        const std::vector<uint8_t>& icon = dropMarkerIconPixels(i);
        ASSERT_EQ(icon.size(), 72u * 72u * 4u);
        EXPECT_EQ(icon[(36 * 72 + 36) * 4 + 3], 255) << i;  // opaque in the middle
        EXPECT_EQ(icon[3], 0) << i;                          // clear in the corner
    }
}

TEST(DropMarkerIcons, ScalingAveragesTheCoveredPixels) {
    const std::vector<uint8_t>& src = dropMarkerIconPixels(0);
    EXPECT_EQ(scaleDropMarkerIcon(src, 72), src);
    const std::vector<uint8_t> half = scaleDropMarkerIcon(src, 36);
    for (int row = 0; row < 36; ++row)
        for (int col = 0; col < 36; ++col)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) sum += src[((2 * row + dy) * 72 + 2 * col + dx) * 4 + c];
                ASSERT_EQ(half[(row * 36 + col) * 4 + c], (sum * 2 + 4) / 8) << row << "," << col;  // half up
            }
    // A uniform image stays uniform at an uneven ratio.
    const std::vector<uint8_t> flat(72 * 72 * 4, 77);
    for (uint8_t v : scaleDropMarkerIcon(flat, 25)) ASSERT_EQ(v, 77);
}

TEST(DropMarkerIcons, DrawsBlendedAtItsPlaceOrNothing) {
    ensureOffscreenGui();
    platform::gfx::Image img(80, 80, platform::gfx::PixelFormat::Argb32Premultiplied);
    img.fill(0xFFFFFFFF);
    auto dc = platform::gfx::DC::ForImage(img);
    drawDropMarkerIcon(*dc, 4, 4, 0, 0);
    drawDropMarkerIcon(*dc, 4, 4, 32, 5);
    EXPECT_EQ(img.pixel(20, 20), 0xFFFFFFFFu);
    drawDropMarkerIcon(*dc, 4, 4, 32, 4);
    dc.reset();
    EXPECT_NE(img.pixel(20, 20), 0xFFFFFFFFu);  // drawn inside its square
    EXPECT_EQ(img.pixel(40, 40), 0xFFFFFFFFu);  // and nowhere else
    EXPECT_EQ(img.pixel(4, 4), 0xFFFFFFFFu);    // its clear corner keeps the background
}

}  // namespace kestrune_docking_test
