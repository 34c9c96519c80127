// The painters of the price plot as the built chart view draws them: the legend at the last bar and
// under the mouse with its buttons, the dangling-series trace, the crosshair's date label, the
// seconds toolbar's toggles, the end marker and the time-to-x mapping of the depth column.

#include <algorithm>
#include <cmath>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "chart/engine/plot/contract_info_painter.h"
#include "chart/engine/plot/dom_column_painter.h"
#include "chart/engine/plot/dom_tick_queue.h"
#include "app/app_settings.h"
#include "chart/engine/plot/legend_painter.h"
#include "core/strategy_trigger_line.h"
#include "chart/engine/render/layer_compositor.h"
#include "chart/engine/render/zr_line_renderer.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "platform/os/debug_output.h"
#include "view_fixture.h"

namespace {

using namespace chart_view_test;
using chart::engine::ZRXYPlot;

// Pixels that differ between two pictures inside a rectangle.
int differingIn(const gfx::Image& a, const gfx::Image& b, const gfx::RectF& r) {
  // Edges are cut to whole pixels and right and bottom are exclusive, so a rectangle from 10.7 to
  // 13.2 covers x 10, 11 and 12. The rectangle is not clipped here and both pictures are read at
  // the same coordinates, so they must share one size. An empty rectangle gives 0, which a test
  // expecting "no difference" would accept.
  int n = 0;
  for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y)
    for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

// Fixture for the painter tests. The painters leave their hit rectangles and row records in the
// plot while they draw, so the tests set the model, draw a frame and then read those records or
// compare pictures. After a change to the model or the plot, a new `redraw` has to come before the
// records are read again.
class ChartPainterTest : public ChartViewTest {
 protected:
  // Opens a view on the fixture's model and draws one frame, so the plot's records are already
  // filled when a test first reads them. The caller keeps the returned view alive for as long as
  // it uses references into its plots.
  std::unique_ptr<chart::engine::D2DXYChartView> build(TestPane& pane) {
    auto v = open(pane, &model);
    pane.frame();
    return v;
  }
  gfx::Image redraw(TestPane& pane) {
    // Without this a layer that does not know of a changed model field could be taken over from
    // the last frame, and the test would compare stale pixels.
    pane.layerCompositor().markAllDirty();
    return pane.frame();
  }
  // The price plot is the first sub-plot. The reference ends with the view.
  static ZRXYPlot& price(chart::engine::D2DXYChartView& v) { return *v.plot->subplots.front(); }
  // The strip of the legend's first line.
  static gfx::RectF legendStrip(const ZRXYPlot& p) {
    // Starts at the title's bottom edge, 300 wide and 14 high. It leaves out the rest of the plot,
    // so a crosshair drawn lower down does not count as a change of the legend.
    return {p.innerRect.left, p.titleBox[3], p.innerRect.left + 300, p.titleBox[3] + 14};
  }
};

TEST_F(ChartPainterTest, ChartPainterLegendShowsTheBarUnderTheMouseElseTheLast) {
  TestPane pane(&global, 640, 360, 1.0f);
  auto view = build(pane);
  ZRXYPlot& p = price(*view);
  // The baseline for the last bar's values, taken before the crosshair is switched on; the later
  // pictures are held against it.
  const gfx::Image last = redraw(pane);
  const float below = p.dataRect.bottom - 20;  // the crosshair's horizontal line stays off the legend
  const float x10 = p.dateAxis->timeToPixel(bars->times[30], p.dataRect);
  p.setCrosshairVisible(true);
  p.setMousePosition(static_cast<int32_t>(x10), static_cast<int32_t>(below));
  const gfx::Image under = redraw(pane);
  expectMatchesReference(under, "chart_painter_legend_under_mouse", 24, 60);
  EXPECT_GT(differingIn(under, last, legendStrip(p)), 30) << "the values of bar 30";
  // In the right spaces the legend goes back to the last bar.
  p.setMousePosition(static_cast<int32_t>(p.innerRect.right - 3), static_cast<int32_t>(below));
  // An exact match: the values and their colours must be those of the baseline, not merely close
  // to them.
  EXPECT_EQ(differingIn(redraw(pane), last, legendStrip(p)), 0);
  // A hidden crosshair shows the last bar too.
  p.setCrosshairVisible(false);
  // The same mouse position that gave other values above, so the hidden crosshair is the one thing
  // that brings the last bar back.
  p.setMousePosition(static_cast<int32_t>(x10), static_cast<int32_t>(below));
  EXPECT_EQ(differingIn(redraw(pane), last, legendStrip(p)), 0);
  ASSERT_EQ(p.contractRows.size(), 1u);
  EXPECT_GT(p.contractRows[0].y, p.titleBox[3] + chart::engine::chartLineHeight()) << "the rows go on below the legend";
  // A hidden legend: the rows start just below the title.
  p.showLegend = false;
  redraw(pane);
  // The sum is cut to a whole pixel before 1 is added: a title ending at 20.5 gives 25.5, then 25,
  // and the row starts at 26.
  EXPECT_EQ(p.contractRows[0].y, static_cast<int32_t>(p.titleBox[3] + 5) + 1);
}

// Two formulas of two lines each go into the sub-plots below the price plot. The buttons belong to
// the formula, not to the line, so one pair is expected for the two lines.
TEST_F(ChartPainterTest, ChartPainterLegendButtonsOnePairPerFormulaInOrder) {
  for (const char* name : {"MA", "BOLL"}) {
    chart::engine::ChartFormula f;
    f.name = name;
    for (const char* line : {"A", "B"}) {
      chart::engine::ChartFormulaLine l;
      l.name = line;
      auto s = std::make_shared<tillerbay::ZRXYDataSeries>(line, 6, bars->count(), bars->times, 3500.0);
      // The range is brought up to date after the series is built and before the formula is handed
      // to the model.
      s->updateRange();
      l.series = s;
      f.lines.push_back(l);
    }
    model.secondaryFormulas.push_back(f);
  }
  TestPane pane(&global, 640, 480, 1.0f);
  auto view = build(pane);
  // Starts at 1 because sub-plot 0 is the price plot, which has none of these formulas.
  for (size_t i = 1; i < view->plot->subplots.size(); ++i) {
    ZRXYPlot& sub = *view->plot->subplots[i];
    // The first and last renderer are marked by hand as the ends of their formula. This happens
    // after `build` has drawn once, so the redraw below is what fills the button lists the test
    // reads.
    sub.renderers.back()->isLastLine = true;
    sub.renderers.front()->lineIndex = 0;
  }
  const gfx::Image before = redraw(pane);
  for (size_t i = 1; i < view->plot->subplots.size(); ++i) {
    const ZRXYPlot& sub = *view->plot->subplots[i];
    ASSERT_EQ(sub.legendMoreButtons.size(), 1u);
    ASSERT_EQ(sub.legendCloseButtons.size(), 1u);
    EXPECT_FLOAT_EQ(sub.legendCloseButtons[0].left, sub.legendMoreButtons[0].right + 5) << "inset 5 after the more button";
    EXPECT_GT(sub.closeButtonRect[2], sub.closeButtonRect[0]) << "the sub-plot's own buttons";
    // The button's right edge is 30 in from the data area's right, cut to a whole pixel.
    EXPECT_EQ(sub.moreButtonRect[2], static_cast<int32_t>(sub.dataRect.right - 30));
  }
  // The more button lights up under the mouse.
  const gfx::RectF more = view->plot->subplots[1]->legendMoreButtons[0];
  // The position goes to the whole plot in its own coordinates, not to the sub-plot, and is the
  // middle of the button as recorded by the last redraw.
  view->plot->setMousePosition(static_cast<int32_t>((more.left + more.right) / 2),
                               static_cast<int32_t>((more.top + more.bottom) / 2));
  expectMatchesReference(redraw(pane), "chart_painter_legend_buttons_hovered", 24, 60);
}

TEST_F(ChartPainterTest, ChartPainterLegendTracesADanglingSeriesAtPowersOfTwo) {
  TestPane pane(&global, 640, 360, 1.0f);
  auto view = build(pane);
  // Owned by the test, while the plot gets the bare pointer further down. That is what lets the
  // series disappear while its entry stays in the plot.
  auto dangling = std::make_unique<tillerbay::ZRXYDataSeries>("gone", 6, 0);
  // Read while the series still lives; after the reset the number is the sole way to name it in
  // the expected trace.
  const uint64_t serial = dangling->serialNumber;
  ZRXYPlot& p = price(*view);
  auto r = std::make_unique<chart::engine::ZRXYLineRenderer>();
  r->setName("ma_gone");
  p.addRenderer(dangling.get(), std::move(r));
  // Released while plotted: the legend and the renderer pass must not read it (the sanitiser sees
  // any read of the freed series).
  dangling.reset();
  // Has to exist before the redraws, since it collects the debug output written from here on.
  platform::os::DebugCapture capture;
  // The counter belongs to no plot or view, so it may already be above zero. The test therefore
  // works with the increase and not with a fixed value.
  const int64_t start = chart::engine::legendDanglingSeriesCount();
  // One dangling series and five pictures: the count is expected to rise by one per redraw.
  for (int i = 0; i < 5; ++i) redraw(pane);
  EXPECT_EQ(chart::engine::legendDanglingSeriesCount(), start + 5);
  int traced = 0;
  const std::string named = "ds=#" + std::to_string(serial) + " render=ma_gone";
  for (const std::string& t : capture.texts())
    if (t.find("[LEGEND-AV]") != std::string::npos) {
      ++traced;
      // The trace must name the series by its serial number and its renderer, both of which can be
      // known without touching the freed object.
      EXPECT_NE(t.find(named), std::string::npos) << t;
      EXPECT_EQ(t.find("0x"), std::string::npos) << "no addresses";
    }
  int expected = 0;
  // `k & (k - 1)` clears the lowest set bit, so it is zero for powers of two. From a start of 0
  // the counts 1 to 5 give traces at 1, 2 and 4, so three; from a start of 5 the counts 6 to 10
  // give one, at 8.
  for (int64_t k = start + 1; k <= start + 5; ++k) expected += (k & (k - 1)) == 0;
  EXPECT_EQ(traced, expected);
  // A series built later at the same address is not taken for the released one.
  auto again = std::make_unique<tillerbay::ZRXYDataSeries>("new", 6, 0);
  // The entry stays in the plot's list, but its handle yields null, and `released` tells that a
  // series was there before.
  EXPECT_EQ(p.series.back().get(), nullptr);
  EXPECT_TRUE(p.series.back().released());
}

TEST_F(ChartPainterTest, ChartPainterCrosshairDateLabelFlipsAtTheRightEnd) {
  TestPane pane(&global, 640, 360, 1.0f);
  auto view = build(pane);
  ZRXYPlot& p = price(*view);
  p.setCrosshairVisible(true);
  struct Case {
    int32_t bar;
    bool flipped;
  };
  // Bar 30 has room for the label on its right. Bar 119 is the last bar, where the label must
  // change sides.
  for (const Case c : {Case{30, false}, Case{119, true}}) {
    SCOPED_TRACE(c.bar);
    const float barX = p.dateAxis->timeToPixel(bars->times[c.bar], p.dataRect);
    // The mouse gets the bar's x cut to a whole pixel, while the label is expected 5 from the
    // uncut `barX`. So the label follows the bar and not the mouse.
    p.setMousePosition(static_cast<int32_t>(barX), static_cast<int32_t>(p.dataRect.top + 40));
    const gfx::Image shown = redraw(pane);
    if (c.flipped) {
      EXPECT_LT(p.crosshairLabelLeft, barX - 5) << "left of the line";
      expectMatchesReference(shown, "chart_painter_crosshair_flipped", 24, 60);
    } else {
      EXPECT_FLOAT_EQ(p.crosshairLabelLeft, barX + 5);
    }
    EXPECT_TRUE(p.mouseInDataArea);
  }
  // A plot narrower than two labels: the flipped label sticks at the data area's left.
  TestPane narrow(&global, 190, 300, 1.0f);
  auto small = build(narrow);
  ZRXYPlot& q = price(*small);
  q.setCrosshairVisible(true);
  q.setMousePosition(static_cast<int32_t>(q.dateAxis->timeToPixel(bars->times[119], q.dataRect)),
                     static_cast<int32_t>(q.dataRect.top + 40));
  redraw(narrow);
  // Flipping would push the label past the left edge here, so it is held 5 inside the data area
  // instead.
  EXPECT_FLOAT_EQ(q.crosshairLabelLeft, q.dataRect.left + 5);
}

// The depth toggle is expected for all three contracts. The underlying button comes with kind 3 or
// with several legs, the IV button with kind 3 alone.
TEST_F(ChartPainterTest, ChartPainterSecondsToolbarTogglesByContractKind) {
  struct Case {
    uint32_t kind;
    bool multiLeg, u, iv;
  };
  for (const Case c : {Case{2, false, false, false}, Case{3, false, true, true}, Case{2, true, true, false}}) {
    SCOPED_TRACE(c.kind * 10 + c.multiLeg);
    // The contract is changed before the view is built, and each case builds its own pane and
    // view, so no button rectangle is carried over from the case before.
    contract->contractType = c.kind;
    contract->isMultiLeg = c.multiLeg;
    TestPane pane(&global, 640, 360, 1.0f);
    auto view = build(pane);
    const ZRXYPlot& p = price(*view);
    EXPECT_GT(p.domToggleRect.right, p.domToggleRect.left);
    // A right edge above zero is the sign that a button was drawn; in a fresh plot an undrawn
    // button's rectangle stays at zero.
    EXPECT_EQ(p.underlyingButtonRect.right > 0, c.u);
    EXPECT_EQ(p.ivButtonRect.right > 0, c.iv);
    // From left to right the buttons stand as IV, underlying, depth, so the leftmost is the first
    // of these that the case shows.
    const float leftmost = c.iv ? p.ivButtonRect.left : c.u ? p.underlyingButtonRect.left : p.domToggleRect.left;
    EXPECT_LT(p.toolbarLeft, leftmost) << "the seconds stand left of the buttons, the legend wraps before them";
    if (c.iv) {
      // The view reads the model while drawing, so a redraw is enough to show the switched-on
      // button. It is switched off again to start the next case as the first one did.
      model.ivOn = true;
      expectMatchesReference(redraw(pane), "chart_painter_option_toolbar", 24, 60);
      model.ivOn = false;
    }
  }
}

TEST_F(ChartPainterTest, ChartPainterEndMarkerWhileScrolledBack) {
  TestPane pane(&global, 640, 360, 1.0f);
  auto view = build(pane);
  const ZRXYPlot& p = price(*view);
  // At the newest bar there is nothing to go back to: no marker, and its rectangle stays zero.
  EXPECT_EQ(p.endMarkerRect[2], 0);
  // Twelve bars are scrolled out at the right, and the marker appears with the next redraw, which
  // rewrites the same record that `p` refers to.
  model.rightScrollBars = 12;
  redraw(pane);
  EXPECT_EQ(p.endMarkerRect[2], static_cast<int32_t>(p.innerRect.right - 1));
  // The width is fixed at 21, while the height follows the font.
  EXPECT_EQ(p.endMarkerRect[2] - p.endMarkerRect[0], 21);
  EXPECT_EQ(p.endMarkerRect[3] - p.endMarkerRect[1], chart::engine::chartTextHeight() + 6);
}

// Needs no view: the mapping works on a plain layout of x positions, times and a count.
TEST(ChartPainterTimeToX, InterpolatesAndExtrapolatesOverDrawnTicks) {
  const float xs[] = {10, 20, 30};
  // The first two ticks share a time, so a slope over that pair would divide by zero.
  const double times[] = {100, 100, 110};
  const double rising[] = {100, 105, 110};
  struct Case {
    const double* t;
    int32_t n;
    double time;
    float x;
  };
  // Without ticks the result is 0, and one tick gives its own x for any time. Inside, 102.5 lies
  // halfway from 100 to 105, so x is 15. Outside, the end pair's slope goes on: 95 gives 10 - 10 =
  // 0 and 115 gives 30 + 10 = 40. With equal first times, 90 falls back to the first x, 10, and
  // 105 uses the pair after them, giving 25.
  const Case cases[] = {
      {rising, 0, 100, 0},  {rising, 1, 500, 10},  {rising, 3, 102.5, 15}, {rising, 3, 95, 0},
      {rising, 3, 115, 40}, {times, 3, 90, 10},   {times, 3, 105, 25},    {rising, 3, 110, 30},
  };
  for (const Case& c : cases) {
    chart::engine::TickColumnLayout l;
    l.xs = xs;
    l.times = c.t;
    l.count = c.n;
    EXPECT_FLOAT_EQ(chart::engine::interpolateXForTime(l, c.time), c.x) << c.n << " " << c.time;
  }
}

}  // namespace

