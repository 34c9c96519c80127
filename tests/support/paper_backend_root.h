#pragma once
// What every test (and benchmark) that boots the back end on the paper CTP does before the boot: the
// program root laid out (the tests' short replay day and contract list copied in from the build tree,
// conf/backend.json enabling the paper CTP on that day at full speed), the process-wide settings that
// make the paper account's login fast, the worker service that starts the replay after a kind-4
// login, and the account lifecycle command as the transport hands it.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "backend/account_lifecycle.h"
#include "backend/account_worker_services.h"
#include "backend/backend_config.h"
#include "backend/transport_hooks.h"
#include "broker/md_anchor_policy.h"
#include "broker/trader_session.h"
#include "core/trace_print.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/qk_paper_md_api.h"

#ifndef KS_SOURCE_DIR
#error "KS_SOURCE_DIR names the source tree"
#endif

namespace paper_backend {

// Lays out `root` for the paper account of node `nodeId` and returns the path of the replay day in it;
// `moreAccount` names a second simulated account in conf/backend.json, as scripts/work_folder does.
inline std::string layOutRoot(const std::filesystem::path& root, const std::string& nodeId, bool resetOnLogin = true,
                              const std::string& initialBalance = "1000000", const std::string& moreAccount = "") {
  const std::filesystem::path sample = KS_QUICK_SAMPLE_DIR;
  std::filesystem::create_directories(root / "data" / "paperctp");
  std::filesystem::create_directories(root / "db");
  std::filesystem::create_directories(root / "conf");
  std::filesystem::copy_file(sample / "paperctp" / "ticks_20240610.csv", root / "data" / "paperctp" / "ticks_20240610.csv");
  std::filesystem::copy_file(sample / "instrument_list_0.csv", root / "data" / "instrument_list_0.csv");
  const std::string tickCsv = (root / "data" / "paperctp" / "ticks_20240610.csv").string();
  std::ofstream(root / "conf" / "backend.json", std::ios::binary)
      << R"({"node_id": ")" << nodeId << R"(", "paperctp": {"enable": true, "tick_csv": ")" << tickCsv
      << R"(", "speed_x100": 0, "reset_on_login": )" << (resetOnLogin ? "true" : "false")
      << R"(, "initial_balance": )" << initialBalance
      << (moreAccount.empty() ? std::string() : R"(, "more_accounts": [")" + moreAccount + R"("])") << "}}";
  return tickCsv;
}

// The process-wide settings, with the current directory already in the root: the back end's switches
// and market-data policy read afresh, the database passphrase, no trace file, no pause in the login
// session, immediate paper reports and the paper CTP's tables and store started afresh.
inline void useFastSettings(const char* passphrase) {
  resetBackendConfigForTest();
  resetMdPolicyForTest();
  setenv("KESTRUNE_DB_PASSPHRASE", passphrase, 1);
  traceFileEnabled = false;
  TraderSessionTimings fast;
  fast.pauseMs = 0;
  setTraderSessionTimings(fast);
  paperCTP::setInjectionTimings({0, 0, 1});
  paperCTP::resetPaperProcessState();
}

// The worker services with the replay start after a kind-4 login (the worker factory is the caller's).
inline AccountWorkerServices replayStartServices() {
  AccountWorkerServices services;
  services.startPaperReplay = [](QKMdApi& link) {
    auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(&link);
    if (!replay) return false;
    replay->startReplay();
    return true;
  };
  return services;
}

// The same with the replay in step mode: every line played pauses it until the test calls startReplay
// again (at `speedX100` when above 0); `link` names the replay once it started. With `startNow` false
// the replay waits for the test's first startReplay (a test that must see the day's first line starts
// it once its subscription has reached the replay).
inline AccountWorkerServices steppedReplayServices(std::atomic<paperCTP::QKPaperMdApi*>& link, int speedX100 = 0,
                                                   bool startNow = true) {
  AccountWorkerServices services;
  services.startPaperReplay = [&link, speedX100, startNow](QKMdApi& md) {
    auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(&md);
    if (!replay) return false;
    if (speedX100 > 0) replay->setSpeed(speedX100);
    replay->setStepMode(true);
    link.store(replay);
    if (startNow) replay->startReplay();
    return true;
  };
  return services;
}

// One replay row of the paper CTP's built-in format: the last price with five ask and five bid levels.
inline std::string tickRow(int index, const char* code, const char* time, double last, double bid, double ask) {
  char line[512];
  std::snprintf(line, sizeof line,
                "%d,%s,0,20240610,%s,0,%g,1,%g,%g,%g,-1,%g,%g,%g,%g,%g,%g,10,10,10,10,10,%g,%g,%g,%g,%g,10,10,10,10,10,"
                "%g,%g,100,1.0,%g,100,%g\n",
                index, code, time, last, last, last, last, last, ask, ask + 1, ask + 2, ask + 3, ask + 4, bid, bid - 1,
                bid - 2, bid - 3, bid - 4, last * 1.1, last * 0.9, last, last);
  return line;
}

// A simulated account's lifecycle command (120 start, 121 stop) through its transport slot; the
// PAPERCTP account's unless another is named.
inline QKResponse paperLifecycle(uint16_t code, int32_t requestId, const char* accountId = kPaperAccountId) {
  auto cmd = std::make_unique<QKCommand>();
  std::memset(cmd.get(), 0, sizeof(QKCommand));
  cmd->code = code;
  cmd->requestId = requestId;
  std::snprintf(cmd->accountId, sizeof cmd->accountId, "%s", accountId);
  return commandHandler(TransportSlot::AccountLifecycle)(*cmd);
}

}  // namespace paper_backend
