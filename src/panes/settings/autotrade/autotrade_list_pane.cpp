/*
 * Shows the auto-trades of the logged-in accounts in a table, current or archived ones by header
 * button, and carries out the menu commands on them. A load queries once per account and status
 * from a posted job. Its answers and the back end's pushes reach the UI thread as posted messages,
 * which windowProc frees and passes on after checking the pane id. A click asks for one record,
 * and that record's arrival opens it in the linked panes. The rows, the filter, the load counters
 * and the awaited click are guarded by lock_, a non-recursive mutex, so no method that takes it
 * may be called while it is held.
 */
#include "panes/settings/autotrade/autotrade_list_pane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "app/logged_in_accounts.h"
#include "app/signed_in_user.h"
#include "app/ui_scale.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "panes/settings/autotrade/posted_answer.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/controls/tables/table_column.h"
#include "ui/docking/pane_accounts.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_link.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::settings {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::UINT kTableId = 3001;
constexpr int kTableFontSlot = 2;
constexpr pui::COLORREF kWhite = 0xFFFFFF;

// Limited to the client height, so in a very low pane the table's top edge does not fall below the
// pane's bottom.
int headerHeight(const pui::RECT& client) {
  return std::min(ui::docking::headerBarHeight(), static_cast<int>(client.bottom));
}

// Text in a record's character array may fill it without a terminator, so the length is bounded by
// the array size.
std::string fixedText(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// Rows shorter than AutotradeRow give an empty list, since copying them would read past their end.
// Longer rows are accepted and only their leading part is copied. The count of such an empty
// answer still matters: takeRows counts it towards the end of the load.
std::vector<AutotradeRow> rowsOf(const RecordRows& answer) {
  std::vector<AutotradeRow> rows;
  if (answer.rowSize < static_cast<int32_t>(sizeof(AutotradeRow))) return rows;
  rows.resize(answer.count());
  for (std::size_t k = 0; k < rows.size(); ++k) std::memcpy(&rows[k], answer.row(k), sizeof(AutotradeRow));
  return rows;
}

// The pane a posted record names, when it is still open and still this class.
CDockingCTPAutotradeWnd* paneOf(uint64_t instanceId) {
  return dynamic_cast<CDockingCTPAutotradeWnd*>(ui::docking::findPaneByInstanceId(instanceId));
}


// A function-local static is built on first use, so a handler can be installed from another file's
// start-up code whatever the initialization order.
NewAutotradeFromList& newAutotradeSlot() {
  static NewAutotradeFromList handler;
  return handler;
}

// A command's refusal as the user sees it; a success says nothing more (the pushes show it).
void notifyFailure(int32_t code, const char* message, const char*) {
  if (code != 0) notifyCommandResult(code, message);
}

}  // namespace

// Replaces the earlier handler. With none installed, or an empty one, the menu's new command only
// shows a notice.
void installNewAutotradeFromList(NewAutotradeFromList handler) { newAutotradeSlot() = std::move(handler); }

// The account mode is settled before the window exists because onCreate chooses the columns from
// it; onDataChanged follows later changes.
CDockingCTPAutotradeWnd::CDockingCTPAutotradeWnd() {
  setPaneType(kAutotradeListPaneType);
  multiAccount_ = hasMultipleLoggedInAccounts();
}

// Jobs owned by the pane are stopped and joined first, then the tick and push registrations made
// under its address are dropped, so none is left naming a destroyed object. After mayClose has
// run, listening_ is false and the listeners are not dropped a second time.
CDockingCTPAutotradeWnd::~CDockingCTPAutotradeWnd() {
  qk_frontend_tasks::stopOwner(this, false);
  qk_frontend_tasks::joinJobsOf(this, false);
  QKClientProxy* proxy = clientProxy();
  if (proxy != nullptr) proxy->ticks().unsubscribeTicksForHandler(this);
  if (proxy != nullptr && listening_) proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(this));
}

