#include "app/kestrune_app.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>
#include <utility>

#include "app/app_settings.h"
#include "app/command_result_notice.h"
#include "app/command_line_modes.h"
#include "app/contract_pickers.h"
#include "app/frontend_tasks.h"
#include "app/headless_update_ui.h"
#include "app/plain_main_frame.h"
#include "app/self_update_agent.h"
#include "app/shell_services.h"
#include "app/main_frame_poster.h"
#include "app/market_data_source.h"
#include "app/md_http_client.h"
#include "app/startup_commands.h"
#include "app/tracked_timers.h"
#include "app/ui_scale.h"
#include "app/update_check.h"
#include "backend/account_commands.h"
#include "backend/account_lifecycle.h"
#include "backend/account_worker_services.h"
#include "backend/backend_bootstrap.h"
#include "backend/worker/ctp_account_worker.h"
#include "autotrade/auto_trade_factory.h"
#include "autotrade/autotrade_build_service.h"
#include "strategy/strategy_engine.h"
#include "broker/fixed_object_pools.h"
#include "broker/md_dispatcher.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "core/backend_total_log.h"
#include "core/code_page.h"
#include "platform/os/code_page.h"
#include "platform/ui/dialogs.h"
#include "core/file_system.h"
#include "core/startup_problems.h"
#include "core/trace_print.h"
#include "db/async_db_writer.h"
#include "paperctp/qk_paper_md_api.h"
#include "platform/os/clock.h"
#include "platform/os/debug_output.h"
#include "platform/os/thread.h"
#include "shared/runtime/backend_flags.h"
#include "transport/proxy/client_proxy.h"
#include "transport/stream_decoder.h"
#include "transport/transport_factory.h"

std::atomic<uint8_t> systemCloseStarted{0};
std::atomic<uint8_t> appClosing{0};
std::atomic<uint8_t> shutdownDone{0};

namespace {

std::atomic<const char*> g_stageText{"idle"};
std::mutex g_stateMutex;
std::string g_rootDir;   // guarded by g_stateMutex
std::string g_klineDir;  // guarded by g_stateMutex
std::string g_userId;    // guarded by g_stateMutex

constexpr std::size_t kRootDirBytes = 512;
constexpr int kWatchdogTicks = 600;

void traceUtf8(const std::string& line) { TracePrint("%s", utf8ToAcp(line.c_str())); }

void totalLogUtf8(int level, const std::string& text) { writeBackendTotalLog("-", 0, 0, 0, level, text.c_str()); }

void stage(const char* text) {
  setShutdownStageText(text);
  logShutStage(nullptr, "%s", text);
}

// Builds the client proxy over the transports, with its UI-thread poster, the reporter of its
// destructor's stages and the snapshot fetcher of the data service, and puts it in the proxy holder.
void startClientProxy(TransportClients clients) {
  installMainFramePoster();
  QKClientProxy::setStageReporter(&stage);
  std::unique_ptr<QKClientProxy> proxy = buildClientProxy(std::move(clients));
  proxy->snapshots().setFetcher(
      [](int32_t, const std::vector<std::string>& codes, std::vector<MarketSnapshotRecord>& out) {
        return fetchMarketSnapshots(codes, out);
      });
  // The popup saying that another client changed a command's data is the main frame's: it installs
  // it when it is made (a themed popup, never a modal box inside a command's wait).
  // Pushes from the back end reach the proxy's listeners through the stream decoders.
  installStreamDecoders(&decodeStreamEvent, &decodeBulkFrame);
  installStreamDecodeTarget(proxy.get());
  installClientProxy(proxy.release());
}

// Takes the proxy out of the holder and deletes it (stream transport first, then the command one).
void deleteClientProxy() {
  QKClientProxy::setStaleDataPopup(nullptr);
  QKClientProxy* proxy = clientProxy();
  installClientProxy(nullptr);
  installStreamDecodeTarget(nullptr);
  delete proxy;
}

// The replay of the simulated CTP starts when its account has logged in.
bool startPaperReplay(QKMdApi& link) {
  auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(&link);
  if (replay == nullptr) return false;
  replay->startReplay();
  return true;
}

}  // namespace

