// The period picker: its five lines of cells under four titles, the current period outlined as drawn,
// a pick of "周" reported after the picker is gone, and clicks on a title or outside.

#include <filesystem>
#include <map>
#include <vector>

#include "gfx_test_support.h"
#include "main_window_fixture.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "ui/controls/popups/period_select_wnd.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

using PeriodPickerTest = MainWindowTest;

// Packs the middle of a cell as a mouse message carries it, x in the low word and y in the high
// word, in client coordinates.
LPARAM centre(const RECT& r) { return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

TEST(PeriodPickerLayout, PeriodPickerFiveLinesUnderFourTitles) {
  const PeriodSelectLayout l = layoutPeriodCells(SIZE{60, 24}, 14, 1.0f);
  // Ordered by top, so the counts come out line by line from the top down.
  std::map<int, int> perLine;  // top -> cells
  for (size_t i = 0; i < l.cellRects.size(); ++i) {
    const RECT& c = l.cellRects[i];
    // Rectangles and table entries share an index, and a negative code marks a title, which must
    // have an empty rectangle so that no click can hit it.
    if (periodSelectTable()[i].code < 0) {
      EXPECT_EQ(c.right - c.left, 0) << "a title has no cell";
      continue;
    }
    ++perLine[c.top];
  }
  std::vector<int> counts;
  for (const auto& [top, n] : perLine) counts.push_back(n);
  EXPECT_EQ(counts, (std::vector<int>{4, 4, 2, 4, 3}));
  // 10 + four titles of 14 + 3 + five lines of 24 + 6, + 10 - 6.
  EXPECT_EQ(l.height, 10 + 4 * 17 + 5 * 30 + 4);
  // Four cells, three gaps of 6 and a margin of 10 on either side make 258; the second cell of a
  // line starts at 10 + 60 + 6 = 76.
  EXPECT_EQ(l.width, 4 * 60 + 3 * 6 + 2 * 10);
  EXPECT_EQ(l.cellRects[19].left, 10 + 66) << "周 second in its line";
}

TEST_F(PeriodPickerTest, PeriodPickerOutlinesTheCurrentPeriodAndReportsAPick) {
  // Parks the pointer away from the picker at (120, 60), so no cell is under it in the picture.
  SetCursorPos(0, 0);
  std::vector<int> picks;
  HWND h = nullptr;
  // `h` is filled in after show() returns, which is early enough because the callback runs on a
  // later click.
  bool goneAtCall = false;
  CPopupPeriodSelectWnd* p = CPopupPeriodSelectWnd::show(POINT{120, 60}, 11, [&](int code) {
    picks.push_back(code);
    goneAtCall = !IsWindow(h);
  });
  ASSERT_NE(p, nullptr);
  h = p->hwnd();
  EXPECT_EQ(GetCapture(), h);
  UpdateWindow(h);
  RECT wr;
  GetWindowRect(h, &wr);
  const std::string path = uit::OutputPath("period_picker_actual.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), wr));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  std::filesystem::remove(path);
  const RECT thirty = p->cellRects[11];  // "30分钟"
  EXPECT_EQ(shot->pixel(thirty.left, (thirty.top + thirty.bottom) / 2) & 0xFFFFFF, 0x0078D4u) << "outlined";
  const RECT five = p->cellRects[8];
  EXPECT_EQ(shot->pixel(five.left, (five.top + five.bottom) / 2) & 0xFFFFFF, 0x1D2029u) << "a plain cell";
  expectMatchesReference(*shot, "period_picker", 24, 40);

  // Both points are inside the picker but on no cell, the second in the 6-pixel gap, so it has to
  // stay open and report nothing.
  SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(p->cellRects[1].left, p->cellRects[1].top - 4));  // the title
  SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(p->cellRects[1].right + 2, p->cellRects[1].top + 4));  // between
  EXPECT_TRUE(IsWindow(h));
  SendMessage(h, WM_LBUTTONDOWN, 0, centre(p->cellRects[19]));  // "周"
  EXPECT_FALSE(IsWindow(h));
  // The pick is reported as the period's code and not its place in the table: cell 19 gives 17.
  EXPECT_EQ(picks, std::vector<int>{17});
  EXPECT_TRUE(goneAtCall);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(PeriodPickerTest, PeriodPickerClosesSilentlyOutsideAndWithoutACallback) {
  int picks = 0;
  CPopupPeriodSelectWnd* p = CPopupPeriodSelectWnd::show(POINT{100, 100}, -1, [&](int) { ++picks; });
  ASSERT_NE(p, nullptr);
  HWND h = p->hwnd();
  // The picker holds the mouse capture, so clicks outside reach it too, with coordinates that can
  // be negative and must be read as signed 16-bit values.
  SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(-30, -30));
  EXPECT_FALSE(IsWindow(h));
  p = CPopupPeriodSelectWnd::show(POINT{100, 100}, 0, {});
  ASSERT_NE(p, nullptr);
  h = p->hwnd();
  SendMessage(h, WM_LBUTTONDOWN, 0, centre(p->cellRects[6]));  // an empty callback: it still closes
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(picks, 0);
  uit::PumpFor(1);
}

}  // namespace