// The account column, when present, comes first and moves the others by one, which columnAt evens
// out. The align values are those drawCellGdi reads: 1 left, 0 centred, -1 right. A change in the
// order here must be matched in the column constants used by cellText.
std::vector<ui::controls::TableColumn*> autotradeListColumns(bool withAccount, pui::HWND pane) {
  std::vector<ui::controls::TableColumn*> columns;
  if (withAccount) {
    const float w = static_cast<float>(ui::docking::measureAccountFilterWidth(pane));
    auto* c = ui::controls::makeTableColumn(utf8ToAcpString("账户          ").c_str(), "account", w, 1);
    c->defaultWidth = w;
    columns.push_back(c);
  }
  const struct {
    const char* title;
    const char* key;
    float width;
    int32_t align;
    bool sortable;
  } fixed[] = {{"序号", "sequence", 60, 1, false},
               {"名称", "name", 260, 1, false},
               {"状态", "status", 70, 0, true},
               {"盈亏", "profit", 90, -1, true}};
  for (const auto& f : fixed) {
    auto* c = ui::controls::makeTableColumn(utf8ToAcpString(f.title).c_str(), f.key, f.width, f.align);
    c->defaultWidth = f.width;
    c->sortable = f.sortable ? 1 : 0;
    // The name is the one column marked to stretch.
    c->stretch = std::strcmp(f.key, "name") == 0;
    columns.push_back(c);
  }
  return columns;
}

// The two modes have four and five columns, so each keeps a layout under its own key; a shared one
// would apply widths to the wrong columns.
ui::docking::ColumnLayoutBinding CDockingCTPAutotradeWnd::columnBinding(bool withAccount) {
  return makeColumnLayoutBinding("algorithms", withAccount ? "multi" : "single", "columns-v1");
}

// Turns a table column into the numbering of the five-column layout, where the account is 0. With
// one account the table's column 3 is the profit, and 3 + 1 = 4 is its number here. It takes
// lock_, so callers must ask before locking.
int CDockingCTPAutotradeWnd::columnAt(int32_t tableColumn) const {
  const std::lock_guard<std::mutex> guard(lock_);
  return multiAccount_ ? tableColumn : tableColumn + 1;
}

int CDockingCTPAutotradeWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  // A -1 from WM_CREATE makes the window creation fail; the same value is returned below when the
  // table cannot be created.
  if (OnCreate(w, l) == -1) return -1;
  rememberFloatingGeometry = true;
  // Keeps the pane's own painting from drawing over the table, which is a child window.
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  const int h = headerHeight(client);
  // The rectangle is at least one pixel in each direction, even when the pane is created with no
  // size yet; layout gives the table its real size on WM_SIZE.
  if (!table_.createChild(hwnd(),
                          pui::RECT{0, h, std::max(1, static_cast<int>(client.right)),
                                    std::max(h + 1, static_cast<int>(client.bottom))},
                          kTableId))
    return -1;
  table_.callback = this;
  const bool withAccount = multiAccount();
  table_.setColumnsWithLayout(columnBinding(withAccount), autotradeListColumns(withAccount, hwnd()));
  table_.recalcLayout();
  return 0;
}

void CDockingCTPAutotradeWnd::layout() {
  // WM_SIZE can arrive before the table has been created. An empty client area, as when minimized,
  // leaves the table at its last size.
  if (hwnd() == nullptr || table_.hwnd() == nullptr) return;
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  const int h = headerHeight(client);
  pui::MoveWindow(table_.hwnd(), 0, h, client.right, std::max(0, static_cast<int>(client.bottom) - h), true);
}

// Starts on filter 0, the current auto-trades, registers for the pushes and makes the first load.
// Without a proxy no listener is set and reload leaves an empty list.
void CDockingCTPAutotradeWnd::subscribe() {
  buildHeaderBar({"正常", "关闭"}, 0, true, 0);
  {
    const std::lock_guard<std::mutex> guard(lock_);
    filter_ = 0;
  }
  if (QKClientProxy* proxy = clientProxy()) {
    // The pane's address is the key for all its listeners, so one unsubscribeAll with the same key
    // removes them together.
    const auto key = reinterpret_cast<TypedSub::Key>(this);
    const uint64_t id = instanceId();
    const pui::HWND window = hwnd();
    // Pushes come on the stream thread: the pane is reached again on the UI thread by its id only.
    auto askReload = [id, window] {
      if (window != nullptr && pui::IsWindow(window))
        pui::PostMessage(window, kAutotradeReloadMessage, static_cast<pui::WPARAM>(id), 0);
    };
    // A trade, a status change or an account change carries nothing into the list; each only asks
    // for a reload, and requestReload merges those that come during a load.
    proxy->setTradeListener(key, [askReload](const QKTradeData&) { askReload(); });
    proxy->listeners().setSlot(key, kSlotAutotradeStatus, [askReload](const void*) { askReload(); });
    // An account logged in or out: the list is that of the logged-in accounts, and a log-in brings
    // its auto-trades up switched off in the back end.
    proxy->listeners().setSlot(key, kSlotAccountList, [askReload](const void*) { askReload(); });
    // The record is copied whole before posting, so nothing on the UI thread depends on the
    // listener's buffer. That buffer must hold at least the size of an AutotradeRow.
    proxy->setAutotradeListener(key, [id, window](const unsigned char* record) {
      auto push = std::make_unique<RecordPush>();
      push->instanceId = id;
      std::memcpy(&push->record, record, sizeof push->record);
      postAnswer(window, kAutotradeRecordMessage, std::move(push));
    });
    listening_ = true;
  }
  reload();
}

