// The built-in studies' renderers drawn straight onto the window context's picture: warm-up and missing
// studies, the colours of rise, fall, direction and scheme, the segment records they skip, the
// smoother's window, Renko bricks, the renderers by name, and bad input that draws nothing and never
// crashes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/render/indicator_band_renderers.h"
#include "chart/engine/render/indicator_line_renderers.h"
#include "chart/engine/render/indicator_renderer_factory.h"
#include "chart/engine/render/renko_renderer.h"
#include "chart/engine/render/zr_candle_renderers.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "context_fixture.h"

namespace {

using namespace chart::engine;
using platform::gfx::RectF;
using tillerbay::ZROHLCDataSerial;
using tillerbay::ZRXYDataSeries;
// Marks values a study does not have, such as the trend before its warm-up or the close of a bar.
const double kIndicatorNaN = std::numeric_limits<double>::quiet_NaN();

// Over the 240 pixel wide rectangle ten bars give slots of 24 pixels, the figure behind the brick
// widths further down.
constexpr int32_t kBars = 10;

// 0xBBGGRR as the picture's 0xAARRGGBB.
uint32_t argbOf(uint32_t colorRef) {
  // Swaps red and blue and makes the colour opaque: 0x00A5FF becomes 0xFFFFA500. Without the swap,
  // count would look for the wrong colour.
  return 0xFF000000u | ((colorRef & 0xFF) << 16) | (colorRef & 0xFF00) | ((colorRef >> 16) & 0xFF);
}

// Judges renderers by the pixels they leave. The active line batch is not set here, unlike in the
// formula tests, and the helpers read the swap chain's image directly.
class ChartRenderIndicator : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    for (int32_t i = 0; i < kBars; ++i) times_.push_back(1000 + 60 * i);
    bars_ = std::make_shared<ZROHLCDataSerial>("b", 0, kBars, times_.data());
    for (int32_t i = 0; i < kBars; ++i) bars_->setBar(i, times_[static_cast<size_t>(i)], 5, 15, 2, 10, 100);
    dates_ = createDateAxis(bars_.get(), 0, kBars - 1);
    values_.lower = 0;
    values_.upper = 20;
    plot_.main = bars_.get();
    plot_.dates = dates_.get();
    plot_.values = &values_;
    // Both pixel helpers take black as the empty background, so a test that draws again and wants
    // a fresh count must fill the picture first.
    picture().fill(0xFF000000);
  }
  platform::gfx::Image& picture() { return ctx_->swapChain->Color().image(); }
  std::shared_ptr<ZRXYDataSeries> series(std::vector<double> v) {
    return std::make_shared<ZRXYDataSeries>("s", 0, static_cast<int32_t>(v.size()), times_.data(), v.data());
  }
  std::shared_ptr<ZRXYDataSeries> rising() { return series({1, 3, 5, 7, 9, 11, 13, 15, 17, 19}); }
  void run(ZRRender& r, const tillerbay::ZRBaseDataSerial* s = nullptr) {
    // Forces the renderer to rebuild its points, since the tests change a study or the axis
    // between two runs of the same renderer.
    r.needsPrepare = true;
    runRenderer(r, ctx_.get(), rect_, plot_, *dates_, values_, bars_.get(), s ? s : bars_.get());
  }
  // Pixels of that colour inside the data rectangle, also where a smoothed edge covers them partly
  // (the colour scaled over the black background).
  int count(uint32_t colorRef) {
    const uint32_t want = argbOf(colorRef);
    auto channel = [](uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    // The brightest channel is the divisor below, so the colour asked for must not be black.
    const int wantMax = std::max({channel(want, 16), channel(want, 8), channel(want, 0)});
    int n = 0;
    for (int y = 0; y < static_cast<int>(rect_.bottom); ++y)
      for (int x = 0; x < static_cast<int>(rect_.right); ++x) {
        const uint32_t p = picture().pixel(x, y);
        const int pMax = std::max({channel(p, 16), channel(p, 8), channel(p, 0)});
        // Faint pixels are skipped because their hue is too coarse to compare. For a full-strength
        // colour this drops coverage below about 38 percent (96 of 255).
        if (pMax < 96) continue;
        // Coverage is estimated from the brightest channel, and all three must then fit within 12.
        // A half-covered red of (128, 0, 0) gives about 0.5 and matches 0x0000FF. By the same rule
        // a mid grey counts as partly covered white.
        const double a = static_cast<double>(pMax) / wantMax;
        bool same = true;
        for (int shift : {16, 8, 0}) same = same && std::abs(channel(p, shift) - a * channel(want, shift)) <= 12;
        n += same;
      }
    return n;
  }
  // Looks at the whole picture, not just the data rectangle, so drawing that strays outside is
  // noticed too. Alpha is masked off.
  int lit() {
    int n = 0;
    for (int y = 0; y < picture().height(); ++y)
      for (int x = 0; x < picture().width(); ++x) n += (picture().pixel(x, y) & 0xFFFFFF) != 0;
    return n;
  }

  std::vector<int32_t> times_;
  std::shared_ptr<ZROHLCDataSerial> bars_;
  std::unique_ptr<ZRDateAxis> dates_;
  ZRValueAxis values_;
  FixturePlot plot_;
  RectF rect_{0, 0, 240, 200};
};

