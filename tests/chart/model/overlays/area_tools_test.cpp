// The area and annotation tools: which parts hit, the corner handles, the derived third anchors,
// marker sizes, default texts, the callout's pointer and the fill opacity.

#include "chart/model/overlays/annotation_tools.h"
#include "chart/model/overlays/area_tools.h"
#include "overlay_fixture.h"

namespace overlay_test {
namespace {

using namespace tillerbay;

// Builds area and annotation drawings from a tool code and bar/price anchors, then checks their
// hits, handles, derived anchors, texts and pixels. Hit and handle tests must lay a drawing out or
// render it first, because hitTest and pickHandle work on the pixels which that step leaves. Text,
// callout and label boxes depend on measured text, so those tests render a frame and read the box
// corners from pixelCache. Anchor completion, marker sizes and default texts are checked on bare
// shapes without a plot.
TEST(AreaToolsHits, OutlinesHitAndInsidesDoNot) {
  PlotFixture f;
  struct Case {
    const char* name;
    int32_t code;
    // Anchors are {bar, price}. On this plot x is 10 * bar and y is 300 - price, so {10, 200}
    // lands on pixel (100, 100).
    std::vector<std::pair<int, double>> anchors;
    PointF p;
    bool hit;
  };
  // The box of bars 10..20 and prices 100..200: pixels (100, 100) to (200, 200).
  const Case cases[] = {
      {"rectangle edge", 17, {{10, 200}, {20, 100}}, {150, 110}, true},
      {"rectangle middle", 17, {{10, 200}, {20, 100}}, {150, 150}, false},
      {"rectangle outside", 17, {{10, 200}, {20, 100}}, {150, 80}, false},
      {"horizontal band line", 21, {{10, 200}, {20, 100}}, {350, 195}, true},
      {"horizontal band middle", 21, {{10, 200}, {20, 100}}, {350, 150}, false},
      {"equal prices: one line", 21, {{10, 150}, {20, 150}}, {30, 152}, true},
      {"vertical band line", 22, {{10, 200}, {20, 100}}, {195, 20}, true},
      {"ellipse outline", 18, {{10, 200}, {20, 100}}, {150, 105}, true},
      {"ellipse centre", 18, {{10, 200}, {20, 100}}, {150, 150}, false},
      {"ellipse two pixels high", 18, {{10, 150}, {20, 151.5}}, {150, 149}, false},
      {"triangle edge", 19, {{10, 200}, {20, 100}, {10, 100}}, {105, 150}, true},
      {"triangle inside", 19, {{10, 200}, {20, 100}, {10, 100}}, {120, 180}, false},
      {"channel second line", 20, {{10, 200}, {20, 200}, {10, 100}}, {150, 205}, true},
      {"channel middle", 20, {{10, 200}, {20, 200}, {10, 100}}, {150, 150}, false},
      {"marker box grown by 4", 25, {{10, 150}}, {109, 154}, true},
      {"marker beyond", 25, {{10, 150}}, {110, 150}, false},
  };
  // Both bands are probed outside the box of their anchors, at x 350 and at y 20, since their
  // lines run across the plot. The flat ellipse has edges at y 150 and 148.5; a point between them
  // must miss although it is within a pixel of both.
  for (const Case& c : cases) {
    auto s = f.make(c.code, c.anchors);
    f.layOut(*s);
    EXPECT_EQ(s->hitTest(c.p), c.hit) << c.name;
  }
}

// Handles 0 and 1 are the anchors themselves. Handle 2 combines anchor 1's x with anchor 0's y,
// and handle 3 the reverse. The reach is under 14 pixels on each axis separately: (113.9, 113.9)
// takes corner (100, 100) though it is almost 20 pixels away diagonally, while (114, 100) takes
// none and leaves state 1, a move of the whole box.
TEST(AreaToolsHandles, BoxCornersNeedStrictReachAndBandsPickTheirLine) {
  PlotFixture f;
  auto box = f.make(17, {{10, 200}, {20, 100}});
  f.layOut(*box);
  const struct {
    PointF p;
    int32_t state, handle;
    PointF corner;
  } picks[] = {
      {{113.9f, 113.9f}, 2, 0, {100, 100}}, {{190, 190}, 2, 1, {200, 200}}, {{195, 105}, 2, 2, {200, 100}},
      {{105, 195}, 2, 3, {100, 200}},       {{114, 100}, 1, -1, {}},
  };
  // The same box serves each pick, so state and handle are reset first; otherwise a result left by
  // the previous pick could pass for this one.
  for (const auto& c : picks) {
    box->editState = 0;
    box->activeHandle = -1;
    box->pickHandle(c.p);
    EXPECT_EQ(box->editState, c.state) << c.p.x << "," << c.p.y;
    EXPECT_EQ(box->activeHandle, c.handle);
    if (c.state == 2) {
      EXPECT_EQ(box->activeHandlePixel, c.corner);
    }
  }
  EXPECT_TRUE(box->hasCornerHandles());
  auto band = f.make(21, {{10, 200}, {20, 100}});
  f.layOut(*band);
  EXPECT_FALSE(band->hasCornerHandles());
  // x 300 is far right of both anchors: a band compares only the distance to its lines, here 2
  // pixels from y 200. At y 150 both lines are 50 pixels away, so the band moves as a whole.
  band->pickHandle({300, 198});
  EXPECT_EQ(band->activeHandle, 1) << "the line of anchor 1 (price 100 at y 200)";
  band->pickHandle({300, 150});
  EXPECT_EQ(band->editState, 1);
}

// The derived anchor takes the first anchor's time and the second's price, which gives a
// right-angled triangle. completePoints runs again as the second anchor moves, so it has to
// overwrite the third entry instead of adding a fourth.
TEST(AreaToolsPlacement, TheThirdAnchorIsDerivedWhileTheSecondIsPlaced) {
  ZROverlayShapeTriangle triangle;
  triangle.pointsList = {{barTime(1), 100}, {barTime(5), 140}};
  triangle.completePoints();
  ASSERT_EQ(triangle.pointsList.size(), 3u);
  EXPECT_EQ(triangle.pointsList[2].x, barTime(1));
  EXPECT_EQ(triangle.pointsList[2].y, 140);
  triangle.pointsList[1] = {barTime(6), 150};
  triangle.completePoints();
  EXPECT_EQ(triangle.pointsList.size(), 3u) << "replaced, not appended";
  EXPECT_EQ(triangle.pointsList[2].y, 150);

  const struct {
    double y0, y1, third;
  } channels[] = {{100, 140, 60}, {200, 200, 198}, {100, 80, 120}};
  // The third price mirrors the second about the first, 2 * y0 - y1: 100 and 140 give 60, 100 and
  // 80 give 120. Equal prices would put the parallel on top of the line, so 200 and 200 give 200 *
  // 0.99 = 198.
  for (const auto& c : channels) {
    ZROverlayShapeChannel channel;
    channel.pointsList = {{barTime(1), c.y0}, {barTime(5), c.y1}};
    channel.completePoints();
    ASSERT_EQ(channel.pointsList.size(), 3u);
    EXPECT_EQ(channel.pointsList[2].x, barTime(1));
    EXPECT_DOUBLE_EQ(channel.pointsList[2].y, c.third) << "a flat line gets its parallel 1 % below";
  }
}

// The size is clamped to 6..30 before halving: 3 gives 6 / 2 = 3, and 100 gives 30 / 2 = 15.
TEST(AreaToolsAnnotations, MarkerSizesAreClampedAndEmptyTextsHaveTheirDefault) {
  const struct {
    int32_t size;
    float half;
  } sizes[] = {{3, 3}, {6, 3}, {10, 5}, {30, 15}, {100, 15}};
  for (const auto& c : sizes) {
    ZROverlayShapeMarker m;
    m.markerSize = c.size;
    EXPECT_EQ(m.halfSize(), c.half) << c.size;
  }
  ZROverlayShapeText text;
  EXPECT_EQ(text.shownText(), "文本");
  text.shapeText = "abc";
  EXPECT_EQ(text.shownText(), "abc");
  ZROverlayShapeCallout callout;
  EXPECT_EQ(callout.shownText(), "标注");
}

class AreaToolsDrawing : public DrawingTest {};

// Colours are stored with red in the low byte while rgbAt returns red in the high byte, so fill
// 0x0000FF reads back as 0xFF0000. Alpha is a percentage: 150 must look the same as 100, and 0
// leaves the black background.
TEST_F(AreaToolsDrawing, FillOpacityIsClampedAndZeroFillsNothing) {
  PlotFixture f;
  const struct {
    int32_t alpha;
    uint32_t centre;
  } cases[] = {{0, 0x000000}, {150, 0xFF0000}, {100, 0xFF0000}};
  for (const auto& c : cases) {
    auto box = f.make(17, {{10, 200}, {20, 100}});
    box->lineColor = 0;
    box->fillColor = 0x0000FF;  // red
    box->fillAlpha = c.alpha;
    const auto image = frame([&](D3DWindowContext* ctx) { box->render(ctx, kArea, f.plot.get()); });
    EXPECT_EQ(rgbAt(image, 150, 150), c.centre) << c.alpha;
  }
  auto half = f.make(19, {{10, 200}, {20, 100}, {10, 100}});
  half->lineColor = 0;
  half->fillColor = 0x0000FF;
  half->fillAlpha = 50;
  // At y 150 the triangle spans x 100 to 150, so (120, 150) is inside. Half of 255 over black is
  // about 128; the tolerance of 2 absorbs blending and rounding.
  const uint32_t red = rgbAt(frame([&](D3DWindowContext* ctx) { half->render(ctx, kArea, f.plot.get()); }), 120, 150) >> 16;
  EXPECT_NEAR(static_cast<int>(red), 128, 2);
}

// Anchor 0 is the target and anchor 1 places the box. The outside target is pixel (50, 50), above
// and to the left, so the pointer must light pixels in the two strips searched there. In the other
// case both anchors coincide and the strips must stay dark.
TEST_F(AreaToolsDrawing, ACalloutPointsOnlyAtATargetOutsideItsBox) {
  PlotFixture f;
  for (bool outside : {false, true}) {
    auto callout = f.make(29, {{outside ? 5 : 20, outside ? 250 : 150}, {20, 150}});
    const auto image = frame([&](D3DWindowContext* ctx) { callout->render(ctx, kArea, f.plot.get()); });
    const RectF box{callout->pixelCache[0].x, callout->pixelCache[0].y, callout->pixelCache[1].x + 1,
                    callout->pixelCache[1].y + 1};
    EXPECT_GT(box.right - box.left, 12) << "the text is measured";
    // Outside the box and its frame (a pixel wide around its edges).
    const int beside = litPixels(image, {0, 0, 400, box.top - 2}) + litPixels(image, {0, box.top - 2, box.left - 2, 400});
    EXPECT_EQ(beside > 0, outside);
    EXPECT_TRUE(callout->hitTest({box.left + 2, box.top + 2}));
  }
}

}  // namespace
}  // namespace overlay_test

