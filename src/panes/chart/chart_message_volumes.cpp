/*
 * Keeps a per-contract table of message counters for the chart's account and feeds it from two
 * sources. Pushes go straight into the table from the proxy's listener, while a query's answer is
 * posted to the pane's window and merged by onMessageVolumesAnswered. The binding number from
 * rebind travels with each query, so an answer is matched to the account it was asked for. The
 * chart model reads the result through a lookup callback that shares ownership of the table.
 */
#include "panes/chart/chart_message_volumes.h"

#include <cstring>

#include "backend/worker/message_volume.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"
#include "transport/proxy/client_proxy.h"

namespace panes::chart {

namespace pui = platform::ui;

namespace {

constexpr int kRealtimeLayer = 2;

// The length is bounded by the field size, so a field filled to its last byte without a terminator
// is still read correctly.
std::string textOf(const char* field, size_t size) { return std::string(field, ::strnlen(field, size)); }

// The counters a push and an answer row share, in the same order.
template <class Counters>
void copyCounters(ChartMessageVolume& row, const Counters& c) {
  // Only the four counters are written; messageLimit and fakCancelLimit keep their values, 3800
  // and 380 in a new row.
  row.trades = c.filledCount;
  row.cancels = c.cancels;
  row.fakCancels = c.fakCancelCount;
  row.messages = c.total;
}

// Takes back the raw pointer that the query's callback put into lParam; registered as the releaser
// for that message.
void releaseAnswer(pui::WPARAM, pui::LPARAM l) { delete reinterpret_cast<ChartMessageVolumeAnswer*>(l); }

// The pane's table, made on first use and read by the chart model when it draws the contract's rows.
std::shared_ptr<ChartMessageVolumes> tableOf(CDockingContractChartWnd& pane) {
  if (!pane.messageVolumes) pane.messageVolumes = std::make_shared<ChartMessageVolumes>();
  // The callback is set once per model and holds its own shared pointer, so the table outlives the
  // pane's pointer if need be. A change of account must therefore clear this table in place, as
  // rebind does, or the model would go on reading the old one.
  if (::chart::model::ZRContractStatistics* model = pane.chartModel(); model != nullptr && !model->messageVolumeLookup)
    model->messageVolumeLookup = [table = pane.messageVolumes](const char* code, int32_t* out4) {
      return table->lookup(code, out4);
    };
  return pane.messageVolumes;
}

}  // namespace

// Account A and code c1 give "A|c1"; a null code counts as empty and gives "A|".
std::string ChartMessageVolumes::keyOf(const std::string& accountId, const char* code) {
  return accountId + "|" + (code != nullptr ? code : "");
}

uint64_t ChartMessageVolumes::rebind(const std::string& accountId) {
  std::lock_guard lock(mutex_);
  accountId_ = accountId;
  rows_.clear();
  if (!accountId.empty()) ++queries_;
  // The number grows even for an empty account, so that late answers are refused: after binding 4
  // is replaced by 5, rows tagged 4 no longer fit.
  return ++binding_;
}

bool ChartMessageVolumes::takeUpdate(const QKContractMessageVolumeUpdate& u) {
  const std::string account = textOf(u.accountId, sizeof u.accountId);
  if (account.empty()) return false;
  std::lock_guard lock(mutex_);
  // A table without an account adopts the first one pushed, and from then on refuses pushes of
  // others until the next rebind.
  if (accountId_.empty()) accountId_ = account;
  if (account != accountId_) return false;
  copyCounters(rows_[keyOf(account, textOf(u.contract, sizeof u.contract).c_str())], u);
  return true;
}

bool ChartMessageVolumes::takeRows(uint64_t binding, const RowBytes& rows) {
  std::lock_guard lock(mutex_);
  if (binding != binding_ || accountId_.empty()) return false;
  for (const auto& bytes : rows) {
    // A row too short for the struct is skipped and the rest are still taken; a longer one is read
    // by its leading bytes.
    if (bytes.size() < sizeof(QKMessageVolumeRow)) continue;
    QKMessageVolumeRow r;
    std::memcpy(&r, bytes.data(), sizeof r);
    copyCounters(rows_[keyOf(accountId_, textOf(r.contract, sizeof r.contract).c_str())], r);
  }
  return true;
}

// out4 must have room for four values and is left untouched when the contract has no row.
bool ChartMessageVolumes::lookup(const char* code, int32_t* out4) const {
  std::lock_guard lock(mutex_);
  const auto it = rows_.find(keyOf(accountId_, code));
  if (it == rows_.end()) return false;
  out4[0] = it->second.messages;
  out4[1] = it->second.fakCancels;
  out4[2] = it->second.messageLimit;
  out4[3] = it->second.fakCancelLimit;
  return true;
}

uint64_t ChartMessageVolumes::queries() const {
  std::lock_guard lock(mutex_);
  return queries_;
}

std::string ChartMessageVolumes::accountId() const {
  std::lock_guard lock(mutex_);
  return accountId_;
}

void listenToMessageVolumes(CDockingContractChartWnd& pane) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  std::shared_ptr<ChartMessageVolumes> table = tableOf(pane);
  CDockingContractChartWnd* target = &pane;  // the listener goes with the pane's unsubscribe
  // The slot is keyed by the window handle, so the pane's window must exist before this is called.
  proxy->listeners().setSlot(reinterpret_cast<TypedSub::Key>(pane.hwnd()), kSlotMessageVolume,
                             [table, target](const void* record) {
                               QKContractMessageVolumeUpdate u;
                               std::memcpy(&u, record, sizeof u);
                               if (table->takeUpdate(u)) target->setDirty();
                             });
}

