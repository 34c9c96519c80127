// The formula picker without a back end (the answer handed to it as the posted answer is): the tab
// rules and the tab remembered per type, 20 system formulas scrolling under "14/20", used names grey
// with "√" and still pickable, Esc, and the placement at the work area's right edge.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/favorite_commands.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "gfx_test_support.h"
#include "main_window_fixture.h"
#include "platform/os/code_page.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"
#include "ui/controls/control_text.h"
#include "ui/controls/popups/formula_select_wnd.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

// Feeds made-up formula lists to the picker and checks its tab choice, scrolling, picks, closing
// and placement. The list builder puts system formulas first and numbers the names from 00, so row
// 1 of the system tab is "F01". A test opens the picker through the fixture, which hands the list
// over right after showing it, then sends mouse, wheel and key messages straight to the window.
// The remembered tabs outlive a picker, so the fixture resets them around each test.
std::vector<QKIndicator> formulas(int system, int user, const char* prefix = "F") {
  std::vector<QKIndicator> out;
  for (int i = 0; i < system + user; ++i) {
    QKIndicator r{};
    std::snprintf(r.name, sizeof r.name, "%s%02d", prefix, i);
    r.isSystem = i < system ? 1 : 0;
    r.indicatorType = 1;
    out.push_back(r);
  }
  return out;
}

class FormulaPickerTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // One entry per formula type, indexed by the type; -1 means nothing is remembered and 0 stands
    // for the user tab. Without the reset, a tab clicked in one test would change which tab the
    // next one opens on.
    rememberedFormulaTab() = {-1, -1, -1};
  }
  void TearDown() override {
    rememberedFormulaTab() = {-1, -1, -1};
    MainWindowTest::TearDown();
  }
  // May return null when no picker could be shown, so callers assert on the result before using
  // it. The list is filled in before the caller sees the picker.
  CPopupIndicatorSelectWnd* open(int type, const std::vector<QKIndicator>& list, std::vector<std::string> used = {},
                                 CPopupIndicatorSelectWnd::PickCallback pick = {}) {
    CPopupIndicatorSelectWnd* p = CPopupIndicatorSelectWnd::show(POINT{100, 60}, type, std::move(used), std::move(pick));
    if (p != nullptr) p->fillList(list);
    return p;
  }
  static LPARAM centre(const RECT& r) { return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
};

TEST_F(FormulaPickerTest, FormulaPickerTabRulesAndTheTabRememberedPerType) {
  CPopupIndicatorSelectWnd* p = open(1, formulas(3, 0));
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->loading) << "no signed-in user: nothing is asked";
  EXPECT_TRUE(p->showSystem);
  UpdateWindow(p->hwnd());
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0, centre(p->userTabRect));
  EXPECT_FALSE(p->showSystem);
  EXPECT_EQ(p->rowCount(), 0) << "\"(无公式)\"";
  EXPECT_EQ(rememberedFormulaTab()[1], 0);
  EXPECT_EQ(rememberedFormulaTab()[2], -1) << "type 2 keeps its own choice";
  DestroyWindow(p->hwnd());

  // The cases build on the click above: type 1 now remembers the user tab and type 2 nothing. They
  // also run in order. The first falls back to the system tab, and the second still expects the
  // user tab, so a fallback must not overwrite what is remembered.
  const struct {
    int type, system, user;
    bool wantSystem;
  } cases[] = {
      {1, 3, 0, true},   // the remembered user tab is empty: the system tab
      {1, 3, 2, false},  // the remembered user tab has formulas
      {1, 0, 0, false},  // both empty: the remembered tab
      {2, 3, 2, true},   // nothing remembered for type 2: the system tab first
      {2, 0, 2, false},  // an empty system tab is never shown beside user formulas
  };
  for (const auto& c : cases) {
    p = open(c.type, formulas(c.system, c.user));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->showSystem, c.wantSystem) << c.type << " " << c.system << " " << c.user;
    // The height follows the longer of the two tabs, whichever is showing, and keeps one row when
    // both are empty: 0 system and 2 user formulas give 2, none at all gives 1.
    EXPECT_EQ(p->visibleRows, std::max({1, c.system, c.user}));
    DestroyWindow(p->hwnd());
  }
}

