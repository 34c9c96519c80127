// The value axis: ranges with their margins and minimum span, the mapping both ways in every mode,
// the 1-2-5 step choice and the tick labels (prices and ten-thousand units).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/ui/testing.h"

namespace {

using namespace chart::engine;
using platform::gfx::RectF;

struct FixedRange : AxisOwner {
  double min = 0, max = 0;
  bool visibleValueRange(double* lo, double* hi) const override {
    *lo = min;
    *hi = max;
    return true;
  }
  const ZRDateAxis* ownerDateAxis() const override { return nullptr; }
};

TEST(ChartAxisValue, RangesKeepAMinimumSpanAndTheirMargins) {
  const struct {
    const char* what;
    double min, max;
    bool includeZero;
    double lower, upper;
  } cases[] = {
      {"flat", 5.0, 5.0, false, 4.995, 5.005},
      {"flat at zero", 0, 0, false, -0.005, 0.005},
      {"positive with zero", 2, 12, true, 0, 12 + 1.2},
      {"ordinary", 10, 20, false, 10 - 1, 20 + 1},
  };
  for (const auto& c : cases) {
    ZRValueAxis a;
    a.includeZero = c.includeZero;
    a.lowerMargin = a.upperMargin = 0.1;
    a.setRangeWithMargins(c.min, c.max);
    EXPECT_NEAR(a.lower, c.lower, 1e-6) << c.what;
    EXPECT_NEAR(a.upper, c.upper, 1e-6) << c.what;
  }
  ZRValueAxis withZero;
  withZero.includeZero = true;
  withZero.setRangeWithMargins(3, 7);
  EXPECT_EQ(withZero.lower, 0.0) << "no lower margin below an exact zero";

  // The plot's range widens a flat series by a quarter of the missing span at each end.
  FixedRange owner;
  owner.min = owner.max = 5.0;
  ZRValueAxis fromPlot;
  fromPlot.plot = &owner;
  fromPlot.autoRange();
  EXPECT_NEAR(fromPlot.lower, 4.9975, 1e-6);
  EXPECT_NEAR(fromPlot.upper, 5.0025, 1e-6);
  EXPECT_NEAR(fromPlot.displaySpan, fromPlot.displayUpper - fromPlot.displayLower, 1e-12);
  ZRValueAxis orphan;
  orphan.autoRange();
  EXPECT_EQ(orphan.upper, 1.0) << "nothing without a plot";
}

TEST(ChartAxisValue, PixelToValueInvertsValueToPixelInEveryMode) {
  const RectF rect{10, 20, 410, 420};
  for (int edge : {1, 2, 3, 4})
    for (bool inverted : {false, true})
      for (bool xy : {false, true}) {
        ZRValueAxis a;
        a.lower = 100;
        a.upper = 200;
        a.zoom = -0.05;
        a.shift = 0.1;
        a.insetTop = 7;
        a.insetLeft = 3;
        a.inverted = inverted;
        a.xyChartMode = xy;
        for (double v : {100.0, 137.5, 200.0}) {
          const float p = a.valueToPixel(v, rect, edge);
          EXPECT_NEAR(a.pixelToValue(p, rect, edge), v, 1e-3) << edge << inverted << xy;
        }
      }
  // An ordinary vertical axis: the top reads as the mapped upper end, the bottom as the lower; inverted
  // swaps them.
  ZRValueAxis v;
  v.lower = 0;
  v.upper = 10;
  EXPECT_FLOAT_EQ(v.valueToPixel(10, rect, 2), 20);
  EXPECT_FLOAT_EQ(v.valueToPixel(0, rect, 2), 420);
  EXPECT_NEAR(v.pixelToValue(20, rect, 2), 10, 1e-9);
  v.inverted = true;
  EXPECT_FLOAT_EQ(v.valueToPixel(0, rect, 2), 20);
  EXPECT_NEAR(v.pixelToValue(20, rect, 2), 0, 1e-9);
}

TEST(ChartAxisValue, DegenerateRangesAndAreasMapToTheMiddle) {
  const RectF rect{0, 100, 50, 300};
  ZRValueAxis a;
  a.lower = a.upper = 3;
  EXPECT_FLOAT_EQ(a.valueToPixel(3, rect, 1), 200);
  EXPECT_FLOAT_EQ(a.valueToPixel(99, rect, 1), 200);
  const RectF flat{0, 100, 50, 100};
  ZRValueAxis b;
  b.lower = 0;
  b.upper = 10;
  EXPECT_TRUE(std::isfinite(b.valueToPixel(4, flat, 1)));
  EXPECT_NEAR(b.pixelToValue(100, flat, 1), 5, 1e-9);
  EXPECT_FLOAT_EQ(b.valueToPixel(5, rect, 7), 0) << "an unknown edge maps to 0";
}

TEST(ChartAxisValue, StandardAxisZoomWidensByFivePercentAtEachEnd) {
  platform::ui::testing::StartOffscreen();
  initUiScaleAndGdiResources();
  auto a = createValueAxis(false);
  EXPECT_GT(a->insetTop, 0) << "the digit width of the UI scale";
  a->insetTop = 0;
  a->lower = 100;
  a->upper = 200;
  const RectF rect{0, 0, 60, 1100};
  EXPECT_NEAR(a->mappedLower(), 95, 1e-4);
  EXPECT_NEAR(a->mappedUpper(), 205, 1e-4);
  // upper sits 0.05 / 1.1 of the axis below the top.
  EXPECT_NEAR(a->valueToPixel(200, rect, 2), 1100 * 0.05 / 1.1, 1e-2);
  EXPECT_EQ(a->axisColor, 0x808080u);
  EXPECT_FALSE(a->borderRight);
}

TEST(ChartAxisValue, CeilingUnitsFollowTheOneTwoFiveSeries) {
  const struct {
    double x;
    bool integerOnly;
    float unit;
  } cases[] = {
      {37.5, false, 50}, {50, false, 50}, {51, false, 100}, {0.013, false, 0.02f}, {1, false, 1},
      {0.3, true, 1},    {0, false, 1},   {-4, false, 1},   {std::nan(""), false, 1},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(ceilingTickUnit(c.x, c.integerOnly), c.unit) << c.x;
  EXPECT_FLOAT_EQ(largerTickUnit(50, false), 100);
  EXPECT_FLOAT_EQ(largerTickUnit(100, false), 200);
  EXPECT_FLOAT_EQ(largerTickUnit(200, false), 500);
  EXPECT_FLOAT_EQ(largerTickUnit(37.5f, false), 50);
}

TEST(ChartAxisValue, VerticalStepStepsUpBelowFourLabelHeights) {
  // 0..1000 over 400 px with a 15 px label: the guess 37.5 becomes 50 (20 px), which is below the
  // 60 px demanded, so the step is the next unit, 100.
  ZRValueAxis a;
  a.lower = 0;
  a.upper = 1000;
  a.labelHeightMetric = UiMetric{-1, 15};
  a.tickSize = 1;
  const RectF rect{0, 0, 60, 400};
  a.buildTickLabels(rect, 2);
  EXPECT_FLOAT_EQ(a.tickUnit.size, 100);
  ASSERT_EQ(a.tickCount, 11);
  EXPECT_STREQ(a.ticks[3].label, "300");
  EXPECT_DOUBLE_EQ(a.ticks[10].value, 1000);
  // Over 4000 px: the guess 3.75 becomes 5 (20 px), stepped up to 10 (40 px).
  a.tickUnit = TickUnit{};
  a.buildTickLabels(RectF{0, 0, 60, 4000}, 2);
  EXPECT_FLOAT_EQ(a.tickUnit.size, 10);
}

// A narrow range over a tall axis asks for a step finer than the labels print; the step stays at the
// last printed digit, so no two ticks carry one label.
TEST(ChartAxisValue, NoTwoTicksShareALabelWhenTheRangeIsNarrowerThanTheLabelsPrint) {
  const struct {
    double lower, upper, tickSize;
    bool integer;
    float step;
  } cases[] = {
      {-0.574, -0.545, 0.01, false, 0.01f},  // the skew term structure: two-decimal labels
      {3550.2, 3551.6, 1, false, 1},           // a price axis of a one-point tick
      {-0.4, 0.6, 0.2, true, 1},               // integer labels
      {3550, 3560, 0.2, false, 0.1f},          // one decimal: steps of 0.1 still print apart
  };
  for (const auto& c : cases) {
    ZRValueAxis a;
    a.lower = c.lower;
    a.upper = c.upper;
    a.tickSize = c.tickSize;
    a.integerLabels = c.integer;
    a.labelHeightMetric = UiMetric{-1, 15};
    a.buildTickLabels(RectF{0, 0, 60, c.tickSize == 0.2 && !c.integer ? 40000.0f : 800.0f}, 1);
    EXPECT_FLOAT_EQ(a.tickUnit.size, c.step) << c.lower;
    for (int i = 1; i < a.tickCount; ++i)
      EXPECT_STRNE(a.ticks[static_cast<size_t>(i - 1)].label, a.ticks[static_cast<size_t>(i)].label) << c.lower << " tick " << i;
  }
}

TEST(ChartAxisValue, VolumeLabelsTurnToTenThousandsFromTenThousand) {
  ZRValueAxis a;
  a.lower = 0;
  a.upper = 30000;
  a.integerLabels = true;
  a.tickUnit = TickUnit{};
  a.labelHeightMetric = UiMetric{-1, 15};
  a.buildVolumeTickLabels(RectF{0, 0, 60, 200}, 2);
  ASSERT_GT(a.tickCount, 1);
  for (int i = 0; i < a.tickCount; ++i) {
    const double v = a.ticks[static_cast<size_t>(i)].value;
    const std::string label = a.ticks[static_cast<size_t>(i)].label;
    if (v >= 10000) EXPECT_NE(label.find("\xE4\xB8\x87"), std::string::npos) << v;
    else EXPECT_EQ(label.find("\xE4\xB8\x87"), std::string::npos) << v;
  }
  // 25000 prints as 2.50万; 9999 with the integer or the price format.
  const struct {
    double v;
    bool integer;
    const char* label;
  } cases[] = {{9999, true, "9999"}, {9999, false, "9999.0"}, {25000, true, "2.50\xE4\xB8\x87"}, {10000, false, "1.00\xE4\xB8\x87"}};
  for (const auto& c : cases) {
    char out[64];
    formatVolumeTickLabel(c.v, c.integer, "%.1f", out, sizeof out);
    EXPECT_STREQ(out, c.label) << c.v;
  }
}

TEST(ChartAxisValue, TickCountStaysWithinOneAndTwoHundred) {
  ZRValueAxis a;
  a.lower = 0;
  a.upper = 1e6;
  a.tickUnit = TickUnit{1, 0};
  EXPECT_EQ(a.computeTickCount(), 200);
  a.tickUnit = TickUnit{0, 0};
  EXPECT_EQ(a.computeTickCount(), 1);
  a.tickUnit = TickUnit{std::numeric_limits<float>::quiet_NaN(), 0};
  EXPECT_EQ(a.computeTickCount(), 1);
  a.upper = std::nan("");
  a.tickUnit = TickUnit{1, 0};
  EXPECT_EQ(a.computeTickCount(), 1);
}

TEST(ChartAxisValue, ReservesRoomOnlyForVisibleLabels) {
  ZRValueAxis a;
  a.labelHeightMetric = UiMetric{-1, 15};
  a.paddingTop = 2;
  a.paddingBottom = 3;
  const AxisSpace in{1, 2, 3, 4};
  const AxisSpace bottom = a.reserveSpace(nullptr, 4, in);
  EXPECT_FLOAT_EQ(bottom.bottom, 2 + 20);
  EXPECT_FLOAT_EQ(bottom.top, 1);
  a.tickLabelsVisible = false;
  const AxisSpace none = a.reserveSpace(nullptr, 4, in);
  EXPECT_FLOAT_EQ(none.bottom, 2);
}

}  // namespace
