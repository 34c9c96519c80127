/*
 * Shows one auto-trade record in a property grid, gathers the user's edits and turns a save into
 * back-end commands. Data runs in a circle: setAutotrade copies a contract and a record in,
 * rebuildRows makes grid rows from that copy, and readRowsIntoRecord folds the rows back into it
 * before a save is checked. saveOptions then either refuses, goes to create for a record with id
 * 0, or goes straight to sendOptions. Methods hold the lock only while they copy or change the
 * record. Formula text stays in the editor until a save has checked it.
 */
#include "panes/settings/autotrade/autotrade_property_pane.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "app/command_result_notice.h"
#include "app/signed_in_user.h"
#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "contract/zr_contract.h"
#include "panes/settings/autotrade/autotrade_list_pane.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "shared/records/wire_records.h"
#include "transport/proxy/autotrade_payloads.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_record_maps.h"
#include "ui/controls/control_text.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::settings {

namespace pui = platform::ui;
namespace ce = chart::engine;
using platform::os::utf8ToGbk;
using ui::controls::CPopupPropertyGridWnd;

namespace {

// One slot, made on the first call, so installSpreadMakerHandOff and create reach the same object.
// It stays empty until something is installed, and create tests for that before calling it.
SpreadMakerHandOff& spreadMakerHandOff() {
  static SpreadMakerHandOff handOff;
  return handOff;
}

constexpr pui::UINT kGridId = 1, kEditorId = 3081, kSaveId = 3082, kParamTableId = 3083;
// Pane-private: the rows are made again after the kind of a new auto-trade changed in the grid.
constexpr pui::UINT kKindChangedMessage = 0xA38;
constexpr platform::gfx::COLORREF kBlack = 0x000000;

// Adding 0.5 before the cast rounds a positive size to the nearest pixel: 6 units at a scale of
// 1.25 give 7.5 + 0.5 = 8. The scale is the one in force at the call, hence the UiScaleScope in
// windowProc and layoutChildren.
int px(float n) { return static_cast<int>(n * currentUiScale() + 0.5f); }

// Leaves the pointer null, so setAutotrade can run repeatedly and the destructor can follow
// without deleting a contract twice.
void freeContract(tillerbay::ZRContract*& c) {
  if (c == nullptr) return;
  c->clearLegs();
  delete c;
  c = nullptr;
}

// What 737 carries of a record beyond the record itself.
AutoTradeSpecialInput specialInputOf(const AutotradeRow& r) {
  const AutotradeKindFields k = autotradeKindFields(r);
  AutoTradeSpecialInput in;
  in.indicatorName = k.indicatorName;
  in.isPrimary = k.isPrimary;
  in.firstPeriod = k.kamaN1;
  in.secondPeriod = k.kamaN2;
  in.firstPower = k.kamaPower1;
  in.secondPower = k.kamaPower2;
  in.indicatorParams = k.indicatorParams;
  in.formula = k.indicatorContent;
  return in;
}

}  // namespace

CDockingCTPAutotradePropertyWnd::CDockingCTPAutotradePropertyWnd() : record_(std::make_unique<AutotradeRow>()) {
  // An all-zero record has id 0, so a pane that was handed nothing counts as new. Zeroing the
  // bytes works only while AutotradeRow stays a plain struct without members that own memory.
  std::memset(record_.get(), 0, sizeof *record_);
  setPaneType(kAutotradePropertyPaneType);
}

CDockingCTPAutotradePropertyWnd::~CDockingCTPAutotradePropertyWnd() { freeContract(contract_); }

AutotradeRow CDockingCTPAutotradePropertyWnd::record() const {
  // The mutex is not recursive: neither this method nor one that uses it, such as running, may be
  // called while lock_ is held.
  const std::lock_guard<std::mutex> guard(lock_);
  return *record_;
}

