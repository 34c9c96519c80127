/*
 * Runs the pane that lists formulas in a tree and edits them in tabs. Tree items and tabs both
 * refer to a formula by its index in formulas, so replacing that list makes older indexes
 * meaningless. One parameter table serves all tabs: beginTabOperation stores its rows in the
 * current tab before currentTab moves, and loadParamTableFromTab then shows the new tab's rows. A
 * selection restored by loadState waits in pendingSelection until a formula matches it, and
 * onDataChanged reloads the list to try again.
 */
#include "panes/chart/formula/formula_manager_pane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/kestrune_app.h"
#include "app/ui_scale.h"
#include "backend/favorite_commands.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_text_layout.h"
#include "platform/os/code_page.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/control_text.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::chart_formula {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;
using platform::os::gbkToUtf16;
using platform::os::gbkToUtf8;
using platform::os::utf16ToGbk;
using platform::os::utf8ToGbk;
using ui::controls::CPopupConfirmWnd;

namespace {

// Longest formula name, in bytes, that loadState accepts from a stored selection: 256 passes, 257
// is ignored.
constexpr size_t kPendingNameMax = 256;

// The reported length leaves out the terminator, hence the extra unit. The string is then cut to
// the count really copied: "MA5" gets a buffer of 4 and ends with 3.
std::u16string windowText(pui::HWND h) {
  if (h == nullptr) return {};
  std::u16string s(static_cast<size_t>(pui::GetWindowTextLengthW(h)) + 1, u'\0');
  s.resize(static_cast<size_t>(pui::GetWindowTextW(h, s.data(), static_cast<int>(s.size()))));
  return s;
}

// Compares row by row in order, so the same parameters in another order count as different. Names
// are compared as C strings, up to their terminator.
bool sameRows(const std::vector<FormulaParamRow>& a, const std::vector<FormulaParamRow>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const FormulaParamRow& x = a[i];
    const FormulaParamRow& y = b[i];
    if (x.sequence != y.sequence || std::strcmp(x.name, y.name) != 0 || x.value != y.value ||
        x.defaultValue != y.defaultValue || x.maxValue != y.maxValue || x.minValue != y.minValue)
      return false;
  }
  return true;
}

// Appends an item after its siblings. data is an index into formulas, or -1 for a heading or the
// failure text; selectedFormulaIndex relies on that. The local text only has to outlive the
// SendMessage call, since the tree keeps its own copy.
pui::HTREEITEM insertItem(pui::HWND tree, pui::HTREEITEM parent, const std::string& gbk, pui::LPARAM data) {
  const std::u16string text = gbkToUtf16(gbk);
  pui::TVINSERTSTRUCTW ins;
  ins.hParent = parent;
  ins.hInsertAfter = pui::TVI_LAST;
  ins.item.mask = pui::TVIF_TEXT | pui::TVIF_PARAM;
  ins.item.pszText = const_cast<char16_t*>(text.c_str());
  ins.item.lParam = data;
  return reinterpret_cast<pui::HTREEITEM>(pui::SendMessage(tree, pui::TVM_INSERTITEMW, 0, reinterpret_cast<pui::LPARAM>(&ins)));
}

}  // namespace

CDockingIndicatorManagerWnd::CDockingIndicatorManagerWnd() { setPaneType(kFormulaManagerPaneType); }

CDockingIndicatorManagerWnd::~CDockingIndicatorManagerWnd() = default;

// Computed anew on each call, so it follows the current window size and UI scale. Without a window
// the client size counts as 0 by 0.
FormulaManagerLayout CDockingIndicatorManagerWnd::layout() const {
  pui::RECT c{0, 0, 0, 0};
  if (hwnd() != nullptr) pui::GetClientRect(hwnd(), &c);
  return layoutFormulaManager(c.right, c.bottom, currentUiScale());
}

