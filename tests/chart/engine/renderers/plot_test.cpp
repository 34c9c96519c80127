// The XY plot and the combined plot: layout, element order per layer with a flush after every element,
// a throwing element skipped, the value range, the axis space, and the stacking, dragging and removal
// rules of sub-plots.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/render/frame_stats.h"
#include "chart/engine/render/glyph_atlas.h"
#include "context_fixture.h"
#include "gfx_test_support.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "chart/engine/render/zr_candle_renderers.h"
#include "chart/engine/render/zr_line_renderer.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "ui/docking/batch_render_stats.h"

namespace {

using namespace chart::engine;
using platform::gfx::RectF;
using tillerbay::D3DWindowContext;
using tillerbay::ZROHLCDataSerial;

// Records the order elements draw in and what the line batch held when each began.
struct Log {
  // Probe logs its id before it queues or throws, so an element that fails is still listed here.
  std::vector<std::string> drawn;
  // Entry i of this and of heldAtStart belongs to entry i of drawn. A draw without a context logs
  // 0 and false.
  std::vector<size_t> rectsAtStart;
  std::vector<bool> heldAtStart;
};

class Probe : public IChartElement {
 public:
  Probe(Log* log, std::string id, int32_t layer, int32_t z, bool fail = false)
      : log_(log), id_(std::move(id)), layer_(layer), z_(z), fail_(fail) {}
  const char* id() const override { return id_.c_str(); }
  int32_t layerKey() const override { return layer_; }
  int32_t zOrder() const override { return z_; }
  void draw(ChartElementDrawContext& dc) override {
    log_->drawn.push_back(id_);
    log_->rectsAtStart.push_back(dc.context ? dc.context->lineBatch.rectCount : 0);
    log_->heldAtStart.push_back(dc.context && dc.context->lineBatch.holding());
    // The rectangle goes in before the throw below, so a failing element also leaves queued work
    // behind for the pass to deal with.
    if (dc.context && dc.context->activeLineBatch) dc.context->activeLineBatch->addRect(1, 1, 5, 5, 0xFF);
    if (fail_) throw std::runtime_error("series lock");
  }

 private:
  Log* log_;
  std::string id_;
  int32_t layer_, z_;
  bool fail_;
};

// Builds n one-minute bars as a random walk from 3000. The generator starts from a fixed seed and
// wraps in 32 bits, so the same n gives the same bars on every run, which the reference picture
// relies on. Bar 0 has step 4 and volume 789: open 3000, close 3004, high 3007, low 2997.
std::unique_ptr<ZROHLCDataSerial> seeded(int32_t n, double nanEvery = 0) {
  auto s = std::make_unique<ZROHLCDataSerial>("bars", 0, n);
  double price = 3000;
  uint32_t seed = 12345;
  for (int32_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Gives a step from -10 to 10. The cast comes before the subtraction because an unsigned
    // remainder below 10 would wrap to a huge number.
    const double step = static_cast<double>((seed >> 16) % 21) - 10;
    const double open = price, close = price + step;
    // Only the stored close becomes NaN. High, low and the next bar's open use the finite close,
    // so one gap does not spread through the walk. With nanEvery 37 and 120 bars the gaps are bars
    // 0, 37, 74 and 111. Pass 0 for no gaps, or a number of 1 or more.
    const double close2 = nanEvery > 0 && i % static_cast<int32_t>(nanEvery) == 0 ? std::nan("") : close;
    s->setBar(i, 1700000000 + i * 60, open, std::max(open, close) + 3, std::min(open, close) - 3, close2,
              static_cast<int32_t>(100 + (seed >> 20) % 900));
    price = close;
  }
  // Runs after the last setBar so that the range covers the finished bars; the value range test
  // compares minValue and maxValue with what the plot computes.
  s->updateRange();
  return s;
}

// The caller keeps ownership of bars, so declare the series before the plot to have it destroyed
// later. Both first and last are bar indices inside the window: 60 bars are shown whole by 0 and
// 59.
std::unique_ptr<ZRXYPlot> pricePlot(const ZROHLCDataSerial* bars, int32_t first, int32_t last) {
  auto plot = std::make_unique<ZRXYPlot>("", bars, createValueAxis(false), createDateAxis(bars, first, last),
                                         std::make_unique<ZRCandlestickRenderer>());
  plot->mainBars = bars;
  plot->isPricePlot = true;
  return plot;
}

class ChartPlot : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    // Set before each test because the switch outlives a single test and one of them turns it off.
    ui::docking::batchRenderingOn() = true;
  }
};

