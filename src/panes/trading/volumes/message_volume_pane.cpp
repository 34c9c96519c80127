/*
 * Shows message counts per account and contract in a table fed by two sources. A background job
 * queries the accounts one after another and posts each answer to the window, where it replaces
 * that account's rows. Live updates are queued under a mutex and merged into the rows at the next
 * redraw, and a timer restores the sort order when a merge has asked for it. The rows themselves
 * are used without the lock, so a listener or job must go through the queue or a posted message
 * and not touch them directly.
 */
#include "panes/trading/volumes/message_volume_pane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "app/frontend_tasks.h"
#include "app/ui_scale.h"
#include "backend/worker/message_volume.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "core/code_page.h"
#include "panes/trading/common/table_below_header.h"
#include "panes/trading/common/refusal_notice.h"
#include "panes/trading/common/table_cell_text.h"
#include "panes/trading/volumes/risk_limit_opener.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/tables/table_column.h"
#include "ui/docking/pane_accounts.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::trading {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::UINT kTableId = 5701;
constexpr uintptr_t kSortTimer = 7301;
constexpr int kGearIcon = 395;
constexpr int kTableFontSlot = 2;
// Red is the low byte of a COLORREF, so 0x0000FF is pure red.
constexpr pui::COLORREF kWhite = 0xFFFFFF, kGrey = 0x969696, kRed = 0x0000FF;

}  // namespace

CDockingMessageVolumeWnd::CDockingMessageVolumeWnd() { setPaneType(kMessageVolumePaneType); }

CDockingMessageVolumeWnd::~CDockingMessageVolumeWnd() {
  qk_frontend_tasks::joinJobsOf(this, false);
  QKClientProxy* proxy = clientProxy();
  // After unsubscribe has run, listening_ is false and the listeners are not dropped a second
  // time.
  if (proxy != nullptr && listening_) proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(this));
}

int CDockingMessageVolumeWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  // Has to come before buildColumns, which counts the logged-in accounts to decide on the account
  // column. The layout key below in turn reads the multiAccount_ flag that buildColumns sets.
  refreshAccounts();
  std::vector<ui::controls::TableColumn*> columns = buildColumns();
  if (!createTableBelowHeader(*this, table_, kTableId, this,
                              makeColumnLayoutBinding("messageVolume", multiAccount_ ? "multi" : "single", "columns-v1"),
                              std::move(columns)))
    return -1;
  return 0;
}

void CDockingMessageVolumeWnd::layout() { placeTableBelowHeader(*this, table_); }

void CDockingMessageVolumeWnd::refreshAccounts() {
  loggedIn_.clear();
  names_.clear();
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  loggedIn_ = proxy->loggedInAccounts();
  names_ = ui::docking::buildAccountDisplayNameMap();
}

// Falls back to the account id when the alias is missing or blank; an empty id gives an empty
// text.
std::string CDockingMessageVolumeWnd::displayName(const std::string& accountId) const {
  if (accountId.empty()) return {};
  const auto it = names_.find(accountId);
  return it != names_.end() && !it->second.empty() ? it->second : accountId;
}

// Besides making the columns it sets multiAccount_, on which columnAt and the choice of saved
// column layout depend. The flag must therefore change only together with the table's columns.
std::vector<ui::controls::TableColumn*> CDockingMessageVolumeWnd::buildColumns() {
  multiAccount_ = clientProxy() != nullptr && loggedIn_.size() > 1;
  std::vector<ui::controls::TableColumn*> columns;
  if (multiAccount_) {
    const float w = static_cast<float>(ui::docking::measureAccountFilterWidth(hwnd()));
    auto* c = ui::controls::makeTableColumn(utf8ToAcpString("账户          ").c_str(), "account", w, 1);
    c->defaultWidth = w;
    columns.push_back(c);
  }
  auto* contract = ui::controls::makeTableColumn(utf8ToAcpString("合约      ").c_str(), "contract", 0, 1);
  contract->stretch = true;
  columns.push_back(contract);
  // The order here must match the column enumerators from kOrderCount on, because cells are looked
  // up by position and not by key.
  const struct {
    const char* title;
    const char* key;
    int32_t align;
  } rest[] = {{"    发单", "orderCount", -1},     {"    撤单", "cancelCount", -1},
              {"    成交", "tradeCount", -1},     {"  撤单Fak", "fakCancelCount", -1},
              {"    信息量", "messageVolume", -1}, {"  超限  ", "overLimit", 0}};
  for (const auto& r : rest) columns.push_back(ui::controls::makeTableColumn(utf8ToAcpString(r.title).c_str(), r.key, 0, r.align));
  return columns;
}

