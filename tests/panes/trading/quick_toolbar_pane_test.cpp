// The quick toolbar setting pane, offscreen, on a host standing in for the main frame: commands are
// added once, removed and moved within the list's ends, titles are never chosen, "确定" hands the list
// over and writes the file with "\r\n" line ends, a list changed elsewhere or a file that cannot be
// written loses nothing and says so; the pictures at scales 1.0 and 1.5.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "app/command_result_notice.h"
#include "core/code_page.h"
#include "panes/trading/toolbar/quick_toolbar_host.h"
#include "panes/trading/toolbar/quick_toolbar_pane.h"
#include "platform/ui/input.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "trading_pane_fixture.h"
#include "ui/controls/popups/confirm_wnd.h"

namespace {

using namespace trading_pane_test;
using panes::trading::CDockingToolbarQuickSettingWnd;
using Button = CDockingToolbarQuickSettingWnd::Button;
using ui::controls::CPopupMenuWndItem;

// Binary mode keeps "\r\n" as two characters, so a comparison sees the line ends that are really
// in the file. A file that cannot be opened reads as an empty string.
std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The host's callbacks reach frameList_, path_ and rebuilds_ through the fixture. A test can
// therefore change the frame's list behind an open pane, and can see exactly what a confirm handed
// over.
class QuickToolbarPaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    panes::trading::registerQuickToolbarPaneType();
    dir_ = std::filesystem::path(OutputPath("quick_toolbar"));
    // The host's path points into "data", so that folder has to exist before the pane writes
    // there.
    std::filesystem::create_directories(dir_ / "data");
    path_ = (dir_ / "data" / "toolbar_quick.txt").string();
    panes::trading::QuickToolbarHost host;
    // The two menus hold eleven entries: two names, two titles, two "-" separators, four commands
    // and one group end. Without the separators and the group end, eight candidates remain, in the
    // order the row numbers of addRow rely on.
    host.menus = [] {
      auto title = [](const char* t) {
        CPopupMenuWndItem i(0, utf8ToAcpString(t).c_str(), false);
        i.disabled = true;
        return i;
      };
      auto item = [](int id, const char* t) { return CPopupMenuWndItem(id, utf8ToAcpString(t).c_str(), false); };
      CPopupMenuWndItem endOfGroup;
      endOfGroup.columnBreak = true;
      std::vector<panes::trading::QuickToolbarMenu> menus(2);
      menus[0].name = utf8ToAcpString("系统");
      menus[0].items = {title("账户"), item(0, "-"), item(10884, "账户管理"), item(10890, "结算单"), endOfGroup};
      menus[1].name = utf8ToAcpString("交易");
      menus[1].items = {title("通知"), item(0, "-"), item(10892, "经纪商通知"), item(10874, "交易通知")};
      return menus;
    };
    // These callbacks capture the fixture by pointer, so the host must not stay installed after
    // the fixture is gone.
    host.commands = [this] { return frameList_; };
    host.setCommands = [this](std::vector<int> ids) { frameList_ = std::move(ids); };
    host.filePath = [this] { return path_; };
    host.rebuild = [this] { ++rebuilds_; };
    panes::trading::installQuickToolbarHost(std::move(host));
  }
  void TearDown() override {
    // An empty host takes the place of the one whose callbacks point at this fixture, which is
    // destroyed after the test.
    panes::trading::installQuickToolbarHost({});
    TradingPaneTest::TearDown();
    // The whole tree goes, including the folder one test puts where the file belongs, so the next
    // test starts with no list file.
    std::filesystem::remove_all(dir_);
  }
  // Hides the fixture's template of the same name, hence the qualified call inside. A null pane is
  // returned as it is, and the test's own ASSERT_NE reports it.
  CDockingToolbarQuickSettingWnd* make(RECT r = RECT{0, 0, 560, 360}) {
    auto* p = TradingPaneTest::make<CDockingToolbarQuickSettingWnd>(panes::trading::kQuickToolbarPaneType, r);
    // Sends the pending paint now instead of waiting for the message loop.
    if (p != nullptr) UpdateWindow(p->hwnd());
    return p;
  }
  // SendMessage returns after the button has handled the message, so a test can check the result
  // straight after a press. The point (5, 5) is in the button's own client area.
  static void press(CDockingToolbarQuickSettingWnd* p, Button b) {
    SendMessage(p->button(b).hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(5, 5));
    SendMessage(p->button(b).hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  }
  static void clickRow(CDockingToolbarQuickSettingWnd* p, const RECT& list, int row) {
    // One pixel below the list's top and four into the row: row 2 is hit at top + 5 + 2 *
    // rowHeight. Scrolling is not taken into account, so the row has to be in view. The click goes
    // to the pane's window, not to a child window.
    const int y = list.top + 1 + row * CDockingToolbarQuickSettingWnd::rowHeight() + 4;
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(list.left + 20, y));
  }
  // Chooses the candidate row (0 "系统", 1 "账户", 2 10884, 3 10890, 4 "交易", 5 "通知", 6 10892, 7 10874) and adds it.
  static void addRow(CDockingToolbarQuickSettingWnd* p, int row) {
    clickRow(p, p->leftList(), row);
    press(p, Button::kAdd);
  }

  std::filesystem::path dir_;
  std::string path_;
  // Starts with the command of the last candidate row, so a new pane opens with one entry already
  // chosen.
  std::vector<int> frameList_{10874};
  int rebuilds_ = 0;
};

