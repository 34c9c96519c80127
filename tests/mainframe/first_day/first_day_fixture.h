#pragma once
// The workstation as a new user starts it: its working folder laid out by the same script scripts/run
// uses, over a sample market generated into the test's folder, the program's own wiring with the
// login list's window, offscreen. The user's hand is synthesized input through the UI layer: clicks
// at the screen points where the panes last painted what they are aimed at.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "support/close_program.h"
#include "support/own_loopback_ports.h"
#include "app/kestrune_app.h"
#include "backend/account_lifecycle.h"
#include "backend/backend_boot_support.h"
#include "backend/backend_bootstrap.h"
#include "backend/backend_config.h"
#include "backend/backend_test_dirs.h"
#include "broker/md_anchor_policy.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "mainframe/program/program_wiring.h"
#include "modal_driver.h"
#include "panes/settings/login/login_list_wnd.h"
#include "paperctp/paper_process_state.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "support/readable_logs.h"

#ifndef KS_SOURCE_DIR
#error "KS_SOURCE_DIR names the source tree"
#endif

namespace first_day_test {

namespace fs = std::filesystem;
namespace uit = platform::ui::testing;

// A shell command's exit code.
inline int runCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The screen centre of a window's client rectangle, or of a part of it given in client coordinates.
inline platform::ui::POINT screenCentre(platform::ui::HWND h, const platform::ui::RECT& client) {
  platform::ui::POINT p{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  platform::ui::ClientToScreen(h, &p);
  return p;
}

// The login list open now (the start-up's modal one), or null.
inline panes::settings::CUserLoginAccountList* openLoginList() {
  for (platform::ui::HWND h = platform::ui::GetTopWindow(nullptr); h != nullptr;
       h = platform::ui::GetWindow(h, platform::ui::GW_HWNDNEXT))
    if (auto* list = dynamic_cast<panes::settings::CUserLoginAccountList*>(platform::ui::Window::fromHandle(h)))
      if (platform::ui::IsWindowVisible(h)) return list;
  return nullptr;
}

class FirstDayRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { uit::StartOffscreen(); }

  void SetUp() override {
    setenv("KESTRUNE_DB_PASSPHRASE", "first-day-passphrase", 1);
    traceFileEnabled = false;
    const fs::path source = KS_SOURCE_DIR;
    const fs::path sample = root_.path() / "sample";
    ASSERT_EQ(runCommand("python3 " + quoted(source / "scripts" / "gen_paper_ticks.py") + " --out " + quoted(sample) +
                         " " + sampleOptions()),
              0);
    ASSERT_EQ(runCommand(quoted(source / "scripts" / "work_folder") + " " + quoted(root_.path()) + " " + quoted(sample)), 0);
    ASSERT_TRUE(fs::exists(root_.path() / "conf" / "backend.json"));
    // The replay paced faster than the clock, so that the day moves while the test looks at it.
    std::string backend = root_.read("conf/backend.json");
    const std::string pace = "\"speed_x100\": 100";
    const std::size_t at = backend.find(pace);
    ASSERT_NE(at, std::string::npos) << backend;
    backend.replace(at, pace.size(), "\"speed_x100\": " + std::to_string(replaySpeedX100()));
    root_.write("conf/backend.json", backend);
  }

  void TearDown() override {
    if (app_) stop();
    resetProcess();
    // What the run left in logs/ is text a trader can read.
    if (started_) test_support::expectReadableLogs(root_.path());
  }

  // The generator's size for the test: one replayed day of short sessions after a few days of bars.
  virtual std::string sampleOptions() const { return "--days 1 --history-days 3 --session-minutes 20"; }
  virtual int replaySpeedX100() const { return 1000; }

  static void resetProcess() {
    KestruneApp::resetProcessStateForTest();
    resetBackendConfigForTest();
    resetMdPolicyForTest();
    resetAccountLifecycleForTest();
    paperCTP::resetPaperProcessState();
  }

  // The start-up as the program runs it, the login list's window included: the user ticks the paper
  // account when nothing is ticked and presses "连接". True once the main frame stands and the paper
  // account has logged in.
  bool start() {
    cwd_ = std::make_unique<WorkingDirectory>(root_.path());
    started_ = true;
    resetProcess();
    KestruneApp::Options options;
    const test_support::LoopbackPorts ports = test_support::ownLoopbackPorts();
    options.commandPort = ports.command;
    options.streamPort = ports.stream;
    app_ = std::make_unique<KestruneApp>(options);
    wireProgram(*app_, ProgramOptions{true, true});
    loginListSeen_ = false;
    connectPressedAt_.reset();
    runSeen_ = false;
    runEndedAt_.reset();
    ModalDriver connect([this] { return attendLoginList(); });
    if (!app_->initInstance({"kestrune"})) return false;
    if (!loginListSeen_) ADD_FAILURE() << "the login list never opened";
    // A generous bound: the login ends as soon as it can, and on two busy cores it takes a while.
    return uit::PumpUntil([] { return getAccountRunState(kPaperAccountId) == 2; }, 120000);
  }

  // The close of the main frame as from its caption, the end of the message loop and the exit.
  void stop() {
    test_support::closeMainFrame(app_->mainWindow());
    app_->exitInstance();
    app_.reset();
    cwd_.reset();
  }

  platform::ui::HWND mainWindow() const { return app_->mainWindow(); }

  // One round of the user at the login list while it stands: "连接" pressed (pressConnect), then the
  // login run watched. A list the user can do nothing with is given up on, so that the start-up ends
  // and the test fails with what the list shows instead of waiting for ever: no account to tick
  // within a minute, a press that starts no run, or a run that ended without logging in (the list
  // then shows its failure and waits for the user). True once the user is done with the list.
  bool attendLoginList() {
    using Clock = std::chrono::steady_clock;
    panes::settings::CUserLoginAccountList* list = openLoginList();
    if (list == nullptr) return loginListSeen_ && connectPressedAt_.has_value();  // ended, or not yet open
    const Clock::time_point now = Clock::now();
    if (!loginListSeen_) listSeenAt_ = now;
    loginListSeen_ = true;
    if (list->loginRunning()) {
      runSeen_ = true;
      return false;
    }
    if (runSeen_) {
      if (list->run().loggedIn() <= 0) return giveUpLoginList(*list, "the login run ended without logging in");
      if (!list->run().contractsReady()) return giveUpLoginList(*list, "the login run ended without the contract tables");
      // Logged in: the list closes, at once or after the box it shows.
      if (!runEndedAt_) runEndedAt_ = now;
      if (now - *runEndedAt_ > std::chrono::seconds(30))
        return giveUpLoginList(*list, "the login run logged in, and the list still stands half a minute later");
      return false;
    }
    if (!connectPressedAt_) {
      if (pressConnect(*list)) connectPressedAt_ = now;
      else if (now - listSeenAt_ > std::chrono::seconds(60))
        return giveUpLoginList(*list, "the login list gave no account to tick in a minute");
      return false;
    }
    if (now - *connectPressedAt_ > std::chrono::seconds(30))
      return giveUpLoginList(*list, "\"连接\" pressed, and the list stands with no login run under way");
    return false;
  }

  // The test fails with what the list shows, and the list ends as on the program's stop.
  bool giveUpLoginList(panes::settings::CUserLoginAccountList& list, const std::string& why) {
    std::string rows;
    for (std::size_t row = 0; row < list.selection().size(); ++row)
      rows += std::string(rows.empty() ? "" : ", ") + list.selection().account(row)->id +
              (list.selection().ticked(row) ? " (ticked)" : "");
    ADD_FAILURE() << why << "; the list's accounts: " << (rows.empty() ? "none" : rows) << "; its status line: \""
                  << acpToUtf8(list.shownStatus().c_str()) << "\"";
    platform::ui::PostMessage(list.hwnd(), panes::settings::kLoginListStopMessage, 0, 0);
    return true;
  }

  // Ticks the paper account's row (or, with tickEverySimulatedAccount_, every simulated account's
  // row) when nothing is ticked, then presses "连接"; false while that is not done yet.
  bool pressConnect(panes::settings::CUserLoginAccountList& listed) {
    panes::settings::CUserLoginAccountList* list = &listed;
    LoginSelection& selection = list->selection();
    if (selection.tickedCount() == 0) {
      for (std::size_t row = 0; row < selection.size(); ++row)
        if (std::strcmp(selection.account(row)->id, kPaperAccountId) == 0 ||
            (tickEverySimulatedAccount_ && selection.account(row)->exchange_type == 4)) {
          ui::controls::ZRTableScrollViewWnd& table = list->table();
          uit::Click(1, screenCentre(table.hwnd(), table.cellRect(static_cast<int32_t>(row + 1),
                                                                  panes::settings::CUserLoginAccountList::kLogin)));
        }
      return false;  // pressed once the tick shows
    }
    platform::ui::RECT button{};
    platform::ui::GetClientRect(list->connectButton().hwnd(), &button);
    uit::Click(1, screenCentre(list->connectButton().hwnd(), button));
    return true;
  }

  TestDir root_;
  std::unique_ptr<WorkingDirectory> cwd_;
  std::unique_ptr<KestruneApp> app_;
  bool loginListSeen_ = false;
  std::chrono::steady_clock::time_point listSeenAt_{};
  std::optional<std::chrono::steady_clock::time_point> connectPressedAt_;
  bool runSeen_ = false;  // the login run was seen under way
  std::optional<std::chrono::steady_clock::time_point> runEndedAt_;
  bool tickEverySimulatedAccount_ = false;
  bool started_ = false;  // start() ran: the run has logs to read at the end
};

}  // namespace first_day_test
