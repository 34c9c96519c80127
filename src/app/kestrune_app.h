#pragma once
// The application object: it decides what the process is (self-update agent, formula self-test or the
// workstation), builds the process-wide services the two halves share, brings the back end up in the
// process, connects the front end to it over the loopback transports, exchanges the node trading
// options, signs the user in and lists the accounts, and only then creates the main frame. Every
// failure on the way ends in the staged shut-down and a process without a main window.
//
// The staged shut-down (onSystemClose) takes the program down in a fixed order: what could start new
// work, then the front end's persistent state, then the back end behind the client, last the windows
// and the process-wide caches; a watchdog thread reports a shut-down that hangs. It runs once.
// exitInstance runs it (a no-op when it ran already) and frees what initInstance created.
//
// Everything here runs on the UI thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/types.h"

class StartupCommands;

// The working root at start ("/" separators; empty when the directory could not be read), the K-line
// folder below it and the signed-in user.
std::string appRootDir();
std::string klineDataDir();
std::string signedInUserId();
// Set by the sign-in (and by tests that stand in for it).
void setSignedInUserId(const std::string& user);

// Flags of the shut-down that other parts read.
extern std::atomic<uint8_t> systemCloseStarted;
extern std::atomic<uint8_t> appClosing;
extern std::atomic<uint8_t> shutdownDone;
// The step of the shut-down in progress ("idle" before); the watchdog reports it.
const char* shutdownStageText() noexcept;
void setShutdownStageText(const char* text) noexcept;

class KestruneApp {
 public:
  struct Options {
    int32_t commandPort = 0;   // base ports; 0: the transport's defaults 18443 and 18444
    int32_t streamPort = 0;
    std::string endpointPath;  // empty: the transport's default endpoint file
    int32_t commandWaitMs = 3000;
  };

  KestruneApp();
  explicit KestruneApp(Options options);
  ~KestruneApp();
  KestruneApp(const KestruneApp&) = delete;
  KestruneApp& operator=(const KestruneApp&) = delete;

  // args[0] is the program. True when the main frame was created.
  bool initInstance(const std::vector<std::string>& args);
  // True when the trading-account login list was confirmed.
  bool runStartup();
  void onSystemClose();
  int exitInstance();

  platform::ui::HWND mainWindow() const noexcept { return mainWindow_; }
  // The command-line mode's result: the self-test's failure count, 0 otherwise.
  int modeResult() const noexcept { return modeResult_; }
  // The start-up steps reached, in order (tests and the smoke run read them).
  std::vector<std::string> startupSteps() const;

  // A second workstation run in one process (tests): the shut-down's flags, the front-end task
  // registry and the settings return to their program-start state.
  static void resetProcessStateForTest();

 private:
  void step(const char* name);
  void exchangeNodeOptions(StartupCommands& client);
  void listAccounts();
  void startWatchdog();
  void stopWatchdog();

  Options options_;
  std::vector<std::string> commandLine_;
  platform::ui::HWND mainWindow_ = nullptr;
  bool workstationStarted_ = false;
  bool exited_ = false;
  int modeResult_ = 0;
  mutable std::mutex stepsMutex_;
  std::vector<std::string> steps_;  // guarded by stepsMutex_
  struct Watchdog;
  Watchdog* watchdog_ = nullptr;
};

// The watchdog's reporting rule: true for the seconds 8, 18, 28, ... 598.
bool shutdownWatchdogReportsAt(int second) noexcept;