std::string appRootDir() {
  std::lock_guard<std::mutex> lock(g_stateMutex);
  return g_rootDir;
}
std::string klineDataDir() {
  std::lock_guard<std::mutex> lock(g_stateMutex);
  return g_klineDir;
}
std::string signedInUserId() {
  std::lock_guard<std::mutex> lock(g_stateMutex);
  return g_userId;
}
void setSignedInUserId(const std::string& user) {
  std::lock_guard<std::mutex> lock(g_stateMutex);
  g_userId = user;
}

const char* shutdownStageText() noexcept { return g_stageText.load(std::memory_order_acquire); }
void setShutdownStageText(const char* text) noexcept { g_stageText.store(text, std::memory_order_release); }

bool shutdownWatchdogReportsAt(int second) noexcept { return second == 8 || (second > 8 && (second - 8) % 10 == 0); }

struct KestruneApp::Watchdog {
  std::mutex mutex;
  std::condition_variable wake;
  std::thread thread;

  void run() {
    auto next = std::chrono::steady_clock::now();
    for (int i = 1; i <= kWatchdogTicks; ++i) {
      next += std::chrono::seconds(1);
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (wake.wait_until(lock, next, [] { return shutdownDone.load() != 0; })) return;
      }
      if (shutdownWatchdogReportsAt(i))
        logShutStage(nullptr, "[!!] OnSystemClose 已 %d 秒未完成, 当前阶段=%s (关停卡死: 请抓 dump 看哪个线程在跑业务代码)", i,
                     shutdownStageText());
    }
  }
};

KestruneApp::KestruneApp() : KestruneApp(Options{}) {}

KestruneApp::KestruneApp(Options options) : options_(std::move(options)) {}

KestruneApp::~KestruneApp() {
  if (!exited_) exitInstance();
}

void KestruneApp::resetProcessStateForTest() {
  systemCloseStarted.store(0);
  appClosing.store(0);
  shutdownDone.store(0);
  setShutdownStageText("idle");
  qk_frontend_tasks::resetForTest();
  resetAppSettingsForTest();
  // As at start: no root yet, no service address (none is built in) and no market-data source chosen.
  {
    std::lock_guard<std::mutex> lock(g_stateMutex);
    g_rootDir.clear();
  }
  setWebServiceHosts({});
  installMarketDataSource(nullptr);
  resetStartupProblemsForTest();
}

std::vector<std::string> KestruneApp::startupSteps() const {
  std::lock_guard<std::mutex> lock(stepsMutex_);
  return steps_;
}

void KestruneApp::step(const char* name) {
  {
    std::lock_guard<std::mutex> lock(stepsMutex_);
    steps_.emplace_back(name);
  }
  TracePrint("[STARTUP] %s\n", name);
}

bool KestruneApp::initInstance(const std::vector<std::string>& args) {
  commandLine_ = args;
  // Self-update agent.
  if (hasSelfUpdateSwitch(args)) {
    step("self-update");
    initSystemUiScale();
    FontInit();
    const ShellServices services = shellServices();
    if (services.initUiScaleAndGdiResources) services.initUiScaleAndGdiResources();
    long long parentPid = 0;
    std::string target;
    // Without the program's popups the agent still runs, and tells only its log.
    HeadlessUpdateUi headless;
    UpdateUi* ui = services.updateUi ? services.updateUi() : nullptr;
    if (!parseUpdateSwitch(args, &parentPid, &target))
      traceUtf8("[Update] --update 参数无效: 需要 <父进程号> <目标路径>\n");
    else
      runUpdateAgent(parentPid, target, ui != nullptr ? *ui : headless);
    return false;
  }
  // Formula self-test.
  if (const auto logPath = formulaSelfTestLogPath(args)) {
    step("formula-selftest");
    modeResult_ = runFormulaSelfTest(*logPath);
    return false;
  }

  workstationStarted_ = true;
  step("pools");
  if (!createFixedObjectPools()) {
    traceUtf8("[Startup] 固定对象池分配失败, 系统退出\n");
    return false;
  }
  step("db-writers");
  startAsyncDbWriters();
  startAsyncQueryExecutor();
  // No Windows build to check here: the program runs on Linux.
  step("device");
  const ShellServices services = shellServices();
  if (services.createD3DContext) services.createD3DContext();
  step("ui-scale");
  initSystemUiScale();

  if (!runStartup()) {
    onSystemClose();
    return false;
  }

  step("main-frame");
  mainWindow_ = services.createMainFrame ? services.createMainFrame() : createPlainMainFrame([this] { onSystemClose(); });
  if (mainWindow_ == nullptr) return false;
  setMainFramePostTarget(mainWindow_);
  // The problems found in the program's files while it started reach the user now, one notice per
  // file; later ones as they come.
  installStartupProblemSink([](const std::string& text) {
    std::unique_ptr<UiNotice> notice = makeUiNotice(2, utf8ToAcpString(text).c_str());
    const NoticeServices notices = noticeServices();
    if (notices.postToMainWindow) notices.postToMainWindow(notice);  // a failed post frees it here
  });
  step("running");
  return true;
}

