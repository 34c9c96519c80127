// The formula manager against the real back end on the paper CTP, in one process: the signed-in
// user's stored formulas fill the tree; a lower-case indicator is stored formatted, the tree reloads
// and a chart pane hears its name; a new tab named like a stored formula and a change made by a
// second client are refused as conflicts; a trading formula without EXITSHORT is refused with the
// parser's text; oversize names and ";" in names; and with the back end gone the reads fail by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kestrune_app.h"
#include "backend/favorite_commands.h"
#include "docking_fixture.h"
#include "loopback_proxy.h"
#include "panes/chart/formula/formula_manager_pane.h"
#include "platform/os/code_page.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/tree_view.h"
#include "proxy_test_support.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/client_proxy.h"
#include "transport/transport_factory.h"
#include "ui/controls/popups/confirm_wnd.h"

namespace {

using namespace kestrune_docking_test;
using namespace panes::chart_formula;
using platform::os::utf8ToGbk;

constexpr const char* kSaveUser = "fm_e2e_user";

// A chart pane that records the formulas it is told of.
class FormulaChartPane : public CDockingWndZRBase {
 public:
  std::vector<std::string> changed;
  LRESULT windowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == kFormulaChangedNotice) changed.emplace_back(reinterpret_cast<const char*>(l));
    return CDockingWndZRBase::windowProc(m, w, l);
  }
};

// The message box in front, if one shows.
ui::controls::CPopupConfirmWnd* frontPopup() {
  if (auto* w = dynamic_cast<ui::controls::CPopupConfirmWnd*>(Window::fromHandle(GetActiveWindow()))) return w;
  return dynamic_cast<ui::controls::CPopupConfirmWnd*>(Window::fromHandle(GetTopWindow(nullptr)));
}

// The front popup's title and text (UTF-8), closed; empty when none shows.
std::string takePopup() {
  auto* w = frontPopup();
  if (w == nullptr) return {};
  const std::string seen = platform::os::gbkToUtf8(w->titleTextCopy) + "|" + platform::os::gbkToUtf8(w->text);
  DestroyWindow(w->hwnd());
  PumpFor(1);
  return seen;
}

// Presses the front popup's button of that caption (UTF-8) and waits for the popup to go.
bool answerPopup(const char* caption) {
  auto* w = frontPopup();
  if (w == nullptr) return false;
  for (auto& b : w->roundButtons)
    if (b.hwnd() != nullptr && std::string(b.caption) == utf8ToGbk(caption)) {
      RECT r;
      GetWindowRect(b.hwnd(), &r);
      const HWND h = w->hwnd();
      uit::Click(1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});  // the popup may be gone now
      return uit::PumpUntil([h] { return !IsWindow(h); });
    }
  return false;
}

int indexOf(CDockingIndicatorManagerWnd* p, const char* name) {
  for (size_t i = 0; i < p->formulas.size(); ++i)
    if (p->formulas[i]->name == name) return static_cast<int>(i);
  return -1;
}

