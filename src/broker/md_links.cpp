#include "broker/md_links.h"
#include "broker/abandoned_objects.h"
#include "core/trace_print_utf8.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "shared/runtime/backend_flags.h"
#include "broker/account_contract_tables.h"
#include "broker/instrument_tables.h"
#include "broker/interface_libraries.h"
#include "broker/md_diag.h"
#include "broker/md_dispatcher.h"
#include "broker/qk_ctp_md_api.h"
#include "broker/trader_session.h"
#include "core/backend_total_log.h"
#include "core/code_page.h"
#include "core/file_system.h"



namespace {

constexpr int kKinds = 8;

std::mutex g_setupMutex;
std::mutex g_linkMutex;  // guards the link table and the account names
std::array<std::shared_ptr<QKMdApi>, kKinds> g_links;
std::array<std::string, kKinds> g_linkAccount;

std::mutex g_hookMutex;
std::array<MdAdapterFactory, kKinds> g_factories;
MdAccountStateHook g_stateHook;
std::function<void()> g_preStop;
std::atomic<int> g_loginWaitMs{10000};

const char* orEmptyMark(const char* s) { return (s && *s) ? s : "(空)"; }

// Releases and destroys an adapter when its last owner lets go; abandons it during shut-down.
std::shared_ptr<QKMdApi> own(QKMdApi* adapter) {
  return std::shared_ptr<QKMdApi>(adapter, [](QKMdApi* a) {
    a->Release();
    if (!g_backend_shutting_down.load(std::memory_order_acquire)) {
      delete a;
      return;
    }
    keepAbandoned(a);
  });
}

MdLinkFunction makeOnFirst(const std::shared_ptr<QKMdApi>& link, int kind) {
  return [link, kind](const char* code) {
    if (!code || !*code) return;
    // Routine: the diagnostic log's.
    TracePrintUtf8("[MD-SUB] ex=%d 向 SDK 订阅 %s\n", kind, code);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", code);
    char* ids[] = {buf};
    link->SubscribeMarketData(ids, 1);
  };
}

MdLinkFunction makeOnLast(const std::shared_ptr<QKMdApi>& link, int kind) {
  return [link, kind](const char* code) {
    if (!code || !*code) return;
    TracePrintUtf8("[MD-UNSUB] ex=%d 向 SDK 退订 %s (末次引用归零)\n", kind, code);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", code);
    char* ids[] = {buf};
    link->UnSubscribeMarketData(ids, 1);
  };
}

void installMessageCallback(QKMdApi& api, int kind) {
  api.setMessageCallback([kind](bool ok, const char* text) {
    if (ok) return;
    char line[320];
    std::snprintf(line, sizeof line, "[行情登录被拒] exchange_type=%d 柜台返回: %s", kind,
                  text ? acpToUtf8(text) : "(无信息)");
    writeBackendTotalLog("-", 0, 0, 0, total_log_level::Error, line);
    std::string withBreak = std::string(line) + "\n";
    mdDebugOutput(withBreak.c_str());
  });
}

}  // namespace

void registerMdAdapterFactory(int kind, MdAdapterFactory factory) {
  if (kind < 0 || kind >= kKinds) return;
  std::lock_guard<std::mutex> lock(g_hookMutex);
  g_factories[kind] = std::move(factory);
}

void setMdAccountStateHook(MdAccountStateHook hook) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  g_stateHook = std::move(hook);
}

void setMdLinksStopPreStep(std::function<void()> step) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  g_preStop = std::move(step);
}

void setMdLoginWaitMsForTest(int milliseconds) { g_loginWaitMs.store(milliseconds > 0 ? milliseconds : 10000); }

std::mutex& mdSetupMutex() { return g_setupMutex; }

bool hasMarketDataLink(int kind) { return marketDataLink(kind) != nullptr; }

std::shared_ptr<QKMdApi> marketDataLink(int kind) {
  if (kind < 0 || kind >= kKinds) return nullptr;
  std::lock_guard<std::mutex> lock(g_linkMutex);
  return g_links[kind];
}

std::string marketDataAccountName(int kind) {
  if (kind < 0 || kind >= kKinds) return {};
  std::lock_guard<std::mutex> lock(g_linkMutex);
  return g_linkAccount[kind];
}

