// The workstation in a test process: start-up in its order in a private working root with the paper
// account (back end, loopback transports, settings, node options, sign-in, accounts, the simulated
// account logged in, a main window), then the staged shut-down with its stage log, leaving no thread
// running, the endpoint file gone and the settings file rewritten — twice in one process. And the
// command-line modes, which run without a window and leave conf/config.json alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/own_loopback_ports.h"
#include "app/app_settings.h"
#include "app/json_files.h"
#include "app/kestrune_app.h"
#include "backend/account_lifecycle.h"
#include "backend/backend_boot_support.h"
#include "backend/backend_bootstrap.h"
#include "backend/backend_config.h"
#include "backend/backend_test_dirs.h"
#include "broker/md_anchor_policy.h"
#include "broker/trader_session.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/qk_paper_md_api.h"
#include "platform/os/code_page.h"
#include "platform/os/debug_output.h"
#include "platform/os/process.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/ui_thread_poster.h"

#ifndef KS_SOURCE_DIR
#error "KS_SOURCE_DIR names the source tree (tests/app/CMakeLists.txt defines it)"
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void prepareRoot(const TestDir& root) {
  fs::create_directories(root.path() / "data" / "paperctp");
  const fs::path sample = KS_QUICK_SAMPLE_DIR;
  fs::copy_file(sample / "paperctp" / "ticks_20240610.csv", root.path() / "data" / "paperctp" / "ticks_20240610.csv");
  fs::copy_file(sample / "instrument_list_0.csv", root.path() / "data" / "instrument_list_0.csv");
  root.write("conf/backend.json", R"({"node_id": "app-test", "paperctp": {"enable": true, "tick_csv": "data/paperctp/ticks_20240610.csv", "speed_x100": 0, "reset_on_login": true, "initial_balance": 1000000}})");
  // The front end switches the simulated CTP on or off at start (its back-test switch).
  root.write("conf/config.json",
             R"({"kept_by_a_newer_version": [1, 2, 3], "n_display_trade_number_limit": 33, "enable_simulated_backtest": true})");
}

void resetForRun() {
  KestruneApp::resetProcessStateForTest();
  resetBackendConfigForTest();
  resetMdPolicyForTest();
  resetAccountLifecycleForTest();
  paperCTP::resetPaperProcessState();
}

template <class Pred>
bool waitFor(Pred pred, std::chrono::milliseconds bound = 20s) {
  return platform::ui::testing::PumpUntil(pred, static_cast<int>(bound.count()));
}

// This process's threads except the toolkit's own idle thread pool ("Thread (pooled)" threads, which
// the toolkit starts for its own work and lets expire by itself).
std::vector<std::string> programThreadNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc/self/task", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::ifstream comm(it->path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name != "Thread (pooled)") names.push_back(name);
  }
  return names;
}

// Positions of the texts in the captured output, in order; -1 for a missing one.
std::vector<long> positions(const std::string& text, const std::vector<std::string>& parts) {
  std::vector<long> out;
  for (const auto& p : parts) {
    const auto at = text.find(p);
    out.push_back(at == std::string::npos ? -1 : static_cast<long>(at));
  }
  return out;
}

class AppStartupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::ui::testing::StartOffscreen(); }
  void SetUp() override {
    setenv("KESTRUNE_DB_PASSPHRASE", "app-startup-passphrase", 1);
    traceFileEnabled = false;
    TraderSessionTimings fast;
    fast.pauseMs = 0;
    setTraderSessionTimings(fast);
    paperCTP::setInjectionTimings({0, 0, 1});
  }
};