// Probes are added out of z order beside the built-in elements, and one throws in the middle, so a
// single layer-1 pass shows the sorting, the choice of layer, the batch state and the recovery
// together.
TEST_F(ChartPlot, ElementsDrawPerLayerInOrderWithTheBatchHeldAfterEach) {
  ZRXYPlot plot;
  const auto& list = plot.elementList();
  // Twelve elements on layer 1 and eighteen on layer 2, as the two id lists below spell out. A new
  // built-in element changes this count and one of the lists.
  ASSERT_EQ(list.size(), 30u);
  Log log;
  plot.addElement(std::make_unique<Probe>(&log, "b", 1, 40));
  plot.addElement(std::make_unique<Probe>(&log, "a", 1, 15));
  // Shares z 40 with "b", so these two must keep the order in which they were added. It is also
  // the one that throws, which makes "d" the proof that the pass continues.
  plot.addElement(std::make_unique<Probe>(&log, "c", 1, 40, true));
  plot.addElement(std::make_unique<Probe>(&log, "d", 1, 95));
  // Belongs to layer 2, so the layer-1 pass must leave it out in spite of its low z.
  plot.addElement(std::make_unique<Probe>(&log, "rt", 2, 1));
  plot.draw(ctx_.get(), RectF{0, 0, 400, 300}, 1);
  EXPECT_EQ(log.drawn, (std::vector<std::string>{"a", "b", "c", "d"}));
  ASSERT_EQ(log.rectsAtStart.size(), log.heldAtStart.size());
  // An element that begins with an empty batch passes either way; the held flag matters once
  // something is queued.
  for (size_t i = 0; i < log.rectsAtStart.size(); ++i)
    EXPECT_TRUE(log.rectsAtStart[i] == 0 || log.heldAtStart[i]) << "what the elements before queued is held";
  EXPECT_EQ(ctx_->lineBatch.rectCount, 0u) << "flushed after the last element";
  EXPECT_FALSE(ctx_->lineBatch.holding());
  EXPECT_EQ(plot.elementFailures(), 1) << "the throwing element is skipped and the pass goes on";
  EXPECT_EQ(ctx_->activeLineBatch, nullptr);
  std::vector<std::string> layer1, layer2;
  for (const auto& e : list) {
    const std::string id = e->id();
    // Leaves out the probes, whose ids have one or two characters. The shortest built-in id is
    // "dom", so a built-in id of two characters would be dropped here unnoticed.
    if (id.size() <= 2) continue;
    (e->layerKey() == 1 ? layer1 : layer2).push_back(id);
  }
  EXPECT_EQ(layer1, (std::vector<std::string>{"right-blank-space-line", "gridline", "domain-axis", "range-axis",
                                              "overlay-shape-behind", "contract-last-close-price",
                                              "contract-strategy-cost-line", "render-series-left", "value-range",
                                              "border", "range-axis-reversed", "overlay-shape"}));
  EXPECT_EQ(layer2, (std::vector<std::string>{"title", "legend", "multileg-contract", "current-ctp-account-info",
                                              "contract-info", "end-date", "current-minute-end", "magic-price-line",
                                              "render-series-right", "multileg-bidask-info",
                                              "multileg-property-button", "dom", "second-plot-close-button",
                                              "spread-tier-line", "trigger-line", "contract-autotrade",
                                              "contract-strategy", "crosshair"}));
  // Added after the first frame: sorted into place before the next.
  log = {};
  // Z 16 falls just after the 15 of "a". The older probes log here too, since the log was emptied
  // in place and their pointers still hold.
  plot.addElement(std::make_unique<Probe>(&log, "late", 1, 16));
  plot.draw(ctx_.get(), RectF{0, 0, 400, 300}, 1);
  EXPECT_EQ(log.drawn, (std::vector<std::string>{"a", "late", "b", "c", "d"}));
}

