// The GDI object caches, the text-extent cache (keys, least-recently-used eviction, identity of fonts,
// texts longer than a key) and the plain GDI helpers checked at the pixel.

#include <string>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "core/code_page.h"
#include "draw_test_support.h"
#include "platform/gfx/dc.h"
#include "platform/ui/input.h"

namespace {

using namespace kestrune_draw_test;
using namespace chart::engine;
namespace gfx = platform::gfx;

// Checks that cached pens, brushes and text extents are shared by key and agree with direct
// measuring, then draws into small in-memory images and reads the pixels back. The caches are
// reached through free functions, so the tests that count extent entries clear them first and then
// build on the state their own earlier lines left. Fonts come from a helper that varies the pixel
// height alone; its negative height asks for character height, not cell height. The last tests
// cover ray geometry and moving a rectangle to the cursor's monitor.
HFONT makeFont(int px) { return gfx::CreateFontW(-px, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"微软雅黑"); }

TEST_F(DrawResTest, DrawResPenAndBrushCachesHandOutOneObjectPerKey) {
  // The caches may already hold entries, so the pens are judged by growth: widths 1 and 2 of one
  // colour are two keys and may add at most two pens.
  const auto before = gdiObjectCacheSizes();
  EXPECT_EQ(getCachedPen(1, 0x3232FF).get(), getCachedPen(1, 0x3232FF).get());
  EXPECT_NE(getCachedPen(2, 0x3232FF).get(), getCachedPen(1, 0x3232FF).get());
  EXPECT_EQ(getCachedSolidBrush(0x123456).get(), getCachedSolidBrush(0x123456).get());
  // Equal handles would also come back if all colours shared one brush, so the colour stored in
  // the object is checked too.
  EXPECT_EQ(gfx::GdiCast<gfx::Brush>(getCachedSolidBrush(0x123456))->color, 0x123456u);
  EXPECT_LE(gdiObjectCacheSizes().pens, before.pens + 2);
  clearGdiObjectCaches();
  EXPECT_EQ(gdiObjectCacheSizes().pens, 0u);
  EXPECT_EQ(gdiObjectCacheSizes().brushes, 0u);
}

TEST_F(DrawResTest, DrawResTextExtentCacheEvictsTheLeastRecentlyUsed) {
  clearTextExtentCache();
  gfx::DC& dc = gfx::ScreenMeasuringDC();
  const HFONT font = makeFont(13);
  // Fills the cache exactly to capacity in the order t0, t1, t2 and so on, which leaves t0 as the
  // oldest entry until it is asked for again below.
  for (size_t i = 0; i < kTextExtentCacheEntries; ++i) getCachedTextExtent(&dc, ("t" + std::to_string(i)).c_str(), font);
  ASSERT_EQ(textExtentCacheSize(), kTextExtentCacheEntries);
  getCachedTextExtent(&dc, "t0", font);  // used again: now the most recent
  // The cache is full, so this insert has to push one entry out. With t0 refreshed, t1 is the
  // oldest.
  getCachedTextExtent(&dc, "new", font);
  EXPECT_EQ(textExtentCacheSize(), kTextExtentCacheEntries);
  EXPECT_TRUE(textExtentCached("t0", font));
  EXPECT_FALSE(textExtentCached("t1", font)) << "the least recently used entry went";
  EXPECT_TRUE(textExtentCached("t2", font));
  EXPECT_TRUE(textExtentCached("new", font));
  // Every survivor still answers what measuring answers.
  for (const char* t : {"t0", "t2", "t999", "new"})
    EXPECT_EQ(getCachedTextExtent(&dc, t, font), measureTextExtent(&dc, t, font)) << t;
}

TEST_F(DrawResTest, DrawResTextExtentKeysAndNeutralAnswers) {
  clearTextExtentCache();
  gfx::DC& dc = gfx::ScreenMeasuringDC();
  const HFONT small = makeFont(11), large = makeFont(22);
  // The extent functions take narrow strings in the ANSI code page, so the UTF-8 literal is
  // converted first.
  const std::string gbk = utf8ToAcpString("买入开仓 3手");
  EXPECT_EQ(getCachedTextExtent(nullptr, gbk.c_str(), small), gfx::SIZE{});
  EXPECT_EQ(getCachedTextExtent(&dc, "", small), gfx::SIZE{});
  EXPECT_EQ(getCachedTextExtent(&dc, nullptr, small), gfx::SIZE{});
  EXPECT_EQ(textExtentCacheSize(), 0u) << "neutral answers touch nothing";

  const gfx::SIZE a = getCachedTextExtent(&dc, gbk.c_str(), small), b = getCachedTextExtent(&dc, gbk.c_str(), large);
  EXPECT_GT(a.cx, 0);
  EXPECT_GT(b.cx, a.cx) << "the font is part of the key";
  EXPECT_EQ(textExtentCacheSize(), 2u);

  // A font that died and another made in its place get entries of their own.
  HFONT first = makeFont(12);
  getCachedTextExtent(&dc, "identity", first);
  // Kept as a plain number to compare with; the font behind it is gone after the reset.
  const void* address = first.get();
  first.reset();
  HFONT later;
  // Tries up to 64 times to get a font at the freed address. If the address does not come back,
  // the checks below still hold. Size 30 differs from 12, so an extent left over from the dead
  // font would not match the measured one.
  for (int i = 0; i < 64 && later.get() != address; ++i) later = makeFont(30);
  EXPECT_FALSE(textExtentCached("identity", later));
  EXPECT_EQ(getCachedTextExtent(&dc, "identity", later), measureTextExtent(&dc, "identity", later));

  // Texts longer than a key are measured whole, never answered for another text of the same start.
  const std::string head(kTextExtentKeyBytes, 'a');
  // Both texts share every byte a key can hold and differ only after it, so a key cut to that
  // length could not tell them apart.
  const std::string longer = head + "WWWWWWWWWW", other = head + "i";
  const size_t entries = textExtentCacheSize();
  EXPECT_EQ(getCachedTextExtent(&dc, longer.c_str(), small), measureTextExtent(&dc, longer.c_str(), small));
  EXPECT_LT(getCachedTextExtent(&dc, other.c_str(), small).cx, getCachedTextExtent(&dc, longer.c_str(), small).cx);
  // The unchanged count shows that neither long text was stored.
  EXPECT_EQ(textExtentCacheSize(), entries);
}

TEST_F(DrawResTest, DrawResGdiHelpersAtThePixel) {
  gfx::Image img(60, 40, gfx::PixelFormat::Rgb32);
  auto dc = gfx::DC::ForImage(img);
  // GDI colours carry red in the low byte while pixel() carries it in the high one: the pen's
  // 0x0000FF reads back as 0xFF0000. Green sits in the middle and reads the same both ways.
  const auto pen = getCachedPen(1, 0x0000FF), brush = getCachedSolidBrush(0x00FF00);
  drawRectFrameOrFill(dc.get(), RECT{2, 2, 10, 10}, false, 1.0, pen, brush);
  EXPECT_EQ(img.pixel(10, 10) & 0xFFFFFF, 0xFF0000u) << "the frame runs through right and bottom";
  EXPECT_EQ(img.pixel(6, 6) & 0xFFFFFF, 0u) << "a frame fills nothing";
  drawRectFrameOrFill(dc.get(), RECT{20, 2, 30, 10}, true, 0.5, pen, brush);
  const uint32_t half = img.pixel(25, 5);
  // Green 255 at half opacity over black gives about 127; the tolerance of 2 leaves room for
  // rounding.
  EXPECT_NEAR(static_cast<int>((half >> 8) & 0xFF), 127, 2) << "blended at half";
  fillRectAlpha(dc.get(), RECT{40, 2, 50, 10}, pen, brush, 1.0);
  EXPECT_EQ(img.pixel(45, 5) & 0xFFFFFF, 0x00FF00u);

  // align 2: the box and its frame, no text.
  img.fill(0xFF000000);
  const HFONT font = makeFont(12);
  drawFramedTextBox(dc.get(), RECT{0, 20, 60, 40}, "WWWW", font, pen, getCachedSolidBrush(0x000000), 0xFFFFFF, 12, 2, 2);
  int white = 0;
  // The scan stays one pixel inside the box, so the frame is not counted.
  for (int y = 21; y < 39; ++y)
    for (int x = 1; x < 59; ++x) white += (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_EQ(white, 0);
  EXPECT_EQ(img.pixel(0, 30) & 0xFFFFFF, 0xFF0000u);
  drawFramedTextBox(dc.get(), RECT{0, 20, 60, 40}, "WWWW", font, pen, getCachedSolidBrush(0x000000), 0xFFFFFF, 12, 2, 1);
  // The count goes on from the 0 checked above. Smoothed glyphs need not reach pure white, so a
  // blue value above 0x80 is enough; the red frame has no blue.
  for (int y = 21; y < 39; ++y)
    for (int x = 1; x < 59; ++x) white += (img.pixel(x, y) & 0xFF) > 0x80;
  EXPECT_GT(white, 0) << "align 1 writes the text";

  // The arrow head's tip at `to`; coinciding points draw nothing.
  img.fill(0xFF000000);
  gdiDrawArrowHead(dc.get(), POINT{0, 10}, POINT{30, 10}, pen, getCachedSolidBrush(0xFFFFFF));
  // Four pixels behind the tip, on the shaft's line, lies inside the head; three pixels beyond the
  // tip must stay black.
  EXPECT_EQ(img.pixel(26, 10) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(img.pixel(33, 10) & 0xFFFFFF, 0u);
  img.fill(0xFF000000);
  gdiDrawArrowHead(dc.get(), POINT{30, 10}, POINT{30, 10}, pen, getCachedSolidBrush(0xFFFFFF));
  for (int x = 20; x < 35; ++x) EXPECT_EQ(img.pixel(x, 10) & 0xFFFFFF, 0u);
}

// The second point gives the direction, not the end of the ray. From (50,25) towards (60,30) the
// ray falls 1 for every 2 to the right, so after 50 to the right it is 25 lower and meets both
// edges at (100,50). A start outside must give the far edge, x = 100, not the entry at x = 0.
TEST_F(DrawResTest, DrawResRayExitPoints) {
  const gfx::RectF r{0, 0, 100, 50};
  const struct {
    gfx::PointF p0, p1, expected;
  } cases[] = {
      {{50, 25}, {60, 25}, {100, 25}},  // from the centre to the right
      {{50, 25}, {50, 25}, {50, 0}},    // no direction: straight up
      {{50, 25}, {40, 25}, {0, 25}},    // to the left
      {{50, 25}, {50, 30}, {50, 50}},   // down
      {{50, 25}, {60, 30}, {100, 50}},  // through the corner
      {{-50, 25}, {-40, 25}, {100, 25}},  // from outside, through the rectangle
  };
  for (const auto& c : cases) {
    const gfx::PointF got = rayExitPointOnRect(r, c.p0, c.p1);
    EXPECT_FLOAT_EQ(got.x, c.expected.x) << c.p1.x << "," << c.p1.y;
    EXPECT_FLOAT_EQ(got.y, c.expected.y) << c.p1.x << "," << c.p1.y;
  }
  // A slanted ray that misses the rectangle gives its start back.
  const gfx::PointF miss = rayExitPointOnRect(r, gfx::PointF{200, 200}, gfx::PointF{210, 220});
  EXPECT_FLOAT_EQ(miss.x, 200);
}

TEST_F(DrawResTest, DrawResRectFollowsTheCursorToItsMonitor) {
  auto& w = top(RECT{100, 100, 200, 200});
  uit::MouseMove(POINT{150, 150}, w.hwnd());
  RECT r{1200, 100, 1260, 200};
  EXPECT_FALSE(moveRectToCursorMonitor(r)) << "already on the cursor's monitor";
  EXPECT_EQ(r, (RECT{1200, 100, 1260, 200}));
  RECT far{2500, 700, 2600, 850};  // on the second screen, partly below it
  EXPECT_TRUE(moveRectToCursorMonitor(far));
  // The limit is the work area, not the whole monitor. The 100 by 150 size must survive the move,
  // so the rectangle is shifted and not clipped.
  const RECT work = getMonitorWorkArea(POINT{150, 150});
  EXPECT_EQ(far.right - far.left, 100);
  EXPECT_EQ(far.bottom - far.top, 150);
  EXPECT_LE(far.right, work.right);
  EXPECT_LE(far.bottom, work.bottom);
  EXPECT_GE(far.left, work.left);
}

}  // namespace