namespace {

using chart::engine::DomTickQueue;
using chart::engine::DomTickRecord;

// A queue of n ticks around the last bar's close, one a second, volumes 1..9 with alternating delta.
std::shared_ptr<DomTickQueue> tickQueue(int32_t n, double price) {
  // The ring holds 64 ticks, so a larger n pushes out the oldest and the queue keeps the last 64.
  auto q = std::make_shared<DomTickQueue>(64);
  for (int32_t i = 0; i < n; ++i) {
    auto t = std::make_shared<DomTickRecord>();
    // Runs through price - 2 to price + 2 and starts again, with bid and ask one to either side.
    t->lastPrice = price + (i % 5) - 2;
    t->bestBid = t->lastPrice - 1;
    t->bestAsk = t->lastPrice + 1;
    t->volume = 1 + i % 9;
    // Odd ticks get their full volume as a positive delta, even ones half of it as a negative.
    // Tick 1 has volume 2 and delta 2, tick 10 has volume 2 and delta -1.
    t->delta = i % 2 ? t->volume : -t->volume / 2;
    t->time = 1719801000 + i;
    std::snprintf(t->marketData.instrumentId, sizeof t->marketData.instrumentId, "rb2410");
    // A plain count upwards, not a clock: tick 79 carries 103079. The tests use this to tell which
    // tick was read out.
    t->marketData.updateTime = 103000 + i;
    t->marketData.volumeDelta = t->volume;
    q->push(t);
  }
  return q;
}

TEST_F(ChartPainterTest, ChartPainterDomColumnDrawsTheNewestTicksThatFit) {
  // The column takes its width from this right space, so 120 is the number behind the tick counts
  // checked below.
  model.rightSpace2Enabled = true;
  model.m_right_space2 = 120;
  model.domColumnOn = true;
  model.domQueue = tickQueue(80, bars->closes[119]);  // a ring of 64: the oldest 16 are gone
  model.domMinVolume = 3;
  model.emaPeriod = 5;
  // One average value for each tick the ring can hold, all at the last close, so the line is flat.
  model.tickEma.assign(64, bars->closes[119]);
  TestPane pane(&global, 720, 360, 1.0f);
  auto view = build(pane);
  ZRXYPlot& p = price(*view);
  const gfx::RectF col = chart::engine::domColumnRect(p, p.innerRect);
  ASSERT_FLOAT_EQ(col.right - col.left, 120);
  // The smallest volume of 3 does not lower this number: the newest 20 ticks include some with
  // volume 1 or 2, such as tick 63, and still 20 are expected.
  ASSERT_EQ(p.domDrawnTicks, 20) << "ceil((120 - 20) / 5)";
  EXPECT_FLOAT_EQ(p.domTickX[19], col.right - 20);
  // The oldest drawn tick lies 19 steps of 5 left of the newest, 115 from the column's right edge.
  EXPECT_FLOAT_EQ(p.domTickX[0], col.right - 20 - 19 * 5);
  EXPECT_DOUBLE_EQ(p.domTickTime[19], 1719801079) << "the newest tick at the right";
  // Of the ticks numbered 0 to 79 the last 20 are drawn, so the first of them is number 60.
  EXPECT_DOUBLE_EQ(p.domTickTime[0], 1719801060);
  // The queue keeps directions for the drawn ticks, not for all 64 it holds.
  EXPECT_EQ(model.domQueue->direction.size(), 20u);
  EXPECT_GT(p.domEmaButtonRect.right, p.domKamaButtonRect.right);

  // Under the mouse near the right edge: the tick's read-out, its time flipped left of the mouse.
  p.setCrosshairVisible(true);
  // The column takes the mouse from the model, not from the plot's mouse position. Two pixels
  // right of drawn tick 18 is still nearer to it than to 19, yet tick 79, the one at index 19, is
  // expected: the read-out takes the next tick to the right.
  model.domMouseX = static_cast<int32_t>(p.domTickX[18] + 2);
  model.domMouseY = static_cast<int32_t>(col.top + 60);
  redraw(pane);
  EXPECT_STREQ(p.hoverTick.instrumentId, "rb2410");
  EXPECT_EQ(p.hoverTick.updateTime, 103000 + 79);
  EXPECT_LT(p.domHoverTimeLeft, static_cast<float>(model.domMouseX)) << "flipped to the left";
  expectMatchesReference(redraw(pane), "chart_painter_dom_column", 24, 80);
  // Near the left end there is room on the right, so the time no longer flips.
  model.domMouseX = static_cast<int32_t>(p.domTickX[2] + 2);
  redraw(pane);
  EXPECT_GT(p.domHoverTimeLeft, static_cast<float>(model.domMouseX));

  struct Case {
    int32_t ticks;
    float spacing;
    int32_t minVolume, drawn;
    bool buttons;
  };
  // Two ticks are drawn but are too few for averages. A spacing of zero or less draws no ticks at
  // all, instead of dividing by it. Spacing 10 gives (120 - 20) / 10 = 10 of the 30 ticks.
  for (const Case c : {Case{2, 5, 3, 2, false}, Case{30, 0, 3, 0, false}, Case{30, -4, 3, 0, false},
                       Case{30, 10, 0, 10, true}}) {
    SCOPED_TRACE(c.ticks * 100 + static_cast<int>(c.spacing));
    model.domQueue = tickQueue(c.ticks, bars->closes[119]);
    model.domSpacing = c.spacing;
    model.domMinVolume = c.minVolume;  // below 1 counts as 1
    redraw(pane);
    EXPECT_EQ(p.domDrawnTicks, c.drawn);
    EXPECT_EQ(p.domKamaButtonRect.right > 0, c.buttons) << "the averages and their buttons need three ticks";
    // The close button and the smallest-volume field are there even with no tick drawn, so the
    // column can still be closed or adjusted.
    EXPECT_GT(p.domCloseButtonRect.right, p.domCloseButtonRect.left);
    EXPECT_GT(p.domMinVolumeRect.right, p.domMinVolumeRect.left);
  }
}

}  // namespace

