// What a trader sees the moment a window comes up, before the pointer has moved over anything: the
// first frame of each is whole, compared with a kept picture.

#include <filesystem>
#include <string>
#include <vector>

#include "gfx_test_support.h"
#include "platform/ui/kept_picture.h"
#include "mainframe/main_frame.h"
#include "mainframe/notice_popups.h"
#include "panes/chart/dom/dom_pane.h"
#include "panes/trading/analysis/account_analysis_pane.h"
#include "platform/gfx/image.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "program_fixture.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/docking/docking_manager.h"
#include "ui/docking/docking_mini_frame.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {
namespace {

using namespace platform::ui;
namespace uit = platform::ui::testing;

// The window's first frame as its paints left it: nothing is painted for the picture.
platform::gfx::Image firstFrame(HWND h) { return kept_picture::keptClientPicture(h); }

// Every window's pending paints done, as a display server's expose would have them done.
void settle() {
  uit::PumpFor(30);
}

class TraderSeesPainted : public ProgramWiringTest {};

POINT centreOnScreen(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2 + 10};
}

TEST_F(TraderSeesPainted, AboutOpensEveryTimeWholeAtOnceAndClosesOnAClick) {
  ASSERT_TRUE(start());
  settle();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    CMainFrame::instance()->executeCommand(57664);  // 帮助 > 关于
    CAboutPopup* about = CAboutPopup::openOne();
    ASSERT_NE(about, nullptr) << "the about popup opens every time";
    settle();
    EXPECT_TRUE(IsWindowVisible(about->hwnd()));
    expectMatchesReference(firstFrame(about->hwnd()), "about_popup_first_frame", 40, 100);
    const HWND shown = about->hwnd();
    uit::Click(1, centreOnScreen(shown));
    ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(shown); })) << "a click closes it";
    EXPECT_EQ(CAboutPopup::openOne(), nullptr);
  }
}

TEST_F(TraderSeesPainted, TheAnalysisPaneTheOrderModeMenuAndARaisedFloatAreWholeInTheirFirstFrame) {
  ASSERT_TRUE(start());
  settle();
  CMainFrame::instance()->executeCommand(10879);  // 账户绩效
  ui::docking::CDockingWndZRBase* analysis = nullptr;
  ASSERT_TRUE(uit::PumpUntil([&] {
    return (analysis = ui::docking::findPaneByType(panes::trading::kAccountAnalysisPaneType)) != nullptr;
  }));
  settle();
  expectMatchesReference(firstFrame(analysis->hwnd()), "account_analysis_first_frame", 40, 300);
  const HWND floated = ui::docking::soleFloatingFrameOf(analysis);
  ASSERT_NE(floated, nullptr);
  EXPECT_EQ(uit::NativeTitle(floated), u"账户分析") << "the window system shows the pane's title";

  // The float sent behind the main frame, then raised: its title bar is whole again at once.
  SetWindowPos(mainWindow(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(floated, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  settle();
  const std::vector<HWND> raised = uit::LastNativeRaise();
  ASSERT_FALSE(raised.empty());
  EXPECT_EQ(raised.front(), floated);
  RECT caption{};
  GetClientRect(floated, &caption);
  caption.bottom = 28;
  const platform::gfx::Image frame = firstFrame(floated);
  platform::gfx::Image band(caption.right, caption.bottom, platform::gfx::PixelFormat::Argb32Premultiplied);
  for (int y = 0; y < caption.bottom; ++y)
    for (int x = 0; x < caption.right; ++x) band.setPixel(x, y, frame.pixel(x, y));
  expectMatchesReference(band, "raised_float_title_bar", 40, 100);

  auto* dom = dynamic_cast<panes::chart::dom::CDockingContractDOMWnd*>(ui::docking::findPaneByType(13));
  ASSERT_NE(dom, nullptr) << "the default layout has the order ladder";
  dom->showOffsetMenu();
  settle();
  ASSERT_NE(ui::controls::CPopupMenuWnd::currentMenu, nullptr);
  const HWND menu = ui::controls::CPopupMenuWnd::currentMenu->hwnd();
  expectMatchesReference(firstFrame(menu), "order_mode_menu_first_frame", 40, 60);
  DestroyWindow(menu);  // nothing chosen: no popup outlives the test
  EXPECT_TRUE(uit::PumpUntil([&] { return ui::controls::CPopupMenuWnd::currentMenu == nullptr; }));
}

}  // namespace
}  // namespace program_wiring_test
