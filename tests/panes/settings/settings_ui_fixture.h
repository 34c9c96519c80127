#pragma once
// The offscreen fixture of the settings windows: the docking test fixture with the UI scale taken
// from each window's monitor (the second offscreen screen is at 1.5), and the comparison of a screen
// area with its kept reference picture.

#include <filesystem>
#include <optional>
#include <string>

#include "app/ui_scale.h"
#include "app/window_system_bindings.h"
#include "docking_fixture.h"
#include "gfx_test_support.h"
#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/os/code_page.h"
#include "platform/ui/input.h"
#include "ui/controls/popups/confirm_wnd.h"

namespace settings_ui_test {

using namespace kestrune_docking_test;

class SettingsUiTest : public DockingTest {
 protected:
  void SetUp() override {
    DockingTest::SetUp();
    installWindowSystemBindings([] { return HWND{}; });
    initSystemUiScale();
  }
  // Compares the area with the kept picture once what it shows has settled: two shots a refresh period
  // and more apart agree within the tolerance (a paint still pending, a pane's refresh tick, a layout
  // redone after a posted message all land first; text redrawn over itself only brightens its edges a
  // little). Bounded: a picture that never settles is compared as it last was.
  static void expectPicture(RECT area, const std::string& name, int tolerance, int allowedPixels) {
    const std::string shotPath = uit::OutputPath(name + "_actual.png");
    std::optional<platform::gfx::Image> shot;
    for (int round = 0; round < 50; ++round) {
      PumpFor(20);
      ASSERT_TRUE(SaveDesktopPng(shotPath.c_str(), area));
      auto next = platform::gfx::Image::loadPng(shotPath);
      ASSERT_TRUE(next.has_value());
      const bool settled = shot && comparePixels(*next, *shot, tolerance).differing == 0;
      shot = std::move(next);
      if (settled) break;
    }
    expectMatchesReference(*shot, name, tolerance, allowedPixels);
    std::filesystem::remove(shotPath);
  }
  // The message box on top, closed with `result`; "title|text" in UTF-8, or "(no box)".
  static std::string takeBox(int32_t result = 0) {
    auto* box = dynamic_cast<ui::controls::CPopupConfirmWnd*>(Window::fromHandle(GetActiveWindow()));
    if (box == nullptr) return "(no box)";
    const std::string shown = box->titleTextCopy + "|" + box->text;
    box->closeWithResult(result);
    PumpFor(5);
    return platform::os::gbkToUtf8(shown);
  }
};

}  // namespace settings_ui_test
