#pragma once
// The account balance pane (pane type 14, "账户资金"): the funds of the chosen account, else of the only
// logged-in account, as a grid of labelled cells. Funds pushes arrive on the stream thread and are
// kept per account under the pane's lock; every paint rebuilds the cells from them. The first cell
// offers the account picker while two or more accounts are logged in; the choice is saved under
// "state"."balance"."accountId". UI thread unless said.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/account_ledger.h"
#include "panes/trading/balance/balance_items.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::trading {

constexpr int kBalancePaneType = 14;

class CDockingCTPAccountBalanceWnd : public ui::docking::CDockingWndZRBase {
 public:
  CDockingCTPAccountBalanceWnd();
  ~CDockingCTPAccountBalanceWnd() override;

  const char* className() const override { return "CDockingCTPAccountBalanceWnd"; }
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  void subscribe() override;
  bool mayClose() override { return true; }
  void unsubscribe() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // Stream thread: the latest record of its account replaces the one kept.
  void onFunds(const QKBalanceUpdate& record);
  // Stream thread: a logged-out account's record goes.
  void onAccountGone(const std::string& accountId);

  // The account shown now ("" for none) and the cells a paint would draw.
  std::string shownAccount() const;
  std::vector<BalanceItem> currentItems() const;
  // What the pane says while several accounts are logged in and none is chosen (GBK), else "".
  std::string choiceHint() const;
  const std::string& chosenAccount() const { return chosen_; }
  const platform::ui::RECT& pickerRect() const { return picker_; }
  // Pushes and logouts taken so far, for callers that wait on them.
  uint64_t updatesTaken() const { return updates_.load(); }
  // The picker's answer: `accountId` becomes the chosen account and is saved.
  void choose(const char* accountId);

 private:
  bool onLButtonDown(platform::ui::LPARAM l);

  mutable std::mutex lock_;  // guards funds_
  std::unordered_map<std::string, QKBalanceUpdate> funds_;
  std::string chosen_;
  platform::ui::RECT picker_{};
  bool listening_ = false;
  std::atomic<uint64_t> updates_{0};
};

void registerBalancePaneType();

}  // namespace panes::trading
