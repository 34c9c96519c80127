// The series renderers on a window context whose line batch records what they draw: the bar range of
// the two passes, the half-width rule, candles and volume bars by colour, the line's one point per
// pixel column and its gaps, aligned copies, and bad input that must draw what it can.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/render/d3d_window_context.h"
#include "context_fixture.h"
#include "chart/engine/render/zr_candle_renderers.h"
#include "chart/engine/render/zr_line_renderer.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"

namespace {

using namespace chart::engine;
using platform::gfx::RectF;
using tillerbay::D3DWindowContext;
using tillerbay::ZROHLCDataSerial;
using tillerbay::ZRXYDataSeries;
const double kRendererNaN = std::numeric_limits<double>::quiet_NaN();

struct Bar {
  double open, high, low, close;
  int32_t volume;
};

std::unique_ptr<ZROHLCDataSerial> makeBars(const std::vector<Bar>& bars, int32_t start = 1000, int32_t step = 60) {
  auto s = std::make_unique<ZROHLCDataSerial>("bars", 0, static_cast<int32_t>(bars.size()));
  for (size_t i = 0; i < bars.size(); ++i)
    s->setBar(static_cast<int32_t>(i), start + static_cast<int32_t>(i) * step, bars[i].open, bars[i].high,
              bars[i].low, bars[i].close, bars[i].volume);
  return s;
}

struct FakePlot : RendererPlot {
  bool history = true;
  const ZROHLCDataSerial* main = nullptr;
  ZRDateAxis* dates = nullptr;
  ZRValueAxis* values = nullptr;
  bool drawingLeftPass() const override { return history; }
  int32_t valueAxisEdge() const override { return 2; }
  const ZROHLCDataSerial* mainSeries() const override { return main; }
  const ZRValueAxis* plotValueAxis() const override { return values; }
  const ZRDateAxis* plotDateAxis() const override { return dates; }
};

uint32_t spriteColour(const tillerbay::RectSprite& s) {
  const auto c = [](float v) { return static_cast<uint32_t>(std::lround(v * 255)); };
  return c(s.r) | (c(s.g) << 8) | (c(s.b) << 16);
}

class ChartRender : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    ctx_->activeLineBatch = &ctx_->lineBatch;
  }
  // Binds the plot to a bar series with a window and a value range.
  void bind(const ZROHLCDataSerial* bars, int32_t first, int32_t last, double lo, double hi) {
    dates_ = createDateAxis(bars, first, last);
    values_ = std::make_unique<ZRValueAxis>();
    values_->lower = lo;
    values_->upper = hi;
    plot_.main = bars;
    plot_.dates = dates_.get();
    plot_.values = values_.get();
  }
  void run(ZRRender& r, const tillerbay::ZRBaseDataSerial* series, bool history) {
    plot_.history = history;
    runRenderer(r, ctx_.get(), rect_, plot_, *dates_, *values_, plot_.main, series);
  }
  std::vector<tillerbay::RectSprite> rects() const {
    return {ctx_->lineBatch.rects.get(), ctx_->lineBatch.rects.get() + ctx_->lineBatch.rectCount};
  }
  void clearBatch() { ctx_->lineBatch.release(); }

  std::unique_ptr<ZRDateAxis> dates_;
  std::unique_ptr<ZRValueAxis> values_;
  FakePlot plot_;
  RectF rect_{0, 0, 120, 100};
};

TEST_F(ChartRender, HalfWidthRuleAndPassRanges) {
  auto bars = makeBars(std::vector<Bar>(200, Bar{1, 2, 0, 1, 1}));
  const struct {
    int32_t first, last;
    float width;
    int32_t half;
  } cases[] = {
      {0, 9, 120, 3},    // 10 px slots: body floor(10 - 3) = 7
      {5, 5, 120, 9},    // one bar: D = 40, body 34 made odd 33, capped at D / 2 = 20
      {0, 199, 120, 1},  // narrow bars never drop below 1
      {0, 99, 1200, 3},  // D = 1178, body floor(11.78 - 3) = 8 made odd 7
  };
  for (const auto& c : cases) {
    auto axis = createDateAxis(bars.get(), c.first, c.last);
    EXPECT_EQ(barHalfWidth(*axis, RectF{0, 0, c.width, 50}), c.half) << c.first << ".." << c.last;
  }
  auto ten = createDateAxis(bars.get(), 0, 9);
  auto noBars = makeBars({});
  auto none = createDateAxis(noBars.get(), 0, 5);
  EXPECT_EQ(barHalfWidth(*none, RectF{0, 0, 120, 50}), 1) << "no visible bar";
  const BarRange history = passBarRange(*ten, true), realtime = passBarRange(*ten, false);
  EXPECT_EQ(history.from, 0);
  EXPECT_EQ(history.to, 8);
  EXPECT_EQ(realtime.from, 9);
  EXPECT_EQ(realtime.to, 9);
}

