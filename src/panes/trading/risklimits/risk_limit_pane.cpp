/*
 * Shows and edits one account's contract limits, with the back-end calls made in jobs. A reload
 * puts up the default row alone and posts a job, whose heap-allocated answer returns as a window
 * message and refills the table. An edit changes its cell at once and is rolled back if the store
 * fails, whereas an added contract gets a row only after it is stored. Answers carry a pane
 * reference taken before the job was posted and are dropped when it no longer resolves to this
 * pane. Table rows count from 1, so table row 1 is index 0 of rows_, the default row.
 */
#include "panes/trading/risklimits/risk_limit_pane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "app/frontend_tasks.h"
#include "app/ui_scale.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "core/code_page.h"
#include "panes/trading/common/failure_notice.h"
#include "panes/trading/common/pane_metrics.h"
#include "panes/trading/common/table_below_header.h"
#include "panes/trading/common/table_cell_text.h"
#include "panes/trading/risklimits/contract_picker_hook.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/tables/table_column.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::trading {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::UINT kTableId = 5601;
constexpr int kTableFontSlot = 2;
// COLORREF is laid out as 0x00BBGGRR, so the hex digits run opposite to the RGB notes.
constexpr pui::COLORREF kDefaultContract = 0x3CAAFF;  // (255, 170, 60)
constexpr pui::COLORREF kContract = 0xFFFFFF;
constexpr pui::COLORREF kZeroLimit = 0x8C8C8C;
constexpr pui::COLORREF kLimit = 0x3CBEE6;  // (230, 190, 60)
constexpr pui::COLORREF kStrip = 0x000000;
constexpr pui::COLORREF kStripLine = 0x808080;
constexpr pui::COLORREF kHover = 0x3C3A3A;  // (58, 58, 60)
// Indexed by Button, like buttons_ and the tips in tipAt(): refresh, add, delete.
constexpr int kButtonIcons[3] = {378, 377, 376};

// The pattern is converted to the ANSI code page before formatting, so text must already be in it.
// An empty text selects the call that passes the number alone, so such a pattern may hold %d but
// no %s. Output beyond 255 bytes is cut.
std::string format(const char* utf8Pattern, const std::string& text, int32_t number = 0) {
  char out[256];
  const std::string pattern = utf8ToAcpString(utf8Pattern);
  if (text.empty()) std::snprintf(out, sizeof out, pattern.c_str(), number);
  else std::snprintf(out, sizeof out, pattern.c_str(), text.c_str(), number);
  return out;
}

int toolbarHeight() { return ui::docking::headerBarHeight(); }

}  // namespace

CDockingRiskLimitWnd::CDockingRiskLimitWnd() { setPaneType(kRiskLimitPaneType); }

// Jobs are registered under this pointer, so they are joined before the object goes away.
CDockingRiskLimitWnd::~CDockingRiskLimitWnd() { qk_frontend_tasks::joinJobsOf(this, false); }

int CDockingRiskLimitWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  // Keeps the pane's own painting from drawing over the table, which is a child window.
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  std::vector<ui::controls::TableColumn*> columns;
  auto* contract = ui::controls::makeTableColumn(utf8ToAcpString("合约      ").c_str(), "contract", 0, 1);
  contract->stretch = true;
  columns.push_back(contract);
  // The order matters: these become columns 1 to 5, the numbers that limitAt(), commitCellEdit()
  // and the store answers use.
  const struct {
    const char* title;
    const char* key;
  } limits[] = {{"    发单", "orderCount"},
                {"    撤单", "cancelCount"},
                {"    成交", "tradeCount"},
                {"  撤单Fak", "fakCancelCount"},
                {"    信息量", "messageVolume"}};
  for (const auto& c : limits) {
    auto* column = ui::controls::makeTableColumn(utf8ToAcpString(c.title).c_str(), c.key, 0, -1);
    column->editable = 1;
    column->editKind = 2;
    columns.push_back(column);
  }
  // Returning -1 from WM_CREATE makes the window creation fail, so the pane does not exist without
  // its table; missing tool-tips, further down, are tolerated.
  if (!createTableBelowHeader(*this, table_, kTableId, this, makeColumnLayoutBinding("limits", "default", "columns-v1"),
                              std::move(columns)))
    return -1;
  rebuildAccounts();
  layout();
  if (tips_.createChild(hwnd())) {
    tips_.create(hwnd());
    tips_.setTipProvider([this](pui::POINT p) { return tipAt(p); });
  }
  return 0;
}