void queryChartMessageVolumes(CDockingContractChartWnd& pane) {
  QKClientProxy* proxy = clientProxy();
  const tillerbay::ZRContract* contract = pane.contract();
  if (proxy == nullptr || contract == nullptr || pane.chartModel() == nullptr) return;
  const CTPAccount* account = tillerbay::findAccountById(contract->accountId);
  const std::string accountId = account != nullptr ? textOf(account->id, sizeof account->id) : std::string();
  // The rebind comes before the check for an empty id, so the previous contract's rows disappear
  // even when no query follows.
  const uint64_t binding = tableOf(pane)->rebind(accountId);
  if (accountId.empty()) return;
  pui::SetPostedPayloadReleaser(kChartMessageVolumesAnswered, &releaseAnswer);
  const pui::HWND window = pane.hwnd();
  // The callback captures only the window handle and the binding, since the pane may be gone when
  // the answer comes on another thread.
  proxy->queryMessageVolumesAsync(accountId.c_str(), [window, binding](int32_t code, const RowBytes& rows, bool) {
    auto answer = std::make_unique<ChartMessageVolumeAnswer>();
    answer->binding = binding;
    answer->code = code;
    answer->rows = rows;
    // Ownership passes on only when the post succeeds; with the window gone or the post refused,
    // the unique_ptr frees the answer.
    if (pui::IsWindow(window) &&
        pui::PostMessage(window, kChartMessageVolumesAnswered, 0, reinterpret_cast<pui::LPARAM>(answer.get())))
      answer.release();  // the pane's handler owns it now
  });
}

void onMessageVolumesAnswered(CDockingContractChartWnd& pane, std::unique_ptr<ChartMessageVolumeAnswer> answer) {
  if (!answer || answer->code != 0 || !pane.messageVolumes) return;
  // Rows of an older binding change nothing, so they cause no repaint either.
  if (!pane.messageVolumes->takeRows(answer->binding, answer->rows)) return;
  pane.markLayerDirty(kRealtimeLayer);
  if (pane.hwnd() != nullptr) pui::InvalidateRect(pane.hwnd(), nullptr, false);
}

}  // namespace panes::chart
