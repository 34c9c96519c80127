// The chart view on a test pane: the three layers at three UI scales against kept pictures, the
// toolbar without a model, the tool column with its tooltips, and the hit rectangles the drawing
// leaves for the pane.

#include <cstdio>
#include <string>

#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/render/frame_stats.h"
#include "chart/engine/render/layer_compositor.h"
#include "view_fixture.h"

namespace {

using namespace chart_view_test;
using chart::engine::D2DXYChartView;
using chart::engine::getScaledMetric;
using chart::engine::UiMetric;

bool emptyRect(const gfx::RectF& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// Pixels of the square (x, y, x + side, y + side) that differ between two pictures.
int differingIn(const gfx::Image& a, const gfx::Image& b, float x, float y, int side) {
  int n = 0;
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) n += a.pixel(static_cast<int>(x) + i, static_cast<int>(y) + j) !=
                                        b.pixel(static_cast<int>(x) + i, static_cast<int>(y) + j);
  return n;
}

TEST_F(ChartViewTest, ChartViewDrawsTheBuiltChartAtEachScale) {
  for (const float scale : {1.0f, 1.5f, 2.0f}) {
    SCOPED_TRACE(scale);
    useScale(scale);
    const int w = static_cast<int>(640 * scale), h = static_cast<int>(360 * scale);
    TestPane pane(&global, w, h, scale);
    auto view = open(pane, &model);
    ASSERT_TRUE(view->plot);
    const int32_t bar = getScaledMetric(UiMetric{chart::engine::RowHeight, 0});
    EXPECT_EQ(view->toolButtonSize, bar);
    EXPECT_FLOAT_EQ(view->plotArea.left, static_cast<float>(bar));
    EXPECT_FLOAT_EQ(view->plotArea.top, static_cast<float>(bar + 1)) << "the plots start a pixel below the toolbar";
    view->mouseY = 4;
    char name[48];
    std::snprintf(name, sizeof name, "chart_view_scale_%d", static_cast<int>(scale * 100));
    pane.frame();
    pane.layerCompositor().markAllDirty();  // the toolbar's rectangles are known now: hover item 3
    view->mouseX = static_cast<int32_t>(view->toolbarItemRects[3].left + 2);
    expectMatchesReference(pane.frame(), name, 24, 80);
    for (const gfx::RectF& r : view->toolbarItemRects) EXPECT_FALSE(emptyRect(r));
    EXPECT_FLOAT_EQ(view->linkButtonRect.right, static_cast<float>(w)) << "the link button ends the toolbar";
  }
}

TEST_F(ChartViewTest, ChartViewToolbarWithoutAModelShowsOnlyTheContractPickerAndTheLink) {
  TestPane pane(&global, 480, 200, 1.0f);
  auto view = open(pane, &model);
  pane.frame();
  ASSERT_FALSE(emptyRect(view->toolbarItemRects[6]));
  view->chartModel = nullptr;
  view->plot.reset();
  pane.link = -1;  // no group: the grey circle, and no cross without a model
  pane.layerCompositor().markAllDirty();
  expectMatchesReference(pane.frame(), "chart_view_toolbar_without_model", 24, 40);
  EXPECT_FALSE(emptyRect(view->toolbarItemRects[0]));
  for (size_t i = 1; i < view->toolbarItemRects.size(); ++i)
    EXPECT_TRUE(emptyRect(view->toolbarItemRects[i])) << "item " << i << " is hidden, so no click may reach it";
  EXPECT_FALSE(emptyRect(view->linkButtonRect));

  // Nothing built yet while the model downloads: the notice instead of the plots.
  chart::engine::ChartViewModel loading;
  loading.downloading = true;
  view->chartModel = &loading;
  pane.layerCompositor().markAllDirty();
  const gfx::Image notice = pane.frame();
  int lit = 0;
  const int top = static_cast<int>(view->plotArea.top);
  for (int y = top; y < top + 30; ++y)
    for (int x = static_cast<int>(view->plotArea.left); x < 200; ++x) lit += (notice.pixel(x, y) & 0xFFFFFF) > 0x808080;
  EXPECT_GT(lit, 20) << "the download notice is drawn below the toolbar";
}

TEST_F(ChartViewTest, ChartViewToolColumnHighlightsAndTooltips) {
  TestPane pane(&global, 420, 480, 1.0f);
  auto view = open(pane, &model);
  view->extraToolIcons = {"tool_ruler"};
  view->extraToolTips = {u"测量"};
  view->selectedTool = 1;
  view->magnetOn = true;
  model.overlaysHidden = true;
  pane.frame();
  ASSERT_EQ(view->toolRects.size(), 12u);
  ASSERT_EQ(view->extraToolRects.size(), 1u);
  EXPECT_FLOAT_EQ(view->toolRects[0].top, view->extraToolRects[0].bottom + 9) << "a separator after the extra tools";
  const gfx::RectF fib = view->toolRects[5];
  view->mouseX = static_cast<int32_t>(fib.left + 5);
  view->mouseY = static_cast<int32_t>(fib.top + 5);
  pane.layerCompositor().markAllDirty();
  expectMatchesReference(pane.frame(), "chart_view_tool_column_tooltip", 24, 40);
  EXPECT_EQ(view->hoveredTool, 5);
  EXPECT_EQ(view->hoveredExtraTool, -1);

  // An edge is not inside: the mouse on a button's top edge hovers nothing.
  view->mouseY = static_cast<int32_t>(fib.top);
  view->mouseX = static_cast<int32_t>(view->extraToolRects[0].left + 4);
  view->mouseY = static_cast<int32_t>(view->extraToolRects[0].top);
  pane.layerCompositor().markAllDirty();
  pane.frame();
  EXPECT_EQ(view->hoveredExtraTool, -1);
  view->mouseY += 4;
  pane.layerCompositor().markAllDirty();
  expectMatchesReference(pane.frame(), "chart_view_extra_tool_tooltip", 24, 40);
  EXPECT_EQ(view->hoveredExtraTool, 0);
  EXPECT_EQ(view->hoveredTool, -1);

  // Without the column: nothing is laid out and the plots start at the view's left edge.
  view->showLeftToolBar = false;
  view->resize(gfx::RectF{0, 0, 420, 480});
  pane.frame();
  EXPECT_TRUE(view->toolRects.empty());
  EXPECT_TRUE(view->extraToolRects.empty());
  EXPECT_FLOAT_EQ(view->plotArea.left, 0);
  EXPECT_FLOAT_EQ(view->plot->subplotAreas.front().left, 0);
}

TEST_F(ChartViewTest, ChartViewLocatedBarMarker) {
  TestPane pane(&global, 640, 360, 1.0f);
  model.dataSerialBegin = 59;  // bars 60..119 visible
  model.dataSerialEnd = 0;
  auto view = open(pane, &model);
  std::snprintf(view->markedContractCode, sizeof view->markedContractCode, "RB2410");
  const auto drawnMarker = [&](int32_t time) {
    view->markedTime = time;
    pane.layerCompositor().markAllDirty();
    return pane.frame();
  };
  pane.frame();  // the labels' glyphs into the window's atlas, so every frame below draws them alike
  const gfx::Image none = drawnMarker(0);
  const gfx::Image before = drawnMarker(bars->times[0] - 1);
  EXPECT_EQ(comparePixels(before, none, 0).differing, 0) << "a time before the first bar marks nothing";
  const gfx::Image left = drawnMarker(bars->times[10]);
  EXPECT_GT(comparePixels(left, none, 0).differing, 0);
  const gfx::RectF r = view->plot->subplots.front()->innerRect;
  // Left of the window: the faded marker at the top left of the price plot.
  EXPECT_GT(differingIn(left, none, r.left + 4, r.top + 4, 16), 10);
  EXPECT_EQ(differingIn(drawnMarker(bars->times[119] + 600), none, r.left + 4, r.top + 4, 16), 0)
      << "the last bar is visible: marked over it, not at the corner";
  // Between two bars marks the earlier one: the same picture as its exact time.
  expectMatchesReference(drawnMarker(bars->times[90]), "chart_view_located_bar", 24, 40);
  EXPECT_EQ(comparePixels(drawnMarker(bars->times[90] + 30), drawnMarker(bars->times[90]), 0).differing, 0);
  std::snprintf(view->markedContractCode, sizeof view->markedContractCode, "ag2412");
  EXPECT_EQ(comparePixels(drawnMarker(bars->times[90]), none, 0).differing, 0) << "another contract's bar";
}

// The last bar's close inside the shown price range leaves the axes as they are; past either end it
// does not.
TEST_F(ChartViewTest, ChartViewTellsWhetherTheLastValuesLieInsideTheValueAxes) {
  TestPane pane(&global, 400, 300, 1.0f);
  auto view = open(pane, &model);
  ASSERT_TRUE(view->plot);
  ASSERT_FALSE(view->plot->subplots.empty());
  const chart::engine::ZRValueAxis& axis = *view->plot->subplots.front()->valueAxis;
  const int32_t last = bars->count() - 1;
  const double close = bars->closes[last];
  EXPECT_TRUE(view->lastValuesInsideValueAxes());
  for (const double shown : {axis.mappedUpper() + 1, axis.mappedLower() - 1}) {
    bars->closes[last] = shown;
    EXPECT_FALSE(view->lastValuesInsideValueAxes()) << shown;
  }
  bars->closes[last] = close;
  EXPECT_TRUE(view->lastValuesInsideValueAxes());
}

TEST_F(ChartViewTest, ChartViewMarksTheLayersItDraws) {
  TestPane pane(&global, 400, 300, 1.0f);
  auto view = open(pane, &model);
  tillerbay::D3DLayerCompositor& layers = pane.layerCompositor();
  EXPECT_EQ(layers.layerOrder(), (std::vector<std::string>{"backgound_k", "realtime_k", "toolbar"}));
  pane.frame();
  layers.markLayerDirty(2);
  pane.frame();
  EXPECT_EQ(layers.redraws("backgound_k"), 1u);
  EXPECT_EQ(layers.redraws("toolbar"), 1u);
  EXPECT_EQ(layers.redraws("realtime_k"), 2u);
  view.reset();
  EXPECT_TRUE(layers.layerOrder().empty()) << "no layer calls into a view that is gone";
}

// The plots' labels are glyph sprites of the window's atlas, counted in the frame's primitives: a label
// with a glyph the atlas lacks is laid out text in the first frame and sprites from the next on, and
// drawing the same labels again adds nothing to the atlas.
TEST_F(ChartViewTest, ChartViewFramesCountThePlotLabelsAsGlyphSprites) {
  TestPane pane(&global, 640, 360, 1.0f);
  auto view = open(pane, &model);
  const tillerbay::GlyphAtlas& atlas = pane.windowContext()->glyphAtlas;
  ASSERT_TRUE(atlas.ready);
  const auto fullFrame = [&] {
    pane.layerCompositor().markAllDirty();
    pane.frame();
    return tillerbay::frameStats().lastPrimitives;
  };
  const int32_t first = fullFrame();
  EXPECT_FALSE(atlas.pending.empty()) << "the legend's and title's Chinese characters wait for the next frame";
  const int32_t second = fullFrame();
  EXPECT_GT(second, first) << "the same picture, its Chinese characters now sprites too";
  const size_t glyphs = atlas.dynamicGlyphs.size();
  EXPECT_GT(glyphs, 0u);
  EXPECT_TRUE(atlas.pending.empty());
  EXPECT_EQ(fullFrame(), second);
  EXPECT_EQ(atlas.dynamicGlyphs.size(), glyphs) << "the same labels add no glyph";
  EXPECT_TRUE(atlas.pending.empty());
}

}  // namespace

