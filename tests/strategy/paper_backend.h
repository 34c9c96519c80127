#pragma once
// The back end booted in this process with the worker factory and the strategy engine, its paper
// account logged in and its sample replay finished; commands reach the running worker through the
// command route. Tear-down logs the account out and undoes every installation.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/paper_backend_root.h"
#include "support/readable_logs.h"
#include "support/on_worker_thread.h"
#include "support/poll_for.h"
#include "support/worker_event_pump.h"
#include "../backend/backend_test_dirs.h"
#include "backend/account_ledger.h"
#include "backend/account_lifecycle.h"
#include "backend/account_login.h"
#include "backend/account_slot_table.h"
#include "backend/account_worker_services.h"
#include "../backend/backend_boot_support.h"
#include "backend/backend_bootstrap.h"
#include "backend/backend_config.h"
#include "backend/fault_injection.h"
#include "backend/transport_hooks.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_events.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker_command_route.h"
#include "core/strategy_trigger_line.h"
#include "broker/fixed_object_pools.h"
#include "broker/md_anchor_policy.h"
#include "broker/md_dispatcher.h"
#include "broker/md_links.h"
#include "broker/tick_map.h"
#include "db/program_database.h"
#include "db/trade_account_data.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/qk_paper_md_api.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"
#include "shared/runtime/backend_flags.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/strategy_engine.h"

