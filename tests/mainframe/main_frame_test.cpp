// The main frame driven offscreen through the window layer: its caption row and tabs, the workspace
// operations by mouse and by menu, the quick toolbar and the commands that open panes.

#include "frame_fixture.h"

#include <cstring>
#include <fstream>

#include "gfx_test_support.h"
#include "mainframe/exit_questions.h"
#include "mainframe/frame_metrics.h"
#include "app/json_files.h"
#include "platform/ui/application.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"
#include "platform/ui/timers.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/floating_frame_lookup.h"
#include "mainframe/pane_openers.h"
#include "ui/controls/popup_menu_clicks.h"
#include "platform/ui/menu.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/docking/docking_mini_frame.h"
#include "ui/docking/workspace_layout_file.h"

namespace kestrune_frame_test {

class MainFrame : public FrameTest {};

TEST_F(MainFrame, ShowsItsCaptionItemsTitleAndTheFirstWorkspace) {
  CMainFrame& f = makeFrame();
  std::vector<int> ids;
  std::vector<std::u16string> texts;
  for (const CaptionItem& i : f.captionBar().items()) {
    ids.push_back(i.id);
    texts.push_back(i.text);
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 14, 17, 18, 15}));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"系统", u"交易", u"期权", u"帮助", u""}));
  // Buttons follow each other from x = 10; the glyph sits at the right end.
  const auto& items = f.captionBar().items();
  EXPECT_EQ(items[0].rect.left, 10);
  EXPECT_EQ(items[1].rect.left, items[0].rect.right);
  EXPECT_EQ(items[3].rect.left, items[2].rect.right);
  RECT client;
  GetClientRect(f.hwnd(), &client);
  EXPECT_EQ(items[4].rect.right, client.right);
  EXPECT_EQ(GetWindowText(f.hwnd()), u"tamsilk 单机 正式版 v1.8000");
  EXPECT_EQ(titles(), (std::vector<std::u16string>{u"工作区1"}));
  ASSERT_EQ(f.tabBar().visibleTabs().size(), 1u);
  // The docking area lies between the caption and status rows.
  RECT area;
  GetWindowRect(QKWorkspaceList::instance().current->manager.hwnd(), &area);
  POINT origin{0, 0};
  ClientToScreen(f.hwnd(), &origin);
  EXPECT_EQ(area.top - origin.y, frameBarHeight());
  EXPECT_EQ(area.bottom - area.top, client.bottom - 2 * frameBarHeight());
  // One workspace: no close box, a click on its place hits the tab.
  EXPECT_EQ(f.tabBar().hitTest(centre(tab(0).closeBox)).kind, WorkspaceTabHit::Tab);
}

