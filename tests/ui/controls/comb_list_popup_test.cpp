// The strategy's combination list: 40 records cut to three quarters of the work area and scrolled
// three rows a notch (fine deltas add up to a notch) down to the last row, an empty type shown as "—",
// and the 60 ms poll: a click inside keeps it, a click outside or a held Escape closes it.

#include <cstdio>
#include <filesystem>
#include <vector>

#include "chart/engine/draw/gdi_primitives.h"
#include "gfx_test_support.h"
#include "main_window_fixture.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"
#include "ui/controls/popups/strategy_comb_list_wnd.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

std::vector<StrategyCombRecord> records(int n) {
  std::vector<StrategyCombRecord> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    StrategyCombRecord& r = out[static_cast<size_t>(i)];
    std::snprintf(r.comb_trade_id, sizeof r.comb_trade_id, "T%04d", i);
    std::snprintf(r.comb_instrument_id, sizeof r.comb_instrument_id, "10007%03d&10007%03d", i, i + 1);
    std::snprintf(r.comb_strategy_type, sizeof r.comb_strategy_type, "%s", i == 0 ? "" : "CNSJC");
    r.comb_volume = i + 1;
    r.comb_direction = i % 2 == 0 ? 1 : -1;
  }
  return out;
}

WPARAM wheel(int delta) { return static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16; }

using CombListPopupTest = MainWindowTest;

TEST_F(CombListPopupTest, CombListPopupFortyRecordsScrollThreeRowsANotch) {
  EXPECT_EQ(CPopupStrategyCombListWnd::show(POINT{0, 0}, 7, nullptr, 3), nullptr);
  const std::vector<StrategyCombRecord> list = records(40);
  EXPECT_EQ(CPopupStrategyCombListWnd::show(POINT{0, 0}, 7, list.data(), 0), nullptr);
  CPopupStrategyCombListWnd* p = CPopupStrategyCombListWnd::show(POINT{40, 30}, 7, list.data(), 40);
  ASSERT_NE(p, nullptr);
  const HWND h = p->hwnd();
  const RECT work = chart::engine::getMonitorWorkArea(POINT{40, 30});
  RECT wr;
  GetWindowRect(h, &wr);
  EXPECT_EQ(wr.right - wr.left, 660);
  EXPECT_EQ(wr.bottom - wr.top, std::min(942, static_cast<int>(work.bottom - work.top) * 3 / 4)) << "942 wanted";
  const int height = wr.bottom - wr.top;
  EXPECT_EQ(p->maxScroll(), 880 - (height - 16 - 44));

  SetCursorPos(0, 799);
  UpdateWindow(h);
  const std::string path = uit::OutputPath("comb_list_actual.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{wr.left, wr.top, wr.right, wr.top + 160}));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  std::filesystem::remove(path);
  expectMatchesReference(*shot, "comb_list_popup", 24, 60);  // the first row's type shown as "—"

  SendMessage(h, WM_MOUSEWHEEL, wheel(-120), 0);
  EXPECT_EQ(p->scrollY, 66);
  for (int i = 0; i < 3; ++i) SendMessage(h, WM_MOUSEWHEEL, wheel(-40), 0);
  EXPECT_EQ(p->scrollY, 132) << "three fine deltas make a notch";
  for (int i = 0; i < 20; ++i) SendMessage(h, WM_MOUSEWHEEL, wheel(-120), 0);
  EXPECT_EQ(p->scrollY, p->maxScroll()) << "stops with the last row visible";
  SendMessage(h, WM_MOUSEWHEEL, wheel(240), 0);
  EXPECT_EQ(p->scrollY, p->maxScroll() - 132);
  DestroyWindow(h);
}

TEST_F(CombListPopupTest, CombListPopupClosesOnAClickOutsideOrEscapeAtThePoll) {
  const std::vector<StrategyCombRecord> list = records(3);
  CPopupStrategyCombListWnd* p = CPopupStrategyCombListWnd::show(POINT{100, 100}, 1, list.data(), 3);
  ASSERT_NE(p, nullptr);
  HWND h = p->hwnd();
  RECT wr;
  GetWindowRect(h, &wr);
  ASSERT_TRUE(uit::PumpUntil([&] { return p->armed; })) << "armed once no button is held";
  const POINT inside{wr.left + 30, wr.top + 30}, outside{wr.left + 30, wr.bottom + 60};
  uit::MouseDown(1, inside);
  p->poll();  // the poll's own work, as its timer runs it
  EXPECT_TRUE(IsWindow(h)) << "a click inside keeps it";
  uit::MouseUp(1, inside);
  uit::MouseDown(1, outside);
  EXPECT_TRUE(uit::PumpUntil([&] { return !IsWindow(h); })) << "closed at a timer tick";
  uit::MouseUp(1, outside);

  p = CPopupStrategyCombListWnd::show(POINT{100, 100}, 1, list.data(), 3);
  ASSERT_NE(p, nullptr);
  h = p->hwnd();
  ASSERT_TRUE(uit::PumpUntil([&] { return p->armed; }));
  uit::KeyDown(VK_ESCAPE);
  EXPECT_TRUE(uit::PumpUntil([&] { return !IsWindow(h); }));
  uit::KeyUp(VK_ESCAPE);
}

}  // namespace
