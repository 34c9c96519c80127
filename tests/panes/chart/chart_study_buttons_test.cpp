// The price plot's study buttons over a zig-zag of known turns: shown while the pointer is over the
// data area, a press turns the study on (computed, drawn, its button kept shown) and off again; the
// Chan-theory structure drawn over the same bars; each drawing against its kept picture; and the
// study renderers reading the records the model makes after new data.

#include "chart_pane_fixture.h"

#include <functional>

#include "app/ui_scale.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/render/chanlun_renderer.h"
#include "chart/engine/render/fractal_renderer.h"
#include "chart/engine/render/indicator_line_renderers.h"
#include "chart/engine/render/line_break_renderer.h"
#include "chart/engine/render/pattern_channel_renderer.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "gfx_test_support.h"
#include "panes/chart/chart_pointer_navigation.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"

namespace chart_pane_test {
namespace {

using chart::engine::ZRXYPlot;
using platform::gfx::RectF;

constexpr int32_t kFirst = 1719795600;  // 2024-07-01 09:00 China time
// Bars in one leg, so the pattern repeats every 16 bars.
constexpr int32_t kLeg = 8;

// Legs of eight bars rising and falling by 10 a bar from 3500, each bar 10 high around its level and
// closing in its leg's direction: tops at the bars 8, 24, 40, ..., bottoms at 0, 16, 32, ...
std::unique_ptr<tillerbay::ZROHLCDataSerial> zigZag(int32_t n) {
  auto bars = std::make_unique<tillerbay::ZROHLCDataSerial>("rb2410", 6, n);
  for (int32_t i = 0; i < n; ++i) {
    // The phase runs from 0 to 15. Phase 8 is the top at 3580; phase 12 is on the way down at 3500
    // + 10 * (16 - 12) = 3540.
    const int32_t phase = i % (2 * kLeg);
    const double level = 3500 + 10.0 * (phase <= kLeg ? phase : 2 * kLeg - phase);
    // A turning bar already belongs to the leg it starts. The top at phase 8 opens at 3583 and
    // closes at 3577, and the bottom at phase 0 closes up.
    const double move = phase < kLeg ? 3 : -3;
    bars->setBar(i, kFirst + 60 * i, level - move, level + 5, level - 5, level + move, 100 + i);
  }
  bars->updateRange(0, n - 1);
  return bars;
}

// The inverse of the bar times made in zigZag: kFirst + 1440 gives bar 24. The tests use it to
// turn the time keys in study records back into bar indexes.
int32_t barAt(int32_t timeKey) { return (timeKey - kFirst) / 60; }

// A button that is not laid out has an empty rectangle, so its width alone tells whether it is
// there.
bool shown(const RectF& r) { return r.right > r.left; }

// The first renderer of that name decides. Null means either that there is none or that it is of
// another class than R, so asking for the base class ZRRender tests the name alone.
template <class R>
R* rendererNamed(const ZRXYPlot& p, const char* name) {
  for (const auto& r : p.renderers)
    if (std::string(r->name) == name) return dynamic_cast<R*>(r.get());
  return nullptr;
}

class ChartStudyButtonsTest : public ChartPaneTest {
 protected:
  // The chart clock is fixed before a pane is opened, so whatever is drawn from it is the same in
  // each run as in the kept pictures.
  void SetUp() override {
    ChartPaneTest::SetUp();
    chart::engine::setChartClock([] { return int64_t{1719801042}; });  // 2024-07-01 10:30:42 China time
  }
  void TearDown() override {
    chart::engine::setChartClock(nullptr);
    ChartPaneTest::TearDown();
  }
  CDockingContractChartWnd* open(int paneId) {
    // The series is a temporary that is destroyed at the end of this statement, so nothing may
    // keep a reference to it. The pane can come back null, which the tests check.
    CDockingContractChartWnd* p = openChartOver(paneId, *zigZag(72));
    if (p != nullptr) {
      // The 72 bars have the indexes 0 to 71, and the begin serial is the larger of the two.
      p->chartModel()->dataSerialBegin = 71;  // every bar
      p->chartModel()->dataSerialEnd = 0;
      p->refreshAfterScroll();
    }
    return p;
  }
  static ZRXYPlot& price(CDockingContractChartWnd* p) { return *p->chartView()->plot->subplots.front(); }
  // Two frames drawn after now: the first queues the labels' glyphs, the second shows them.
  static void settled(CDockingContractChartWnd* p) {
    for (int i = 0; i < 2; ++i) {
      // The count is read before the frame is asked for, so a frame composed earlier cannot end
      // the wait. A failed wait returns only from this helper, and the calling test goes on.
      const uint64_t frames = p->composedFrames();
      p->markAllLayersDirty();
      InvalidateRect(p->hwnd(), nullptr, false);
      ASSERT_TRUE(PumpUntil([&] { return p->composedFrames() > frames; }, 30000));
    }
  }
  static void send(CDockingContractChartWnd* p, uint32_t message, uint32_t keys, float x, float y) {
    SendMessage(p->hwnd(), message, keys, MAKELPARAM(static_cast<int>(x), static_cast<int>(y)));
  }
  // The pointer onto the middle of the data area, and a frame that lays the buttons out.
  static void hover(CDockingContractChartWnd* p) {
    const RectF d = price(p).dataRect;
    // Called directly: the offscreen pointer is not over the pane, so the base's leave tracking would
    // take the hover away at once.
    const UiScaleScope scale(p->hwnd());
    panes::chart::onChartPointerMove(
        *p, POINT{static_cast<int32_t>((d.left + d.right) / 2), static_cast<int32_t>((d.top + d.bottom) / 2)}, 0);
    settled(p);
  }
  // Sends the press and the release at the centre of the rectangle, so no button is left held for
  // the next step.
  static void press(CDockingContractChartWnd* p, const RectF& r) {
    send(p, WM_LBUTTONDOWN, platform::ui::MK_LBUTTON, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    send(p, WM_LBUTTONUP, 0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void expectPicture(CDockingContractChartWnd* p, const char* name) {
    // The pointer leaves first and new frames follow, so the picture shows the study without the
    // buttons that only hovering brings up.
    SendMessage(p->hwnd(), WM_MOUSELEAVE, 0, 0);
    settled(p);
    UpdateWindow(main_->hwnd());
    const std::string path = platform::ui::testing::OutputPath(std::string(name) + "_actual.png");
    ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{0, 0, kWidth, kHeight}));
    auto shot = platform::gfx::Image::loadPng(path);
    ASSERT_TRUE(shot.has_value());
    expectMatchesReference(*shot, name, 40, 1500);
    // Reached only if the picture was saved and loaded; an earlier ASSERT returns from the helper
    // and leaves the file where it is.
    std::filesystem::remove(path);
  }
};

TEST_F(ChartStudyButtonsTest, EachButtonTurnsItsStudyOnDrawnAndOffAgain) {
  CDockingContractChartWnd* p = open(4601);
  ASSERT_NE(p, nullptr);
  chart::model::ZRContractStatistics& m = *p->chartModel();
  // The checks in the table read this series after the buttons were pressed, so the object has to
  // live through the whole loop.
  const tillerbay::ZROHLCDataSerial& bars = *m.displaySeries;
  settled(p);
  EXPECT_FALSE(shown(price(p).fenxinButtonRect)) << "no buttons while the pointer is elsewhere";

  // The pointers to members let one loop read each study's button and flag afresh from the plot
  // and the model, whose values change between the steps.
  struct Case {
    const char* what;
    RectF ZRXYPlot::*button;
    bool chart::model::ZRContractStatistics::*flag;
    const char* renderer;
    // Checks the computed record and that the renderer draws it.
    std::function<void(const ZRXYPlot&)> check;
    const char* picture;
  };
  const Case cases[] = {
      {"fractals", &ZRXYPlot::fenxinButtonRect, &chart::model::ZRContractStatistics::showFenxin,
       "internal_FenxinCore",
       [&](const ZRXYPlot& plot) {
         ASSERT_TRUE(m.fractalState);
         ASSERT_GE(m.fractalState->marks.size(), 6u);
         for (const chart::engine::FractalMark& f : m.fractalState->marks) {
           // Each fractal must sit on a turn, a multiple of 8, and its type follows from which
           // turn it is: bar 8 is turn 1, odd, a top (1); bar 16 is turn 2, even, a bottom (-1).
           const int32_t bar = barAt(f.extremeTime);
           EXPECT_EQ(bar % kLeg, 0) << bar;
           EXPECT_EQ(f.type, (bar / kLeg) % 2 == 1 ? 1 : -1) << bar;
         }
         auto* r = rendererNamed<chart::engine::FenxinRender>(plot, "internal_FenxinCore");
         ASSERT_NE(r, nullptr);
         // The renderer holds the record weakly, so lock() gives null once the record is gone.
         // Equality shows that it draws from the model's own current record and not from a copy.
         EXPECT_EQ(r->study.lock(), m.fractalState);
       },
       "chart_study_fractals"},
      {"trend-line breaks", &ZRXYPlot::lineBreakButtonRect, &chart::model::ZRContractStatistics::showLineBreak,
       "internal_linebreakcore",
       [&](const ZRXYPlot& plot) {
         ASSERT_TRUE(m.lineBreakState);
         ASSERT_GE(m.lineBreakState->fallingLines.size(), 2u);
         const chart::engine::StudyLine first = m.lineBreakState->fallingLines.front();
         // Bar 8 is an earlier top but has only eight bars before it, so the first line starts at
         // bar 24.
         EXPECT_EQ(barAt(first.start.timeKey), 3 * kLeg) << "the first top with ten bars before it";
         EXPECT_DOUBLE_EQ(first.start.price, bars.highs[3 * kLeg]);
         EXPECT_GE(m.lineBreakState->breakouts.size(), 4u);
         auto* r = rendererNamed<chart::engine::ZRTrendLineBreakRender>(plot, "internal_linebreakcore");
         ASSERT_NE(r, nullptr);
         EXPECT_EQ(r->study.lock(), m.lineBreakState);
       },
       "chart_study_line_breaks"},
      {"sloped channels", &ZRXYPlot::trendChannelButtonRect, &chart::model::ZRContractStatistics::showPatternChannel,
       "internal_PatternChannelCore",
       [&](const ZRXYPlot& plot) {
         ASSERT_TRUE(m.patternChannelState);
         ASSERT_GE(m.patternChannelState->channels.size(), 4u);
         bool rising = false, falling = false;
         // The conditional picks which of the two flags is set, so both are true only if channels
         // of both directions were found.
         for (const chart::engine::PatternChannel& c : m.patternChannelState->channels)
           (c.rising ? rising : falling) = true;
         EXPECT_TRUE(rising && falling) << "the zig-zag's legs give channels both ways";
         auto* r = rendererNamed<chart::engine::ZRPatternChannelCoreRender>(plot, "internal_PatternChannelCore");
         ASSERT_NE(r, nullptr);
         EXPECT_EQ(r->study.lock(), m.patternChannelState);
       },
       "chart_study_channels"},
  };
  // Each round ends with its study switched off again, so the next picture holds one study only.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hover(p);
    // Read after hover, because the rectangle is empty until a frame has laid the buttons out.
    const RectF button = price(p).*c.button;
    ASSERT_TRUE(shown(button));
    press(p, button);
    EXPECT_TRUE(m.*c.flag);
    c.check(price(p));
    expectPicture(p, c.picture);
    EXPECT_TRUE(shown(price(p).*c.button)) << "a study that is on keeps its button";
    // Only the button of the active study may outlast the pointer; expectPicture has just sent the
    // pointer away.
    for (RectF ZRXYPlot::*other :
         {&ZRXYPlot::fenxinButtonRect, &ZRXYPlot::lineBreakButtonRect, &ZRXYPlot::trendChannelButtonRect})
      if (other != c.button) {
        EXPECT_FALSE(shown(price(p).*other)) << "the others go with the pointer";
      }

    // The picture step took the pointer off the pane, so it is brought back before the second
    // press, which switches the study off.
    hover(p);
    press(p, price(p).*c.button);
    EXPECT_FALSE(m.*c.flag);
    EXPECT_EQ(rendererNamed<chart::engine::ZRRender>(price(p), c.renderer), nullptr) << "the renderer goes";
  }
  closeChart(p);
}

TEST_F(ChartStudyButtonsTest, ChanlunStructureIsDrawnAndStudiesFollowNewData) {
  CDockingContractChartWnd* p = open(4602);
  ASSERT_NE(p, nullptr);
  chart::model::ZRContractStatistics& m = *p->chartModel();
  {
    // The flag, the calculation and the renderer change under one hold of the mutex, so another
    // thread that takes it sees none or all of them.
    std::lock_guard lock(m.seriesMutex);
    m.showChanlun = true;
    m.recalculateChanlun();
    p->chartView()->addChanlunRenderer(true);
  }
  ASSERT_TRUE(m.chanlunState);
  const auto& strokes = m.chanlunState->turns[1];
  ASSERT_GE(strokes.size(), 10u);
  // The last point is left out because the final stroke is still running: it ends at bar 71, and
  // 71 % 8 is 7, not a turn. Writing k + 1 < size also avoids subtracting from an unsigned size.
  for (size_t k = 0; k + 1 < strokes.size(); ++k)
    EXPECT_EQ(barAt(strokes[k].timeKey) % kLeg, 0) << "strokes turn on the turns";
  EXPECT_EQ(barAt(strokes.back().timeKey), 71) << "the last one runs to the last bar";
  auto* r = rendererNamed<chart::engine::ChanlunRender>(price(p), "internal_Chanlun");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->study.lock(), m.chanlunState);
  expectPicture(p, "chart_study_chanlun");