// Draws the label "88" with its top left at (x, y) and, by `cover`, a black box over it: batched
// (the line batch's fill), direct (a rounded box, never batched) or a direct box drawn first, under it.
enum class Cover { None, Batched, Direct, Under };

class LabelProbe : public IChartElement {
 public:
  LabelProbe(std::string id, int32_t z, float x, float y, Cover cover) : id_(std::move(id)), z_(z), x_(x), y_(y), cover_(cover) {}
  const char* id() const override { return id_.c_str(); }
  int32_t layerKey() const override { return 1; }
  int32_t zOrder() const override { return z_; }
  void draw(ChartElementDrawContext& dc) override {
    D3DWindowContext* ctx = dc.context;
    // The box is larger than the 30 by 20 pixels counted for each label, so a cover on top hides
    // all of them. It ends 40 px right of the label, short of the next one 60 px away.
    const RectF box{x_ - 2, y_ - 2, x_ + 40, y_ + 30};
    // The place of each call around the text is what is being tested: this box comes before the
    // label, the other two after it.
    if (cover_ == Cover::Under) d2dDrawRoundedRect(ctx, box, 1, 0, true, 1, 0, 0x000000);
    d2dDrawTextAt(ctx, "88", {x_, y_}, 0xFFFFFF, ctx->bodyFormat.get(), 1, 1, 0);
    if (cover_ == Cover::Batched) d2dDrawRect(ctx, box, 0, true, 1, 0, 0x000000);
    if (cover_ == Cover::Direct) d2dDrawRoundedRect(ctx, box, 1, 0, true, 1, 0, 0x000000);
  }

 private:
  std::string id_;
  int32_t z_;
  float x_, y_;
  Cover cover_;
};

// Pixels of the back buffer in a rectangle that are not black.
int litPixels(const platform::gfx::Image& img, int left, int top, int right, int bottom) {
  int n = 0;
  // Right and bottom are exclusive. The mask drops the alpha byte, so opaque black, 0xFF000000,
  // does not count as lit.
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += (img.pixel(x, y) & 0xFFFFFFu) != 0;
  return n;
}

TEST_F(ChartPlot, ElementLabelsComeFromTheGlyphAtlasWhereTextDrawnAtOnceWouldLie) {
  ASSERT_TRUE(ctx_->glyphAtlas.ready);
  ZRXYPlot plot;
  const struct {
    const char* id;
    float x;
    Cover cover;
    bool shown;
  } cases[] = {{"plain", 20, Cover::None, true},
               {"batched-fill-after", 80, Cover::Batched, false},
               {"direct-fill-after", 140, Cover::Direct, false},
               {"direct-fill-before", 200, Cover::Under, true}};
  // Rising z values make the labels draw in the order of the table.
  int32_t z = 1;
  for (const auto& c : cases) plot.addElement(std::make_unique<LabelProbe>(c.id, z++, c.x, 40, c.cover));
  platform::gfx::Image& img = ctx_->swapChain->Color().image();
  // Starts from opaque black, so a lit pixel can only come from the draw below.
  img.fill(0xFF000000);
  tillerbay::frameStats().zeroFrameCounters();
  plot.draw(ctx_.get(), RectF{0, 0, 400, 300}, 1);
  // Four labels of two glyphs make 8. The two covered labels count as well, because covering hides
  // their pixels and not their sprites.
  EXPECT_EQ(tillerbay::frameStats().glyphSprites, 8) << "two glyphs a label";
  EXPECT_EQ(ctx_->activeGlyphAtlas, nullptr);
  EXPECT_TRUE(ctx_->glyphAtlas.sprites.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const int lit = litPixels(img, static_cast<int>(c.x), 40, static_cast<int>(c.x) + 30, 40 + 20);
    if (c.shown) EXPECT_GT(lit, 20);
    else EXPECT_EQ(lit, 0);
  }
}