// Builds the child controls with placeholder rectangles, opens an empty tab, loads the list and
// lays everything out last. A -1 from the base stops the creation before any child exists.
pui::LRESULT CDockingIndicatorManagerWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  // Keeps the pane's own painting out of the areas its child windows cover.
  pui::ModifyStyle(hwnd(), 0, pui::WS_CLIPCHILDREN);
  if (treeWindow_.create("SysTreeView32", u"",
                   pui::WS_CHILD | pui::WS_VISIBLE | pui::WS_BORDER | pui::WS_VSCROLL | pui::WS_HSCROLL |
                       pui::TVS_HASBUTTONS | pui::TVS_HASLINES | pui::TVS_LINESATROOT | pui::TVS_SHOWSELALWAYS,
                   0, pui::RECT{0, 0, 10, 10}, hwnd(), kFormulaTreeId)) {
    formulaTree = treeWindow_.hwnd();
    pui::SendMessage(formulaTree, pui::WM_SETFONT, reinterpret_cast<pui::WPARAM>(&ui::controls::uiFont(2)), 0);
    pui::SendMessage(formulaTree, pui::TVM_SETBKCOLOR, 0, 0x1E1E1E);
    pui::SendMessage(formulaTree, pui::TVM_SETTEXTCOLOR, 0, 0xD2D2D2);
    pui::SendMessage(formulaTree, pui::TVM_SETLINECOLOR, 0, 0x5A5A5A);
    pui::SendMessage(formulaTree, pui::TVM_SETITEMHEIGHT,
                     static_cast<pui::WPARAM>(ce::getScaledMetric(ce::UiMetric{ce::TextHeight, 0}) + ui::controls::scaled96(6)), 0);
  }
  if (paramTable.create(hwnd(), kFormulaParamTableId)) {
    paramTable.columnCount = 4;
    // Each change in the table goes straight into the current tab, so isTabModified sees it
    // without asking the table.
    paramTable.changeCallback = [this](bool) {
      copyTableIntoTab();
      repaint();
    };
  }
  deleteButton.createChild(hwnd(), pui::RECT{0, 0, 80, 28}, kFormulaDeleteButtonId);
  deleteButton.setText(utf8ToGbk("删除").c_str());
  deleteButton.setClickHandler([this](int32_t button) {
    if (button == 0) deleteSelectedFormula();
  });
  saveButton.createChild(hwnd(), pui::RECT{0, 0, 80, 28}, kFormulaSaveButtonId);
  saveButton.setText(utf8ToGbk("保存").c_str());
  saveButton.setClickHandler([this](int32_t button) {
    if (button == 0) saveCurrentFormula();
  });
  typeSelector.items = {utf8ToGbk("标准公式"), utf8ToGbk("交易公式")};
  chartSelector.items = {utf8ToGbk("主图公式"), utf8ToGbk("附图公式")};
  // The empty tab comes before the list, so there is something to edit even when the query fails.
  // The list needs formulaTree to be set already, because rebuildFormulaTree returns at once
  // without it.
  newFormulaTab();
  reloadFormulaList();
  layoutControls();
  return 0;
}

// ---- the list ----------------------------------------------------------------------------------

void CDockingIndicatorManagerWnd::reloadFormulaList() {
  // Destroys the ZRFormula objects and with them the meaning of each index held by a tab.
  // onDataChanged therefore calls this only while no tab is bound to a formula.
  formulas.clear();
  listFailure.clear();
  std::vector<QKIndicator> list;
  QKClientProxy* proxy = clientProxy();
  // A missing proxy takes the same path as a failed query, so the tree then shows the failure text
  // followed by (2003).
  const int32_t rc = proxy != nullptr ? proxy->queryIndicators(signedInUserId().c_str(), 0, list) : 2003;
  if (rc != 0) {
    char text[128];
    std::snprintf(text, sizeof text, "%s(%d)", utf8ToGbk("公式列表读取失败").c_str(), static_cast<int>(rc));
    listFailure = text;
    // Drops whatever a failed query may have left behind, so formulas stays empty beside the
    // failure text.
    list.clear();
  }
  for (const QKIndicator& in : list) {
    // The wire fields are UTF-8 in fixed arrays and the records hold GBK. strnlen keeps the read
    // inside the array when no terminator fits.
    const std::string name = utf8ToGbk(std::string(in.name, strnlen(in.name, sizeof in.name)));
    const std::string content = utf8ToGbk(std::string(in.content, strnlen(in.content, sizeof in.content)));
    const std::string params = utf8ToGbk(std::string(in.paramContent, strnlen(in.paramContent, sizeof in.paramContent)));
    auto f = std::make_unique<ZRFormula>(name.c_str(), content.c_str(), params.c_str());
    f->user_id.assign(in.userId, strnlen(in.userId, sizeof in.userId));
    f->indicator_type = in.indicatorType;
    f->is_primary = in.isPrimary;
    f->is_system = in.isSystem;
    formulas.push_back(std::move(f));
  }
  rebuildFormulaTree();
}

