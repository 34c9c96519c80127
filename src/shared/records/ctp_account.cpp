/*
 * Builds account records and gives each a ledger through hooks installed at run time. The hooks
 * sit in process-wide atomics that the constructor reads once, so a record built before
 * installation has no ledger for life. Configuration is cleared and copied as one memory block.
 */
#include "shared/records/ctp_account.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<AccountLedger* (*)(CTPAccount&)> g_createLedger{nullptr};
std::atomic<void (*)(AccountLedger*)> g_destroyLedger{nullptr};
void noLedgerDelete(AccountLedger*) {}
}  // namespace

void installAccountLedgerHooks(const AccountLedgerHooks& hooks) noexcept {
  // Stored before create and loaded after it, so a reader that sees the new create also sees its
  // destroy.
  g_destroyLedger.store(hooks.destroy, std::memory_order_release);
  g_createLedger.store(hooks.create, std::memory_order_release);
}

AccountLedgerHooks accountLedgerHooks() noexcept {
  AccountLedgerHooks h;
  h.create = g_createLedger.load(std::memory_order_acquire);
  h.destroy = g_destroyLedger.load(std::memory_order_acquire);
  return h;
}

CTPAccount::CTPAccount() : ledger_(nullptr, &noLedgerDelete) {
  // Runs from user_id through the loss limit, leaving the lock and ledger_ outside; a field placed
  // elsewhere stays uncleared.
  std::memset(user_id, 0, reinterpret_cast<char*>(&m_n_max_loss_per_day_to_open_position) + sizeof(int32_t) -
                              reinterpret_cast<char*>(user_id));
  m_single_strategy_hold_position_upper_limit = 100;
  const AccountLedgerHooks h = accountLedgerHooks();
  if (h.create != nullptr && h.destroy != nullptr) {
    std::lock_guard<std::mutex> lk(record_lock);
    ledger_ = std::unique_ptr<AccountLedger, LedgerDeleter>(h.create(*this), h.destroy);
  }
}

CTPAccount::~CTPAccount() { ledger_.reset(); }

int32_t CTPAccount::loginAttemptState() const {
  std::lock_guard<std::mutex> lk(record_lock);
  return login_attempt_state;
}

void CTPAccount::setLoginAttemptState(int32_t state) {
  std::lock_guard<std::mutex> lk(record_lock);
  login_attempt_state = state;
}

void CTPAccount::copyConfigFrom(const CTPAccount& o) noexcept {
  if (&o == this) return;
  // Also carries is_login and login_attempt_state.
  std::memcpy(user_id, o.user_id,
              reinterpret_cast<const char*>(&o.m_n_max_loss_per_day_to_open_position) + sizeof(int32_t) -
                  reinterpret_cast<const char*>(o.user_id));
}