// Maps a table position to the column enumerators, which include the account. A single-account
// table lacks that column, so its positions are one too low and get one added.
int CDockingMessageVolumeWnd::columnAt(int32_t tableColumn) const { return multiAccount_ ? tableColumn : tableColumn + 1; }

void CDockingMessageVolumeWnd::subscribe() {
  buildHeaderBar({}, -1, false, 0);
  if (ui::docking::CPaneHeaderBar* bar = headerBar()) {
    // This is the only button added here, which is why onHeaderButton can ignore the id it
    // receives.
    auto gear = std::make_unique<ui::docking::HeaderButton>();
    gear->iconId = kGearIcon;
    gear->rightAligned = true;
    gear->id = 0;
    const int d = ui::docking::headerBarHeight();
    gear->rect = pui::RECT{0, 0, d, d};
    bar->buttons().push_back(std::move(gear));
  }
  if (QKClientProxy* proxy = clientProxy()) {
    // The pane's address is the subscription key; unsubscribe and the destructor pass the same one
    // to drop the slot.
    proxy->listeners().setSlot(reinterpret_cast<TypedSub::Key>(this), kSlotMessageVolume, [this](const void* record) {
      QKContractMessageVolumeUpdate u;
      // The record arrives as an untyped pointer, so it is copied into a local struct rather than
      // read in place.
      std::memcpy(&u, record, sizeof u);
      onPush(messageVolumeRowOf(u));
    });
    listening_ = true;
  }
  queryAllAccounts();
  startTrackedTimer(kSortTimer, 2000);
}

void CDockingMessageVolumeWnd::unsubscribe() {
  if (hwnd() != nullptr) pui::KillTimer(hwnd(), kSortTimer);
  QKClientProxy* proxy = clientProxy();
  if (proxy != nullptr && listening_) proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(this));
  listening_ = false;
  qk_frontend_tasks::stopOwner(this, false);
}

// Only queues the row and asks for a redraw; the merge into rows_ is left to redraw. The inner
// block releases the mutex before setDirty is called.
void CDockingMessageVolumeWnd::onPush(const MessageVolumeRow& row) {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    pending_.push_back(row);
  }
  setDirty();
}

void CDockingMessageVolumeWnd::queryAllAccounts() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  refreshAccounts();
  // Rows of accounts that are no longer logged in go at once, without waiting for the answers.
  keepAccounts(rows_, loggedIn_);
  applyRowCount();
  // One job asks every account in turn; a later round (or the pane's close) outdates its answers.
  bumpStateRevision();
  // Taken after the revision bump, so that it belongs to this round; a reference from before the
  // bump would already be outdated.
  const ui::docking::PaneRef ref = getPaneRef();
  const pui::HWND window = hwnd();
  // The job works on copies of the reference, the window handle and the account list, and reads no
  // pane member while it runs.
  qk_frontend_tasks::post(this, [ref, window, accounts = loggedIn_] {
    for (const std::string& id : accounts) {
      QKClientProxy* proxy = clientProxy();
      // Checked before each account, since the client or the window can go away between two
      // queries. Either one ends the whole job, not just the current account.
      if (proxy == nullptr || !pui::IsWindow(window)) return;
      auto answer = std::make_unique<VolumeAnswer>();
      answer->ref = ref;
      answer->account = id;
      RowBytes bytes;
      answer->result = proxy->queryMessageVolumes(id.c_str(), bytes);
      for (const auto& b : bytes) {
        // A record shorter than the struct is skipped, as copying it would read past its end. Of a
        // longer one only the leading part is used.
        if (b.size() < sizeof(QKMessageVolumeRow)) continue;
        QKMessageVolumeRow r;
        std::memcpy(&r, b.data(), sizeof r);
        answer->rows.push_back(messageVolumeRowOf(id, r));
      }
      // Ownership passes to the message only when posting succeeds; otherwise the unique_ptr still
      // frees the answer.
      if (pui::PostMessage(window, kVolumeAnswerMessage, 0, reinterpret_cast<pui::LPARAM>(answer.get())))
        answer.release();  // the pane's handler owns it now
    }
  });
}