std::u16string CDockingRiskLimitWnd::tipAt(pui::POINT p) const {
  static const char16_t* const tips[3] = {u"刷新", u"添加合约限额", u"删除选中合约限额"};
  // The buttons are tested first; a point on neither a button nor the selector gets an empty tip.
  const int button = buttonAt(p);
  if (button >= 0) return tips[button];
  if (pui::PtInRect(choice_.selector.rect, p)) return u"切换操作账户";
  return {};
}

bool CDockingRiskLimitWnd::preTranslateMessage(pui::MSG& msg) {
  tips_.preTranslateMessage(msg);
  return CDockingWndZRBase::preTranslateMessage(msg);
}

// Positions run left to right from the selector. If scaledPx leaves values unchanged, the selector
// spans 10 to 200 and the buttons span 220 to 250, 255 to 285 and 290 to 320. Painting and hit
// tests both read these rectangles.
void CDockingRiskLimitWnd::layout() {
  placeTableBelowHeader(*this, table_);
  const int h = toolbarHeight();
  const int ten = scaledPx(10);
  choice_.selector.rect = pui::RECT{ten, 2, ten + scaledPx(190), h - 2};
  int left = choice_.selector.rect.right + 2 * ten;
  for (pui::RECT& b : buttons_) {
    b = pui::RECT{left, 2, left + scaledPx(30), h - 2};
    left = b.right + ten / 2;
  }
}

void CDockingRiskLimitWnd::rebuildAccounts() {
  choice_.rebuild(account_);
  // Only an empty choice falls back to the first account. A remembered account that is not in the
  // list is kept, and reload() then asks nothing for it.
  if (account_.empty() && !choice_.ids.empty()) account_ = choice_.ids.front();
}

void CDockingRiskLimitWnd::saveState(Json::Value& state) {
  CDockingWndZRBase::saveState(state);
  state["riskLimits"]["accountId"] = account_;
}

void CDockingRiskLimitWnd::loadState(const Json::Value& state) {
  CDockingWndZRBase::loadState(state);
  // JsonCpp's const operator[] may be used only on an object or null, so each level is tested
  // before it is indexed. A missing key yields null, which the isString test rejects.
  if (state.isObject() && state["riskLimits"].isObject()) {
    const Json::Value& id = state["riskLimits"]["accountId"];
    // An id longer than 32 bytes is ignored and the current account stays.
    if (id.isString() && id.asString().size() <= 32) account_ = id.asString();
  }
  rebuildAccounts();
  reload();
}

void CDockingRiskLimitWnd::onDataChanged() {
  rebuildAccounts();
  reload();
  setDirty();
}

void CDockingRiskLimitWnd::unsubscribe() {
  // Subscriptions are keyed by the window handle, jobs by the pane pointer, so each needs its own
  // call.
  if (QKClientProxy* proxy = clientProxy()) proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(hwnd()));
  qk_frontend_tasks::stopOwner(this, false);
}

