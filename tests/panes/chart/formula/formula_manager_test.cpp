// The formula manager pane without a back end: its tabs (NEW0, NEW3 after two opened formulas, the
// close rules, a modified tab asking first, the strip's arrows), the editors' clipboard keys, the
// restored state, the list failure shown in the tree, and its picture at two UI scales.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "docking_fixture.h"
#include "gfx_test_support.h"
#include "panes/chart/formula/formula_manager_pane.h"
#include "platform/os/code_page.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"
#include "platform/ui/tree_view.h"
#include "scale_at_dpi.h"
#include "ui/controls/popups/confirm_wnd.h"

namespace {

using namespace kestrune_docking_test;
using namespace panes::chart_formula;
using kestrune_ui_test::resetScale;
using kestrune_ui_test::scaleAtDpi;
using platform::os::utf8ToGbk;

// Builds one list entry with an empty parameter list and the primary flag set. The texts reach the
// formula unconverted, and formulas hold GBK, so the names here stay ASCII, which reads the same
// in both encodings.
std::unique_ptr<ZRFormula> formula(const char* name, const char* content, int type, int system) {
  auto f = std::make_unique<ZRFormula>(name, content, "[]");
  f->indicator_type = type;
  f->is_primary = 1;
  f->is_system = system;
  return f;
}

// The pane runs on its own list: open() creates and floats it, fill() replaces the list a back end
// would supply, and the tests then drive it through its methods, injected input or window
// messages. Positions in `formulas` are the handles that openFormulaTab and selectedFormulaIndex
// use, so the order in which fill() adds entries matters to the tests.
class FormulaManagerTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    // The pane type has to be known before open() asks for a pane of that type.
    registerFormulaManagerPaneType();
    // The running test's name becomes part of the workspace name, so each test gets a workspace of
    // its own.
    setUpWorkspace(("fm_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str(),
                   31800);
  }
  // Floating right of the workspace's window, so that clicks reach it.
  CDockingIndicatorManagerWnd* open(int width = 640, int height = 480, int left = 620) {
    // The cast is unchecked: it holds because SetUp registered this type. A null pane stays null
    // through it and is caught below.
    auto* p = static_cast<CDockingIndicatorManagerWnd*>(pane(u"F", 5501, kFormulaManagerPaneType));
    if (p == nullptr) return nullptr;
    // With the defaults the rectangle runs from 620 to 1260 across and from 60 to 540 down.
    floatPane(p, RECT{left, 60, left + width, 60 + height}, true);
    PumpFor(5);
    return p;
  }
  // The list as the back end would give it: MA and KDJ system indicators, a user trading formula.
  static void fill(CDockingIndicatorManagerWnd* p) {
    // The new order fixes the indices the tests use: 0 is KDJ, 1 is MA, 2 is T1.
    p->formulas.clear();
    p->formulas.push_back(formula("KDJ", "K:SMA(C,9,1);", 1, 1));
    p->formulas.push_back(formula("MA", "MA5:MA(C,5);", 1, 1));
    p->formulas.push_back(formula("T1", "ENTERLONG:C>O;", 2, 0));
    // Opening without a back end has left a failure text here, which would no longer fit a filled
    // list.
    p->listFailure.clear();
    // Comes last, because the tree is built from the list as it stands at this moment.
    p->rebuildFormulaTree();
  }
  static std::vector<std::u16string> titles(CDockingIndicatorManagerWnd* p) {
    std::vector<std::u16string> out;
    for (const auto& t : p->tabs) out.push_back(t->title);
    return out;
  }
  static HWND deleteButtonOf(CDockingIndicatorManagerWnd* p) { return p->deleteButton.hwnd(); }
  // Clicks the button and gives back the popup it opened as "title|text" (UTF-8, closed again), or
  // empty when it opened none.
  static std::string clickAndReadTold(HWND button) {
    // Screen coordinates, as the click is injected as real mouse input and not sent to the button.
    RECT r;
    GetWindowRect(button, &r);
    uit::Click(1, centre(r));
    // The popup is recognised as the active window. Any other active window, or none, fails the
    // cast and gives the empty result.
    auto* told = dynamic_cast<ui::controls::CPopupConfirmWnd*>(Window::fromHandle(GetActiveWindow()));
    if (told == nullptr) return {};
    // Both texts are copied before the window is destroyed, as the popup must not be touched after
    // that.
    const std::string said = platform::os::gbkToUtf8(told->titleTextCopy) + "|" + platform::os::gbkToUtf8(told->text);
    DestroyWindow(told->hwnd());
    PumpFor(1);
    return said;
  }
  static POINT screenOf(CDockingIndicatorManagerWnd* p, const RECT& r) {
    POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(p->hwnd(), &c);
    return c;
  }
};

