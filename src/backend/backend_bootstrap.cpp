#include "backend/backend_bootstrap.h"

#include <json/json.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>

#include "backend/account_lifecycle.h"
#include "backend/account_login.h"
#include "backend/acct_registry.h"
#include "backend/backend_config.h"
#include "backend/backend_query_db.h"
#include "shared/runtime/backend_flags.h"
#include "shared/runtime/backend_watchdog.h"
#include "shared/runtime/worker_trace.h"
#include "backend/fault_injection.h"
#include "backend/md_subscriptions.h"
#include "backend/md_switch_commands.h"
#include "backend/node_command_handlers.h"
#include "backend/node_command_router.h"
#include "backend/node_option_state.h"
#include "backend/tick_event_composer.h"
#include "backend/transport_hooks.h"
#include "broker/md_adapter_registration.h"
#include "broker/md_dispatcher.h"
#include "broker/md_links.h"
#include "shared/records/qk_tick.h"
#include "broker/tick_map.h"
#include "core/backend_total_log.h"
#include "db/async_db_writer.h"
#include "db/db_write_request.h"
#include "db/id_manager.h"
#include "db/node_option.h"
#include "db/program_database.h"
#include "db/trade_account_data.h"
#include "shared/records/ctp_account.h"
#include "core/file_system.h"
#include "core/trace_print.h"
#include "paperctp/csv_profile.h"
#include "paperctp/local_settlement.h"
#include "paperctp/paper_broker_binding.h"
#include "paperctp/paper_config.h"
#include "paperctp/paper_process_state.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"

namespace {

std::mutex g_settingsMutex;
WebServiceHosts g_hosts;                                // guarded by g_settingsMutex
std::string g_klineBase;                                // guarded by g_settingsMutex
std::function<void(const char*)> g_csvProfileLoader;    // guarded by g_settingsMutex
ShutdownTimeouts g_timeouts;                            // guarded by g_settingsMutex
std::atomic<bool> g_booted{false};
std::atomic<bool> g_shutDown{false};

ShutdownTimeouts timeouts() {
  std::lock_guard<std::mutex> lk(g_settingsMutex);
  return g_timeouts;
}

paperCTP::PaperBackendSettings paperSettingsFromConfig() {
  const BackendConfig& c = backendConfig();
  paperCTP::PaperBackendSettings p;
  p.tick_csv = c.tickCsv;
  p.speed_x100 = c.speedX100;
  p.tick_start = c.tickStart;
  for (int i = 0; i < c.tickDayCount; ++i) p.tick_days.emplace_back(c.tickDays[i]);
  p.reset_on_login = c.resetOnLogin != 0;
  if (c.initialBalance > 0) p.initial_balance = c.initialBalance;
  p.config_file = c.path;
  p.config_problem_said = c.loadStatus == BackendConfig::kParseFailed || c.loadStatus == BackendConfig::kReadFailed;
  return p;
}

void logSummary() {
  const BackendConfig& c = backendConfig();
  workerTrace("[BACKEND-CFG] %s 生效配置(%s, %s): node_id=%s worker_thread_count=%d md_switch_policy=%s accounts=%d条",
              "bootstrap", backendConfigLoadStatusText(c.loadStatus), c.path, c.nodeId, c.workerThreadCount,
              c.mdSwitchAllow ? "allow" : "forbid", c.accountCount);
  if (isPaperCtpEnabled())
    workerTrace("[BACKEND-CFG]   paperctp: enable csv=%s days=%d speed_x100=%d(0=全速) reset_on_login=%d balance=%.0f",
                c.tickCsv[0] ? c.tickCsv : "(未配!)", c.tickDayCount, c.speedX100, c.resetOnLogin ? 1 : 0,
                c.initialBalance);
  for (int k = 0; k < 8; ++k) {
    MdAccountEntry e{};
    if (!readMdAccount(k, e)) continue;
    const char* key = mdAccountKeyOf(k);
    workerTrace("[BACKEND-CFG]   md_account[%s]: account_id=%s broker=%s investor=%s", key ? key : "?",
                e.account_id[0] ? e.account_id : "(空)", e.broker_id[0] ? e.broker_id : "(空)",
                e.investor_id[0] ? e.investor_id : "(空)");
  }
}

// Waits, yielding, until done() or the bound passes; a pass is logged as a stage line.
template <class Done>
bool waitBounded(Done done, int64_t timeoutMs, const char* what) {
  const int64_t deadline = platform::os::steadyMs() + timeoutMs;
  while (!done()) {
    if (platform::os::steadyMs() >= deadline) {
      logShutStage(nullptr, "%s 超时(%lldms), 继续关闭", what, static_cast<long long>(timeoutMs));
      return false;
    }
    platform::os::sleepMs(1);
  }
  return true;
}

}  // namespace

