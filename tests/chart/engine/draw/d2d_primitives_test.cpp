// The Direct2D primitives against a recording of the batches they feed (what goes into the line batch
// and the glyph atlas, what is drawn at once), the measurement and layout caches, and scenes drawn
// without batching against kept reference pictures.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_window_context.h"
#include "gfx_test_support.h"
#include "platform/gfx/factory.h"
#include "platform/ui/testing.h"

namespace {

using namespace chart::engine;
using tillerbay::D3DWindowContext;
namespace gfx = platform::gfx;

// Each test starts inside an open frame with the Direct2D pass running, so it can call the
// primitives at once and read the result from img_. What a primitive does then shows in three
// places: rectangles and lines in the batch, sprites in the atlas, and pixels in the picture for
// whatever was drawn directly.
class DrawResD2d : public ::testing::Test {
 protected:
  // The window layer's offscreen start, as the other tests of this program make it.
  static void SetUpTestSuite() { platform::ui::testing::StartOffscreen(); }
  // The order matters: the global context must exist before the window context that points at it,
  // and the picture must have its size before the frame, the pass and BeginDraw are opened on it.
  // A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(global_.create());
    ctx_ = std::make_unique<D3DWindowContext>(&global_, nullptr);
    ASSERT_TRUE(ctx_->initDxgi(1.0f));
    // Width and height travel in one value, width in the low 16 bits and height in the high 16, so
    // 240 and 160 become 10485760 + 240 = 10486000.
    ctx_->onSize(0, 240u | (160u << 16), 1.0);
    ASSERT_TRUE(ctx_->glyphAtlas.ready);
    ctx_->beginFrame(gfx::RECT{0, 0, 240, 160});
    ctx_->beginDirect2DPass();
    ctx_->d2dContext->BeginDraw();
    img_ = &ctx_->swapChain->Color().image();
  }
  // Closes what SetUp opened, innermost first. The layout cache lives outside the window context
  // and is keyed by format identity, so it is emptied here to keep layouts from reaching the next
  // test.
  void TearDown() override {
    ctx_->d2dContext->EndDraw();
    ctx_->endFrame(0);
    ctx_->releaseResources();
    clearTextLayoutCache();
  }
  // The primitives find the batch and the atlas through these two pointers. With null they draw
  // straight into the picture, which is what the pixel tests need; the batch and atlas objects
  // themselves stay in the context and keep their contents.
  void batching(bool on) {
    ctx_->activeLineBatch = on ? &ctx_->lineBatch : nullptr;
    ctx_->activeGlyphAtlas = on ? &ctx_->glyphAtlas : nullptr;
  }
  tillerbay::LineBatch& batch() { return ctx_->lineBatch; }
  tillerbay::GlyphAtlas& atlas() { return ctx_->glyphAtlas; }
  // The alpha byte is masked off because the cleared picture is opaque black, 0xFF000000.
  // Something drawn in pure black therefore counts as nothing drawn.
  bool anyLit() const {
    for (int y = 0; y < img_->height(); ++y)
      for (int x = 0; x < img_->width(); ++x)
        if ((img_->pixel(x, y) & 0xFFFFFF) != 0) return true;
    return false;
  }
  // Wipes the picture alone; what is waiting in the batch or the atlas stays there.
  void clear() { img_->fill(0xFF000000); }
  // The width of an ASCII run in the atlas.
  float atlasWidth(const char* text, int font) {
    // The glyph table starts at the space, code 32, so '3' (51) is entry 19. Characters below 32
    // or outside ASCII must not be passed, as they would index outside the intended range.
    float w = 0;
    for (const char* c = text; *c; ++c) w += atlas().asciiGlyphs[font][*c - 32].advance;
    return w;
  }

  // Declared before ctx_, which is given its address: members are destroyed in reverse order, so
  // the window context goes first.
  tillerbay::D3DGlobalContext global_;
  std::unique_ptr<D3DWindowContext> ctx_;
  // Borrowed from the swap chain that ctx_ holds, not owned here.
  gfx::Image* img_ = nullptr;
};

