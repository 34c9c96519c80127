#pragma once
// What the account connection pane knows of each account's connection beside the client proxy's
// logged-in set: its connection state (0 not logged in, 1 connecting, 2 connected), the last status
// text (a connection event's message or the reason of a refused start) and whether a start was sent
// and not yet answered by a connection event. Connection events arrive on the stream thread, run
// states and the pane's own actions on the UI thread; every access takes the book's one lock, which
// is never held while the proxy is asked (the callers' predicates run outside it).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct AccountRunStateRecord;

namespace panes::settings {

// Why a log-in click starts nothing; kNone: go ahead.
enum class StartRefusal { kNone, kIgnored, kPaperExclusive, kOneAtATime };

class AccountConnectionBook {
 public:
  using AccountTest = std::function<bool(const std::string& accountId)>;

  int connectionState(const std::string& accountId) const;
  std::string statusText(const std::string& accountId) const;
  bool pending(const std::string& accountId) const;

  // A connection event: 1 connecting (a message replaces the status), 2 connected (status and pending
  // cleared), anything else disconnected (an empty message keeps the old status; pending cleared).
  void onConnectionEvent(const std::string& accountId, int32_t state, const std::string& message);
  // Run states overwrite the connection states of the accounts they name (others stay); a run state
  // of 0 or 2 answers a pending start, one of 1 leaves it pending.
  void applyRunStates(const std::vector<AccountRunStateRecord>& states);
  // A start request is about to be sent: pending, status erased.
  void beginStart(const std::string& accountId);
  // The back end refused the start: no longer pending, the reason as status.
  void startRefused(const std::string& accountId, const std::string& reason);
  // A start no connection event answered in time: no longer pending, state and status kept.
  void forgetPending(const std::string& accountId);
  // After a log-out, whatever its result: not logged in, no status, not pending.
  void loggedOut(const std::string& accountId);

  // Whether a log-in click on `accountId` may start it, among the `listed` accounts: ignored while the
  // account is pending or connecting; the local simulated accounts (`simulated`; without it the
  // account "PAPERCTP") and the real accounts never run together (a logged-in, pending, connecting or
  // connected one excludes the other side); one log-in at a time (any pending or connecting account, or
  // one the proxy reports logging in).
  StartRefusal checkStart(const std::string& accountId, const std::vector<std::string>& listed,
                          const AccountTest& loggedIn, const AccountTest& loggingIn,
                          const AccountTest& simulated = {}) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, int32_t> state_;
  std::map<std::string, std::string> status_;
  std::set<std::string> pending_;
};

}  // namespace panes::settings