void CDockingMessageVolumeWnd::onAnswer(VolumeAnswer* raw) {
  // Ownership is taken before the check below, so an outdated answer is freed as well.
  const std::unique_ptr<VolumeAnswer> answer(raw);
  if (answer->ref.resolve() != this) return;
  onQueryResult(answer->account, answer->result, answer->rows);
}

void CDockingMessageVolumeWnd::onQueryResult(const std::string& accountId, int32_t code,
                                             const std::vector<MessageVolumeRow>& rows) {
  ++answersTaken_;
  if (code != 0) {
    // The account's rows stay as they were; the user hears that they are not today's answer.
    const std::string text = "信息量监控: 账户 " + displayName(accountId) + " 查询失败(错误码 " + std::to_string(code) +
                             "), 表中仍是上次收到的数, 账户重新登录后再查";
    showRefusalNotice(utf8ToAcpString(text).c_str());
    return;
  }
  replaceAccountRows(rows_, accountId, rows);
  // Drops a sort that an earlier merge asked for; the order left by the replacement stands until
  // another merge sets the flag.
  needsSort_ = false;
  applyRowCount();
  // Needed even when the row count is unchanged, because the counts within the rows may differ.
  table_.refresh();
  setDirty();
}

void CDockingMessageVolumeWnd::applyRowCount() {
  const auto n = static_cast<int32_t>(rows_.size());
  if (table_.hwnd() == nullptr || n == table_.appliedRowCount) return;
  table_.setRowCount(n);
  // While a column is being resized or a drag is under way the layout is left alone.
  // appliedRowCount is not updated here either, so a later call with the same count does not
  // return early and can finish the work.
  if (table_.resizeBoundary >= 0 || table_.dragStarted) return;
  table_.recalcLayout();
  table_.appliedRowCount = n;
}

// Swaps the queue out under the lock and merges afterwards, so a push waits only for the swap and
// not for the merge or the table refresh.
void CDockingMessageVolumeWnd::redraw() {
  std::vector<MessageVolumeRow> taken;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    taken.swap(pending_);
  }
  bool added = false;
  // The flag is only ever raised here, never cleared, so a sort still due from an earlier merge is
  // kept. The sorting itself waits for the timer, which limits it to about once in two seconds
  // under a stream of pushes.
  if (mergePushedRows(rows_, taken, &added)) needsSort_ = true;
  if (added) applyRowCount();
  pushesMerged_ += taken.size();
  table_.refresh();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingMessageVolumeWnd::sortTick() {
  if (!needsSort_) return;
  sortMessageVolumeRows(rows_);
  needsSort_ = false;
  setDirty();
}

void CDockingMessageVolumeWnd::onDataChanged() {
  const bool before = multiAccount_;
  refreshAccounts();
  // Columns are rebuilt only when the account column has to appear or go: from one account to two
  // they change, from two to three they stay. The condition must remain the same as in
  // buildColumns.
  if (table_.hwnd() != nullptr && (clientProxy() != nullptr && loggedIn_.size() > 1) != before) {
    std::vector<ui::controls::TableColumn*> columns = buildColumns();
    table_.setColumns(makeColumnLayoutBinding("messageVolume", multiAccount_ ? "multi" : "single", "columns-v1"),
                      std::move(columns));
    table_.recalcLayout();
  }
  // Comes after the column change, so the new round of queries fills a table that already has the
  // right columns.
  queryAllAccounts();
  setDirty();
}

void CDockingMessageVolumeWnd::onHeaderButton(int) { openRiskLimitPane(); }

