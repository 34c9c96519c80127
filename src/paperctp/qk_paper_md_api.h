#pragma once
// QKPaperMdApi: the market-data adapter of exchange kind 4. It replays a tick file line by line on
// its own thread under a CSV profile, paced by the file's times and a speed factor, and hands every
// tick to every live paper CTP trader object (matching and marking) and, for subscribed instruments
// with a full top of book, to the market-data hub of kind 4.
//
// A list of trading days (the settings' tick_days) is played one file after another, with the paper
// CTP's settlement and change of trading day between two days. Each file is dated as the sample's
// calendar says: the first one played by the adapter on today, a later one as many trading days after
// as its sample day (the file's date column) lies after the first's, an undated one on the day after
// the one before it in the list. Ticks carry that trading day, the calendar day of their clock time
// (a night session on the evening before) and the UTC time of that moment.
//
// Threads: the control operations (start, pause, stop, speed, filter, source) come from the login
// thread and the back end's command threads and are serialised among themselves; the replay thread
// reads the filter through a copy refreshed when its generation changes. Every wait of the replay
// thread (pacing and pause) wakes at once on pause, resume, stop and release. Progress values are
// atomics, readable from any thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "broker/qk_md_api.h"
#include "paperctp/csv_profile.h"
#include "paperctp/sample_calendar.h"

namespace paperCTP {

// The rows of the last contract list taken in that were refused: numbers out of range (a multiplier,
// tick or margin ratio that is not finite and positive or that its field cannot hold), a contract
// given again (the first row kept), a row that could not be read.
struct ContractListCounts {
  int outOfRange = 0;
  int duplicates = 0;
  int unreadable = 0;
};

class QKPaperMdApi final : public QKMdApi {
 public:
  enum State : int { Idle = 0, Running = 1, Paused = 2, Finished = 3 };

  QKPaperMdApi();
  ~QKPaperMdApi() override;

  // QKMdApi
  bool Init(const char* flowPath) override;  // takes tick_csv, speed_x100 and tick_start from the settings
  void Release() override { stopReplay(); }
  void RegisterFront(const char*) override {}
  int32_t Login(const char*, const char*, const char*) override { return 0; }
  int32_t SubscribeMarketData(char* ids[], int count) override;
  int32_t UnSubscribeMarketData(char* ids[], int count) override;
  // Whether the instrument's ticks go to the hub (a subscription reaches here from the hub's thread).
  bool subscribed(const char* instrument) const;
  bool WaitForLogin(int) override { return true; }
  void SetCallbackThread(int, int) override {}

  // Starts, resumes or begins again: a replay whose books began afresh since its run started (its
  // run halted there, at the line it came to) begins again from the first day.
  void startReplay();
  void stopReplay();
  void pauseReplay();
  // Step mode: every line played pauses the replay after its tick went out; startReplay plays the next
  // (after the last line, the end: the replay finishes at that start).
  void setStepMode(bool on) { stepMode_.store(on); }
  // Applies from the next line, and to a wait under way.
  void setSpeed(int speedX100);
  void setFilter(const char* prefixes, const char* contracts);
  bool setSource(const char* path, const char* profileName);

  // Fills the instrument table of the matcher from the real CTP contract table of kind 0, or from
  // data/instrument_list_0.csv when there is none; the number stored.
  static int injectInstruments();
  static ContractListCounts contractListCounts();

  // Progress.
  std::atomic<int> state{Idle};
  std::atomic<int> speed_x100{0};
  std::atomic<int64_t> linesPlayed{0};
  std::atomic<int64_t> totalLines{0};
  std::atomic<int> currentHms{0};
  std::atomic<int> start_hms{-1};
  std::atomic<int> start_ymd{0};
  // The day under way: its trading day as replayed, its index in the list (-1 before the first) and
  // the number of days.
  std::atomic<int> replayDay{0};
  std::atomic<int> dayIndex{-1};
  std::atomic<int> dayCount{0};
  // Lines of the day under way skipped as bad: unreadable, or with a price that cannot trade (not
  // finite, not positive, or outside the line's limit prices, or the contract's when it has none);
  // the second count is of the latter alone.
  uint64_t badLines() const { return badLines_.load(); }
  uint64_t badPriceLines() const { return badPriceLines_.load(); }

