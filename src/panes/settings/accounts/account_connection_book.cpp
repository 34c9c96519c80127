/*
 * Keeps the connection state, status text and pending mark of each account id, and decides whether
 * a log-in may start. Connection events, queried run states and the pane's own actions write three
 * containers behind one mutex; each writer holds it for its whole update, so no reader sees half
 * of one. A start goes through checkStart, then beginStart; its pending mark falls with an
 * answering event or run state, a refusal, a time-out or a log-out.
 */
#include "panes/settings/accounts/account_connection_book.h"

#include <cstring>
#include <utility>

#include "backend/account_commands.h"
#include "backend/account_lifecycle.h"

namespace panes::settings {

int AccountConnectionBook::connectionState(const std::string& accountId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = state_.find(accountId);
  return it == state_.end() ? 0 : it->second;
}

std::string AccountConnectionBook::statusText(const std::string& accountId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = status_.find(accountId);
  return it == status_.end() ? std::string() : it->second;
}

bool AccountConnectionBook::pending(const std::string& accountId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_.count(accountId) != 0;
}

void AccountConnectionBook::onConnectionEvent(const std::string& accountId, int32_t state, const std::string& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Connecting is progress, not an answer: the early return leaves the pending mark in place, so a
  // second log-in stays blocked until state 2 or a disconnect arrives.
  if (state == 1) {
    state_[accountId] = 1;
    if (!message.empty()) status_[accountId] = message;
    return;
  }
  pending_.erase(accountId);
  if (state == 2) {
    state_[accountId] = 2;
    status_.erase(accountId);
  } else {
    state_[accountId] = 0;
    if (!message.empty()) status_[accountId] = message;
  }
}

void AccountConnectionBook::applyRunStates(const std::vector<AccountRunStateRecord>& states) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const AccountRunStateRecord& r : states) {
    // strnlen bounds the id by its array, since an id that fills it has no terminator.
    const std::string id(r.accountId, strnlen(r.accountId, sizeof r.accountId));
    state_[id] = r.runState;
    if (r.runState != 1) pending_.erase(id);
  }
}

void AccountConnectionBook::beginStart(const std::string& accountId) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.insert(accountId);
  status_.erase(accountId);
}

void AccountConnectionBook::startRefused(const std::string& accountId, const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.erase(accountId);
  status_[accountId] = reason;
}

void AccountConnectionBook::forgetPending(const std::string& accountId) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.erase(accountId);
}

void AccountConnectionBook::loggedOut(const std::string& accountId) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_[accountId] = 0;
  status_.erase(accountId);
  pending_.erase(accountId);
}

StartRefusal AccountConnectionBook::checkStart(const std::string& accountId, const std::vector<std::string>& listed,
                                               const AccountTest& loggedIn, const AccountTest& loggingIn,
                                               const AccountTest& simulated) const {
  std::map<std::string, int32_t> states;
  std::set<std::string> pending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    states = state_;
    pending = pending_;
  }
  const auto stateOf = [&](const std::string& id) {
    const auto it = states.find(id);
    return it == states.end() ? 0 : it->second;
  };
  // This test comes first so that a second click on the same account is dropped silently instead
  // of being reported as another log-in in progress.
  if (pending.count(accountId) != 0 || stateOf(accountId) == 1) return StartRefusal::kIgnored;

  const auto isSimulated = [&](const std::string& id) { return simulated ? simulated(id) : id == kPaperAccountId; };
  const bool clickedPaper = isSimulated(accountId);
  for (const std::string& other : listed) {
    // Accounts on the clicked one's own side never exclude it: with real account B connected (2),
    // a click on real A passes, while a click on a simulated account returns kPaperExclusive.
    if (isSimulated(other) == clickedPaper) continue;
    if (pending.count(other) != 0 || stateOf(other) == 1 || stateOf(other) == 2 || loggedIn(other))
      return StartRefusal::kPaperExclusive;
  }

  if (!pending.empty()) return StartRefusal::kOneAtATime;
  // Walks the book's own states, so an account that is connecting but absent from `listed` still
  // blocks the start.
  for (const auto& [id, state] : states)
    if (state == 1) return StartRefusal::kOneAtATime;
  for (const std::string& other : listed)
    if (loggingIn(other)) return StartRefusal::kOneAtATime;
  return StartRefusal::kNone;
}

}  // namespace panes::settings