namespace {

TEST_F(ChartViewTest, ChartViewPaneGoneTakesItsTextLayoutsAlong) {
  {
    TestPane pane(&global, 400, 300, 1.0f);
    auto view = open(pane, &model);
    pane.frame();
    EXPECT_GT(chart::engine::textLayoutCacheSize(), 0u);
  }
  EXPECT_EQ(chart::engine::textLayoutCacheSize(), 0u) << "no layout outlives the formats it was made with";
}

}  // namespace

namespace {

TEST_F(ChartViewTest, ChartViewCrosshairMovesComposeOnlyWhatTheyChangeAndGiveTheFullRedrawsPixels) {
  // The crosshair follows the mouse over the chart, leaves it and comes back: each move redraws the
  // realtime layer alone, composes and presents a few strips of the pane, and shows exactly what a
  // pane drawing everything afresh at that mouse position shows.
  constexpr int kW = 640, kH = 360;
  model.crosshairVisible = true;
  model.hasMousePosition = true;
  TestPane pane(&global, kW, kH, 1.0f);
  auto view = open(pane, &model);
  ASSERT_TRUE(view->plot);
  const gfx::RectF d = view->plot->subplots.front()->dataRect;
  auto moveTo = [](D2DXYChartView& v, int x, int y) {
    v.mouseX = x;
    v.mouseY = y;
    v.plot->setMousePosition(x, y);
    v.plot->setMouse(x >= 0, x, y);
  };
  moveTo(*view, static_cast<int>(d.left) + 40, static_cast<int>(d.top) + 30);
  pane.frame();
  const std::uint64_t background = pane.layerCompositor().redraws("backgound_k");
  const struct {
    int x, y;
  } moves[] = {{static_cast<int>(d.right) - 30, static_cast<int>(d.bottom) - 20},
               {static_cast<int>((d.left + d.right) / 2), static_cast<int>((d.top + d.bottom) / 2)},
               {-1, -1},  // off the chart: no crosshair
               {static_cast<int>(d.left) + 5, static_cast<int>(d.bottom) - 2}};
  for (const auto& m : moves) {
    SCOPED_TRACE(testing::Message() << m.x << "," << m.y);
    moveTo(*view, m.x, m.y);
    pane.layerCompositor().markLayerDirty(2);
    const gfx::Image kept = pane.frame();
    EXPECT_TRUE(pane.layerCompositor().holdsLastFrame());
    EXPECT_LT(pane.layerCompositor().composedArea().area(), kW * kH / 2) << "a partial frame, not the whole pane";

    TestPane fresh(&global, kW, kH, 1.0f);
    auto other = open(fresh, &model);
    moveTo(*other, m.x, m.y);
    // Its first frame puts the labels' glyphs into its atlas, as the kept pane's first frame did.
    fresh.frame();
    fresh.layerCompositor().markAllDirty();
    EXPECT_EQ(comparePixels(kept, fresh.frame(), 0).differing, 0);
  }
  EXPECT_EQ(pane.layerCompositor().redraws("backgound_k"), background);
}

}  // namespace
