#pragma once
// A login run of the login list: the ticked accounts are logged in one after another on a thread of
// its own. The back end is told the run's accounts (command 232) and names the market-data anchor of
// each exchange kind; the anchors start first, then the other ticked accounts in list order. Each
// account is started (command 120) and its connection outcome awaited from the back end's account
// events; an account that is already logged in counts as logged in and is not started again. When
// at least one account is in, the run waits for the contract tables of the logged-in kinds.
//
// The owner (UI thread) starts a run and learns of status changes and the run's end through the two
// callbacks, which run on the login thread or the stream thread and must only post. One run at a
// time; the destructor waits for the thread. Texts are GBK.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class LoginSelection;
class QKClientProxy;
struct CTPAccount;

// How long a run waits: for an account's connection outcome, for the contract tables, and how often
// it looks at the tables.
struct LoginRunBounds {
  int64_t connectWaitMs = 240'000;
  int64_t contractWaitMs = 30'000;
  int contractPollMs = 20;
};

// The box the login list shows when a run has ended; no box when `show` is false.
struct LoginRunOutcome {
  bool show = false;
  std::string title;
  std::string text;
  bool leftAligned = false;
  bool endsWithOk = false;  // the list closes with OK (after the box, when one is shown)
};

LoginRunOutcome loginRunOutcome(int loggedIn, bool contractsReady, const std::string& errorList);

class LoginRun {
 public:
  using StatusChanged = std::function<void()>;
  using Finished = std::function<void(int loggedIn)>;

  LoginRun(QKClientProxy* proxy, StatusChanged statusChanged, Finished finished, LoginRunBounds bounds = {});
  ~LoginRun();
  LoginRun(const LoginRun&) = delete;
  LoginRun& operator=(const LoginRun&) = delete;

  // Accounts of these exchange kinds are not started: their interface libraries are missing.
  void setKindsWithoutLibraries(std::vector<int> kinds) { kindsWithoutLibraries_ = std::move(kinds); }

  // Starts a run over the ticked rows; false (nothing started) while a run is going on. The
  // selection and its accounts must not change until the run has finished.
  bool start(const LoginSelection& selection);
  bool running() const;
  // Waits for the thread of the last run.
  void join();
  // The list's accounts are going away (the list is rebuilt): events no longer name them. Not during
  // a run.
  void forgetAccounts();

  // The latest status text (under the run's lock).
  std::string status() const;
  // Results of the last run, valid once Finished was called.
  int loggedIn() const noexcept { return loggedIn_; }
  const std::string& errorList() const noexcept { return errorList_; }
  bool contractsReady() const noexcept { return contractsReady_; }

 private:
  struct Row {
    CTPAccount* account;
    bool anchor;
  };
  int body(std::vector<Row> rows);
  bool startAccountAndWait(const CTPAccount& account);
  void refreshRiskOptions(CTPAccount& account);
  void waitForContracts(const std::vector<Row>& rows);
  void onConnectionEvent(int32_t code, const unsigned char* record);
  void setStatus(std::string text);

  QKClientProxy* proxy_;
  StatusChanged statusChanged_;
  Finished finished_;
  LoginRunBounds bounds_;
  bool listenerRegistered_ = false;
  std::vector<int> kindsWithoutLibraries_;
  std::vector<CTPAccount*> listed_;  // the list's accounts (written under the lock while no run goes on)

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool running_ = false;
  std::string sharedStatus_;
  std::string currentAccountId_;
  int outcome_ = 0;  // 0 waiting, 1 connected, 2 failed
  std::string failureText_;

  std::thread thread_;
  int loggedIn_ = 0;
  std::string errorList_;
  bool contractsReady_ = true;
};