TEST_F(MainFrame, AddsRenamesAndClosesWorkspacesWithTheMouse) {
  CMainFrame& f = makeFrame();
  uit::Click(1, screen(centre(f.tabBar().addButtonRect())));
  EXPECT_EQ(titles(), (std::vector<std::u16string>{u"工作区1", u"工作区2"}));
  EXPECT_EQ(currentIndex(), 1);
  const std::string newKey = QKWorkspaceList::instance().current->key;
  EXPECT_TRUE(std::filesystem::exists(layoutFilePath(root_, newKey)));
  // The catalogue follows the list.
  const Json::Value catalog = readJsonFile(root_ / "conf" / "workspaces.json");
  ASSERT_EQ(catalog["workspaces"].size(), 2u);
  EXPECT_EQ(catalog["workspaces"][1]["key"].asString(), newKey);
  EXPECT_EQ(catalog["current"].asString(), newKey);
  repaint();

  // Double click starts the rename; Enter commits the trimmed text.
  uit::DoubleClick(1, screen(centre(tab(0).tab)));
  ASSERT_TRUE(f.tabBar().renaming());
  SetWindowTextW(f.tabBar().editorWindow(), u"  Charts\t");
  EXPECT_EQ(GetWindowText(f.tabBar().editorWindow()), u"  Charts ");  // the tab became a space
  uit::KeyPress(VK_RETURN);
  EXPECT_FALSE(f.tabBar().renaming());
  EXPECT_EQ(titles()[0], u"Charts");
  repaint();

  // A title another workspace has (in another case) is refused with its reason.
  f.tabBar().beginRename(f.hwnd(), 1, titles()[1]);
  SetWindowTextW(f.tabBar().editorWindow(), u"CHARTS");
  uit::KeyPress(VK_RETURN);
  EXPECT_EQ(titles()[1], u"工作区2");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], u"工作区|已有同名工作区");
  // Escape ends the edit without a call.
  f.tabBar().beginRename(f.hwnd(), 1, titles()[1]);
  SetWindowTextW(f.tabBar().editorWindow(), u"Other");
  uit::KeyPress(VK_ESCAPE);
  EXPECT_FALSE(f.tabBar().renaming());
  EXPECT_EQ(titles()[1], u"工作区2");
  EXPECT_EQ(questions.size(), 1u);
  repaint();

  // The close box asks first; declining keeps the workspace, confirming removes it and its files.
  confirmAnswer = false;
  uit::Click(1, screen(centre(tab(1).closeBox)));
  EXPECT_EQ(titles().size(), 2u);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[1].rfind(u"关闭工作区|确定关闭工作区「工作区2」?\n", 0), 0u);
  confirmAnswer = true;
  repaint();
  uit::Click(1, screen(centre(tab(1).closeBox)));
  EXPECT_EQ(titles(), (std::vector<std::u16string>{u"Charts"}));
  EXPECT_EQ(currentIndex(), 0);
  EXPECT_FALSE(std::filesystem::exists(layoutFilePath(root_, newKey)));
}

TEST_F(MainFrame, PressingTheCurrentTabAndReleasingStartsTheRename) {
  CMainFrame& f = makeFrame();
  f.addWorkspace();
  repaint();
  // Pressing another tab only switches.
  uit::Click(1, screen(centre(tab(0).tab)));
  EXPECT_EQ(currentIndex(), 0);
  EXPECT_FALSE(f.tabBar().renaming());
  repaint();
  uit::Click(1, screen(centre(tab(0).tab)));
  EXPECT_TRUE(f.tabBar().renaming());
  EXPECT_EQ(f.tabBar().editingIndex(), 0);
  EXPECT_EQ(GetDlgCtrlID(f.tabBar().editorWindow()), kRenameEditorId);
}

TEST_F(MainFrame, DraggingATabReordersTheWorkspaces) {
  CMainFrame& f = makeFrame();
  f.addWorkspace();
  f.addWorkspace();
  repaint();
  ASSERT_EQ(f.tabBar().visibleTabs().size(), 3u);
  const RECT last = tab(2).tab;
  uit::MouseDown(1, screen(centre(tab(0).tab)));
  uit::MouseMove(screen(POINT{centre(tab(0).tab).x + 20, 20}));
  uit::MouseMove(screen(POINT{(last.left + last.right) / 2, 20}));  // exactly the midpoint: after that tab
  EXPECT_EQ(f.tabBar().insertionIndex, 3);
  uit::MouseUp(1, screen(POINT{(last.left + last.right) / 2, 20}));
  EXPECT_EQ(titles(), (std::vector<std::u16string>{u"工作区2", u"工作区3", u"工作区1"}));
  EXPECT_EQ(f.tabBar().insertionIndex, -1);
  EXPECT_EQ(GetCapture(), nullptr);
  // The index rules of a move.
  f.moveWorkspaceTo(0, 2);  // from 0 to insertion index 2 lands at 1
  EXPECT_EQ(titles(), (std::vector<std::u16string>{u"工作区3", u"工作区2", u"工作区1"}));
  f.moveWorkspaceTo(1, 1);
  f.moveWorkspaceTo(1, 2);
  f.moveWorkspaceTo(0, 4);
  f.moveWorkspaceBy(0, -1);
  EXPECT_EQ(titles(), (std::vector<std::u16string>{u"工作区3", u"工作区2", u"工作区1"}));
}