namespace paper_backend {

inline QKResponse lifecycle(uint16_t code, const char* accountId = kPaperAccountId) {
  return paperLifecycle(code, 11, accountId);
}

inline QKResponse command(CTPAccountWorker& worker, uint16_t code, const void* payload, int length) {
  auto cmd = std::make_unique<QKCommand>();
  std::memset(cmd.get(), 0, sizeof(QKCommand));
  cmd->header = 24;
  cmd->code = code;
  cmd->requestId = 8000 + code;
  std::snprintf(cmd->accountId, sizeof cmd->accountId, "%s", worker.account() ? worker.account()->id : kPaperAccountId);
  if (payload != nullptr && length > 0) std::memcpy(cmd->payload, payload, static_cast<std::size_t>(length));
  cmd->payloadLength = length;
  return routeCommandToWorker(worker, *cmd, 10);
}

inline CTPAccountWorker* runningWorker(const char* accountId = kPaperAccountId) {
  const int slot = accountSlotTable().findAccountSlot(accountId);
  return slot < 0 ? nullptr : dynamic_cast<CTPAccountWorker*>(accountSlotTable().worker(slot));
}

// Copies of what the running worker keeps under an id or a code, taken on its own thread: the
// strategy in its map, the trigger line in its pool, the contract's trading information (null when
// none is kept).
inline std::unique_ptr<FutureStrategy> strategyCopy(CTPAccountWorker& worker, int64_t id) {
  return onWorkerThread(worker, [&] {
    const FutureStrategy* s = worker.strategyPool().find(id);
    return s != nullptr ? std::make_unique<FutureStrategy>(*s) : nullptr;
  });
}
inline std::unique_ptr<StrategyTriggerLine> lineCopy(CTPAccountWorker& worker, int64_t id) {
  return onWorkerThread(worker, [&] {
    const StrategyTriggerLine* l = worker.triggerLinePool().find(id);
    return l != nullptr ? std::make_unique<StrategyTriggerLine>(*l) : nullptr;
  });
}
// The contract's record is shared with the commission refresher, which writes it under the ledger's
// lock: the copy is taken under that lock too.
inline std::unique_ptr<ContractTradeInfo> contractCopy(CTPAccountWorker& worker, const char* code) {
  return onWorkerThread(worker, [&] {
    AccountLedger* ledger = worker.account() != nullptr ? worker.account()->ledger() : nullptr;
    std::unique_lock<std::recursive_mutex> lock;
    if (ledger != nullptr) lock = std::unique_lock<std::recursive_mutex>(ledger->mutex());
    const ContractTradeInfo* info = worker.contractInfo(code);
    return info != nullptr ? std::make_unique<ContractTradeInfo>(*info) : nullptr;
  });
}
// Waits until the strategy (or line) kept under the id satisfies `pred`; false when none ever did.
template <class Pred>
bool strategyComesTo(CTPAccountWorker& worker, int64_t id, Pred pred,
                     std::chrono::milliseconds bound = std::chrono::seconds(30)) {
  return pollFor([&] {
    const std::unique_ptr<FutureStrategy> s = strategyCopy(worker, id);
    return s != nullptr && pred(*s);
  }, bound);
}
template <class Pred>
bool lineComesTo(CTPAccountWorker& worker, int64_t id, Pred pred) {
  return pollFor([&] {
    const std::unique_ptr<StrategyTriggerLine> l = lineCopy(worker, id);
    return l != nullptr && pred(*l);
  });
}

inline void put(std::vector<unsigned char>& b, std::size_t at, const void* v, std::size_t n) { std::memcpy(&b[at], v, n); }
inline void putText(std::vector<unsigned char>& b, std::size_t at, const char* s) { std::memcpy(&b[at], s, std::strlen(s)); }

// The add-strategy record of a spread (buy one rb2410 against selling one m2409), or of rb2410 alone
// with its stop loss on.
inline std::vector<unsigned char> spreadRecord(const CTPAccount& account, bool oneLeg = false) {
  std::vector<unsigned char> p(2136, 0);
  putText(p, 0, account.user_id);
  putText(p, 33, account.id);
  putText(p, 66, "spread");
  putText(p, 340, "rb2410");
  const int32_t status = 1, legs = oneLeg ? 1 : 2, stopOn = oneLeg ? 1 : 0;
  put(p, 512, &status, 4);
  put(p, 556, &stopOn, 4);
  put(p, 560, &legs, 4);
  const char* contracts[2] = {"rb2410", "m2409"};
  const char* exchanges[2] = {"SHFE", "DCE"};
  const int32_t directions[2] = {1, -1};
  for (int i = 0; i < legs; ++i) {
    const std::size_t at = 568 + 392 * static_cast<std::size_t>(i);
    const int32_t seq = i, num = 1;
    const double multiplier = 10, tick = 1;
    put(p, at, &seq, 4);
    putText(p, at + 4, contracts[i]);
    putText(p, at + 165, contracts[i]);
    putText(p, at + 326, exchanges[i]);
    put(p, at + 360, &multiplier, 8);
    put(p, at + 368, &tick, 8);
    put(p, at + 380, &directions[i], 4);
    put(p, at + 384, &num, 4);
  }
  return p;
}

// A strategy command record carrying a new rb2410 line of one lot at a level: a touch buy (action 1)
// or another action (3 a resting buy, 4 a resting sell). Its status and order reference are not the
// client's to set: the worker must overwrite both.
inline std::vector<unsigned char> lineRecord(const CTPAccount& account, int64_t strategyId, double level, int32_t action) {
  std::vector<unsigned char> p(6904, 0);
  const int32_t code = 510, blobLength = sizeof(TriggerLineWire);
  put(p, 4, &code, 4);
  put(p, 8, &strategyId, 8);
  putText(p, 96, account.user_id);
  putText(p, 129, account.id);
  putText(p, 162, "rb2410");
  TriggerLineWire wire{};
  wire.x1 = 1;
  wire.x2 = 2;
  wire.y1 = wire.y2 = level;
  wire.trigged_action = action;
  wire.trigged_position = 1;
  wire.horizon_type = 1;
  wire.status = 2;
  std::snprintf(wire.order_ref, sizeof wire.order_ref, "999");
  put(p, 708, &blobLength, 4);
  put(p, 712, &wire, sizeof wire);
  return p;
}

// Keeps a worker's trades (event type 3), operation-log texts (event 900), the ids of its strategy
// notices (event 430), the latest lite record of each strategy (event 402) and the bytes of its
// auto-trade answers (event 710 chunks, by key), dropping everything else the worker sends.
class EventDrain {
 public:
  explicit EventDrain(AccountWorker* worker) : pump_(worker, [this](const StreamEvent& ev) { keep(ev); }) {}
  void detach() { pump_.stop(); }
  std::vector<QKTradeData> trades() {
    std::lock_guard<std::mutex> lock(mutex_);
    return trades_;
  }
  bool noticed(int64_t strategyId) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::find(notices_.begin(), notices_.end(), strategyId) != notices_.end();
  }
  bool logged(const std::string& part) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& l : logs_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // The latest lite record of the strategy (none before one came).
  std::optional<StrategyLite> lite(int64_t strategyId) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = lites_.find(strategyId);
    return it != lites_.end() ? std::optional<StrategyLite>(it->second) : std::nullopt;
  }
  // The bytes of the latest auto-trade answer under `key` once its last chunk came (none before).
  std::optional<std::vector<unsigned char>> autoTradeAnswer(int64_t key) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = answers_.rbegin(); it != answers_.rend(); ++it)
      if (it->first == key) return it->second;
    return std::nullopt;
  }

 private:
  void keep(const StreamEvent& ev) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ev.type == 3) {
      QKTradeData t;
      std::memcpy(&t, ev.payload, sizeof t);
      trades_.push_back(t);
    } else if (ev.type == 4 && ev.code == 900) {
      QKLogEventRecord r;
      std::memcpy(&r, ev.payload, sizeof r);
      r.text[sizeof r.text - 1] = '\0';
      logs_.emplace_back(r.text);
    } else if (ev.type == 4 && ev.code == 430) {
      int64_t id = 0;
      std::memcpy(&id, ev.payload, sizeof id);
      notices_.push_back(id);
    } else if (ev.type == 4 && ev.code == 402) {
      StrategyLite r;
      std::memcpy(&r, ev.payload, sizeof r);
      lites_[r.id] = r;
    } else if (ev.type == 4 && ev.code == 710) {
      ChunkRecord c;
      std::memcpy(&c, ev.payload, sizeof c);
      std::vector<unsigned char>& bytes = assembling_[c.key];
      const std::size_t offset = static_cast<std::size_t>(c.chunkIndex) * sizeof c.data;
      if (c.totalBytes > 0 && offset < static_cast<std::size_t>(c.totalBytes)) {
        bytes.resize(static_cast<std::size_t>(c.totalBytes));
        std::memcpy(bytes.data() + offset, c.data, std::min(sizeof c.data, bytes.size() - offset));
      }
      if (c.last != 0) {
        answers_.emplace_back(c.key, std::move(bytes));
        assembling_.erase(c.key);
      }
    }
  }

  std::mutex mutex_;
  std::vector<QKTradeData> trades_;
  std::vector<std::string> logs_;
  std::vector<int64_t> notices_;
  std::map<int64_t, StrategyLite> lites_;
  std::map<int64_t, std::vector<unsigned char>> assembling_;
  std::vector<std::pair<int64_t, std::vector<unsigned char>>> answers_;  // newest last
  WorkerEventPump pump_;  // last: it stops before what it fills goes
};