TEST_F(ChartPlot, LegendLabelsAreGlyphSpritesOnceTheAtlasHoldsTheirGlyphs) {
  ASSERT_TRUE(ctx_->glyphAtlas.ready);
  auto bars = seeded(60);
  auto plot = pricePlot(bars.get(), 0, 59);
  tillerbay::GlyphAtlas& atlas = ctx_->glyphAtlas;
  // Runs one frame and returns its glyph sprites. It expects Direct2D drawing to be open and
  // leaves it open, closing it only while the pending glyphs are flushed. The counters are zeroed
  // after that flush, so only the two layer draws count.
  const auto frame = [&] {
    ctx_->d2dContext->EndDraw();
    tillerbay::flushPending(&atlas, ctx_.get());  // the glyphs the last frame asked for
    ctx_->d2dContext->BeginDraw();
    tillerbay::frameStats().zeroFrameCounters();
    plot->draw(ctx_.get(), RectF{0, 0, 400, 300}, 1);
    // The legend sits on layer 2, so the layer-1 draw alone would not reach it.
    plot->draw(ctx_.get(), RectF{0, 0, 400, 300}, 2);
    return tillerbay::frameStats().glyphSprites;
  };
  EXPECT_EQ(frame(), 0) << "开, 高, 低 and 收 are not in the atlas yet: the legend is laid out text";
  // The four characters were asked for during the first frame and wait for the flush at the start
  // of the next, which is why sprites appear one frame late.
  EXPECT_EQ(atlas.pending.size(), 4u);
  const int32_t second = frame();
  EXPECT_GT(second, 20) << "each legend entry's glyphs";
  EXPECT_EQ(atlas.dynamicGlyphs.size(), 4u);
  EXPECT_TRUE(atlas.pending.empty());
  // An equal count on the third frame shows a steady state: no label falls back to laid out text
  // and none is queued twice.
  EXPECT_EQ(frame(), second);
  EXPECT_EQ(atlas.dynamicGlyphs.size(), 4u) << "the same labels add nothing to the atlas";
  EXPECT_TRUE(atlas.pending.empty());

  // With batching off the labels are laid out text, not sprites.
  ui::docking::batchRenderingOn() = false;
  EXPECT_EQ(frame(), 0);
  ui::docking::batchRenderingOn() = true;
}

TEST_F(ChartPlot, LayoutAxisSpaceAndZeroAreas) {
  auto bars = seeded(50);
  auto plot = pricePlot(bars.get(), 0, 49);
  plot->valueAxisSpace = AxisSpace{0, 0, 0, 64};
  plot->dateAxis->labelHeightMetric = UiMetric{-1, 16};
  // The two spaces come off the inner right edge of 336 in turn: 30 puts the right space's edge at
  // 306, and 10 more puts the data edge at 296.
  plot->setRightSpaces(30, 10);
  // The left edge of 0.5 is there to show the rounding: it becomes 1.
  plot->draw(ctx_.get(), RectF{0.5f, 0, 400, 300}, 1);
  EXPECT_FLOAT_EQ(plot->innerRect.right, 400 - 64) << "a fixed right inset stands whatever the labels";
  EXPECT_FLOAT_EQ(plot->innerRect.left, 1) << "edges round up";
  EXPECT_FLOAT_EQ(plot->innerRect.bottom, 300 - 22) << "label 16 + 2 x 2 + 2";
  EXPECT_FLOAT_EQ(plot->dataRect.right, 400 - 64 - 40);
  EXPECT_FLOAT_EQ(plot->rightSpaceRect.right, 400 - 64 - 30);
  // With edge 3 the same 22 px of date axis space moves to the top; with edge 0 the axis takes
  // none at either end.
  plot->dateAxisEdge = 3;
  EXPECT_FLOAT_EQ(plot->calculateAxisSpace(ctx_.get()).top, 22);
  plot->dateAxisEdge = 0;
  const AxisSpace none = plot->calculateAxisSpace(ctx_.get());
  EXPECT_FLOAT_EQ(none.top + none.bottom, 0);
  // A zero-height area, or one the axis space overruns, draws nothing and raises nothing.
  Log log;
  plot->addElement(std::make_unique<Probe>(&log, "p", 1, 1));
  plot->dateAxisEdge = 4;
  plot->draw(ctx_.get(), RectF{0, 100, 400, 100}, 1);
  // The area is 122 - 100 = 22 px high, exactly what the date axis takes, so no inner height
  // remains.
  plot->draw(ctx_.get(), RectF{0, 100, 400, 122}, 1);
  EXPECT_TRUE(log.drawn.empty());
}