void reportMdInitFailure(int kind, const MdLoginRecord& r, const char* reason) {
  char line[1200];
  std::snprintf(line, sizeof line, "[行情初始化失败] exchange_type=%d 原因=%s front=%s dll=%s broker=%s user=%s", kind,
                reason ? reason : "?", r.md_front, orEmptyMark(r.md_dll), r.broker_id, r.investor_id);
  line[511] = '\0';  // the report is one 512-byte line
  writeBackendTotalLog("-", 0, 0, 0, total_log_level::Error, line);
  std::string withBreak = std::string(line) + "\n";
  mdDebugOutput(withBreak.c_str());
}

std::shared_ptr<QKMdApi> build_and_login(int kind, const MdLoginRecord& record) {
  mdDebugPrintf("[MD] build_and_login type=%d front=%s broker=%s user=%s dll=%s\n", kind, record.md_front,
                record.broker_id, record.investor_id, record.md_dll);
  auto fail = [&](const char* reason) {
    reportMdInitFailure(kind, record, reason);
    return std::shared_ptr<QKMdApi>();
  };
  if (kind < 0 || kind >= kKinds) return fail("exchange_type 越界");
  // The ids name the flow folder: checked as the trader's are, before anything is built.
  if (!isSafeFlowId(record.broker_id) || !isSafeFlowId(record.investor_id))
    return fail("Init(flow) 失败 (broker_id/investor_id 只能含字母、数字、'_'、'-'、'.')");

  char front[128] = {};
  if (kind <= 3) {
    if (!parseFrontAddress(record.md_front, front, sizeof front))
      return fail("行情前置地址格式错误, 应为 tcp://IP:端口 (请在账户编辑里修改)");
  } else {
    std::snprintf(front, sizeof front, "%s", record.md_front);
  }

  MdAdapterFactory factory;
  {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    factory = g_factories[kind];
  }
  bool builtIn = kind == 0 || kind == 2;
  if (!builtIn && !factory) return fail("QKCreateMdApi 返回空(该 exchange_type 无行情适配器实现)");

  void* createFn = nullptr;
  bool libraryOk = true;
  if (record.md_dll[0]) {
    // Only the kind's own library under the program root is ever loaded, whatever path the account
    // row or a client named.
    const char* relative = mdInterfacePath(kind);
    const std::string library = (relative && *relative) ? resolveInterfaceLibrary(relative) : std::string();
    const char* symbol = mdFactorySymbol(kind);
    std::string error;
    createFn = (symbol && !library.empty()) ? loadInterfaceEntryPoint(library, symbol, &error) : nullptr;
    if (!createFn) {
      mdDebugPrintf("[MD] init_exchange_md FAIL: LoadCtpMdSdkFn null dll=%s type=%d\n", record.md_dll, kind);
      return fail("行情 SDK DLL 加载失败(路径不存在/位数不符/依赖缺失)");
    }
    mdDebugPrintf("[MD] SetSdkCreateFn OK type=%d\n", kind);
  } else if (kind != 4) {
    mdDebugOutput("[MD] WARN: md_interface_dll is empty, Init() will fail\n");
    reportMdInitFailure(kind, record, "警告: md_interface 未配置(账户表 md_interface 为空), Init 必失败");
    libraryOk = false;
  }
  (void)libraryOk;

  QKMdApi* raw = nullptr;
  if (builtIn) {
    auto* ctp = new QKCtpMdApi();
    ctp->setSdkCreateFn(reinterpret_cast<CreateFtdcMdApiFn>(createFn));
    ctp->setExchangeType(kind);
    raw = ctp;
  } else {
    raw = factory(kind, createFn);
    if (!raw) return fail("QKCreateMdApi 返回空(该 exchange_type 无行情适配器实现)");
  }
  std::shared_ptr<QKMdApi> api = own(raw);

  makeDirectories("data/ctpflow");
  char flow[256];
  std::snprintf(flow, sizeof flow, "data/ctpflow/%s_%s_md", record.broker_id, record.investor_id);
  if (!api->Init(flow)) return fail("md->Init 失败(flow 目录不可写 / SDK 初始化被拒)");
  mdDebugOutput("[MD] md->Init OK\n");

  installMessageCallback(*api, kind);
  api->Login(record.broker_id, record.investor_id, record.password);
  api->RegisterFront(front);
  mdDebugOutput("[MD] RegisterFront OK, waiting login...\n");
  if (!api->WaitForLogin(g_loginWaitMs.load())) return fail("行情登录等待超时(10s) —— 前置地址不通或账号被拒");
  mdDebugOutput("[MD] WaitForLogin OK\n");
  return api;
}

