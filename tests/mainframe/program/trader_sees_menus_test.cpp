// Every command of the main frame's menus and quick toolbar, in the workstation as the program wires it,
// chosen the way a trader chooses it (the caption button, then the item): each opens or brings forward
// a pane, shows a popup or posts a notice that says why it did not; a second use of a pane's command
// brings that same pane to the front.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_result_notice.h"
#include "core/code_page.h"
#include "mainframe/caption_bar.h"
#include "mainframe/frame_menus.h"
#include "mainframe/main_frame.h"
#include "mainframe/notice_popups.h"
#include "panes/settings/browser/browser_pane.h"
#include "platform/os/code_page.h"
#include "platform/ui/shell.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "program_fixture.h"
#include "ui/controls/popup_menu_clicks.h"
#include "ui/docking/docking_manager.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/workspace.h"

namespace program_wiring_test {
namespace {

using namespace platform::ui;
namespace uit = platform::ui::testing;
using ui::docking::CDockingWndZRBase;

class TraderSeesMenus : public ProgramWiringTest {
 protected:
  void TearDown() override {
    SetWebOpenerForTest({});
    if (CAboutPopup* about = CAboutPopup::openOne()) DestroyWindow(about->hwnd());
    ProgramWiringTest::TearDown();
  }
};

struct MenuCommand {
  int captionItem;
  int id;
  std::string text;  // UTF-8
};

// The commands of the caption menus as the frame builds them now, group titles left out.
std::vector<MenuCommand> menuCommands(CMainFrame& frame) {
  std::vector<MenuCommand> out;
  const auto add = [&](int caption, void (*build)(CMainFrame*, std::vector<CPopupMenuWndItem>&)) {
    std::vector<CPopupMenuWndItem> items;
    build(&frame, items);
    for (const CPopupMenuWndItem& item : items)
      if (item.id > 0 && !item.disabled) out.push_back({caption, item.id, platform::os::gbkToUtf8(item.text)});
  };
  add(kSystemMenuItem, buildSystemMenu);
  add(kTradingMenuItem, buildTradingMenu);
  add(kOptionsMenuItem, buildOptionsMenu);
  add(kHelpMenuItem, buildHelpMenu);
  return out;
}

POINT captionCentre(CMainFrame& frame, int item) {
  const CaptionItem* button = frame.captionBar().find(item);
  if (button == nullptr) return POINT{-1, -1};
  POINT at{frame.captionBar().origin.x + (button->rect.left + button->rect.right) / 2,
           frame.captionBar().origin.y + (button->rect.top + button->rect.bottom) / 2};
  ClientToScreen(frame.hwnd(), &at);
  return at;
}

// Opens the caption button's menu and clicks the command's item; false when either is missing.
bool chooseInMenu(CMainFrame& frame, int captionItem, int command) {
  const POINT at = captionCentre(frame, captionItem);
  if (at.x < 0) return false;
  uit::Click(1, at);
  const ui::controls::CPopupMenuWnd* menu = ui::controls::CPopupMenuWnd::currentMenu;
  return menu != nullptr && menu->tag == captionItem && popup_menu_test::clickOpenMenuItem(command);
}

std::vector<CDockingWndZRBase*> allPanes() {
  std::vector<CDockingWndZRBase*> panes;
  ui::docking::collectAllPanes(panes);
  return panes;
}

// The pane whose floating frame is the front-most of the panes' floating frames, or null.
CDockingWndZRBase* frontFloatingPane() {
  const std::vector<CDockingWndZRBase*> panes = allPanes();
  for (HWND h = GetTopWindow(nullptr); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
    if (!IsWindowVisible(h)) continue;
    for (CDockingWndZRBase* p : panes)
      if (ui::docking::soleFloatingFrameOf(p) == h) return p;
  }
  return nullptr;
}

ui::docking::QKDockingManager& currentManager() { return ui::docking::QKWorkspaceList::instance().current->manager; }

// Whether the pane is the one in front: its floating frame above the other panes', or, docked, the
// chosen tab of its frame and the workspace's active pane; visible either way.
bool inFront(CDockingWndZRBase* pane) {
  if (pane == nullptr || !IsWindowVisible(pane->hwnd())) return false;
  if (ui::docking::soleFloatingFrameOf(pane) != nullptr) return frontFloatingPane() == pane;
  auto* frame = dynamic_cast<ui::docking::QKDockingPaneFrame*>(pane->frame());
  return frame != nullptr && frame->activePane() == pane && currentManager().activePane() == pane;
}

// What one command did, seen from outside.
struct Outcome {
  CDockingWndZRBase* newPane = nullptr;  // a pane that was not there before
  CDockingWndZRBase* front = nullptr;    // the pane whose floating frame is in front
  CDockingWndZRBase* activated = nullptr;  // a docked pane the command made the workspace's active one
  bool popup = false;
  std::string notice;  // UTF-8, when a new notice was posted
};

class Observer {
 public:
  explicit Observer(CMainFrame& frame) : frame_(frame) {}
  // No pane is active before the command, so one that is after it was activated by it.
  void before() {
    currentManager().setActivePane(nullptr);
    panes_ = allPanes();
    notice_ = frame_.lastNotice();
    about_ = CAboutPopup::openOne();
  }
  Outcome after() const {
    Outcome o;
    for (CDockingWndZRBase* p : allPanes())
      if (std::find(panes_.begin(), panes_.end(), p) == panes_.end()) o.newPane = p;
    o.front = frontFloatingPane();
    if (auto* active = dynamic_cast<CDockingWndZRBase*>(currentManager().activePane()); active != nullptr && inFront(active))
      o.activated = active;
    o.popup = CAboutPopup::openOne() != nullptr && CAboutPopup::openOne() != about_;
    if (frame_.lastNotice() != nullptr && frame_.lastNotice() != notice_)
      o.notice = platform::os::gbkToUtf8(frame_.lastNotice()->text);
    return o;
  }

