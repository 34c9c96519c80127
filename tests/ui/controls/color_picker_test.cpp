// The colour picker: its palette and conversions, pure red's markers and "#FF0000", a grey's framed
// cell, "确定" unchanged, a drag clamped at the square's edges, the margin and outside clicks, and the
// picker as drawn.

#include <filesystem>
#include <vector>

#include "gfx_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "ui/controls/popups/color_picker_wnd.h"
#include "ui/docking/docking_pane_base.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

class ColorPickerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    main_ = &top(RECT{0, 0, 600, 400});
    ui::docking::PaneBaseServices services;
    services.mainFrameWindow = [h = main_->hwnd()] { return h; };
    ui::docking::installPaneBaseServices(services);
  }
  void TearDown() override {
    ui::docking::installPaneBaseServices(ui::docking::PaneBaseServices{});
    UiTest::TearDown();
  }
  Recorder* main_ = nullptr;
};

LPARAM at(const RECT& r, int dx = 2, int dy = 2) { return MAKELPARAM(r.left + dx, r.top + dy); }

TEST_F(ColorPickerTest, ColorPickerPaletteAndConversionsHoldTheirValues) {
  const auto& p = colourPalette();
  EXPECT_EQ(p[0], 0xFFFFFFu);
  EXPECT_EQ(p[9], 0x000000u);
  EXPECT_EQ(p[10], 0x9E9EFAu) << "hue 0 at lightness 0.8";
  const struct {
    double h, s, v;
    COLORREF c;
  } cases[] = {{0, 1, 1, 0x0000FF}, {120, 1, 1, 0x00FF00}, {240, 1, 1, 0xFF0000}, {360, 1, 1, 0x0000FF},
               {0, 0, 0.5, 0x808080}, {60, 1, 1, 0x00FFFF}};
  for (const auto& c : cases) EXPECT_EQ(hsvToColour(c.h, c.s, c.v), c.c) << c.h << " " << c.s << " " << c.v;
  double h, s, v;
  colourToHsv(0xFF0000, h, s, v);
  EXPECT_DOUBLE_EQ(h, 240);
  colourToHsv(0x8E8E8E, h, s, v);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 0);
}

TEST_F(ColorPickerTest, ColorPickerRedShowsItsMarkersAndOkReportsItAfterItIsGone) {
  SetCursorPos(3000, 3000);  // the pointer off the picker: no cell is framed under it
  std::vector<COLORREF> picks;
  HWND h = nullptr;
  bool goneAtCall = false;
  CPopupColorPickerWnd* p = CPopupColorPickerWnd::show(POINT{100, 80}, 0x0000FF, [&](COLORREF c) {
    picks.push_back(c);
    goneAtCall = !IsWindow(h);
  });
  ASSERT_NE(p, nullptr);
  h = p->hwnd();
  EXPECT_EQ(p->hue, 0);
  EXPECT_EQ(p->saturation, 1);
  EXPECT_EQ(p->value, 1) << "the square's marker at its top-right corner";
  UpdateWindow(h);
  uit::PumpFor(2);
  RECT wr;
  GetWindowRect(h, &wr);
  const std::string path = uit::OutputPath("color_picker_actual.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), wr));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->pixel(p->previewRect.left + 5, p->previewRect.top + 5) & 0xFFFFFF, 0xFF0000u) << "preview";
  const int hx = p->hueRect.left;  // the hue marker at the bar's left end
  EXPECT_EQ(shot->pixel(hx, p->hueRect.top - 1) & 0xFFFFFF, 0xFFFFFFu);
  expectMatchesReference(*shot, "color_picker", 24, 60);
  std::filesystem::remove(path);

  SendMessage(h, WM_LBUTTONDOWN, 0, at(p->okRect));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(picks, std::vector<COLORREF>{0x0000FF});
  EXPECT_TRUE(goneAtCall);
}

TEST_F(ColorPickerTest, ColorPickerDragsClampAndStrayClicksDoNothing) {
  std::vector<COLORREF> picks;
  CPopupColorPickerWnd* p = CPopupColorPickerWnd::show(POINT{100, 80}, 0x8E8E8E, [&](COLORREF c) { picks.push_back(c); });
  ASSERT_NE(p, nullptr);
  const HWND h = p->hwnd();
  EXPECT_EQ(p->saturation, 0) << "a grey's marker on the square's left edge";
  SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));  // the margin
  EXPECT_TRUE(IsWindow(h));
  SendMessage(h, WM_LBUTTONDOWN, 0, at(p->svRect, 10, 10));
  EXPECT_TRUE(p->draggingSv);
  SendMessage(h, WM_MOUSEMOVE, 0, MAKELPARAM(p->svRect.right + 300, p->svRect.top - 300));
  EXPECT_EQ(p->saturation, 1);
  EXPECT_EQ(p->value, 1);
  SendMessage(h, WM_MOUSEMOVE, 0, MAKELPARAM(p->svRect.left - 300, p->svRect.bottom + 300));
  EXPECT_EQ(p->saturation, 0);
  EXPECT_EQ(p->value, 0);
  SendMessage(h, WM_LBUTTONUP, 0, 0);
  EXPECT_FALSE(p->draggingSv);
  SendMessage(h, WM_LBUTTONDOWN, 0, at(p->hueRect, Width(p->hueRect) - 1, 2));
  EXPECT_DOUBLE_EQ(p->hue, 360);
  SendMessage(h, WM_LBUTTONUP, 0, 0);
  // A ready colour reports itself.
  SendMessage(h, WM_LBUTTONDOWN, 0, at(p->cellRects[23]));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(picks, std::vector<COLORREF>{colourPalette()[23]});

  // Outside: closes without a colour.
  picks.clear();
  p = CPopupColorPickerWnd::show(POINT{100, 80}, 0, [&](COLORREF c) { picks.push_back(c); });
  ASSERT_NE(p, nullptr);
  const HWND q = p->hwnd();
  SendMessage(q, WM_LBUTTONDOWN, 0, MAKELPARAM(-20, -20));
  EXPECT_FALSE(IsWindow(q));
  EXPECT_TRUE(picks.empty());
}

}  // namespace
