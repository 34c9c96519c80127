#pragma once
// The record of one trading account: its configuration as stored in the program database (identity,
// broker, fronts, interface libraries, credentials, per-account limits) and, owned by it, the
// account's own books (AccountLedger, defined by the back end above the broker layer).
//
// Texts are fixed-size, zero-terminated arrays one byte longer than their maximum length; writers
// respect the capacities (use copyFixedText). A new record is all zero except the per-strategy
// position cap (100); its ledger, when the back end has installed the ledger hooks, is created by the
// constructor with its back reference set. Deleting the record destroys the ledger first.

#include <cstdint>
#include <memory>
#include <mutex>

class AccountLedger;
struct CTPAccount;

// Installed by the back end: builds the ledger of a new record and destroys it again.
struct AccountLedgerHooks {
  AccountLedger* (*create)(CTPAccount& owner) = nullptr;
  void (*destroy)(AccountLedger* ledger) = nullptr;
};
void installAccountLedgerHooks(const AccountLedgerHooks& hooks) noexcept;
AccountLedgerHooks accountLedgerHooks() noexcept;

struct CTPAccount {
  CTPAccount();
  ~CTPAccount();
  CTPAccount(const CTPAccount&) = delete;
  CTPAccount& operator=(const CTPAccount&) = delete;

  // Copies every configuration field (not the lock, not the ledger) from another record.
  void copyConfigFrom(const CTPAccount& other) noexcept;

  mutable std::mutex record_lock;  // plain; taken by the constructor while it links the ledger

  char user_id[33];
  char id[33];                 // account id ("PAPERCTP" for the local simulated account)
  char account_name[33];       // GBK
  char broker_name[33];        // GBK
  char broker_id[33];
  char app_id[44];
  char auth_code[44];
  char investor_id[128];
  char password[128];
  char user_product_info[44];
  char trade_interface[128];
  char trade_address[256];
  char md_interface[128];
  char md_address[256];
  int32_t exchange_type;       // ExchangeType 0..7
  char credential_extra[256];
  int32_t is_login;
  char host_node[33];
  // A 27-character text with no column in the account table; the loader clears its last byte. Its
  // meaning belongs to the front end's account editor.
  char aux_text[28];
  int32_t login_attempt_state;  // front end's login list: 0 not attempted, 1 logged in, 2 failed
  int32_t m_single_strategy_hold_position_upper_limit;  // default 100
  int32_t m_n_max_loss_per_day_to_open_position;        // default 0

  AccountLedger* ledger() const noexcept { return ledger_.get(); }

  // The login list's attempt state under record_lock: the login run's thread writes it while the
  // list paints it.
  int32_t loginAttemptState() const;
  void setLoginAttemptState(int32_t state);

 private:
  using LedgerDeleter = void (*)(AccountLedger*);
  std::unique_ptr<AccountLedger, LedgerDeleter> ledger_;  // last member: destroyed first
};