void CDockingMessageVolumeWnd::paintGdi(gfx::DC&, const pui::RECT&) {}

// Serves both drawing and width measurement, so the two agree on the text. A column outside the
// known ones gives an empty text.
std::string CDockingMessageVolumeWnd::cellText(const MessageVolumeRow& r, int column) const {
  switch (column) {
    case kAccount: return displayName(r.accountId);
    case kContract: return r.contract;
    case kOverLimit: return utf8ToAcpString(r.overLimit != 0 ? "是" : "否");
    default: break;
  }
  // Listed in enumerator order, so column - kOrderCount is the index; the same list in drawCellGdi
  // has to keep that order.
  const int32_t counts[] = {r.orderCount, r.cancelCount, r.tradeCount, r.fakCancelCount, r.messageVolume};
  if (column < kOrderCount || column > kMessageVolume) return {};
  // The longest value, -2147483648, takes 11 characters and the terminator, so 16 bytes are
  // enough.
  char text[16];
  std::snprintf(text, sizeof text, "%d", counts[column - kOrderCount]);
  return text;
}

void CDockingMessageVolumeWnd::drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t tableColumn,
                                           const RECT& cell, int32_t align) {
  // Table rows count from 1. Row 0 would wrap to a huge index, and a row past the end can be asked
  // for when the table's count and rows_ differ; the next line drops both.
  const std::size_t index = static_cast<std::size_t>(row - 1);
  if (row < 1 || index >= rows_.size()) return;
  const MessageVolumeRow& r = rows_[index];
  const int column = columnAt(tableColumn);
  const std::string text = cellText(r, column);
  if (text.empty()) return;
  pui::COLORREF colour = kWhite;
  if (column >= kOrderCount && column <= kMessageVolume) {
    const int32_t counts[] = {r.orderCount, r.cancelCount, r.tradeCount, r.fakCancelCount, r.messageVolume};
    // Counts of zero or less are greyed, so contracts with activity stand out.
    if (counts[column - kOrderCount] < 1) colour = kGrey;
  } else if (column == kOverLimit) {
    colour = r.overLimit != 0 ? kRed : kGrey;
  }
  drawTableCellText(dc, table_, cell, align, text, colour);
}

// Measures the column's text in every row and returns the widest in pixels. The result is 0 when
// there are no rows or no window or device context to measure with.
int32_t CDockingMessageVolumeWnd::preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t tableColumn) {
  if (rows_.empty() || table_.hwnd() == nullptr) return 0;
  gfx::DC* dc = pui::GetDC(table_.hwnd());
  if (dc == nullptr) return 0;
  const int column = columnAt(tableColumn);
  const gfx::HFONT font = ui::docking::uiSlotFont(kTableFontSlot);
  int32_t widest = 0;
  for (const MessageVolumeRow& r : rows_)
    widest = std::max<int32_t>(widest, chart::engine::getCachedTextExtent(dc, cellText(r, column).c_str(), font).cx);
  pui::ReleaseDC(table_.hwnd(), dc);
  return widest;
}

pui::LRESULT CDockingMessageVolumeWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      // The base class handles the new size first, and the table is placed afterwards.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layout();
      pui::InvalidateRect(hwnd(), nullptr, true);
      return r;
    }
    case kVolumeAnswerMessage:
      onAnswer(reinterpret_cast<VolumeAnswer*>(l));
      return 0;
    case pui::WM_TIMER:
      // Other timers fall through to the base class, which may have its own.
      if (w == kSortTimer) {
        sortTick();
        return 0;
      }
      break;
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerMessageVolumePaneType() {
  ui::docking::registerPaneType(kMessageVolumePaneType, [] { return new CDockingMessageVolumeWnd; }, true, false);
  // An answer still queued when its window goes never reaches onAnswer, so its payload is deleted
  // here instead. The type must match the one queryAllAccounts posts.
  pui::SetPostedPayloadReleaser(kVolumeAnswerMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<CDockingMessageVolumeWnd::VolumeAnswer*>(l);
  });
}

}  // namespace panes::trading
