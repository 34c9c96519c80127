// The overlay's readers of the bound strategy's trigger lines on the UI thread while the stream's
// pushes rewrite the registered lines on the proxy's thread: the hit test, a drag step, the card's
// menu and the anchors read copies taken under the registry's lock and write the registered lines
// only under it. A race shows under the thread sanitizer.

#include <functional>
#include <memory>

#include "chart/model/strategy/strategy_card_menus.h"
#include "chart/model/strategy/strategy_overlay_drag.h"
#include "chart/model/strategy/strategy_overlay_hit.h"
#include "strategy_overlay_fixture.h"
#include "transport/proxy/proxy_test_support.h"
#include "transport/proxy/trigger_line_pushes.h"

namespace strategy_overlay_test {
namespace {

constexpr int64_t kPushedId = 7401;

class StrategyOverlayPushes : public StrategyOverlayTest {
 protected:
  void SetUp() override {
    StrategyOverlayTest::SetUp();
    strategy(kPushedId);
    editOverlay(kPushedId, [](StrategyOverlayState& st) {
      st.cardX = 300;
      st.cardY = 10;
      st.cardWidth = 90;
      st.cardHeight = 40;
    });
    model.strategyId = kPushedId;
    auto active = line(61, kPushedId, {0, 250}, {400, 250});  // y 250: price 50
    active->x1 = active->x2 = barTime(3);
    active->y1 = active->y2 = 50;
    auto triggered = line(62, kPushedId, {0, 200}, {400, 200});
    triggered->status = kTriggerStatusTriggered;
  }
  int32_t hitCodeAt(float x, float y) {
    int32_t result = -1;
    chart::model::HitQuery q{&result, &model, x, y};
    EXPECT_TRUE(chart::model::hitTestStrategyOverlay(kPushedId, q));
    return overlayOf(kPushedId).hitCode;
  }

  QKClientProxy proxy{std::make_unique<proxy_test::FakeCommandTransport>(),
                      std::make_unique<proxy_test::FakeStreamTransport>()};
};

TEST_F(StrategyOverlayPushes, SharedDataTheOverlayReadsCopiesOfTheLinesThePushesRewrite) {
  const struct {
    const char* reader;
    std::function<void()> read;
  } readers[] = {
      {"hit test", [&] { EXPECT_EQ(hitCodeAt(200, 250), kOverlayTriggerLine); }},
      {"drag step",
       [&] {
         editOverlay(kPushedId, [](StrategyOverlayState& st) {
           st.hitTriggerLine = 0;
           st.triggerLineHit = 1;
         });
         ASSERT_TRUE(withClientStrategy(kPushedId, [&](FutureStrategy& s, ClientStrategyAnnex& a) {
           a.overlay.hitCode = kOverlayTriggerLine;
           chart::model::StrategyOverlayDragStep step;
           step.buttons = 0x1;
           step.pixelDelta = {1, 0};  // a step within the bar, at the same price
           chart::model::dragStrategyOverlay(s, a, *plot, step);
         }));
       }},
      {"card menu of a triggered line",
       [&] { EXPECT_EQ(chart::model::showStrategyContextMenu(live(kPushedId), kOverlayTriggerLine, 1, nullptr), 0); }},
      {"anchors",
       [&] {
         editOverlay(kPushedId, [](StrategyOverlayState& st) { st.hitCode = kOverlayTriggerLine; });
         model.refreshTriggerLineAnchors();
       }},
  };
  for (const auto& r : readers) {
    SCOPED_TRACE(r.reader);
    {
      proxy_test::TriggerLinePushes pushes(proxy, {61, 62});
      pushes.whileReading(r.read);
    }
    const std::shared_ptr<TriggerOrder> active = snapshotOfClientTriggerLine(61);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->x1, barTime(3));
    EXPECT_DOUBLE_EQ(active->y1, 50);
  }
  EXPECT_EQ(snapshotOfClientTriggerLine(61)->remoteX, barTime(3)) << "the anchors are the registered line's";
}

}  // namespace
}  // namespace strategy_overlay_test