namespace {

// A model whose account has counters for every contract.
struct CountedModel : chart::engine::ChartViewModel {
  // The messages and FAK orders so far, followed by the limit of each. Ninety percent of 3800 is
  // 3420 and of 380 is 342, the values the cases below sit on.
  int32_t counters[4] = {0, 0, 3800, 380};
  bool lookupMessageVolume(const char*, int32_t* out) const override {
    // Writes four numbers, so the caller's buffer must have room for four.
    std::copy(counters, counters + 4, out);
    return true;
  }
};

// Pixels of a rectangle drawn in yellow.
int yellowIn(const gfx::Image& img, float left, float top, float right, float bottom) {
  int n = 0;
  for (int y = static_cast<int>(top); y < static_cast<int>(bottom); ++y)
    for (int x = static_cast<int>(left); x < static_cast<int>(right); ++x) {
      const uint32_t px = img.pixel(x, y);
      // Red is in bits 16 to 23, green in 8 to 15, blue in the lowest 8. The limits leave room for
      // slightly blended glyph edges but leave out white, whose blue is high.
      n += ((px >> 16) & 0xFF) > 200 && ((px >> 8) & 0xFF) > 200 && (px & 0xFF) < 90;
    }
  return n;
}

TEST_F(ChartPainterTest, ChartPainterContractRowCountersTurnYellowAtNinetyPercent) {
  struct Case {
    int32_t messages, fak;
    bool yellow, fakShown;
  };
  TestPane pane(&global, 640, 360, 1.0f);
  int32_t plainWidth = 0;
  // 3419 is one below the limit and stays plain, while 3420 is exactly ninety percent and already
  // yellow. The case with the FAK counter has to come last, as it is measured against the width of
  // the ones before.
  for (const Case c : {Case{3419, 0, false, false}, Case{3420, 0, true, false}, Case{3420, 342, true, true}}) {
    SCOPED_TRACE(c.messages * 1000 + c.fak);
    CountedModel m;
    // Copies the base part of the fixture's model and leaves the counters alone. The model is
    // declared before the view, so the view goes first at the end of the round and never outlives
    // it.
    static_cast<chart::engine::ChartViewModel&>(m) = model;
    m.counters[0] = c.messages;
    m.counters[1] = c.fak;
    auto view = open(pane, &m);
    const gfx::Image shown = pane.frame();
    const ZRXYPlot& p = price(*view);
    ASSERT_EQ(p.contractRows.size(), 1u);
    const chart::engine::ContractRow& row = p.contractRows[0];
    EXPECT_STREQ(row.code, "rb2410");
    EXPECT_FLOAT_EQ(p.contractBlockRect.bottom - p.contractBlockRect.top, 0) << "a plain contract's block";
    // Looks only between the recorded ends of the counters, so yellow elsewhere in the picture
    // does not count. A few stray pixels, up to five, are let through as plain.
    EXPECT_EQ(yellowIn(shown, static_cast<float>(row.counterStartX), static_cast<float>(row.y),
                       static_cast<float>(row.counterEndX), static_cast<float>(row.y + row.height)) > 5,
              c.yellow);
    if (!c.fakShown) plainWidth = row.counterEndX - row.counterStartX;
    else EXPECT_GT(row.counterEndX - row.counterStartX, plainWidth + 20) << "the FAK counter follows";
    EXPECT_GE(p.legendBottom, row.y + row.height) << "the next block starts below the row";
  }
}

TEST_F(ChartPainterTest, ChartPainterLegRowsShowEachLegsPriceSource) {
  // The fixture's own legs are dropped, so the two rows counted below come from the legs added
  // here.
  contract->legList.clear();
  contract->isMultiLeg = true;
  std::snprintf(contract->longName, sizeof contract->longName, "%s", utf8ToAcp("螺纹跨期"));
  // The two legs differ in price mode and direction, so the reference picture shows both price
  // sources.
  for (const auto& [code, mode, dir] : {std::tuple{"rb2410", 1, 1}, std::tuple{"rb2501", 0, -1}}) {
    auto leg = std::make_unique<tillerbay::ZRContractLeg>();
    std::snprintf(leg->contract, sizeof leg->contract, "%s", code);
    std::snprintf(leg->contractName, sizeof leg->contractName, "%s", utf8ToAcp((std::string("螺纹") + code).c_str()));
    leg->priceMode = mode;
    leg->direction = dir;
    leg->num = 1;
    leg->minTick = 1;
    contract->legList.push_back(std::move(leg));
  }
  // Together with the Renko fields this brings up the toolbar whose buttons are checked below the
  // last leg.
  model.chartRenderType = 2;
  model.isShowRenkoOriginKLine = true;
  model.renkoBrickSetting = 4;
  model.renkoBoxValue = 12;
  TestPane pane(&global, 640, 360, 1.0f);
  auto view = build(pane);
  const ZRXYPlot& p = price(*view);
  ASSERT_EQ(p.contractRows.size(), 2u);
  EXPECT_STREQ(p.contractRows[1].code, "rb2501");
  EXPECT_EQ(p.contractRows[1].y - p.contractRows[0].y, chart::engine::chartLineHeight());
  // With several legs the block covers their rows, two lines here; for a plain contract it has no
  // height.
  EXPECT_FLOAT_EQ(p.contractBlockRect.bottom - p.contractBlockRect.top, 2.0f * chart::engine::chartLineHeight());
  EXPECT_GT(p.renkoValueRect.right, p.renkoMinusButtonRect.right) << "the Renko toolbar below the legs";
  EXPECT_GT(p.renkoCandleButtonRect.top, static_cast<float>(p.contractRows[1].y));
  expectMatchesReference(pane.frame(), "chart_painter_leg_rows", 24, 60);
}

}  // namespace

