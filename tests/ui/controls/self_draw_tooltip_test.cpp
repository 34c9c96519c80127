// Self-drawn tooltips: the tip shows a second after the text under the mouse changes and hides after
// 15 s, both on the layer's own timers; the same text neither restarts nor moves it; another text or
// a press hides it at once; line heights and empty lines; placement inside the work area on both
// axes; measured at the scale the tip draws at (1.0 and 1.5); and service slot 10 across two managers.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/ui_scale.h"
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

// The tip is measured at the scale it is drawn at, its monitor's: on the 96- and the 144-DPI screen,
// and from a pane mostly on the 96-DPI screen with the cursor on its part on the 144-DPI one. Its long
// line's ink ends inside its right margin, and the width at 1.5 is more than 1.5 times that at 1.0.
TEST_F(SelfDrawToolTipTest, SelfDrawTooltipIsMeasuredAtTheScaleItDrawsAt) {
  const std::u16string longLine = u"认购内在价值=max(S−K,0)，认沽=max(K−S,0)。允许负时间价值";
  const struct {
    RECT pane;
    POINT cursor;
    bool wide;  // the tip on the 144-DPI screen
  } cases[] = {
      {{100, 100, 500, 400}, {150, 150}, false},
      {{1400, 100, 1800, 400}, {1450, 150}, true},
      {{900, 100, 1340, 400}, {1300, 150}, true},
  };
  initSystemUiScale();  // the UI thread, whose windows take their monitor's scale
  long widthAtOne = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cursor.x);
    Recorder& pane = top(c.pane);
    auto m = std::make_unique<ZRSelfDrawToolTipManager>();
    ASSERT_TRUE(m->createChild(pane.hwnd()));
    m->create(pane.hwnd());
    m->showDelaySeconds = 0;
    m->setTipProvider([&](POINT) { return longLine + u"\n短"; });
    ZRSelfDrawToolTipManager* raw = m.get();
    pane.preTranslate = [raw](MSG& msg) { return raw->preTranslateMessage(msg); };
    uit::MouseMove(c.cursor);
    ASSERT_TRUE(uit::PumpUntil([&] { return tipVisible(*m); }, 5000));
    ASSERT_TRUE(uit::PumpUntil([&] { return !uit::KeptClientPixels(m->tipWindow.hwnd()).empty(); }));
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = uit::KeptClientPixels(m->tipWindow.hwnd(), &w, &h);
    RECT r;
    GetWindowRect(m->tipWindow.hwnd(), &r);
    EXPECT_EQ(w, Width(r));
    EXPECT_EQ(w, m->tipWindow.textSize.cx + 16);
    // The rightmost text pixel (dark ink; the frame is lighter) inside the frame.
    int inkRight = -1;
    for (int y = 1; y + 1 < h; ++y)
      for (int x = 1; x + 1 < w; ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
        if (((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96) inkRight = std::max(inkRight, x);
      }
    ASSERT_GT(inkRight, w / 2) << "the long line is drawn";
    EXPECT_LE(inkRight, w - 1 - 4) << "the text ends inside the right margin (width " << w << ")";
    if (!c.wide) widthAtOne = m->tipWindow.textSize.cx;
    else EXPECT_GE(m->tipWindow.textSize.cx, widthAtOne * 3 / 2);
    pane.preTranslate = nullptr;
    m->hideTip();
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