 private:
  CMainFrame& frame_;
  std::vector<CDockingWndZRBase*> panes_;
  const tillerbay::UiNotice* notice_ = nullptr;
  CAboutPopup* about_ = nullptr;
};

// The browser pane's engine is not started in these runs: it goes as soon as it was seen.
void closeBrowserPanes() {
  for (CDockingWndZRBase* p : allPanes())
    if (p->paneType() == panes::settings::kBrowserPaneType) p->destroyWindow();
}

TEST_F(TraderSeesMenus, EveryMenuCommandOpensAPaneShowsAPopupOrSaysWhyNot) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  // No desktop browser here: the investor-service site cannot be opened outside.
  std::vector<std::u16string> opened;
  SetWebOpenerForTest([&](std::u16string_view url) {
    opened.emplace_back(url);
    return false;
  });
  Observer observer(*frame);
  std::vector<std::pair<int, CDockingWndZRBase*>> paneOf;
  const std::vector<MenuCommand> commands = menuCommands(*frame);
  ASSERT_GT(commands.size(), 30u);
  for (const MenuCommand& c : commands) {
    if (c.id == kExitCommandId) continue;  // ends the run; the shut-down tests cover it
    SCOPED_TRACE(c.text);
    observer.before();
    ASSERT_TRUE(chooseInMenu(*frame, c.captionItem, c.id));
    const Outcome o = observer.after();
    EXPECT_TRUE(o.newPane != nullptr || o.activated != nullptr || o.popup || !o.notice.empty()) << "the command did nothing";
    if (o.newPane != nullptr) {
      EXPECT_TRUE(IsWindowVisible(o.newPane->hwnd()));
      EXPECT_TRUE(inFront(o.newPane)) << "a new pane comes up in front";
      paneOf.emplace_back(c.id, o.newPane);
    } else if (o.activated != nullptr) {
      paneOf.emplace_back(c.id, o.activated);  // the layout's docked pane of the command
    }
    if (o.newPane != nullptr && o.newPane->paneType() == panes::settings::kBrowserPaneType) paneOf.pop_back();
    closeBrowserPanes();
  }
  EXPECT_FALSE(opened.empty()) << "保证金监控中心 tried the user's browser first";
  EXPECT_NE(CAboutPopup::openOne(), nullptr);