TEST_F(AppStartupTest, StartsInOrderAndShutsDownInStagesTwiceInOneProcess) {
  // A thread made and joined first: the thread sanitizer starts a thread of its own with the
  // process's first one, which then belongs to the baseline.
  std::thread([] {}).join();
  const int threadsBefore = static_cast<int>(programThreadNames().size());
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    TestDir root;
    prepareRoot(root);
    WorkingDirectory cwd(root.path());
    resetForRun();
    platform::os::DebugCapture capture;

    KestruneApp::Options options;
    options.endpointPath = (root.path() / "endpoint.json").string();
    options.commandPort = test_support::ownLoopbackPorts().command;
    options.streamPort = test_support::ownLoopbackPorts().stream;
    auto app = std::make_unique<KestruneApp>(options);
    ASSERT_TRUE(app->initInstance({"kestrune"}));
    ASSERT_NE(app->mainWindow(), nullptr);
    EXPECT_TRUE(platform::ui::IsWindow(app->mainWindow()));
    EXPECT_TRUE(backendBooted());
    EXPECT_TRUE(fs::exists(options.endpointPath)) << "the transports published their ports";
    const std::vector<std::string> expected = {"pools",    "db-writers",     "device",      "ui-scale",
                                               "folders",  "backend",        "transports",  "settings",
                                               "command-channel", "node-options", "gdi",    "update-check",
                                               "sign-in",  "accounts",       "login-list",  "main-frame",
                                               "running"};
    EXPECT_EQ(app->startupSteps(), expected);
    for (const char* folder : {"logs/autotrade", "db", "data/ctpflow", "data/kline", "data/window", "data/lastdownloadtime"})
      EXPECT_TRUE(fs::is_directory(root.path() / folder)) << folder;
    ASSERT_TRUE(waitFor([] { return getAccountRunState(kPaperAccountId) == 2; }))
        << "the simulated account logged in at the login list's step\n" << acpToUtf8(capture.joined().c_str());
    EXPECT_EQ(appSettings().nodeOptionInitialized, 1) << "a first run inherits the node's options";
    ASSERT_NE(clientProxy(), nullptr) << "start-up built the client proxy";
    EXPECT_TRUE(clientProxy()->commandTransport()->isConnected());
    // The proxy's posts reach the UI thread through the main frame.
    bool ranOnUiThread = false;
    QKClientProxy::postToUiThread([&] { ranOnUiThread = platform::ui::IsUiThread(); });
    EXPECT_TRUE(waitFor([&] { return ranOnUiThread; })) << "a posted function ran on the UI thread";

    // The main frame closes: the staged shut-down runs once, and the message loop is told to end.
    platform::ui::SendMessage(app->mainWindow(), 0x0010 /* WM_CLOSE */, 0, 0);
    EXPECT_FALSE(platform::ui::IsWindow(app->mainWindow()));
    EXPECT_FALSE(backendBooted());
    EXPECT_FALSE(fs::exists(options.endpointPath)) << "the endpoint file is gone";
    EXPECT_EQ(getAccountRunState(kPaperAccountId), 0);
    EXPECT_EQ(clientProxy(), nullptr) << "the shut-down deleted the client proxy";
    EXPECT_TRUE(platform::ui::IsQuitRequested());
    EXPECT_EQ(platform::ui::RunMessageLoop(), 0) << "the program's message loop ends (and takes the request)";
    app->exitInstance();  // runs the shut-down again: a no-op
    app.reset();

    // The whole log: the thread's conversion buffers hold only 8 KB of it.
    const std::string log = platform::os::gbkToUtf8(capture.joined());
    const auto at = positions(log, {"[SHUTSTAGE] OnSystemClose: md_stop begin",
                                    "[SHUTSTAGE] OnSystemClose: md_stop end / proxy delete begin",
                                    "[SHUTSTAGE] proxy.dtor: stream.reset", "[SHUTSTAGE] proxy.dtor: command.reset",
                                    "[SHUTSTAGE] proxy.dtor: done",
                                    "[SHUTSTAGE] OnSystemClose: proxy deleted / shutdownLoopback begin",
                                    "[SHUTSTAGE] OnSystemClose: backend_shutdown begin", "[SHUTSTAGE] backendShutdown BEGIN",
                                    "[SHUTSTAGE] backendShutdown END", "[SHUTSTAGE] OnSystemClose: backend_shutdown end"});
    for (std::size_t i = 0; i < at.size(); ++i) {
      ASSERT_GE(at[i], 0) << "stage " << i << " missing";
      if (i) {
        EXPECT_GT(at[i], at[i - 1]) << "stage " << i << " out of order";
      }
    }
    EXPECT_EQ(log.find("[!!] OnSystemClose"), std::string::npos) << "no watchdog line for a quick shut-down";

    const Json::Value saved = readJsonFile(root.path() / "conf" / "config.json");
    EXPECT_EQ(saved["kept_by_a_newer_version"].size(), 3u) << "the save merged into the file";
    EXPECT_EQ(saved["n_display_trade_number_limit"].asInt(), 33);
    EXPECT_EQ(saved["m_node_trade_option_initialized"].asInt(), 1);
    EXPECT_TRUE(saved.isMember("m_global_window_font_size"));

    const std::vector<std::string> after = programThreadNames();
    if (threadsBefore > 0) {
      std::string names;
      for (const auto& n : after) names += n + " ";
      EXPECT_LE(static_cast<int>(after.size()), threadsBefore) << "a thread outlived the shut-down: " << names;
    }
  }
  resetForRun();
}