namespace {

// A model with a five-level quote around a price.
struct QuotedModel : chart::engine::ChartViewModel {
  double mid = 0;
  bool latestTick(QKTick* out) const override {
    *out = QKTick{};
    // The first level has fields of its own, one above and one below the middle.
    out->askPrice1 = mid + 1, out->bidPrice1 = mid - 1;
    out->askVolume1 = 40, out->bidVolume1 = 25;
    // Levels two to five sit in the arrays from index 0: k = 0 is mid + 2 and k = 3 is mid + 5,
    // with the bids mirrored. The levels are one price unit apart, with no gap.
    for (int k = 0; k < 4; ++k) {
      out->askPrice[k] = mid + 2 + k, out->bidPrice[k] = mid - 2 - k;
      out->askVolume[k] = 10 * (k + 1), out->bidVolume[k] = 5 * (k + 1);
    }
    return true;
  }
};

// Rows of column x drawn in the colour (0x00BBGGRR).
int rowsInColour(const gfx::Image& img, int x, int top, int bottom, uint32_t colour) {
  // Swaps red and blue, because pixels are read as 0x00RRGGBB: 0x7171FF becomes 0xFF7171. The top
  // byte is masked off on both sides of the comparison.
  const uint32_t want = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  int n = 0;
  for (int y = top; y < bottom; ++y) n += (img.pixel(x, y) & 0xFFFFFF) == want;
  return n;
}

TEST_F(ChartPainterTest, ChartPainterDepthBarsAndTheLastCloseLine) {
  QuotedModel m;
  static_cast<chart::engine::ChartViewModel&>(m) = model;
  // The quote is centred on the last close, so that its ten levels lie around a price the plot
  // shows.
  m.mid = bars->closes[119];
  m.contractHasTick = true;
  // A bare pointer: the bars stay owned by the fixture and must outlast the view.
  m.lastCloseBars = bars.get();
  TestPane pane(&global, 640, 360, 1.0f);
  auto view = open(pane, &m);
  const gfx::Image shown = pane.frame();
  const ZRXYPlot& p = price(*view);
  expectMatchesReference(shown, "chart_painter_depth_bars", 24, 60);
  // One column close to the right edge, where the bars of all levels are expected to reach.
  // Counting its rows therefore counts levels.
  const int x = static_cast<int>(p.innerRect.right - 3);
  // Ticks of about 5 pixels: every level is a bar of one pixel, without a volume text.
  EXPECT_EQ(rowsInColour(shown, x, static_cast<int>(p.innerRect.top), static_cast<int>(p.innerRect.bottom), 0x7171FF), 5);
  EXPECT_EQ(rowsInColour(shown, x, static_cast<int>(p.innerRect.top), static_cast<int>(p.innerRect.bottom), 0x489838), 5);
  EXPECT_TRUE(p.lastCloseLineShown);
  AppSettings& settings = appSettings();
  settings.displayCloseHorizontalLine = 0;
  const gfx::Image without = redraw(pane);
  // The settings are shared by the whole program, so the line is switched on again as soon as the
  // picture is taken; otherwise later tests would draw without it. The flag checked next still
  // tells what the last redraw did.
  settings.displayCloseHorizontalLine = 1;
  EXPECT_FALSE(p.lastCloseLineShown);
  EXPECT_GT(comparePixels(without, shown, 0).differing, 100) << "the line and its tag are gone";
}

std::shared_ptr<StrategyTriggerLine> triggerLine(int32_t x1, int32_t x2, double price, int32_t action, int32_t lots,
                                                 int32_t status) {
  // A level line: both ends get the same price, and the x values are bar times, not pixels.
  auto l = std::make_shared<StrategyTriggerLine>();
  l->x1 = x1, l->x2 = x2, l->y1 = price, l->y2 = price;
  l->trigged_action = action, l->trigged_position = lots, l->status = status;
  return l;
}

TEST_F(ChartPainterTest, ChartPainterTriggerLinesSumRestingVolumeAndFadeAfterFifteenSeconds) {
  const int64_t now = chart::engine::chartNow();
  const double at = bars->closes[100];
  model.nearTimeSeries = bars.get();
  TestPane pane(&global, 640, 360, 1.0f);
  auto view = build(pane);
  // Replaces all lines before drawing, so scenes do not add up. The labels' numbers are then read
  // from the model's own entries, where drawing leaves them.
  const auto scene = [&](std::vector<std::shared_ptr<StrategyTriggerLine>> lines) {
    model.triggerLines.clear();
    for (auto& l : lines) model.triggerLines.push_back({l});
    return redraw(pane);
  };
  // Two resting buys of 3 and 2 lots at one price both read 5 lots: the same labels as 4 and 1 lots.
  const auto pair = [&](int32_t a, int32_t b, double gap) {
    // The two lines span different bars and so do not cover each other. With a gap of 0 they share
    // a price, and their volumes are added.
    return scene({triggerLine(bars->times[60], bars->times[80], at, 3, a, 0),
                  triggerLine(bars->times[20], bars->times[40], at + gap, 3, b, 0)});
  };
  pair(3, 2, 0);  // the labels' glyphs into the window's atlas, so every scene below draws them alike
  const gfx::Image summed = pair(3, 2, 0);
  expectMatchesReference(summed, "chart_painter_trigger_lines", 24, 60);
  EXPECT_EQ(model.triggerLines[0].labelNumber, 1);
  // Numbers follow the order in the model, not the place on the chart: the second line starts
  // further left and still gets 2.
  EXPECT_EQ(model.triggerLines[1].labelNumber, 2);
  // 3 + 2 and 4 + 1 are both 5, so the pictures must agree pixel by pixel.
  EXPECT_EQ(comparePixels(summed, pair(4, 1, 0), 0).differing, 0);
  // At two prices each shows its own volume.
  EXPECT_GT(comparePixels(pair(3, 2, 7), pair(4, 1, 7), 0).differing, 0);

  struct Case {
    int32_t status;
    int64_t triggeredAgo;
    bool shown;
  };
  // The limit is inclusive: a line triggered 15 seconds ago is still shown, one of 16 seconds is
  // not. Status 2 is shown at 3 seconds too, while status 5 stays hidden even at age zero.
  for (const Case c : {Case{1, 15, true}, Case{1, 16, false}, Case{2, 3, true}, Case{17, 100, false}, Case{5, 0, false}}) {
    auto l = triggerLine(bars->times[60], bars->times[80], at, 1, 1, c.status);
    l->trigged_time = static_cast<int32_t>(now - c.triggeredAgo);
    scene({l});
    // A number of 0 means that the line was not drawn.
    EXPECT_EQ(model.triggerLines[0].labelNumber, c.shown ? 1 : 0) << c.status << " " << c.triggeredAgo;
  }
}

}  // namespace

