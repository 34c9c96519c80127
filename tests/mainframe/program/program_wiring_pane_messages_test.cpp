// Messages between panes that a pane never read: the program's panes agree on how each is freed.

#include <gtest/gtest.h>

#include <cstring>

#include "app/kestrune_app.h"
#include "mainframe/program/program_wiring.h"
#include "panes/trading/positions/position_pane.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "program_fixture.h"

namespace program_wiring_test {
namespace {

namespace pui = platform::ui;

class Plain : public pui::Window {
 public:
  pui::LRESULT windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) override {
    if (m == pui::WM_APP + 1) ++seen;
    return defWindowProc(m, w, l);
  }
  int seen = 0;
};

TEST_F(ProgramWiringTest, AStrategyNoticeNoPaneReadIsFreedTheWayEverySenderMadeIt) {
  // The strategy list, order ladder, multi-leg and position panes all register a releaser for 3123;
  // whichever registered last frees what the chart or the position pane sent a pane that closed first.
  KestruneApp app;
  wireProgram(app);
  static const pui::COLORREF white = pui::RGB(255, 255, 255);
  static const bool registered = pui::RegisterClass(pui::WNDCLASS{"KsNoticeTarget", 0, nullptr, &white});
  ASSERT_TRUE(registered);
  Plain closing, sentinel;
  ASSERT_TRUE(closing.create("KsNoticeTarget", u"closing", pui::WS_POPUP, 0, pui::RECT{0, 0, 20, 20}, nullptr));
  ASSERT_TRUE(sentinel.create("KsNoticeTarget", u"sentinel", pui::WS_POPUP, 0, pui::RECT{0, 0, 20, 20}, nullptr));
  for (const char* text : {"7|8001", "8|", "9|8002"})
    ASSERT_TRUE(pui::PostMessage(closing.hwnd(), panes::trading::kStrategyAnnounceMessage, 1,
                                 reinterpret_cast<pui::LPARAM>(strdup(text))));
  closing.destroyWindow();
  ASSERT_TRUE(pui::PostMessage(sentinel.hwnd(), pui::WM_APP + 1, 0, 0));
  EXPECT_TRUE(pui::testing::PumpUntil([&] { return sentinel.seen == 1; }));
  sentinel.destroyWindow();
}

}  // namespace
}  // namespace program_wiring_test
