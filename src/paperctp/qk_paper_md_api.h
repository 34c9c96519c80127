#pragma once
// QKPaperMdApi: the market-data adapter of exchange kind 4. It replays a tick file line by line on
// its own thread under a CSV profile, paced by the file's times and a speed factor, and hands every
// tick to every live paper CTP trader object (matching and marking) and, for subscribed instruments
// with a full top of book, to the market-data hub of kind 4.
//
// Threads: the control operations (start, pause, stop, speed, filter, source) come from the login
// thread and the back end's command threads and are serialised among themselves; the replay thread
// reads the filter through a copy refreshed when its generation changes. Every wait of the replay
// thread (pacing and pause) wakes at once on pause, resume, stop and release. Progress values are
// atomics, readable from any thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "broker/qk_md_api.h"
#include "paperctp/csv_profile.h"

namespace paperCTP {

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

  void startReplay();
  void stopReplay();
  void pauseReplay();
  // Step mode: every line played pauses the replay after its tick went out; startReplay plays the next.
  void setStepMode(bool on) { stepMode_.store(on); }
  // Applies from the next line, and to a wait under way.
  void setSpeed(int speedX100);
  void setFilter(const char* prefixes, const char* contracts);
  bool setSource(const char* path, const char* profileName);

  // Fills the instrument table of the matcher from the real CTP contract table of kind 0, or from
  // data/instrument_list_0.csv when there is none; the number stored.
  static int injectInstruments();

  // Progress.
  std::atomic<int> state{Idle};
  std::atomic<int> speed_x100{0};
  std::atomic<int64_t> linesPlayed{0};
  std::atomic<int64_t> totalLines{0};
  std::atomic<int> currentHms{0};
  std::atomic<int> start_hms{-1};
  std::atomic<int> start_ymd{0};
  uint64_t badLines() const { return badLines_.load(); }

 private:
  void probeSource();
  void replayMain();
  void deliver(CThostFtdcDepthMarketDataField& tick, int64_t dayOffset);
  // Waits the gap of delta ms of file time at the current speed (re-read when it changes), or until
  // a stop or pause request; false on stop.
  bool pacedWait(int64_t startMs, int64_t deltaMs);
  void waitWhilePaused();
  const char* profileLabel() const;

  std::mutex controlMutex_;  // serialises start/stop/pause/source
  std::string tickCsv_;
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