TEST_F(AppStartupTest, CommandLineModesRunWithoutWindowOrSettings) {
  TestDir root;
  WorkingDirectory cwd(root.path());
  resetForRun();
  root.write("conf/config.json", "{\"n_display_trade_number_limit\": 7}");
  const std::string before = root.read("conf/config.json");
  const int windowsBefore = platform::ui::LiveWindowCount();

  for (const std::string& arg : {std::string("--formula-selftest"), std::string("--formula-selftest="),
                                 std::string("--formula-selftestXYZ")}) {
    KestruneApp app;
    EXPECT_FALSE(app.initInstance({"kestrune", arg})) << arg;
    app.exitInstance();
    EXPECT_EQ(app.startupSteps(), std::vector<std::string>{"formula-selftest"}) << arg;
  }
  const std::string selfTestLog = root.read("formula_selftest.log");
  EXPECT_NE(selfTestLog.find("==== 主工程公式高级算子 逐位一致自检 ===="), std::string::npos);
  EXPECT_NE(selfTestLog.find("==== 结果: PASS=0  FAIL=15 ===="), std::string::npos)
      << "no formula engine in this build: every check fails visibly";
  {
    KestruneApp app;
    EXPECT_FALSE(app.initInstance({"kestrune", "--formula-selftest=" + (root.path() / "own.log").string()}));
    EXPECT_TRUE(fs::exists(root.path() / "own.log"));
  }
  {
    // Without the program's popups the agent still runs (it refuses a target that is not this
    // program) and writes its steps to the log beside the target.
    const std::string target = (root.path() / "opt" / "kestrune").string();
    root.write("opt/kestrune", "not the installed program");
    platform::os::Process ended;
    ASSERT_TRUE(ended.start({"true"}));
    const std::string parent = std::to_string(ended.id());
    platform::os::ProcessStatus status;
    ASSERT_EQ(ended.wait(-1, &status), platform::os::WaitResult::Ended);
    KestruneApp app;
    EXPECT_FALSE(app.initInstance({"kestrune", "--update", parent, target}));
    app.exitInstance();
    const std::string log = root.read("opt/logs/self_update.log");
    EXPECT_NE(log.find("agent: start, parentPid=" + parent), std::string::npos) << log;
    EXPECT_NE(log.find("agent: progress window FAILED (continue without window)"), std::string::npos) << log;
    EXPECT_NE(log.find("agent: failure shown without a window"), std::string::npos) << log;
  }
  EXPECT_EQ(root.read("conf/config.json"), before) << "no mode touches the settings file";
  EXPECT_FALSE(backendBooted());
  EXPECT_FALSE(fs::exists(root.path() / "db")) << "no back end was started";
  EXPECT_EQ(platform::ui::LiveWindowCount(), windowsBefore);
  resetForRun();
}

TEST(ShutdownWatchdog, ReportsAtEightSecondsThenEveryTen) {
  std::vector<int> at;
  for (int s = 1; s <= 600; ++s)
    if (shutdownWatchdogReportsAt(s)) at.push_back(s);
  ASSERT_EQ(at.size(), 60u);
  EXPECT_EQ(at.front(), 8);
  EXPECT_EQ(at[1], 18);
  EXPECT_EQ(at.back(), 598);
  EXPECT_EQ(std::count_if(at.begin(), at.end(), [](int s) { return s <= 9; }), 1) << "9 seconds: one line";
  EXPECT_EQ(std::count_if(at.begin(), at.end(), [](int s) { return s <= 19; }), 2) << "19 seconds: two lines";
}

}  // namespace