TEST_F(MainFrame, TheTabMenuClonesAndTheLimitHolds) {
  CMainFrame& f = makeFrame();
  std::vector<MenuItemInfo> shown;
  SetMenuTestResponder([&](HMENU m) -> UINT {
    shown.clear();
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      MenuItemInfo info;
      GetMenuItem(m, i, &info);
      shown.push_back(info);
    }
    return 2;  // "克隆"
  });
  uit::Click(2, screen(centre(tab(0).tab)));
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, u"重命名");
  EXPECT_TRUE(shown[2].flags & MF_GRAYED);  // "关闭" with a single workspace
  EXPECT_EQ(titles(), (std::vector<std::u16string>{u"工作区1", u"工作区1-副本"}));
  EXPECT_EQ(currentIndex(), 1);
  while (titles().size() < 16) f.addWorkspace();
  EXPECT_EQ(titles().size(), 16u);
  questions.clear();
  f.addWorkspace();
  f.cloneWorkspace(0);
  EXPECT_EQ(titles().size(), 16u);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0], u"工作区|工作区最多 16 个，请关闭不需要的工作区后再新增。");
  EXPECT_EQ(questions[1], questions[0]);
}

// Clicks the item of that command in the popup menu open now; false when no such item is shown.
bool chooseInOpenMenu(int id) {
  if (!popup_menu_test::clickOpenMenuItem(id)) return false;
  uit::PumpFor(2);
  return true;
}

TEST_F(MainFrame, MenuCommandsOpenRegisteredPanesAndUnbuiltOnesSaySo) {
  CMainFrame& f = makeFrame();
  UINT choice = 10892;  // "信息量监控", type 57
  uit::Click(1, screen(centre(f.captionBar().find(kSystemMenuItem)->rect)));
  ASSERT_NE(::ui::controls::CPopupMenuWnd::currentMenu, nullptr) << "the system menu is the self-drawn popup menu";
  EXPECT_EQ(::ui::controls::CPopupMenuWnd::currentMenu->tag, kSystemMenuItem);
  const auto& shownItems = ::ui::controls::CPopupMenuWnd::currentMenu->items;
  for (size_t i = 0; i < shownItems.size(); ++i) {
    EXPECT_FALSE(shownItems[i].columnBreak) << i;
    if (i > 0) {
      EXPECT_FALSE(shownItems[i].isSeparator() && shownItems[i - 1].isSeparator()) << "a column break reads as one separator";
    }
  }
  ASSERT_TRUE(chooseInOpenMenu(static_cast<int>(choice)));
  EXPECT_EQ(::ui::controls::CPopupMenuWnd::currentMenu, nullptr) << "a command closes the menu";
  QKDockingPane* pane = nullptr;
  for (QKDockingPane* p : livePanes())
    if (p->paneType() == 57) pane = p;
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->title(), u"信息量监控");
  EXPECT_EQ(QKWorkspaceList::instance().findPaneWorkspace(pane), QKWorkspaceList::instance().current);
  // Again: the same pane is activated, no second one.
  f.executeCommand(10892);
  int count57 = 0;
  for (QKDockingPane* p : livePanes()) count57 += p->paneType() == 57;
  EXPECT_EQ(count57, 1);
  // A type whose pane is not built: nothing is made and the registry says so.
  TraceSink sink;
  platform::os::DebugSink* old = platform::os::installDebugSink(&sink);
  const std::size_t before = livePanes().size();
  choice = 10897;  // "跟单偏离监控", type 70
  uit::Click(1, screen(centre(f.captionBar().find(kSystemMenuItem)->rect)));
  ASSERT_TRUE(chooseInOpenMenu(static_cast<int>(choice)));
  platform::os::installDebugSink(old);
  EXPECT_EQ(livePanes().size(), before);
  EXPECT_NE(sink.text.find("pane type 70 (CDockingFollowDeviationWnd) is not built yet"), std::string::npos) << sink.text;
  // Command 3 (a chart) always makes a new pane.
  auto charts = [] {
    int n = 0;
    for (QKDockingPane* p : livePanes()) n += p->paneType() == 12;
    return n;
  };
  const int chartsBefore = charts();
  f.executeCommand(3);
  f.executeCommand(3);
  EXPECT_EQ(charts(), chartsBefore + 2);
}

