#pragma once
// The workstation in the test process exactly as the kestrune program wires it, offscreen, on the
// paper CTP, in a private working root that outlives a restart: start() runs the start-up until the
// simulated account has logged in, stop() closes the main frame (the staged shut-down) and leaves the
// message loop as the program does.

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <set>
#include <string>

#include "support/close_program.h"
#include "support/own_loopback_ports.h"
#include "app/kestrune_app.h"
#include "contract/zr_contract.h"
#include "backend/account_lifecycle.h"
#include "backend/backend_boot_support.h"
#include "backend/backend_test_dirs.h"
#include "broker/md_anchor_policy.h"
#include "broker/trader_session.h"
#include "backend/backend_bootstrap.h"
#include "backend/backend_config.h"
#include "core/trace_print.h"
#include "mainframe/program/program_wiring.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/qk_paper_md_api.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "test_data_host.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/docking/workspace.h"

#ifndef KS_SOURCE_DIR
#error "KS_SOURCE_DIR names the source tree"
#endif

namespace program_wiring_test {

namespace fs = std::filesystem;

// A future of the paper exchange stamped with the paper account.
inline std::unique_ptr<tillerbay::ZRContract> paperContract(const char* code) {
  auto c = std::make_unique<tillerbay::ZRContract>(code, tillerbay::kContractFuture);
  c->exchange_type = 4;
  std::strcpy(c->accountId, kPaperAccountId);
  return c;
}

class ProgramWiringTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::ui::testing::StartOffscreen(); }

  void SetUp() override {
    // The pointer where a fresh process has it: panes open on the pointer's screen, and a case that
    // left it over the 144-DPI screen would open the next case's panes at another scale.
    platform::ui::SetCursorPos(0, 0);
    setenv("KESTRUNE_DB_PASSPHRASE", "program-wiring-passphrase", 1);
    traceFileEnabled = false;
    TraderSessionTimings fast;
    fast.pauseMs = 0;
    setTraderSessionTimings(fast);
    paperCTP::setInjectionTimings({0, 0, 1});
    fs::create_directories(root_.path() / "data" / "paperctp");
    fs::copy_file(fs::path(KS_QUICK_SAMPLE_DIR) / "paperctp" / "ticks_20240610.csv",
                  root_.path() / "data" / "paperctp" / "ticks_20240610.csv");
    fs::copy_file(fs::path(KS_QUICK_SAMPLE_DIR) / "instrument_list_0.csv", root_.path() / "data" / "instrument_list_0.csv");
    root_.write("conf/backend.json",
                R"({"node_id": "wiring-test", "paperctp": {"enable": true, "tick_csv": "data/paperctp/ticks_20240610.csv", "speed_x100": 0, "reset_on_login": true, "initial_balance": 1000000}})");
    root_.write("conf/config.json", R"({"enable_simulated_backtest": true, "m_global_window_font_size": 13, "UPDATE_HOST_URL": "https://127.0.0.1:9"})");
  }

  void TearDown() override {
    if (app_) stop();
    resetProcess();
    platform::ui::SetCursorPos(0, 0);
  }

  static void resetProcess() {
    // The front end's strategy records outlive a session in the process (the program has one session
    // per process): a test starts without those an earlier one left.
    std::set<std::string> accounts;
    forEachClientFutureStrategy([&](const FutureStrategy* s) {
      if (s != nullptr) accounts.insert(s->account_id);
    });
    for (const std::string& a : accounts) purgeClientStrategiesOfAccount(a.c_str());
    KestruneApp::resetProcessStateForTest();
    resetBackendConfigForTest();
    resetMdPolicyForTest();
    resetAccountLifecycleForTest();
    paperCTP::resetPaperProcessState();
  }

  // The start-up as the program runs it; true once the main frame stands and the account logged in.
  bool start(ProgramOptions wiring = {}) {
    cwd_ = std::make_unique<WorkingDirectory>(root_.path());
    resetProcess();
    if (!testDataHost().empty()) nameDataHost(testDataHost());
    KestruneApp::Options options;
    options.endpointPath = (root_.path() / "endpoint.json").string();
    options.commandPort = loopbackPorts_.command;
    options.streamPort = loopbackPorts_.stream;
    app_ = std::make_unique<KestruneApp>(options);
    wireProgram(*app_, wiring);
    if (!app_->initInstance({"kestrune"})) return false;
    // A generous bound: the login ends as soon as it can, and on two busy cores it takes a while.
    return platform::ui::testing::PumpUntil([] { return getAccountRunState(kPaperAccountId) == 2; }, 120000);
  }

  // The close of the main frame, then the end of the message loop and the application's exit.
  void stop() {
    test_support::closeMainFrame(app_->mainWindow());
    app_->exitInstance();
    app_.reset();
    cwd_.reset();
  }

  // DATA_HOST_URL in conf/config.json, the file's other settings kept.
  void nameDataHost(const std::string& base) {
    Json::Value doc;
    Json::CharReaderBuilder reader;
    std::istringstream in(root_.read("conf/config.json"));
    std::string errors;
    if (!Json::parseFromStream(reader, in, &doc, &errors) || !doc.isObject()) doc = Json::Value(Json::objectValue);
    doc["DATA_HOST_URL"] = base;
    root_.write("conf/config.json", Json::writeString(Json::StreamWriterBuilder(), doc));
  }

  platform::ui::HWND mainWindow() const { return app_->mainWindow(); }
  ui::docking::QKWorkspace* currentWorkspace() const { return ui::docking::QKWorkspaceList::instance().current; }

  TestDir root_;
  std::unique_ptr<WorkingDirectory> cwd_;
  std::unique_ptr<KestruneApp> app_;
  test_support::LoopbackPorts loopbackPorts_ = test_support::ownLoopbackPorts();
};

}  // namespace program_wiring_test