int CDockingCTPAutotradePropertyWnd::zone() const {
  // Building and reading the rows both take the zone from here, so a date goes back through the
  // offset it was shown with. Without a contract the kind is 0, which means China time.
  return autotradeDateZone(contract_ != nullptr ? static_cast<int32_t>(contract_->exchange_type) : 0);
}

bool CDockingCTPAutotradePropertyWnd::running() const {
  int64_t id = 0;
  int32_t own = 0;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    id = record_->id;
    own = record_->isEnabled;
  }
  const std::optional<QKAutotradeStatus> status = clientAutotradeStatusMap().get(id);
  return status ? status->is_enabled != 0 : own != 0;
}

int CDockingCTPAutotradePropertyWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  // paintGdi fills the whole client area with black; clipping the children keeps that fill from
  // covering the grid and the button.
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  grid_ = CPopupPropertyGridWnd::create(hwnd(), kGridId);
  if (grid_ == nullptr) return -1;
  grid_->onReadOnlyClick = [this](int) {
    tell("无法修改", utf8ToGbk("该参数影响算法交易的初始化\n须先关闭[状态]开关才能修改"));
  };
  grid_->onCustomButton = [this](int rowId, int add) {
    if (rowId != kRowFormulaParams) return;
    if (add == 1) {
      if (!paramTable_.addParam()) tell("提示", utf8ToGbk("一个公式最多 10 个参数"));
    } else if (!paramTable_.removeSelectedParam()) {
      tell("提示", utf8ToGbk("请先点选要删除的参数行"));
    }
  };
  // The table and the editor are children of the grid, not of the pane, because they sit inside
  // grid rows. Both stay hidden until rebuildRows hands their windows to the rows of a formula
  // auto-trade.
  if (paramTable_.create(grid_->hwnd(), kParamTableId)) {
    paramTable_.columnCount = 2;
    paramTable_.valueColumnTitle = utf8ToGbk("当前值");
    paramTable_.changeCallback = [this](bool rowsChanged) {
      // The record takes the table's values first. The rows are made again only when a parameter
      // was added or removed, since the count sets the height of the table's row; true keeps
      // rebuildRows from reloading the table being edited.
      readRowsIntoRecord();
      if (rowsChanged) rebuildRows(true);
    };
    pui::ShowWindow(paramTable_.hwnd(), pui::SW_HIDE);
  }
  if (editor_.create(pui::RECT{0, 0, 10, 10}, grid_->hwnd(), kEditorId)) {
    applyFormulaEditorStyle(editor_);
    editor_.setFont(ui::controls::uiFont(6), true);
    pui::ShowWindow(editor_.hwnd(), pui::SW_HIDE);
  }
  if (saveButton_.createChild(hwnd(), pui::RECT{0, 0, 80, 28}, kSaveId)) {
    saveButton_.setText(utf8ToGbk("保存").c_str());
    saveButton_.setClickHandler([this](int32_t) { saveOptions(); });
  }
  // From here on setAutotrade may touch the child windows. A record handed over earlier was only
  // stored, and the rebuild below shows it.
  created_ = true;
  rebuildRows(false);
  layoutChildren();
  setMinFloatSize(260, 200);
  return 0;
}