// How a session boots: whether the paper account starts from a reset store, what a test sets after
// the back end read its switches and before the account logs in, and the id of a second simulated
// account that logs in beside it through the lifecycle command: one conf/backend.json names (as the
// program's working folder does), or else a kind-4 account row saved before its start.
struct BootOptions {
  bool resetOnLogin = true;
  std::function<void()> beforeLogin;
  const char* secondPaperAccount = nullptr;
  bool secondFromConfiguration = false;
};

// Boots in a fresh program root; `worker` and `replay` are set once boot() returned true, and
// `second` when a second simulated account was asked for.
struct Session {
  TestDir root;
  CTPAccountWorker* worker = nullptr;
  CTPAccountWorker* second = nullptr;
  paperCTP::QKPaperMdApi* replay = nullptr;
  std::shared_ptr<QKMdApi> link;

  bool boot(const char* nodeId, const BootOptions& options = {}) {
    layOutRoot(root.path(), nodeId, options.resetOnLogin, "1000000",
               options.secondFromConfiguration && options.secondPaperAccount ? options.secondPaperAccount : "");
    cwd_ = std::make_unique<WorkingDirectory>(root.path());
    useFastSettings("strategy-e2e-passphrase");
    if (!createFixedObjectPools()) return false;
    bootstrap((root.path() / "db" / "tamsilk.db").string());
    if (!backendBooted()) return false;
    booted_ = true;
    installAccountWorkerServices(replayStartServices());
    installCtpAccountWorkerFactory();
    installStrategyEngine();
    if (options.beforeLogin) options.beforeLogin();
    if (!login()) return false;
    return options.secondPaperAccount == nullptr ||
           loginSecondPaperAccount(options.secondPaperAccount, !options.secondFromConfiguration);
  }