// Follows one set of tabs through opening, numbering and closing; each step starts from the tabs
// the one before it left.
TEST_F(FormulaManagerTest, FormulaManagerNumbersNewTabsAndClosesByItsRules) {
  CDockingIndicatorManagerWnd* p = open();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->saveInLayout());
  EXPECT_EQ(titles(p), std::vector<std::u16string>{u"NEW0"});
  EXPECT_FALSE(p->listFailure.empty()) << "without a back end the tree names the failure";
  fill(p);
  // With NEW0 at index 0, KDJ becomes tab 1 and MA tab 2. Asking for KDJ again therefore has to
  // lead back to tab 1.
  p->openFormulaTab(0);
  p->openFormulaTab(1);
  p->openFormulaTab(0);  // already open: made current, not opened twice
  EXPECT_EQ(p->currentTab, 1);
  p->newFormulaTab();
  // The numbers fit the count of tabs already open: none gave NEW0, three give NEW3.
  EXPECT_EQ(titles(p), (std::vector<std::u16string>{u"NEW0", u"KDJ", u"MA", u"NEW3"}));
  EXPECT_EQ(p->currentTab, 3);

  p->closeTab(3);  // the current tab: the one before it becomes current
  EXPECT_EQ(p->currentTab, 2);
  p->activateTab(0);
  p->closeTab(0);  // the first while current: the new first
  EXPECT_EQ(p->currentTab, 0);
  EXPECT_EQ(titles(p), (std::vector<std::u16string>{u"KDJ", u"MA"}));
  // Both editors keep their windows; switching tabs only shows one and hides the other.
  EXPECT_TRUE(IsWindowVisible(p->tabs[0]->editor->hwnd()));
  EXPECT_FALSE(IsWindowVisible(p->tabs[1]->editor->hwnd())) << "only the current tab's editor shows";

  // A modified tab asks first; cancelling keeps it.
  SetWindowTextW(p->tabs[0]->editor->hwnd(), u"K:SMA(C,5,1);");
  // Without a detected change the close request would have nothing to ask, and the loop below
  // would find no popup.
  ASSERT_TRUE(p->isTabModified(*p->tabs[0]));
  // No comes first, since Yes removes the very tab that the other round still needs.
  for (const int answer : {ui::controls::ConfirmNo, ui::controls::ConfirmYes}) {
    // Returns while the question is still open; the closing happens later, when the answer button
    // is clicked.
    p->requestCloseTab(0);
    auto* ask = dynamic_cast<ui::controls::CPopupConfirmWnd*>(Window::fromHandle(GetActiveWindow()));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->titleTextCopy, utf8ToGbk("关闭确认"));
    EXPECT_EQ(p->tabs.size(), 2u) << "nothing closes before the answer";
    // The button is found by its GBK caption, not by position, and entries without a window are
    // passed over.
    HWND button = nullptr;
    for (auto& b : ask->roundButtons)
      if (b.hwnd() != nullptr && std::string(b.caption) == utf8ToGbk(answer == ui::controls::ConfirmYes ? "是" : "否"))
        button = b.hwnd();
    ASSERT_NE(button, nullptr);
    RECT r;
    GetWindowRect(button, &r);
    uit::Click(1, centre(r));  // the popup is gone afterwards
    // The answer is handled through the message queue, so the test pumps until the popup has gone.
    // `ask` must not be used from here on.
    ASSERT_TRUE(uit::PumpUntil([] { return dynamic_cast<ui::controls::CPopupConfirmWnd*>(
                                               Window::fromHandle(GetActiveWindow())) == nullptr; }));
    EXPECT_EQ(p->tabs.size(), answer == ui::controls::ConfirmYes ? 1u : 2u) << answer;
  }
  // After the Yes only the unmodified MA tab is left. Closing it leaves no current tab, which is
  // index -1, and empties the parameter table.
  p->closeTab(0);  // unchanged: closes at once
  EXPECT_EQ(p->currentTab, -1);
  EXPECT_TRUE(p->paramTable.rows.empty());
  p->destroyWindow();
}