void CDockingIndicatorManagerWnd::rebuildFormulaTree() {
  if (formulaTree == nullptr) return;
  // Drawing stays off while items are removed and added. A return before it is switched on again
  // would leave the tree frozen on screen.
  pui::SendMessage(formulaTree, pui::WM_SETREDRAW, 0, 0);
  pui::SendMessage(formulaTree, pui::TVM_DELETEITEM, 0, reinterpret_cast<pui::LPARAM>(pui::TVI_ROOT));
  if (!listFailure.empty()) {
    // In place of an empty tree: what failed, with its code.
    insertItem(formulaTree, pui::TVI_ROOT, listFailure, -1);
    // The old handles died with the deleted items. Null marks them as gone, and both saveState and
    // loadState test for it.
    systemRoot = userRoot = systemIndicatorNode = systemTradingNode = userIndicatorNode = userTradingNode = nullptr;
  } else {
    systemRoot = insertItem(formulaTree, pui::TVI_ROOT, utf8ToGbk("系统公式"), -1);
    systemIndicatorNode = insertItem(formulaTree, systemRoot, utf8ToGbk("指标公式"), -1);
    systemTradingNode = insertItem(formulaTree, systemRoot, utf8ToGbk("交易公式"), -1);
    userRoot = insertItem(formulaTree, pui::TVI_ROOT, utf8ToGbk("用户公式"), -1);
    userIndicatorNode = insertItem(formulaTree, userRoot, utf8ToGbk("指标公式"), -1);
    userTradingNode = insertItem(formulaTree, userRoot, utf8ToGbk("交易公式"), -1);
    for (size_t i = 0; i < formulas.size(); ++i) {
      const ZRFormula& f = *formulas[i];
      // Type 2 goes under the trading node; any other value falls to the indicator node.
      const bool trading = f.indicator_type == 2;
      pui::HTREEITEM parent = f.is_system != 0 ? (trading ? systemTradingNode : systemIndicatorNode)
                                               : (trading ? userTradingNode : userIndicatorNode);
      // The item carries the formula's position in the list, which holds until the next reload.
      insertItem(formulaTree, parent, f.name, static_cast<pui::LPARAM>(i));
    }
    // Expanding comes after the inserts, because a tree node without children cannot be expanded.
    for (pui::HTREEITEM n : {systemRoot, systemIndicatorNode, systemTradingNode, userRoot, userIndicatorNode, userTradingNode})
      pui::SendMessage(formulaTree, pui::TVM_EXPAND, pui::TVE_EXPAND, reinterpret_cast<pui::LPARAM>(n));
  }
  // Leaves nothing selected, so selectedFormulaIndex gives -1 until an item is picked.
  pui::SendMessage(formulaTree, pui::TVM_SELECTITEM, pui::TVGN_CARET, 0);
  pui::SendMessage(formulaTree, pui::WM_SETREDRAW, 1, 0);
  pui::InvalidateRect(formulaTree, nullptr, true);
}