TEST_F(ChartPlot, ValueRangeByDrawModeAndRendererRemoval) {
  auto bars = seeded(40);
  ZRXYPlot empty;
  const PlotValueRange none = empty.calculateValueRange();
  EXPECT_EQ(none.min, 0);
  EXPECT_EQ(none.max, 0);
  auto plot = pricePlot(bars.get(), 0, 39);
  const PlotValueRange own = plot->calculateValueRange();
  EXPECT_DOUBLE_EQ(own.min, bars->minValue);
  EXPECT_DOUBLE_EQ(own.max, bars->maxValue);
  // A mode-1 series over a zero base value contributes its own range; an empty plot range takes it whole.
  auto zeroBase = std::make_unique<ZROHLCDataSerial>("z", 0, 3);
  for (int32_t i = 0; i < 3; ++i) zeroBase->setBar(i, 1700000000 + i * 60, 0, 0, 0, 0, 0);
  auto other = seeded(3);
  ZRXYPlot aligned("", zeroBase.get(), createValueAxis(false), createDateAxis(zeroBase.get(), 0, 2),
                   std::make_unique<ZRNoDrawRenderer>());
  // Keeps the base series' zeros out of the result; otherwise the minimum would be 0 instead of
  // the other series' own.
  aligned.renderers[0]->affectsRange = false;
  auto line = std::make_unique<ZRXYLineRenderer>();
  line->drawMode = 1;
  aligned.addRenderer(other.get(), std::move(line));
  const PlotValueRange r = aligned.calculateValueRange();
  EXPECT_DOUBLE_EQ(r.min, other->minValue);
  EXPECT_DOUBLE_EQ(r.max, other->maxValue);

  auto first = std::make_unique<ZRXYLineRenderer>();
  first->setName("dup");
  auto second = std::make_unique<ZRXYLineRenderer>();
  second->setName("dup");
  // Taken before the move below empties the unique_ptr, so the survivor can be recognised by
  // address after the removal.
  ZRRender* keep = second.get();
  plot->addRenderer(bars.get(), std::move(first));
  EXPECT_FALSE(plot->renderers.back()->showInLegend) << "drawn over the base series";
  plot->addRenderer(other.get(), std::move(second));
  // Two renderers carry this name and only the first goes. Its series must go with it, since
  // renderers and series are matched by index; the checks below look at both lists.
  plot->removeRenderer("dup");
  ASSERT_EQ(plot->renderers.size(), 2u);
  EXPECT_EQ(plot->renderers[1].get(), keep);
  EXPECT_EQ(plot->series[1], other.get());
  plot->removeRenderer("none");
  EXPECT_EQ(plot->renderers.size(), 2u);
}

TEST_F(ChartPlot, MouseAndCrosshairState) {
  ZRXYPlot plot;
  // NaN marks a mouse position not yet set. It compares unequal even to itself, so isnan is the
  // way to ask.
  EXPECT_TRUE(std::isnan(plot.mouseX));
  plot.setCrosshairPoint({1, 2}, {3, 4});
  // Passing false drops the crosshair point but still stores the new position.
  plot.setMouse(false, 7, 8);
  EXPECT_FALSE(plot.hasCrosshairPoint);
  EXPECT_EQ(plot.mouseX, 7);
}