TEST_F(FormulaPickerTest, FormulaPickerTwentySystemFormulasScrollAndUsedOnesStayPickable) {
  // Parks the pointer in the screen's corner, away from the picker at (100, 60), so that hovering
  // cannot alter the picture.
  SetCursorPos(0, 0);
  std::vector<std::string> picks;
  // Declared before the picker opens because the pick callback refers to it; it gets its value
  // once the window exists. The callback then records whether the window was already destroyed
  // when the pick was reported.
  HWND h = nullptr;
  bool goneAtCall = false;
  CPopupIndicatorSelectWnd* p = open(1, formulas(20, 1), {"F01"}, [&](const char* name) {
    picks.push_back(name);
    goneAtCall = !IsWindow(h);
  });
  ASSERT_NE(p, nullptr);
  h = p->hwnd();
  EXPECT_EQ(p->visibleRows, 14);
  EXPECT_EQ(p->systemCount, 20);
  EXPECT_EQ(p->userCount, 1);
  ASSERT_NE(p->row(1), nullptr);
  EXPECT_TRUE(p->row(1)->alreadyUsed);
  RECT wr;
  GetWindowRect(h, &wr);
  // From the top: a gap, the tab strip, a gap on either side of the list, 14 rows, the bottom gap
  // and one extra pixel. Where scaled96 leaves numbers unchanged, that is 57 pixels plus the rows.
  EXPECT_EQ(wr.bottom - wr.top, scaled96(10) + scaled96(24) + 2 * scaled96(6) + 14 * p->rowHeight + scaled96(10) + 1);
  UpdateWindow(h);
  const std::string path = uit::OutputPath("formula_picker_actual.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), wr));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  std::filesystem::remove(path);
  expectMatchesReference(*shot, "formula_picker_20", 24, 60);  // "14/20", "F01" grey with "√"

  // The wheel delta sits in the upper half of the low 32 bits of wParam. Casting -120 to 16 bits
  // first keeps its sign from spreading into the bits above. One notch down moves one row, so the
  // last row shown is 2 + 14 = 16.
  for (int notch = 0; notch < 2; ++notch)
    SendMessage(h, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16, 0);
  EXPECT_EQ(p->scroll, 2) << "16/20";
  for (int notch = 0; notch < 10; ++notch)
    SendMessage(h, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16, 0);
  // Twelve notches in all would give 12, but the scroll stops at 20 - 14 = 6, where the last
  // formula is on the bottom row.
  EXPECT_EQ(p->scroll, 6) << "stops at the last row";
  for (int notch = 0; notch < 5; ++notch) SendMessage(h, WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, 0);
  // Five notches up from 6 leave 1, which puts the formula with index 1 at the top of the list.
  EXPECT_EQ(p->scroll, 1);
  // Row 0 is now "F01", the used one.
  SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(40, p->listRect.top + p->rowHeight / 2));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(picks, std::vector<std::string>{"F01"});
  EXPECT_TRUE(goneAtCall);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(FormulaPickerTest, FormulaPickerEscOutsideAndEmptyRowsCloseOrDoNothing) {
  int picks = 0;
  CPopupIndicatorSelectWnd* p = open(1, formulas(2, 0), {}, [&](const char*) { ++picks; });
  ASSERT_NE(p, nullptr);
  HWND h = p->hwnd();
  UpdateWindow(h);
  SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(40, p->listRect.bottom - 2));  // the second row
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(picks, 1);
  p = open(1, {}, {}, [&](const char*) { ++picks; });
  ASSERT_NE(p, nullptr);
  h = p->hwnd();
  UpdateWindow(h);
  // An empty list still keeps room for its notice, and the click on that row below must neither
  // pick nor close.
  EXPECT_EQ(p->visibleRows, 1) << "one row's height of list";
  SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(40, p->listRect.top + 2));  // "(无公式)" picks nothing
  EXPECT_TRUE(IsWindow(h));
  SendMessage(h, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(IsWindow(h));
  p = open(1, formulas(1, 0), {}, [&](const char*) { ++picks; });
  ASSERT_NE(p, nullptr);
  h = p->hwnd();
  // Negative client coordinates lie outside the picker, above and to the left of it.
  SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(-10, -10));
  EXPECT_FALSE(IsWindow(h));
  // Still the one pick from the first picker: the empty row, Esc and the outside click reported
  // nothing, although their pickers had the same counting callback.
  EXPECT_EQ(picks, 1);
  uit::PumpFor(1);
}

TEST_F(FormulaPickerTest, FormulaPickerNearTheRightEdgeEndsTwentyPixelsInside) {
  const RECT work = chart::engine::getMonitorWorkArea(POINT{10, 10});
  // Starting 30 pixels from the edge, the picker's width of scaled96(220) cannot fit, so it has to
  // move left. No list is handed over, since the placement is settled by show() alone.
  CPopupIndicatorSelectWnd* p = CPopupIndicatorSelectWnd::show(POINT{work.right - 30, work.top + 10}, 1, {}, {});
  ASSERT_NE(p, nullptr);
  RECT wr;
  GetWindowRect(p->hwnd(), &wr);
  EXPECT_EQ(wr.right, work.right - scaled96(20));
  EXPECT_EQ(wr.right - wr.left, scaled96(220));
  DestroyWindow(p->hwnd());
}

}  // namespace