// Gives -1 when nothing is selected, for the headings and the failure text, whose data is -1, and
// for data outside the list. With 12 formulas, 0 to 11 pass.
int CDockingIndicatorManagerWnd::selectedFormulaIndex() const {
  if (formulaTree == nullptr) return -1;
  auto item = reinterpret_cast<pui::HTREEITEM>(pui::SendMessage(formulaTree, pui::TVM_GETNEXTITEM, pui::TVGN_CARET, 0));
  if (item == nullptr) return -1;
  pui::TVITEMW it;
  it.mask = pui::TVIF_PARAM;
  it.hItem = item;
  if (!pui::SendMessage(formulaTree, pui::TVM_GETITEMW, 0, reinterpret_cast<pui::LPARAM>(&it))) return -1;
  return it.lParam >= 0 && it.lParam < static_cast<pui::LPARAM>(formulas.size()) ? static_cast<int>(it.lParam) : -1;
}

// ---- tabs --------------------------------------------------------------------------------------

void CDockingIndicatorManagerWnd::copyTableIntoTab() {
  // Must run while currentTab still names the tab whose rows the table shows; after a switch the
  // rows would land in the wrong tab.
  if (FormulaEditorTab* t = current()) t->params = paramTable.rows;
}

// Goes first in each operation that opens, switches or closes a tab, while the outgoing tab is
// still current.
void CDockingIndicatorManagerWnd::beginTabOperation() {
  // A tab operation by the user replaces a selection still waiting to be restored.
  // applyPendingSelection sets the flag so that its own call to openFormulaTab does not wipe the
  // selection it is working from.
  if (!applyingSelection) pendingSelection = Json::Value(Json::objectValue);
  // Ends a cell edit in progress before the rows are copied, so the value being typed goes along
  // with them.
  paramTable.commitEdit(true);
  copyTableIntoTab();
}

void CDockingIndicatorManagerWnd::loadParamTableFromTab() {
  // The conditional yields a copy, so edits in the table reach the tab only through
  // copyTableIntoTab. With no current tab the table is emptied.
  paramTable.setParams(current() != nullptr ? current()->params : std::vector<FormulaParamRow>{});
}

// Only builds the controls and appends the tab; the caller fills it, marks it saved and makes it
// current. The counter is not lowered when a tab closes, so window ids stay distinct: k = 3 gives
// 2106 for the name and 2107 for the editor.
void CDockingIndicatorManagerWnd::createTab() {
  const int k = tabCounter++;
  auto tab = std::make_unique<FormulaEditorTab>();
  tab->nameEdit = std::make_unique<ui::controls::QKFlatEdit>();
  tab->nameEdit->backgroundColour = 0x1E1E1E;
  tab->nameEdit->textColour = 0xDCDCDC;
  tab->nameEdit->borderColour = 0x505050;
  tab->nameEdit->focusBorderColour = 0xCC7A00;
  if (tab->nameEdit->create(pui::WS_CHILD | pui::WS_VISIBLE | pui::ES_AUTOHSCROLL, 0, pui::RECT{0, 0, 10, 10}, hwnd(),
                            static_cast<pui::UINT>(2100 + 2 * k))) {
    pui::SendMessage(tab->nameEdit->hwnd(), pui::WM_SETFONT, reinterpret_cast<pui::WPARAM>(&ui::controls::uiFont(2)), 0);
    pui::SendMessage(tab->nameEdit->hwnd(), pui::EM_LIMITTEXT, kFormulaNameBytesMax, 0);
  }
  tab->editor = std::make_unique<CZrFormulaEditCtrl>();
  if (tab->editor->create(pui::RECT{0, 0, 10, 10}, hwnd(), static_cast<pui::UINT>(2101 + 2 * k))) {
    applyFormulaEditorStyle(*tab->editor);
    tab->editor->setFont(ui::controls::uiFont(6), true);
  }
  // The tab is added even if a window could not be created, which is why other methods test hwnd()
  // before using a control.
  tabs.push_back(std::move(tab));
}

bool CDockingIndicatorManagerWnd::isTabModified(const FormulaEditorTab& tab) const {
  if (!tab.nameEdit || tab.nameEdit->hwnd() == nullptr || !tab.editor || tab.editor->hwnd() == nullptr) return false;
  return windowText(tab.nameEdit->hwnd()) != tab.savedName || tab.editor->document().getText() != tab.savedContent ||
         !sameRows(tab.params, tab.savedParams);
}