// The steps share one pane and run in order, each starting from the list and selection the step
// before it left. Adding or reordering a step changes what the later ones must expect.
TEST_F(QuickToolbarPaneTest, ListsChangeWithinTheirEndsAndConfirmWritesTheFile) {
  CDockingToolbarQuickSettingWnd* p = make();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->candidates().size(), 8u) << "titles, group titles and commands; separators and group ends left out";
  EXPECT_EQ(p->chosen(), std::vector<int>{10874});

  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<int> chosen;
    // The index expected in the right list after the step; -1 means that nothing is selected
    // there.
    int selection;
  } steps[] = {
      {"a title is never chosen", [&] { clickRow(p, p->leftList(), 1); press(p, Button::kAdd); }, {10874}, -1},
      {"remove the only entry", [&] { clickRow(p, p->rightList(), 0); press(p, Button::kRemove); }, {}, -1},
      {"add three", [&] { addRow(p, 3); addRow(p, 6); addRow(p, 2); }, {10890, 10892, 10884}, 2},
      {"an entry already chosen is selected, not added", [&] { addRow(p, 6); }, {10890, 10892, 10884}, 1},
      {"move up the first does nothing", [&] { clickRow(p, p->rightList(), 0); press(p, Button::kUp); }, {10890, 10892, 10884}, 0},
      {"move down the last does nothing", [&] { clickRow(p, p->rightList(), 2); press(p, Button::kDown); }, {10890, 10892, 10884}, 2},
      {"move up and back down", [&] { press(p, Button::kUp); press(p, Button::kDown); }, {10890, 10892, 10884}, 2},
      {"remove the last selects the one before", [&] { addRow(p, 7); press(p, Button::kRemove); }, {10890, 10892, 10884}, 2},
  };
  // Adding rows 3, 6 and 2 appends 10890, 10892 and 10884 and leaves the newest selected, at index
  // 2. In the last step 10874 is appended at index 3, and removing it brings the selection back to
  // 2.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(p->chosen(), s.chosen);
    EXPECT_EQ(p->chosenSelection(), s.selection);
  }
  // Taken before the confirm, because the pane closes afterwards and p can no longer be asked for
  // its handle.
  const HWND pane = p->hwnd();
  press(p, Button::kConfirm);
  EXPECT_EQ(frameList_, (std::vector<int>{10890, 10892, 10884}));
  // One command per line in the order of the list, with a line end after the last one too.
  EXPECT_EQ(readAll(path_), "10890\r\n10892\r\n10884\r\n");
  EXPECT_EQ(rebuilds_, 1);
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(pane); }, 30000)) << "confirm closes the pane";
}

