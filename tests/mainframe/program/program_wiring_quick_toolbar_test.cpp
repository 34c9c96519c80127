// The quick toolbar setting pane as the program wires it: opened from the main frame's glyph, it lists
// the frame's menu commands and, on "确定", hands the chosen ones to the frame and writes the frame's
// quick-toolbar file under the program's root.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mainframe/main_frame.h"
#include "panes/trading/toolbar/quick_toolbar_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "program_fixture.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;
using panes::trading::CDockingToolbarQuickSettingWnd;
using namespace platform::ui;

// Chooses the candidate of a command id: the list scrolls by three rows a notch until it shows.
void addCommand(CDockingToolbarQuickSettingWnd* p, int id) {
  const auto& all = p->candidates();
  const auto it = std::find_if(all.begin(), all.end(), [&](const auto& c) { return c.kind == 2 && c.id == id; });
  ASSERT_NE(it, all.end()) << id << " is a menu command";
  const int index = static_cast<int>(it - all.begin());
  const RECT list = p->leftList();
  POINT centre{(list.left + list.right) / 2, (list.top + list.bottom) / 2};
  ClientToScreen(p->hwnd(), &centre);
  for (int i = 0; i < 40; ++i)  // back to the top
    SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(centre.x, centre.y));
  for (int i = 0; i < index / 3; ++i)
    SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(centre.x, centre.y));
  const int y = list.top + 1 + (index % 3) * CDockingToolbarQuickSettingWnd::rowHeight() + 4;
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(list.left + 20, y));
  ASSERT_EQ(p->candidateSelection(), index);
  HWND add = p->button(CDockingToolbarQuickSettingWnd::kAdd).hwnd();
  SendMessage(add, WM_LBUTTONDOWN, 0x0001, MAKELPARAM(5, 5));
  SendMessage(add, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

TEST_F(ProgramWiringTest, QuickToolbarPaneWritesTheChosenCommandsForTheMainFrame) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  frame->setQuickToolbarCommands({});
  frame->onCaptionButton(kQuickToolbarGlyphItem);
  CDockingToolbarQuickSettingWnd* p = nullptr;
  ASSERT_TRUE(uit::PumpUntil([&] {
    p = dynamic_cast<CDockingToolbarQuickSettingWnd*>(ui::docking::findPaneByType(panes::trading::kQuickToolbarPaneType));
    return p != nullptr;
  }, 10000));
  UpdateWindow(p->hwnd());
  ASSERT_FALSE(p->candidates().empty()) << "the frame's menus are listed";
  EXPECT_EQ(p->candidates().front().kind, 0);
  for (int id : {10890, 10892, 10884}) ASSERT_NO_FATAL_FAILURE(addCommand(p, id));
  HWND confirm = p->button(CDockingToolbarQuickSettingWnd::kConfirm).hwnd();
  SendMessage(confirm, WM_LBUTTONDOWN, 0x0001, MAKELPARAM(5, 5));
  SendMessage(confirm, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(frame->quickToolbarCommands(), (std::vector<int>{10890, 10892, 10884}));
  std::ifstream in(root_.path() / "data" / "toolbar_quick.txt", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "10890\r\n10892\r\n10884\r\n");
}

}  // namespace
}  // namespace program_wiring_test