bool KestruneApp::runStartup() {
  tillerbay::frontendAccountList.reset();
  // Root and folders.
  std::string root = currentDirectory();
  if (root.size() >= kRootDirBytes) {
    traceUtf8("[Startup] 工作目录过长(超过511字节), 系统退出: " + root + "\n");
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(g_stateMutex);
    g_rootDir = root;
    g_klineDir = root + "/data/kline";
    g_userId.clear();
  }
  step("folders");
  makeDirectories(root + "/logs");
  makeDirectories(root + "/logs/autotrade");
  // The diagnostic log, logs/trace.log, only when it was asked for (the setting or
  // KESTRUNE_DEBUG_OUTPUT); logs/ otherwise holds what the trader reads.
  traceFileEnabled.store(diagnosticLogWanted());
  startTracePrintFile((root + "/logs").c_str());
  for (const char* sub : {"/conf", "/db", "/data", "/data/ctpflow", "/data/kline", "/data/window", "/data/lastdownloadtime"})
    makeDirectories(root + sub);

  // The back end in this process, with the account workers and the simulated CTP's replay.
  step("backend");
  AccountWorkerServices workerServices = accountWorkerServices();
  workerServices.startPaperReplay = &startPaperReplay;
  installAccountWorkerServices(workerServices);
  installCtpAccountWorkerFactory();
  installStrategyEngine();
  tillerbay::installAutoTradeKinds();
  tillerbay::installAutotradeBuildServiceShutdown();
  bootstrap(root + "/db/tamsilk.db");

  // The loopback transports.
  step("transports");
  TransportOptions transport;
  transport.mode = kTransportModeLoopback;
  transport.commandPort = options_.commandPort;
  transport.streamPort = options_.streamPort;
  transport.endpointPath = options_.endpointPath;
  TransportClients clients = TransportFactory::create(transport);
  if (!clients) {
    // Without its channels the workstation reaches no back end: no account could ever log in. The
    // user is told which ports were tried, and the start-up ends.
    const int command = transport.commandPort > 0 ? transport.commandPort : 18443;
    const int stream = transport.streamPort > 0 ? transport.streamPort : 18444;
    char text[256];
    std::snprintf(text, sizeof text,
                  "本机传输层未能建立: 127.0.0.1 的命令端口 %d-%d 与事件端口 %d-%d 均无法监听(已被其他程序占用?), "
                  "程序连不上后端, 将退出。",
                  command, command + 10, stream, stream + 10);
    traceUtf8(std::string("[Startup] ") + text + "\n");
    platform::ui::MessageBoxW(nullptr, platform::os::utf8ToUtf16(text).c_str(), u"启动失败",
                              platform::ui::MB_OK | platform::ui::MB_ICONERROR);
    return false;
  }
  startClientProxy(std::move(clients));

  step("settings");
  FontInit();
  // The market-data source follows the data host the settings name (or their lack of one).
  decideMarketDataSource();

  if (QKClientProxy* proxy = clientProxy()) {
    StartupCommands client(*proxy);
    step("command-channel");
    const int64_t begin = platform::os::steadyMs();
    int64_t waited = 0;
    bool connected = client.commandConnected();
    while (!connected && waited < options_.commandWaitMs) {
      platform::os::sleepMs(10);
      waited = platform::os::steadyMs() - begin;
      connected = client.commandConnected();
    }
    char line[256];
    if (!connected) {
      std::snprintf(line, sizeof line,
                    "[NodeOption][4/5 客户端] 等命令通道握手 %lu ms 仍未就绪, 本次取/推大概率落空(code=2003)",
                    static_cast<unsigned long>(waited));
      totalLogUtf8(total_log_level::Warning, line);
    } else if (waited > 0) {
      std::snprintf(line, sizeof line, "[NodeOption][4/5 客户端] 命令通道握手就绪, 等了 %lu ms", static_cast<unsigned long>(waited));
      totalLogUtf8(total_log_level::Info, line);
    }
    step("node-options");
    exchangeNodeOptions(client);
  }

  const ShellServices services = shellServices();
  step("gdi");
  if (services.initUiScaleAndGdiResources) services.initUiScaleAndGdiResources();

  step("update-check");
  if (UpdateUi* ui = services.updateUi ? services.updateUi() : nullptr) {
    if (checkAutoUpdate(*ui, commandLine_)) return false;
  }

  step("sign-in");
  const std::string user = services.runSignIn ? services.runSignIn() : std::string(kLocalUserId);
  if (user.empty()) return false;
  setSignedInUserId(user);

  step("accounts");
  listAccounts();

  step("login-list");
  std::vector<CTPAccount*> accounts;
  for (const auto& a : *tillerbay::frontendAccountList) accounts.push_back(a.get());
  if (services.runLoginList) return services.runLoginList(accounts);
  // Until the login list exists, the simulated account is logged in at this step.
  for (CTPAccount* a : accounts) {
    if (std::strcmp(a->id, kPaperAccountId) != 0) continue;
    QKClientProxy* proxy = clientProxy();
    const int32_t code = proxy ? StartupCommands(*proxy).startAccount(a->id, user) : kResultNotConnected;
    char line[128];
    std::snprintf(line, sizeof line, "[Startup] 登录 %s code=%d\n", a->id, code);
    traceUtf8(line);
  }
  return true;
}