  // New data recomputes the studies into new records; the renderers follow them rather than drawing
  // nothing.
  {
    std::lock_guard lock(m.seriesMutex);
    m.showKama = true;
    m.recalculateKama();
    p->chartView()->addKamaRenderer(true);
  }
  // These copies keep the old records alive across the update. A new record therefore cannot reuse
  // an old address, which gives the inequality below its meaning, and a renderer still bound to an
  // old record would lock it and fail the comparison instead of giving null.
  const auto chanlunBefore = m.chanlunState;
  const auto kamaBefore = m.kamaState;
  {
    std::lock_guard lock(m.seriesMutex);
    m.updateStudies();
  }
  ASSERT_NE(m.chanlunState, chanlunBefore);
  ASSERT_NE(m.kamaState, kamaBefore);
  // The renderer is looked up again rather than reusing the earlier pointer, so the check holds
  // whether the update kept the renderer or replaced it.
  r = rendererNamed<chart::engine::ChanlunRender>(price(p), "internal_Chanlun");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->study.lock(), m.chanlunState);
  auto* kama = rendererNamed<chart::engine::KamaRender>(price(p), "internal_kamacore");
  ASSERT_NE(kama, nullptr);
  EXPECT_EQ(kama->core.lock(), m.kamaState);
  closeChart(p);
}

}  // namespace
}  // namespace chart_pane_test