// Stores the rows before touching the table, because the table's callbacks read rows_. The rows
// are taken by value, which lets onStoreAnswer() move rows_ out and back in through the same path.
void CDockingRiskLimitWnd::applyRows(RiskLimitRows rows) {
  rows_ = std::move(rows);
  // Selection is an index from 0 here and a row from 1 in the table; -1 means none in both.
  table_.selectedRow = selected_ >= 0 ? selected_ + 1 : -1;
  // Without a table window the data is kept and only the display work is skipped.
  if (table_.hwnd() == nullptr) return;
  const auto n = static_cast<int32_t>(rows_.rows.size());
  table_.setRowCount(n);
  // Columns are not laid out again while a drag is under way.
  if (!table_.dragStarted) table_.recalcLayout();
  table_.appliedRowCount = n;
  table_.refresh();
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingRiskLimitWnd::reload() {
  // The new list may order its rows differently, so an old index could point at another contract.
  selected_ = -1;
  // Until an answer comes the default row stands alone; a later reload outdates this one's answer.
  bumpStateRevision();
  applyRows(arrangeLimitRows({}));
  const std::string account = account_;
  // Asks only for an account that the selector has selected; otherwise the default row stays as
  // the whole table.
  if (account.empty() || choice_.selectedId() != account || clientProxy() == nullptr) return;
  const ui::docking::PaneRef ref = getPaneRef();
  const pui::HWND window = hwnd();
  // The job captures copies and no pane pointer; the pane is reached again only through the posted
  // message.
  qk_frontend_tasks::post(this, [ref, window, account] {
    // The proxy is fetched again because it may have gone since the check on the UI thread.
    QKClientProxy* proxy = clientProxy();
    if (proxy == nullptr) return;
    auto answer = std::make_unique<ListAnswer>();
    answer->ref = ref;
    answer->account = account;
    proxy->queryContractLimitSettings(account.c_str(), answer->rows, &answer->truncated);
    // Ownership passes with a successful post; if posting fails, the unique_ptr still frees the
    // answer.
    if (pui::PostMessage(window, kLimitListAnswerMessage, 0, reinterpret_cast<pui::LPARAM>(answer.get())))
      answer.release();  // the pane's handler owns it now
  });
}

void CDockingRiskLimitWnd::onListAnswer(ListAnswer* raw) {
  // Taking ownership first means that a stale answer is freed on the early return too.
  const std::unique_ptr<ListAnswer> answer(raw);
  if (answer->ref.resolve() != this) return;
  ++listsTaken_;
  if (answer->truncated)
    postFailureNotice(format("委托风控: 服务端限额行数超容量被截断, 当前只显示 %d 行", {},
                             static_cast<int32_t>(answer->rows.size())));
  applyRows(arrangeLimitRows(answer->rows));
}

// Sends one row to the back end. Column 0 marks an add, and 1 to 5 an edit whose old value travels
// along for the rollback. The row is copied before anything else happens, so the caller's
// reference need not outlive the call.
void CDockingRiskLimitWnd::postStore(const ContractLimitSetting& row, int column, int32_t oldValue) {
  const std::string account = account_;
  const ui::docking::PaneRef ref = getPaneRef();
  const pui::HWND window = hwnd();
  auto answer = std::make_unique<StoreAnswer>();
  answer->ref = ref;
  answer->account = account;
  answer->row = row;
  answer->column = column;
  answer->oldValue = oldValue;
  // Counts as a failure until the back end says otherwise, which covers a missing proxy both here
  // and in the job.
  answer->result = -1;
  if (account.empty() || clientProxy() == nullptr) {
    // With no account or proxy the failure is handled synchronously, so a caller's cell may
    // already be rolled back when postStore() returns.
    onStoreAnswer(answer.release());
    return;
  }
  // The shared_ptr keeps the lambda copyable, which a unique_ptr capture would not; the job then
  // posts a copy of its own.
  qk_frontend_tasks::post(this, [window, answer = std::shared_ptr<StoreAnswer>(std::move(answer))]() mutable {
    QKClientProxy* proxy = clientProxy();
    auto owned = std::make_unique<StoreAnswer>(*answer);
    if (proxy != nullptr) owned->result = proxy->saveContractLimitSetting(owned->account.c_str(), owned->row);
    if (pui::PostMessage(window, kLimitStoreAnswerMessage, 0, reinterpret_cast<pui::LPARAM>(owned.get())))
      owned.release();
  });
}

void CDockingRiskLimitWnd::onStoreAnswer(StoreAnswer* raw) {
  const std::unique_ptr<StoreAnswer> answer(raw);
  if (answer->ref.resolve() != this) return;
  ++storesTaken_;
  const std::string contract = limitContract(answer->row);
  if (answer->column == 0) {
    if (answer->result != 0) {
      postFailureNotice(format("委托风控: 添加 %s 失败, 未写入后端", contract));
      return;
    }
    // Checked again because the table may have gained this contract while the store was running; a
    // second row for it would be wrong.
    if (!mayAddLimitContract(contract, rows_)) return;  // listed meanwhile
    // rows and stored are parallel vectors, so both must grow together.
    rows_.rows.push_back(answer->row);
    rows_.stored.push_back(true);
    selected_ = static_cast<int>(rows_.rows.size()) - 1;
    applyRows(std::move(rows_));
    return;
  }
  // The row is found by contract, not by the index it had when the edit was sent.
  for (std::size_t i = 0; i < rows_.rows.size(); ++i) {
    if (limitContract(rows_.rows[i]) != contract) continue;
    if (answer->result == 0) {
      rows_.stored[i] = true;
    } else {
      // For an edit from 5 to 8 that fails, oldValue is 5 and the cell shows 5 again.
      limitAt(rows_.rows[i], answer->column) = answer->oldValue;
      postFailureNotice(format("委托风控: %s 保存失败, 已回退为 %d", contract, answer->oldValue));
    }
    break;
  }
  table_.refresh();
  setDirty();
}

// Shows the new value at once and lets the answer confirm or undo it. Text that parses to the
// current value sends nothing.
void CDockingRiskLimitWnd::commitCellEdit(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column,
                                          const char* text) {
  // Row 0 wraps to a huge index here, but the row < 1 test returns before it is used.
  const std::size_t index = static_cast<std::size_t>(row - 1);
  if (row < 1 || index >= rows_.rows.size() || column < 1 || column > 5) return;
  const int32_t value = parseLimitText(text);
  int32_t& cell = limitAt(rows_.rows[index], column);
  if (value == cell) return;
  const int32_t old = cell;
  // Must precede postStore(), which may fail synchronously and restore the old value; written
  // afterwards, the rejected value would stay.
  cell = value;
  postStore(rows_.rows[index], column, old);
  table_.refresh();
  setDirty();
}

void CDockingRiskLimitWnd::refuse() {
  ++refusals_;
  pui::MessageBeep(pui::MB_ICONWARNING);
}

void CDockingRiskLimitWnd::pressButton(int button) {
  switch (button) {
    case kRefresh:
      reload();
      return;
    case kAdd: {
      if (account_.empty()) return refuse();
      const pui::HWND window = hwnd();
      openContractPicker(this, account_, 6, false,
                         [this, window](std::unique_ptr<tillerbay::ZRContract> contract, const std::string&) {
                           // The answer may come after the pane's window has gone, so the window
                           // is tested before the pane is used.
                           if (!pui::IsWindow(window)) return;
                           onContractPicked(std::move(contract));
                         });
      return;
    }
    case kDelete:
      askDelete();
      return;
    default:
      return;
  }
}

void CDockingRiskLimitWnd::onContractPicked(std::unique_ptr<tillerbay::ZRContract> contract) {
  // The length is bounded by the field's size, so a code that fills the array without a terminator
  // is not read past its end.
  const std::string code = contract != nullptr ? std::string(contract->contract, strnlen(contract->contract, sizeof contract->contract)) : std::string();
  if (!mayAddLimitContract(code, rows_)) return refuse();
  // No row is added yet; onStoreAnswer() does that once the back end has accepted the contract.
  postStore(limitRowFor(code, rows_), 0, 0);
}

ui::controls::CPopupConfirmWnd* CDockingRiskLimitWnd::askDelete() {
  // Index 0 is the default row, which cannot be deleted, and -1 means no selection.
  if (selected_ <= 0 || selected_ >= static_cast<int>(rows_.rows.size())) {
    refuse();
    return nullptr;
  }
  // Contract, stored flag and account are copied now, so selecting another row while the question
  // is open does not change what is deleted.
  const std::string contract = limitContract(rows_.rows[static_cast<std::size_t>(selected_)]);
  const bool stored = rows_.stored[static_cast<std::size_t>(selected_)];
  const std::string account = account_;
  const pui::HWND window = hwnd();
  const ui::docking::PaneRef ref = getPaneRef();
  return ui::controls::CPopupConfirmWnd::show(
      utf8ToAcpString("删除确认").c_str(), format("删除 %s 的委托风控?", contract).c_str(), 2,
      [this, window, ref, contract, stored, account](int32_t result) {
        // Only result 2 confirms. The reference predates the question, so a reload in the meantime
        // cancels the delete.
        if (result != 2 || !pui::IsWindow(window) || ref.resolve() != this) return;
        // A row that the back end never stored needs no delete call; reloading is enough to drop
        // it.
        if (!stored || account.empty() || clientProxy() == nullptr) {
          reload();
          return;
        }
        // The delete runs off the UI thread; the reload follows its answer.
        const ui::docking::PaneRef after = getPaneRef();
        qk_frontend_tasks::post(this, [window, after, account, contract] {
          auto answer = std::make_unique<StoreAnswer>();
          answer->ref = after;
          // Tells windowProc that this is a delete's answer, since adds and edits use columns 0 to
          // 5.
          answer->column = -1;
          std::snprintf(answer->row.contract, sizeof answer->row.contract, "%s", contract.c_str());
          QKClientProxy* proxy = clientProxy();
          answer->result = proxy != nullptr ? proxy->deleteContractLimitSetting(account.c_str(), contract.c_str()) : -1;
          if (pui::PostMessage(window, kLimitStoreAnswerMessage, 0, reinterpret_cast<pui::LPARAM>(answer.get())))
            answer.release();
        });
      });
}

void CDockingRiskLimitWnd::chooseAccount(int index) {
  const std::string id = choice_.idAt(index);
  if (id.empty()) return;
  // loadState() accepts at most 32 bytes, so the id is cut to a length that can be restored.
  account_ = id.substr(0, 32);
  choice_.reselect(account_);
  // account_ must be set by now, because saveState() writes it and reload() queries it.
  saveWindowState();
  reload();
}

int CDockingRiskLimitWnd::buttonAt(pui::POINT p) const {
  for (int i = 0; i < 3; ++i)
    if (pui::PtInRect(buttons_[i], p)) return i;
  return -1;
}

// Returns true when the press was used; false lets windowProc pass it to the base class. The
// selector is offered the press before the buttons.
bool CDockingRiskLimitWnd::onLButtonDown(pui::LPARAM l) {
  const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
  if (p.y >= toolbarHeight()) return false;
  pui::SetFocus(hwnd());
  if (choice_.offerPress(hwnd(), p, account_, [this](int32_t index) { chooseAccount(index); })) return true;
  const int button = buttonAt(p);
  if (button < 0) return false;
  pressButton(button);
  return true;
}

void CDockingRiskLimitWnd::onCellClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t) {
  // A click outside the data rows clears the selection, and a click on table row 3 selects index
  // 2.
  selected_ = row >= 1 && row <= static_cast<int32_t>(rows_.rows.size()) ? row - 1 : -1;
}