std::string formatNodeTradeOptions(const char* prefix, const NodeOption& o) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "%s 止损=%d 平仓后关闭=%d 单笔上限=%d 撤单等待=%dms 重发=%d 回滚=%d 收盘前禁开=%d 跟单T2=%dms 跟单重试=%d 跟单偏离弃=%dtick 浮盈收盘价=%d",
                (prefix == nullptr || *prefix == '\0') ? "[NodeOption]" : prefix, o.m_strategy_init_stop_tick,
                o.m_is_strategy_auto_close_after_zero_position, o.m_ctp_single_order_position_upepr_limit,
                o.m_ctp_batch_order_cancel_timeout_millsecond, o.m_ctp_order_resend_retry_count,
                o.m_is_singal_strategy_open_fail_rollback, o.m_forbid_open_minutes_before_close,
                o.m_follow_cancel_timeout_millsecond, o.m_follow_resend_retry_count, o.m_follow_giveup_deviation_tick,
                o.m_is_profit_use_last_price);
  return buf;
}

WebServiceHosts webServiceHosts() {
  std::lock_guard<std::mutex> lk(g_settingsMutex);
  return g_hosts;
}

void setWebServiceHosts(const WebServiceHosts& hosts) {
  std::lock_guard<std::mutex> lk(g_settingsMutex);
  g_hosts = hosts;
}

void applyConfigJsonHosts(const std::string& root) {
  std::ifstream in(root + "/conf/config.json", std::ios::binary);
  if (!in) return;
  Json::CharReaderBuilder b;
  b["allowComments"] = true;
  Json::Value doc;
  std::string errors;
  if (!Json::parseFromStream(b, in, &doc, &errors) || !doc.isObject()) return;
  WebServiceHosts h = webServiceHosts();
  std::string* targets[3] = {&h.api, &h.auth, &h.data};
  const char* keys[3] = {"API_HOST_URL", "AUTH_HOST_URL", "DATA_HOST_URL"};
  for (int i = 0; i < 3; ++i) {
    const Json::Value& v = doc[keys[i]];
    if (v.isString() && !v.asString().empty()) *targets[i] = v.asString();
  }
  setWebServiceHosts(h);
}

std::string klineDiskCacheBasePath() {
  std::lock_guard<std::mutex> lk(g_settingsMutex);
  return g_klineBase;
}

void setCsvProfileLoader(std::function<void(const char*)> loader) {
  std::lock_guard<std::mutex> lk(g_settingsMutex);
  g_csvProfileLoader = std::move(loader);
}

void setShutdownTimeouts(const ShutdownTimeouts& t) {
  std::lock_guard<std::mutex> lk(g_settingsMutex);
  g_timeouts = t;
}

bool backendBooted() noexcept { return g_booted.load(std::memory_order_acquire); }