// Takes the texts back from the controls and not from the formula, so a change the controls make
// while loading, such as to line ends, does not count as an edit. Call it after the texts, params
// and formulaIndex are set.
void CDockingIndicatorManagerWnd::markTabSaved(FormulaEditorTab& tab) {
  if (!tab.nameEdit || tab.nameEdit->hwnd() == nullptr) return;
  tab.savedName = windowText(tab.nameEdit->hwnd());
  tab.savedContent = tab.editor ? tab.editor->document().getText() : std::u16string();
  tab.savedParams = tab.params;
  tab.savedRecord = tab.formulaIndex >= 0 && tab.formulaIndex < static_cast<int>(formulas.size())
                        ? formulaRecordToJson(*formulas[static_cast<size_t>(tab.formulaIndex)])
                        : Json::Value();
}

void CDockingIndicatorManagerWnd::activateTab(int index) {
  // Runs before the index test, so even a click on the current tab commits the cell being edited.
  beginTabOperation();
  if (index < 0 || index >= static_cast<int>(tabs.size()) || index == currentTab) return;
  currentTab = index;
  loadParamTableFromTab();
  scrollTabIntoView(index);
  layoutControls();
  repaint();
  focusCurrentEditor();
}

void CDockingIndicatorManagerWnd::openFormulaTab(int formulaIndex) {
  beginTabOperation();
  if (formulaIndex < 0 || formulaIndex >= static_cast<int>(formulas.size())) return;
  // A formula that is already open gets its tab activated, so two tabs never start from this
  // method for the same index.
  for (size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i]->formulaIndex == formulaIndex) {
      activateTab(static_cast<int>(i));
      return;
    }
  createTab();
  // The tab lives behind a unique_ptr, so this reference would survive a later growth of the
  // vector.
  FormulaEditorTab& t = *tabs.back();
  const ZRFormula& f = *formulas[static_cast<size_t>(formulaIndex)];
  t.formulaIndex = formulaIndex;
  t.title = gbkToUtf16(f.name);
  t.type = f.indicator_type;
  t.primary = f.is_primary;
  pui::SetWindowTextW(t.nameEdit->hwnd(), t.title.c_str());
  if (t.editor->hwnd() != nullptr) pui::SetWindowTextW(t.editor->hwnd(), gbkToUtf16(f.content()).c_str());
  t.params = f.parameters;
  // The baseline is taken once name, text, rows and index are in place; taken earlier, the freshly
  // opened tab would look modified.
  markTabSaved(t);
  currentTab = static_cast<int>(tabs.size()) - 1;
  loadParamTableFromTab();
  scrollTabIntoView(currentTab);
  layoutControls();
  repaint();
  focusCurrentEditor();
}

void CDockingIndicatorManagerWnd::newFormulaTab() {
  beginTabOperation();
  createTab();
  FormulaEditorTab& t = *tabs.back();
  char title[32];
  // createTab has already raised the counter, hence the -1: the tab built with k = 3 is titled
  // NEW3. The name edit stays empty; the title only labels the tab.
  std::snprintf(title, sizeof title, "NEW%d", static_cast<int>(tabCounter - 1));
  t.title = gbkToUtf16(title);
  pui::SetWindowTextW(t.nameEdit->hwnd(), u"");
  if (t.editor->hwnd() != nullptr) pui::SetWindowTextW(t.editor->hwnd(), u"");
  t.params.clear();
  // With an empty baseline, an untouched new tab closes without a question.
  markTabSaved(t);
  currentTab = static_cast<int>(tabs.size()) - 1;
  loadParamTableFromTab();
  scrollTabIntoView(currentTab);
  layoutControls();
  repaint();
  focusCurrentEditor();
}