// Never refuses. It drops ticks and listeners and can be called repeatedly, as unsubscribe does,
// because listening_ guards the second pass.
bool CDockingCTPAutotradeWnd::mayClose() {
  dropTicks();
  QKClientProxy* proxy = clientProxy();
  if (proxy != nullptr && listening_) proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(this));
  listening_ = false;
  return true;
}

// Adds to mayClose the stopping of jobs still queued for this pane.
void CDockingCTPAutotradeWnd::unsubscribe() {
  mayClose();
  qk_frontend_tasks::stopOwner(this, false);
}

void CDockingCTPAutotradeWnd::dropTicks() {
  if (QKClientProxy* proxy = clientProxy()) proxy->ticks().unsubscribeTicksForHandler(this);
}

// Starts a new load at once, even over one in flight: raising generation_ makes takeRows discard
// the older load's answers. The list is emptied first and fills up again answer by answer. Must be
// called without lock_ held.
void CDockingCTPAutotradeWnd::reload() {
  dropTicks();
  QKClientProxy* proxy = clientProxy();
  std::vector<std::string> accounts;
  if (proxy != nullptr) accounts = proxy->loggedInAccounts();
  uint64_t generation = 0;
  std::vector<int32_t> statuses;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    rows_.clear();
    reloadWanted_ = false;
    generation = ++generation_;
    // Status 2 is archived, 1 is started and 0 is stopped, as the menu commands send them, so the
    // current list needs two queries per account and the archived list one.
    statuses = filter_ == 1 ? std::vector<int32_t>{2} : std::vector<int32_t>{0, 1};
    // The number of answers to wait for. Two accounts give 2 * 2 = 4 under filter 0 and 2 * 1 = 2
    // under filter 1; each answer taken lowers it by one.
    outstanding_ = proxy != nullptr ? static_cast<int>(accounts.size() * statuses.size()) : 0;
  }
  answersTaken_ = 0;
  ++loadsStarted_;
  applyRowCount();
  setDirty();
  // With nobody to ask, outstanding_ is already 0, so the next requestReload starts a load instead
  // of waiting.
  if (proxy == nullptr || accounts.empty()) return;
  const uint64_t id = instanceId();
  const pui::HWND window = hwnd();
  const std::string user = signedInUser().userId;
  // The job captures values only and never the pane; the pane is passed just as the job's owner,
  // by which stopOwner finds it. Each answer carries the pane id and the generation, so it can be
  // dropped if the pane or the load is no longer the one that asked.
  const auto posted = qk_frontend_tasks::post(this, [id, window, generation, accounts, statuses, user] {
    QKClientProxy* p = clientProxy();
    if (p == nullptr) return;
    for (const std::string& account : accounts)
      for (const int32_t status : statuses)
        p->queryAutotrades(user.c_str(), account.c_str(), status,
                           [id, window, generation](const RecordRows& answer, int32_t) {
                             auto rows = std::make_unique<RowsAnswer>();
                             rows->instanceId = id;
                             rows->generation = generation;
                             rows->rows = rowsOf(answer);
                             postAnswer(window, kAutotradeRowsMessage, std::move(rows));
                           });
  });
  // No answer will come for a job that was not accepted. Left above 0, outstanding_ would make
  // requestReload put off every later request.
  if (posted != qk_frontend_tasks::PostResult::Posted) {
    const std::lock_guard<std::mutex> guard(lock_);
    outstanding_ = 0;
  }
}