namespace {

// Builds a formula of two lines that run alongside the closes, UP above by the offset and DN below
// by the same amount.
chart::engine::ChartFormula priceFormula(const char* name, int32_t period, const tillerbay::ZROHLCDataSerial& bars,
                                         double offset) {
  chart::engine::ChartFormula f;
  f.name = name;
  f.periodCode = period;
  for (const char* line : {"UP", "DN"}) {
    chart::engine::ChartFormulaLine l;
    l.name = line;
    auto s = std::make_shared<tillerbay::ZRXYDataSeries>(line, 6, bars.count(), bars.times);
    // The line's first letter picks the sign: at a close of 3500 and offset 3, UP is 3503 and DN
    // 3497.
    for (int32_t i = 0; i < bars.count(); ++i) s->values[i] = bars.closes[i] + (line[0] == 'U' ? offset : -offset);
    // Must come after the loop, since the values are written straight into the array and the range
    // would otherwise not know them.
    s->updateRange();
    l.series = s;
    f.lines.push_back(l);
  }
  return f;
}

TEST_F(ChartPainterTest, ChartPainterIndicatorRowsInTheModelsOrderWithButtonsUnderTheMouse) {
  // BOLL appears twice, in periods 0 and 8, but is expected as one row; the rows come from the
  // names and not from the formulas.
  model.primaryFormulas = {priceFormula("MA", 0, *bars, 3), priceFormula("BOLL", 0, *bars, 8),
                           priceFormula("BOLL", 8, *bars, 12)};
  // This order decides the rows, so KDJ comes first although no formula of that name is given.
  model.indicatorNames = {"KDJ", "MA", "BOLL", "RSI"};
  model.hiddenFormulas = {"RSI"};
  model.formulaPeriods = {{"BOLL", {0, 8}}, {"KDJ", {6}}};
  model.formulasWithoutValues = {"MA"};
  TestPane pane(&global, 640, 360, 1.0f);
  auto view = build(pane);
  ZRXYPlot& p = price(*view);
  ASSERT_EQ(p.indicatorRows.size(), 4u);
  std::vector<std::string> names;
  for (const auto& r : p.indicatorRows) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"KDJ", "MA", "BOLL", "RSI"}));
  // A hidden formula keeps its row and is merely marked.
  EXPECT_TRUE(p.indicatorRows[3].hidden);
  EXPECT_FALSE(p.indicatorRows[1].hidden);
  EXPECT_GT(p.indicatorRows[1].rect[1], p.indicatorRows[0].rect[1]);
  const gfx::Image plain = redraw(pane);
  // The buttons appear over the row under the mouse only; the records stay the same.
  const chart::engine::IndicatorRow boll = p.indicatorRows[2];
  // Aims inside the fourth icon. Its place is known from the picture without buttons, since icon
  // positions are recorded even while they are not drawn.
  p.setMousePosition(boll.icons[3][0] + 4, boll.rect[1] + 4);
  const gfx::Image hovered = redraw(pane);
  expectMatchesReference(hovered, "chart_painter_indicator_rows", 24, 60);
  const gfx::RectF bollRow{static_cast<float>(boll.rect[0]), static_cast<float>(boll.rect[1]),
                           static_cast<float>(boll.rect[2]), static_cast<float>(boll.rect[3])};
  EXPECT_GT(differingIn(hovered, plain, bollRow), 20);
  const chart::engine::IndicatorRow ma = p.indicatorRows[1];
  const gfx::RectF maRow{static_cast<float>(ma.rect[0]), static_cast<float>(ma.rect[1]), static_cast<float>(ma.rect[2]),
                         static_cast<float>(ma.rect[1] + 2)};
  // The row above must not react to a mouse over BOLL; its top two pixel rows are compared.
  EXPECT_EQ(differingIn(hovered, plain, maRow), 0);
  // Drawing again rebuilds the list instead of adding to it.
  EXPECT_EQ(p.indicatorRows.size(), 4u);
}

}  // namespace