  // A second use, in the other order, brings the pane of the first use to the front (the commands that
  // always make a new pane make another one).
  std::reverse(paneOf.begin(), paneOf.end());
  const std::vector<CDockingWndZRBase*> live = allPanes();
  for (const auto& [id, pane] : paneOf) {
    if (std::find(live.begin(), live.end(), pane) == live.end()) continue;
    const auto c = std::find_if(commands.begin(), commands.end(), [id = id](const MenuCommand& m) { return m.id == id; });
    SCOPED_TRACE(c->text);
    observer.before();
    ASSERT_TRUE(chooseInMenu(*frame, c->captionItem, id));
    const Outcome o = observer.after();
    if (o.newPane != nullptr && o.newPane->paneType() == pane->paneType()) continue;  // a new one each time
    EXPECT_EQ(o.newPane, nullptr);
    EXPECT_TRUE(inFront(pane)) << "the open pane comes to the front";
  }
}

TEST_F(TraderSeesMenus, EveryQuickToolbarButtonDoesWhatItsMenuCommandDoes) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  SetWebOpenerForTest([](std::u16string_view) { return false; });
  std::vector<int> ids;
  for (const MenuCommand& c : menuCommands(*frame))
    if (c.captionItem != kHelpMenuItem && c.id != kExitCommandId) ids.push_back(c.id);
  frame->setQuickToolbarCommands(ids);
  frame->rebuildQuickToolbar();
  Observer observer(*frame);
  for (int id : ids) {
    SCOPED_TRACE(id);
    const POINT at = captionCentre(*frame, id);
    if (at.x < 0) continue;  // a toolbar wider than the caption row shows the first buttons
    RECT client{};
    GetClientRect(frame->hwnd(), &client);
    POINT inClient = at;
    ScreenToClient(frame->hwnd(), &inClient);
    if (inClient.x >= client.right) continue;
    observer.before();
    uit::Click(1, at);
    const Outcome o = observer.after();
    EXPECT_TRUE(o.newPane != nullptr || o.activated != nullptr || o.popup || !o.notice.empty())
        << "the button did nothing";
    closeBrowserPanes();
  }
  // The glyph button opens the toolbar's settings pane.
  observer.before();
  frame->onCaptionButton(kQuickToolbarGlyphItem);
  const Outcome settings = observer.after();
  ASSERT_NE(settings.newPane, nullptr);
  EXPECT_EQ(settings.newPane->paneType(), 67);
}

// The commands the frame runs for other panes: the risk limit pane by its command 10891, also in the
// "通知预警" group, and the simulated back-test's command says why it cannot run.
TEST_F(TraderSeesMenus, TheRiskLimitCommandOpensTheRiskLimitPaneAndBringsItBack) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(chooseInMenu(*frame, kSystemMenuItem, 10891));
  CDockingWndZRBase* risk = ui::docking::findPaneByType(56);
  ASSERT_NE(risk, nullptr);
  EXPECT_EQ(risk->title(), u"委托风控");
  ASSERT_TRUE(chooseInMenu(*frame, kSystemMenuItem, 10892));  // 信息量监控 covers it
  EXPECT_FALSE(inFront(risk));
  frame->executeCommand(10891);
  EXPECT_EQ(ui::docking::findPaneByType(56), risk);
  EXPECT_TRUE(inFront(risk));
  EXPECT_EQ(frame->openRiskLimitPane(), risk);
}