// Merges bursts of pushes. If ten arrive while four answers are pending, they set one flag, and
// takeRows starts a single reload after the fourth answer. Restarting the load on each push could
// keep it from ever finishing.
void CDockingCTPAutotradeWnd::requestReload() {
  ++reloadsAsked_;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    if (outstanding_ > 0) {
      reloadWanted_ = true;
      return;
    }
  }
  reload();
}

bool CDockingCTPAutotradeWnd::loadInFlight() const {
  const std::lock_guard<std::mutex> guard(lock_);
  return outstanding_ > 0;
}

// Adds one answer to the list being built. Answers come in no fixed order, so the whole list is
// sorted again after each one. An empty answer still counts, as otherwise the load would never
// end.
void CDockingCTPAutotradeWnd::takeRows(uint64_t generation, std::vector<AutotradeRow> rows) {
  bool again = false;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    if (generation != generation_) return;  // an answer of a load started before the latest one
    if (rows_.empty())
      rows_ = std::move(rows);  // the load's first answer: taken without a copy
    else
      rows_.insert(rows_.end(), rows.begin(), rows.end());
    sortRowsBySequence(rows_);
    if (outstanding_ > 0) --outstanding_;
    // True only on the last answer of the load, and only if a push asked for a reload meanwhile.
    // The reload itself waits until lock_ is released, since it takes it too.
    again = outstanding_ == 0 && reloadWanted_;
  }
  ++answersTaken_;
  applyRowCount();
  subscribeListedTicks();
  table_.refresh();
  setDirty();
  if (again) reload();
}

// Drops all tick subscriptions of the pane and makes them afresh from the rows, so contracts that
// have left the list are not kept. The contracts are gathered under lock_ and subscribed after it
// is released.
void CDockingCTPAutotradeWnd::subscribeListedTicks() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  proxy->ticks().unsubscribeTicksForHandler(this);
  std::vector<std::pair<std::string, int32_t>> contracts;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    for (const AutotradeRow& r : rows_) {
      // The exchange type comes from the row's account and stays 0 when the account is empty or
      // not in the list.
      int32_t kind = 0;
      const std::string account = fixedText(r.accountId, sizeof r.accountId);
      if (tillerbay::frontendAccountList && !account.empty())
        if (const CTPAccount* a = tillerbay::findAccountById(account.c_str())) kind = a->exchange_type;
      contracts.emplace_back(fixedText(r.contract, sizeof r.contract), kind);
    }
  }
  for (const auto& [code, kind] : contracts) {
    if (code.empty()) continue;
    tillerbay::ZRContract contract(code.c_str(), tillerbay::kContractFuture);
    contract.exchange_type = static_cast<uint32_t>(kind);
    proxy->ticks().subscribeTickForWindow(&contract, this, kTickModeQueued, true);
    contract.clearLegs();
  }
}

// The tick is not stored. It only marks the pane for redrawing, and the cell texts are made anew
// as the cells are drawn.
void CDockingCTPAutotradeWnd::onTick(const QKTick&) { setDirty(); }

// Brings the table's row count in line with rows_; takes lock_ itself.
void CDockingCTPAutotradeWnd::applyRowCount() {
  int32_t n = 0;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    n = static_cast<int32_t>(rows_.size());
  }
  if (table_.hwnd() == nullptr || n == table_.appliedRowCount) return;
  table_.setRowCount(n);
  // While a column edge is being dragged the layout is left alone. appliedRowCount is not updated
  // either, so the next call does not take the count as applied and finishes the work.
  if (table_.resizeBoundary >= 0) return;
  // The hovered and hit rows may no longer exist under the new count.
  table_.hoverPart = 0;
  table_.hitRow = -1;
  table_.hitColumn = -1;
  table_.recalcLayout();
  table_.appliedRowCount = n;
}

// Loads directly rather than through requestReload: the answers in flight belong to the other
// filter, and the new generation discards them.
void CDockingCTPAutotradeWnd::onHeaderButton(int buttonId) {
  if (buttonId != 0 && buttonId != 1) return;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    filter_ = buttonId;
  }
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
  reload();
}