TEST_F(ChartRenderIndicator, StudiesDrawOnceWarmAndReleaseTheirBuffersWithoutASeries) {
  auto kama = std::make_shared<KamaCore>();
  kama->kama1 = rising();
  kama->kama2 = series({19, 17, 15, 13, 11, 9, 7, 5, 3, 1});
  // Warm-up is told by the number of results: with seven the points are prepared but not drawn,
  // and the eighth added below lets the same lines appear.
  kama->results.assign(7, 0);
  KamaRender k;
  k.core = kama;
  run(k);
  EXPECT_EQ(k.pointCount, kBars);
  EXPECT_EQ(lit(), 0) << "seven results: the lines exist but nothing is drawn";
  kama->results.push_back(0);
  run(k);
  EXPECT_GT(count(kRiseColour), 0) << "kama1 rises";
  EXPECT_GT(count(0xFF0000), 0) << "kama2 falls after its first point";

  auto boll = std::make_shared<WtBollCore>();
  // A point is coloured as rising only if it is above the one before it. The repeats 6, 6 and 9,
  // 9, 9 therefore count as falling, while the first point, with nothing before it, counts as
  // rising.
  boll->centre = series({5, 6, 6, 5, 7, 8, 9, 9, 9, 10});
  boll->upper2 = boll->upper3 = boll->down2 = boll->down3 = rising();
  boll->results.assign(8, 0);
  WeightBoolRender w;
  w.core = boll;
  run(w);
  ASSERT_EQ(w.pointCount, kBars);
  const std::vector<uint32_t> centre(w.buffers[0].colours.begin(), w.buffers[0].colours.end());
  EXPECT_EQ(centre, (std::vector<uint32_t>{kRiseColour, kRiseColour, kFallColour, kFallColour, kRiseColour,
                                           kRiseColour, kRiseColour, kFallColour, kFallColour, kRiseColour}));
  // One missing band is enough to drop the whole study: the point count returns to 0 and every
  // buffer is emptied, so no old lines can be drawn.
  boll->down3.reset();
  run(w);
  EXPECT_EQ(w.pointCount, 0);
  for (const StudyLineBuffer& b : w.buffers) EXPECT_TRUE(b.points.empty() && b.colours.empty());
  picture().fill(0xFF000000);
  w.needsPrepare = false;
  run(w);
  EXPECT_EQ(lit(), 0);
}

