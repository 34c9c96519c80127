// The price plot's overlay elements over a drawing list: the two render passes, the press that picks
// the first drawing under the mouse, and drags by whole bars (anchors off the bars stay).

#include <cstring>

#include "chart/engine/plot/dom_column_painter.h"
#include "chart/engine/plot/dom_tick_queue.h"
#include "chart/engine/plot/plot_chart_model.h"
#include "chart/model/overlays/overlay_shape_list.h"
#include "overlay_fixture.h"

namespace overlay_test {
namespace {

using namespace tillerbay;
using chart::engine::ChartElementDrag;
using chart::engine::ChartElementHit;
using chart::engine::IChartElement;

// Drives the price plot's overlay elements with probe drawings that count calls instead of
// painting. The fixture links plot, chart model and drawing list, and the tests then reach the
// elements by id and send them draws, presses and drags. A press returns a list index and leaves
// an edit state and handle in the drawing; a drag takes that index and reads the state to decide
// which anchors move. The last test goes through the depth column instead, which passes its tick
// times to the drawings.
class Model : public chart::engine::PlotChartModel {
 public:
  // NaN compares unequal to every number, so no price can match it.
  double magicPrice() const override { return std::numeric_limits<double>::quiet_NaN(); }
};

// A drawing that records what the passes did to it and hits everywhere inside a box.
class Probe : public ZROverlayShape {
 public:
  // The edges count as inside. A probe added without a box is hit at (0, 0) only, so it stays out
  // of the way of other presses.
  bool hitTest(PointF p) override { return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom; }
  void render(D3DWindowContext*, const RectF&, ZRXYPlot*) override { ++renders; }
  void refreshData(D3DWindowContext*, const RectF&, ZRXYPlot*, const ZRBaseDataSerial*) override { ++refreshes; }
  // Ignores the point and reports the handle the test has set, so a test can tell that the press
  // reached this drawing.
  void pickHandle(PointF) override { editState = 2, activeHandle = handle; }
  void onPointChanged(const OverlayChartModel*) override { ++changes; }
  // Copies the count and the end times during the call, so the test needs no access to the layout
  // afterwards. The count check keeps an empty layout from being indexed.
  void drawTimeMapped(D3DWindowContext*, const TickColumnLayout& map, ZRXYPlot*) override {
    ++mapped;
    mapCount = map.count;
    mapFirst = map.count > 0 ? map.times[0] : 0;
    mapLast = map.count > 0 ? map.times[map.count - 1] : 0;
  }
  int mapped = 0, mapCount = 0;
  double mapFirst = 0, mapLast = 0;
  bool hasCornerHandles() const override { return corners; }
  RectF box{};
  int renders = 0, refreshes = 0, changes = 0;
  int32_t handle = -1;
  bool corners = false;
};

class OverlayShapeElements : public ::testing::Test {
 protected:
  // Two models are involved: the plot's chart model leads the elements to the list, while the list
  // holds the model that the drawings themselves work with.
  void SetUp() override {
    f.plot->isPricePlot = true;
    f.plot->plotRect = kArea;
    f.plot->dateAxis->bindSeries(f.series.get());
    model.overlays = &list;
    f.plot->chartModel = &model;
    list.model = &f.model;
  }
  // Throws on an unknown id, so a renamed or missing element fails the test with that id as the
  // message.
  IChartElement& element(const char* id) {
    for (const auto& e : f.plot->elementList())
      if (std::strcmp(e->id(), id) == 0) return *e;
    throw std::runtime_error(id);
  }
  // The list owns the probe through a pointer, so the returned reference survives later additions,
  // but not list.shapes.clear().
  Probe& add(RectF box = {}, bool behind = false) {
    auto p = std::make_unique<Probe>();
    p->box = box;
    p->isBehindChart = behind;
    p->periodType = 6;
    Probe& ref = *p;
    list.shapes.push_back(std::move(p));
    return ref;
  }
  // Gives the index of the drawing hit, or -1 when the element reports no hit.
  int32_t press(float x, float y) {
    ChartElementHit hit;
    if (!element("overlay-shape").hitTest(x, y, &hit)) return -1;
    EXPECT_EQ(hit.kind, 3);
    return hit.index;
  }
  // Sends a drag straight to the element without a press, so the tests set the edit state and
  // handle themselves where these matter.
  bool drag(int32_t item, float bars, float price, int32_t buttons = 0x1) {
    ChartElementDrag d;
    d.buttons = buttons;
    d.barOffset = bars;
    d.priceOffset = price;
    d.hitItem = item;
    return element("overlay-shape").drag(d);
  }

