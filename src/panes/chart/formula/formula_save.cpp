// Saving the current tab's formula and deleting the formula selected in the tree. Both read the
// stored version back just before they write and refuse when it is not the one the tab last saw.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "app/kestrune_app.h"
#include "backend/favorite_commands.h"
#include "formula/formula_exception.h"
#include "formula/formula_parser.h"
#include "panes/chart/formula/formula_manager_pane.h"
#include "platform/os/code_page.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/control_text.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/docking/pane_refs.h"

namespace panes::chart_formula {

namespace pui = platform::ui;
using platform::os::gbkToUtf16;
using platform::os::gbkToUtf8;
using platform::os::utf16ToGbk;
using platform::os::utf8ToGbk;
using ui::controls::CPopupConfirmWnd;

namespace {

// readStored turns this code into a null value and a successful read, so a free name is told apart
// from a failed read.
constexpr int32_t kNoStoredFormula = 2001;
// Counted in UTF-8 bytes, unlike kFormulaContentMax, which is held against the GBK text. A Chinese
// character takes two bytes in GBK and three in UTF-8, so 1500 of them are 3000 bytes in one count
// and 4500 in the other, and are refused by this limit alone.
constexpr size_t kStoredContentMax = 4095;

void tell(const char* titleUtf8, const std::string& textGbk) {
  CPopupConfirmWnd::show(utf8ToGbk(titleUtf8).c_str(), textGbk.c_str(), 0, nullptr);
}

void tellUtf8(const char* titleUtf8, const char* textUtf8) { tell(titleUtf8, utf8ToGbk(textUtf8)); }

const char* const kConflictText =
    "公式已被另一窗口修改、删除或占用同名，未覆盖。请保留草稿，关闭并重新打开公式管理以读取最新内容。";

// Fills the whole field with zeros first, so the text ends in a zero and no stale bytes go out
// behind it. At most capacity - 1 bytes are copied and the rest is dropped without notice, which
// is why the caller measures name, content and parameters beforehand. The capacity must be at
// least 1.
void copyField(char* out, size_t capacity, const std::string& text) {
  std::memset(out, 0, capacity);
  std::memcpy(out, text.data(), std::min(text.size(), capacity - 1));
}

// The stored version under a UTF-8 name: its comparison form (null when there is none); false when it
// could not be read.
bool readStored(const std::string& nameUtf8, Json::Value& out, int32_t* code) {
  QKClientProxy* proxy = clientProxy();
  QKIndicator stored{};
  // Without a proxy the code becomes 2003, which falls into the failure branch below, so a missing
  // connection is not taken for a free name.
  const int32_t rc = proxy != nullptr ? proxy->getIndicator(signedInUserId().c_str(), nameUtf8.c_str(), stored) : 2003;
  if (code != nullptr) *code = rc;
  if (rc == 0) out = formulaDraftToJson(stored);
  else if (rc == kNoStoredFormula) out = Json::Value();
  else return false;
  return true;
}

}  // namespace

// Works in a fixed order: take the tab's texts, check their sizes, read the stored version, ask
// before overwriting a system formula, compile and format, read the stored version again, then
// send. Each refusal returns before saveIndicator is called, so the draft stays as it is in the
// tab.
void CDockingIndicatorManagerWnd::saveCurrentFormula() {
  FormulaEditorTab* tab = current();
  // The button always answers: with no formula open it says how to get one.
  if (tab == nullptr || !tab->nameEdit || !tab->editor)
    return tellUtf8("提示", "没有打开的公式: 点标签栏的 + 新建, 或在左侧列表中双击一个公式打开");
  // A parameter cell may still be open for editing; its text has to reach the table's rows before
  // those rows are copied into the tab.
  paramTable.commitEdit(true);
  copyTableIntoTab();

  const std::u16string nameText = pui::GetWindowText(tab->nameEdit->hwnd());
  const std::u16string sourceText = tab->editor->document().getText();
  if (nameText.empty()) return tellUtf8("提示", "公式名称不能为空");
  if (sourceText.empty()) return tellUtf8("提示", "公式内容不能为空");

  std::string name = utf16ToGbk(nameText);
  // Semicolons are dropped from the name, so a name made of nothing else ends up empty here and is
  // caught by the length check below.
  name.erase(std::remove(name.begin(), name.end(), ';'), name.end());
  const std::string source = utf16ToGbk(sourceText);
  // Nothing is cut: a record that does not fit is refused whole.
  if (name.empty() || name.size() > kFormulaNameBytesMax)
    return tellUtf8("提示", "公式名称不能超过 64 个字节");
  if (source.size() > kFormulaContentMax) return tellUtf8("提示", "公式内容不能超过 8192 个字节");
  const std::string nameUtf8 = gbkToUtf8(name);

  // Kept until just before the write, where the second read is compared with it.
  Json::Value latest;
  if (!readStored(nameUtf8, latest, nullptr))
    return tellUtf8("公式管理", "无法读取最新公式，未保存，请稍后重试。");
  // A tab saved as A and still named A must find A exactly as it last saw it. Once it is renamed
  // to B, or was never saved, any stored formula under the new name counts as a conflict, since
  // saving would overwrite somebody else's record.
  const bool sameNameAsSaved = tab->savedRecord.isObject() && tab->savedRecord["name"].isString() &&
                               tab->savedRecord["name"].asString() == nameUtf8;
  const bool conflict = sameNameAsSaved ? latest != tab->savedRecord : latest.isObject();
  if (conflict) return tellUtf8("公式已更新", kConflictText);

  int32_t system = 0;
  if (latest.isObject() && latest["system"].asInt() != 0) {
    char text[512];
    std::snprintf(text, sizeof text,
                  utf8ToGbk("「%s」是系统自带公式。\r\n\r\n确认后会直接覆盖原版, 无法还原。\r\n\r\n确定要修改吗?").c_str(),
                  name.c_str());
    // The modal loop handles other messages while the question is open, and these can destroy this
    // pane. The handle is copied to the stack so that it can be tested afterwards without touching
    // a member.
    const pui::HWND self = hwnd();
    int32_t answer = 0;
    CPopupConfirmWnd* ask = CPopupConfirmWnd::showEx(utf8ToGbk("修改系统公式").c_str(), text, 2,
                                                     [&answer](int32_t r) { answer = r; });
    if (ask != nullptr) {
      const int32_t looped = ask->runModalLoop();
      // The callback's answer wins; the loop's own result is used only when the callback left the
      // answer at 0.
      if (answer == 0) answer = looped;
    }
    if (answer != ui::controls::ConfirmYes) return;
    // The window is tested first because current() reads members of this pane. The tab pointer is
    // only compared, not followed, since the tab may have been closed or left meanwhile.
    if (!pui::IsWindow(self) || current() != tab) return;
    system = 1;
  }

  // The sequence follows the position in the list, so gaps or repeats left by adding and removing
  // rows disappear. The table then takes the same rows, which keeps grid and tab equal.
  for (size_t i = 0; i < tab->params.size(); ++i) tab->params[i].sequence = static_cast<int32_t>(i);
  paramTable.rows = tab->params;

  // Declared outside the try block because the editor is given this text after the save has
  // succeeded.
  std::string formatted;
  try {
    ZRFormula formula(name.c_str(), source.c_str(), "");
    formula.parameters = tab->params;
    formula.user_id = signedInUserId();
    formula.is_system = system;
    formula.setType(tab->type);
    formula.is_primary = tab->primary;
    // A formula that does not compile throws here and ends in one of the handlers below, so it is
    // not sent.
    formula.compile();
    // For type 2 a successful compile is not enough: a non-empty answer from checkTradingSignals
    // is shown and stops the save.
    if (tab->type == 2 && formula.parser() != nullptr) {
      const std::string missing = formula.parser()->checkTradingSignals();
      if (!missing.empty()) return tell("提示", missing);
    }
    formatted = formula.parser() != nullptr ? formula.parser()->formatSource() : source;
    const std::string params = formula.saveParameters();
    const std::string formattedUtf8 = gbkToUtf8(formatted);
    const std::string paramsUtf8 = gbkToUtf8(params);
    // Measured again because formatting can lengthen a source that passed the first check.
    if (formatted.size() > kFormulaContentMax || formattedUtf8.size() > kStoredContentMax)
      return tellUtf8("提示", "格式化后的公式超过 4095 个字节, 未保存");
    if (paramsUtf8.size() > kFormulaParamsMax) return tellUtf8("提示", "公式参数超过 1023 个字节, 未保存");

    QKIndicator payload{};
    copyField(payload.userId, sizeof payload.userId, formula.user_id);
    copyField(payload.name, sizeof payload.name, nameUtf8);
    copyField(payload.content, sizeof payload.content, formattedUtf8);
    copyField(payload.paramContent, sizeof payload.paramContent, paramsUtf8);
    payload.indicatorType = tab->type;
    payload.isPrimary = tab->primary;
    payload.isSystem = system;

    // The confirmation may have stood open and the formula been compiled since the first read, so
    // the stored version must still equal it right before the write.
    Json::Value again;
    if (!readStored(nameUtf8, again, nullptr) || again != latest) return tellUtf8("公式已更新", kConflictText);
    QKClientProxy* proxy = clientProxy();
    std::string reason;
    const int32_t rc = proxy != nullptr ? proxy->saveIndicator(payload, &reason) : 2003;
    // Returning here skips markTabSaved, so a failed save does not mark the tab as saved.
    if (rc != 0) {
      char text[512];
      const std::string why = reason.empty() ? utf8ToGbk("后端未给出原因") : utf8ToGbk(reason);
      std::snprintf(text, sizeof text, utf8ToGbk("公式保存失败(错误码 %d): %s").c_str(), static_cast<int>(rc), why.c_str());
      return tell("公式保存失败", text);
    }
  } catch (const zrformula::ZRFormulaException& e) {
    return tell("提示", e.what());
  } catch (const std::exception& e) {
    return tell("公式保存失败", utf8ToGbk("公式保存失败: ") + e.what());
  } catch (...) {
    return tellUtf8("公式保存失败", "未知错误(解析器抛出了未预期的异常)");
  }

  reloadFormulaList();
  bindTabsByTitle();
  // The cleaned name is what was stored: the tab shows and binds by it from now on, so it saves again.
  if (gbkToUtf16(name) != nameText) pui::SetWindowTextW(tab->nameEdit->hwnd(), gbkToUtf16(name).c_str());
  tab->title = pui::GetWindowText(tab->nameEdit->hwnd());
  // The list was just reloaded, so an earlier index may point at another formula. It is looked up
  // again by name and stays -1 when the name is not in the list.
  tab->formulaIndex = -1;
  for (size_t i = 0; i < formulas.size(); ++i)
    if (formulas[i]->name == utf16ToGbk(tab->title)) {
      tab->formulaIndex = static_cast<int32_t>(i);
      break;
    }
  // The editor gets the formatted text that was stored, before the tab is marked as saved.
  pui::SetWindowTextW(tab->editor->hwnd(), gbkToUtf16(formatted).c_str());
  markTabSaved(*tab);
  layoutControls();
  repaint();
  std::vector<ui::docking::CDockingWndZRBase*> charts;
  ui::docking::collectAllPanes(charts);  // the chart panes of every workspace
  // SendMessage returns only after the chart has handled the notice, so the pointer into the local
  // name stays valid for the receiver during the call.
  for (ui::docking::CDockingWndZRBase* chart : charts)
    if (chart->paneType() == ui::docking::kChartPaneType && chart->hwnd() != nullptr)
      pui::SendMessage(chart->hwnd(), kFormulaChangedNotice, 0, reinterpret_cast<pui::LPARAM>(name.c_str()));
}

// The name and the listed record are captured by value, because the list may be reloaded while the
// question is open and the index would then mean another formula.
void CDockingIndicatorManagerWnd::deleteSelectedFormula() {
  const int index = selectedFormulaIndex();
  // The button always answers: with no stored formula chosen in the tree it says what to do first.
  if (index < 0) return tellUtf8("提示", "请先在左侧列表中点选要删除的公式");
  const std::string name = formulas[static_cast<size_t>(index)]->name;
  const Json::Value listed = formulaRecordToJson(*formulas[static_cast<size_t>(index)]);
  char text[512];
  std::snprintf(text, sizeof text, utf8ToGbk("确定删除公式 %s?").c_str(), name.c_str());
  const pui::HWND self = hwnd();
  CPopupConfirmWnd::show(utf8ToGbk("删除确认").c_str(), text, 2, [this, self, name, listed](int32_t result) {
    // The handle is tested before any member is used. Comparing the window object as well covers a
    // handle that was given to a different window after this pane was destroyed.
    if (result != ui::controls::ConfirmYes || !pui::IsWindow(self) || pui::Window::fromHandle(self) != this) return;
    const std::string nameUtf8 = gbkToUtf8(name);
    Json::Value stored;
    int32_t code = 0;
    if (!readStored(nameUtf8, stored, &code)) {
      if (code != kNoStoredFormula) return tellUtf8("公式管理", "无法读取最新公式，未删除，请稍后重试。");
    }
    // A null value means the formula is already gone; this is answered like a changed one, and
    // nothing is deleted.
    if (!stored.isObject() || stored != listed) return tellUtf8("公式已更新", kConflictText);
    if (stored["system"].asInt() != 0) return tellUtf8("提示", "系统自带公式不能删除");
    QKClientProxy* proxy = clientProxy();
    const int32_t rc = proxy != nullptr ? proxy->deleteIndicator(signedInUserId().c_str(), nameUtf8.c_str()) : 2003;
    if (rc != 0) return tellUtf8("公式管理", "删除失败，请稍后重试。");
    afterDelete(name);
  });
}

void CDockingIndicatorManagerWnd::afterDelete(const std::string& nameGbk) {
  // The deleted formula's tabs close; one with unsaved changes asks first.
  for (int i = static_cast<int>(tabs.size()) - 1; i >= 0; --i)
    if (utf16ToGbk(tabs[static_cast<size_t>(i)]->title) == nameGbk) requestCloseTab(i);
  reloadFormulaList();
  bindTabsByTitle();
  repaint();
}

}  // namespace panes::chart_formula
