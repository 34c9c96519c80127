#pragma once
// LocalSettlement: the paper CTP's settlement timer. One process-wide object whose thread wakes
// every second, asks every 120 s (10 s in back-test mode) whether the day's settlement is due, and
// then settles every local account (SettlementRun). In back-test mode nothing is ever due.
//
// Due means: not back-test mode, a Monday to Friday, the next settlement time reached (3 ms
// tolerance), and no statement stored yet for today's calendar date, whoever's it is.
//
// Threading: the timer thread is the only one that settles; nextSettlementTime is atomic. The
// destructor stops the thread (it wakes at once) and joins it, unless it runs on the timer thread
// itself (the end of the process after a settlement), which it then leaves.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "paperctp/settlement_run.h"

namespace paperCTP {

// "HH:MM:SS": exactly 8 characters, two digits each, hours below 24, minutes and seconds below 60.
bool parseSettlementTime(std::string_view text, int& hour, int& minute, int& second);
inline constexpr const char* kDefaultSettlementTime = "17:00:00";

class LocalSettlement {
 public:
  struct Options {
    int firstPassDelayMs = 3000;
    bool startThread = true;
  };

  LocalSettlement() : LocalSettlement(Options{}) {}
  explicit LocalSettlement(Options options);
  ~LocalSettlement();
  LocalSettlement(const LocalSettlement&) = delete;
  LocalSettlement& operator=(const LocalSettlement&) = delete;

  // The timer thread's body.
  void runTimer();
  bool isSettlementDue() const;
  bool isSettlementDue(double now) const;
  // One settlement of every local account; on success the next settlement time moves to the next
  // trading day.
  SettlementOutcome doSettlement();

  double nextSettlementTime() const { return nextSettlementTime_.load(); }
  void setNextSettlementTime(double date) { nextSettlementTime_.store(date); }
  // A yyyymmdd day at the configured settlement time, as an OLE date.
  static double settlementTimeOn(const std::string& day);
  // The configured settlement time, or the default when it is malformed (reported once).
  static const std::string& settlementTime();

 private:
  bool sleepFor(int milliseconds);  // false when stopping

  const Options options_;
  std::atomic<bool> running_{true};
  const int interval_ = 1;
  std::atomic<double> nextSettlementTime_{0.0};
  int counter_ = 0;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

// The process-wide settlement object: the back end's start-up starts it (whether or not a local
// account is ever used) and its shut-down stops it.
void startLocalSettlement();
void stopLocalSettlement();
LocalSettlement* localSettlement();

}  // namespace paperCTP
