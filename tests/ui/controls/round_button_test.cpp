// The round button: a click counts only for the button that went down and came up inside; a leave
// forgets the press; a disabled button never clicks; the caption is cut at 63 bytes; the corner radius
// follows the height; and the four looks as drawn.

#include <cstring>
#include <filesystem>
#include <string>

#include "gfx_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "ui/controls/widgets/round_button.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

// Creates round buttons in a host window and checks which press and release pairs count as a
// click, then the caption and corner limits, then the colours drawn. The click handler adds each
// button code to clicks_, so one string shows both the number and the order of clicks. Real mouse
// input covers ordinary use; messages sent directly give sequences that the pointer can't produce
// reliably. The fixture owns the buttons and destroys them before the base class cleans up.
class RoundButtonTest : public UiTest {
 protected:
  ZRRoundButton& make(Recorder& host, RECT r) {
    buttons_.push_back(std::make_unique<ZRRoundButton>());
    ZRRoundButton& b = *buttons_.back();
    EXPECT_TRUE(b.createChild(host.hwnd(), r, 2302));
    b.setText("OK");
    // The left button reports 0 and the right one 1, so a left click followed by a right click
    // reads "01".
    b.setClickHandler([this](int32_t button) { clicks_ += std::to_string(button); });
    UpdateWindow(b.hwnd());
    return b;
  }
  POINT at(ZRRoundButton& b, POINT client) {
    ClientToScreen(b.hwnd(), &client);
    return client;
  }
  void TearDown() override {
    buttons_.clear();
    UiTest::TearDown();
  }
  std::vector<std::unique_ptr<ZRRoundButton>> buttons_;
  std::string clicks_;
};

TEST_F(RoundButtonTest, RoundButtonClicksOnlyForTheSameButtonReleasedInside) {
  auto& host = top(RECT{100, 100, 400, 200});
  ZRRoundButton& b = make(host, RECT{10, 10, 94, 40});
  // The button is 84 wide, so client x 40 lies inside it and 200 well outside.
  const POINT inside = at(b, POINT{40, 15}), outside = at(b, POINT{200, 15});

  uit::Click(1, inside);
  uit::Click(2, inside);
  uit::PumpFor(2);
  EXPECT_EQ(clicks_, "01") << "left then right";

  clicks_.clear();
  uit::MouseDown(1, inside);  // drag out and release: nothing
  uit::MouseMove(outside);
  uit::MouseUp(1, outside);
  uit::PumpFor(2);
  EXPECT_EQ(clicks_, "");
  EXPECT_FALSE(b.pressed);
  EXPECT_EQ(GetCapture(), nullptr);

  // Press right, release left: the buttons differ.
  SendMessage(b.hwnd(), WM_RBUTTONDOWN, 0, MAKELPARAM(40, 15));
  SendMessage(b.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(40, 15));
  EXPECT_EQ(clicks_, "");
  // A release that doesn't match still ends the press, so a later release of the right button
  // can't complete it.
  EXPECT_EQ(b.pressedButton, -1);

  // A leave while pressed forgets the press.
  SendMessage(b.hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(40, 15));
  SendMessage(b.hwnd(), WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(b.pressed);
  // The release is inside and of the right kind, but the leave has already cleared the press it
  // would need.
  SendMessage(b.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(40, 15));
  EXPECT_EQ(clicks_, "");

  b.setEnabled(false);
  uit::Click(1, inside);
  uit::PumpFor(2);
  EXPECT_EQ(clicks_, "");
  EXPECT_FALSE(b.pressed) << "a disabled button ignores presses";
}

TEST_F(RoundButtonTest, RoundButtonCaptionAndCornersFollowTheirLimits) {
  ZRRoundButton b;
  const std::string longer(80, 'x');
  b.setText(longer.c_str());
  EXPECT_EQ(std::strlen(b.caption), 63u);
  // A null text clears the caption instead of keeping the 63 characters set before.
  b.setText(nullptr);
  EXPECT_EQ(b.caption[0], '\0');
  // The radius is a quarter of the height, rounded down and at most 5: 19 gives 4, 60 would give
  // 15 but stays at 5, and 3 gives 0, square corners.
  const struct {
    int height, radius;
  } cases[] = {{12, 3}, {19, 4}, {20, 5}, {60, 5}, {3, 0}};
  for (const auto& c : cases) EXPECT_EQ(ZRRoundButton::cornerRadius(c.height), c.radius) << c.height;
}

TEST_F(RoundButtonTest, RoundButtonStatesMatchTheirReferencePicture) {
  auto& host = top(RECT{100, 100, 500, 160});
  ZRRoundButton& normal = make(host, RECT{10, 10, 94, 40});
  ZRRoundButton& hovered = make(host, RECT{104, 10, 188, 40});
  ZRRoundButton& pressed = make(host, RECT{198, 10, 282, 40});
  ZRRoundButton& disabled = make(host, RECT{292, 10, 376, 40});
  ZRRoundButton& empty = make(host, RECT{10, 44, 94, 56});
  (void)normal;
  // make() gives every button the caption "OK", so the empty look has to be set afterwards.
  empty.setText("");
  // The looks are set through the fields, without the pointer, since only one button could be
  // hovered at a time. Setting a field draws nothing, hence the repaint of all buttons below.
  hovered.hover = true;
  pressed.pressed = true;
  disabled.setEnabled(false);
  for (auto& b : buttons_) {
    InvalidateRect(b->hwnd(), nullptr, true);
    UpdateWindow(b->hwnd());
  }
  uit::PumpFor(2);
  const std::string path = uit::OutputPath("round_button_actual.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{100, 100, 500, 160}));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  // Each sample lies 5 or 6 pixels in from a button's left edge at half its height, clear of the
  // rounded corners and of the centred caption.
  EXPECT_EQ(shot->pixel(15, 25) & 0xFFFFFF, 0x0078D4u) << "normal fill";
  EXPECT_EQ(shot->pixel(110, 25) & 0xFFFFFF, 0x28A0F0u) << "hover fill";
  EXPECT_EQ(shot->pixel(204, 25) & 0xFFFFFF, 0x005AAAu) << "pressed fill";
  EXPECT_EQ(shot->pixel(298, 25) & 0xFFFFFF, 0x3C3C46u) << "disabled fill";
  // This is the first button's top left pixel, which the rounding leaves outside the fill.
  EXPECT_EQ(shot->pixel(10, 10) & 0xFFFFFF, 0x000000u) << "outer corner";
  expectMatchesReference(*shot, "round_button", 24, 40);
  std::filesystem::remove(path);
}

}  // namespace
