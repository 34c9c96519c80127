// The slider: the thumb's place for a value (clamped, and at the left when no range can be read), a
// drag past both ends pinning the value and telling the notify window, a press beside the thumb, and
// the slider as drawn.

#include <filesystem>

#include "gfx_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "ui/controls/widgets/range_slider.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

// Places sliders in a host window that records messages, drags them with simulated mouse input,
// and checks the value, the thumb and the notifications. make() sets range, value and notify
// window before it creates the child window, so the first paint already shows them. Mouse input
// needs screen coordinates, which screen() works out from client ones. TearDown destroys the
// sliders before the base class cleans up.
class RangeSliderTest : public UiTest {
 protected:
  CRangeSlider* make(Recorder& host, double minV, double maxV, double v) {
    // Held by pointer, so the addresses handed to tests stay valid when the vector grows.
    sliders_.push_back(std::make_unique<CRangeSlider>());
    CRangeSlider* s = sliders_.back().get();
    s->minValue = minV;
    s->maxValue = maxV;
    s->value = v;
    s->notifyWindow = host.hwnd();
    EXPECT_TRUE(s->createChild(host.hwnd(), RECT{20, 20, 220, 40}));
    UpdateWindow(s->hwnd());
    return s;
  }
  POINT screen(CRangeSlider* s, POINT client) {
    ClientToScreen(s->hwnd(), &client);
    return client;
  }
  void TearDown() override {
    sliders_.clear();
    UiTest::TearDown();
  }
  std::vector<std::unique_ptr<CRangeSlider>> sliders_;
};

TEST_F(RangeSliderTest, RangeSliderThumbFollowsTheValueAndNeverDividesByZero) {
  CRangeSlider s;
  // The offset is the value's share of the range times the width: 0.25 of 0..1 over 200 gives 50.
  // Values outside are pinned to an end, and a range or width that can't be divided by gives 0.
  const struct {
    double minV, maxV, v;
    int width, offset;
  } cases[] = {
      {-0.5, 0.5, 0, 200, 100},  // the middle
      {0, 1, 0.25, 200, 50},
      {0, 1, 7, 200, 200},       // clamped for drawing
      {0, 1, -3, 200, 0},
      {1, 1, 0.5, 200, 0},       // empty range
      {2, 1, 1.5, 200, 0},       // reversed range
      {0, 1, 0.5, 0, 0},         // no client width
  };
  for (const auto& c : cases) {
    s.minValue = c.minV;
    s.maxValue = c.maxV;
    s.value = c.v;
    EXPECT_EQ(s.thumbOffset(c.width), c.offset) << c.minV << ".." << c.maxV << " v" << c.v << " w" << c.width;
  }
  s.minValue = 1;
  s.maxValue = 1;
  s.value = 0.5;
  EXPECT_EQ(s.valueAt(150, 200), 0.5) << "the value is kept";
  s.maxValue = 3;
  // A width of zero gives no position to read, so the current value is returned even though the
  // range is now valid.
  EXPECT_EQ(s.valueAt(0, 0), 0.5);
  EXPECT_EQ(s.valueAt(300, 200), 3.0);
}

TEST_F(RangeSliderTest, RangeSliderDragPastBothEndsPinsTheValueAndTells) {
  auto& host = top(RECT{100, 100, 400, 200});
  CRangeSlider* s = make(host, -0.5, 0.5, 0);
  // The value 0 lies halfway along 200 pixels, at 100, and the thumb reaches 5 to each side.
  EXPECT_EQ(s->thumbRect, (RECT{95, 2, 105, 18}));
  // A press beside the thumb starts nothing.
  uit::MouseDown(1, screen(s, POINT{40, 10}));
  uit::MouseMove(screen(s, POINT{60, 10}));
  uit::MouseUp(1, screen(s, POINT{60, 10}));
  uit::PumpFor(2);
  EXPECT_FALSE(s->dragging);
  EXPECT_EQ(s->value, 0);
  EXPECT_EQ(host.count(kSliderChangingMessage) + host.count(kSliderChangedMessage), 0);

  uit::MouseDown(1, screen(s, POINT{100, 10}));
  uit::PumpFor(2);
  ASSERT_TRUE(s->dragging);
  // x 400 is far outside the 200-wide slider, so these moves arrive only through mouse capture.
  uit::MouseMove(screen(s, POINT{400, 10}));
  uit::PumpFor(2);
  EXPECT_EQ(s->value, 0.5);
  const int afterRight = host.count(kSliderChangingMessage);
  EXPECT_GE(afterRight, 1);
  uit::MouseMove(screen(s, POINT{-300, 10}));
  uit::PumpFor(2);
  EXPECT_EQ(s->value, -0.5);
  EXPECT_GT(host.count(kSliderChangingMessage), afterRight) << "keeps telling past the end";
  const Seen* changing = host.last(kSliderChangingMessage);
  ASSERT_NE(changing, nullptr);
  // wParam carries the slider's address, which lets one window tell several sliders apart.
  EXPECT_EQ(changing->wParam, reinterpret_cast<WPARAM>(s));
  EXPECT_EQ(changing->lParam, 0);
  uit::MouseUp(1, screen(s, POINT{-300, 10}));
  uit::PumpFor(2);
  EXPECT_FALSE(s->dragging);
  // The drag sends the changing message repeatedly, and the release sends the changed message
  // once.
  EXPECT_EQ(host.count(kSliderChangedMessage), 1);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(RangeSliderTest, RangeSliderMatchesItsReferencePicture) {
  auto& host = top(RECT{100, 100, 400, 200});
  CRangeSlider* s = make(host, -0.5, 0.5, 0);
  UpdateWindow(s->hwnd());
  uit::PumpFor(2);
  // The orange part covers the left half of the track.
  const std::string path = uit::OutputPath("range_slider_actual.png");
  // The host's corner at 100,100 plus the slider's 20,20 gives 120,120, so picture and client
  // coordinates agree.
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{120, 120, 320, 140}));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  // The thumb covers 95 to 105, so x 50 and x 150 both show bare track.
  EXPECT_EQ(shot->pixel(50, 10) & 0xFFFFFF, 0xFFA500u) << "orange left of the thumb";
  EXPECT_EQ(shot->pixel(150, 10) & 0xFFFFFF, 0x808080u) << "grey right of it";
  expectMatchesReference(*shot, "range_slider", 24, 0);
  std::filesystem::remove(path);
}

}  // namespace