// canClose() cannot wait for an answer: it refuses, opens the question, and the Yes then closes
// the pane by itself.
TEST_F(FormulaManagerTest, FormulaManagerClosedWithAModifiedTabAsksFirst) {
  CDockingIndicatorManagerWnd* p = open();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->mayClose()) << "nothing changed: closes at once";
  SetWindowTextW(p->tabs[0]->editor->hwnd(), u"X:C;");
  EXPECT_FALSE(p->canClose()) << "a modified tab: the pane asks first";
  auto* ask = dynamic_cast<ui::controls::CPopupConfirmWnd*>(Window::fromHandle(GetActiveWindow()));
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->titleTextCopy, utf8ToGbk("关闭确认"));
  HWND yes = nullptr;
  for (auto& b : ask->roundButtons)
    if (b.hwnd() != nullptr && std::string(b.caption) == utf8ToGbk("是")) yes = b.hwnd();
  ASSERT_NE(yes, nullptr);
  // Copied before the click, because the pane is gone after the Yes and `p` must not be read. The
  // lookup by id tests for that without touching the pane, and for the same reason this test does
  // not end with destroyWindow().
  const uint64_t id = p->instanceId();
  RECT r;
  GetWindowRect(yes, &r);
  uit::Click(1, centre(r));
  EXPECT_TRUE(uit::PumpUntil([id] { return findPaneByInstanceId(id) == nullptr; })) << "closed on the yes";
}

TEST_F(FormulaManagerTest, FormulaManagerArrowsScrollSixtyPixelsWithinTheTabs) {
  CDockingIndicatorManagerWnd* p = open();
  ASSERT_NE(p, nullptr);
  // Eleven new tabs beside the first NEW0 make twelve.
  for (int i = 0; i < 11; ++i) p->newFormulaTab();
  UpdateWindow(p->hwnd());
  const FormulaTabStrip& s = p->tabStrip();
  ASSERT_FALSE(IsRectEmpty(s.scrollRight)) << "twelve tabs overflow the strip";
  // The furthest scroll is the full width of the titles plus the new-tab button, less the visible
  // width. For example, titles 900 wide, a button of 20 and an area of 500 would give 420. Taking
  // differences of edges cancels the current scroll offset.
  const int most = s.titles.back().right + (s.newTab.right - s.newTab.left) - s.titles.front().left -
                   (s.tabArea.right - s.tabArea.left);
  EXPECT_EQ(s.titles.back().right, s.tabArea.right) << "the new tab was scrolled into view";
  // This must be at least one step, or the stop at zero would spoil the exact difference checked
  // after the first click.
  const int shown = p->tabScroll;
  // The handler is called directly with a client point inside the arrow, so no real mouse is
  // involved.
  p->onLButtonDown(POINT{(s.scrollLeft.left + s.scrollLeft.right) / 2, s.scrollLeft.top + 4});
  EXPECT_EQ(p->tabScroll, shown - kTabScrollStep);
  // Forty steps of 60 pixels make 2,400, meant to overrun the range so that the stop is what gets
  // tested.
  for (int i = 0; i < 40; ++i) p->onLButtonDown(POINT{(s.scrollLeft.left + s.scrollLeft.right) / 2, s.scrollLeft.top + 4});
  EXPECT_EQ(p->tabScroll, 0) << "never before the first tab";
  for (int i = 0; i < 40; ++i) p->onLButtonDown(POINT{(s.scrollRight.left + s.scrollRight.right) / 2, s.scrollRight.top + 4});
  EXPECT_EQ(p->tabScroll, most) << "never beyond the last";
  p->destroyWindow();
}