  // Told (on the replay thread) when the last day of a configured list of days has been played out;
  // not on a stop, nor at the end of a single file.
  using EndListener = std::function<void(const ReplayPosition&)>;
  static void setEndListener(EndListener listener);

  // The clock (milliseconds since 1970-01-01 UTC) whose China date the first file is played on;
  // null gives the wall clock back. A test that means a given day sets it.
  static void setReplayClockForTest(int64_t (*wallMs)()) noexcept;

 private:
  void probeSource();
  void replayMain();
  // Plays day k of the list; false when the replay ends there (a stop, or a file that does not open).
  bool playDay(std::size_t k, const std::string& path, int& previousReplayDay);
  // The trading day file k (of sample day `sampleDay`, 0 when undated) is replayed on.
  int replayDayFor(std::size_t k, int sampleDay, int previousReplayDay);
  void deliver(CThostFtdcDepthMarketDataField& tick, int64_t secondsUtc);
  // Waits the gap of delta ms of file time at the current speed (re-read when it changes), or until
  // a stop or pause request; false on stop.
  bool pacedWait(int64_t startMs, int64_t deltaMs);
  void waitWhilePaused();
  // Whether the books began afresh since the run began: the run then halts until it is stopped (its
  // ticks must not reach the new books, whose trading day and clock come from the run begun again).
  bool booksBeganAfresh() const;
  void waitUntilStopped();
  // Sets Finished under the wait mutex, where pause and resume change the state, so that neither of
  // them overwrites it; false on stop. In step mode the end waits, like a line, for the start that
  // follows the last line's pause, so that start is never taken for a new one.
  bool finishReplay();
  const char* profileLabel() const;

  std::mutex controlMutex_;  // serialises start/stop/pause/source
  std::string tickCsv_;
  std::string configFile_ = "conf/backend.json";  // the settings file as the user is told of it
  bool configProblemSaid_ = false;
  std::vector<std::string> tickDays_;  // the list played; empty: tickCsv_ alone
  std::vector<int64_t> dayLines_;      // lines counted per day of the list (0: not yet)
  // The first file this adapter played: its sample day and the trading day it was replayed on.
  int anchorSampleDay_ = 0;
  int anchorReplayDay_ = 0;
  ReplayPosition position_;  // the replay thread's own copy of what it publishes
  // The fresh starts of the simulated books (booksStartedAfresh) when the run began: a run plays for
  // those books only.
  std::atomic<uint64_t> runBooks_{0};
  bool runStarted_ = false;
  CsvMapping mapping_{};
  std::string profileName_;
  mutable std::mutex subscriptionsMutex_;
  std::set<std::string, std::less<>> subscriptions_;
  std::mutex filterMutex_;
  std::vector<std::string> filterPrefixes_;
  std::set<std::string, std::less<>> filterContracts_;
  std::atomic<int> filterGeneration_{0};
  std::thread replayThread_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> pauseRequested_{false};
  std::atomic<bool> stepMode_{false};
  std::mutex waitMutex_;
  std::condition_variable waitCv_;
  std::atomic<uint64_t> badLines_{0};
  std::atomic<uint64_t> badPriceLines_{0};
  std::atomic<uint64_t> speedGeneration_{0};
};

// Waits of the instrument injection for the real contract table. Tests shorten them.
struct InjectionTimings {
  int maxWaitMs = 120000;
  int noTableWaitMs = 5000;
  int stepMs = 500;
};
void setInjectionTimings(const InjectionTimings& timings);

}  // namespace paperCTP