// A pane opened from a menu comes up in front of every float, its window active and its pane focused,
// and stays there while the program runs on; panes opened one after another never lie on one spot.
TEST_F(TraderSeesMenus, TraderReadsEachNewPaneInFrontFocusedAndNeverStackedOnTheLast) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  Observer observer(*frame);
  const auto open = [&](int captionItem, int command) -> CDockingWndZRBase* {
    observer.before();
    if (!chooseInMenu(*frame, captionItem, command)) return nullptr;
    return observer.after().newPane;
  };
  const auto focusedIn = [](CDockingWndZRBase* pane) {
    for (HWND h = GetFocus(); h != nullptr; h = GetParent(h))
      if (h == pane->hwnd()) return true;
    return false;
  };
  CDockingWndZRBase* algo = open(kTradingMenuItem, 10900);  // 算法交易
  ASSERT_NE(algo, nullptr);
  CDockingWndZRBase* groups = open(kSystemMenuItem, 10872);  // 多账户下单
  ASSERT_NE(groups, nullptr);
  // The window system is asked to raise it, so that a desktop's stacking puts it in front too.
  const std::vector<HWND> raised = uit::LastNativeRaise();
  ASSERT_FALSE(raised.empty());
  EXPECT_EQ(raised.front(), ui::docking::soleFloatingFrameOf(groups));
  uit::PumpFor(300);  // the panes' timers and the stream's pushes run meanwhile
  EXPECT_TRUE(inFront(groups)) << "多账户下单 comes up in front of 算法交易";
  EXPECT_EQ(GetActiveWindow(), ui::docking::soleFloatingFrameOf(groups));
  EXPECT_TRUE(focusedIn(groups));

  std::vector<CDockingWndZRBase*> live;
  for (const int command : {7, 6, 10894}) {  // 实时回报, 实时持仓, 实时资金
    SCOPED_TRACE(command);
    CDockingWndZRBase* pane = open(kTradingMenuItem, command);
    ASSERT_NE(pane, nullptr);
    uit::PumpFor(100);
    EXPECT_TRUE(inFront(pane));
    EXPECT_TRUE(focusedIn(pane));
    live.push_back(pane);
  }
  live.push_back(groups);
  live.push_back(algo);
  for (std::size_t i = 0; i < live.size(); ++i) {
    for (std::size_t j = i + 1; j < live.size(); ++j) {
      RECT a{}, b{};
      GetWindowRect(ui::docking::soleFloatingFrameOf(live[i]), &a);
      GetWindowRect(ui::docking::soleFloatingFrameOf(live[j]), &b);
      EXPECT_FALSE(a.left == b.left && a.top == b.top) << "floats " << i << " and " << j << " lie on one spot at " << a.left
                                                      << "," << a.top;
    }
  }
}

// A display server answers activations late, after the program asked for more: a pane chosen from the
// menu over the direct order pane and the funds pane still ends in front, in the layer's stacking and
// in the one the window system was asked for, active, and no late answer takes that back.
TEST_F(TraderSeesMenus, APaneChosenFromTheMenuStaysInFrontWhenTheWindowSystemAnswersLate) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  Observer observer(*frame);
  const auto open = [&](int command) -> CDockingWndZRBase* {
    observer.before();
    if (!chooseInMenu(*frame, kTradingMenuItem, command)) return nullptr;
    return observer.after().newPane;
  };
  CDockingWndZRBase* direct = open(10349);  // CTP下单
  ASSERT_NE(direct, nullptr);
  ASSERT_NE(open(10894), nullptr);  // 实时资金
  for (const int command : {6, 10349}) {  // 实时持仓 opened, then CTP下单 brought back
    SCOPED_TRACE(command);
    uit::HoldNativeActivations(true);
    CDockingWndZRBase* pane = open(command);
    int rounds = 0;
    while (uit::AnswerNativeActivations() > 0 && rounds < 10) ++rounds;
    uit::HoldNativeActivations(false);
    if (command == 10349) pane = direct;
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(rounds, 1) << "the late answers made the program ask again";
    EXPECT_TRUE(inFront(pane));
    EXPECT_EQ(GetActiveWindow(), ui::docking::soleFloatingFrameOf(pane));
    EXPECT_EQ(uit::NativeStacking(), uit::ShownZOrder());
  }
}

}  // namespace
}  // namespace program_wiring_test