TEST_F(MainFrame, MovingAlongTheCaptionRowSwitchesBetweenItsMenus) {
  CMainFrame& f = makeFrame();
  using ::ui::controls::CPopupMenuWnd;
  auto openTag = [] { return CPopupMenuWnd::currentMenu != nullptr ? CPopupMenuWnd::currentMenu->tag : 0; };
  auto moveOver = [&](POINT at, int expectedTag) {
    uit::MouseMove(at);
    return uit::PumpUntil([&] { return openTag() == expectedTag; });
  };
  uit::Click(1, screen(centre(f.captionBar().find(kSystemMenuItem)->rect)));
  ASSERT_EQ(openTag(), kSystemMenuItem);
  struct Step {
    int item;  // the caption item the pointer moves over; 0: the title text, no menu item
    int openAfter;
  };
  const Step steps[] = {
      {kTradingMenuItem, kTradingMenuItem}, {kHelpMenuItem, kHelpMenuItem},     {kOptionsMenuItem, kOptionsMenuItem},
      {kSystemMenuItem, kSystemMenuItem},
  };
  for (const Step& s : steps) {
    const CaptionItem* item = f.captionBar().find(s.item);
    ASSERT_NE(item, nullptr) << s.item;
    EXPECT_TRUE(moveOver(screen(centre(item->rect)), s.openAfter)) << s.item << " left " << openTag();
  }
  // Over the caption row away from its menu items the open menu stays; one menu is open throughout.
  CPopupMenuWnd* before = CPopupMenuWnd::currentMenu;
  const RECT help = f.captionBar().find(kHelpMenuItem)->rect;
  uit::MouseMove(screen(POINT{help.right + 200, (help.top + help.bottom) / 2}));
  uit::MouseMove(screen(centre(f.captionBar().find(kSystemMenuItem)->rect)));
  uit::PumpFor(2);
  EXPECT_EQ(CPopupMenuWnd::currentMenu, before);
  EXPECT_EQ(openTag(), kSystemMenuItem);
  ASSERT_TRUE(chooseInOpenMenu(10892));
  EXPECT_EQ(CPopupMenuWnd::currentMenu, nullptr);
}

TEST_F(MainFrame, TheQuickToolbarRepeatsMenuCommandsFromItsFile) {
  CMainFrame& f = makeFrame("10892\n0\n-5\n99999\nabc\n6\n");
  std::vector<int> ids;
  for (const CaptionItem& i : f.captionBar().items()) ids.push_back(i.id);
  // Unknown, zero, negative and unreadable lines make no button; "帮助" follows the buttons.
  EXPECT_EQ(ids, (std::vector<int>{1, 14, 17, 10892, 6, 18, 15}));
  EXPECT_EQ(f.captionBar().find(10892)->text, u"信息量监控");
  EXPECT_EQ(f.captionBar().find(10892)->rect.left, f.captionBar().find(kOptionsMenuItem)->rect.right);
  uit::Click(1, screen(centre(f.captionBar().find(10892)->rect)));
  int count57 = 0;
  for (QKDockingPane* p : livePanes()) count57 += p->paneType() == 57;
  EXPECT_EQ(count57, 1);
}