void bootstrap(const std::string& databasePath) {
  // 1. A gate closed by an earlier shut-down with nothing in flight opens again.
  gateReopen(commandGate);
  // So do the flags an earlier shut-down raised: account starts and tick publishing work again.
  backendClosing.store(0, std::memory_order_release);
  tickPublishStopped.store(0, std::memory_order_release);
  // 2. Database, node options, ID sequences and, once, the watchdog.
  setBackendWatchdogStarter(&startBackendWatchdog);
  setMdLinksStopPreStep(&stopBackendWatchdog);
  initBackendStore(databasePath);
  // 3. The background database thread.
  ensureBackendQueryDB();
  // 4. Log and configuration roots.
  const std::string root = currentDirectory();
  setBackendRoots(root);
  // 5. The K-line disk cache's base path.
  {
    char base[512];
    std::snprintf(base, sizeof base, "%s/data/kline", root.c_str());
    std::lock_guard<std::mutex> lk(g_settingsMutex);
    g_klineBase = base;
  }
  makeDirectories(root + "/data/kline");
  // 6, 7. Total log and (only while tracing is enabled) the trace file.
  BackendTotalLog(root.c_str());
  startTracePrintFile((root + "/logs").c_str());
  // 8. Notices queued before the total log existed.
  {
    ProgramDatabase& pdb = programDatabase();
    std::vector<std::string> notices;
    {
      std::lock_guard<DataAccessLock> lk(pdb.dataAccessLock);
      notices.swap(pdb.startupNotices);
    }
    for (const std::string& n : notices) writeBackendTotalLog("-", 0, 0, 0, total_log_level::Warning, n.c_str());
  }
  // The fault-injection switches are read once, with the total log open so each active one is logged.
  loadFaultInjectionSwitches();
  // 9. Node options in force.
  g_profit_use_last_price.store(nodeOption().m_is_profit_use_last_price != 0, std::memory_order_release);
  writeBackendTotalLog("-", 0, 0, 0, total_log_level::Info,
                       formatNodeTradeOptions("[NodeOption][1/5 装载]", nodeOption()).c_str());
  // 10. Account exchange-kind lookup.
  setAccountExchangeTypeLookup(&accountExchangeTypeLookup);
  setAccountLookup([](const char* id, bool cachedOnly) {
    return cachedOnly ? AcctRegistry::find(id) : AcctRegistry::acquire(id);
  });
  // 11, 12, 13. Web-service hosts, conf/backend.json and its summary.
  applyConfigJsonHosts(root);
  loadBackendConfig(root.c_str());
  // A further simulated account whose id is a real account's stays out of the simulated CTP.
  keepRealAccountsOutOfPaper([](const char* id) {
    try {
      const std::unique_ptr<CTPAccount> account = loadTradeAccount(programDatabase(), id);
      return account != nullptr && account->exchange_type != 4;
    } catch (...) {
      return false;  // no account table to ask: nothing is known to be real
    }
  });
  logSummary();
  // 14. CSV replay profiles.
  std::function<void(const char*)> csv;
  {
    std::lock_guard<std::mutex> lk(g_settingsMutex);
    csv = g_csvProfileLoader;
  }
  if (csv)
    csv(root.c_str());
  else
    paperCTP::csvProfileStore().load(root.c_str());
  // The simulated CTP reads its replay and account settings from this configuration, and its kind-4
  // trader and replay adapter are installed for the login; its settlement timer runs from program
  // start whether or not a simulated account logs in.
  paperCTP::setPaperBackendSettingsProvider(&paperSettingsFromConfig);
  paperCTP::installPaperCtp();
  paperCTP::startLocalSettlement();
  // 15. The engine writer's request handler.
  installEngineWriteHandler();
  // 16. Node-command handlers.
  installNodeCommandHandlers();
  installCommandHandler(TransportSlot::NodeCommand, &handleLoopbackDbCommand);
  installAsyncNodeCommandHandler(&submitNodeCommandAsync);
  // 17. Account starts are accepted again.
  gateReopen(accountStartGate);
  // 18. Lifecycle, market-data commands and the session-close hook.
  installAccountLifecycle();
  installCommandHandler(TransportSlot::MdCommand, &mdSubscribeCommand);
  installSessionCloseHook(&onMdSessionClosed);
  // The market-data adapters of the openctp and stock-option kinds, for the link builder.
  registerOpenctpAndSoptMdAdapters();
  // 19. One tick hook and one dispatcher thread per exchange kind; workers compose their tick records
  // from the kinds' tick maps.
  installTickEventComposer();
  startTickStreamHandOff();
  for (int k = 0; k < kMdDispatcherCount; ++k)
    mdDispatcher(k).start(static_cast<uint8_t>(k), [k](const QKTick& tick) { publishTickToStream(k, tick); });
  workerTrace("[BOOTSTRAP] 后端已启动: root=%s db=%s", root.c_str(), databasePath.c_str());
  g_shutDown.store(false, std::memory_order_release);
  g_booted.store(true, std::memory_order_release);
}