void CDockingCTPAutotradePropertyWnd::setAutotrade(const tillerbay::ZRContract* contract, const AutotradeRow* record) {
  // The old contract is dropped even when no new one is given, whereas a null record leaves the
  // present record and its comparison values in place.
  freeContract(contract_);
  if (contract != nullptr) contract_ = contract->clone();
  if (record != nullptr) {
    const std::lock_guard<std::mutex> guard(lock_);
    *record_ = *record;
    // Baseline for later saves: while the auto-trade runs, saveOptions compares the computed
    // fields and the formula text with these two values.
    received_ = computedFieldsOf(*record_);
    receivedSource_ = autotradeKindFields(*record_).indicatorContent;
  }
  if (!created_) return;
  rebuildRows(false);
  if (this->record().type == 1) showEditorSource();
  layoutChildren();
  if (pui::IsWindowVisible(editor_.hwnd())) editor_.updateScrollBars();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingCTPAutotradePropertyWnd::newAutotrade(const tillerbay::ZRContract& contract, const std::string& accountId,
                                                   int32_t periodType) {
  AutotradeRow r;
  std::memset(&r, 0, sizeof r);
  r.type = 1;
  r.periodType = periodType;
  // One lot each way, as a stored auto-trade starts: the back end refuses 0 lots.
  r.longInitPosition = 1;
  r.shortInitPosition = 1;
  copyFixedText(r.userId, signedInUser().userId.c_str());
  copyFixedText(r.accountId, accountId.c_str());
  copyFixedText(r.contract, contract.contract);
  copyFixedText(r.contractName,
                contract.isMultiLeg && contract.longName[0] != '\0' ? contract.longName : contract.contractName);
  copyFixedText(r.signalAction, "O");
  creating_ = false;
  setTitle(u"新建算法交易");
  setAutotrade(&contract, &r);
}

void CDockingCTPAutotradePropertyWnd::loadParams() {
  const AutotradeKindFields kind = autotradeKindFields(record());
  ZRFormula formula("", "", kind.indicatorParams.c_str());
  std::vector<FormulaParamRow> rows = formula.parameters;
  for (FormulaParamRow& p : rows) p.defaultValue = p.value;
  paramTable_.commitEdit(false);
  paramTable_.setParams(rows);
}

std::string CDockingCTPAutotradePropertyWnd::paramJson() const {
  if (paramTable_.rows.empty()) return {};
  ZRFormula formula("", "", "");
  formula.parameters = paramTable_.rows;
  // Numbers the rows by their present position, so a removal leaves no gap: taking the middle one
  // out of 0, 1 and 2 gives 0 and 1.
  for (std::size_t i = 0; i < formula.parameters.size(); ++i) formula.parameters[i].sequence = static_cast<int32_t>(i);
  return formula.saveParameters();
}

void CDockingCTPAutotradePropertyWnd::showEditorSource() {
  if (editor_.hwnd() == nullptr) return;
  editor_.document().setText(platform::os::gbkToUtf16(autotradeKindFields(record()).indicatorContent));
  editor_.clearStyleCache();
  pui::InvalidateRect(editor_.hwnd(), nullptr, false);
}

std::string CDockingCTPAutotradePropertyWnd::editorSource() const {
  return platform::os::utf16ToGbk(editor_.document().getText());
}

void CDockingCTPAutotradePropertyWnd::rebuildRows(bool keepScroll) {
  if (grid_ == nullptr || grid_->hwnd() == nullptr) return;
  const bool run = running();
  const AutotradeRow r = record();
  AutotradeRowHosts hosts;
  if (r.type == 1) {
    // keepScroll has a second meaning here: false reloads the parameter table from the record,
    // true leaves the table as the user has it. The row height below is worked out afterwards
    // because it depends on the number of parameters.
    if (!keepScroll) loadParams();
    hosts.paramTable = paramTable_.hwnd();
    hosts.editor = editor_.hwnd();
    hosts.paramRowHeight = autotradeParamRowHeight(grid_->rowHeight(), paramTable_.rows.size(), currentUiScale());
    hosts.editorRowHeight = px(200);
  } else {
    if (paramTable_.hwnd() != nullptr) pui::ShowWindow(paramTable_.hwnd(), pui::SW_HIDE);
    if (editor_.hwnd() != nullptr) pui::ShowWindow(editor_.hwnd(), pui::SW_HIDE);
  }
  grid_->setRows(buildAutotradePropertyRows(r, run, zone(), hosts),
                 [this](CPopupPropertyGridWnd*) {
                   // The kind is taken before the read, which is what can change it, so the
                   // comparison tells a kind change from any other edit.
                   const int32_t kind = record().type;
                   readRowsIntoRecord();
                   // Another kind has rows of its own: they are made once the grid's edit is over.
                   if (record().type != kind && hwnd() != nullptr) pui::PostMessage(hwnd(), kKindChangedMessage, 0, 0);
                 },
                 keepScroll);
}

void CDockingCTPAutotradePropertyWnd::readRowsIntoRecord() {
  if (grid_ == nullptr) return;
  // The parameter text is made before locking, so the lock covers only the update. The formula's
  // name and source are not read here; saveOptions stores them once they pass the check.
  const std::string json = paramJson();
  const std::lock_guard<std::mutex> guard(lock_);
  readAutotradePropertyRows(grid_->rows, zone(), json, *record_);
}

void CDockingCTPAutotradePropertyWnd::tell(const char* titleUtf8, const std::string& textGbk) {
  ui::controls::CPopupConfirmWnd::show(utf8ToGbk(titleUtf8).c_str(), textGbk.c_str(), 0, nullptr);
}

void CDockingCTPAutotradePropertyWnd::saveOptions() {
  const bool run = running();
  readRowsIntoRecord();
  if (run) {
    // The guard compares with the record as it came, so edits read back before the save count too.
    bool changed = false;
    {
      const std::lock_guard<std::mutex> guard(lock_);
      changed = computedFieldsOf(*record_) != received_;
      // Only the computed fields go back: with a received period code of 4 and an edit to 6, the
      // record returns to 4, while an edited memo stays in it. Nothing is sent.
      if (changed) restoreComputedFields(*record_, received_);
    }
    if (changed) {
      tell("无法修改", utf8ToGbk("计算类参数(周期/序列范围/Tick队列)\n须先关闭[状态]开关才能修改"));
      return;
    }
  }
  AutotradeRow r = record();
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  if (r.type == 1) {
    const std::string name = grid_ != nullptr ? grid_->getValue(kRowFormulaName) : std::string();
    // A parameter cell may still be open for typing. Its edit must be committed before the rows
    // are read, or the JSON would miss it; r is copied again because the earlier copy predates
    // this.
    paramTable_.commitEdit(true);
    readRowsIntoRecord();
    r = record();
    const FormulaCheck check = checkAutotradeFormula(name, editorSource(), paramJson(), run, receivedSource_);
    if (!check.ok) {
      ui::controls::CPopupConfirmWnd::show(check.title.c_str(), check.text.c_str(), 0, nullptr);
      return;
    }
    // The terminator needs a byte too, so the longest formula that passes has kMaxFormulaBytes - 1
    // bytes. The checked text is measured, not the typed one, because formatting can change the
    // length.
    if (check.source.size() + 1 > kMaxFormulaBytes) {
      tell("提示", utf8ToGbk("指标公式过长, 无法保存"));
      return;
    }
    AutotradeKindFields kind = autotradeKindFields(r);
    kind.indicatorName = check.name;
    kind.indicatorContent = check.source;
    storeAutotradeKindFields(r, kind);
    {
      const std::lock_guard<std::mutex> guard(lock_);
      *record_ = r;
    }
    // The check may have reformatted the formula, so the editor is given the text that was stored.
    showEditorSource();
  }
  if (r.id == 0) {
    create(r);
    return;
  }
  sendOptions(r);
}

void CDockingCTPAutotradePropertyWnd::sendOptions(const AutotradeRow& r) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  // The handler captures nothing of the pane, so an answer that comes after the pane has closed
  // does no harm to it.
  auto notify = [](int32_t code, const char* message, const char*) { notifyCommandResult(code, message); };
  if (r.type == 1 || r.type == 4 || r.type == 35 || r.type == 36)
    proxy->sendAutotradeSpecialOption(r, specialInputOf(r), notify);
  proxy->sendAutotradeBasicOption(r, notify);
  // Counts once per call, whether one or two commands went out. The rows are then made again so
  // that their read-only state follows the current running status.
  ++sends_;
  rebuildRows(true);
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingCTPAutotradePropertyWnd::create(const AutotradeRow& r) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || creating_) return;
  if (r.contract[0] == '\0') {
    tell("提示", utf8ToGbk("请先选择算法交易的合约"));
    return;
  }
  if (r.accountId[0] == '\0' || !proxy->isAccountLoggedIn(r.accountId)) {
    tell("提示", utf8ToGbk("算法交易的账户未登录: 请在图表上选择已登录账户的合约或策略后再新建"));
    return;
  }
  // A spread maker lives on a two-leg combination with its tiers: the chart of the combination makes it.
  if (r.type == 37) {
    // Evaluated left to right: a contract must be present and a hand-off installed before it is
    // called. Both outcomes end in a message and a return, so no 700 goes out for this kind.
    if (contract_ != nullptr && spreadMakerHandOff() && spreadMakerHandOff()(*contract_))
      tell("提示", utf8ToGbk("价差做市由组合合约的图表新建: 新建后在图表上右键菜单\"新增价差做市挡位\"添加挡位"));
    else
      tell("提示", utf8ToGbk("价差做市在两腿组合合约(腿口径=买一/卖一)的图表上新建: 右键菜单\"新增价差做市挡位\""));
    return;
  }
  creating_ = true;
  // The pane can be gone when the answer arrives, so the callback keeps a reference to resolve
  // then instead of a raw pointer.
  const ui::docking::PaneRef ref = getPaneRef();
  proxy->addAutotrade(r, [ref](int32_t code, const char* message, const char* body) {
    auto* self = dynamic_cast<CDockingCTPAutotradePropertyWnd*>(ref.resolve());
    if (self != nullptr) self->creating_ = false;
    if (code != 0) {
      notifyCommandResult(code, message);
      return;
    }
    // A null body or one that does not start with a number gives 0 and is refused below; "1234"
    // gives 1234.
    const long long id = body != nullptr ? std::strtoll(body, nullptr, 10) : 0;
    if (id <= 0) {
      notifyCommandResult(-1, "新建算法交易失败: 后台未给出编号");
      return;
    }
    if (self != nullptr) self->adoptNewId(id);
  });
}