TEST_F(ChartRender, CandlesByColourAndPass) {
  // rising, falling, flat with no upper wick, a NaN close, and the last bar.
  auto bars = makeBars({{10, 14, 8, 12, 5}, {12, 13, 9, 10, 5}, {11, 11, 10, 11, 5}, {10, 12, 8, kRendererNaN, 5},
                        {10, 12, 8, 11, 5}});
  bind(bars.get(), 0, 4, 0, 20);
  ZRCandlestickRenderer candles;
  run(candles, bars.get(), true);
  std::vector<uint32_t> colours;
  for (const auto& s : rects()) colours.push_back(spriteColour(s));
  const auto count = [&](uint32_t c) { return std::count(colours.begin(), colours.end(), c); };
  EXPECT_GT(count(kRiseColour), 0);
  EXPECT_GT(count(kFallColour), 0);
  EXPECT_EQ(count(0x000000), 1) << "one rising body is filled black";
  // The last bar is left to the realtime pass, the NaN bar is skipped: rising, falling, flat.
  const size_t history = rects().size();
  clearBatch();
  run(candles, bars.get(), false);
  EXPECT_GT(rects().size(), 0u);
  EXPECT_LT(rects().size(), history);
  for (const auto& s : rects()) {
    const uint32_t c = spriteColour(s);
    EXPECT_TRUE(c == kRiseColour || c == 0) << std::hex << c;
  }
}

TEST_F(ChartRender, FlatCandleIsAStrokeAndWicksOnlyBeyondTheBody) {
  auto bars = makeBars({{11, 11, 11, 11, 5}, {11, 11, 11, 11, 5}});
  bind(bars.get(), 0, 1, 0, 20);
  drawCandle(ctx_.get(), rect_, *dates_, *values_, 2, 1000, 11, 11, 11, 11, 3, kRiseColour, kFallColour);
  const auto r = rects();
  ASSERT_FALSE(r.empty());
  for (const auto& s : r) EXPECT_EQ(spriteColour(s), kRiseColour);
  float minTop = 1e9f, maxBottom = -1e9f;
  for (const auto& s : r) {
    minTop = std::min(minTop, s.top);
    maxBottom = std::max(maxBottom, s.bottom);
  }
  EXPECT_LE(maxBottom - minTop, 2) << "no wick, a horizontal stroke";
}

TEST_F(ChartRender, VolumeBarsAreLinesWhenNarrow) {
  std::vector<Bar> wide(5, Bar{1, 2, 0, 2, 100});
  wide[1].close = 0.5;
  auto bars = makeBars(wide);
  bind(bars.get(), 0, 4, 0, 100);
  ZRCandleVolumeRender volume;
  volume.drawMode = 2;
  run(volume, bars.get(), true);
  EXPECT_EQ(volume.drawMode, 0) << "prepare sets mode 0";
  bool fall = false;
  for (const auto& s : rects()) fall |= spriteColour(s) == kFallColour;
  EXPECT_TRUE(fall);
  EXPECT_TRUE(ctx_->lineBatch.slantedLines.empty());
  // 100 bars in 120 px: half width 1, single lines (axis-aligned lines batch as rectangles one pixel wide).
  auto many = makeBars(std::vector<Bar>(100, Bar{1, 2, 0, 2, 50}));
  bind(many.get(), 0, 99, 0, 100);
  clearBatch();
  ZRCandleVolumeRender thin;
  run(thin, many.get(), true);
  ASSERT_EQ(rects().size(), 99u);
  for (const auto& s : rects()) EXPECT_LE(s.right - s.left, 1.01f);
}