std::string CDockingRiskLimitWnd::cellText(const ContractLimitSetting& row, int column) const {
  if (column == 0) return limitContract(row);
  // limitAt() gives a writable reference, so the const row is copied first.
  ContractLimitSetting copy = row;
  return std::to_string(limitAt(copy, column));
}

void CDockingRiskLimitWnd::getCellText(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, char* buffer,
                                       int32_t capacity) {
  if (buffer == nullptr || capacity <= 0) return;
  // The buffer holds an empty string on the returns below, which include the contract column.
  buffer[0] = '\0';
  const std::size_t index = static_cast<std::size_t>(row - 1);
  if (row < 1 || index >= rows_.rows.size() || column < 1 || column > 5) return;
  std::snprintf(buffer, static_cast<std::size_t>(capacity), "%s", cellText(rows_.rows[index], column).c_str());
}

void CDockingRiskLimitWnd::drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column,
                                       const RECT& cell, int32_t align) {
  const std::size_t index = static_cast<std::size_t>(row - 1);
  if (row < 1 || index >= rows_.rows.size()) return;
  const ContractLimitSetting& r = rows_.rows[index];
  pui::COLORREF colour = kContract;
  if (column == 0) {
    colour = index == 0 ? kDefaultContract : kContract;
  } else {
    ContractLimitSetting copy = r;
    // Zero and negative limits are greyed; positive ones get the limit colour.
    colour = limitAt(copy, column) <= 0 ? kZeroLimit : kLimit;
  }
  drawTableCellText(dc, table_, cell, align, cellText(r, column), colour);
}