TEST_F(QuickToolbarPaneTest, TraderRoomsAButtonWithNothingPickedSaysWhatToPick) {
  // With two entries, moving or removing would visibly change the list if a button acted without a
  // selection.
  frameList_ = {10874, 10892};
  CDockingToolbarQuickSettingWnd* p = make();
  ASSERT_NE(p, nullptr);
  const struct {
    const char* what;
    Button button;
    const char* told;
  } cases[] = {
      {"add with no menu item picked", Button::kAdd, "请先在左侧[全部菜单]中点选一个菜单项"},
      {"remove with no button picked", Button::kRemove, "请先在右侧[工具栏快捷按钮]中点选一个按钮"},
      {"move up with no button picked", Button::kUp, "请先在右侧[工具栏快捷按钮]中点选一个按钮"},
      {"move down with no button picked", Button::kDown, "请先在右侧[工具栏快捷按钮]中点选一个按钮"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A refusal must not select an entry either, or the next button would have something to act on
    // and no message would come.
    ASSERT_EQ(p->chosenSelection(), -1);
    press(p, c.button);
    // The message is found as the active window. The cast gives null when something else is
    // active, so a button that stays silent fails here.
    auto* told = dynamic_cast<ui::controls::CPopupConfirmWnd*>(platform::ui::Window::fromHandle(GetActiveWindow()));
    ASSERT_NE(told, nullptr) << "the button never does nothing in silence";
    // Title and text are joined into one string, so a failure prints both.
    EXPECT_EQ(platform::os::gbkToUtf8(told->titleTextCopy) + "|" + platform::os::gbkToUtf8(told->text), std::string("快捷工具栏|") + c.told);
    // The message has to be gone before the next case looks at the active window, or that case
    // could find this one again.
    DestroyWindow(told->hwnd());
    PumpFor(1);
    EXPECT_EQ(p->chosen(), (std::vector<int>{10874, 10892})) << "nothing changed";
  }
  clickRow(p, p->leftList(), 1);  // a group title is no command
  press(p, Button::kAdd);
  auto* told = dynamic_cast<ui::controls::CPopupConfirmWnd*>(platform::ui::Window::fromHandle(GetActiveWindow()));
  ASSERT_NE(told, nullptr) << "a title picked is no command to add";
  DestroyWindow(told->hwnd());
  PumpFor(1);
  EXPECT_EQ(p->chosen(), (std::vector<int>{10874, 10892}));
}

TEST_F(QuickToolbarPaneTest, AListChangedElsewhereOrAFileNotWrittenLosesNothing) {
  {
    // The unnamed stream closes at the end of the statement, so the content is in the file before
    // the pane opens.
    std::ofstream(path_, std::ios::binary) << "10874\r\n";
  }
  CDockingToolbarQuickSettingWnd* p = make();
  ASSERT_NE(p, nullptr);
  // The pane's own list is now 10874, 10890, while the frame still holds 10874.
  addRow(p, 3);
  frameList_ = {10892};  // another pane confirmed first
  // The frame's list is no longer the one the pane started from, so confirm hands nothing over,
  // leaves the file as it was and rebuilds nothing.
  press(p, Button::kConfirm);
  EXPECT_EQ(frameList_, std::vector<int>{10892});
  EXPECT_EQ(readAll(path_), "10874\r\n");
  EXPECT_EQ(rebuilds_, 0);
  EXPECT_TRUE(IsWindow(p->hwnd())) << "the pane stays open";
  DestroyWindow(p->hwnd());

  // A file that cannot be replaced (a folder stands in its place): the list still goes to the
  // frame, nothing is left half written.
  frameList_ = {10874};
  CDockingToolbarQuickSettingWnd* q = make();
  ASSERT_NE(q, nullptr);
  // The file must go first, since no folder can be created where a regular file stands. The inner
  // folder keeps the new one from being empty, so a plain remove or rename cannot clear it away.
  std::filesystem::remove(path_);
  std::filesystem::create_directories(std::filesystem::path(path_) / "inner");
  addRow(q, 6);
  const NoticeServices kept = noticeServices();
  // A copy, so that the other services keep working while one callback is replaced.
  NoticeServices capture = kept;
  std::vector<std::pair<int, std::string>> notices;
  // The callback takes the notice over: it copies level and text, frees the notice and returns
  // true.
  capture.postToMainWindow = [&](std::unique_ptr<UiNotice>& n) {
    notices.emplace_back(n->level, n->text);
    n.reset();
    return true;
  };
  installNoticeServices(capture);
  press(q, Button::kConfirm);
  // Put back before the first ASSERT, because a failing one leaves the test and would leave behind
  // a callback that refers to the local vector.
  installNoticeServices(kept);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].first, 2);
  EXPECT_EQ(notices[0].second, utf8ToAcpString("快捷工具栏未能写入文件 " + path_));
  EXPECT_EQ(frameList_, (std::vector<int>{10874, 10892}));
  EXPECT_TRUE(std::filesystem::is_directory(path_));
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
  // One rebuild in the whole test: the first pane's refused confirm made none, and this one
  // rebuilds although the file failed.
  EXPECT_EQ(rebuilds_, 1);
}

TEST_F(QuickToolbarPaneTest, PicturesAtBothScales) {
  // 99999 is in neither menu, so the picture also shows how an entry without a menu item is drawn.
  frameList_ = {10890, 99999};
  struct Case {
    RECT where;
    // The second rectangle is 840 by 540, which is 560 by 360 times 1.5.
    const char* picture;
  } cases[] = {{{0, 0, 560, 360}, "quick_toolbar_pane"}, {{1400, 100, 2240, 640}, "quick_toolbar_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    // The point lies outside both rectangles, so no hover effect gets into the picture.
    SetCursorPos(3000, 3000);
    CDockingToolbarQuickSettingWnd* p = make(c.where);
    ASSERT_NE(p, nullptr);
    // Selects 10892 on the left and 99999 on the right, so both lists show a selected row.
    clickRow(p, p->leftList(), 6);
    clickRow(p, p->rightList(), 1);
    EXPECT_EQ(p->chosenText(99999), utf8ToAcpString("(已失效的菜单项)"));
    InvalidateRect(p->hwnd(), nullptr, false);
    expectPicture(c.where, c.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

}  // namespace