TEST_F(MainFrame, WorkspacesFloatOutAndDockBack) {
  CMainFrame& f = makeFrame();
  f.addWorkspace();
  f.addWorkspace();
  repaint();
  auto& list = QKWorkspaceList::instance();
  QKWorkspace* second = list.workspaces()[1].get();
  // From the tab menu: the current workspace floats, the first other docked one becomes current.
  f.selectWorkspace(1);
  SetMenuTestResponder([](HMENU) -> UINT { return 6; });
  f.showWorkspaceTabMenu(1, centre(tab(1).tab));
  ASSERT_EQ(second->floating, 1);
  ASSERT_NE(second->floatFrame, nullptr);
  EXPECT_TRUE(IsWindowVisible(second->floatFrame->hwnd()));
  EXPECT_EQ(currentIndex(), 0);
  // Renamed while it floats: its window's title follows (and back again).
  for (const std::u16string title : {u"浮动区", u"工作区2"}) {
    ASSERT_TRUE(f.renameWorkspace(1, title));
    EXPECT_EQ(GetWindowText(second->floatFrame->hwnd()), title);
  }
  EXPECT_FALSE(second->manager.collectPanes().empty());  // its layout came along
  repaint();
  EXPECT_EQ(f.tabBar().visibleTabs().size(), 2u);  // no tab for a floated workspace
  // Dropped over the tab strip before the first tab: docked there once the drop has ended.
  f.dropFloatingWorkspace(second, screen(POINT{tab(0).tab.left + 2, 20}));
  EXPECT_EQ(second->floating, 1);
  drain();
  EXPECT_EQ(second->floating, 0);
  EXPECT_EQ(titles(), (std::vector<std::u16string>{u"工作区2", u"工作区1", u"工作区3"}));
  EXPECT_EQ(currentIndex(), 0);
  repaint();
  // A tab dragged out of the strip floats at the release point; closing that window docks it back.
  const POINT out = screen(POINT{300, 300});
  uit::MouseDown(1, screen(centre(tab(2).tab)));
  uit::MouseMove(screen(POINT{centre(tab(2).tab).x, 80}));
  uit::MouseMove(out);
  uit::MouseUp(1, out);
  QKWorkspace* third = list.workspaces()[2].get();
  ASSERT_EQ(third->floating, 1);
  RECT r;
  GetWindowRect(third->floatFrame->hwnd(), &r);
  // At the point − (40, 10), pushed back inside the 1280 × 800 work area: 1024 × 640 does not fit there.
  EXPECT_EQ(r.left, 1280 - 1024);
  EXPECT_EQ(r.top, 800 - 640);
  EXPECT_EQ(r.right, 1280);
  SetMenuTestResponder([](HMENU) -> UINT { return 7; });
  f.showWorkspaceTabMenu(2, POINT{10, 10});
  EXPECT_EQ(third->floating, 0);
  EXPECT_EQ(currentIndex(), 2);
}

TEST_F(MainFrame, FloatingTheCurrentWorkspaceKeepsItsSuccessorsPanesRefreshing) {
  CMainFrame& f = makeFrame();
  ASSERT_NE(dockedPane(40, 3101), nullptr);
  f.addWorkspace();  // the first workspace is switched away from: its panes' timers stop
  auto& list = QKWorkspaceList::instance();
  QKWorkspace* first = list.workspaces()[0].get();
  ASSERT_EQ(currentIndex(), 1);
  f.floatWorkspace(1, nullptr);
  ASSERT_EQ(list.current, first);
  std::vector<CDockingWndZRBase*> panes;
  collectWorkspacePanes(first, panes);
  ASSERT_FALSE(panes.empty());
  for (CDockingWndZRBase* p : panes)
    EXPECT_TRUE(KillTimer(p->hwnd(), kRefreshTimerId)) << "the successor's pane " << p->paneId() << " refreshes again";
}

TEST_F(MainFrame, AFloatLandsInsideTheWorkAreaAboveTheMaximisedFramesStatusRow) {
  CMainFrame& f = makeFrame();
  ShowWindow(f.hwnd(), SW_SHOWMAXIMIZED);
  RECT client;
  GetClientRect(f.hwnd(), &client);
  const int statusTop = screen(POINT{0, client.bottom}).y - frameBarHeight();
  ASSERT_LT(statusTop, 800);
  struct Case {
    const char* what;
    RECT wanted;
    RECT expected;
  };
  const Case cases[] = {
      {"over the status row and the right edge", {900, 600, 1300, 900}, {880, statusTop - 300, 1280, statusTop}},
      {"off-screen above and left", {-500, -400, -100, -100}, {0, 0, 400, 300}},
      {"too small", {100, 100, 110, 105}, {100, 100, 100 + kMinFloatWidth, 100 + kMinFloatHeight}},
      {"larger than the area", {-100, -100, 1500, 1000}, {0, 0, 1280, statusTop}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fitFloatRect(f.hwnd(), c.wanted), c.expected);
  }
  // A new pane floated by the frame lands there.
  QKWorkspace* ws = QKWorkspaceList::instance().current;
  QKDockingPane* p = createPaneByType(40, u"log", 3201, ws->manager.hwnd());
  ASSERT_NE(p, nullptr);
  mainFrameServices().floatPane(p, cases[0].wanted);
  const HWND floated = soleFloatingFrameOf(p);
  ASSERT_NE(floated, nullptr);
  RECT r;
  GetWindowRect(floated, &r);
  EXPECT_LE(r.bottom, statusTop);
  EXPECT_LE(r.right, 1280);
}

