#pragma once
// The fixture of the drawing-resource tests: the offscreen UI with its two screens (96 and 144 DPI),
// the UI scale bound to the window layer, and the font sets and palette started afresh for each test.

#include "ui_fixture.h"

#include "app/ui_scale.h"
#include "app/window_system_bindings.h"
#include "chart/engine/draw/ui_scale_fonts.h"

namespace kestrune_draw_test {

using namespace kestrune_ui_test;

class DrawResTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    static bool bound = [] {
      installWindowSystemBindings([] { return HWND{}; });
      initSystemUiScale();
      return true;
    }();
    (void)bound;
    setUiFontSize(13);
    chart::engine::destroyUiGdiResources();
    chart::engine::initUiScaleAndGdiResources();
  }
  void TearDown() override {
    setUiFontSize(13);
    UiTest::TearDown();
  }

  // Runs `f` while the UI thread dispatches a posted message of `w` (the scale is then that window's).
  static void during(Recorder& w, const std::function<void()>& f) {
    bool ran = false;
    w.handler = [&](UINT m, WPARAM, LPARAM, LRESULT&) {
      if (m != WM_USER + 77) return false;
      f();
      ran = true;
      return true;
    };
    PostMessage(w.hwnd(), WM_USER + 77, 0, 0);
    EXPECT_TRUE(uit::PumpUntil([&] { return ran; }));
    w.handler = nullptr;
  }
};

}  // namespace kestrune_draw_test
