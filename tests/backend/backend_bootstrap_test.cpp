/*
 * Boots the whole back end in a temporary directory, takes it down again and checks both the state
 * left behind and the order in which the stages were logged. Two small tests before that cover the
 * option text and the host settings read from conf/config.json. The gate, the flags, the watchdog
 * and the query database are global to the process, so the booting tests reset the configuration
 * first and pair each bootstrap with a backendShutdown. Order is checked by searching the log for
 * each text from the place where the one before it was found.
 */
#include "backend/backend_bootstrap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "backend/acct_registry.h"
#include "backend/backend_config.h"
#include "shared/records/ctp_account.h"
#include "backend/backend_query_db.h"
#include "shared/runtime/backend_flags.h"
#include "shared/runtime/backend_watchdog.h"
#include "backend/node_command_router.h"
#include "backend/transport_hooks.h"
#include "backend_boot_support.h"
#include "backend_test_dirs.h"
#include "broker/md_dispatcher.h"
#include "core/backend_total_log.h"
#include "db/node_option.h"
#include "core/trace_print.h"
#include "platform/os/code_page.h"
#include "platform/os/debug_output.h"

namespace {

TEST(NodeOptionsText, FormatsTheElevenOptionsWithTheDefaultPrefix) {
  NodeOption o;
  EXPECT_EQ(formatNodeTradeOptions(nullptr, o),
            "[NodeOption] 止损=50 平仓后关闭=1 单笔上限=20 撤单等待=1000ms 重发=10 回滚=1 收盘前禁开=0 跟单T2=300ms "
            "跟单重试=5 跟单偏离弃=0tick 浮盈收盘价=0");
  // rfind with position 0 can match only at the start, so this is a starts-with test; an empty
  // prefix gives the default one just as null does.
  EXPECT_EQ(formatNodeTradeOptions("", o).rfind("[NodeOption] ", 0), 0u);
}

TEST(ConfigJsonHosts, EmptyValuesLeaveTheHostsAlone) {
  TestDir dir;
  // Known values set beforehand tell a host that was left alone from one that was cleared.
  setWebServiceHosts({"api0", "auth0", "data0"});
  // One key for each case: an empty string and a number are passed over, the proper string is
  // taken, and the comment between them does not spoil the file.
  dir.write("conf/config.json", R"({"API_HOST_URL": "", "AUTH_HOST_URL": "https://a.example", /* note */ "DATA_HOST_URL": 5})");
  applyConfigJsonHosts(dir.str());
  const WebServiceHosts h = webServiceHosts();
  EXPECT_EQ(h.api, "api0");
  EXPECT_EQ(h.auth, "https://a.example");
  EXPECT_EQ(h.data, "data0");
  // A file that does not parse changes nothing, so the host taken from the earlier file stays.
  dir.write("conf/config.json", "{ broken");
  applyConfigJsonHosts(dir.str());
  EXPECT_EQ(webServiceHosts().auth, "https://a.example");
}

// Boots the whole back end in a private working root and takes it down again.
TEST(BackendBootstrap, BootsInOrderAndShutsDownInStagesLeavingNoThread) {
  // Static, so that it outlives the test object when one process repeats the tests, as with
  // --gtest_repeat.
  static bool ranInThisProcess = false;
  if (ranInThisProcess) GTEST_SKIP() << "the back end boots once per process";
  ranInThisProcess = true;
  TestDir root;
  // Declared after root, so it is destroyed first and the process leaves the directory before root
  // goes.
  WorkingDirectory cwd(root.path());
  resetBackendConfigForTest();
  setenv("KESTRUNE_DB_PASSPHRASE", "bootstrap-test-passphrase", 1);
  traceFileEnabled = false;  // as the start-up body does: no trace file
  // A relative path, which lands in the private root because the working directory has already
  // been switched.
  std::filesystem::create_directories("db");
  // Counted before the boot, so threads the test process already had are not held against the
  // shut-down.
  const int threadsBefore = processThreadCount();
  platform::os::DebugCapture diagnostics;

  bootstrap((root.path() / "db" / "tamsilk.db").string());

  EXPECT_TRUE(backendBooted());
  EXPECT_TRUE(backendWatchdogRunning());
  ASSERT_NE(backendQueryDB(), nullptr);
  // bootstrap was given only the database path; the root it reports is the current directory.
  EXPECT_EQ(backendRootDir(), root.str());
  EXPECT_EQ(klineDiskCacheBasePath(), root.str() + "/data/kline");
  EXPECT_TRUE(std::filesystem::is_directory("data/kline"));
  EXPECT_TRUE(std::filesystem::exists("logs/multileg.log"));
  EXPECT_TRUE(std::filesystem::exists("db/tamsilk.db"));
  // No conf/backend.json was written into the root, so the boot runs on defaults, node id
  // included.
  EXPECT_EQ(backendConfig().loadStatus, BackendConfig::kFileMissing);
  EXPECT_STREQ(backendConfig().nodeId, "local");
  for (int k = 0; k < kMdDispatcherCount; ++k) EXPECT_TRUE(mdDispatcher(k).running()) << k;
  // The handlers are in the transport's slots.
  ASSERT_TRUE(static_cast<bool>(commandHandler(TransportSlot::NodeCommand)));
  ASSERT_TRUE(static_cast<bool>(commandHandler(TransportSlot::MdCommand)));
  ASSERT_TRUE(static_cast<bool>(commandHandler(TransportSlot::AccountLifecycle)));
  ASSERT_TRUE(static_cast<bool>(asyncNodeCommandHandler()));
  ASSERT_TRUE(static_cast<bool>(sessionCloseHook()));
  auto cmd = std::make_unique<QKCommand>();
  std::memset(cmd.get(), 0, sizeof(QKCommand));
  cmd->code = 999;
  cmd->requestId = 3;
  EXPECT_EQ(commandHandler(TransportSlot::NodeCommand)(*cmd).result, 2005);
  // Left again at once: a command still counted in the gate would keep the shut-down below from
  // draining it.
  EXPECT_TRUE(gateEnter(commandGate));
  gateLeave(commandGate);

  backendShutdown();
  backendShutdown();  // runs once

  EXPECT_FALSE(backendBooted());
  EXPECT_TRUE(gateIsClosed(commandGate));
  EXPECT_FALSE(gateEnter(commandGate));
  EXPECT_EQ(backendClosing.load(), 1);
  EXPECT_EQ(backendQueryDB(), nullptr);
  EXPECT_FALSE(backendWatchdogRunning());
  for (int k = 0; k < kMdDispatcherCount; ++k) EXPECT_FALSE(mdDispatcher(k).running()) << k;
  EXPECT_EQ(totalLog.load(), nullptr);

  // The trader's log opens and closes around the run; the shut-down's stages are the diagnostic log's.
  const std::string log = root.read("logs/multileg.log");
  // The search goes on from the last match, so a text that stands only before its predecessor
  // counts as missing. A missing text does not move the position, so one gap is not reported again
  // for the texts after it.
  std::size_t at = 0;
  for (const char* s : {"==== multileg 总日志启动 ====", "[NodeOption][1/5 装载]", "==== multileg 总日志关闭 ===="}) {
    const std::size_t p = log.find(s, at);
    EXPECT_NE(p, std::string::npos) << "missing or out of order: " << s << "\n" << log;
    if (p != std::string::npos) at = p;
  }
  EXPECT_EQ(log.find("[SHUTSTAGE]"), std::string::npos) << log;
  // The captured log is GBK while the texts here are UTF-8, so it is converted before the search.
  const std::string diagnosed = platform::os::gbkToUtf8(diagnostics.joined());
  // The order matters: commands are shut out before the account workers are destroyed, and the
  // account cache is freed only after the workers, the background queries and the queued database
  // writes are finished. Its count is 0 because this test acquires no account.
  const char* stages[] = {"[SHUTSTAGE] backendShutdown BEGIN",
                          "[SHUTSTAGE] md dispatchers stopped",
                          "[SHUTSTAGE] command gate closed and drained",
                          "[SHUTSTAGE] watchdog stopped",
                          "[SHUTSTAGE] destroyAllAccountWorkers END",
                          "[SHUTSTAGE] backend_query stopped",
                          "[SHUTSTAGE] md switch threads joined",
                          "[SHUTSTAGE] paper settlement timer stopped",
                          "[SHUTSTAGE] engine db writer drained",
                          "[SHUTSTAGE] account cache freed count=0",
                          "[SHUTSTAGE] IDManager stopped",
                          "[SHUTSTAGE] engine db writer stopped",
                          "[SHUTSTAGE] md links released",
                          "[SHUTSTAGE] paper store closed",
                          "[SHUTSTAGE] backendShutdown END"};
  at = 0;
  for (const char* s : stages) {
    const std::size_t p = diagnosed.find(s, at);
    EXPECT_NE(p, std::string::npos) << "missing or out of order: " << s;
    if (p != std::string::npos) at = p;
  }
  const int threadsAfter = processThreadCount();
  // The count is 0 where the system has no task list, and then there is nothing to compare. At
  // most, not equal, because a thread from before the boot may have ended meanwhile.
  if (threadsBefore > 0) {
    EXPECT_LE(threadsAfter, threadsBefore);
  }
}

// A second boot in the same process starts the watchdog again; its shut-down runs the background
// queue's work while the account records still exist, and says so when the command gate did not drain.
TEST(BackendBootstrap, BootsAgainInOneProcessAndShutsDownInOrder) {
  TestDir root;
  WorkingDirectory cwd(root.path());
  resetBackendConfigForTest();
  setenv("KESTRUNE_DB_PASSPHRASE", "bootstrap-test-passphrase", 1);
  traceFileEnabled = false;
  std::filesystem::create_directories("db");
  const std::string db = (root.path() / "db" / "tamsilk.db").string();
  // Makes a bare record for whatever id is asked, so acquire("Q1") succeeds although the fresh
  // database has no such account.
  AcctRegistry::setLoader([](const char* id) {
    auto a = std::make_unique<CTPAccount>();
    copyFixedText(a->id, id);
    return a;
  });

  platform::os::DebugCapture diagnostics;
  bootstrap(db);
  ASSERT_TRUE(backendWatchdogRunning());
  backendShutdown();
  EXPECT_FALSE(backendWatchdogRunning());

  bootstrap(db);
  ASSERT_TRUE(backendBooted());
  EXPECT_TRUE(backendWatchdogRunning()) << "every boot starts the watchdog";
  // Puts the record into the cache. The task below uses find, which never loads, so a miss there
  // means that the record was freed.
  ASSERT_NE(AcctRegistry::acquire("Q1"), nullptr);
  // A queued task that runs once the shut-down began and looks for the account record.
  std::atomic<int> sawRecord{-1};
  // The result tells three endings apart: 1 if the record was still there, 0 if it had been freed,
  // and -1 if the task never ran.
  ASSERT_TRUE(submitBackendQuery(0, [&sawRecord] {
    // Both waits are bounded, 5 seconds for the shut-down to begin and 500 ms for the record to
    // vanish, so the task ends even if neither happens.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (backendClosing.load() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    // Give a shut-down that does not wait for this task the time to free the records.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (AcctRegistry::find("Q1") != nullptr && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
    sawRecord = AcctRegistry::find("Q1") != nullptr ? 1 : 0;
  }));
  // One command stays in flight through the shut-down.
  ASSERT_TRUE(gateEnter(commandGate));
  // The command entered above is not left until the shut-down is over, so the drain is bound to
  // time out; 20 ms keeps that wait short.
  ShutdownTimeouts quick;
  quick.commandDrainMs = 20;
  setShutdownTimeouts(quick);
  backendShutdown();
  // Gate and timeouts outlive this test, so the entry is given back and the default timeouts are
  // restored.
  gateLeave(commandGate);
  setShutdownTimeouts(ShutdownTimeouts{});
  AcctRegistry::setLoader(nullptr);
  EXPECT_EQ(sawRecord.load(), 1) << "the background queue ran after the account records were freed";
  const std::string log = platform::os::gbkToUtf8(diagnostics.joined());
  // The capture holds two shut-downs. Searching from the last BEGIN keeps the first one, whose
  // gate did drain, out of the checks.
  const std::size_t second = log.rfind("[SHUTSTAGE] backendShutdown BEGIN");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(log.find("command gate closed and drained", second), std::string::npos) << log.substr(second);
  EXPECT_NE(log.find("command gate closed, 1 command(s) still in flight", second), std::string::npos);
}

}  // namespace