namespace {
std::mutex g_beforeWorkersStopMutex;
std::function<void()> g_beforeWorkersStop;
}  // namespace

void setBeforeWorkersStopStep(std::function<void()> step) {
  std::lock_guard<std::mutex> lock(g_beforeWorkersStopMutex);
  g_beforeWorkersStop = std::move(step);
}

void backendShutdown() {
  bool expected = false;
  if (!g_shutDown.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return;
  const ShutdownTimeouts to = timeouts();
  logShutStage(nullptr, "backendShutdown BEGIN");
  // 1. Everything that reads these flags stops taking new work.
  backendClosing.store(1, std::memory_order_release);
  tickPublishStopped.store(1, std::memory_order_release);
  // 2. Market-data dispatchers (normally stopped by the application already).
  for (int k = 0; k < kMdDispatcherCount; ++k) mdDispatcher(k).stop();
  stopTickStreamHandOff();
  logShutStage(nullptr, "md dispatchers stopped");
  // 3. No new command reaches a worker; the ones in flight finish first.
  gateClose(commandGate);
  stopCommandListener();
  if (waitBounded([] { return gateInFlight(commandGate) == 0; }, to.commandDrainMs, "command gate drain"))
    logShutStage(nullptr, "command gate closed and drained");
  else
    logShutStage(nullptr, "command gate closed, %llu command(s) still in flight",
                 static_cast<unsigned long long>(gateInFlight(commandGate)));
  // 4. Watchdog.
  stopBackendWatchdog();
  logShutStage(nullptr, "watchdog stopped");
  // 5. Login threads and workers; what a layer above must end first goes before them.
  std::function<void()> beforeWorkersStop;
  {
    std::lock_guard<std::mutex> lock(g_beforeWorkersStopMutex);
    beforeWorkersStop = g_beforeWorkersStop;
  }
  if (beforeWorkersStop) {
    beforeWorkersStop();
    logShutStage(nullptr, "before-workers step done");
  }
  destroyAllAccountWorkers();
  // The background database thread runs what it holds before the registry empties and the switch
  // threads are joined: a queued node command may still read an account record or start a switch.
  destroyBackendQueryDB();
  logShutStage(nullptr, "backend_query stopped");
  // Market-data switches still running end before the links they switch are released.
  joinMdSwitchThreads();
  logShutStage(nullptr, "md switch threads joined");
  // The simulated CTP's settlement timer, once no account can trade on it any more.
  paperCTP::stopLocalSettlement();
  logShutStage(nullptr, "paper settlement timer stopped");
  // 6. The engine writer finishes what it holds before the records it may point to go.
  if (AsyncDBWriter* w = g_async_db_writer.load(std::memory_order_acquire))
    waitBounded([w] { return w->pending() == 0; }, to.dbWriterDrainMs, "engine db writer drain");
  logShutStage(nullptr, "engine db writer drained");
  // 7. Account records.
  const std::size_t records = AcctRegistry::destroyAll();
  logShutStage(nullptr, "account cache freed count=%zu", records);
  // 9, 10. ID sequences and the engine writer.
  IDManager::instance().stop();
  logShutStage(nullptr, "IDManager stopped");
  stopBackendDbWriter();
  logShutStage(nullptr, "engine db writer stopped");
  // 11. Shared market-data links.
  stopAllMarketDataLinks();
  logShutStage(nullptr, "md links released");
  // The simulated CTP's store, once no trader object or replay can reach it: its sync thread ends
  // and its last copy reaches the file while the working root is still the program's.
  paperCTP::closePaperStore();
  logShutStage(nullptr, "paper store closed");
  logShutStage(nullptr, "backendShutdown END");
  // 12. The total log closes last, with its closing line.
  closeBackendTotalLog();
  g_booted.store(false, std::memory_order_release);
}