TEST_F(ChartRenderIndicator, TrendSegmentsSkipTheFirstRecordAndTakeTheirDirectionColour) {
  auto line = series({4, 5, 6, 7, 8, 9, 8, 7, 6, 5});
  // The third field is the direction and the next two are the first and last bar. The closing
  // number is the time of that last bar: 1000 + 60 * 4 = 1240 and 1000 + 60 * 9 = 1540.
  const std::vector<TrendSegment> records = {{0, 0, 1, 0, 4, 0, 1240}, {0, 0, 0, 4, 9, 0, 1540}};
  auto ema = std::make_shared<EMACore>();
  ema->lines[0] = TrendLine{line, records};
  ZREMARender e;
  e.core = ema;
  run(e);
  // Two records leave one span, because the first is skipped. The one left has inclusive ends,
  // hence the + 1 in its length.
  ASSERT_EQ(e.sets[0].segments.size(), 1u);
  const TrendSegmentSet::Span span = e.sets[0].segments[0];
  EXPECT_EQ(span.direction, 0);
  EXPECT_EQ(span.last - span.first + 1, 6) << "bars 4 to 9";
  EXPECT_EQ(count(0x0000FF), 0);
  EXPECT_GT(count(0x00FF00), 0) << "direction 0 of the first line";

  picture().fill(0xFF000000);
  auto xtrend = std::make_shared<XTrendCore>();
  xtrend->line = TrendLine{line, records};
  ZRXTrendCoreRender x;
  x.core = xtrend;
  run(x);
  // Direction 0 is red here but green for the first line of the other renderer, so the two colour
  // tables cannot be merged.
  EXPECT_GT(count(0x0000FF), 0) << "direction 0 from bar 4 to bar 9";
  EXPECT_EQ(count(0x00FF00), 0) << "the first record draws nothing";
}

TEST_F(ChartRenderIndicator, SmootherStrokesTheWindowWithoutItsLastBar) {
  auto phi = std::make_shared<PhiSmootherCore>();
  // The first line falls to bar 4 and then rises, so it shows both direction colours. The last is
  // flat and is found by its own entry in the colour list.
  phi->lines = {series({9, 8, 7, 6, 5, 6, 7, 8, 9, 10}), rising(), series({2, 2, 2, 2, 2, 2, 2, 2, 2, 2})};
  phi->colours = {0xFFFFFF, 0x808080, 0xFF00FF};
  ZRPhiSmootherCoreRender r;
  r.core = phi;
  struct Case {
    int32_t first, last, points;
    bool drawn;
  };
  // The stroke leaves out the window's last bar, so the point count is last minus first: bars 3 to
  // 5 give 2. A single point, from bars 3 to 4, is counted but cannot form a line.
  const Case cases[] = {{0, 9, 9, true}, {3, 5, 2, true}, {3, 4, 1, false}, {4, 4, 0, false}};
  for (const Case& c : cases) {
    dates_ = createDateAxis(bars_.get(), c.first, c.last);
    // The old axis was destroyed by the assignment, so the plot's plain pointer has to be renewed
    // before the next run.
    plot_.dates = dates_.get();
    picture().fill(0xFF000000);
    run(r);
    EXPECT_EQ(r.pointCount, c.points) << c.first << ".." << c.last;
    EXPECT_EQ(lit() > 0, c.drawn) << c.first << ".." << c.last;
  }
  dates_ = createDateAxis(bars_.get(), 0, 9);
  plot_.dates = dates_.get();
  picture().fill(0xFF000000);
  run(r);
  EXPECT_GT(count(0xFFFF00), 0) << "line 0 falls first (y grows)";
  EXPECT_GT(count(0x00A5FF), 0) << "then rises";
  EXPECT_GT(count(0xFF00FF), 0) << "the last line in its own colour";
}