TEST_F(FormulaManagerTest, FormulaManagerClipboardKeysReachTheEditorsAndTheNameEdit) {
  CDockingIndicatorManagerWnd* p = open();
  ASSERT_NE(p, nullptr);
  // The reference stays good because no tab is closed in this test.
  FormulaEditorTab& t = *p->tabs[0];
  SetWindowTextW(t.editor->hwnd(), u"MA5:MA(C,5);\nX:C;");
  // Injected keys go to the focused window of the active top-level window, so the root is
  // activated before the editor takes focus.
  SetActiveWindow(GetAncestor(p->hwnd(), GA_ROOT));
  SetFocus(t.editor->hwnd());
  uit::KeyPress('A', uit::Ctrl);
  // Lines count from 0: the anchor stays on the first line and the caret ends on the second.
  EXPECT_EQ(t.editor->selection().caret.line, 1);
  EXPECT_EQ(t.editor->anchor().line, 0) << "Ctrl+A selects the whole text";
  uit::KeyPress('C', uit::Ctrl);
  // The editor's single line feed is widened to the carriage return and line feed that Windows
  // clipboard text uses.
  EXPECT_EQ(GetClipboardText(CF_UNICODETEXT).value_or(u""), u"MA5:MA(C,5);\r\nX:C;");
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The clipboard must be emptied before new data is set, and closed again before the editor can
  // open it for the paste.
  EmptyClipboard();
  SetClipboardText(u"A\r\nB\rC");
  CloseClipboard();
  uit::KeyPress('V', uit::Ctrl);
  // The text from Ctrl+A is still selected, so the paste replaces all of it. Both the pair after A
  // and the lone carriage return after B become one line feed.
  EXPECT_EQ(t.editor->document().getText(), u"A\nB\nC") << "the selection replaced, line breaks made one";

  SetWindowTextW(t.nameEdit->hwnd(), u"NAME");
  // A key message carries no modifier state, which is why Ctrl is physically pressed below before
  // the message is handed over.
  MSG selectAll{t.nameEdit->hwnd(), WM_KEYDOWN, 'A', 0, 0, {}};
  SetFocus(t.nameEdit->hwnd());
  uit::KeyDown(VK_CONTROL);
  // False passes the message on to the control; true means that the pane has dealt with it.
  EXPECT_FALSE(p->preTranslateMessage(selectAll)) << "Ctrl+A is left to the edit control";
  MSG copy{t.nameEdit->hwnd(), WM_KEYDOWN, 'C', 0, 0, {}};
  // Selects everything by message, since the Ctrl+A above was only offered to the pane and never
  // reached the edit.
  SendMessage(t.nameEdit->hwnd(), EM_SETSEL, 0, -1);
  EXPECT_TRUE(p->preTranslateMessage(copy));
  // Released here, or Ctrl would count as held for whatever input follows.
  uit::KeyUp(VK_CONTROL);
  EXPECT_EQ(GetClipboardText(CF_UNICODETEXT).value_or(u""), u"NAME");
  p->destroyWindow();
}