namespace overlay_test {
namespace {

class AreaToolsAnnotationDrawing : public DrawingTest {};

TEST_F(AreaToolsAnnotationDrawing, TextBoxesAreTheMeasuredTextAndHitInsideBoundsIncluded) {
  PlotFixture f;
  auto text = f.make(5, {{10, 150}});  // "文本", centred on (100, 150)
  // The image is dropped; the render is needed because it measures the text and writes the box
  // corners to pixelCache.
  frame([&](D3DWindowContext* c) { text->render(c, kArea, f.plot.get()); });
  const PointF a = text->pixelCache[0], b = text->pixelCache[1];
  EXPECT_GT(b.x - a.x, 10);
  EXPECT_NEAR((a.x + b.x) / 2, 100, 0.5);
  EXPECT_NEAR((a.y + b.y) / 2, 150, 0.5);
  EXPECT_TRUE(text->hitTest(a));
  EXPECT_TRUE(text->hitTest(b));
  EXPECT_FALSE(text->hitTest({b.x + 0.5f, b.y}));
  text->textHAlign = 0;  // starts at the anchor
  text->textVAlign = 2;  // below it
  frame([&](D3DWindowContext* c) { text->render(c, kArea, f.plot.get()); });
  EXPECT_EQ(text->pixelCache[0], (PointF{100, 150}));

  // The label prints the anchored price: a longer price makes a wider box.
  auto label = f.make(30, {{10, 150}});
  frame([&](D3DWindowContext* c) { label->render(c, kArea, f.plot.get()); });
  const float narrow = label->pixelCache[1].x - label->pixelCache[0].x;
  EXPECT_EQ(label->pixelCache[0].x, 106) << "right of its pointer";
  // Price and tick change together so that the decimals are printed, and the box only widens after
  // another render. The anchor itself moves a mere quarter pixel.
  label->pointsList[0].y = 150.25;
  label->priceTick = 0.01;
  frame([&](D3DWindowContext* c) { label->render(c, kArea, f.plot.get()); });
  EXPECT_GT(label->pixelCache[1].x - label->pixelCache[0].x, narrow);
  EXPECT_TRUE(label->hitTest({label->pixelCache[0].x + 1, 150}));
}

}  // namespace
}  // namespace overlay_test