void CDockingCTPAutotradePropertyWnd::adoptNewId(int64_t id) {
  AutotradeRow r;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    record_->id = id;
    // Keeps the low 32 bits: id 1234 gives 1234, and 4294967301 gives 5.
    record_->sequence = static_cast<int32_t>(id & 0xffffffff);
    received_ = computedFieldsOf(*record_);
    r = *record_;
  }
  char title[64];
  std::snprintf(title, sizeof title, "算法交易属性[%d]", r.sequence);
  setTitle(platform::os::utf8ToUtf16(title));
  // The lists show the new auto-trade at once; the back end lists it once its row is stored.
  std::vector<ui::docking::CDockingWndZRBase*> lists;
  ui::docking::collectPanesOfType(kAutotradeListPaneType, lists, 1);
  // Each list gets a heap copy of its own as a raw pointer. Nothing here frees it, so the
  // receiving pane has to take ownership.
  for (ui::docking::CDockingWndZRBase* list : lists)
    if (list->hwnd() != nullptr)
      pui::SendMessage(list->hwnd(), kAutotradeAddedOrDeletedMessage, 1,
                       reinterpret_cast<pui::LPARAM>(new AutotradeRow(r)));
  sendOptions(r);
}

void CDockingCTPAutotradePropertyWnd::layoutChildren() {
  if (hwnd() == nullptr) return;
  const UiScaleScope scale(hwnd());  // the children sit in this window's pixels, whoever lays them out
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  const int buttonHeight = px(28), margin = px(8);
  // At scale 1 in a client area of 300 by 400 the grid ends at 400 - 28 - 8 - 6 = 358 and the
  // button starts at x 212, y 364. The floor of 0 keeps the height from going negative in a very
  // low window.
  const int gridBottom = std::max(0, static_cast<int>(client.bottom) - buttonHeight - margin - px(6));
  if (grid_ != nullptr && grid_->hwnd() != nullptr) pui::MoveWindow(grid_->hwnd(), 0, 0, client.right, gridBottom, true);
  if (saveButton_.hwnd() != nullptr)
    pui::MoveWindow(saveButton_.hwnd(), client.right - margin - px(80), client.bottom - buttonHeight - margin, px(80),
                    buttonHeight, true);
}