// Closes without asking; requestCloseTab is the way in that protects unsaved edits.
void CDockingIndicatorManagerWnd::closeTab(int index) {
  if (index < 0 || index >= static_cast<int>(tabs.size())) return;
  beginTabOperation();
  FormulaEditorTab& t = *tabs[static_cast<size_t>(index)];
  // The windows go before the objects behind them, which the erase below frees together with the
  // tab.
  if (t.nameEdit && t.nameEdit->hwnd() != nullptr) t.nameEdit->destroyWindow();
  if (t.editor && t.editor->hwnd() != nullptr) t.editor->destroyWindow();
  tabs.erase(tabs.begin() + index);
  // Keeps currentTab on the same tab where it can. With current 2, closing 0 makes it 1, closing 3
  // leaves it, and closing 2 moves to 1. Closing the first tab while it is current keeps 0, now
  // the next tab.
  if (tabs.empty()) currentTab = -1;
  else if (index < currentTab) --currentTab;
  else if (index == currentTab) currentTab = std::max(0, index - 1);
  // Until this call the table still shows the old rows, so nothing may copy it into a tab between
  // the erase and here.
  loadParamTableFromTab();
  layoutControls();
  repaint();
}

void CDockingIndicatorManagerWnd::requestCloseTab(int index) {
  if (index < 0 || index >= static_cast<int>(tabs.size())) return;
  FormulaEditorTab* tab = tabs[static_cast<size_t>(index)].get();
  paramTable.commitEdit(true);
  // The table belongs to the current tab, so for any other tab its rows must not be copied; that
  // tab's params were stored when it was left.
  if (index == currentTab) copyTableIntoTab();
  if (!isTabModified(*tab)) {
    closeTab(index);
    return;
  }
  char text[512];
  std::snprintf(text, sizeof text, utf8ToGbk("公式 %s 有未保存的修改, 确定关闭?").c_str(), utf16ToGbk(tab->title).c_str());
  const pui::HWND self = hwnd();
  // By the time of the answer the pane may be gone or its tabs may have moved. The handle is
  // checked before any member is touched, and tab is only compared, never dereferenced, to find
  // its index anew.
  CPopupConfirmWnd::show(utf8ToGbk("关闭确认").c_str(), text, 2, [this, self, tab](int32_t result) {
    if (result != ui::controls::ConfirmYes || !pui::IsWindow(self) || pui::Window::fromHandle(self) != this) return;
    for (size_t i = 0; i < tabs.size(); ++i)
      if (tabs[i].get() == tab) {
        closeTab(static_cast<int>(i));
        return;
      }
  });
}

// Returns false when it has to ask, and the close is requested again from the answer.
// closeConfirmed_ then lets that second pass through without another question.
bool CDockingIndicatorManagerWnd::mayClose() {
  if (closeConfirmed_) return true;
  paramTable.commitEdit(true);
  copyTableIntoTab();
  // The first modified tab gives its name to the question, and one Yes covers all the others too.
  const FormulaEditorTab* modified = nullptr;
  for (const auto& t : tabs)
    if (isTabModified(*t)) {
      modified = t.get();
      break;
    }
  if (modified == nullptr) return true;
  char text[512];
  std::snprintf(text, sizeof text, utf8ToGbk("公式 %s 有未保存的修改, 确定关闭?").c_str(), utf16ToGbk(modified->title).c_str());
  const pui::HWND self = hwnd();
  CPopupConfirmWnd::show(utf8ToGbk("关闭确认").c_str(), text, 2, [this, self](int32_t result) {
    if (result != ui::controls::ConfirmYes || !pui::IsWindow(self) || pui::Window::fromHandle(self) != this) return;
    closeConfirmed_ = true;
    ui::docking::requestClosePane(this);
  });
  return false;
}

// Finds each tab's index again by name after the list has changed. The first match wins, no match
// gives -1, and a tab with an empty title keeps its index. Titles are turned into GBK because the
// records hold their names that way.
void CDockingIndicatorManagerWnd::bindTabsByTitle() {
  for (auto& t : tabs) {
    if (t->title.empty()) continue;
    const std::string title = utf16ToGbk(t->title);
    t->formulaIndex = -1;
    for (size_t i = 0; i < formulas.size(); ++i)
      if (formulas[i]->name == title) {
        t->formulaIndex = static_cast<int32_t>(i);
        break;
      }
  }
}