// Each row draws one thing with batching on and states where it must end up. Non-zero counts mean
// it was queued, lit means it was drawn at once, and all zeros with lit false mean the call did
// nothing.
TEST_F(DrawResD2d, DrawResLinesAndRectsGoToTheBatchWhenTheyMay) {
  batching(true);
  const float dash[2] = {3, 2};
  // A plain style without dashes. For a single line its mere presence forces direct drawing, while
  // the polyline row passes the same style and still reaches the batch; there it is the dash array
  // that rules batching out.
  auto style = gfx::Factory::instance().CreateStrokeStyle(gfx::StrokeStyleProperties{}, nullptr, 0);
  const struct {
    const char* what;
    std::function<void()> draw;
    // A filled rectangle with a one-pixel frame counts 5: one for the fill and four for the edges.
    // The frame of width 2 is not split up this way and is drawn directly.
    size_t rects, slanted, polylines;
    bool lit;
  } cases[] = {
      {"colour 0", [&] { d2dDrawLine(ctx_.get(), {0, 5}, {50, 5}, 0, 1, 1, nullptr); }, 0, 0, 0, false},
      {"width 0", [&] { d2dDrawLine(ctx_.get(), {0, 5}, {50, 5}, 0xFFFFFF, 0, 1, nullptr); }, 0, 0, 0, false},
      {"opaque horizontal", [&] { d2dDrawLine(ctx_.get(), {0, 5}, {50, 5}, 0xFFFFFF, 1, 1, nullptr); }, 1, 0, 0, false},
      {"opaque slanted", [&] { d2dDrawLine(ctx_.get(), {0, 0}, {10, 10}, 0xFFFFFF, 1, 1, nullptr); }, 0, 1, 0, false},
      {"half opacity", [&] { d2dDrawLine(ctx_.get(), {0, 5}, {50, 5}, 0xFFFFFF, 1, 0.5f, nullptr); }, 0, 0, 0, true},
      {"styled", [&] { d2dDrawLine(ctx_.get(), {0, 5}, {50, 5}, 0xFFFFFF, 1, 1, style.get()); }, 0, 0, 0, true},
      {"frame of 2", [&] { d2dDrawRect(ctx_.get(), {10, 10, 40, 40}, 2, false, 1, 0xFFFFFF, 0); }, 0, 0, 0, true},
      {"fill, frame colour 0", [&] { d2dDrawRect(ctx_.get(), {10, 10, 40, 40}, 1, true, 1, 0, 0x00FF00); }, 1, 0, 0, false},
      {"fill and frame", [&] { d2dDrawRect(ctx_.get(), {10, 10, 40, 40}, 1, true, 1, 0xFFFFFF, 0x00FF00); }, 5, 0, 0, false},
      {"no fill, frame colour 0", [&] { d2dDrawRect(ctx_.get(), {10, 10, 40, 40}, 2, false, 0.5f, 0, 0xFF); }, 0, 0, 0, false},
      {"polyline", [&] {
         const PointF p[3] = {{0, 0}, {20, 30}, {40, 0}};
         d2dDrawPolyline(ctx_.get(), p, 3, 0xFFFFFF, 1, 1, nullptr, 0, style.get());
       }, 0, 0, 1, false},
      {"dashed polyline", [&] {
         const PointF p[3] = {{0, 0}, {20, 30}, {40, 0}};
         d2dDrawPolyline(ctx_.get(), p, 3, 0xFFFFFF, 1, 1, dash, 2, nullptr);
       }, 0, 0, 0, true},
      {"multicolour polyline", [&] {
         const PointF p[3] = {{0, 0}, {20, 30}, {40, 0}};
         // Colours are COLORREF, with red in the lowest byte: 0x3232FF is red 255, green 50, blue
         // 50. Three points give two segments, hence two colours.
         const COLORREF c[2] = {0x3232FF, 0x35AC35};
         d2dDrawMultiColorPolyline(ctx_.get(), p, c, 3, 2, 1);
       }, 0, 0, 0, true},
      {"rounded rectangle", [&] { d2dDrawRoundedRect(ctx_.get(), {10, 10, 40, 40}, 4, 1, true, 1, 0xFFFFFF, 0xFF); }, 0, 0, 0, true},
      {"ellipse", [&] { d2dDrawEllipse(ctx_.get(), {10, 10, 40, 30}, 1, true, 1, 0xFFFFFF, 0xFF, nullptr); }, 0, 0, 0, true},
      {"polygon", [&] {
         const PointF p[3] = {{0, 0}, {20, 30}, {40, 0}};
         d2dFillPolygon(ctx_.get(), p, 3, 0xFF, 1);
       }, 0, 0, 0, true},
      {"two-point polygon", [&] {
         // Two corners enclose no area, so the call must leave both batch and picture untouched.
         const PointF p[2] = {{0, 0}, {20, 30}};
         d2dFillPolygon(ctx_.get(), p, 2, 0xFF, 1);
       }, 0, 0, 0, false},
      {"document glyph", [&] { d2dDrawDocumentGlyph(ctx_.get(), 50, 50, 10, 0xFFFFFF, 1); }, 7, 0, 0, false},
      {"pie of radius 0", [&] { d2dDrawPieSlice(ctx_.get(), {50, 50}, 0, 1, 0xFFFFFF, 0xFF, true, 1, 0, 90); }, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    // Both the batch and the picture are emptied first, so the counts and lit pixels belong to
    // this row and not to the one before.
    batch().release();
    clear();
    c.draw();
    EXPECT_EQ(batch().rectCount, c.rects) << c.what;
    EXPECT_EQ(batch().slantedLines.size(), c.slanted) << c.what;
    EXPECT_EQ(batch().polylines.size(), c.polylines) << c.what;
    EXPECT_EQ(anyLit(), c.lit) << c.what;
  }
  // The frame's four edges lie inside the rectangle.
  batch().release();
  d2dDrawRect(ctx_.get(), {10, 10, 40, 40}, 1, false, 1, 0xFFFFFF, 0);
  ASSERT_EQ(batch().rectCount, 4u);
  // With an edge width of 1 the bottom edge starts at 40 - 1 = 39, and so does the right edge;
  // neither spills past 40.
  EXPECT_FLOAT_EQ(batch().rects[1].top, 39);
  EXPECT_FLOAT_EQ(batch().rects[3].left, 39);
  // Flushed, the batch draws and empties.
  batch().flush(ctx_.get());
  EXPECT_TRUE(batch().rectCount == 0);
  // Column 10 is the left edge and row 25 lies midway between the corners, so this pixel is
  // covered by the frame alone.
  EXPECT_EQ(img_->pixel(10, 25) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(DrawResD2d, DrawResNothingIsDrawnOutsideThePass) {
  batching(true);
  // BeginDraw is still in force and batching is on, so the flag by itself has to stop the calls.
  ctx_->d2dPassActive = false;
  d2dDrawLine(ctx_.get(), {0, 5}, {50, 5}, 0xFFFFFF, 1, 1, nullptr);
  // Half opacity keeps this rectangle out of the batch, so it tests the direct path, where the
  // line above tests the queued one.
  d2dDrawRect(ctx_.get(), {10, 10, 40, 40}, 1, true, 0.5f, 0xFFFFFF, 0xFF);
  d2dDrawTextAt(ctx_.get(), "abc", {10, 10}, 0xFFFFFF, ctx_->bodyFormat.get(), 1, 1, 0);
  d2dDrawPieSlice(ctx_.get(), {50, 50}, 20, 1, 0xFFFFFF, 0xFF, true, 1, 0, 90);
  EXPECT_TRUE(batch().rectCount == 0);
  EXPECT_TRUE(atlas().sprites.empty());
  EXPECT_FALSE(anyLit());
  d2dDrawLine(nullptr, {0, 5}, {50, 5}, 0xFFFFFF, 1, 1, nullptr);  // no context: nothing, no crash
  // Put back so that TearDown closes the pass in the state SetUp left it.
  ctx_->d2dPassActive = true;
}

// Sprites pile up through the whole test, so the expected sizes are running totals: 6 for the
// number, 7 with the added character, 12 with the five letters of the label.
TEST_F(DrawResD2d, DrawResTextTakesTheAtlasWhenItCan) {
  batching(true);
  auto& sprites = atlas().sprites;
  // The alignment -1 puts the right edge at x, and 0 centres the row on y.
  d2dDrawTextAt(ctx_.get(), "3856.2", {100, 50}, 0xFFFFFF, ctx_->bodyFormat.get(), -1, 0, 0);
  ASSERT_EQ(sprites.size(), 6u);
  const float width = atlasWidth("3856.2", 1);
  const auto& first = atlas().asciiGlyphs[1]['3' - 32];
  // Glyphs land on whole pixels: the offset is added first and the sum then rounded, so 61.3 gives
  // 61 and 61.6 gives 62.
  EXPECT_NEAR(sprites[0].dest.left, std::floor(100 - width + first.offsetX + 0.5f), 0.01) << "right edge at the anchor";
  EXPECT_NEAR(sprites[0].dest.top, std::floor(50 - atlas().rowHeight[1] / 2 + first.offsetY + 0.5f), 0.01);
  EXPECT_FALSE(anyLit()) << "drawn when the element is flushed";

  // Rotated text never takes the atlas; it is drawn at once about its anchor.
  d2dDrawTextAt(ctx_.get(), "rotated", {120, 20}, 0xFFFFFF, ctx_->bodyFormat.get(), 1, 1, 90);
  EXPECT_EQ(sprites.size(), 6u);
  int below = 0;
  // The strip covers the 20 columns left of the anchor at x 120, starting just below it. The
  // threshold 0x40 leaves out the faint rims of smoothed glyphs.
  for (int y = 25; y < 80; ++y)
    for (int x = 100; x < 120; ++x) below += (img_->pixel(x, y) & 0xFF) > 0x40;
  EXPECT_GT(below, 20) << "turned clockwise: it runs down from the anchor, left of it";

  // A character the atlas lacks: drawn through a layout this frame, from the atlas once it is in.
  d2dDrawTextAt(ctx_.get(), "涨", {10, 100}, 0xFFFFFF, ctx_->bodyFormat.get(), 1, 1, 0);
  d2dDrawTextAt(ctx_.get(), "涨", {10, 120}, 0xFFFFFF, ctx_->bodyFormat.get(), 1, 1, 0);
  EXPECT_EQ(sprites.size(), 6u);
  EXPECT_EQ(atlas().pending.size(), 1u) << "queued once";
  // Moves the queued character into the atlas, after which the same call yields a sprite instead
  // of a layout.
  tillerbay::flushPending(&atlas(), ctx_.get());
  d2dDrawTextAt(ctx_.get(), "涨", {10, 100}, 0xFFFFFF, ctx_->bodyFormat.get(), 1, 1, 0);
  EXPECT_EQ(sprites.size(), 7u);

  // Other formats always go through layouts; the background box joins the batch with its text.
  auto other = gfx::Factory::instance().CreateTextFormat(u"Arial", 400, gfx::FontStyle::Normal, 15);
  d2dDrawTextAt(ctx_.get(), "x", {10, 10}, 0xFFFFFF, other.get(), 1, 1, 0);
  EXPECT_EQ(sprites.size(), 7u);
  // Empties the rectangles but not the sprites, so the one counted below is the label's box.
  batch().release();
  d2dDrawTextWithBackground(ctx_.get(), "label", {50, 50}, 0xFFFFFF, 0x333333, ctx_->smallFormat.get(), 1, true);
  EXPECT_EQ(batch().rectCount, 1u);
  EXPECT_FLOAT_EQ(batch().rects[0].top, 50);
  EXPECT_EQ(sprites.size(), 12u);

  // Sizes are limited at both ends: 4 gives the very same format object as 8, and 40 the same as
  // 32. Equal pointers also show that formats are kept between calls.
  const TextFormat* small = getItalicSerifTextFormat(ctx_.get(), 4);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small, getItalicSerifTextFormat(ctx_.get(), 8));
  EXPECT_EQ(getItalicSerifTextFormat(ctx_.get(), 40), getItalicSerifTextFormat(ctx_.get(), 32));
  EXPECT_EQ(small->GetFontStyle(), gfx::FontStyle::Italic);
  EXPECT_EQ(small->font().actualFamily(), u"DejaVu Serif") << "the serif face of the aliases";
  EXPECT_EQ(getItalicSerifTextFormat(nullptr, 12), nullptr);
}

TEST_F(DrawResD2d, DrawResSignedNumbersColourEachNumberWord) {
  // A sign colours a word when the rest is a number: plus gives red, minus green, and ".5" needs
  // no leading digit. Zero, a lone sign, a second decimal point or a trailing letter leaves the
  // caller's colour.
  const struct {
    const char* word;
    COLORREF expected;
  } cases[] = {{"+1.5", 0x3232FF}, {"-0.2", 0x35AC35}, {"0", 0xABCDEF}, {"abc", 0xABCDEF}, {"1.2.3", 0xABCDEF},
               {"-", 0xABCDEF},    {"+.5", 0x3232FF},  {"12a", 0xABCDEF}};
  for (const auto& c : cases) EXPECT_EQ(signedWordColour(c.word, std::strlen(c.word), 0xABCDEF), c.expected) << c.word;

  batching(true);
  const double anchor[2] = {200, 10};
  const char* text = "+1.5 -0.2 0 abc 1.2.3";
  d2dDrawSignedNumbersText(ctx_.get(), text, anchor, 0xABCDEF, ctx_->bodyFormat.get(), -1);
  const auto& sprites = atlas().sprites;
  ASSERT_EQ(sprites.size(), 17u) << "one sprite per character that is not a space";
  // Positions count sprites, not characters, since the four spaces produce none. The word "0" is
  // at character 10 of the text but is sprite 8.
  const struct {
    size_t first, count;
    COLORREF colour;
  } words[] = {{0, 4, 0x3232FF}, {4, 4, 0x35AC35}, {8, 1, 0xABCDEF}, {9, 3, 0xABCDEF}, {12, 5, 0xABCDEF}};
  for (const auto& w : words)
    for (size_t i = w.first; i < w.first + w.count; ++i)
      EXPECT_EQ(sprites[i].colour, gfx::ColorFromRef(w.colour)) << i;
  const auto& plus = atlas().asciiGlyphs[1]['+' - 32];
  // The width includes the spaces, so the text is aligned as one run rather than word by word.
  EXPECT_NEAR(sprites[0].dest.left, std::floor(200 - atlasWidth(text, 1) + plus.offsetX + 0.5f), 0.01)
      << "right-aligned at the anchor";
}

TEST_F(DrawResD2d, DrawResMeasurementAndLayoutCaches) {
  // The measurement cache is shared by the whole program and TearDown does not empty it, so the
  // entry counts below need a clean start.
  clearMeasureCache();
  // Two separate objects with equal properties, and a third that differs in weight alone, to tell
  // a key made of properties from one made of addresses.
  auto a = gfx::Factory::instance().CreateTextFormat(u"Microsoft YaHei", 400, gfx::FontStyle::Normal, 13);
  auto b = gfx::Factory::instance().CreateTextFormat(u"Microsoft YaHei", 400, gfx::FontStyle::Normal, 13);
  auto bold = gfx::Factory::instance().CreateTextFormat(u"Microsoft YaHei", 700, gfx::FontStyle::Normal, 13);
  // A missing context or an empty text gives a zero size and must not leave an entry behind.
  EXPECT_EQ(measureTextCached(nullptr, a.get(), "x"), gfx::SIZE{});
  EXPECT_EQ(measureTextCached(ctx_.get(), a.get(), ""), gfx::SIZE{});
  EXPECT_EQ(measureCacheSize(), 0u);
  const gfx::SIZE s = measureTextCached(ctx_.get(), a.get(), "卖出平仓 12");
  EXPECT_GT(s.cx, 0);
  EXPECT_EQ(measureTextCached(ctx_.get(), b.get(), "卖出平仓 12"), s);
  EXPECT_EQ(measureCacheSize(), 1u) << "formats alike share an entry";
  EXPECT_GT(measureTextCached(ctx_.get(), bold.get(), "卖出平仓 12").cx, 0);
  EXPECT_EQ(measureCacheSize(), 2u) << "the weight is part of the key";
  EXPECT_EQ(measureTextCached(ctx_.get(), a.get(), "trail   ").cx, measureText(ctx_.get(), a.get(), "trail").cx)
      << "trailing white space is not measured";
  // A text of 300 bytes is measured correctly but not kept, which is why the count stays at 3: the
  // order text in two weights and the one with trailing spaces.
  const std::string longer(300, 'm');
  EXPECT_EQ(measureTextCached(ctx_.get(), a.get(), longer.c_str()), measureText(ctx_.get(), a.get(), longer.c_str()));
  EXPECT_EQ(measureCacheSize(), 3u) << "only the trailing-space text was added";

  // Unlike measurements, layouts are told apart by the format object itself, so a and b get
  // different ones. The returned pointers belong to the cache and must not be used after it is
  // cleared.
  const gfx::TextLayout* layout = getCachedTextLayout(ctx_.get(), "abc", a.get(), 1000, 100);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(getCachedTextLayout(ctx_.get(), "abc", a.get(), 1000, 100), layout);
  EXPECT_NE(getCachedTextLayout(ctx_.get(), "abc", b.get(), 1000, 100), layout) << "formats by identity";
  // Texts longer than 127 bytes are keyed whole: one never gets the layout of another.
  const std::string head(140, 'a');
  // The two texts agree in their first 140 bytes and differ in the last. A key cut at 127 bytes
  // would make them equal and return the first layout for both.
  const gfx::TextLayout* one = getCachedTextLayout(ctx_.get(), (head + "x").c_str(), a.get(), 1000, 100);
  const gfx::TextLayout* two = getCachedTextLayout(ctx_.get(), (head + "y").c_str(), a.get(), 1000, 100);
  EXPECT_NE(one, two);
  EXPECT_EQ(getCachedTextLayout(nullptr, "abc", a.get(), 1000, 100), nullptr);
  clearTextLayoutCache();
  EXPECT_EQ(textLayoutCacheSize(), 0u);
}

// Polygons are kept between draws by their corners: one differing only in its last corner is its own,
// and a polygon of more corners than are kept is still drawn.
TEST_F(DrawResD2d, DrawResKeptPolygonsAreTheirCornersOnly) {
  batching(false);
  // The triangles share two corners. Point (35, 30) is outside the lower one, as 35 + 30 exceeds
  // 40, but inside the upper, where y is less than x; (5, 30) is the reverse.
  const gfx::PointF lower[3] = {{0, 0}, {40, 0}, {0, 40}}, upper[3] = {{0, 0}, {40, 0}, {40, 40}};
  // The first round builds both polygons and the second draws them again, so a mix-up among kept
  // shapes would show as colour at the wrong point.
  for (int round = 0; round < 2; ++round) {
    clear();
    d2dFillPolygon(ctx_.get(), lower, 3, 0x0000FF, 1);
    // The picture stores red in the high colour byte, so the COLORREF 0x0000FF reads back as
    // 0xFF0000.
    EXPECT_EQ(img_->pixel(5, 5) & 0xFFFFFF, 0xFF0000u) << round;
    EXPECT_EQ(img_->pixel(35, 30) & 0xFFFFFF, 0u) << round;
    clear();
    d2dFillPolygon(ctx_.get(), upper, 3, 0x00FF00, 1);
    EXPECT_EQ(img_->pixel(35, 30) & 0xFFFFFF, 0x00FF00u) << round;
    EXPECT_EQ(img_->pixel(5, 30) & 0xFFFFFF, 0u) << round;
  }
  gfx::PointF ring[12];
  for (int i = 0; i < 12; ++i) {
    // Steps of 30 degrees put twelve corners on a circle of radius 30 about (120, 80), the point
    // checked below.
    const float a = static_cast<float>(i) * 3.14159265f / 6;
    ring[i] = {120 + 30 * std::cos(a), 80 + 30 * std::sin(a)};
  }
  clear();
  d2dFillPolygon(ctx_.get(), ring, 12, 0xFFFFFF, 1);
  EXPECT_EQ(img_->pixel(120, 80) & 0xFFFFFF, 0xFFFFFFu);
}

// A label's background is the size the measurement gives its text, also when the size comes from the
// kept layout it is drawn with.
TEST_F(DrawResD2d, DrawResLabelBackgroundsAreTheMeasuredSize) {
  batching(false);
  const gfx::TextFormat* format = ctx_->bodyFormat.get();
  for (const char* text : {"卖出平仓 12", "持仓 2 340.00", "88"}) {
    clear();
    d2dDrawTextWithBackground(ctx_.get(), text, {20, 30}, 0xFFFFFF, 0x0000FF, format, 1, true);
    // Starting values outside the picture on the far side, so the first lit pixel sets all four
    // bounds.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    for (int y = 0; y < img_->height(); ++y)
      for (int x = 0; x < img_->width(); ++x)
        if ((img_->pixel(x, y) & 0xFFFFFF) != 0) left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    const gfx::SIZE size = measureText(ctx_.get(), format, text);
    // Both bounds are lit pixels, hence the 1: columns 20 to 69 are 50 wide. The background is not
    // black, so the box itself is what gets measured.
    EXPECT_EQ(right - left + 1, size.cx) << text;
    EXPECT_EQ(bottom - top + 1, size.cy) << text;
  }
}

// Without batching each call reaches the picture directly and in order, so one reference picture
// can cover them all.
TEST_F(DrawResD2d, DrawResPiesDashesSignedNumbersAndIconsMatchTheirReference) {
  batching(false);
  d2dDrawPieSlice(ctx_.get(), {30, 30}, 24, 1, 0xFFFFFF, 0x3232FF, true, 1, 350, 10);   // 20 degrees through 0
  d2dDrawPieSlice(ctx_.get(), {90, 30}, 24, 1, 0xFFFFFF, 0x35AC35, true, 0.6f, 0, 270);  // three quarters
  // A sweep of 360 must stay a full circle; reduced modulo 360 it would become 0 and vanish.
  d2dDrawPieSlice(ctx_.get(), {150, 30}, 24, 2, 0x00A5FF, 0, false, 1, 0, 360);           // a whole circle
  const PointF wave[5] = {{10, 90}, {50, 70}, {90, 100}, {130, 70}, {170, 90}};
  const float dashes[2] = {4, 2};
  d2dDrawPolyline(ctx_.get(), wave, 5, 0x00FFFF, 2, 1, dashes, 2, nullptr);
  const double anchor[2] = {10, 115};
  d2dDrawSignedNumbersText(ctx_.get(), "+12.5 -3 0 abc", anchor, 0xFFFFFF, ctx_->bodyFormat.get(), 1);
  d2dDrawIcon(ctx_.get(), gfx::RECT{180, 100, 230, 150}, 377, 25, 0.5f);  // the large variant at half opacity
  d2dFillPointedTag(ctx_.get(), {180, 60}, {236, 80}, 8, 0xD47800);
  d2dDrawLabelBox(ctx_.get(), RectF{190, 5, 236, 25}, "12", ctx_->smallFormat.get(), 0xFFFFFF, 0x202020, 0xFFFFFF);
  ctx_->d2dContext->EndDraw();
  int iconPixels = 0, brightest = 0;
  for (int y = 100; y < 150; ++y)
    for (int x = 180; x < 230; ++x) {
      // Green alone serves as the brightness. White at half opacity over black comes to about 128,
      // so the limit of 160 leaves some room yet catches an icon drawn at full strength.
      const int g = static_cast<int>((img_->pixel(x, y) >> 8) & 0xFF);
      iconPixels += g > 0;
      brightest = std::max(brightest, g);
    }
  EXPECT_GT(iconPixels, 50) << "the icon is drawn";
  EXPECT_LT(brightest, 160) << "at half opacity over black";
  expectMatchesReference(*img_, "d2d_primitives_scene", 40, 200);
  // Reopened so that the EndDraw in TearDown has its matching BeginDraw.
  ctx_->d2dContext->BeginDraw();
}

}  // namespace
