// Embedded PNG resources: the table the build compiles in, lookups by id and by name, decoding to
// premultiplied pixels, and bytes that are not a PNG.

#include "gfx_test_support.h"

#include "gfx_test_resources.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/resources.h"

using namespace platform::gfx;

class Resources : public GfxTest {
protected:
    static void SetUpTestSuite() {
        GfxTest::SetUpTestSuite();
        register_gfx_test_resources();
    }
};

TEST_F(Resources, EmbeddedPngsDecodeToPremultipliedPixels) {
    const auto strip = ResourceNamed("strip");
    ASSERT_FALSE(strip.empty());
    EXPECT_EQ(strip[1], 'P');
    const auto img = DecodePng(strip);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width(), 4);
    EXPECT_EQ(img->height(), 2);
    EXPECT_EQ(img->format(), PixelFormat::Argb32Premultiplied);
    EXPECT_EQ(img->pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(img->pixel(2, 0), 0xFFFF0000u);
    EXPECT_EQ(img->pixel(0, 1), 0xFF0000FFu);
    EXPECT_EQ(img->pixel(1, 1), 0u);
    const uint32_t grey = img->pixel(2, 1);  // 50 % grey at alpha 128, premultiplied
    EXPECT_EQ(grey >> 24, 128u);
    EXPECT_NEAR(static_cast<int>((grey >> 16) & 0xFF), 64, 1);

    const auto ring = DecodePng(ResourcePng(377));
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->width(), 24);
    EXPECT_EQ(ring->pixel(0, 0), 0u);
    EXPECT_EQ(ring->pixel(11, 2), 0xFFFF3232u);

    // Drawn with the GDI+ subset at half opacity over white.
    Image canvas(24, 24, PixelFormat::Rgb32);
    canvas.fill(0xFFFFFFFFu);
    auto dc = DC::ForImage(canvas);
    dc->GpDrawImage(*ring, 0, 0, 24, 24, 0.5f, Interpolation::NearestNeighbor);
    EXPECT_NEAR(static_cast<int>((canvas.pixel(11, 2) >> 8) & 0xFF), (0x32 + 255) / 2, 2);
    EXPECT_EQ(canvas.pixel(0, 0), 0xFFFFFFFFu);
}

TEST_F(Resources, MissingResourcesAndBadBytesGiveNothing) {
    EXPECT_TRUE(ResourcePng(312).empty());
    EXPECT_TRUE(ResourceNamed("no such image").empty());
    EXPECT_FALSE(DecodePng(ResourcePng(312)));
    const uint8_t junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
    EXPECT_FALSE(DecodePng(junk));
    // A PNG cut short does not decode either.
    const auto strip = ResourceNamed("strip");
    EXPECT_FALSE(DecodePng(strip.subspan(0, strip.size() / 2)));
}

TEST_F(Resources, ImagesRoundTripThroughPng) {
    Image img(3, 3, PixelFormat::Argb32Premultiplied);
    img.setPixel(1, 1, 0xFF123456u);
    img.setPixel(2, 2, 0x80400000u);
    const auto bytes = img.encodePng();
    ASSERT_TRUE(bytes);
    const auto back = DecodePng(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixel(1, 1), 0xFF123456u);
    EXPECT_EQ(back->pixel(0, 0), 0u);
    EXPECT_NEAR(static_cast<int>(back->pixel(2, 2) >> 24), 0x80, 1);
}
