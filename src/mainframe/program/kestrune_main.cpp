// The kestrune program: the UI layer on this thread, the application object's start-up with the main
// frame, the message loop, and the application's exit. With --smoke-run it starts, waits until the back
// end runs, the main window exists and the simulated account has logged in, then closes the main window
// (the staged shut-down) and ends: exit code 0 when all of that happened within the time allowed.
// SIGTERM and SIGINT start the same staged shut-down as a close from the menu.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line_modes.h"
#include "app/kestrune_app.h"
#include "backend/account_lifecycle.h"
#include "backend/backend_bootstrap.h"
#include "mainframe/frame_messages.h"
#include "mainframe/program/program_wiring.h"
#include "panes/settings/login/login_list_wnd.h"
#include "panes/settings/login/sign_in_wnd.h"
#include "platform/os/clock.h"
#include "platform/os/stop_signals.h"
#include "platform/ui/application.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace {

constexpr const char* kSmokeSwitch = "--smoke-run";
constexpr int kSmokeLimitMs = 60'000;

// The main window a stop request goes to, once there is one; the request waits for it otherwise.
std::atomic<platform::ui::HWND> g_stopTarget{nullptr};
std::atomic<bool> g_stopRequested{false};

void requestStop() {
  if (platform::ui::HWND target = g_stopTarget.load())
    platform::ui::PostMessage(target, kStopRequestMessage, 0, 0);
  else {
    // Still starting: neither the sign-in window nor the login list may hold the stop.
    panes::settings::stopSignInWindows();
    panes::settings::stopLoginListWindows();
  }
}

bool smokeReady(const KestruneApp& app) {
  return backendBooted() && platform::ui::IsWindow(app.mainWindow()) && getAccountRunState(kPaperAccountId) == 2;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that every thread started later leaves the two signals to the watch.
  platform::os::StopSignalWatch stopWatch([](int signal) {
    std::fprintf(stderr, "kestrune: signal %d, shutting down\n", signal);
    g_stopRequested.store(true);
    requestStop();
  });
  std::vector<std::string> args;
  bool smoke = false;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], kSmokeSwitch) == 0) {
      smoke = true;
      continue;
    }
    args.emplace_back(argv[i]);
  }
  if (platform::ui::InitUi(argc, argv) != 0) {
    if (hasSelfUpdateSwitch(args)) {
      // The self-update agent needs no window: it updates and logs all the same.
      KestruneApp agent;
      agent.initInstance(args);
      agent.exitInstance();
      return 0;
    }
    std::fprintf(stderr, "kestrune: the user interface could not be started\n");
    return 1;
  }
  KestruneApp app;
  wireProgram(app, ProgramOptions{!smoke, !smoke});

  if (!app.initInstance(args)) {
    const bool workstation = !app.startupSteps().empty() && app.startupSteps().front() == "pools";
    app.exitInstance();
    if (workstation && g_stopRequested.load()) {
      std::fprintf(stderr, "kestrune: stopped while starting\n");
      return 0;
    }
    if (smoke || workstation) std::fprintf(stderr, "kestrune: start-up ended without a main window\n");
    return workstation ? 1 : (app.modeResult() == 0 ? 0 : 1);
  }

  g_stopTarget.store(app.mainWindow());
  if (g_stopRequested.load()) requestStop();  // asked for while the program was starting
  int code = 0;
  if (smoke) {
    const int64_t deadline = platform::os::steadyMs() + kSmokeLimitMs;
    while (!smokeReady(app) && platform::os::steadyMs() < deadline) platform::ui::PumpMessageTimeout(20);
    const bool ready = smokeReady(app);
    std::fprintf(stderr, "kestrune smoke run: back end %s, main window %s, %s %s\n", backendBooted() ? "up" : "down",
                 platform::ui::IsWindow(app.mainWindow()) ? "shown" : "missing", kPaperAccountId,
                 getAccountRunState(kPaperAccountId) == 2 ? "logged in" : "not logged in");
    if (platform::ui::IsWindow(app.mainWindow()))
      platform::ui::SendMessage(app.mainWindow(), platform::ui::WM_CLOSE, 0, 0);
    code = ready ? 0 : 1;
  } else {
    platform::ui::RunMessageLoop();
  }
  g_stopTarget.store(nullptr);
  app.exitInstance();
  if (smoke) std::fprintf(stderr, "kestrune smoke run: %s\n", code == 0 ? "shut down cleanly" : "FAILED");
  return code;
}