// The columns are replaced only when the pane passes between one account and several. The flag is
// set first, so that columnAt already counts the new way when the table asks about its new
// columns.
void CDockingCTPAutotradeWnd::onDataChanged() {
  const bool want = hasMultipleLoggedInAccounts();
  bool changed = false;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    changed = want != multiAccount_;
    multiAccount_ = want;
  }
  if (changed && table_.hwnd() != nullptr) {
    table_.setColumns(columnBinding(want), autotradeListColumns(want, hwnd()));
    table_.recalcLayout();
  }
  setDirty();
}

// Table rows count from 1, so row 1 is rows_[0]. The click opens nothing by itself: it notes the
// id, the account and a pane reference, then asks for the record, and takeRecord opens the linked
// panes when it arrives. A second click replaces the first.
void CDockingCTPAutotradeWnd::onCellClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t) {
  int64_t id = 0;
  std::string account;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    const std::size_t index = static_cast<std::size_t>(row - 1);
    if (row < 1 || index >= rows_.size()) return;
    id = rows_[index].id;
    account = fixedText(rows_[index].accountId, sizeof rows_[index].accountId);
    awaitedId_ = id;
    awaitedAccount_ = account;
    bumpStateRevision();  // a reference taken for an earlier click no longer resolves
    awaitedRef_ = getPaneRef();
  }
  if (QKClientProxy* proxy = clientProxy()) proxy->queryAutotrade(id, account.c_str());
}

// Offers the new command anywhere, and the row commands only over a listed row. An archived
// auto-trade can be deleted but not started or stopped.
void CDockingCTPAutotradeWnd::onCellRightClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t) {
  std::vector<ui::controls::CPopupMenuWndItem> items{
      ui::controls::CPopupMenuWndItem(kMenuNew, utf8ToAcpString("新建算法交易").c_str(), false)};
  // The row's auto-trade as it is now: a reload before the choice does not change what it acts on.
  std::shared_ptr<const AutotradeRow> clicked;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    if (row >= 1 && static_cast<std::size_t>(row - 1) < rows_.size()) {
      const AutotradeRow& r = rows_[static_cast<std::size_t>(row - 1)];
      clicked = std::make_shared<const AutotradeRow>(r);
      items.emplace_back(-1, "-", false);
      if (r.isArchived == 0) {
        items.emplace_back(kMenuStart, utf8ToAcpString("启动").c_str(), false);
        items.emplace_back(kMenuStop, utf8ToAcpString("停止").c_str(), false);
        // Disables the command that would change nothing. The list holds four items here, new,
        // separator, start and stop, so for an enabled auto-trade 4 - 2 = 2 is start and otherwise
        // 4 - 1 = 3 is stop. It must run before the delete item is appended.
        items[items.size() - (r.isEnabled != 0 ? 2 : 1)].disabled = true;
      }
      items.emplace_back(kMenuDelete, utf8ToAcpString("删除").c_str(), false);
    }
  }
  pui::POINT at{};
  pui::GetCursorPos(&at);
  const ui::docking::PaneRef ref = getPaneRef();
  // The choice can come after the pane is gone, so the reference is resolved before any member is
  // used. The callback shares ownership of the clicked record and keeps it alive until then.
  ui::controls::CPopupMenuWnd::show(at, items, [this, ref, clicked](int id, char*) {
    if (ref.resolve() == this) runMenuCommand(clicked.get(), id);
  });
}

// The new command needs no row; the others do nothing without a row or a proxy.
void CDockingCTPAutotradeWnd::runMenuCommand(const AutotradeRow* clicked, int command) {
  if (command == kMenuNew) {
    if (newAutotradeSlot()) newAutotradeSlot()(*this);
    else notifyCommandResult(-1, "新建算法交易: 本程序未提供");
    return;
  }
  QKClientProxy* proxy = clientProxy();
  if (clicked == nullptr || proxy == nullptr) return;
  const AutotradeRow& record = *clicked;
  switch (command) {
    case kMenuStart:
    case kMenuStop:
      // The row is not changed here. A success reaches the list through the pushes, and a refusal
      // is shown by notifyFailure.
      proxy->sendAutotradeUpdateStatus(record.accountId, record.id, record.contract, command == kMenuStart ? 1 : 0,
                                       notifyFailure);
      break;
    case kMenuDelete: {
      char text[160];
      // snprintf cuts a long name to fit the buffer and still terminates the text.
      std::snprintf(text, sizeof text, "%s[%d] %s", utf8ToAcp("确定删除算法交易"), record.sequence,
                    autotradeRowName(record).c_str());
      const ui::docking::PaneRef ref = getPaneRef();
      // The record is captured by value because the one behind clicked belongs to the menu's
      // callback, which may be gone when the user answers.
      ui::controls::CPopupConfirmWnd::show(utf8ToAcp("删除算法交易"), text, 2, [this, ref, record](int32_t answer) {
        if (answer == ui::controls::ConfirmYes && ref.resolve() == this) deleteAutotrade(record);
      });
      break;
    }
    default:
      break;
  }
}