// Measures the widest text in the column, without padding or the title. It returns 0 when there
// are no rows or no device context to measure with.
int32_t CDockingRiskLimitWnd::preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) {
  if (rows_.rows.empty() || table_.hwnd() == nullptr) return 0;
  gfx::DC* dc = pui::GetDC(table_.hwnd());
  if (dc == nullptr) return 0;
  const gfx::HFONT font = ui::docking::uiSlotFont(kTableFontSlot);
  int32_t widest = 0;
  for (const ContractLimitSetting& r : rows_.rows)
    widest = std::max<int32_t>(widest, chart::engine::getCachedTextExtent(dc, cellText(r, column).c_str(), font).cx);
  // The device context must go back to the window it came from, so no return may be added between
  // GetDC and here.
  pui::ReleaseDC(table_.hwnd(), dc);
  return widest;
}

void CDockingRiskLimitWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  const UiScaleScope scale(hwnd());
  // Repeated on each paint so that the rectangles follow the current scale and header height.
  layout();
  const int h = toolbarHeight();
  dc.FillRect(pui::RECT{client.left, client.top, client.right, client.top + h}, gfx::CreateSolidBrush(kStrip));
  dc.FillRect(pui::RECT{client.left, client.top + h, client.right, client.top + h + 1}, gfx::CreateSolidBrush(kStripLine));
  choice_.selector.paint(&dc);
  // The product is truncated: a 30-pixel toolbar gives 21-pixel icons (0.72 * 30 = 21.6).
  const int icon = static_cast<int>(0.72 * h);
  for (int i = 0; i < 3; ++i) {
    // The highlight goes down before the icon, which it would otherwise cover.
    if (i == hovered_) dc.FillRect(buttons_[i], gfx::CreateSolidBrush(kHover));
    chart::engine::drawImageCentered(dc, chart::engine::getCachedImage(kButtonIcons[i]), buttons_[i], icon, icon, 1.0f);
  }
}

