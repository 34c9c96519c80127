// The main frame driven offscreen through the window layer: its caption row and tabs, the workspace
// operations by mouse and by menu, the quick toolbar and the commands that open panes.

#include "frame_fixture.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "gfx_test_support.h"
#include "kept_picture.h"
#include "mainframe/exit_questions.h"
#include "mainframe/frame_metrics.h"
#include "mainframe/notice_popups.h"
#include "mainframe/status_notice_line.h"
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
#include "platform/ui/monitors.h"
#include "platform/gfx/dc.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/docking/link_groups.h"
#include "ui/docking/theme_manager.h"
#include "app/ui_scale.h"
#include "app/window_system_bindings.h"
#include "platform/os/code_page.h"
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
  EXPECT_EQ(GetWindowText(f.hwnd()), u"Kestrune v1.80") << "the title names the program and its version";
  EXPECT_EQ(uit::NativeTitle(f.hwnd()), u"Kestrune v1.80") << "as the window system shows it";
  EXPECT_EQ(CAboutPopup::versionText(), GetWindowText(f.hwnd())) << "the about popup says the same";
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

// The frame asks through the themed confirmation popup: "是" and "否" for a question, "确定" for an
// error; the answer comes after the popup is gone, and only "是" goes ahead.
TEST_F(MainFrame, ItsQuestionsAreTheThemedConfirmPopup) {
  MainFrameServices s = mainFrameServices();
  s.confirm = nullptr;  // the frame's own
  installMainFrameServices(s);
  CMainFrame& f = makeFrame();
  f.addWorkspace();
  repaint();
  auto openPopup = []() -> ::ui::controls::CPopupConfirmWnd* {
    return dynamic_cast<::ui::controls::CPopupConfirmWnd*>(Window::fromHandle(GetActiveWindow()));
  };
  auto press = [](::ui::controls::CPopupConfirmWnd* p, int button) {
    const HWND h = p->hwnd();
    PostMessage(p->roundButtons[button].hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
    PostMessage(p->roundButtons[button].hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    return uit::PumpUntil([&] { return !IsWindow(h); });
  };
  const struct {
    int button;
    std::size_t workspacesAfter;
  } answers[] = {{1, 2u}, {0, 1u}};  // "否" keeps the workspace, "是" closes it
  for (const auto& a : answers) {
    f.confirmCloseWorkspace(1);
    ::ui::controls::CPopupConfirmWnd* p = openPopup();
    ASSERT_NE(p, nullptr) << "a popup of the front end, not a message box";
    EXPECT_EQ(p->titleTextCopy, platform::os::utf16ToGbk(u"关闭工作区"));
    ASSERT_EQ(p->buttons.size(), 2u);
    EXPECT_EQ(p->buttons[0].code, ::ui::controls::ConfirmYes);
    EXPECT_EQ(titles().size(), 2u) << "nothing happens before the answer";
    ASSERT_TRUE(press(p, a.button));
    drain();
    EXPECT_EQ(titles().size(), a.workspacesAfter) << a.button;
  }
  // An error has the one button.
  f.addWorkspace();
  EXPECT_FALSE(f.renameWorkspace(1, u"工作区1"));
  ::ui::controls::CPopupConfirmWnd* error = openPopup();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->titleTextCopy, platform::os::utf16ToGbk(u"工作区"));
  EXPECT_EQ(error->text, platform::os::utf16ToGbk(u"已有同名工作区"));
  ASSERT_EQ(error->buttons.size(), 1u);
  EXPECT_TRUE(press(error, 0));
}

// The rename editor is the flat edit in the current tab's colours, framed in the theme's colours; a
// font too high for it shrinks until its text fits.
TEST_F(MainFrame, TheRenameEditorIsAFlatEditWhoseFontFitsTheTab) {
  const int32_t savedSize = uiFontSize();
  struct Restore {
    int32_t size;
    ~Restore() { setUiFontSize(size); }
  } restore{savedSize};
  const auto& theme = QKThemeManager::instance().current();
  CMainFrame& f = makeFrame();
  for (const int32_t size : {savedSize, 40}) {
    setUiFontSize(size);
    f.tabBar().beginRename(f.hwnd(), 0, titles()[0]);
    const ::ui::controls::QKFlatEdit* editor = f.tabBar().editor();
    ASSERT_NE(editor, nullptr) << size;
    EXPECT_EQ(editor->hwnd(), f.tabBar().editorWindow());
    EXPECT_EQ(editor->backgroundColour, theme.tabActiveBackground);
    EXPECT_EQ(editor->textColour, theme.tabActiveText);
    EXPECT_EQ(editor->borderColour, theme.editBorder);
    EXPECT_EQ(editor->focusBorderColour, theme.focusHighlight);
    EXPECT_TRUE(editor->focused);
    EXPECT_EQ(GetWindowText(editor->hwnd()), titles()[0]);
    const auto* font = reinterpret_cast<const platform::gfx::HFONT*>(SendMessage(editor->hwnd(), WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    auto dc = platform::gfx::DC::CreateMeasuringDC(96);
    dc->SelectObject(*font);
    platform::gfx::TEXTMETRICW tm{};
    ASSERT_TRUE(dc->GetTextMetricsW(&tm));
    RECT client{};
    GetClientRect(editor->hwnd(), &client);
    platform::gfx::LOGFONTW used{}, slot{};
    ASSERT_TRUE(platform::gfx::GetObjectLogFont(*font, &used));
    ASSERT_TRUE(platform::gfx::GetObjectLogFont(frameFont(2), &slot));
    // Its text fits, and a pixel more would not: the font shrank no further than it had to.
    EXPECT_LE(tm.tmHeight, client.bottom) << size;
    EXPECT_LE(std::abs(used.lfHeight), std::abs(slot.lfHeight)) << size;
    if (std::abs(used.lfHeight) < std::abs(slot.lfHeight)) {
      platform::gfx::LOGFONTW larger = used;
      larger.lfHeight += used.lfHeight < 0 ? -1 : 1;
      dc->SelectObject(platform::gfx::CreateFontIndirectW(larger));
      platform::gfx::TEXTMETRICW tooHigh{};
      ASSERT_TRUE(dc->GetTextMetricsW(&tooHigh));
      EXPECT_GT(tooHigh.tmHeight, client.bottom) << size;
    }
    if (size == 40) {
      EXPECT_LT(std::abs(used.lfHeight), std::abs(slot.lfHeight)) << "a large font shrinks";
    }
    f.tabBar().cancelRename();
  }
}

TEST_F(MainFrame, ScreenshotOfTheRenameEditor) {
  CMainFrame& f = makeFrame();
  f.addWorkspace();
  uit::MouseMove(screen(POINT{500, 300}));
  drain();  // its window first: it takes the activation, which would end a rename
  SetActiveWindow(f.hwnd());
  repaint();
  f.tabBar().beginRename(f.hwnd(), 1, titles()[1]);
  ASSERT_TRUE(f.tabBar().renaming());
  repaint();
  UpdateWindow(f.tabBar().editorWindow());
  ASSERT_TRUE(f.tabBar().renaming());
  POINT tl{0, 0};
  ClientToScreen(f.hwnd(), &tl);
  const RECT strip = f.tabBar().stripRect();
  const std::string path = uit::OutputPath("main_frame_rename_actual.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{tl.x + strip.left, tl.y, tl.x + strip.left + 300, tl.y + strip.bottom}));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  expectMatchesReference(*shot, "main_frame_rename_editor", 40, 60);
  std::filesystem::remove(path);
}

// A pane's group menu is the program's popup menu with a swatch of each group's colour; a choice
// sets the pane's group.
TEST_F(MainFrame, APanesGroupMenuShowsTheGroupColours) {
  makeFrame();
  RecordingPane* pane = dockedPane(40, 3301);
  ASSERT_NE(pane, nullptr);
  showLinkGroupMenu(pane->hwnd(), false, false, nullptr);
  const ::ui::controls::CPopupMenuWnd* menu = ::ui::controls::CPopupMenuWnd::currentMenu;
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 10u) << "group 0, a separator, groups 1 to 8";
  EXPECT_TRUE(menu->items[1].isSeparator());
  for (int g = 0; g < kLinkGroupCount; ++g) {
    const auto& item = menu->items[static_cast<size_t>(g == 0 ? 0 : g + 1)];
    EXPECT_EQ(item.id, static_cast<int32_t>(linkGroupCommand(g))) << g;
    EXPECT_TRUE(item.showColor) << g;
    EXPECT_EQ(item.color, linkGroupColors[g]) << g;
  }
  ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(1033));  // "第三组"
  EXPECT_TRUE(uit::PumpUntil([&] { return pane->linkGroup() == 3; }));
}

// A frame that notes its guard whenever it hears WM_ENABLE.
class EnableWatchingFrame : public CMainFrame {
 public:
  std::vector<int> guardAtEnable;
  LRESULT windowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_ENABLE) guardAtEnable.push_back(enableSuppressDepth);
    return CMainFrame::windowProc(m, w, l);
  }
};