// A current auto-trade takes two requests, the second sent only after the first has succeeded; an
// archived one takes only the delete. A refusal at either step shows its message and leaves the
// row listed. The row goes only when the delete succeeds.
void CDockingCTPAutotradeWnd::deleteAutotrade(const AutotradeRow& record) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  const ui::docking::PaneRef ref = getPaneRef();
  // The back end deletes archived auto-trades only: one still listed under "正常" is archived first.
  auto remove = [ref, record](int32_t code, const char* message, const char*) {
    if (code != 0) {
      notifyCommandResult(code, message);
      return;
    }
    // Found again through the reference, as the pane may have closed while the request was under
    // way; the deletion itself is done either way.
    if (auto* self = dynamic_cast<CDockingCTPAutotradeWnd*>(ref.resolve())) self->takeAddedOrDeleted(false, record);
  };
  if (record.isArchived != 0) {
    proxy->sendAutotradeDelete(record.accountId, record.id, record.contract, remove);
    return;
  }
  proxy->sendAutotradeUpdateStatus(
      record.accountId, record.id, record.contract, 2, [record, remove](int32_t code, const char* message, const char*) {
        if (code != 0) {
          notifyCommandResult(code, message);
          return;
        }
        // The proxy is fetched again because this runs when the archive answer arrives, not when
        // the request was made.
        if (QKClientProxy* p = clientProxy()) p->sendAutotradeDelete(record.accountId, record.id, record.contract, remove);
      });
}

// Every pushed record refreshes its row if listed, but only the one the last click waits for goes
// on to the linked panes. The account is compared as well as the id.
void CDockingCTPAutotradeWnd::takeRecord(const AutotradeRow& record) {
  bool awaited = false;
  ui::docking::PaneRef ref;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    replaceRowById(rows_, record);
    awaited = awaitedId_ != 0 && record.id == awaitedId_ &&
              fixedText(record.accountId, sizeof record.accountId) == awaitedAccount_;
    ref = awaitedRef_;
  }
  ++recordsTaken_;
  if (awaited && ref.resolve() == this) {
    {
      // Cleared before opening, so a later push of the same auto-trade only updates its row and
      // does not open it again.
      const std::lock_guard<std::mutex> guard(lock_);
      awaitedId_ = 0;
    }
    openInLinkedPanes(record, ref);
  }
  table_.refresh();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

// Does nothing without a main frame, an account list or a known account. Otherwise it builds the
// auto-trade's contract, with the account's exchange type and ids, and sends it to linked charts
// and DOM panes.
void CDockingCTPAutotradeWnd::openInLinkedPanes(const AutotradeRow& record, const ui::docking::PaneRef& ref) {
  if (!ui::docking::paneBaseServices().mainFrameWindow || ui::docking::paneBaseServices().mainFrameWindow() == nullptr)
    return;
  if (!tillerbay::frontendAccountList) return;
  const std::string accountId = fixedText(record.accountId, sizeof record.accountId);
  const CTPAccount* account = accountId.empty() ? nullptr : tillerbay::findAccountById(accountId.c_str());
  if (account == nullptr || ref.resolve() != this) return;
  tillerbay::ZRContract contract(fixedText(record.contract, sizeof record.contract).c_str(), tillerbay::kContractFuture);
  contract.exchange_type = static_cast<uint32_t>(account->exchange_type);
  std::snprintf(contract.userId, sizeof contract.userId, "%s", account->user_id);
  std::snprintf(contract.accountId, sizeof contract.accountId, "%s", account->id);
  contract.resolve(0);
  ui::docking::PaneLinkContext context(this, &contract, nullptr);
  // The link group and workspace are those held in the reference taken at the click.
  context.workspaceKey = ref.workspaceKey;
  context.linkGroup = ref.linkGroup;
  context.valid = ref.valid;
  context.linkMode = ui::docking::kLinkAutoTrade;
  // Points at the record of the message being handled, which windowProc frees on return. A
  // receiver that needs it longer must copy it.
  context.autoTrade = &record;
  ui::docking::broadcastPaneLink(hwnd(), context, ui::docking::kLinkCharts | ui::docking::kLinkDoms);
  ++linksMade_;
  // Only after the broadcast, because the context points at this local contract.
  contract.clearLegs();
}