bool init_exchange_md(int kind, const MdLoginRecord& record) {
  if (kind < 0 || kind >= kKinds) return false;
  if (hasMarketDataLink(kind)) {
    mdDebugOutput("[MD] init_exchange_md SKIP: already inited\n");
    return true;
  }
  std::shared_ptr<QKMdApi> api = build_and_login(kind, record);
  if (!api) return false;
  bool bound = mdDispatcher(kind).try_bind_primary(api.get(), makeOnFirst(api, kind), makeOnLast(api, kind));
  mdDebugPrintf("[MD] try_bind_primary type=%d result=%d\n", kind, bound ? 1 : 0);
  if (!bound) {
    // A link whose ticks would all be dropped is no link: report it and keep nothing.
    reportMdInitFailure(kind, record,
                        "抢占 dispatcher primary 失败(该 exchange 已有主) —— 本链路的行情将被写闸全部丢弃, "
                        "请检查是否有残留未 unbind 的旧 MD");
    return false;
  }
  std::shared_ptr<QKMdApi> previous;
  {
    std::lock_guard<std::mutex> lock(g_linkMutex);
    previous = std::move(g_links[kind]);
    g_links[kind] = api;
    g_linkAccount[kind] = std::string(record.investor_id).substr(0, 63);
  }
  return true;
}

bool switchMarketDataSource(int kind, const MdLoginRecord& record, std::string& reason) {
  reason.clear();
  if (kind < 0 || kind >= kKinds) {
    reason = "exchange_type 越界";
    return false;
  }
  std::shared_ptr<QKMdApi> old = marketDataLink(kind);
  if (!old) {
    reason = "该交易所当前没有行情链路, 无法切换(请先登录一个该类型账户)";
    return false;
  }
  logShutStage("-", "[MD-SWITCH] 开始切换 ex=%d 目标 broker=%s user=%s front=%s", kind, record.broker_id,
               record.investor_id, record.md_front);
  std::shared_ptr<QKMdApi> fresh = build_and_login(kind, record);
  if (!fresh) {
    reason = "新行情链路建立/登录失败, 已保持原链路不变";
    logShutStage("-", "[MD-SWITCH] [X] ex=%d %s", kind, reason.c_str());
    return false;
  }
  if (!mdDispatcher(kind).try_replace_primary(old.get(), fresh.get(), makeOnFirst(fresh, kind),
                                              makeOnLast(fresh, kind))) {
    reason = "换主失败: 当前主已被他人变更, 本次切换放弃(未影响原链路)";
    logShutStage("-", "[MD-SWITCH] [X] ex=%d %s", kind, reason.c_str());
    return false;  // fresh is released and destroyed with its last reference
  }
  {
    std::lock_guard<std::mutex> lock(g_linkMutex);
    g_links[kind] = fresh;
    g_linkAccount[kind] = std::string(record.investor_id).substr(0, 63);
  }
  // The old adapter stops producing now; the dispatcher's old functions keep it alive until it has
  // applied the switch, and the last of them destroys it.
  old->Release();
  logShutStage("-", "[MD-SWITCH] [OK] ex=%d 切换完成, 订阅集已由 dispatcher replay 到新链路", kind);
  MdAccountStateHook hook;
  {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    hook = g_stateHook;
  }
  if (hook) hook(record.investor_id, kind, 3);
  return true;
}

void stopAllMarketDataLinks() {
  std::function<void()> pre;
  {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    pre = g_preStop;
  }
  if (pre) pre();
  for (int kind = 0; kind < kKinds; ++kind) {
    std::shared_ptr<QKMdApi> link;
    {
      std::lock_guard<std::mutex> lock(g_linkMutex);
      link = std::move(g_links[kind]);
      g_links[kind].reset();
    }
    if (!link) continue;
    MdDispatcher& d = mdDispatcher(kind);
    if (d.clear_primary(link.get())) {
      MdControlCommand clear;
      clear.type = MdControlType::ClearLink;
      d.post(clear);
      d.wake();
    }
    link->Release();
  }
  resetInstrumentTables();
  freeAccountContractTables();
}
