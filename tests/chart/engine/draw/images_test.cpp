// The built-in named images and the icons by id: lookup by exact name with the decoded image kept
// once, the icon table's switch to the large variant, and drawing centred at an opacity.

#include <string>

#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/named_images.h"
#include "draw_test_support.h"

namespace {

using namespace kestrune_draw_test;
using namespace chart::engine;
namespace gfx = platform::gfx;

// Looks images up by name and by icon id, then draws icons and a plain white image into
// transparent bitmaps and judges the result by alpha. Lookups return pointers into caches, so a
// repeated call must give the same pointer, and a failed lookup gives null. An icon id and a
// wanted size are first mapped to the id of a small or large variant, which is then drawn centred
// in the target rectangle.
TEST_F(DrawResTest, DrawResNamedImagesDecodeOnceByExactName) {
  ASSERT_EQ(builtInImageNames().size(), static_cast<size_t>(kBuiltInImageCount));
  for (const char* name : builtInImageNames()) {
    const gfx::Image* img = getNamedImage(name);
    ASSERT_NE(img, nullptr) << name;
    EXPECT_EQ(img->width(), 24) << name;
  }
  const gfx::Image* pin = getNamedImage("pin");
  EXPECT_EQ(getNamedImage("pin"), pin) << "decoded once, the same pointer";
  // Taken after every valid name was loaded, so the miss below is the one thing that can make the
  // cache grow.
  const size_t before = namedImageCacheSize();
  EXPECT_EQ(getNamedImage("Pin"), nullptr) << "names are case-sensitive";
  EXPECT_EQ(namedImageCacheSize(), before + 1) << "the miss is cached as null";
  EXPECT_EQ(getNamedImage("Pin"), nullptr);
  EXPECT_EQ(namedImageCacheSize(), before + 1);
  EXPECT_TRUE(builtInImageBytes("PIN").empty());
}

TEST_F(DrawResTest, DrawResIconTableSwitchesToTheLargeVariant) {
  const struct {
    int id, size, expected;
  } cases[] = {{377, 24, 377}, {377, 25, 420}, {392, 16, 392}, {392, 20, 434}, {312, 96, 312}, {398, 48, 454}};
  // The small variant serves sizes up to and including its threshold: 377 stays at size 24 and
  // becomes 420 at 25. Id 312 is passed through unchanged, although no image exists for it.
  for (const auto& c : cases) EXPECT_EQ(mapIconId(c.id, c.size), c.expected) << c.id << "@" << c.size;
  for (const IconPair& p : iconTable()) {
    const gfx::Image* small = getCachedImage(p.smallId);
    const gfx::Image* large = getCachedImage(p.largeId);
    ASSERT_TRUE(small && large) << p.smallId;
    EXPECT_EQ(small->width(), p.threshold);
    EXPECT_EQ(large->width(), 96);
  }
  EXPECT_EQ(getCachedImage(312), nullptr);
  EXPECT_EQ(getCachedImage(312), nullptr) << "a missing id stays null";
}

// The largest alpha drawn into a cleared transparent image.
int maxAlpha(const gfx::Image& img) {
  int a = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) a = std::max(a, static_cast<int>(img.pixel(x, y) >> 24));
  return a;
}

TEST_F(DrawResTest, DrawResIconsDrawCentredAtTheirOpacity) {
  const struct {
    float opacity;
    int lo, hi;
  } cases[] = {{1.0f, 250, 255}, {0.9995f, 250, 255}, {0.5f, 110, 140}, {-1.0f, 0, 0}};
  // A new image for each opacity keeps earlier drawing out of the maximum. Half of 255 is about
  // 127, inside 110 to 140; 0.9995 must look fully opaque, and a negative opacity must draw
  // nothing.
  for (const auto& c : cases) {
    gfx::Image img(40, 40, gfx::PixelFormat::Argb32Premultiplied);
    auto dc = gfx::DC::ForImage(img);
    drawIconGdiplus(dc.get(), RECT{0, 0, 40, 40}, 377, 24, c.opacity);
    const int a = maxAlpha(img);
    EXPECT_GE(a, c.lo) << c.opacity;
    EXPECT_LE(a, c.hi) << c.opacity;
  }
  // A rectangle smaller than the icon: centred, overflowing equally on both sides.
  gfx::Image img(60, 60, gfx::PixelFormat::Argb32Premultiplied);
  auto dc = gfx::DC::ForImage(img);
  gfx::Image solid(8, 8, gfx::PixelFormat::Argb32Premultiplied);
  solid.fill(0xFFFFFFFF);
  // The 8 by 8 image is stretched to 20 by 20 around the centre (30,30), so it covers 20 up to but
  // not including 40: pixels 20 and 39 are opaque, 19 and 40 untouched.
  drawImageCentered(*dc, &solid, RECT{25, 25, 35, 35}, 20, 20, 1.0f);
  EXPECT_EQ(img.pixel(20, 20) >> 24, 255u);
  EXPECT_EQ(img.pixel(39, 39) >> 24, 255u);
  EXPECT_EQ(img.pixel(19, 19) >> 24, 0u);
  EXPECT_EQ(img.pixel(40, 40) >> 24, 0u);
}

}  // namespace