TEST_F(ChartRenderIndicator, SupertrendSchemesAndFlagsAtTrendChanges) {
  auto st = std::make_shared<ClusterAiCore>();
  // Bar 0 has no trend yet, so the run starts at bar 1 and stays up to the end.
  st->trend = series({kIndicatorNaN, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  st->lower = series({4, 4, 4, 4, 5, 5, 5, 6, 6, 6});
  st->upper = series({16, 16, 16, 16, 15, 15, 15, 14, 14, 14});
  // The only score other than 0 sits on bar 5, the bar where the trend turns in the second half of
  // the test.
  st->score = series({0, 0, 0, 0, 0, 0.7, 0, 0, 0, 0});
  ClusterSupertrendRender r;
  r.core = st;
  const struct {
    int32_t scheme;
    uint32_t up;
  } schemes[] = {{0, 0x0000FF}, {1, 0x0000FF}, {2, 0x00A5FF}, {3, 0x00FFFF}, {4, 0xFFFFFF}, {5, 0xD355BA}};
  for (const auto& s : schemes) {
    picture().fill(0xFF000000);
    r.colorScheme = s.scheme;
    run(r);
    EXPECT_GT(count(s.up), 0) << s.scheme;
  }
  // A turn at bar 5 ends the up run and starts a down one, flagged there.
  st->trend = series({kIndicatorNaN, 1, 1, 1, 1, -1, -1, -1, -1, -1});
  // Scheme 1 draws its runs in red and green, so white pixels can be put down to the flag's
  // number. Scheme 4 would not do, as its up colour is white itself.
  r.colorScheme = 1;
  picture().fill(0xFF000000);
  run(r);
  EXPECT_GT(count(0x0000FF), 0);
  EXPECT_GT(count(0x00FF00), 0);
  EXPECT_GT(count(0xFFFFFF), 0) << "the flag's number";
}

TEST_F(ChartRenderIndicator, RenkoBrickOfOneBarIsWidenedByHalfAUnit) {
  // Plain bars without closes draw nothing, so the picture holds the bricks alone.
  auto base = std::make_shared<ZROHLCDataSerial>("b", 0, kBars, times_.data());
  for (int32_t i = 0; i < kBars; ++i) base->setBar(i, times_[static_cast<size_t>(i)], 5, 15, 2, kIndicatorNaN, 100);
  auto renko = std::make_shared<RenkoStudy>();
  renko->bricks = std::make_shared<ZROHLCDataSerial>("r", 0, 3);
  // The study exposes its bricks as const. Writing through the cast is valid because the series
  // was created as a non-const object.
  auto* bricks = const_cast<ZROHLCDataSerial*>(renko->bricks.get());
  // A brick carries the time of its last bar and begins after the previous brick's. This one,
  // ending at bar 3, fixes where the next starts.
  bricks->setBar(0, times_[3], 8, 10, 8, 10, 0);
  bricks->setBar(1, times_[4], 10, 12, 10, 12, 0);  // bar 4 alone
  bricks->setBar(2, times_[8], 12, 14, 12, 14, 0);  // bars 5 to 8
  renko->firstBrick = 0;
  renko->lastBrick = 2;
  ZRRenkoRender r;
  r.study = renko;
  r.showBars = true;
  r.baseBars = base.get();
  run(r, base.get());
  // Counts the lit pixels of one row. That equals a brick's width only at a price that no other
  // brick touches, hence 11 for the brick from 10 to 12 and 13 for the one from 12 to 14.
  auto widthAt = [&](double price) {
    const int y = static_cast<int>(values_.valueToPixel(price, rect_, 2));
    int n = 0;
    for (int x = 0; x < static_cast<int>(rect_.right); ++x) n += (picture().pixel(x, y) & 0xFFFFFF) != 0;
    return n;
  };
  // Unit floor(240 / 10) − 4 = 20, half (20 − 2) / 2 = 9: one bar gives 18 pixels, and the frame
  // one more on each side.
  EXPECT_NEAR(widthAt(11), 18 + 2, 1);
  const float bar = dates_->timeToPixel(times_[5], rect_), bar8 = dates_->timeToPixel(times_[8], rect_);
  // A brick of several bars is not widened: it runs from the pixel of bar 5 to that of bar 8,
  // about three slots or 72 pixels, and the frame adds 2.
  EXPECT_NEAR(widthAt(13), std::floor(bar8) - std::floor(bar) + 2, 1) << "bars 5 to 8 span their own pixels";

  // The brick series itself, one brick per slot, coloured by direction.
  picture().fill(0xFF000000);
  // Both directions occur, so both brick colours must show up. The date axis is rebuilt over the
  // three bricks because they now take the place of the bars.
  renko->directions = {1, 1, 0};
  r.showBars = false;
  dates_ = createDateAxis(renko->bricks.get(), 0, 2);
  plot_.dates = dates_.get();
  run(r, renko->bricks.get());
  EXPECT_GT(count(0x00A5FF), 0);
  EXPECT_GT(count(0xFFFF00), 0);
}

TEST_F(ChartRenderIndicator, RenderersByNameAndBadInputDrawNothing) {
  // Names are matched as spelled here: internal_EMACor finds a renderer while internal_EMACore,
  // checked below, does not.
  const char* const names[] = {"render_weightbool", "internal_kamacore", "internal_EMACor", "internal_XTrendCore",
                               "internal_PhiSmootherCore", "internal_trendchannelcore", "ClusterSupertrendRender0",
                               "ClusterSupertrendRender4", "internal_Chanlun", "internal_FenxinCore",
                               "internal_linebreakcore", "internal_PatternChannelCore",
                               "internal_LorentzianDistanceCore"};
  for (const char* name : names) {
    std::unique_ptr<ZRRender> r = createIndicatorRenderer(name);
    ASSERT_TRUE(r) << name;
    EXPECT_STREQ(r->name, name);
    // Of these renderers only the KAMA one reports that it affects the range.
    EXPECT_EQ(r->affectsRange, std::string(name) == "internal_kamacore") << name;
    run(*r);  // no study bound
    EXPECT_EQ(lit(), 0) << name;
  }
  auto st = createIndicatorRenderer("ClusterSupertrendRender3");
  // The number in the name is not the scheme itself: 3 selects scheme 4.
  EXPECT_EQ(dynamic_cast<ClusterSupertrendRender&>(*st).colorScheme, 4);
  EXPECT_FALSE(createIndicatorRenderer("internal_EMACore"));
  EXPECT_FALSE(createIndicatorRenderer(nullptr));

  // Studies of values that are not numbers, of one bar, and of segment records past their series.
  auto nan = series(std::vector<double>(kBars, kIndicatorNaN));
  auto one = std::make_shared<ZRXYDataSeries>("s", 0, 1, times_.data(), std::vector<double>{5}.data());
  // The same series fills every slot of every study, once with ten values that are not numbers and
  // once with a single value, too few for a line.
  for (const auto& s : {nan, one}) {
    // Eight results put the study past its warm-up, so an empty picture is due to the values and
    // not to the warm-up check.
    auto kama = std::make_shared<KamaCore>(KamaCore{s, s, std::vector<double>(8, 0)});
    KamaRender k;
    k.core = kama;
    auto boll = std::make_shared<WtBollCore>(WtBollCore{s, s, s, s, s, std::vector<double>(8, 0)});
    WeightBoolRender w;
    w.core = boll;
    auto ema = std::make_shared<EMACore>();
    // The first record would be skipped anyway. The second is the real case, with bars -5 to 500
    // reaching past both ends of the series.
    ema->lines[0] = TrendLine{s, {{0, 0, 1, 0, 3, 0, 0}, {0, 0, 1, -5, 500, 0, 99999}}};
    ZREMARender e;
    e.core = ema;
    auto xt = std::make_shared<XTrendCore>(XTrendCore{ema->lines[0]});
    ZRXTrendCoreRender x;
    x.core = xt;
    // The middle line is null and the colour list is empty, so the renderer cannot count on three
    // lines or on a colour for each.
    auto phi = std::make_shared<PhiSmootherCore>(PhiSmootherCore{{s, nullptr, s}, {}});
    ZRPhiSmootherCoreRender p;
    p.core = phi;
    auto ai = std::make_shared<ClusterAiCore>();
    ai->mode = 1;
    ai->trend = ai->upper = ai->lower = s;
    // The middle cluster is left without series, between two that have them.
    ai->clusters = {{s, s, s}, {}, {s, s, s}};
    ClusterSupertrendRender c;
    c.core = ai;
    ZRRender* all[] = {&k, &w, &e, &x, &p, &c};
    for (ZRRender* r : all) run(*r);
  }
  // The picture was not filled again since the set-up, so this one check covers the unbound
  // renderers and both rounds of studies.
  EXPECT_EQ(lit(), 0);
  auto nanBars = std::make_shared<ZROHLCDataSerial>("b", 0, kBars, times_.data());
  // The brick range -3 to 50 exceeds the ten bars on both sides, and no directions are given. Both
  // display modes have to cope with that.
  auto renko = std::make_shared<RenkoStudy>(RenkoStudy{nanBars, {}, -3, 50});
  ZRRenkoRender renkoRender;
  renkoRender.study = renko;
  renkoRender.baseBars = nanBars.get();
  for (bool showBars : {true, false}) {
    renkoRender.showBars = showBars;
    run(renkoRender, nanBars.get());
  }
  EXPECT_EQ(lit(), 0);
}

}  // namespace