void CDockingCTPAutotradePropertyWnd::pasteIntoFormula() {
  if (editor_.hwnd() == nullptr) return;
  editor_.selectToOffset(-1);
  pasteIntoFormulaEditor(editor_);
}

bool CDockingCTPAutotradePropertyWnd::preTranslateMessage(pui::MSG& msg) {
  if (msg.message == pui::WM_KEYDOWN && editor_.hwnd() != nullptr && msg.hwnd == editor_.hwnd()) {
    const int vk = static_cast<int>(msg.wParam);
    const bool shift = pui::GetKeyState(pui::VK_SHIFT) < 0;
    // Control counts only without Shift, so with both held the key handler is told of Shift alone.
    const bool ctrl = !shift && pui::GetKeyState(pui::VK_CONTROL) < 0;
    auto paste = [](CZrFormulaEditCtrl& e) {
      e.selectToOffset(-1);
      pasteIntoFormulaEditor(e);
    };
    if (handleFormulaEditorKey(editor_, vk, shift, ctrl, paste)) return true;
  }
  // A wheel message addressed to another window goes to the editor when the cursor is over it, so
  // the formula scrolls without having the focus. Returning true ends the handling, so the grid
  // does not scroll as well.
  if (msg.message == pui::WM_MOUSEWHEEL && editor_.hwnd() != nullptr && msg.hwnd != editor_.hwnd() &&
      pui::IsWindowVisible(editor_.hwnd())) {
    pui::POINT at{};
    pui::RECT box{};
    if (pui::GetCursorPos(&at) && pui::GetWindowRect(editor_.hwnd(), &box) && at.x >= box.left && at.x < box.right &&
        at.y >= box.top && at.y < box.bottom) {
      platform::ui::SendMessage(editor_.hwnd(), msg.message, msg.wParam, msg.lParam);
      return true;
    }
  }
  return CDockingWndZRBase::preTranslateMessage(msg);
}

