#include "backend/backend_bootstrap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "backend/backend_config.h"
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

namespace {

TEST(NodeOptionsText, FormatsTheElevenOptionsWithTheDefaultPrefix) {
  NodeOption o;
  EXPECT_EQ(formatNodeTradeOptions(nullptr, o),
            "[NodeOption] 止损=50 平仓后关闭=1 单笔上限=20 撤单等待=1000ms 重发=10 回滚=1 收盘前禁开=0 跟单T2=300ms "
            "跟单重试=5 跟单偏离弃=0tick 浮盈收盘价=0");
  EXPECT_EQ(formatNodeTradeOptions("", o).rfind("[NodeOption] ", 0), 0u);
}

TEST(ConfigJsonHosts, EmptyValuesLeaveTheHostsAlone) {
  TestDir dir;
  setWebServiceHosts({"api0", "auth0", "data0"});
  dir.write("conf/config.json", R"({"API_HOST_URL": "", "AUTH_HOST_URL": "https://a.example", /* note */ "DATA_HOST_URL": 5})");
  applyConfigJsonHosts(dir.str());
  const WebServiceHosts h = webServiceHosts();
  EXPECT_EQ(h.api, "api0");
  EXPECT_EQ(h.auth, "https://a.example");
  EXPECT_EQ(h.data, "data0");
  dir.write("conf/config.json", "{ broken");
  applyConfigJsonHosts(dir.str());
  EXPECT_EQ(webServiceHosts().auth, "https://a.example");
}

// Boots the whole back end in a private working root and takes it down again.
TEST(BackendBootstrap, BootsInOrderAndShutsDownInStagesLeavingNoThread) {
  static bool ranInThisProcess = false;
  if (ranInThisProcess) GTEST_SKIP() << "the back end boots once per process";
  ranInThisProcess = true;
  TestDir root;
  WorkingDirectory cwd(root.path());
  resetBackendConfigForTest();
  setenv("KESTRUNE_DB_PASSPHRASE", "bootstrap-test-passphrase", 1);
  traceFileEnabled = false;  // as the start-up body does: no trace file
  std::filesystem::create_directories("db");
  const int threadsBefore = processThreadCount();

  bootstrap((root.path() / "db" / "tamsilk.db").string());

  EXPECT_TRUE(backendBooted());
  EXPECT_TRUE(backendWatchdogRunning());
  ASSERT_NE(backendQueryDB(), nullptr);
  EXPECT_EQ(backendRootDir(), root.str());
  EXPECT_EQ(klineDiskCacheBasePath(), root.str() + "/data/kline");
  EXPECT_TRUE(std::filesystem::is_directory("data/kline"));
  EXPECT_TRUE(std::filesystem::exists("logs/multileg.log"));
  EXPECT_TRUE(std::filesystem::exists("db/tamsilk.db"));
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

  const std::string log = root.read("logs/multileg.log");
  const char* stages[] = {"==== multileg 总日志启动 ====",
                          "[NodeOption][1/5 装载]",
                          "[SHUTSTAGE] backendShutdown BEGIN",
                          "[SHUTSTAGE] md dispatchers stopped",
                          "[SHUTSTAGE] command gate closed and drained",
                          "[SHUTSTAGE] watchdog stopped",
                          "[SHUTSTAGE] destroyAllAccountWorkers END",
                          "[SHUTSTAGE] md switch threads joined",
                          "[SHUTSTAGE] paper settlement timer stopped",
                          "[SHUTSTAGE] engine db writer drained",
                          "[SHUTSTAGE] account cache freed count=0",
                          "[SHUTSTAGE] backend_query stopped",
                          "[SHUTSTAGE] IDManager stopped",
                          "[SHUTSTAGE] engine db writer stopped",
                          "[SHUTSTAGE] md links released",
                          "[SHUTSTAGE] paper store closed",
                          "[SHUTSTAGE] backendShutdown END",
                          "==== multileg 总日志关闭 ===="};
  std::size_t at = 0;
  for (const char* s : stages) {
    const std::size_t p = log.find(s, at);
    EXPECT_NE(p, std::string::npos) << "missing or out of order: " << s << "\n" << log;
    if (p != std::string::npos) at = p;
  }
  const int threadsAfter = processThreadCount();
  if (threadsBefore > 0) {
    EXPECT_LE(threadsAfter, threadsBefore);
  }
}

}  // namespace