// Skips an editor that is missing or not visible, so callers run it after layoutControls.
void CDockingIndicatorManagerWnd::focusCurrentEditor() {
  FormulaEditorTab* t = current();
  if (t != nullptr && t->editor && t->editor->hwnd() != nullptr && pui::IsWindowVisible(t->editor->hwnd()))
    pui::SetFocus(t->editor->hwnd());
}

void CDockingIndicatorManagerWnd::repaint() {
  setDirty();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

// ---- state -------------------------------------------------------------------------------------

void CDockingIndicatorManagerWnd::saveState(Json::Value& state) {
  CDockingWndZRBase::saveState(state);
  Json::Value manager(Json::objectValue);
  Json::Value selected(Json::objectValue);
  // A selection not yet matched is written back unchanged, so saving before its formula arrives
  // does not lose it.
  if (pendingSelection.isObject() && !pendingSelection.empty()) {
    selected = pendingSelection;
  } else if (const FormulaEditorTab* t = currentTab >= 0 ? tabs[static_cast<size_t>(currentTab)].get() : nullptr;
             t != nullptr && t->formulaIndex >= 0 && t->savedRecord.isObject()) {
    // Name, type and system flag identify the formula, as its index may differ after the next
    // load. They come from the saved record, so an unsaved rename is not stored.
    for (const char* key : {"name", "type", "system"}) selected[key] = t->savedRecord[key];
  }
  manager["selected"] = selected;
  // Six flags in a fixed order that loadState repeats; change both lists together. A null node
  // still adds false, which keeps the later places aligned.
  Json::Value expanded(Json::arrayValue);
  if (formulaTree != nullptr)
    for (pui::HTREEITEM n : {systemRoot, systemIndicatorNode, systemTradingNode, userRoot, userIndicatorNode, userTradingNode})
      expanded.append(n != nullptr && (pui::SendMessage(formulaTree, pui::TVM_GETITEMSTATE, reinterpret_cast<pui::WPARAM>(n),
                                                         pui::TVIS_EXPANDED) &
                                        pui::TVIS_EXPANDED) != 0);
  manager["expanded"] = expanded;
  state["formulaManager"] = manager;
}

void CDockingIndicatorManagerWnd::loadState(const Json::Value& state) {
  CDockingWndZRBase::loadState(state);
  if (!state.isObject()) return;
  const Json::Value& manager = state["formulaManager"];
  if (!manager.isObject()) return;
  const Json::Value& selected = manager["selected"];
  // The selection is taken whole or not at all. The empty object that saveState writes for an
  // unbound tab fails at the name and leaves pendingSelection alone.
  if (selected.isObject() && selected["name"].isString() && selected["name"].asString().size() <= kPendingNameMax &&
      selected["type"].isInt() && selected["system"].isInt()) {
    pendingSelection = Json::Value(Json::objectValue);
    for (const char* key : {"name", "type", "system"}) pendingSelection[key] = selected[key];
    // Tries at once; if no formula matches, the selection stays pending for onDataChanged.
    applyPendingSelection();
  }
  const Json::Value& expanded = manager["expanded"];
  if (formulaTree != nullptr && expanded.isArray()) {
    const pui::HTREEITEM nodes[] = {systemRoot, systemIndicatorNode, systemTradingNode, userRoot, userIndicatorNode, userTradingNode};
    // A shorter array leaves the remaining nodes as they are, and an entry that is not a bool is
    // passed over.
    for (Json::ArrayIndex i = 0; i < 6 && i < expanded.size(); ++i)
      if (expanded[i].isBool() && nodes[i] != nullptr)
        pui::SendMessage(formulaTree, pui::TVM_EXPAND, expanded[i].asBool() ? pui::TVE_EXPAND : pui::TVE_COLLAPSE,
                         reinterpret_cast<pui::LPARAM>(nodes[i]));
  }
}

void CDockingIndicatorManagerWnd::applyPendingSelection() {
  const Json::Value& p = pendingSelection;
  if (!p.isObject() || !p["name"].isString() || !p["type"].isInt() || !p["system"].isInt()) return;
  for (size_t i = 0; i < formulas.size(); ++i) {
    // Going through the JSON form turns the record's GBK name into UTF-8, the encoding of the
    // stored selection.
    const Json::Value v = formulaRecordToJson(*formulas[i]);
    if (v["name"] == p["name"] && v["type"] == p["type"] && v["system"] == p["system"]) {
      // p refers to pendingSelection itself, so the flag must be up before openFormulaTab reaches
      // beginTabOperation.
      applyingSelection = true;
      openFormulaTab(static_cast<int>(i));
      applyingSelection = false;
      pendingSelection = Json::Value(Json::objectValue);
      return;
    }
  }
}

void CDockingIndicatorManagerWnd::onDataChanged() {
  CDockingWndZRBase::onDataChanged();
  // Does nothing more unless a restored selection is still waiting for its formula.
  if (!pendingSelection.isObject() || pendingSelection.empty()) return;
  for (const auto& t : tabs)
    if (isTabModified(*t) || t->formulaIndex >= 0) return;
  // rebuildFormulaTree expands its groups, so the state is saved before the reload and loaded
  // after it. loadState also tries the pending selection against the new list.
  Json::Value state(Json::objectValue);
  saveState(state);
  reloadFormulaList();
  loadState(state);
}

// ---- keys --------------------------------------------------------------------------------------

void CDockingIndicatorManagerWnd::pasteIntoEditor() {
  FormulaEditorTab* t = current();
  if (t != nullptr && t->editor) pasteIntoFormulaEditor(*t->editor);
}

bool CDockingIndicatorManagerWnd::keyForEditor(FormulaEditorTab& t, int vk, bool shift, bool ctrl) {
  return handleFormulaEditorKey(*t.editor, vk, shift, ctrl, &pasteIntoFormulaEditor);
}

// Turns the key into the message that the edit control already understands, with 0 meaning no
// match. Ctrl+A has no entry here and returns false.
bool CDockingIndicatorManagerWnd::keyForNameEdit(FormulaEditorTab& t, int vk, bool shift, bool ctrl) {
  pui::UINT m = 0;
  if (shift && vk == pui::VK_INSERT) m = pui::WM_PASTE;
  else if (shift && vk == pui::VK_DELETE) m = pui::WM_CUT;
  else if (ctrl && (vk == pui::VK_INSERT || vk == 'C')) m = pui::WM_COPY;
  else if (ctrl && vk == 'V') m = pui::WM_PASTE;
  else if (ctrl && vk == 'X') m = pui::WM_CUT;
  else if (ctrl && vk == 'Z') m = pui::EM_UNDO;
  if (m == 0) return false;
  pui::SendMessage(t.nameEdit->hwnd(), m, 0, 0);
  return true;
}

bool CDockingIndicatorManagerWnd::preTranslateMessage(pui::MSG& msg) {
  if (msg.message == pui::WM_KEYDOWN) {
    const int vk = static_cast<int>(msg.wParam);
    const bool shift = pui::GetKeyState(pui::VK_SHIFT) < 0;
    // Ctrl counts only while Shift is up: Ctrl+Shift+V is not a paste, and Ctrl+Shift+Insert acts
    // as Shift+Insert.
    const bool ctrl = !shift && pui::GetKeyState(pui::VK_CONTROL) < 0;
    for (auto& t : tabs) {
      // The result is returned directly, so the base class does not see key presses aimed at a
      // tab's editor or name edit, even those not taken here.
      if (t->editor && msg.hwnd == t->editor->hwnd()) return keyForEditor(*t, vk, shift, ctrl);
      if (t->nameEdit && msg.hwnd == t->nameEdit->hwnd()) return keyForNameEdit(*t, vk, shift, ctrl);
    }
  }
  return CDockingWndZRBase::preTranslateMessage(msg);
}

// Ties the type constant set in the constructor to a factory, so this must run before the registry
// can make such a pane.
void registerFormulaManagerPaneType() {
  ui::docking::registerPaneType(kFormulaManagerPaneType, [] { return new CDockingIndicatorManagerWnd; }, false, false);
}

}  // namespace panes::chart_formula