TEST_F(ChartPlot, SubplotsShareTheHeightByWeightAndDrag) {
  auto bars = seeded(30);
  ZRCombinedDomainXYPlot combined;
  combined.addSubplot(pricePlot(bars.get(), 0, 29), 100);
  combined.addSubplot(pricePlot(bars.get(), 0, 29), 20);
  combined.calculateSubplotAreas(ctx_.get(), RectF{0, 0, 400, 600});
  ASSERT_EQ(combined.subplotAreas.size(), 2u);
  // Weights 100 and 20 split 600 px as 600 x 100 / 120 = 500 and 600 x 20 / 120 = 100.
  EXPECT_FLOAT_EQ(combined.subplotAreas[0].bottom - combined.subplotAreas[0].top, 500);
  EXPECT_FLOAT_EQ(combined.subplotAreas[1].bottom - combined.subplotAreas[1].top, 100);
  // A drag turns pixels into weight at the current scale: 30 px x 120 / 600 = 6. The total stays
  // 120, so the upper plot ends at 600 x 106 / 120 = 530.
  combined.moveSubplotDivider(0, 30);
  EXPECT_DOUBLE_EQ(combined.subplots[0]->weight, 106);
  EXPECT_DOUBLE_EQ(combined.subplots[1]->weight, 14);
  EXPECT_FLOAT_EQ(combined.subplotAreas[0].bottom, 530);
  EXPECT_FLOAT_EQ(combined.subplotAreas[1].top, 530);
  // 70 px is worth 14, all the weight the lower plot has left. The move is refused whole, not cut
  // short.
  combined.moveSubplotDivider(0, 70);  // would leave 0 for the lower plot
  EXPECT_DOUBLE_EQ(combined.subplots[1]->weight, 14);
  combined.moveSubplotDivider(1, 10);  // no plot below the last
  EXPECT_FLOAT_EQ(combined.subplotAreas[1].top, 530);
  const RectF upper = combined.subplots[0]->plotRect;
  // Makes the two plot rectangles touch, so that one y value lies on both borders.
  combined.subplots[1]->plotRect.top = upper.bottom;
  EXPECT_EQ(combined.subplotIndexAt({upper.left, upper.bottom}), 0) << "a shared border belongs to the upper plot";
  EXPECT_EQ(combined.subplotIndexAt({upper.left, upper.bottom + 1}), 1);
  EXPECT_EQ(combined.findSubplotAt({5, 5000}), nullptr);

  // Three plots in 601 and 600 px: the last takes the remainder, so the areas cover the height.
  combined.addSubplot(pricePlot(bars.get(), 0, 29), 20);
  combined.subplots[0]->weight = 100;
  combined.subplots[1]->weight = 20;
  for (float height : {601.0f, 600.0f}) {
    combined.calculateSubplotAreas(ctx_.get(), RectF{0, 0, 400, height});
    // The first share is 601 x 100 / 140 = 429.29 or 600 x 100 / 140 = 428.57. Both give 429, so
    // shares are rounded to the nearest pixel, and the last plot absorbs the difference.
    EXPECT_FLOAT_EQ(combined.subplotAreas[0].bottom, 429);
    EXPECT_FLOAT_EQ(combined.subplotAreas[2].bottom, height);
  }
  // Removal: a later plot gives its weight and height to the first; one left gets 100.
  auto removed = combined.removeSubplot(2);
  ASSERT_TRUE(removed);
  EXPECT_DOUBLE_EQ(combined.subplots[0]->weight, 120);
  // The 85 px are what the last plot had at height 600: 600 - 429 - 86, where 86 is 600 x 20 / 140
  // rounded.
  EXPECT_FLOAT_EQ(combined.subplotAreas[0].bottom, 429 + 85);
  combined.removeSubplot(1);
  // The single plot is reset to 100 and does not keep the 140 that adding up the weights would
  // give.
  EXPECT_DOUBLE_EQ(combined.subplots[0]->weight, 100);
  // Zero-height area.
  combined.calculateSubplotAreas(ctx_.get(), RectF{0, 50, 400, 50});
  // Nothing is asserted after this; getting through the draw with empty areas is the check.
  combined.drawAll(ctx_.get(), RectF{}, 1);
}