TEST_F(ChartRender, LineKeepsOnePointPerColumnAndBreaksAtGaps) {
  std::vector<Bar> b(300, Bar{1, 1, 1, 5, 1});
  for (int i = 0; i < 300; ++i) b[static_cast<size_t>(i)].close = 5 + (i % 7);
  b[150].close = kRendererNaN;
  auto bars = makeBars(b);
  bind(bars.get(), 0, 299, 0, 20);
  ZRXYLineRenderer line;
  run(line, bars.get(), true);
  ASSERT_EQ(line.segmentCount, 2);
  const auto& polys = ctx_->lineBatch.polylines;
  ASSERT_EQ(polys.size(), 2u);
  size_t total = 0;
  for (const auto& p : polys) {
    total += p.points.size();
    for (size_t i = 1; i < p.points.size(); ++i) EXPECT_LT(p.points[i - 1].x, p.points[i].x);
  }
  EXPECT_LE(total, 120u) << "at most one point per pixel column";
  // The last value of a column wins: the point of bar 299's column holds bar 299's value.
  const float y299 = static_cast<float>(static_cast<int>(values_->valueToPixel(b[299].close, rect_, 2)));
  EXPECT_FLOAT_EQ(polys[1].points.back().y, y299);
  // The line strokes its whole line on the realtime pass too.
  clearBatch();
  run(line, bars.get(), false);
  EXPECT_EQ(ctx_->lineBatch.polylines.size(), 2u);
}

TEST_F(ChartRender, XYLineResumesLevelFromTheBarBeforeAGap) {
  auto bars = makeBars(std::vector<Bar>(6, Bar{1, 1, 1, 1, 1}));
  bind(bars.get(), 0, 5, 0, 10);
  std::vector<int32_t> times;
  for (int i = 0; i < 6; ++i) times.push_back(1000 + i * 60);
  const double v[] = {kRendererNaN, kRendererNaN, 4, 5, 6, 7};
  ZRXYDataSeries xy("xy", 0, 6, times.data(), v);
  ZRXYLineRenderer line;
  run(line, &xy, true);
  ASSERT_EQ(line.segmentCount, 1);
  ASSERT_EQ(ctx_->lineBatch.polylines.size(), 1u);
  const auto& p = ctx_->lineBatch.polylines[0].points;
  ASSERT_EQ(p.size(), 5u) << "bar 1's column, then bars 2 to 5";
  EXPECT_FLOAT_EQ(p[0].y, p[1].y);
  EXPECT_FLOAT_EQ(p[0].x, static_cast<float>(static_cast<int>(dates_->timeToPixel(1060, rect_))));
}

TEST_F(ChartRender, AlignedCopiesSpanTheBaseWindow) {
  auto base = makeBars(std::vector<Bar>(10, Bar{1, 2, 0, 1, 1}));
  bind(base.get(), 2, 7, 0, 3);
  std::vector<Bar> other(20, Bar{100, 120, 90, 110, 1});
  auto second = makeBars(other, 1000 - 5 * 60);
  ZRCandlestickRenderer grey;
  grey.drawMode = 1;
  run(grey, second.get(), true);
  ASSERT_TRUE(grey.alignedBars);
  EXPECT_EQ(grey.alignedBars->count(), 6);
  for (const auto& s : rects()) {
    const uint32_t c = spriteColour(s);
    EXPECT_TRUE(c == 0x808080 || c == 0) << std::hex << c;
  }
  const size_t all = rects().size();
  clearBatch();
  run(grey, second.get(), false);
  EXPECT_LT(rects().size(), all) << "the realtime pass draws the last copied bar only";
  EXPECT_GT(rects().size(), 0u);

  ZRXYLineRenderer line;
  line.drawMode = 1;
  clearBatch();
  run(line, second.get(), true);
  ASSERT_TRUE(line.alignedSeries);
  EXPECT_EQ(line.alignedSeries->count(), 6);
  EXPECT_EQ(line.segmentCount, 1);
}

