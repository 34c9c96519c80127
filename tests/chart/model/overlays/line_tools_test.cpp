// The line tools on the fixture's plot: hits and handles, where lines start and what they draw when
// their colour is 0 or their anchors share a bar, the angle label and the brush's stroke.

#include "chart/model/overlays/line_tools.h"

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/model/overlays/overlay_shape_list.h"
#include "overlay_fixture.h"

namespace overlay_test {
namespace {

using namespace tillerbay;

TEST(LineToolsRayLine, HitsFollowTheExtensionsAndHandlesNeedStrictReach) {
  PlotFixture f;
  // From bar 5 to bar 25 at price 100: pixels (50, 200) to (250, 200).
  struct Case {
    int32_t code;
    PointF p;
    bool hit;
  } cases[] = {
      {2, {150, 213.9f}, true}, {2, {150, 214.1f}, false}, {2, {40, 200}, false}, {2, {260, 200}, false},
      {1, {40, 200}, true},     {1, {390, 200}, true},     {4, {40, 200}, false}, {4, {390, 200}, true},
      {3, {50, 200}, false},  // exactly on the end: the foot must lie strictly inside
  };
  for (const Case& c : cases) {
    auto line = f.make(c.code, {{5, 100}, {25, 100}});
    f.layOut(*line);
    EXPECT_EQ(line->hitTest(c.p), c.hit) << "code " << c.code << " at " << c.p.x << "," << c.p.y;
    // The drawing list, which turns away points outside the box the render left, answers the same.
    OverlayShapeList list;
    list.shapes.push_back(std::move(line));
    EXPECT_EQ(list.hitTestOverlays(c.p.x, c.p.y, kArea), c.hit ? 0 : -1) << "code " << c.code << " in the list";
  }
  // A sloped line extended both ways is taken by the list far beyond its anchors, up to its reach.
  OverlayShapeList sloped;
  sloped.shapes.push_back(f.make(1, {{5, 100}, {25, 110}}));
  f.layOut(*sloped.shapes[0]);
  const PointF a = sloped.shapes[0]->pixelCache[0], b = sloped.shapes[0]->pixelCache[1];
  const float slope = (b.y - a.y) / (b.x - a.x);
  EXPECT_EQ(sloped.hitTestOverlays(380, a.y + slope * (380 - a.x) + 13, kArea), 0);
  EXPECT_EQ(sloped.hitTestOverlays(10, a.y + slope * (10 - a.x) - 13, kArea), 0);
  EXPECT_EQ(sloped.hitTestOverlays(380, a.y + slope * (380 - a.x) + 30, kArea), -1);
  auto line = f.make(2, {{5, 100}, {25, 100}});
  EXPECT_FALSE(line->hitTest({0, 0})) << "nothing rendered yet";
  f.layOut(*line);
  const struct {
    PointF p;
    int32_t state, handle;
  } picks[] = {{{63.9f, 213.9f}, 2, 0}, {{236.1f, 186.1f}, 2, 1}, {{64, 200}, 1, -1}, {{150, 200}, 1, -1}};
  for (const auto& c : picks) {
    line->editState = 0;
    line->activeHandle = -1;
    line->pickHandle(c.p);
    EXPECT_EQ(line->editState, c.state) << c.p.x << "," << c.p.y;
    EXPECT_EQ(line->activeHandle, c.handle);
  }
  line->pickHandle({63.9f, 213.9f});
  EXPECT_EQ(line->activeHandlePixel, (PointF{50, 200}));
}

TEST(LineToolsTrendAngle, TheAngleIsTheScreensAndNegativeForAFall) {
  const struct {
    PointF p0, p1;
    const char* label;
  } cases[] = {
      {{0, 100}, {100, 0}, "45.0°"},  {{0, 0}, {100, 100}, "-45.0°"}, {{0, 50}, {100, 50}, "0.0°"},
      {{50, 100}, {50, 0}, "90.0°"},  {{100, 0}, {0, 100}, "-135.0°"},
  };
  for (const auto& c : cases) EXPECT_EQ(trendAngleLabel(c.p0, c.p1), c.label);
}

TEST(LineToolsHVLine, LinesOutsideTheAreaStayHittableAndACrossHitsBothParts) {
  PlotFixture f;
  auto high = f.make(13, {{10, 350}});  // y = -50, above the plot
  f.layOut(*high);
  EXPECT_TRUE(high->hitTest({200, -45}));
  auto cross = f.make(16, {{10, 100}});
  f.layOut(*cross);
  EXPECT_TRUE(cross->hitTest({300, 205})) << "the horizontal part";
  EXPECT_TRUE(cross->hitTest({95, 40})) << "the vertical part";
  EXPECT_FALSE(cross->hitTest({300, 150}));
  auto ray = f.make(14, {{10, 100}});
  f.layOut(*ray);
  EXPECT_FALSE(ray->hitTest({60, 200})) << "a horizontal ray starts at its anchor";
  EXPECT_TRUE(ray->hitTest({160, 200}));
  ray->pickHandle({100, 200});
  EXPECT_EQ(ray->editState, 1) << "moved as a whole";
}

TEST(LineToolsBrush, StepsWithinABarSmallerThanTwoTicksReplaceTheLastPrice) {
  ZROverlayShapeBrush brush;
  brush.pointsList = {{barTime(3), 100}, {barTime(3), 100}};
  const struct {
    OverlayPoint at;
    size_t anchors;
    double lastPrice;
  } steps[] = {
      {{barTime(3), 101.5}, 2, 101.5},  // under two ticks of 1: replaced
      {{barTime(3), 99.6}, 2, 99.6},
      {{barTime(3), 101.6}, 3, 101.6},  // exactly two ticks: appended
      {{barTime(4), 101.6}, 4, 101.6},  // a new bar: appended
  };
  for (const auto& s : steps) {
    brush.extendStroke(s.at, 1.0);
    EXPECT_EQ(brush.pointsList.size(), s.anchors);
    EXPECT_EQ(brush.pointsList.back().y, s.lastPrice);
  }
  PlotFixture f;
  auto stroke = f.make(42, {{2, 100}, {6, 140}, {10, 100}});
  f.layOut(*stroke);
  EXPECT_TRUE(stroke->hitTest({40, 180}));
  EXPECT_TRUE(stroke->hitTest({80, 180}));
  EXPECT_FALSE(stroke->hitTest({60, 230}));
}

// A stroke being drawn maps only the anchors a move changed; a changed mapping (the value axis
// rescaled, the window panned) or anchors moved as a whole (a drag marks needsRefresh) map them all.
TEST(LineToolsBrush, AStrokeMapsOnlyWhatAMoveChangedUntilTheMappingOrTheWholeStrokeChanges) {
  PlotFixture f;
  auto shape = f.make(42, {{2, 100}, {2, 100}});
  auto* stroke = dynamic_cast<ZROverlayShapeBrush*>(shape.get());
  ASSERT_NE(stroke, nullptr);
  const auto expectMappedAfresh = [&](const char* when) {
    auto fresh = f.make(42, {});
    fresh->pointsList = stroke->pointsList;
    auto* b = dynamic_cast<ZROverlayShapeBrush*>(fresh.get());
    b->projectStroke(kArea);
    ASSERT_EQ(stroke->strokePixels.size(), b->strokePixels.size()) << when;
    for (size_t i = 0; i < b->strokePixels.size(); ++i) {
      EXPECT_FLOAT_EQ(stroke->strokePixels[i].x, b->strokePixels[i].x) << when << ", anchor " << i;
      EXPECT_FLOAT_EQ(stroke->strokePixels[i].y, b->strokePixels[i].y) << when << ", anchor " << i;
    }
  };
  stroke->projectStroke(kArea);
  const struct {
    int bar;
    double price;
  } moves[] = {{3, 120}, {3, 120.5}, {5, 90}, {5, 60}, {9, 150}};
  for (const auto& m : moves) {
    stroke->extendStroke({barTime(m.bar), m.price}, 1.0);
    stroke->projectStroke(kArea);
  }
  expectMappedAfresh("after the moves");
  f.plot->valueAxis->upper = 600;
  stroke->projectStroke(kArea);
  expectMappedAfresh("after the value axis changed");
  f.plot->dateAxis->first = 1;
  stroke->projectStroke(kArea);
  expectMappedAfresh("after the window moved");
  for (OverlayPoint& p : stroke->pointsList) p.y += 30;  // dragged as a whole
  stroke->needsRefresh = true;
  stroke->projectStroke(kArea);
  expectMappedAfresh("after a drag");
}

class LineToolsDrawing : public DrawingTest {};

TEST_F(LineToolsDrawing, AnchorsOnOneBarDrawNothingOnEitherChart) {
  PlotFixture f;
  TimeMap map;
  for (bool sameBar : {true, false}) {
    auto line = f.make(2, {{10, 100}, {sameBar ? 10 : 20, 150}});
    const int onPrice = litPixels(frame([&](D3DWindowContext* c) { line->render(c, kArea, f.plot.get()); }));
    const int onIntraday =
        litPixels(frame([&](D3DWindowContext* c) { line->drawTimeMapped(c, map.layout, f.plot.get()); }));
    EXPECT_EQ(onPrice == 0, sameBar) << onPrice;
    EXPECT_EQ(onIntraday == 0, sameBar) << onIntraday;
  }
}

TEST_F(LineToolsDrawing, ASegmentFromBelowTheAreaStartsAtItsBorder) {
  PlotFixture f;
  // From (100, 350), below the area, to (200, 150): the line enters the area at (125, 300).
  auto segment = f.make(3, {{10, -50}, {20, 150}});
  const auto image = frame([&](D3DWindowContext* c) { segment->render(c, kArea, f.plot.get()); });
  EXPECT_NE(rgbAt(image, 150, 250), 0u);
  EXPECT_EQ(litPixels(image, {0, 302, 400, 400}), 0) << "nothing below the area";
}

TEST_F(LineToolsDrawing, ColourZeroHidesTheLineButNotItsMarksOrItsHit) {
  PlotFixture f;
  const RectF whole{0, 0, 400, 400};
  auto vertical = f.make(15, {{10, 100}});
  vertical->lineColor = 0;
  EXPECT_EQ(litPixels(frame([&](D3DWindowContext* c) { vertical->render(c, kArea, f.plot.get()); })), 0);
  EXPECT_TRUE(vertical->hitTest({104, 50}));
  // A ray line in black on white: its arrow heads and mid mark show, its line does not.
  auto ray = f.make(2, {{5, 100}, {35, 100}});
  ray->lineColor = 0;
  ray->showStartArrow = ray->showEndArrow = ray->showMidMark = true;
  const auto image = frame([&](D3DWindowContext* c) {
    chart::engine::d2dDrawRect(c, whole, 0, true, 1, 0, 0xFFFFFF);
    ray->render(c, kArea, f.plot.get());
  });
  EXPECT_EQ(rgbAt(image, 200, 200), 0u) << "the mid mark";
  EXPECT_EQ(rgbAt(image, 53, 200), 0u) << "the start arrow";
  EXPECT_EQ(rgbAt(image, 347, 200), 0u) << "the end arrow";
  EXPECT_EQ(rgbAt(image, 120, 200), 0xFFFFFFu) << "no line";
}

}  // namespace
}  // namespace overlay_test