// Selects the tree item of a listed formula.
void selectInTree(CDockingIndicatorManagerWnd* p, int index) {
  for (HTREEITEM group : {p->systemIndicatorNode, p->systemTradingNode, p->userIndicatorNode, p->userTradingNode})
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessage(p->formulaTree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(group)));
         item != nullptr;
         item = reinterpret_cast<HTREEITEM>(SendMessage(p->formulaTree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      TVITEMW it;
      it.mask = TVIF_PARAM;
      it.hItem = item;
      SendMessage(p->formulaTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
      if (it.lParam == index) SendMessage(p->formulaTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    }
}

void edit(FormulaEditorTab& t, const std::u16string& name, const std::u16string& text, int type = 1) {
  SetWindowTextW(t.nameEdit->hwnd(), name.c_str());
  SetWindowTextW(t.editor->hwnd(), text.c_str());
  t.type = type;
}

class FormulaSavePaperTest : public WorkspaceTest {};

TEST_F(FormulaSavePaperTest, FormulaSaveStoresFormattedAndRefusesConflictsOnThePaperBackEnd) {
  static bool once = [] {
    registerPaneType(kChartPaneType, [] { return new FormulaChartPane; }, true, false);
    return true;
  }();
  (void)once;
  registerFormulaManagerPaneType();
  setUpWorkspace("formula_save_e2e", 31900);
  QKWorkspaceList::instance().current = ws_;
  auto* chart = static_cast<FormulaChartPane*>(pane(u"chart", 1201, kChartPaneType));
  ASSERT_NE(chart, nullptr);
  mgr().dockPane(chart, nullptr, 0.5f);
  {
    transport_test::PaperLoopbackBoot paper;
    ASSERT_NO_FATAL_FAILURE(paper.boot());
    proxy_test::QueuePoster ui;
    auto proxy = proxy_test::installLoopbackProxy(29583, 29584);
    ASSERT_TRUE(proxy) << "the loopback clients connected";
    setSignedInUserId(kSaveUser);
    QKIndicator stored{};
    std::snprintf(stored.userId, sizeof stored.userId, "%s", kSaveUser);
    std::snprintf(stored.name, sizeof stored.name, "MINE");
    std::snprintf(stored.content, sizeof stored.content, "X:C;");
    std::snprintf(stored.paramContent, sizeof stored.paramContent, "[]");
    stored.indicatorType = 1;
    stored.isPrimary = 1;
    ASSERT_EQ(proxy->saveIndicator(stored, nullptr), 0);

    auto* p = static_cast<CDockingIndicatorManagerWnd*>(pane(u"F", 5501, kFormulaManagerPaneType));
    ASSERT_NE(p, nullptr);
    floatPane(p, RECT{620, 60, 1260, 540}, true);
    PumpFor(5);
    EXPECT_TRUE(p->listFailure.empty()) << p->listFailure;
    ASSERT_EQ(p->formulas.size(), 1u);
    EXPECT_EQ(p->formulas[0]->name, "MINE");

    // A lower-case indicator comes back formatted; the tree reloads; the chart hears its name.
    FormulaEditorTab& t = *p->tabs[0];
    edit(t, u"LOWER", u"ma5:ma(close,5);x:=ref(c,1);");
    p->saveCurrentFormula();
    EXPECT_EQ(takePopup(), "");
    ASSERT_EQ(p->formulas.size(), 2u);
    EXPECT_GE(t.formulaIndex, 0) << "the tab is bound to the stored formula";
    const std::u16string shown = t.editor->document().getText();
    EXPECT_NE(shown.find(u"MA(CLOSE, 5);"), std::u16string::npos) << platform::os::utf16ToUtf8(shown);
    EXPECT_FALSE(p->isTabModified(t));
    EXPECT_EQ(chart->changed, std::vector<std::string>{"LOWER"});
    // Saved again unchanged: no conflict with itself.
    p->saveCurrentFormula();
    EXPECT_EQ(takePopup(), "");
    EXPECT_EQ(chart->changed.size(), 2u);

    // A second client's change is a conflict; so is a new tab named like a stored formula.
    QKIndicator other{};
    ASSERT_EQ(proxy->getIndicator(kSaveUser, "LOWER", other), 0);
    std::snprintf(other.content, sizeof other.content, "MA5 : MA(CLOSE, 6);");
    ASSERT_EQ(proxy->saveIndicator(other, nullptr), 0);
    SetWindowTextW(t.editor->hwnd(), u"MA5:MA(CLOSE,7);");
    p->saveCurrentFormula();
    EXPECT_EQ(takePopup().substr(0, std::string("公式已更新|").size()), "公式已更新|");
    p->newFormulaTab();
    edit(*p->tabs.back(), u"MINE", u"Y:O;");
    p->saveCurrentFormula();
    EXPECT_EQ(takePopup().substr(0, std::string("公式已更新|").size()), "公式已更新|");

    // A trading formula without EXITSHORT is refused with the parser's text; nothing is stored.
    edit(*p->tabs.back(), u"TRADE", u"ENTERLONG:C>O;EXITLONG:C<O;ENTERSHORT:C<O;", 2);
    p->saveCurrentFormula();
    const std::string refused = takePopup();
    EXPECT_EQ(refused.substr(0, 7), "提示|") << refused;
    QKIndicator none{};
    EXPECT_EQ(proxy->getIndicator(kSaveUser, "TRADE", none), 2001);

    // Bad input: a name of 66 bytes (33 characters, within the edit's limit) and ";" in a name.
    edit(*p->tabs.back(), std::u16string(33, u'中'), u"X:C;");
    p->saveCurrentFormula();
    EXPECT_NE(takePopup().find("64"), std::string::npos);
    EXPECT_EQ(p->formulas.size(), 2u) << "nothing stored";
    std::u16string big;
    while (big.size() <= 8192) big += u"X:C;\n";
    edit(*p->tabs.back(), u"BIG", big);
    p->saveCurrentFormula();
    EXPECT_NE(takePopup().find("8192"), std::string::npos);
    EXPECT_EQ(proxy->getIndicator(kSaveUser, "BIG", none), 2001) << "a text over 8,192 bytes is not cut but refused";
    edit(*p->tabs.back(), u"A;B", u"X:C;");
    p->saveCurrentFormula();
    EXPECT_EQ(takePopup(), "");
    EXPECT_EQ(proxy->getIndicator(kSaveUser, "AB", none), 0) << "stored without the semicolon";
    EXPECT_EQ(p->tabs.back()->title, u"AB");
    EXPECT_GE(p->tabs.back()->formulaIndex, 0) << "bound by its cleaned name";
    SetWindowTextW(p->tabs.back()->editor->hwnd(), u"X:O;");
    p->saveCurrentFormula();
    EXPECT_EQ(takePopup(), "") << "and saves again";

    // A delete asks, then deletes and closes the formula's tab.
    const int mine = indexOf(p, "MINE");
    ASSERT_GE(mine, 0);
    p->openFormulaTab(mine);
    const size_t tabsBefore = p->tabs.size();
    selectInTree(p, mine);
    ASSERT_EQ(p->selectedFormulaIndex(), mine);
    p->deleteSelectedFormula();
    EXPECT_EQ(indexOf(p, "MINE"), mine) << "nothing deleted before the answer";
    ASSERT_TRUE(answerPopup("是"));
    EXPECT_EQ(proxy->getIndicator(kSaveUser, "MINE", none), 2001);
    EXPECT_EQ(p->tabs.size(), tabsBefore - 1) << "the deleted formula's tab closed";
    EXPECT_EQ(indexOf(p, "MINE"), -1);

    // A system formula: saving asks first and a cancel stores nothing; it cannot be deleted.
    ASSERT_EQ(proxy->ensureSystemIndicators(kSaveUser), 0);
    p->reloadFormulaList();
    int system = -1;
    for (size_t i = 0; i < p->formulas.size(); ++i)
      if (p->formulas[i]->is_system != 0) system = static_cast<int>(i);
    ASSERT_GE(system, 0) << "the back end gave the user its system formulas";
    const std::string systemName = p->formulas[static_cast<size_t>(system)]->name;
    QKIndicator before{};
    ASSERT_EQ(proxy->getIndicator(kSaveUser, platform::os::gbkToUtf8(systemName).c_str(), before), 0);
    p->openFormulaTab(system);
    SetWindowTextW(p->tabs.back()->editor->hwnd(), u"CHANGED:C;");
    std::string asked;
    kestrune_ui_test::Recorder& helper = top(RECT{0, 0, 10, 10});
    helper.handler = [&asked](UINT m, WPARAM, LPARAM, LRESULT&) {
      if (m != WM_APP + 1) return false;
      auto* w = dynamic_cast<ui::controls::CPopupConfirmWnd*>(Window::fromHandle(GetActiveWindow()));
      if (w != nullptr) asked = platform::os::gbkToUtf8(w->titleTextCopy);
      uit::KeyPress(VK_ESCAPE);  // cancels the question
      return true;
    };
    PostMessage(helper.hwnd(), WM_APP + 1, 0, 0);
    p->saveCurrentFormula();
    EXPECT_EQ(asked, "修改系统公式");
    QKIndicator after{};
    ASSERT_EQ(proxy->getIndicator(kSaveUser, platform::os::gbkToUtf8(systemName).c_str(), after), 0);
    EXPECT_STREQ(after.content, before.content) << "a cancelled save stores nothing";
    selectInTree(p, system);
    p->deleteSelectedFormula();
    ASSERT_TRUE(answerPopup("是"));
    EXPECT_EQ(takePopup(), "提示|系统自带公式不能删除");

    // The back end gone: the read before a save fails by name.
    backendShutdown();
    TransportFactory::shutdownLoopback();
    p->saveCurrentFormula();
    EXPECT_EQ(takePopup(), "公式管理|无法读取最新公式，未保存，请稍后重试。");
    selectInTree(p, indexOf(p, "LOWER"));
    p->deleteSelectedFormula();
    ASSERT_TRUE(answerPopup("是"));
    EXPECT_EQ(takePopup(), "公式管理|无法读取最新公式，未删除，请稍后重试。");
    p->destroyWindow();
    proxy_test::uninstallLoopbackProxy();
    proxy_test::QueuePoster::discard(ui.drain());
    proxy.reset();
  }
  setSignedInUserId("");
}

}  // namespace