TEST_F(ChartPlot, CommonRightEdgeForAllValueAxes) {
  auto bars = seeded(30);
  ZRCombinedDomainXYPlot combined;
  combined.addSubplot(pricePlot(bars.get(), 0, 29), 100);
  combined.addSubplot(pricePlot(bars.get(), 0, 29), 20);
  combined.subplots[0]->valueAxisSpace = AxisSpace{0, 0, 0, 40};
  combined.subplots[1]->valueAxisSpace = AxisSpace{0, 0, 0, 70};
  const AxisSpace c = combined.calculateSubplotAreas(ctx_.get(), RectF{0, 0, 400, 600});
  // The widest inset wins for both plots, 400 - 70 = 330. With equal widths, a bar has the same x
  // in each plot.
  EXPECT_FLOAT_EQ(c.right, 70);
  EXPECT_FLOAT_EQ(combined.subplots[0]->plotRect.right, 330);
  EXPECT_FLOAT_EQ(combined.subplots[1]->plotRect.right, 330);
}

TEST_F(ChartPlot, PricePlotWithVolumeSubplotMatchesItsPicture) {
  // Bars 74 and 111 have a NaN close and lie inside the window drawn below, so the picture
  // includes gaps.
  auto bars = seeded(120, 37);
  // Replaces the range over all 120 bars with that of the visible bars 60 to 119.
  bars->updateRange(60, 119);
  std::vector<int32_t> times(120);
  std::vector<double> volumes(120);
  for (int32_t i = 0; i < 120; ++i) {
    times[static_cast<size_t>(i)] = bars->times[i];
    volumes[static_cast<size_t>(i)] = bars->volumes[i];
  }
  // The arrays are declared before the series, so they stay alive for as long as it does.
  tillerbay::ZRXYDataSeries volumeSeries("vol", 0, 120, times.data(), volumes.data());
  volumeSeries.updateRange(60, 119);
  ZRCombinedDomainXYPlot combined;
  auto price = pricePlot(bars.get(), 60, 119);
  price->showTitle = false;
  // The values come from the volume series, but the date axis is bound to the same bars and window
  // as the price plot, which keeps the columns of the two plots aligned.
  auto volume = std::make_unique<ZRXYPlot>("", &volumeSeries, createValueAxis(true), createDateAxis(bars.get(), 60, 119),
                                           std::make_unique<ZRCandleVolumeRender>());
  volume->mainBars = bars.get();
  volume->showTitle = false;
  volume->dateAxis->labelHeightMetric = UiMetric{-1, 14};
  volume->dateAxis->labelWidthMetric = UiMetric{-1, 7};
  // The plots share one date domain, so only the lower one shows the axis.
  price->showDateAxis = false;
  price->valueAxisSpace = AxisSpace{0, 0, 0, 60};
  volume->valueAxisSpace = AxisSpace{0, 0, 0, 60};
  // The settings above have to come first: the move leaves price and volume empty.
  combined.addSubplot(std::move(price), 100);
  combined.addSubplot(std::move(volume), 20);
  const RectF whole{0, 0, 400, 300};
  // Lays out the sub-plots before the value axes are ranged and the layers drawn.
  combined.calculateSubplotAreas(ctx_.get(), whole);
  for (auto& p : combined.subplots) p->valueAxis->autoRange();
  platform::gfx::Image& img = ctx_->swapChain->Color().image();
  img.fill(0xFF000000);
  combined.drawAll(ctx_.get(), whole, 1);
  // Draws over layer 1 without clearing the image, so the compared picture holds both layers.
  combined.drawAll(ctx_.get(), whole, 2);
  expectMatchesReference(img, "price_plot_with_volume", 24, 200);
}

}  // namespace
