// The Fibonacci and Elliott tools: level prices, the lines a render keeps for the hit test (levels off
// the area neither drawn nor hit), the fan's degenerate case, wave labels and where they stand.

#include <algorithm>

#include "chart/model/overlays/ratio_wave_tools.h"
#include "overlay_fixture.h"

namespace overlay_test {
namespace {

using namespace tillerbay;

// Level lines are told from the other kept segments by their equal end heights. The extension's
// two move lines drop out because one slopes and the other stands upright on bar 15.
std::vector<float> levelYs(const ZROverlayShapeFibonacci& fib) {
  std::vector<float> ys;
  for (const PixelSegment& s : fib.levelSegments)
    if (s.a.y == s.b.y) ys.push_back(s.a.y);
  return ys;
}

TEST(RatioWaveToolsFibonacci, RetracementAndExtensionLevelsLieAtTheirPrices) {
  PlotFixture f;
  auto retracement = f.make(31, {{5, 100}, {15, 200}});
  auto& r = static_cast<ZROverlayShapeFibonacci&>(*retracement);
  // The move is 100, so each price is anchor 1's less the ratio times 100: 200 - 0.236 * 100 =
  // 176.4. The order runs from anchor 1 back to anchor 0.
  const double expected[] = {200, 176.4, 161.8, 150, 138.2, 121.4, 100};
  const std::vector<double> levels = r.levels();
  ASSERT_EQ(levels.size(), 7u);
  for (size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(r.levelPrice(levels[i]), expected[i], 1e-9);
  f.layOut(r);
  ASSERT_EQ(levelYs(r).size(), 7u);
  for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(levelYs(r)[i], priceY(expected[i]), 1e-3);
  EXPECT_TRUE(r.hitTest({100, priceY(161.8) + 10}));
  EXPECT_FALSE(r.hitTest({160, priceY(161.8)})) << "levels run between the anchors' bars only";
  r.isExtendRight = true;
  // The hit test reads the segments of the last layout, so the changed flag needs a new one. Bar
  // 15 stands at about x 150, so x 300 is reached only by an extended line.
  f.layOut(r);
  EXPECT_TRUE(r.hitTest({300, priceY(161.8)}));

  auto extension = f.make(32, {{5, 100}, {15, 200}});
  // Two clicks become three anchors: the third stands on anchor 1's bar, 0.382 of the move back,
  // 200 - 38.2 = 161.8. The levels count up from it, so ratio 1 gives 161.8 + 100 = 261.8.
  extension->completePoints();
  ASSERT_EQ(extension->pointsList.size(), 3u);
  EXPECT_NEAR(extension->pointsList[2].y, 161.8, 1e-9);
  EXPECT_EQ(extension->pointsList[2].x, barTime(15));
  auto& e = static_cast<ZROverlayShapeFibonacci&>(*extension);
  const double prices[] = {161.8, 200, 223.6, 261.8, 323.6, 423.6};
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(e.levelPrice(e.levels()[i]), prices[i], 1e-9);
  f.layOut(e);
  // 323.6 and 423.6 lie above the area's 300.
  ASSERT_EQ(levelYs(e).size(), 4u);
  EXPECT_NEAR(levelYs(e).back(), priceY(261.8), 1e-3);
  EXPECT_EQ(e.levelSegments.size(), 6u) << "four levels and the two move lines";
  EXPECT_FALSE(e.hitTest({170, priceY(323.6) + 5})) << "near a level that was not drawn";
}

TEST(RatioWaveToolsFibonacci, AFanOnOnePointDrawsNothingAndOnOneBarItsLines) {
  PlotFixture f;
  auto point = f.make(33, {{10, 150}, {10, 150}});
  f.layOut(*point);
  EXPECT_TRUE(static_cast<ZROverlayShapeFibonacci&>(*point).levelSegments.empty());
  // Two prices on one bar still give the fan a direction, so it keeps its four lines without any
  // width.
  auto upright = f.make(33, {{10, 150}, {10, 250}});
  f.layOut(*upright);
  EXPECT_EQ(static_cast<ZROverlayShapeFibonacci&>(*upright).levelSegments.size(), 4u);
  // Anchor 1 lies at x 200, y 100. On that bar the 0.5 line has climbed half the move, to price
  // 150.
  auto fan = f.make(33, {{10, 100}, {20, 200}});
  f.layOut(*fan);
  EXPECT_TRUE(fan->hitTest({200, 100})) << "the 1.0 line through anchor 1";
  EXPECT_TRUE(fan->hitTest({200, priceY(100 + 0.5 * 100)})) << "the 0.5 line";
}

TEST(RatioWaveToolsElliott, LabelsFollowTheCodeAndStandAboveTops) {
  ZROverlayShapeElliott wave;
  const struct {
    int32_t code;
    int count;
    std::vector<std::string> labels;
  } codes[] = {
      {34, 6, {"0", "1", "2", "3", "4", "5"}}, {35, 4, {"0", "A", "B", "C"}}, {36, 6, {"0", "A", "B", "C", "D", "E"}},
      {37, 4, {"0", "W", "X", "Y"}},           {38, 6, {"0", "W", "X", "Y", "XX", "Z"}},
  };
  for (const auto& c : codes) {
    wave.shapeType = c.code;
    EXPECT_EQ(wave.anchorCount(), c.count);
    EXPECT_TRUE(wave.isSequentialPlacement());
    for (size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(wave.waveLabel(i), c.labels[i]) << c.code;
    // An index past the last label gives an empty string and not null, which EXPECT_STREQ tells
    // apart.
    EXPECT_STREQ(wave.waveLabel(c.labels.size()), "");
  }
  // Up, down, up on the screen (y grows downwards): low, high, low, high.
  const std::vector<PointF> zigzag = {{0, 200}, {10, 100}, {20, 150}, {30, 50}};
  const bool above[] = {false, true, false, true};
  for (size_t i = 0; i < zigzag.size(); ++i) EXPECT_EQ(ZROverlayShapeElliott::labelAbove(zigzag, i), above[i]) << i;
  EXPECT_TRUE(ZROverlayShapeElliott::labelAbove({{0, 100}}, 0)) << "a lone point counts as a top";

  PlotFixture f;
  auto impulse = f.make(34, {{2, 100}, {5, 150}, {8, 120}});
  f.layOut(*impulse);
  auto& w = static_cast<ZROverlayShapeElliott&>(*impulse);
  EXPECT_EQ(w.wavePixels.size(), 3u) << "three clicks so far: three labelled points";
  // The middle of the first leg: from bar 2 at 100 to bar 5 at 150 it is x 35, price 125.
  EXPECT_TRUE(w.hitTest({35, priceY(125)}));
  w.pickHandle({79, priceY(120) + 5});
  EXPECT_EQ(w.activeHandle, 2);
}

}  // namespace
}  // namespace overlay_test