  PlotFixture f;
  Model model;
  OverlayShapeList list;
};

// The null entry checks that both passes step over empty slots. A new drawing asks for a refresh;
// the first pass carries it out and clears needsRefresh, so the second front pass renders without
// refreshing.
TEST_F(OverlayShapeElements, EachPassDrawsItsOwnDrawingsAndRefreshesThemOnce) {
  Probe& front = add();
  Probe& behind = add({}, true);
  Probe& hidden = add();
  hidden.isHidden = true;
  list.shapes.push_back(nullptr);
  chart::engine::ChartElementDrawContext dc;
  dc.dataRect = kArea;
  dc.plot = f.plot.get();
  for (const char* id : {"overlay-shape-behind", "overlay-shape"}) element(id).draw(dc);
  element("overlay-shape").draw(dc);
  EXPECT_EQ(front.renders, 2);
  EXPECT_EQ(front.refreshes, 1) << "refreshed only while asked";
  EXPECT_FALSE(front.needsRefresh);
  EXPECT_EQ(behind.renders, 1);
  EXPECT_EQ(hidden.renders, 0);
  EXPECT_EQ(front.plot, f.plot.get());
  list.hideAll = true;
  element("overlay-shape").draw(dc);
  EXPECT_EQ(front.renders, 2) << "drawings hidden from the tool bar";
  f.plot->isPricePlot = false;
  EXPECT_FALSE(element("overlay-shape").isEnabled()) << "only on the price plot";
}

// The hidden drawing covers the whole plot at index 0 but is skipped. It still counts in the
// index, so the first visible drawing is 1. Point (160, 160) lies in both visible boxes and the
// earlier one wins.
TEST_F(OverlayShapeElements, APressPicksTheFirstDrawingHitInListOrderAndResetsTheOthers) {
  Probe& hiddenOne = add({0, 0, 400, 300});
  hiddenOne.isHidden = true;
  Probe& first = add({100, 100, 200, 200});
  first.handle = 1;
  Probe& second = add({150, 150, 250, 250});
  second.editState = 1;
  EXPECT_EQ(press(160, 160), 1);
  EXPECT_EQ(first.editState, 2);
  EXPECT_EQ(first.activeHandle, 1);
  EXPECT_EQ(second.editState, 0) << "every drawing starts from idle";
  EXPECT_EQ(press(240, 240), 2);
  EXPECT_EQ(first.editState, 0);
  EXPECT_EQ(press(50, 50), -1);
  EXPECT_EQ(press(160, 301), -1) << "outside the plot rectangle";
  second.editState = 1;
  // Each switch is tried alone and then restored. With either one set, the press must give up
  // before it resets any state, so the 1 set above survives.
  for (bool* toggle : {&list.hideAll, &list.unselectable}) {
    *toggle = true;
    EXPECT_EQ(press(240, 240), -1);
    EXPECT_EQ(second.editState, 1) << "states stay while drawings are hidden or locked";
    *toggle = false;
  }
}

TEST_F(OverlayShapeElements, DragsMoveAnchorsByWholeBarsAndLeaveAnchorsOffTheBars) {
  struct Case {
    const char* name;
    int32_t state, handle;
    bool corners;
    float bars, price;
    std::vector<OverlayPoint> before, after;
  };
  const double t5 = barTime(5), t8 = barTime(8), t38 = barTime(38);
  // Bar offsets are cut to whole bars while prices move by the exact offset: 2.7 takes bar 5 to 7
  // and 100 to 110. An anchor whose time is no bar's time, or whose target bar does not exist,
  // keeps its price too, while other anchors still move. In the last case 5 - 6 = -1 is no bar, so
  // anchor 1's price stays at 120 as well.
  const Case cases[] = {
      {"all anchors", 1, -1, false, 2.7f, 10, {{t5, 100}, {t8, 120}}, {{barTime(7), 110}, {barTime(10), 130}}},
      {"backwards", 1, -1, false, -3, -5, {{t5, 100}, {t8, 120}}, {{barTime(2), 95}, {barTime(5), 115}}},
      {"one beyond the last bar stays", 1, -1, false, 2, 10, {{t5, 100}, {t38, 120}}, {{barTime(7), 110}, {t38, 120}}},
      {"an anchor off the bars stays", 1, -1, false, 1, 1, {{t5 + 30, 100}, {t8, 120}}, {{t5 + 30, 100}, {barTime(9), 121}}},
      {"only the grabbed handle", 2, 1, false, 1, 1, {{t5, 100}, {t8, 120}}, {{t5, 100}, {barTime(9), 121}}},
      {"corner 2: anchor 1's time, anchor 0's price", 2, 2, true, 1, 5, {{t5, 100}, {t8, 120}}, {{t5, 105}, {barTime(9), 120}}},
      {"corner 3: anchor 0's time, anchor 1's price", 2, 3, true, 1, 5, {{t5, 100}, {t8, 120}}, {{barTime(6), 100}, {t8, 125}}},
      {"corner 3 off the bars", 2, 3, true, -6, 5, {{t5, 100}, {t8, 120}}, {{t5, 100}, {t8, 120}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.shapes.clear();
    Probe& p = add();
    p.pointsList = c.before;
    p.editState = c.state;
    p.activeHandle = c.handle;
    p.corners = c.corners;
    // Cleared so that the check after the drag proves the drag set it. Both the flag and the
    // change notice are expected even when no anchor could move.
    p.needsRefresh = false;
    EXPECT_TRUE(drag(0, c.bars, c.price));
    ASSERT_EQ(p.pointsList.size(), c.after.size());
    for (size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_EQ(p.pointsList[i].x, c.after[i].x) << i;
      EXPECT_EQ(p.pointsList[i].y, c.after[i].y) << i;
    }
    EXPECT_EQ(p.changes, 1);
    EXPECT_TRUE(p.needsRefresh);
  }
}

TEST_F(OverlayShapeElements, DragsNeedTheLeftOrMiddleButtonAndAKnownUnlockedDrawing) {
  Probe& p = add();
  p.pointsList = {{barTime(5), 100}};
  EXPECT_FALSE(drag(0, 1, 1, 0x2)) << "the right button";
  EXPECT_TRUE(drag(0, 1, 1, 0x10)) << "the middle button";
  EXPECT_EQ(p.pointsList[0].x, barTime(6));
  EXPECT_FALSE(drag(1, 1, 1)) << "no such drawing";
  EXPECT_FALSE(drag(-1, 1, 1));
  // With 121 drawings in the list, item 100 exists, so its refusal comes from the limit and not
  // from a missing entry.
  for (int i = 0; i < 120; ++i) add();
  EXPECT_FALSE(drag(100, 1, 1)) << "items above 99 are refused";
  p.isLocked = true;
  EXPECT_TRUE(drag(0, 1, 1)) << "a locked drawing takes the drag";
  EXPECT_EQ(p.pointsList[0].x, barTime(6));
  // Of all the drags above, only the middle-button one moved this drawing, so there is a single
  // change notice. The true result for the locked drawing does not mean that anything moved.
  EXPECT_EQ(p.changes, 1);
}

class OverlayShapeElementsOnTicks : public DrawingTest {};

TEST_F(OverlayShapeElementsOnTicks, TheDepthColumnHandsItsTicksTimesToEveryShownDrawing) {
  PlotFixture f;
  Model model;
  OverlayShapeList list;
  model.overlays = &list;
  // The queue has room for 64 ticks, so all ten pushed below are kept and the first time handed
  // over is still kT0.
  model.domQueue = std::make_shared<chart::engine::DomTickQueue>(64);
  for (int i = 0; i < 10; ++i) {
    auto t = std::make_shared<chart::engine::DomTickRecord>();
    t->time = kT0 + i;
    t->lastPrice = t->bestBid = t->bestAsk = 150;
    t->volume = 1;
    model.domQueue->push(std::move(t));
  }
  f.plot->chartModel = &model;
  auto shown = std::make_unique<Probe>();
  auto hidden = std::make_unique<Probe>();
  hidden->isHidden = true;
  // References are taken before ownership moves into the list; the probes themselves stay where
  // they are, so both remain valid.
  Probe& s = *shown;
  Probe& h = *hidden;
  list.shapes.push_back(std::move(shown));
  list.shapes.push_back(std::move(hidden));
  frame([&](D3DWindowContext* c) { chart::engine::drawDomColumn(*f.plot, c, RectF{300, 0, 400, 300}); });
  EXPECT_EQ(s.mapped, 1);
  EXPECT_EQ(s.mapCount, 10);
  EXPECT_EQ(s.mapFirst, kT0);
  EXPECT_EQ(s.mapLast, kT0 + 9);
  EXPECT_EQ(h.mapped, 0);
}

}  // namespace
}  // namespace overlay_test
