// The anchored VWAP tool over the fixture's chart model: the bar count it needs, the range it follows,
// its bands, its handles and its saved band keys.

#include <json/json.h>

#include "chart/model/overlays/overlay_reanchor.h"
#include "chart/model/overlays/volume_profile_tool.h"
#include "chart/model/overlays/vwap_tool.h"
#include "overlay_fixture.h"

namespace overlay_test {
namespace {

using namespace tillerbay;

TEST(VwapTool, NeedsTenBarsAndDrawsFromTheSecondBarOfItsRange) {
  // The two counts stand on either side of the minimum: nine bars give no series at all, ten give
  // a line.
  for (int32_t bars : {9, 10}) {
    PlotFixture f(bars);
    auto vwap = f.make(11, {{0, 0}, {bars - 1, 0}});
    vwap->onPointChanged(&f.model);
    f.layOut(*vwap);
    auto& v = static_cast<ZROverlayShapeVWAP&>(*vwap);
    if (bars == 9) {
      EXPECT_EQ(v.vwapSeriesSet.average, nullptr);
      EXPECT_TRUE(v.linePixels.empty());
      continue;
    }
    ASSERT_NE(v.vwapSeriesSet.average, nullptr);
    // Ten bars give nine points because the line leaves out the first bar of the range, as the
    // next check on its x shows.
    ASSERT_EQ(v.linePixels.size(), 9u);
    EXPECT_EQ(v.linePixels.front().x, f.plot->dateAxis->timeToPixel(barTime(1), kArea));
  }
}

TEST(VwapTool, AnAnchorAfterTheLastBarEndsOnItAndFollowsNewBars) {
  PlotFixture f;
  auto vwap = f.make(11, {{5, 0}, {kBars + 10, 0}});
  vwap->onPointChanged(&f.model);
  auto& v = static_cast<ZROverlayShapeVWAP&>(*vwap);
  EXPECT_EQ(v.vwapSeriesSet.start, 5);
  EXPECT_EQ(v.vwapSeriesSet.end, kBars - 1);
  EXPECT_TRUE(v.extendsToLastBar);
  EXPECT_TRUE(v.needsRefresh);
  // Moving the anchor back before the last bar must also clear the following state. The range is
  // then bars 5 to 20, both included: 20 - 5 + 1 = 16 values.
  vwap->pointsList[1].x = barTime(20);
  vwap->onPointChanged(&f.model);
  EXPECT_FALSE(v.extendsToLastBar);
  EXPECT_EQ(v.vwapSeriesSet.average->count(), 16);
}

TEST(VwapTool, OnlyTheLinesEndsHitAndPickHandles) {
  PlotFixture f;
  auto vwap = f.make(11, {{5, 0}, {25, 0}});
  vwap->onPointChanged(&f.model);
  f.layOut(*vwap);
  auto& v = static_cast<ZROverlayShapeVWAP&>(*vwap);
  ASSERT_GE(v.linePixels.size(), 2u);
  const PointF start = v.lineStartPixel, end = v.lineEndPixel, middle = v.linePixels[v.linePixels.size() / 2];
  EXPECT_EQ(start, v.linePixels.front());
  // The hit zone is a square and not a circle: 5.9 pixels off on both axes is more than 8 away and
  // still hits. Its limit is exclusive, so exactly 6 on one axis misses.
  EXPECT_TRUE(vwap->hitTest({start.x + 5.9f, start.y - 5.9f}));
  EXPECT_FALSE(vwap->hitTest({start.x + 6, start.y}));
  EXPECT_TRUE(vwap->hitTest(end));
  EXPECT_FALSE(vwap->hitTest(middle)) << "the line between the ends does not hit";
  // Picking reaches further than hitting: 13 pixels off on both axes still takes the end. The
  // active pixel is then the end itself and not the point pressed. Away from both ends the whole
  // shape is taken, state 1.
  vwap->pickHandle({end.x - 13, end.y + 13});
  EXPECT_EQ(vwap->editState, 2);
  EXPECT_EQ(vwap->activeHandle, 1);
  EXPECT_EQ(vwap->activeHandlePixel, end);
  vwap->pickHandle(middle);
  EXPECT_EQ(vwap->editState, 1);
}

TEST(VwapTool, BandKeysAreSavedAfterTheBaseKeysAndReadWithDefaults) {
  ZROverlayShapeVWAP v;
  EXPECT_EQ(v.lineWidth, 2);
  v.showBand = {false, true, false};
  v.bandMult = {1, 7, 3};
  v.bandColor[2] = 0x123456;
  v.bandFill = true;
  const Json::Value saved = v.toJson();
  const std::vector<std::string> names = saved.getMemberNames();
  for (const char* key : {"showBand0", "bandMult1", "bandColor2", "bandFill", "bandFillAlpha", "pointsList"})
    EXPECT_TRUE(saved.isMember(key)) << key;
  EXPECT_EQ(saved["bandMult1"].asInt(), 7);
  // Each band's value has its own numbered key, so a saved object may hold some bands and not
  // others. With bandMult2 alone given, the defaults 1, 2, 3 become 1, 2, 9.
  Json::Value partial(Json::objectValue);
  partial["showBand1"] = true;
  partial["bandMult2"] = 9;
  ZROverlayShapeVWAP back;
  back.fromJson(partial);
  EXPECT_EQ(back.showBand, (std::array<bool, 3>{false, true, false}));
  EXPECT_EQ(back.bandMult, (std::array<int32_t, 3>{1, 2, 9}));
  EXPECT_EQ(back.bandColor[0], 0xFF8C50) << "missing keys keep the defaults";
  EXPECT_EQ(back.bandFillAlpha, 10);
}

// A separate suite name again, since the tests above use TEST and this one needs the drawing
// fixture.
class VwapToolDrawing : public DrawingTest {};

TEST_F(VwapToolDrawing, BandsLieAtTheirMultipleOfTheDeviationAndHiddenBandsDrawNothing) {
  PlotFixture f;
  auto vwap = f.make(11, {{0, 0}, {kBars - 1, 0}});
  vwap->onPointChanged(&f.model);
  auto& v = static_cast<ZROverlayShapeVWAP&>(*vwap);
  // Black keeps the average line out of the count of lit pixels and out of the last check, so any
  // light found comes from the bands.
  vwap->lineColor = 0;
  // These colours hold red in the lowest byte, while the image read back holds it in the highest
  // of its three. Band 1's 0x0000FF is therefore looked for at shift 16.
  v.bandColor = {0x0000FF, 0x00FF00, 0xFF0000};
  v.bandMult = {1, 2, 3};
  v.bandFill = true;  // a hidden band stays hidden with its fill on
  v.showBand = {false, false, false};
  EXPECT_EQ(litPixels(frame([&](D3DWindowContext* c) { vwap->render(c, kArea, f.plot.get()); })), 0);
  // The fill must be off here, or its tint between the bands could be taken for a line.
  v.bandFill = false;
  v.showBand = {true, true, false};
  const auto image = frame([&](D3DWindowContext* c) { vwap->render(c, kArea, f.plot.get()); });
  // At the last bar: the average and deviation there, bands 1 and 2 above it.
  const int32_t last = v.vwapSeriesSet.average->count() - 1;
  const double mean = v.vwapSeriesSet.average->values[last], dev = v.vwapSeriesSet.deviation->values[last];
  // With almost no deviation the bands would fall together on the average and the checks below
  // would prove nothing.
  ASSERT_GT(dev, 1);
  // One pixel left of the last bar, so that the column crosses the lines just before they end.
  const int x = static_cast<int>(barX(kBars - 1)) - 1;
  // Lines are drawn smooth: look for the colour's channel within two pixels of the price.
  const auto bandNear = [&](double price, int shift) {
    const int y = static_cast<int>(priceY(price));
    for (int dy = -2; dy <= 2; ++dy)
      if (((rgbAt(image, x, y + dy) >> shift) & 0xFF) > 100) return true;
    return false;
  };
  EXPECT_TRUE(bandNear(mean + dev, 16)) << "band 1 in its colour (red)";
  EXPECT_TRUE(bandNear(mean - dev, 16));
  EXPECT_TRUE(bandNear(mean + 2 * dev, 8)) << "band 2 twice as far, green";
  EXPECT_TRUE(bandNear(mean - 2 * dev, 8));
  EXPECT_FALSE(bandNear(mean + 3 * dev, 0)) << "band 3 is hidden";
  EXPECT_FALSE(bandNear(mean, 16)) << "nothing at the average itself";
}

}  // namespace
}  // namespace overlay_test

