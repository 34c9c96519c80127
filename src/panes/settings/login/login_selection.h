#pragma once
// Which accounts of the login list are ticked for login and which ticked account is the market-data
// anchor of its exchange kind. The local simulated accounts (kind 4) log in together but never with
// a real account: ticking one unticks every real account and ticking a real account unticks them.
// Every tick the user changes is remembered in the back end (command 104); an anchor the user picks
// is told to it (command 230), and the back end's own choice (command 231) is read when the list is
// built. A command that fails keeps
// the local choice and leaves its text for the list's status line.
//
// UI thread only; without a client proxy nothing is sent and anchors are chosen locally.

#include <cstddef>
#include <string>
#include <vector>

struct CTPAccount;
class QKClientProxy;

class LoginSelection {
 public:
  // The rows are the accounts in list order; the selection starts from their remembered ticks.
  LoginSelection(std::vector<CTPAccount*> accounts, QKClientProxy* proxy);

  std::size_t size() const noexcept { return accounts_.size(); }
  CTPAccount* account(std::size_t row) const noexcept { return accounts_[row]; }
  const std::vector<CTPAccount*>& accounts() const noexcept { return accounts_; }
  bool ticked(std::size_t row) const noexcept { return selection_[row] != 0; }
  bool anchor(std::size_t row) const noexcept { return anchors_[row] != 0; }
  int tickedCount() const noexcept;
  // The failure (GBK) of the latest rebuild or anchor pick; empty when its commands succeeded.
  const std::string& failure() const noexcept { return failure_; }

  // The selection from the accounts' remembered ticks, the simulated accounts' rule applied (no
  // command), then the anchors from the back end's choice.
  void rebuild();
  // The user's click on a row's tick box.
  void toggle(std::size_t row);
  // The user's click on a ticked row's anchor mark; unticked rows are left alone.
  void pickAnchor(std::size_t row);

 private:
  void applySelectionRules();
  void untickForRule(std::size_t row);
  void setMdAnchorRow(std::size_t row, bool send);
  void ensureMdAnchor(int exchangeType);
  void loadMdAnchorFromBackend();

  std::vector<CTPAccount*> accounts_;
  QKClientProxy* proxy_;
  std::vector<int> selection_;
  std::vector<int> anchors_;
  std::string failure_;
};