void CDockingCTPAutotradePropertyWnd::paintGdi(platform::gfx::DC& dc, const pui::RECT& client) {
  ce::fillRectAlpha(&dc, client, ce::getCachedPen(1, kBlack), ce::getCachedSolidBrush(kBlack), 1.0);
}

pui::LRESULT CDockingCTPAutotradePropertyWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_DESTROY:
      // With the pointer cleared, later calls of rebuildRows, readRowsIntoRecord and
      // layoutChildren skip the grid.
      grid_ = nullptr;  // the grid frees itself with its window
      return CDockingWndZRBase::windowProc(m, w, l);
    case kKindChangedMessage:
      rebuildRows(true);
      if (record().type == 1) showEditorSource();
      layoutChildren();
      return 0;
    case pui::WM_SIZE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layoutChildren();
      pui::InvalidateRect(hwnd(), nullptr, false);
      // The editor is a window inside the grid and is not repainted by invalidating the pane, so
      // it is invalidated by itself.
      if (editor_.hwnd() != nullptr) pui::InvalidateRect(editor_.hwnd(), nullptr, false);
      return r;
    }
    default:
      return CDockingWndZRBase::windowProc(m, w, l);
  }
}

// Replaces whatever was installed before; an empty function makes create show the message that
// explains where a spread maker is made.
void installSpreadMakerHandOff(SpreadMakerHandOff handOff) { spreadMakerHandOff() = std::move(handOff); }

void registerAutotradePropertyPaneType() {
  ui::docking::registerPaneType(kAutotradePropertyPaneType, [] { return new CDockingCTPAutotradePropertyWnd; }, false,
                                false);
}

}  // namespace panes::settings