void KestruneApp::exchangeNodeOptions(StartupCommands& client) {
  AppSettings& s = appSettings();
  char line[256];
  if (s.nodeOptionInitialized != 0) {
    const int32_t code = client.setNodeTradeOptions(s.nodeOption);
    if (code == 0)
      std::snprintf(line, sizeof line, "[NodeOption][4/5 客户端-推送] 本机是权威, 已推给节点(code=%d):", code);
    else
      std::snprintf(line, sizeof line, "[NodeOption][4/5 客户端-推送失败] code=%d **节点仍是旧值**(下次启动再推):", code);
    totalLogUtf8(code == 0 ? total_log_level::Info : total_log_level::Warning, formatNodeTradeOptions(line, s.nodeOption));
    return;
  }
  NodeOption fetched;  // the defaults 50, 1, 20, 1000, 10, 1, 0, 300, 5, 0, 0
  const int32_t code = client.fetchNodeTradeOptions(fetched);
  if (code == 0) {
    s.nodeOption = fetched;
    s.nodeOptionInitialized = 1;
    saveConfigJson();
    totalLogUtf8(total_log_level::Info,
                 formatNodeTradeOptions("[NodeOption][4/5 客户端-继承] 本机原为空, 已从节点取回:", fetched));
    return;
  }
  std::snprintf(line, sizeof line,
                "[NodeOption][4/5 客户端-继承失败] code=%d, **保持未初始化**(下次启动再试) —— 绝不在此置标记, "
                "否则本机缺省值会在下次启动变成权威推下去",
                code);
  totalLogUtf8(total_log_level::Warning, line);
}

void KestruneApp::listAccounts() {
  if (tillerbay::frontendAccountList) tillerbay::clearAccountList(*tillerbay::frontendAccountList);
  tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  StartupCommands client(*proxy);
  const std::string user = signedInUserId();
  // The proxy's reconciliation queries under the signed-in user; shown profits follow the setting.
  proxy->setSignedInUser(user);
  proxy->setProfitIncludesHistoryFee(appSettings().strategyProfitIncludesHistoryFee != 0);
  client.ensureSystemIndicators(user);
  std::string error;
  if (client.updateSimBacktestSettings(appSettings().simulatedBacktestEnabled, error) != 0)
    TracePrint("%s%s\n", utf8ToAcp("[模拟回测] 设置失败: "), utf8ToAcp(error.c_str()));
  std::vector<QKAccountConfig> rows;
  const int32_t code = client.queryAccountList(user, rows);
  char line[128];
  std::snprintf(line, sizeof line, "[Startup] 账户列表 user=%s code=%d 条数=%zu\n", user.c_str(), code, rows.size());
  traceUtf8(line);
  for (const QKAccountConfig& row : rows)
    tillerbay::frontendAccountList->push_back(std::unique_ptr<CTPAccount>(accountFromAccountConfig(row)));
  tillerbay::sortAccountList();
}

