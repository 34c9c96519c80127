// Self-drawn tooltips: the tip shows a second after the text under the mouse changes and hides after
// 15 s, both on the layer's own timers; the same text neither restarts nor moves it; another text or
// a press hides it at once; line heights and empty lines; placement inside the work area on both
// axes; and service slot 10 across two managers.

#include <chrono>
#include <memory>
#include <string>

#include "app/window_system_bindings.h"
#include "platform/os/clock.h"
#include "platform/ui/input.h"
#include "ui/controls/widgets/self_draw_tooltip.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

class SelfDrawToolTipTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    pane_ = &top(RECT{100, 100, 500, 400});
    installWindowSystemBindings([h = pane_->hwnd()] { return h; });
  }
  // A manager over the pane: the left half says "left", the right half "right\nsecond".
  std::unique_ptr<ZRSelfDrawToolTipManager> manager() {
    auto m = std::make_unique<ZRSelfDrawToolTipManager>();
    EXPECT_TRUE(m->createChild(pane_->hwnd()));
    m->create(pane_->hwnd());
    m->setTipProvider([](POINT p) -> std::u16string {
      if (p.y > 250) return u"";
      return p.x < 200 ? u"left" : u"right\n\nsecond";
    });
    ZRSelfDrawToolTipManager* raw = m.get();
    pane_->preTranslate = [raw](MSG& msg) { return raw->preTranslateMessage(msg); };
    return m;
  }
  bool tipVisible(ZRSelfDrawToolTipManager& m) { return IsWindowVisible(m.tipWindow.hwnd()); }
  Recorder* pane_ = nullptr;
};

TEST_F(SelfDrawToolTipTest, SelfDrawTooltipShowsOneSecondAfterAChangeAndHidesAtFifteen) {
  auto m = manager();
  EXPECT_EQ(m->hideAfterSeconds, 15);
  // Read before the move: the delay runs from the change, which the pump below hands over.
  const int64_t changed = platform::os::steadyMs();
  uit::MouseMove(POINT{150, 150});
  uit::PumpFor(5);
  ASSERT_EQ(m->pending, 1);
  uit::MouseMove(POINT{160, 150});  // same text: the delay goes on from the first change
  ASSERT_TRUE(uit::PumpUntil([&] { return tipVisible(*m); }, 5000));
  const int64_t shown = platform::os::steadyMs();
  EXPECT_GE(shown - changed, 1000 - 5);
  RECT r;
  GetWindowRect(m->tipWindow.hwnd(), &r);
  EXPECT_EQ(r.left, 160 + 12);
  uit::MouseMove(POINT{170, 150});
  uit::PumpFor(5);
  RECT same;
  GetWindowRect(m->tipWindow.hwnd(), &same);
  EXPECT_EQ(same.left, r.left) << "the same text does not move the tip";
  ASSERT_TRUE(uit::PumpUntil([&] { return !tipVisible(*m); }, 20000));
  EXPECT_GE(platform::os::steadyMs() - shown, 15000 - 150);
  EXPECT_EQ(m->currentText, u"left") << "the text stays after the hide timer";
  uit::PumpFor(1200);
  EXPECT_FALSE(tipVisible(*m)) << "not again for the same text";
}

TEST_F(SelfDrawToolTipTest, SelfDrawTooltipAnotherTextOrAPressHidesAtOnce) {
  auto m = manager();
  uit::MouseMove(POINT{150, 150});
  ASSERT_TRUE(uit::PumpUntil([&] { return tipVisible(*m); }, 5000));
  uit::MouseMove(POINT{350, 150});
  uit::PumpFor(5);
  EXPECT_FALSE(tipVisible(*m));
  EXPECT_EQ(m->pending, 1);
  ASSERT_TRUE(uit::PumpUntil([&] { return tipVisible(*m); }, 5000));
  // Two lines (the empty one between them is left out): two line heights and 16.
  const SIZE size = m->tipWindow.textSize;
  RECT r;
  GetWindowRect(m->tipWindow.hwnd(), &r);
  EXPECT_EQ(Height(r), size.cy + 16);
  EXPECT_GT(size.cy, 0);
  uit::MouseDown(1, POINT{350, 150});
  uit::MouseUp(1, POINT{350, 150});
  uit::PumpFor(5);
  EXPECT_FALSE(tipVisible(*m));
  EXPECT_TRUE(m->currentText.empty()) << "the press forgets the text";
  uit::MouseMove(POINT{350, 380});  // no text here
  uit::PumpFor(5);
  EXPECT_EQ(m->pending, -1);
  hideCurrentToolTip();
}

TEST_F(SelfDrawToolTipTest, SelfDrawTooltipStaysInsideTheWorkArea) {
  const RECT work{0, 0, 1280, 760};
  const struct {
    POINT cursor;
    SIZE size;
    RECT expect;
  } cases[] = {
      {{100, 100}, {50, 30}, {112, 120, 178, 166}},
      {{1260, 100}, {50, 30}, {1275 - 66, 120, 1275, 166}},  // 5 px inside the right edge
      {{100, 750}, {50, 30}, {112, 755 - 46, 178, 755}},     // and the bottom edge
      {{10, 10}, {2000, 30}, {0, 30, 2016, 76}},             // wider than the area: its left edge
  };
  for (const auto& c : cases) {
    const RECT r = ZRSelfDrawToolTipWnd::placeTip(c.cursor, c.size, work);
    EXPECT_EQ(r.left, c.expect.left) << c.cursor.x << "," << c.cursor.y;
    EXPECT_EQ(r.top, c.expect.top) << c.cursor.x << "," << c.cursor.y;
    EXPECT_EQ(r.right, c.expect.right) << c.cursor.x << "," << c.cursor.y;
    EXPECT_EQ(r.bottom, c.expect.bottom) << c.cursor.x << "," << c.cursor.y;
  }
}

TEST_F(SelfDrawToolTipTest, SelfDrawTooltipSlotHoldsTheNewestManagerUntilItGoes) {
  auto older = manager();
  auto newer = manager();
  EXPECT_EQ(currentToolTipManager(), newer.get());
  older.reset();
  EXPECT_EQ(currentToolTipManager(), newer.get()) << "an older manager leaves the newer one in the slot";
  pane_->preTranslate = nullptr;
  newer.reset();
  EXPECT_EQ(currentToolTipManager(), nullptr);
  hideCurrentToolTip();  // nothing to hide
}

}  // namespace