namespace overlay_test {
namespace {

// A new bar appended to the fixture's display series (close 100 + k).
void appendBar(ZROHLCDataSerial& bars) {
  const int32_t k = bars.count();
  // The room has to be there before the bar is set. A failed ASSERT returns from this helper alone
  // and not from the test calling it.
  ASSERT_TRUE(bars.reserve(k + 1));
  // The same pattern as the fixture's own bars, so the high of bar k stays 102 + k and the
  // expected prices below hold for new bars too.
  bars.setBar(k, kT0 + 60 * k, 100 + k, 102 + k, 98 + k, 100 + k, 10 * (k + 1));
}

TEST(OverlayShapeReanchor, DrawingsOnTheLastBarFollowNewBarsAndBoxesKeepTheirWidth) {
  PlotFixture f;
  auto vwap = f.make(11, {{5, 0}, {kBars + 3, 0}});
  auto anchored = f.make(40, {{30, 0}});
  // The same code is used twice: this one ends on the last bar and follows, the next ends on bar
  // 20 and stays. The line also ends on the last bar, which shows that the position alone does not
  // make a shape follow.
  auto fixed = f.make(39, {{25, 0}, {kBars - 1, 0}});
  auto inside = f.make(39, {{10, 0}, {20, 0}});
  auto line = f.make(2, {{10, 100}, {kBars - 1, 120}});
  std::vector<std::unique_ptr<ZROverlayShape>> shapes;
  // The first onPointChanged settles which shapes follow. The move then leaves the five named
  // pointers empty, so from here on the shapes are reached by their index in this order.
  for (auto* s : {&vwap, &anchored, &fixed, &inside, &line}) {
    (*s)->onPointChanged(&f.model);
    shapes.push_back(std::move(*s));
  }
  // The second round shows that a shape still follows after it has been moved once. The box goes
  // from bars 25 to 39 to 26 to 40, then to 27 to 41.
  for (int step = 1; step <= 2; ++step) {
    appendBar(*f.series);
    EXPECT_EQ(reanchorOnNewBar(shapes, f.model), 3) << "the VWAP and two profiles follow";
    const int32_t last = kBars - 1 + step;
    auto& v = static_cast<ZROverlayShapeVWAP&>(*shapes[0]);
    EXPECT_EQ(v.pointsList[1].x, barTime(last));
    EXPECT_EQ(v.vwapSeriesSet.end, last);
    auto& a = static_cast<ZROverlayShapeVolumeProfile&>(*shapes[1]);
    EXPECT_EQ(a.core->upperPrice, 102 + last) << "rebuilt over the new bar";
    auto& b = static_cast<ZROverlayShapeVolumeProfile&>(*shapes[2]);
    EXPECT_EQ(b.pointsList[0].x, barTime(25 + step)) << "fourteen bars wide still";
    EXPECT_EQ(b.pointsList[1].x, barTime(last));
    EXPECT_EQ(shapes[3]->pointsList[1].x, barTime(20)) << "a range before the last bar stays";
    EXPECT_EQ(shapes[4]->pointsList[1].x, barTime(kBars - 1)) << "lines never follow";
  }
}

}  // namespace
}  // namespace overlay_test