void KestruneApp::startWatchdog() {
  shutdownDone.store(0);
  auto* w = new Watchdog;
  try {
    w->thread = std::thread([w] { w->run(); });
  } catch (const std::exception& e) {
    // The shut-down goes on without its watchdog.
    traceUtf8(std::string("[SHUTSTAGE] 关停看门狗未能启动, 继续关停: ") + e.what() + "\n");
    delete w;
    return;
  }
  watchdog_ = w;
}

void KestruneApp::stopWatchdog() {
  shutdownDone.store(1);
  Watchdog* w = watchdog_;
  if (w == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(w->mutex);
  }
  w->wake.notify_all();
  if (w->thread.joinable() && w->thread.get_id() != std::this_thread::get_id()) w->thread.join();
  watchdog_ = nullptr;
  delete w;
}

void KestruneApp::onSystemClose() {
  if (!workstationStarted_) return;  // a command-line mode has nothing to take down
  if (systemCloseStarted.exchange(1) != 0) return;
  installStartupProblemSink(nullptr);  // the main window is going: problems are held again
  backendClosing.store(1);
  // 1-5. Nothing starts new work: front-end jobs, timers, pane tasks.
  qk_frontend_tasks::stopOwner(nullptr, true);
  killTrackedTimers();
  const ShellServices services = shellServices();
  if (services.stopPaneTasks) services.stopPaneTasks();
  qk_frontend_tasks::stopAll();
  if (services.waitPaneStateWrites) services.waitPaneStateWrites();
  // 7. The query executor.
  destroyAsyncQueryExecutor();
  // 8-10. The front end's persistent state.
  if (services.hasCurrentWorkspace && services.hasCurrentWorkspace()) {
    if (services.saveWorkspaceCatalogAndLayouts) services.saveWorkspaceCatalogAndLayouts();
    saveConfigJson();
  }
  if (services.checkpointPaneStates) services.checkpointPaneStates();
  stopUiDbWriter();
  appClosing.store(1);
  if (services.releaseDomCores) services.releaseDomCores();

  // 12-17. The back end behind the client, watched.
  struct WatchdogGuard {
    KestruneApp* app;
    ~WatchdogGuard() { app->stopWatchdog(); }
  } guard{this};
  startWatchdog();
  stage("OnSystemClose: md_stop begin");
  backendClosing.store(1);
  for (int k = 0; k < kMdDispatcherCount; ++k) mdDispatcher(k).stop();
  stage("OnSystemClose: md_stop end / proxy delete begin");
  deleteClientProxy();
  stage("OnSystemClose: proxy deleted / shutdownLoopback begin");
  stage("OnSystemClose: backend_shutdown begin");
  backendShutdown();
  TransportFactory::shutdownLoopback();
  setShutdownStageText("OnSystemClose: backend_shutdown end");
  // The total log is closed by now: the debugger output and the trace file only.
  TracePrint("[SHUTSTAGE] OnSystemClose: backend_shutdown end\n");
  stopWatchdog();

  // 18-23. Windows and process-wide caches.
  appClosing.store(1);
  if (services.destroyPaneWindows) services.destroyPaneWindows();
  setMainFramePostTarget(nullptr);
  if (services.destroyWorkspaces) services.destroyWorkspaces();
  if (services.destroyUiGdiResources) services.destroyUiGdiResources();
  if (tillerbay::frontendAccountList) {
    tillerbay::clearAccountList(*tillerbay::frontendAccountList);
    tillerbay::frontendAccountList.reset();
  }
  tillerbay::resetFrontendContractTables();
  resetContractPickers();
  if (services.destroyD3DContext) services.destroyD3DContext();
  // 24. The settings, once more (only when they were read in this run).
  saveConfigJson();
}

int KestruneApp::exitInstance() {
  if (exited_) return 0;
  exited_ = true;
  onSystemClose();
  if (!workstationStarted_) return 0;
  destroyAsyncQueryExecutor();
  stopUiDbWriter();
  stopBackendDbWriter();
  freeFixedObjectPools();
  closeTracePrintFile();
  return 0;
}
