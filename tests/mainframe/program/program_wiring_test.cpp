// The staged shut-down of the workstation as the program wires it: what the user left where it was.

#include <filesystem>
#include <string>

#include "gfx_test_support.h"
#include "mainframe/frame_metrics.h"
#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/ui/geometry.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "program_fixture.h"
#include "ui/docking/docking_manager.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {
namespace {

using namespace platform::ui;
namespace uit = platform::ui::testing;
using ui::docking::CDockingWndZRBase;

constexpr int kOutputPane = 40;

RECT windowRect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

// True when `upper` lies in front of `lower` among the top-level windows.
bool isAbove(HWND upper, HWND lower) {
  for (HWND w = GetWindow(upper, GW_HWNDNEXT); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
    if (w == lower) return true;
  return false;
}

TEST_F(ProgramWiringTest, ShutDownSavesAFloatedPaneWhereItWasLeftAndTheRestartShowsItThere) {
  // Only errors shown: the log lines of the run (with their times) stay out of the picture.
  root_.write("conf/config.json", R"({"enable_simulated_backtest": true, "m_global_window_font_size": 13, "UPDATE_HOST_URL": "https://127.0.0.1:9", "display_output_level": 3})");
  ASSERT_TRUE(start());
  CDockingWndZRBase* log = ui::docking::findPaneByType(kOutputPane);
  ASSERT_NE(log, nullptr) << "the default layout docks the log output pane";
  EXPECT_EQ(ui::docking::soleFloatingFrameOf(log), nullptr);
  // Floated after the last workspace operation: only the shut-down can save it.
  ASSERT_NE(currentWorkspace()->manager.floatPane(log, RECT{340, 220, 940, 580}, true), nullptr);
  const HWND floated = ui::docking::soleFloatingFrameOf(log);
  ASSERT_NE(floated, nullptr);
  const RECT left = windowRect(floated);
  stop();

  EXPECT_TRUE(std::filesystem::exists(root_.path() / "conf" / "workspaces.json")) << "the catalogue was written";

  ASSERT_TRUE(start());
  log = ui::docking::findPaneByType(kOutputPane);
  ASSERT_NE(log, nullptr);
  const HWND restored = ui::docking::soleFloatingFrameOf(log);
  ASSERT_NE(restored, nullptr) << "the pane floats again";
  EXPECT_EQ(windowRect(restored), left);
  EXPECT_TRUE(isAbove(restored, mainWindow())) << "a float restored at start lies above the main frame";

  // The picture: the frame (its status row with the clock cut off) with the float where it was left.
  uit::MouseMove(POINT{1270, 790});
  InvalidateRect(mainWindow(), nullptr, false);
  UpdateWindow(mainWindow());
  uit::PumpFor(50);
  RECT client{};
  GetClientRect(mainWindow(), &client);
  POINT tl{0, 0};
  ClientToScreen(mainWindow(), &tl);
  const std::string path = uit::OutputPath("program_wiring_restart.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{tl.x, tl.y, tl.x + client.right, tl.y + client.bottom - frameBarHeight()}));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  expectMatchesReference(*shot, "restart_with_floated_log_pane", 40, 1500);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace program_wiring_test