namespace {

TEST_F(ChartPainterTest, ChartPainterIndicatorNotesOnWidePlotsOnly) {
  auto& notes = model.indicatorNotes;
  notes.kamaShown = notes.clusterShown = notes.emaShown = true;
  notes.kamaFastN = 2, notes.kamaSlowN = 30, notes.kamaFastPower = 0.5, notes.kamaSlowPower = 2;
  // Bits 0, 2 and 4 are set, so three of the cluster's periods are on.
  notes.clusterPeriods = 0b10101;
  notes.clusterCloud = 1;
  notes.emaPeriod = 8, notes.emaN1 = 12, notes.emaN2 = 26;
  // One width on either side of the limit of 500.
  for (const int width : {720, 480}) {
    SCOPED_TRACE(width);
    TestPane pane(&global, width, 360, 1.0f);
    auto view = build(pane);
    const gfx::Image with = redraw(pane);
    // The same view is drawn with and without the notes, so what differs in the corner is the
    // notes themselves.
    price(*view).showIndicatorNotes = false;
    const gfx::Image without = redraw(pane);
    const ZRXYPlot& p = price(*view);
    // The lowest 80 pixels over the full inner width, where the notes stand.
    const gfx::RectF corner{p.innerRect.left, p.innerRect.bottom - 80, p.innerRect.right, p.innerRect.bottom};
    if (width == 720) {
      EXPECT_GT(differingIn(with, without, corner), 100);
      expectMatchesReference(with, "chart_painter_indicator_notes", 24, 60);
    } else {
      EXPECT_EQ(differingIn(with, without, corner), 0) << "an area narrower than 500 shows no notes";
    }
  }
}

}  // namespace