  // Replays rows of the paper CTP's format (tickRow) from a file in the root and waits for their end.
  bool replayRows(const std::string& rows) {
    const std::filesystem::path moves = root.path() / "data" / "paperctp" / "moves.csv";
    {
      std::ofstream out(moves);
      out << rows;
    }
    if (replay == nullptr || !replay->setSource(moves.string().c_str(), nullptr)) return false;
    replay->startReplay();
    return pollFor([&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; });
  }

  // The account stops and starts again on the same data folder (a session booted without the login
  // reset keeps the paper counter's books across it): only the account is logged out and in, or the
  // whole back end is shut down and booted again, as the next start of the program finds it.
  bool restart(bool wholeBackEnd) {
    if (!booted_ || lifecycle(121).result != 0) return false;
    worker = nullptr;
    replay = nullptr;
    link.reset();
    if (wholeBackEnd) {
      backendShutdown();
      booted_ = false;
      paperCTP::resetPaperProcessState();
      resetBackendConfigForTest();
      resetMdPolicyForTest();
      bootstrap((root.path() / "db" / "tamsilk.db").string());
      if (!backendBooted()) return false;
      booted_ = true;
    }
    return login();
  }

  ~Session() {
    if (booted_) {
      if (!secondId_.empty()) {
        EXPECT_EQ(lifecycle(121, secondId_.c_str()).result, 0);
        EXPECT_EQ(runningWorker(secondId_.c_str()), nullptr);
      }
      EXPECT_EQ(lifecycle(121).result, 0);
      EXPECT_EQ(runningWorker(), nullptr);
      backendShutdown();
      // What the session left in logs/ is text a trader can read.
      test_support::expectReadableLogs(root.path());
      // The shut-down stops tick publishing for good and marks the process as closing; later tests
      // of this process publish their own ticks and release their own trader adapters.
      tickPublishStopped.store(0, std::memory_order_release);
      g_backend_shutting_down.store(0, std::memory_order_release);
    }
    resetFaultInjectionSwitches();
    installAccountWorkerServices({});
    setWorkerEngineFactory(nullptr);
    resetAccountLifecycleForTest();
    resetMdPolicyForTest();
    resetBackendConfigForTest();
    link.reset();
  }

 private:
  // Logs the paper account in and waits for its worker and the end of its sample replay: the replay
  // has played its last line and the market-data hub has handed on every tick it queued (a contract
  // subscribed at the paper CTP before the login has its ticks queued there), so that none of them
  // reaches a worker that subscribes to the contract after the boot.
  bool login() {
    if (lifecycle(120).result != 0) return false;
    if (!pollFor([] { return getAccountRunState(kPaperAccountId) == 2; })) return false;
    joinFinishedLoginThreadsForTest();
    worker = runningWorker();
    if (worker == nullptr || dynamic_cast<StrategyEngineHooks*>(worker->engineHooks()) == nullptr) return false;
    link = marketDataLink(4);
    replay = dynamic_cast<paperCTP::QKPaperMdApi*>(link.get());
    if (replay == nullptr || !pollFor([&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; }))
      return false;
    const MdDispatcher& hub = mdDispatcher(4);
    return pollFor([&] { return hub.ticksDispatched() == hub.ticksQueued(); });
  }

  bool loginSecondPaperAccount(const char* id, bool saveRow) {
    if (saveRow) {
      CTPAccount row{};
      std::snprintf(row.id, sizeof row.id, "%s", id);
      std::snprintf(row.investor_id, sizeof row.investor_id, "%s", id);
      std::snprintf(row.broker_id, sizeof row.broker_id, "9999");
      row.exchange_type = 4;
      saveTradeAccount(programDatabase(), row);
    }
    secondId_ = id;
    if (lifecycle(120, id).result != 0) return false;
    if (!pollFor([id] { return getAccountRunState(id) == 2; })) return false;
    joinFinishedLoginThreadsForTest();
    second = runningWorker(id);
    return second != nullptr;
  }

  std::unique_ptr<WorkingDirectory> cwd_;
  bool booted_ = false;
  std::string secondId_;
};

}  // namespace paper_backend