TEST_F(MainFrame, AConfirmedExitQuestionIsNotAskedAgain) {
  MainFrameServices s = mainFrameServices();
  s.clientStrategies = [] {
    auto autoTrade = std::make_shared<FutureStrategy>();
    autoTrade->autotrade_id = 5;
    autoTrade->accumulate_quantity = 1;
    auto copy = std::make_shared<FutureStrategy>();
    copy->follow_group_id = 8;
    return ClientStrategyList{autoTrade, copy};
  };
  installMainFrameServices(s);
  CMainFrame& f = makeFrame();
  std::vector<bool> answers = {true, false};  // confirm the auto-trade question, decline the copy-trading one
  MainFrameServices answering = mainFrameServices();
  answering.confirm = [&](HWND, const std::u16string& title, const std::u16string& text, bool) {
    questions.push_back(title + u"|" + text.substr(0, 4));
    const bool yes = answers.front();
    answers.erase(answers.begin());
    return yes;
  };
  installMainFrameServices(answering);
  SendMessage(f.hwnd(), WM_CLOSE, 0, 0);
  drain();  // the confirmed question closes again: now the copy-trading question, declined
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0], u"退出确认|算法交易");
  EXPECT_EQ(questions[1], u"退出确认|有 1 ");
  EXPECT_TRUE(IsWindow(f.hwnd()));
  EXPECT_EQ(closedRuns, 0);
  answers = {true};
  SendMessage(f.hwnd(), WM_CLOSE, 0, 0);
  drain();
  ASSERT_EQ(questions.size(), 3u);
  EXPECT_EQ(questions[2], u"退出确认|有 1 ");
  EXPECT_EQ(closedRuns, 1);  // the staged shut-down ran once
  EXPECT_FALSE(IsWindow(f.hwnd()));
}

TEST_F(MainFrame, ByDefaultTheExitQuestionsListTheClientStrategyMap) {
  struct Purge {
    ~Purge() { purgeClientStrategiesOfAccount("exit-acct"); }
  } purge;
  for (int64_t id : {9702, 9701}) {
    auto s = std::make_shared<FutureStrategy>();
    s->id = id;
    std::strcpy(s->account_id, "exit-acct");
    std::strcpy(s->underlying, id == 9701 ? "rb2410" : "ag2412");
    s->sequence = static_cast<int32_t>(id - 9700);
    s->autotrade_id = 3;
    s->accumulate_quantity = 2;
    s->status = id == 9702 ? 4 : 1;  // force-closed: not asked about
    storeClientStrategy(id, s);
  }
  CMainFrame& f = makeFrame();
  confirmAnswer = false;
  SendMessage(f.hwnd(), WM_CLOSE, 0, 0);
  ASSERT_EQ(questions.size(), 1u);
  const std::u16string head = u"退出确认|算法交易存在活跃持仓 1 条:\nrb2410 [1] : 2\n退出后";
  EXPECT_EQ(questions[0].substr(0, head.size()), head);
  EXPECT_TRUE(IsWindow(f.hwnd()));
}

TEST_F(MainFrame, ScreenshotWithThreeWorkspaces) {
  CMainFrame& f = makeFrame();
  f.addWorkspace();
  f.addWorkspace();
  f.renameWorkspace(1, u"图表");
  f.selectWorkspace(1);
  uit::MouseMove(screen(POINT{500, 300}));  // no hover colour in the caption row
  repaint();
  drain();
  // The status row carries the clock: the picture stops above it.
  RECT client;
  GetClientRect(f.hwnd(), &client);
  POINT tl{0, 0};
  ClientToScreen(f.hwnd(), &tl);
  const std::string path = uit::OutputPath("main_frame_actual.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{tl.x, tl.y, tl.x + client.right, tl.y + client.bottom - frameBarHeight()}));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  expectMatchesReference(*shot, "main_frame_three_workspaces", 40, 400);
  std::filesystem::remove(path);
}

}  // namespace kestrune_frame_test
