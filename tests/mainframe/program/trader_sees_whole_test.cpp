// Panes a trader opens from the menus come up whole: nothing of them is cut off by the float they come
// up in, on a screen at either scale.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "gfx_test_support.h"
#include "mainframe/main_frame.h"
#include "panes/settings/accounts/change_password_pane.h"
#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "program_fixture.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {
namespace {

using namespace platform::ui;
namespace uit = platform::ui::testing;
using panes::settings::CDockingChangePasswordWnd;

class TraderSeesWhole : public ProgramWiringTest {};

// What the screen shows of a window, its child windows included, once two shots in a row agree.
platform::gfx::Image shotOf(HWND h) {
  RECT area{};
  GetWindowRect(h, &area);
  const std::string path = uit::OutputPath("trader_sees_whole_shot.png");
  std::optional<platform::gfx::Image> shot;
  for (int round = 0; round < 50; ++round) {
    uit::PumpFor(20);
    if (!SaveDesktopPng(path.c_str(), area)) break;
    std::optional<platform::gfx::Image> next = platform::gfx::Image::loadPng(path);
    if (!next) break;
    const bool settled = shot && comparePixels(*next, *shot, 0).differing == 0;
    shot = std::move(next);
    if (settled) break;
  }
  std::filesystem::remove(path);
  return shot ? std::move(*shot) : platform::gfx::Image(1, 1, platform::gfx::PixelFormat::Argb32Premultiplied);
}

TEST_F(TraderSeesWhole, TheChangePasswordFloatHoldsItsButtonsAtBothScales) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  const struct {
    POINT pointer;  // the float opens on the pointer's screen
    float scale;
    const char* picture;
  } cases[] = {{{640, 400}, 1.0f, "change_password_float"}, {{1920, 400}, 1.5f, "change_password_float_150"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(c.pointer.x, c.pointer.y);
    frame->executeCommand(10880);  // 系统 > 修改密码
    CDockingChangePasswordWnd* pane = nullptr;
    ASSERT_TRUE(uit::PumpUntil([&] {
      pane = dynamic_cast<CDockingChangePasswordWnd*>(ui::docking::findPaneByType(panes::settings::kChangePasswordPaneType));
      return pane != nullptr && ui::docking::soleFloatingFrameOf(pane) != nullptr;
    }, 10000));
    SetCursorPos(c.pointer.x - 600, 790);  // off the float, on the same screen: nothing hovered
    RECT client{}, cancel{};
    GetClientRect(pane->hwnd(), &client);
    GetWindowRect(pane->cancelButton().hwnd(), &cancel);
    POINT bottomRight{cancel.right, cancel.bottom};
    ScreenToClient(pane->hwnd(), &bottomRight);
    const int margin = static_cast<int>(10 * c.scale + 0.5f);
    EXPECT_LE(bottomRight.y + margin, client.bottom) << "the buttons and a margin below them are inside the pane";
    EXPECT_LE(bottomRight.x, client.right);
    expectMatchesReference(shotOf(ui::docking::soleFloatingFrameOf(pane)), c.picture, 40, 300);
    const HWND closing = pane->hwnd();
    SendMessage(pane->cancelButton().hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(5, 5));
    SendMessage(pane->cancelButton().hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(closing); })) << "取消 closes it";
  }
}

}  // namespace
}  // namespace program_wiring_test