// Changes the list in place without a new load. An added record is sorted in by ascending id; a
// deleted one is found by its id, so the rest of the record does not matter.
void CDockingCTPAutotradeWnd::takeAddedOrDeleted(bool added, const AutotradeRow& record) {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    if (added) {
      rows_.push_back(record);
      sortRowsByIdAscending(rows_);
    } else {
      removeRowById(rows_, record.id);
    }
  }
  applyRowCount();
  table_.refresh();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

// State 0 means no sort and puts the highest id first. The chosen order lasts until the next
// answer of a load, which sorts by sequence again.
void CDockingCTPAutotradeWnd::onSortChanged(ui::controls::ZRTableScrollViewWnd*, int32_t tableColumn, int32_t state) {
  const int column = columnAt(tableColumn);
  {
    const std::lock_guard<std::mutex> guard(lock_);
    if (state == 0)
      sortRowsByIdDescending(rows_);
    else if (column == kProfit)
      sortRowsByProfit(rows_, state == 1);
  }
  table_.refresh();
}

// Reads the row without locking: drawCellGdi and preferredColumnWidth call it with lock_ held, so
// it must never take the lock itself.
std::string CDockingCTPAutotradeWnd::cellText(const AutotradeRow& r, int column) const {
  char text[32];
  switch (column) {
    case kAccount: return ui::docking::accountDisplayName(fixedText(r.accountId, sizeof r.accountId));
    case kSequence:
      std::snprintf(text, sizeof text, "%d", r.sequence);
      return text;
    case kName: return autotradeRowName(r);
    case kStatus: return autotradeStatusText(r);
    case kProfit: return autotradeProfitText(r);
    default: return {};
  }
}

// The column is worked out before locking, as columnAt takes lock_ too. The text is copied under
// the lock and drawn after its release. A row that has gone since the table last laid out is
// skipped.
void CDockingCTPAutotradeWnd::drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t tableColumn,
                                          const RECT& cell, int32_t align) {
  const int column = columnAt(tableColumn);
  std::string text;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    const std::size_t index = static_cast<std::size_t>(row - 1);
    if (row < 1 || index >= rows_.size()) return;
    text = cellText(rows_[index], column);
  }
  if (text.empty()) return;
  // Adding 0.5 rounds to the nearest pixel: a padding of 5 at scale 1.5 gives 7.5 + 0.5 = 8.
  const int margin = static_cast<int>(static_cast<float>(table_.cellPadding) * currentUiScale() + 0.5f);
  const gfx::HGDIOBJ oldFont = dc->SelectObject(ui::docking::uiSlotFont(kTableFontSlot));
  dc->SetBkMode(gfx::TRANSPARENT);
  dc->SetTextColor(kWhite);
  pui::RECT box = align == 0 ? pui::RECT{cell.left, cell.top, cell.right, cell.bottom}
                             : pui::RECT{cell.left + margin, cell.top, cell.right - margin, cell.bottom};
  // DT_NOPREFIX keeps an ampersand in a name visible instead of turning it into an underline.
  const unsigned format = (align == 1 ? gfx::DT_LEFT : align == 0 ? gfx::DT_CENTER : gfx::DT_RIGHT) | gfx::DT_VCENTER |
                          gfx::DT_SINGLELINE | gfx::DT_NOPREFIX;
  dc->DrawTextA(text.c_str(), -1, &box, format);
  // The device context is the caller's, so its own font is put back.
  dc->SelectObject(oldFont);
}