// A pane's modal operation disables and enables the main frame inside the frame's guard, so that the
// frame does not take the WM_ENABLE for its own; the guard is down again afterwards.
TEST_F(MainFrame, APanesModalOperationKeepsTheFrameOutOfItsEnableHandling) {
  auto frame = std::make_unique<EnableWatchingFrame>();
  frame->setRootDir(root_.generic_string());
  ASSERT_TRUE(frame->createFrame(RECT{0, 0, 1000, 600}, false, [] {}));
  RecordingPane* pane = dockedPane(40, 3302);
  ASSERT_NE(pane, nullptr);
  pane->beginModal(frame->hwnd());
  EXPECT_FALSE(IsWindowEnabled(frame->hwnd()));
  pane->endModal();
  EXPECT_TRUE(IsWindowEnabled(frame->hwnd()));
  EXPECT_EQ(frame->guardAtEnable, (std::vector<int>{1, 1})) << "both changes heard inside the guard";
  EXPECT_EQ(frame->enableSuppressDepth, 0);
  DestroyWindow(frame->hwnd());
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

// Clicks the item of that command in the popup menu open now; false when no such item is shown.
bool chooseInOpenMenu(int id) {
  if (!popup_menu_test::clickOpenMenuItem(id)) return false;
  uit::PumpFor(2);
  return true;
}

TEST_F(MainFrame, TheTabMenuClonesAndTheLimitHolds) {
  CMainFrame& f = makeFrame();
  uit::Click(2, screen(centre(tab(0).tab)));
  const ::ui::controls::CPopupMenuWnd* menu = ::ui::controls::CPopupMenuWnd::currentMenu;
  ASSERT_NE(menu, nullptr) << "the tab's menu is the themed popup menu";
  ASSERT_GE(menu->items.size(), 3u);
  EXPECT_EQ(platform::os::gbkToUtf8(menu->items[0].text), "重命名");
  EXPECT_TRUE(menu->items[2].disabled);  // "关闭" with a single workspace
  ASSERT_TRUE(chooseInOpenMenu(2));      // "克隆"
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

TEST_F(MainFrame, MenuCommandsOpenRegisteredPanesAndUnbuiltOnesSaySo) {
  CMainFrame& f = makeFrame();
  UINT choice = 10892;  // "信息量监控", type 57
  uit::Click(1, screen(centre(f.captionBar().find(kSystemMenuItem)->rect)));
  ASSERT_NE(::ui::controls::CPopupMenuWnd::currentMenu, nullptr) << "the system menu is the self-drawn popup menu";
  EXPECT_EQ(::ui::controls::CPopupMenuWnd::currentMenu->tag, kSystemMenuItem);
  {
    // The groups stand in columns side by side: each group's title lies right of the one before.
    const ::ui::controls::CPopupMenuWnd& menu = *::ui::controls::CPopupMenuWnd::currentMenu;
    UpdateWindow(menu.hwnd());
    std::vector<RECT> titles;
    int breaks = 0;
    for (size_t i = 0; i < menu.items.size(); ++i) {
      breaks += menu.items[i].columnBreak;
      if (menu.items[i].id == 0 && menu.items[i].disabled) titles.push_back(menu.itemRect(static_cast<int>(i)));
    }
    EXPECT_EQ(breaks, 3) << "a break after each of the three groups";
    ASSERT_EQ(titles.size(), 3u);
    for (size_t g = 1; g < titles.size(); ++g) {
      EXPECT_GE(titles[g].left, titles[g - 1].right) << g;
      EXPECT_EQ(titles[g].top, titles[0].top) << g;
    }
    RECT window{};
    GetWindowRect(menu.hwnd(), &window);
    EXPECT_LE(window.right - window.left, titles.back().right + 2) << "no room beyond the last column";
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
  f.showWorkspaceTabMenu(1, centre(tab(1).tab));
  ASSERT_TRUE(chooseInOpenMenu(6));  // "浮出为独立窗口"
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
  f.showWorkspaceTabMenu(2, POINT{10, 10});
  ASSERT_TRUE(chooseInOpenMenu(7));  // "收回主窗口"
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

// Floating, docking back and closing a workspace take its panes down through the docking framework's
// tear-down: each pane drops its subscriptions before its window goes.
TEST_F(MainFrame, WorkspaceMovesAndClosesTearTheirPanesDown) {
  CMainFrame& f = makeFrame();
  ASSERT_NE(dockedPane(40, 3201), nullptr);
  f.addWorkspace();
  ASSERT_NE(dockedPane(40, 3202), nullptr);
  auto& list = QKWorkspaceList::instance();
  QKWorkspace* second = list.workspaces()[1].get();
  const std::string key = second->key;
  std::vector<int>& dropped = RecordingPane::unsubscribedIds();
  const struct {
    const char* what;
    std::function<void()> act;
  } steps[] = {
      {"float", [&] { f.floatWorkspace(1, nullptr); }},
      {"dock back", [&] { f.dockWorkspace(list.findByKey(key), -1); }},
      {"close", [&] { f.closeWorkspace(key); }},
  };
  for (const auto& step : steps) {
    dropped.clear();
    step.act();
    // The moved workspace's panes (its default layout's and the one added), not the other's.
    EXPECT_NE(std::find(dropped.begin(), dropped.end(), 3202), dropped.end()) << step.what;
    EXPECT_EQ(std::find(dropped.begin(), dropped.end(), 3201), dropped.end()) << step.what;
  }
  EXPECT_EQ(list.findByKey(key), nullptr);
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
  answering.confirm = [&](HWND, const std::u16string& title, const std::u16string& text, bool,
                          std::function<void()> onConfirmed) {
    questions.push_back(title + u"|" + text.substr(0, 4));
    const bool yes = answers.front();
    answers.erase(answers.begin());
    if (yes) onConfirmed();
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

// The tab's right-click menu and the "»" list are the themed popup menu, opened under the tab (the
// button), drawn at the frame's scale: on the 96-DPI screen and on the 144-DPI one.
class MainFrameTabMenus : public FrameTest {
 protected:
  // As the program has it: windows are drawn at the scale of their monitor.
  void SetUp() override {
    FrameTest::SetUp();
    notices_ = noticeServices();
    installWindowSystemBindings([this] { return frame_ ? frame_->hwnd() : nullptr; });
    initSystemUiScale();
  }
  void TearDown() override {
    FrameTest::TearDown();
    // The notices' way to the main window reaches for this fixture: the one before it is put back.
    installNoticeServices(notices_);
    installUiScaleWindowSystem({});
  }
  NoticeServices notices_;
  void check(RECT at, const char* tabPicture, const char* listPicture, unsigned dpi) {
    using ::ui::controls::CPopupMenuWnd;
    CMainFrame& f = makeFrame({}, at);
    ASSERT_EQ(GetDpiForWindow(f.hwnd()), dpi);
    {
      const UiScaleScope scope(f.hwnd());
      EXPECT_FLOAT_EQ(currentUiScale(), static_cast<float>(dpi) / 96.0f) << "the frame's scale";
    }
    f.addWorkspace();
    f.addWorkspace();
    repaint();
    const RECT t = tab(1).tab;
    uit::Click(2, screen(centre(t)));
    CPopupMenuWnd* menu = CPopupMenuWnd::currentMenu;
    ASSERT_NE(menu, nullptr) << "the themed popup menu, not the system's";
    RECT r{};
    GetWindowRect(menu->hwnd(), &r);
    const POINT under = screen(POINT{t.left, t.bottom});
    EXPECT_EQ(r.left, under.x) << "anchored at the tab";
    EXPECT_EQ(r.top, under.y) << "right under it";
    EXPECT_EQ(GetDpiForWindow(menu->hwnd()), dpi) << "on the frame's screen";
    UpdateWindow(menu->hwnd());
    expectMatchesReference(kept_picture::keptClientPicture(menu->hwnd()), tabPicture, 40, 100);
    ASSERT_TRUE(chooseInOpenMenu(4));  // "左移"
    EXPECT_EQ(titles(), (std::vector<std::u16string>{u"工作区2", u"工作区1", u"工作区3"}));

    // Enough workspaces that the strip shows the "»" list; it opens under that button and switches.
    while (titles().size() < 16) f.addWorkspace();
    f.selectWorkspace(0);
    repaint();
    const RECT list = f.tabBar().listButtonRect();
    ASSERT_FALSE(IsRectEmpty(list));
    uit::Click(1, screen(centre(list)));
    menu = CPopupMenuWnd::currentMenu;
    ASSERT_NE(menu, nullptr);
    GetWindowRect(menu->hwnd(), &r);
    const POINT below = screen(POINT{list.left, list.bottom});
    EXPECT_EQ(r.left, below.x);
    EXPECT_EQ(r.top, below.y);
    ASSERT_EQ(menu->items.size(), 16u);
    EXPECT_TRUE(menu->items[0].ticked) << "the current workspace is ticked";
    UpdateWindow(menu->hwnd());
    expectMatchesReference(kept_picture::keptClientPicture(menu->hwnd()), listPicture, 40, 200);
    ASSERT_TRUE(chooseInOpenMenu(100 + 15));
    EXPECT_EQ(currentIndex(), 15);
  }
};

TEST_F(MainFrameTabMenus, TraderReadsTheTabMenusThemedUnderTheTabAtScale100) {
  check(RECT{0, 0, 1000, 600}, "workspace_tab_menu", "workspace_list_menu", 96);
}

TEST_F(MainFrameTabMenus, TraderReadsTheTabMenusThemedUnderTheTabAtScale150) {
  check(RECT{1400, 100, 2400, 700}, "workspace_tab_menu_150", "workspace_list_menu_150", 144);
}

}  // namespace kestrune_frame_test

// The status row shows a notice's first 60 bytes, and never half of a two-byte character.
TEST(StatusNoticeLine, ShowsTheFirstSixtyBytesOfTheNoticeInWholeCharacters) {
  struct Case {
    std::u16string text;
    std::u16string shown;
  };
  const Case cases[] = {
      {u"新增策略 rb2702", u"新增策略 rb2702"},
      // 59 bytes up to 结; 算 would take bytes 60 and 61.
      {u"模拟回测交易日 20261221 已结算, 进入交易日 20261222: 上次结算准备金 998978.00",
       u"模拟回测交易日 20261221 已结算, 进入交易日 20261222: 上次结"},
      {std::u16string(70, u'x'), std::u16string(60, u'x')},
      {u"x" + std::u16string(40, u'中'), u"x" + std::u16string(29, u'中')},
  };
  for (const Case& c : cases) {
    tillerbay::UiNotice notice;
    notice.level = 1;
    const std::string gbk = platform::os::utf16ToGbk(c.text);
    std::memcpy(notice.text, gbk.data(), gbk.size());
    const std::string line = platform::os::gbkToUtf8(tillerbay::statusNoticeLine(notice));
    const std::string shown = platform::os::gbkToUtf8(platform::os::utf16ToGbk(c.shown));
    ASSERT_GE(line.size(), shown.size());
    EXPECT_EQ(line.substr(line.size() - shown.size()), shown) << line;
    EXPECT_NE(line.find(" 信息: "), std::string::npos) << line;
    EXPECT_EQ(line.find("\xEF\xBF\xBD"), std::string::npos) << line;  // no replacement character
  }
}
