// The volume-profile core's levels and volume spreading, and the profile tools over the fixture's
// chart model: their price range, box, following the last bar, corner handles and hits.

#include <limits>

#include "chart/model/overlays/overlay_reanchor.h"
#include "chart/model/overlays/volume_profile_core.h"
#include "chart/model/overlays/volume_profile_tool.h"
#include "overlay_fixture.h"

namespace overlay_test {
namespace {

using namespace tillerbay;

// Bars given as (high, low, volume) at consecutive minutes.
std::unique_ptr<ZROHLCDataSerial> barsOf(std::vector<std::tuple<double, double, int32_t>> rows) {
  auto s = std::make_unique<ZROHLCDataSerial>("bars", 6, static_cast<int32_t>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    auto [high, low, volume] = rows[i];
    // The values go in as open, high, low, close, so each bar opens at its low and closes at its
    // high. The profile tests depend on the high, the low and the volume.
    s->setBar(static_cast<int32_t>(i), kT0 + 60 * static_cast<int32_t>(i), low, high, low, high, volume);
  }
  return s;
}

TEST(VolumeProfileCore, LevelsAreTicksUntilTheyWouldPass240) {
  auto one = barsOf({{95, 95, 1}});
  // The size is the range in ticks plus one. Past 240 the level height grows to the smallest whole
  // number of ticks that fits: 1240 to 1000 is 241 ticks, so the height becomes 2 and the size 240
  // / 2 + 1 = 121. From 1480 there are 481 ticks, too many for 2, so 3 gives 161. An empty or
  // reversed range, or a tick of zero or less, gives no levels.
  const struct {
    double upper, lower, tick;
    int32_t size;
    double height;
  } cases[] = {
      {100, 90, 1, 11, 1},   {3000, 2000, 1, 201, 5}, {1239, 1000, 1, 240, 1}, {1240, 1000, 1, 121, 2},
      {1479, 1000, 1, 240, 2}, {1480, 1000, 1, 161, 3}, {100, 90, 0.5, 21, 0.5},
      {2.0e9, 0, 1, 240, 8333334},  // a range of two billion ticks still makes at most 240 levels
      {100, 100, 1, 0, 1},   {90, 100, 1, 0, 1},      {100, 90, 0, 0, 0},      {100, 90, -1, 0, -1},
      {std::numeric_limits<double>::infinity() * -1, std::numeric_limits<double>::infinity(), 1, 0, 1},
  };
  for (const auto& c : cases) {
    VolumeProfileCore core;
    core.buildProfile(*one, 0, 0, c.tick, c.upper, c.lower);
    EXPECT_EQ(core.m_size, c.size) << c.upper << " " << c.lower << " " << c.tick;
    // The height is compared only where levels were made; the rows of size 0 check the size and
    // the null pointer.
    if (c.size > 0) {
      EXPECT_DOUBLE_EQ(core.levelHeight, c.height);
    }
    EXPECT_EQ(core.levels != nullptr, c.size > 0);
  }
  VolumeProfileCore none;
  auto empty = barsOf({});
  // The prices and the tick are good here, so the empty bar range, 0 to -1, is what leaves the
  // profile without levels.
  none.buildProfile(*empty, 0, -1, 1, 100, 90);
  EXPECT_EQ(none.m_size, 0) << "no bars, no levels";
}

TEST(VolumeProfileCore, EachBarsVolumeIsSpreadEvenlyOverTheLevelsItSpans) {
  // Levels 90..100 of one tick.
  auto bars = barsOf({
      {93, 93, 5},   // one level: all of it
      {96, 94, 7},   // three levels: 2 each, the remainder dropped
      {91, 85, 14},  // from below the range: 7 levels of 2, only 90 and 91 inside
      {120, 99, 9},  // beyond the top: 22 levels of 0
  });
  VolumeProfileCore core;
  core.buildProfile(*bars, 0, 3, 1, 100, 90);
  ASSERT_EQ(core.m_size, 11);
  // The index is the price less 90. A bar's volume is divided by its whole span before the part
  // outside the range is cut off: 14 over the seven levels 85 to 91 is 2 each, and just indexes 0
  // and 1 receive it. Whole-number division makes 9 over 22 levels 0.
  const int64_t expected[11] = {2, 2, 0, 5, 2, 2, 2, 0, 0, 0, 0};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(core.levels[i].volume, expected[i]) << "level " << i;
  EXPECT_EQ(core.levels[3].price, 93);
  EXPECT_EQ(core.levels[3].levelIndex, 3);
  // Index 7 is price 97, which no bar covers. A level's index is filled in when a bar reaches it,
  // so a 0 here does not mean the lowest level.
  EXPECT_EQ(core.levels[7].levelIndex, 0) << "never reached";
  EXPECT_EQ(core.maxLevelVolume, 5);
  VolumeProfileCore reversed;
  reversed.buildProfile(*bars, 3, 0, 1, 100, 90);
  EXPECT_EQ(reversed.m_size, 11);
  EXPECT_EQ(reversed.maxLevelVolume, 0) << "first above last: empty levels";
}

TEST(VolumeProfileTool, RangesFollowTheCodeAndTheLastBar) {
  PlotFixture f;
  // The fixture's bars: bar k from 98 + k to 102 + k, volume 10 (k + 1).
  auto fixed = f.make(39, {{10, 0}, {20, 0}});
  fixed->onPointChanged(&f.model);
  auto& p39 = static_cast<ZROverlayShapeVolumeProfile&>(*fixed);
  // Bar 20's high is 102 + 20 = 122 and bar 9's low is 98 + 9 = 107. The anchors' own price of 0
  // plays no part for this code.
  EXPECT_EQ(p39.core->upperPrice, 122) << "the bars from the one before anchor 0 to anchor 1";
  EXPECT_EQ(p39.core->lowerPrice, 107);
  EXPECT_FALSE(p39.followsLastBar);

  auto box = f.make(9, {{10, 180}, {50, 120}});  // anchor 1 after the last bar
  box->onPointChanged(&f.model);
  auto& p9 = static_cast<ZROverlayShapeVolumeProfile&>(*box);
  EXPECT_EQ(p9.core->upperPrice, 180) << "a box takes its prices from the anchors";
  EXPECT_EQ(p9.core->lowerPrice, 120);
  EXPECT_EQ(box->pointsList[1].x, barTime(kBars - 1)) << "anchor 1 moved onto the last bar";
  EXPECT_TRUE(p9.followsLastBar);
  // The distance from anchor 0 to the last bar is kept as a count of bars, so that the box can
  // later move along without changing its width.
  EXPECT_EQ(p9.barsBeforeLast, kBars - 1 - 10);
  EXPECT_EQ(p9.anchorSeries, f.series.get());

  auto anchored = f.make(40, {{30, 0}});
  anchored->onPointChanged(&f.model);
  auto& p40 = static_cast<ZROverlayShapeVolumeProfile&>(*anchored);
  EXPECT_TRUE(p40.followsLastBar);
  EXPECT_EQ(p40.core->upperPrice, 102 + kBars - 1);
  EXPECT_EQ(p40.anchorSeries, nullptr) << "only boxes keep their width in bars";

  auto lost = f.make(40, {{kBars + 5, 0}});
  lost->onPointChanged(&f.model);
  EXPECT_EQ(static_cast<ZROverlayShapeVolumeProfile&>(*lost).core->m_size, 0) << "an anchor after the last bar";
  // Only the display series is set. The profile used with it is one already built, so a rebuild
  // that cleared it would show in the price checked below.
  TestChartModel noStatistics;
  noStatistics.display = f.series.get();
  fixed->onPointChanged(&noStatistics);
  EXPECT_EQ(p39.core->upperPrice, 122) << "nothing changes without the statistics bars";
}

TEST(VolumeProfileTool, AProfileMadeBeforeItsStatisticsBarsIsBuiltWhenTheyCome) {
  for (const int32_t code : {9, 39, 40}) {
    SCOPED_TRACE(code);
    PlotFixture f;
    TestChartModel early;
    early.display = f.series.get();
    auto empty = std::make_unique<ZROHLCDataSerial>("1m", 6, 0);
    // The model gets a bare pointer, so this series has to stay alive through the calls that use
    // the early model.
    early.series1m = empty.get();
    auto shape = code == 40 ? f.make(40, {{10, 0}}) : f.make(code, {{10, 180}, {20, 120}});
    auto& p = static_cast<ZROverlayShapeVolumeProfile&>(*shape);
    shape->onPointChanged(&early);
    ASSERT_EQ(p.core->m_size, 0);
    // True here does not mean that a profile was built: it is also the answer while the statistics
    // bars are still empty. The level count tells the two apart.
    EXPECT_EQ(reanchorOnNewBar(*shape, early), true) << "still waiting: asked again";
    ASSERT_EQ(p.core->m_size, 0);
    // Taken before the late build, which must fill the levels without moving the shape towards the
    // last bar.
    const double x0 = shape->pointsList[0].x;
    EXPECT_TRUE(reanchorOnNewBar(*shape, f.model)) << "the statistics bars came";
    EXPECT_GT(p.core->m_size, 0);
    EXPECT_EQ(shape->pointsList[0].x, x0) << "built where it stands";
  }
}

// GoogleTest does not let TEST and TEST_F share a suite name, so the tests that draw have a suite
// of their own.
class VolumeProfileDrawing : public DrawingTest {};

TEST_F(VolumeProfileDrawing, BoxesHitOnTheirEdgesAndCornersAndAReversedBoxDrawsNoBars) {
  PlotFixture f;
  auto anchored = f.make(40, {{30, 0}});
  anchored->onPointChanged(&f.model);
  auto& p40 = static_cast<ZROverlayShapeVolumeProfile&>(*anchored);
  anchored->refreshData(ctx.get(), kArea, f.plot.get(), nullptr);
  frame([&](D3DWindowContext* c) { anchored->render(c, kArea, f.plot.get()); });
  // The box is held as left, top, right, bottom in whole pixels. Bars stand 10 pixels apart, so
  // bar 30 gives 300.
  EXPECT_EQ(p40.profileBox[0], 300);
  EXPECT_EQ(p40.profileBox[2], 400) << "to the right edge of the area";
  EXPECT_EQ(p40.profileBox[1], static_cast<int32_t>(priceY(102 + kBars - 1)));
  const float top = static_cast<float>(p40.profileBox[1]), bottom = static_cast<float>(p40.profileBox[3]);
  EXPECT_TRUE(anchored->hitTest({350, top + 1})) << "on the top edge";
  EXPECT_FALSE(anchored->hitTest({350, (top + bottom) / 2})) << "the inside does not hit";
  EXPECT_TRUE(anchored->hitTest({301, top + 9})) << "a corner square";
  anchored->pickHandle({301, top + 9});
  EXPECT_EQ(anchored->editState, 1) << "an anchored profile only moves whole";

  // Drawn from the lower right to the upper left: the box is kept as placed.
  auto reversed = f.make(9, {{20, 105}, {10, 125}});
  reversed->onPointChanged(&f.model);
  reversed->refreshData(ctx.get(), kArea, f.plot.get(), nullptr);
  const auto image = frame([&](D3DWindowContext* c) { reversed->render(c, kArea, f.plot.get()); });
  auto& p9 = static_cast<ZROverlayShapeVolumeProfile&>(*reversed);
  EXPECT_EQ(p9.core->m_size, 21) << "its levels are there";
  EXPECT_EQ(litPixels(image, {110, 177, 190, 194}), 0) << "but no bars";
  // This point is on the lower edge, price 105 at y 195, where an upright box would hit. The next
  // one is a pixel off anchor 0 at x 200, y 195.
  EXPECT_FALSE(reversed->hitTest({150, 195})) << "no edge hits";
  EXPECT_TRUE(reversed->hitTest({201, 196})) << "a corner square";

  // Bars 9..20 range over 107..122, inside the box's 105..125 (y 175..195).
  auto box = f.make(9, {{10, 125}, {20, 105}});
  auto nowhere = f.make(9, {{10, 125}, {20, 105}});
  nowhere->pointsList[0].x = 1e300;  // a saved time no bar can have
  frame([&](D3DWindowContext* c) { nowhere->render(c, kArea, f.plot.get()); });
  // A time this large has no usable pixel position. Were it to collapse to 0, the box would have a
  // corner at the very point tested.
  EXPECT_FALSE(nowhere->hitTest({0, 0})) << "its box lies nowhere near the window";
  box->onPointChanged(&f.model);
  box->refreshData(ctx.get(), kArea, f.plot.get(), nullptr);
  const auto drawn = frame([&](D3DWindowContext* c) { box->render(c, kArea, f.plot.get()); });
  EXPECT_GT(litPixels(drawn, {102, 177, 198, 194}), 0) << "an upright box draws its bars";
  // Handles 0 and 1 are the anchors themselves. Handle 2 joins anchor 1's time to anchor 0's
  // price, and handle 3 the reverse. Each point is about a pixel inside its corner.
  const struct {
    PointF p;
    int32_t handle;
  } corners[] = {{{101, 176}, 0}, {{199, 176}, 2}, {{101, 194}, 3}, {{199, 194}, 1}};
  for (const auto& c : corners) {
    box->pickHandle(c.p);
    EXPECT_EQ(box->editState, 2);
    EXPECT_EQ(box->activeHandle, c.handle) << c.p.x << "," << c.p.y;
  }
}

}  // namespace
}  // namespace overlay_test