// Gives the width of the widest text in the column, without margins, measured in the font that
// drawCellGdi uses.
int32_t CDockingCTPAutotradeWnd::preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t tableColumn) {
  const int column = columnAt(tableColumn);
  std::vector<std::string> texts;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    for (const AutotradeRow& r : rows_) texts.push_back(cellText(r, column));
  }
  // With nothing to measure, the column keeps its present width: 90 pixels with margins of 5 gives
  // 90 - 10 = 80, again a width without margins.
  if (texts.empty() || table_.hwnd() == nullptr) {
    const std::size_t index = static_cast<std::size_t>(tableColumn);
    if (index >= table_.columns.size()) return 0;
    const int margin = static_cast<int>(static_cast<float>(table_.cellPadding) * currentUiScale() + 0.5f);
    return std::max(0, static_cast<int>(table_.columns[index]->layoutWidth) - 2 * margin);
  }
  gfx::DC* dc = pui::GetDC(table_.hwnd());
  if (dc == nullptr) return 0;
  const gfx::HFONT font = ui::docking::uiSlotFont(kTableFontSlot);
  int32_t widest = 0;
  for (const std::string& t : texts)
    widest = std::max<int32_t>(widest, chart::engine::getCachedTextExtent(dc, t.c_str(), font).cx);
  pui::ReleaseDC(table_.hwnd(), dc);
  return widest;
}

// Returns a copy, so the caller can go through the rows without holding lock_.
std::vector<AutotradeRow> CDockingCTPAutotradeWnd::rows() const {
  const std::lock_guard<std::mutex> guard(lock_);
  return rows_;
}

int CDockingCTPAutotradeWnd::filter() const {
  const std::lock_guard<std::mutex> guard(lock_);
  return filter_;
}

bool CDockingCTPAutotradeWnd::multiAccount() const {
  const std::lock_guard<std::mutex> guard(lock_);
  return multiAccount_;
}

int64_t CDockingCTPAutotradeWnd::awaitedId() const {
  const std::lock_guard<std::mutex> guard(lock_);
  return awaitedId_;
}

void CDockingCTPAutotradeWnd::redraw() {
  table_.refresh();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingCTPAutotradeWnd::paintGdi(gfx::DC&, const pui::RECT&) {}

// Each posted record goes into a unique_ptr first, so it is freed even when the pane check turns
// it away.
pui::LRESULT CDockingCTPAutotradeWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      // The base class handles the new size first; the table is then fitted below the header.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layout();
      return r;
    }
    case kAutotradeRowsMessage: {
      const std::unique_ptr<RowsAnswer> answer(reinterpret_cast<RowsAnswer*>(l));
      // The id is checked although the message reached this window: window handles are reused, and
      // an answer meant for a closed pane could arrive at a newer one.
      if (answer && paneOf(answer->instanceId) == this) takeRows(answer->generation, std::move(answer->rows));
      return 0;
    }
    case kAutotradeRecordMessage: {
      const std::unique_ptr<RecordPush> push(reinterpret_cast<RecordPush*>(l));
      if (push && paneOf(push->instanceId) == this) takeRecord(push->record);
      return 0;
    }
    case kAutotradeReloadMessage:
      // This message carries the pane id in w and no record, so there is nothing to free.
      if (paneOf(static_cast<uint64_t>(w)) == this) requestReload();
      return 0;
    case kAutotradeAddedOrDeletedMessage: {
      const std::unique_ptr<AutotradeRow> record(reinterpret_cast<AutotradeRow*>(l));
      if (record) takeAddedOrDeleted(w == 1, *record);
      return 0;
    }
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

// The releasers free records whose message is never handled, as when the window is destroyed with
// messages still queued. Each must delete the same type that windowProc takes for that message. A
// new message that carries a record needs a releaser here as well.
void registerAutotradeListPaneType() {
  ui::docking::registerPaneType(kAutotradeListPaneType, [] { return new CDockingCTPAutotradeWnd; }, true, false);
  pui::SetPostedPayloadReleaser(kAutotradeRowsMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<CDockingCTPAutotradeWnd::RowsAnswer*>(l);
  });
  pui::SetPostedPayloadReleaser(kAutotradeRecordMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<CDockingCTPAutotradeWnd::RecordPush*>(l);
  });
  pui::SetPostedPayloadReleaser(kAutotradeAddedOrDeletedMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<AutotradeRow*>(l);
  });
}

}  // namespace panes::settings