TEST_F(FormulaManagerTest, FormulaManagerRestoresItsSelectionAndGroupsAndIgnoresBadState) {
  CDockingIndicatorManagerWnd* p = open();
  ASSERT_NE(p, nullptr);
  fill(p);
  Json::Value state;
  // A reference into `state`, so the change of name further down alters `state` itself.
  Json::Value& manager = state["formulaManager"];
  manager["selected"]["name"] = "MA";
  manager["selected"]["type"] = 1;
  manager["selected"]["system"] = 1;
  // One flag per tree group, in a fixed order. The checks below show that the first belongs to the
  // system root and the second, the false one, to the system indicator group.
  for (bool b : {true, false, true, true, true, true}) manager["expanded"].append(b);
  const auto expanded = [p](HTREEITEM n) {
    // The returned state can hold other bits as well, so the expanded bit is masked out before the
    // test.
    return (SendMessage(p->formulaTree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(n), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  };

  // A deep copy, so spoiling it leaves the good state intact for the later load.
  Json::Value bad = state;
  bad["formulaManager"]["selected"]["name"] = std::string(257, 'M');
  // Without the flags the bad load has no groups to restore, so the expansion checked later comes
  // from the good state alone.
  bad["formulaManager"].removeMember("expanded");
  p->loadState(bad);
  EXPECT_EQ(p->tabs.size(), 1u) << "a 257-byte name is ignored";
  // A refused selection is dropped, unlike a well-formed name that is merely not listed yet, which
  // is kept waiting.
  EXPECT_TRUE(p->pendingSelection.empty());
  bad = state;
  // JsonCpp does not convert a string to an integer, so the kind of value has to be checked before
  // it is read.
  bad["formulaManager"]["selected"]["type"] = "1";
  bad["formulaManager"].removeMember("expanded");
  p->loadState(bad);
  EXPECT_EQ(p->tabs.size(), 1u) << "a type that is a string is ignored";

  // MA is already in the list from fill(), so its tab opens during the load.
  p->loadState(state);
  EXPECT_EQ(titles(p), (std::vector<std::u16string>{u"NEW0", u"MA"})) << "MA reopened beside the first tab";
  EXPECT_TRUE(expanded(p->systemRoot));
  EXPECT_FALSE(expanded(p->systemIndicatorNode)) << "the system indicator group collapsed";
  EXPECT_TRUE(expanded(p->userTradingNode));

  Json::Value saved;
  // The round trip: what was loaded comes back out, with the collapsed group still at position 1.
  p->saveState(saved);
  EXPECT_EQ(saved["formulaManager"]["selected"]["name"].asString(), "MA");
  EXPECT_EQ(saved["formulaManager"]["expanded"][1].asBool(), false);

  // A selection not in the list waits for a later list.
  manager["selected"]["name"] = "LATER";
  p->loadState(state);
  EXPECT_EQ(p->pendingSelection["name"].asString(), "LATER");
  // The order is list, tree, then pending selection, as the name can only be found once its
  // formula is listed.
  p->formulas.push_back(formula("LATER", "X:C;", 1, 1));
  p->rebuildFormulaTree();
  p->applyPendingSelection();
  EXPECT_EQ(p->tabs.back()->title, u"LATER");
  // Cleared once applied, so a later list does not open the formula again.
  EXPECT_TRUE(p->pendingSelection.empty());
  p->destroyWindow();
}

TEST_F(FormulaManagerTest, FormulaManagerOpensTheSelectedFormulaOnce) {
  CDockingIndicatorManagerWnd* p = open();
  ASSERT_NE(p, nullptr);
  fill(p);
  UpdateWindow(p->hwnd());
  uit::PumpFor(10);
  // The first child of the system indicator group is KDJ, which is index 0 of the list.
  HTREEITEM item = reinterpret_cast<HTREEITEM>(
      SendMessage(p->formulaTree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(p->systemIndicatorNode)));
  ASSERT_NE(item, nullptr);
  // The tree reports the new selection (as it does for a click).
  SendMessage(p->formulaTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(titles(p), (std::vector<std::u16string>{u"NEW0", u"KDJ"}));
  EXPECT_EQ(p->selectedFormulaIndex(), 0);
  p->activateTab(0);
  // The selection is cleared first, because choosing the item that is already selected sends no
  // change notice and the pane would hear nothing.
  SendMessage(p->formulaTree, TVM_SELECTITEM, TVGN_CARET, 0);
  SendMessage(p->formulaTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(p->tabs.size(), 2u) << "an open formula is made current, not opened again";
  EXPECT_EQ(p->currentTab, 1);
  p->destroyWindow();
}

TEST_F(FormulaManagerTest, FormulaManagerDeleteWithoutAListedFormulaSaysWhy) {
  CDockingIndicatorManagerWnd* p = open();
  ASSERT_NE(p, nullptr);
  fill(p);
  UpdateWindow(p->hwnd());
  uit::PumpFor(10);
  // Nothing chosen in the tree, then a group node (no formula of its own): the button says what to do.
  for (HTREEITEM chosen : {static_cast<HTREEITEM>(nullptr), p->userIndicatorNode}) {
    // Selecting null clears the tree's selection. Both rounds must leave index -1, or the button
    // would ask about deleting a real formula.
    SendMessage(p->formulaTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(chosen));
    ASSERT_EQ(p->selectedFormulaIndex(), -1);
    // Reading the message also closes its popup, so the second round starts without one in front.
    EXPECT_EQ(clickAndReadTold(deleteButtonOf(p)), "提示|请先在左侧列表中点选要删除的公式")
        << "the delete button never does nothing in silence";
  }
  EXPECT_EQ(p->formulas.size(), 3u) << "nothing deleted";
  p->destroyWindow();
}

// The tabs are closed from the last to the first until no current tab is left, yet the save button
// still has to answer the click.
TEST_F(FormulaManagerTest, TraderRoomsSaveWithNoFormulaOpenSaysHowToGetOne) {
  CDockingIndicatorManagerWnd* p = open();
  ASSERT_NE(p, nullptr);
  fill(p);
  while (!p->tabs.empty()) p->closeTab(static_cast<int>(p->tabs.size()) - 1);
  UpdateWindow(p->hwnd());
  uit::PumpFor(10);
  // An empty string here would mean that no popup opened at all.
  EXPECT_EQ(clickAndReadTold(p->saveButton.hwnd()), "提示|没有打开的公式: 点标签栏的 + 新建, 或在左侧列表中双击一个公式打开")
      << "the save button never does nothing in silence";
  EXPECT_EQ(p->formulas.size(), 3u) << "nothing stored";
  p->destroyWindow();
}

TEST_F(FormulaManagerTest, FormulaManagerMatchesItsReferencesAtBothScales) {
  const struct {
    const char* name;
    uint32_t dpi;
  } shots[] = {{"formula_manager_100", 96}, {"formula_manager_150", 144}};
  for (const auto& s : shots) {
    // Set before the pane is created, so that it is built and laid out at this scale.
    scaleAtDpi(s.dpi);
    // At 144 DPI this gives 720 * 144 / 96 = 1080 by 720 pixels.
    const int w = static_cast<int>(720 * s.dpi / 96), h = static_cast<int>(480 * s.dpi / 96);
    CDockingIndicatorManagerWnd* p = open(w, h, 100);
    ASSERT_NE(p, nullptr);
    fill(p);
    p->openFormulaTab(1);
    // Gives the parameter table a row, so the picture shows more than its header.
    p->paramTable.addParam();
    // Keeps the pointer clear of the pane, whose larger rectangle ends at 1180 across and 780
    // down, so no hover state gets into the picture.
    SetCursorPos(1270, 790);
    // With no focused window there is no blinking caret to make two pictures differ.
    SetFocus(nullptr);
    PumpFor(20);
    RECT frame;
    GetWindowRect(GetAncestor(p->hwnd(), GA_ROOT), &frame);
    const std::string path = uit::OutputPath(std::string(s.name) + "_actual.png");
    // The result is only checked after the pane is destroyed and the scale reset: a failed ASSERT
    // leaves the test at once and would carry the scale into the next one.
    const bool saved = SaveDesktopPng(path.c_str(), frame);
    p->destroyWindow();
    PumpFor(5);
    resetScale();
    ASSERT_TRUE(saved);
    auto shot = platform::gfx::Image::loadPng(path);
    ASSERT_TRUE(shot.has_value());
    // The picture is already in memory, so the comparison does not need the file.
    std::filesystem::remove(path);
    expectMatchesReference(*shot, s.name, 40, 600);
  }
}

}  // namespace
