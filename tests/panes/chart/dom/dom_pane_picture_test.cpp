// The order ladder's pictures against kept references: both ladder modes at scales 1.0 and 1.5, with
// the book, the strategy's position and a row of lines (挂2-触1), the hovered row's colours, and the
// lock veil.

#include "dom_pane_fixture.h"

#include "app/ui_scale.h"
#include "chart/engine/render/frame_stats.h"
#include "ui/docking/batch_render_stats.h"

namespace dom_pane_test {
namespace {

namespace dom = panes::chart::dom;

// Two frames after the set-up: the first queues the ladder's label glyphs for the atlas, so the
// second shows what every later frame shows.
void settledFrame(CDockingContractDOMWnd* p) {
  for (int i = 0; i < 2; ++i) {
    const uint64_t frames = p->paintedFrames();
    InvalidateRect(p->hwnd(), nullptr, false);
    ASSERT_TRUE(PumpUntil([&] { return p->paintedFrames() > frames; }, 30000));
  }
}

TEST_F(DomPaneTest, PicturesOfBothModesAtBothScales) {
  auto s = addStrategy(7, 3);
  s->average_cost_price = 3497;
  storeClientStrategy(7, s);
  auto line = [](int64_t id, int action, double price, int volume) {
    auto l = std::make_shared<TriggerOrder>();
    l->id = id;
    l->strategy_id = 7;
    std::strcpy(l->account_id, "A1");
    l->horizon_type = 1;
    l->trigged_action = action;
    l->y1 = l->y2 = price;
    l->trigged_position = volume;
    upsertClientTriggerLine(l);
  };
  line(1, kTriggerActionRestBuy, 3496, 2);
  line(2, kTriggerActionBuy, 3496, 1);
  line(3, kTriggerActionRestSell, 3504, 1);
  struct Case {
    RECT where;
    int mode;
    bool locked;
    const char* picture;
  } cases[] = {
      {{0, 0, 300, 420}, 1, false, "dom_pane_five"},
      {{0, 0, 360, 420}, 2, true, "dom_pane_seven_locked"},
      {{1400, 100, 1850, 730}, 1, true, "dom_pane_five_locked_150"},
      {{1400, 100, 1940, 730}, 2, false, "dom_pane_seven_150"},
  };
  int id = 1310;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    CDockingContractDOMWnd* p = makeAt(c.where, ++id);
    ASSERT_NE(p, nullptr);
    p->setLadderMode(c.mode);
    p->setContract(contract().get(), 7, -1);
    feed(p, tick(3500, "rb2410", 1719801000 + id));
    if (c.locked) p->onHeaderButton(2);
    if (!c.locked) {
      // The mouse on the bid cell two ticks below the centre: the row takes the hover colours.
      // (Called directly: the offscreen pointer is not over the pane, so the base's leave tracking
      // would take the hover away at once.)
      const UiScaleScope scale(p->hwnd());
      const POINT at = cellPoint(p, dom::DomColumn::Bid, 3498);
      p->onMouseMove(at.x, at.y);
    }
    ASSERT_NO_FATAL_FAILURE(settledFrame(p));
    expectPicture(c.where, c.picture, 40, 900);
    DestroyWindow(p->hwnd());
    PumpFor(2);
  }
}

// With batching on, a frame draws the cells as a few sprite calls and every text, the Chinese labels
// included, as atlas glyphs; with it off nothing goes through the batches.
TEST_F(DomPaneTest, TheLadderDrawsThroughTheContextsBatchesWhileBatchingIsOn) {
  struct Case {
    bool batching;
  } cases[] = {{true}, {false}};
  const bool saved = ui::docking::batchRenderingOn();
  int id = 1330;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.batching ? "batching" : "direct");
    ui::docking::batchRenderingOn() = c.batching;
    CDockingContractDOMWnd* p = makeAt(RECT{0, 0, 300, 420}, ++id);
    ASSERT_NE(p, nullptr);
    p->setContract(contract().get(), 0, -1);
    feed(p, tick(3500, "rb2410", 1719801000 + id));
    tillerbay::FrameStats& stats = tillerbay::frameStats();
    stats.lastPrimitives = stats.lastDrawCalls = 0;  // kept from the last frame that batched anything
    ASSERT_NO_FATAL_FAILURE(settledFrame(p));
    if (c.batching) {
      // A bid and an ask cell per row, and "可撤", "买价", "卖价", "价格", "持仓", "市价买", "市价卖" and
      // "自动": 17 Chinese characters among the glyphs.
      EXPECT_GE(stats.lastPrimitives, 2 * p->ladder().total + 17);
      EXPECT_LE(stats.lastDrawCalls, 6) << "the rows' cells, then the texts of the rows, bars and header";
    } else {
      EXPECT_EQ(stats.lastPrimitives, 0);
    }
    DestroyWindow(p->hwnd());
    PumpFor(2);
  }
  ui::docking::batchRenderingOn() = saved;
}

}  // namespace
}  // namespace dom_pane_test