namespace {

// A model whose account has fees and a seller margin for rb2410, quoted at a bid and a last price.
struct FeeModel : chart::engine::ChartViewModel {
  // The tests turn these fields to make a lookup fail or to change its numbers.
  bool fees = true, quoted = true;
  double margin = 1200.4, bid = 3500, last = 3.26;
  // The fees are filled in even when the result is false, so a caller that ignores the result
  // would show fees where none are expected.
  bool lookupFees(const char*, ContractFees* out) const override {
    out->openByVolume = 1, out->openByMoney = 0.0001;
    out->closeTodayByVolume = 0, out->closeTodayByMoney = 0.0002;
    out->closeByVolume = 2, out->closeByMoney = 0;
    return fees;
  }
  // Always succeeds; a missing margin is played by setting it to 0.
  bool lookupSellerMargin(const char*, double* out) const override {
    *out = margin;
    return true;
  }
  // Here too the prices are written when there is no quote, so the cases without a tick prove that
  // the result is obeyed.
  bool latestTick(QKTick* out) const override {
    *out = QKTick{};
    out->bidPrice1 = bid, out->lastPrice = last;
    return quoted;
  }
};

// Calls the read-out directly, without pane or view: the text depends on the model, the row and
// the icon number.
TEST_F(ChartPainterTest, ChartPainterContractInfoReadOuts) {
  chart::engine::ContractRow row;
  std::snprintf(row.code, sizeof row.code, "rb2410");
  row.multiplier = 10, row.minTick = 1, row.expiryDate = 1728921600;  // 2024-10-15 China time
  FeeModel m;
  m.contract = contract.get();
  struct Case {
    int icon;
    bool fees, quoted;
    double margin, last;
    const char* text;  // null: no read-out
  };
  // A fee is its part by volume plus the rate × multiplier × bid. Opening gives 1 + 0.0001 × 10 ×
  // 3500 = 4.50, closing today 0 + 0.0002 × 35000 = 7.00. A margin needs all of a quote, a margin
  // and a last price above 0; if one is missing there is no read-out.
  const Case cases[] = {
      {0, true, true, 0, 0, "乘数:10  minTick:1  到期日:2024-10-15"},
      {1, true, true, 0, 0, "开仓费:4.50  平今费:7.00  平仓费:2.00 元/手"},  // at 10 × the bid 3500
      {1, true, false, 0, 0, "开仓费:1.00  平今费:0.00  平仓费:2.00 元/手"},  // no tick: by volume alone
      {1, false, true, 0, 0, nullptr},
      {2, true, true, 1200.4, 3.26, "卖出保证金:1233 元/手"},  // 1200.4 + 10 × 3.26
      {2, true, true, 0, 3.26, nullptr},
      {2, true, true, 1200.4, 0, nullptr},
      {2, true, false, 1200.4, 3.26, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "none");
    m.fees = c.fees, m.quoted = c.quoted, m.margin = c.margin, m.last = c.last;
    // Cleared for each case, so text left by the case before cannot pass as a result.
    char text[256] = {};
    ASSERT_EQ(chart::engine::contractInfoReadOut(m, row, c.icon, text, sizeof text), c.text != nullptr);
    if (c.text) {
      EXPECT_STREQ(text, c.text);
    }
  }
}

TEST_F(ChartPainterTest, ChartPainterContractInfoIconsAfterTheRows) {
  contract->contractType = tillerbay::kContractFutureOption;  // the margin icon too
  contract->expireDate = 1728921600;
  for (auto& leg : contract->legList) leg->multiplier = 10;  // as the contract information gives it
  FeeModel m;
  static_cast<chart::engine::ChartViewModel&>(m) = model;
  struct Case {
    int width;
    bool account, drawn;
  };
  // The icons need both an account and a wide enough plot. The last case leaves the account set,
  // and the mouse check after the loop relies on that.
  for (const Case c : {Case{900, true, true}, Case{900, false, false}, Case{480, true, false}}) {
    SCOPED_TRACE(c.width * 10 + c.account);
    TestPane pane(&global, c.width, 360, 1.0f);
    std::snprintf(contract->accountId, sizeof contract->accountId, "%s", "");
    auto view = open(pane, &m);
    const gfx::Image without = pane.frame();
    // The two pictures differ in this field alone. In the case without an account it is written
    // the same both times, so no difference may appear.
    std::snprintf(contract->accountId, sizeof contract->accountId, "%s", c.account ? "8001" : "");
    view.reset();  // one view per pane at a time
    view = open(pane, &m);
    const gfx::Image with = pane.frame();
    const ZRXYPlot& p = price(*view);
    ASSERT_EQ(p.contractRows.size(), 1u);
    const chart::engine::ContractRow& row = p.contractRows[0];
    const auto x0 = static_cast<float>(row.endX + 8);
    // The strip begins 8 right of the row's end, where the first icon starts, and is as high as
    // the row.
    const gfx::RectF icons{x0, static_cast<float>(row.y), x0 + 60, static_cast<float>(row.y + row.height)};
    EXPECT_EQ(differingIn(without, with, icons) > 20, c.drawn);
  }
  // The mouse over the fee icon shows the fees after the margin icon.
  TestPane pane(&global, 900, 360, 1.0f);
  auto view = open(pane, &m);
  pane.frame();
  // Copied, since the plot that holds the row goes away with the view below.
  const chart::engine::ContractRow row = price(*view).contractRows[0];
  const int32_t th = chart::engine::chartTextHeight();
  // The icon size follows the text height: 20 gives 16, and anything below 17 gives 12.
  const int32_t s = th >= 17 ? th - 4 : 12;
  m.hasMousePosition = true;
  // Past the gap of 8, the first icon and a gap of 4, then half an icon: the middle of the second
  // one. With a size of 12 that is 30 right of the row's end.
  m.mouseX = row.endX + 8 + s + 4 + s / 2;
  m.mouseY = row.y + th / 2;
  view.reset();
  // The mouse is given through the model this time, so a new view is opened that starts out with
  // it.
  view = open(pane, &m);
  expectMatchesReference(pane.frame(), "chart_painter_contract_fees", 24, 60);
}

}  // namespace