TEST_F(ChartRender, BadInputDrawsWhatItCan) {
  auto empty = makeBars({});
  bind(empty.get(), 0, 5, 0, 10);
  ZRCandlestickRenderer candles;
  ZRXYLineRenderer line;
  ZRCandleVolumeRender volume;
  ZRNoDrawRenderer nothing;
  for (ZRRender* r : std::initializer_list<ZRRender*>{&candles, &line, &volume, &nothing}) {
    run(*r, empty.get(), true);
    run(*r, nullptr, false);
  }
  EXPECT_EQ(rects().size(), 0u);
  // All closes NaN, one bar, a zero-height area.
  auto nan = makeBars(std::vector<Bar>(4, Bar{kRendererNaN, kRendererNaN, kRendererNaN, kRendererNaN, 0}));
  bind(nan.get(), 0, 3, 0, 10);
  rect_ = RectF{0, 50, 120, 50};
  for (ZRRender* r : std::initializer_list<ZRRender*>{&candles, &line, &volume}) {
    r->needsPrepare = true;
    run(*r, nan.get(), true);
  }
  EXPECT_EQ(line.segmentCount, 0);
  auto one = makeBars({{1, 2, 0, 1.5, 3}});
  bind(one.get(), 0, 0, 0, 3);
  line.needsPrepare = true;
  run(line, one.get(), true);
  EXPECT_EQ(line.segmentCount, 1);
  EXPECT_TRUE(ctx_->lineBatch.polylines.empty()) << "a one-point segment draws nothing";
  // Aligned drawing with a window outside the base series: no line and a bounded diagnostic.
  auto small = makeBars(std::vector<Bar>(3, Bar{1, 1, 1, 1, 1}));
  bind(small.get(), 0, 2, 0, 3);
  dates_->last = 9;
  line.drawMode = 1;
  for (int i = 0; i < 25; ++i) {
    line.needsPrepare = true;
    run(line, small.get(), true);
    EXPECT_EQ(line.segmentCount, 0);
  }
  EXPECT_EQ(lineRendererDiagnosticsWritten(), 20);
}

}  // namespace

// The history pass's rectangles are kept between frames: an unchanged view queues the same ones again,
// and a changed bar, a resize, a scroll or a new value range queues exactly what a renderer that never
// drew before queues for the same state (a stale cache would show the old candles).
TEST_F(ChartRender, KeptHistoryBarsFollowADataChangeAResizeAndAScroll) {
  std::vector<Bar> walk;
  for (int i = 0; i < 60; ++i) walk.push_back(Bar{10.0 + i % 7, 14.0 + i % 7, 8.0 + i % 5, 11.0 + i % 6, 10 + 3 * i});
  auto bars = makeBars(walk);
  bind(bars.get(), 10, 49, 0, 30);
  using Sprites = std::vector<tillerbay::RectSprite>;
  const auto same = [](const Sprites& a, const Sprites& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right || a[i].bottom != b[i].bottom ||
          a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b)
        return false;
    return true;
  };
  // One history pass of r as the view draws it (prepared again, as every frame may be).
  const auto pass = [&](ZRRender& r) {
    clearBatch();
    r.needsPrepare = true;
    run(r, bars.get(), true);
    return rects();
  };
  ZRCandlestickRenderer candles;
  ZRCandleVolumeRender volume;
  const auto check = [&](const char* step, uint64_t candleRecords, uint64_t volumeRecords) {
    ZRCandlestickRenderer freshCandles;
    ZRCandleVolumeRender freshVolume;
    EXPECT_TRUE(same(pass(candles), pass(freshCandles))) << step;
    EXPECT_TRUE(same(pass(volume), pass(freshVolume))) << step;
    EXPECT_EQ(candles.historyCache.records, candleRecords) << step;
    EXPECT_EQ(volume.historyCache.records, volumeRecords) << step;
  };
  const Sprites first = pass(candles);
  pass(volume);
  ASSERT_FALSE(first.empty());
  check("unchanged", 1, 1);
  EXPECT_EQ(candles.historyCache.replays, 1u);
  EXPECT_EQ(volume.historyCache.replays, 1u);

  bars->closes[20] = 25;  // a bar of the window changes in place
  bars->volumes[21] = 500;
  check("changed bars", 2, 2);
  EXPECT_FALSE(same(pass(candles), first));

  rect_ = RectF{0, 0, 300, 160};  // a resize
  check("resize", 3, 3);

  dates_->first = 15;  // a scroll by five bars
  dates_->last = 54;
  dates_->bindSeries(bars.get());
  check("scroll", 4, 4);

  values_->upper = 40;  // a new value range
  check("range", 5, 5);

  bars->closes[5] = 1;  // a bar outside the window changes nothing drawn
  check("outside the window", 5, 5);

  // Unbatched drawing keeps nothing and draws what it always did.
  ctx_->activeLineBatch = nullptr;
  clearBatch();
  run(candles, bars.get(), true);
  EXPECT_EQ(ctx_->lineBatch.rectCount, 0u);
  EXPECT_EQ(candles.historyCache.records, 5u);
}