pui::LRESULT CDockingRiskLimitWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      // The base class handles the new size first, then the toolbar and table are placed.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layout();
      pui::InvalidateRect(hwnd(), nullptr, true);
      return r;
    }
    case pui::WM_LBUTTONDOWN:
      if (onLButtonDown(l)) return 0;
      break;
    case pui::WM_MOUSEMOVE: {
      const int now = buttonAt(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      // Repaints only when the button under the pointer changes, not on every mouse move.
      if (now != hovered_) {
        hovered_ = now;
        pui::InvalidateRect(hwnd(), nullptr, false);
      }
      break;
    }
    case pui::WM_MOUSELEAVE:
      if (hovered_ != -1) {
        hovered_ = -1;
        pui::InvalidateRect(hwnd(), nullptr, false);
      }
      break;
    case kLimitListAnswerMessage:
      onListAnswer(reinterpret_cast<ListAnswer*>(l));
      return 0;
    case kLimitStoreAnswerMessage: {
      auto* answer = reinterpret_cast<StoreAnswer*>(l);
      // The column is read before anyone owns the answer; then exactly one branch takes it, this
      // one or onStoreAnswer().
      if (answer->column < 0) {  // a delete's answer
        const std::unique_ptr<StoreAnswer> owned(answer);
        if (owned->ref.resolve() != this) return 0;
        ++storesTaken_;
        if (owned->result != 0)
          postFailureNotice(format("委托风控: 删除 %s 失败(错误码 %d)", limitContract(owned->row), owned->result));
        // Runs after a failed delete as well, so the table returns to what the back end lists.
        reload();
        return 0;
      }
      onStoreAnswer(answer);
      return 0;
    }
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerRiskLimitPaneType() {
  ui::docking::registerPaneType(kRiskLimitPaneType, [] { return new CDockingRiskLimitWnd; }, true, false);
  // Each releaser must delete the same type that is posted under its message, because the payload
  // travels as a bare integer.
  pui::SetPostedPayloadReleaser(kLimitListAnswerMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<CDockingRiskLimitWnd::ListAnswer*>(l);
  });
  pui::SetPostedPayloadReleaser(kLimitStoreAnswerMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<CDockingRiskLimitWnd::StoreAnswer*>(l);
  });
}

}  // namespace panes::trading
