/*
 * Sets up a trader adapter in one blocking call: the account's exchange kind selects the adapter
 * class and the API factory, then the API is created, connected, authenticated, logged in and its
 * settlement confirmed, with a timed wait for each answer. Errors reported on the API thread are
 * collected in a shared CapturedError and appended to the failure text. Once the adapter exists,
 * each failure leaves through one lambda that releases it; success returns it with the temporary
 * callbacks cleared. Timings and the paper factory are copied from mutex-guarded settings, so a
 * change made later does not reach a set-up that has already copied them.
 */
#include "broker/trader_session.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "broker/abandoned_objects.h"
#include "shared/runtime/backend_flags.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"
#include "broker/interface_libraries.h"
#include "broker/qk_sopt_trader_api.h"
#include "core/code_page.h"
#include "core/file_system.h"
#include "platform/os/debug_output.h"

namespace {

std::mutex settingsMutex;
TraderSessionTimings sessionTimings;  // guarded by settingsMutex
PaperTraderSetup paperSetup;          // guarded by settingsMutex

void debugLine(const std::string& utf8) { platform::os::debugOutput(utf8ToAcp(utf8.c_str())); }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Plain ASCII ranges, independent of the locale, so bytes of multi-byte text are never accepted.
bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The broker's words captured during the set-up: written on the API thread, read on the login
// thread after a wait.
struct CapturedError {
  std::mutex mutex;
  std::string text;  // guarded by mutex
  void set(std::string value) {
    std::lock_guard<std::mutex> lock(mutex);
    text = std::move(value);
  }
  std::string get() {
    std::lock_guard<std::mutex> lock(mutex);
    return text;
  }
};

void sleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

}  // namespace

void setAccountInterfacePaths(CTPAccount& account) {
  copyFixedText(account.trade_interface, traderInterfacePath(account.exchange_type));
  copyFixedText(account.md_interface, mdInterfacePath(account.exchange_type));
}

bool parseFrontAddress(const char* text, char* out, std::size_t outSize) {
  if (text == nullptr || out == nullptr) return false;
  if (outSize > 0) out[0] = '\0';
  const char* begin = text;
  const char* end = text + std::strlen(text);
  while (begin < end && isSpace(*begin)) ++begin;
  while (end > begin && isSpace(end[-1])) --end;
  if (begin == end) return false;
  // The first colon either ends a scheme, when "//" follows, or belongs to the host and port part.
  const char* colon = static_cast<const char*>(std::memchr(begin, ':', static_cast<std::size_t>(end - begin)));
  if (colon == nullptr) return false;
  const char* host = begin;
  bool hasScheme = false;
  if (end - colon >= 3 && colon[1] == '/' && colon[2] == '/') {
    if (colon == begin) return false;
    for (const char* p = begin; p < colon; ++p)
      if (!isAlnum(*p)) return false;
    hasScheme = true;
    host = colon + 3;
  }
  const char* sep = nullptr;
  // Searching from the end makes the last colon the port separator, so a host may itself contain
  // colons. An address with a scheme but no port finds none here and is refused.
  for (const char* p = end; p > host; --p)
    if (p[-1] == ':') {
      sep = p - 1;
      break;
    }
  if (sep == nullptr || sep == host) return false;
  for (const char* p = host; p < sep; ++p)
    if (*p < '!' || *p > '~' || *p == '/') return false;
  const std::size_t portLen = static_cast<std::size_t>(end - (sep + 1));
  // Five digits at most keep the sum at 99999 or less, so it cannot overflow; the range check
  // below then refuses 0 and 65536.
  if (portLen < 1 || portLen > 5) return false;
  long port = 0;
  for (const char* p = sep + 1; p < end; ++p) {
    if (*p < '0' || *p > '9') return false;
    port = port * 10 + (*p - '0');
  }
  if (port < 1 || port > 65535) return false;
  const int len = static_cast<int>(end - begin);
  // The precision stops the copy at the trimmed end, since the source text may go on with white
  // space.
  const int written = hasScheme ? std::snprintf(out, outSize, "%.*s", len, begin)
                                : std::snprintf(out, outSize, "tcp://%.*s", len, begin);
  // snprintf returns the length it needed, so a value of outSize or more means the text was cut; a
  // cut address is cleared rather than handed on.
  if (written < 0 || static_cast<std::size_t>(written) >= outSize) {
    if (outSize > 0) out[0] = '\0';
    return false;
  }
  return true;
}

// Accepts 1 to 64 ASCII letters, digits, '_', '-' and '.', but not "." or "..". init_trader puts
// these ids into a file path, so a separator such as '/' must not get through.
bool isSafeFlowId(const char* id) noexcept {
  if (id == nullptr) return false;
  const std::size_t n = std::strlen(id);
  if (n == 0 || n > 64) return false;
  if (std::strcmp(id, ".") == 0 || std::strcmp(id, "..") == 0) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = id[i];
    if (!isAlnum(c) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

void setPaperTraderSetup(PaperTraderSetup setup) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  paperSetup = std::move(setup);
}

void setTraderSessionTimings(const TraderSessionTimings& timings) noexcept {
  std::lock_guard<std::mutex> lock(settingsMutex);
  sessionTimings = timings;
}

TraderSessionTimings traderSessionTimings() noexcept {
  std::lock_guard<std::mutex> lock(settingsMutex);
  return sessionTimings;
}

QKTraderApi* init_trader(const CTPAccount* account, const char* traderLibraryPath, std::string* errorText) {
  // errorText may be null and is written only on failure.
  auto fail = [errorText](const std::string& message) -> QKTraderApi* {
    if (errorText) *errorText = message;
    return nullptr;
  };
  if (account == nullptr) return fail("account 为空");
  const int kind = account->exchange_type;
  char address[288] = {};
  if (kind >= 0 && kind <= 3) {
    if (!parseFrontAddress(account->trade_address, address, sizeof address)) {
      const std::string message = std::string("交易前置地址格式错误: '") + account->trade_address +
                                  "', 应为 tcp://IP:端口 (请在账户编辑里修改)";
      debugLine("[init_trader-DIAG] FAIL: " + message + "\n");
      return fail(message);
    }
  } else {
    // Other kinds keep the address as entered; only kinds 0 to 3 must have a host and port.
    std::snprintf(address, sizeof address, "%s", account->trade_address);
  }

  // Shared with the callbacks, so it outlives this call if the adapter is abandoned with them
  // still running.
  auto captured = std::make_shared<CapturedError>();

  QKTraderApi* adapter = nullptr;
  // Points to the same object as `adapter`, typed so that the factory and inProcessApi can be set.
  QKCtpTraderApi* ctp = nullptr;
  switch (kind) {
    case 1: adapter = ctp = new QKOpenctpTraderApi(); break;
    case 3: adapter = ctp = new QKSoptTraderApi(); break;
    case 0: case 2: case 4: adapter = ctp = new QKCtpTraderApi(); break;
    default: return fail("QKCreateTraderApi 失败(exchange_type 不支持)");
  }

  adapter->onError = [captured](int errorId, const char* message) {
    char text[256];
    std::snprintf(text, sizeof text, "[%d] %s", errorId, message ? message : "");
    captured->set(text);
  };
  // Only a refused login is recorded, and a later text replaces an earlier one, so the failure
  // message carries the last words received.
  adapter->onLogin = [captured](const QKLoginResult& result) {
    if (result.success == 0) captured->set(result.message);
  };

  // The adapter must not be used after this; each caller returns the result at once.
  auto failInitTrader = [&](const char* message) -> QKTraderApi* {
    adapter->Release();
    adapter->onError = nullptr;
    adapter->onLogin = nullptr;
    std::string full = message;
    const std::string broker = captured->get();
    // The broker's texts are GBK; the message is UTF-8.
    if (!broker.empty()) full += std::string(" | ") + acpToUtf8(broker.c_str());
    debugLine("[init_trader-DIAG] FAIL: " + full + "\n");
    // During shut-down the adapter is abandoned: its API instance may still be running.
    if (!g_backend_shutting_down.load(std::memory_order_acquire)) delete adapter;
    else keepAbandoned(adapter);
    return fail(full);
  };

  // A copy, so dropping the pause for kind 4 leaves the shared settings alone.
  TraderSessionTimings t = traderSessionTimings();
  // The pauses keep a broker's front within its flow control; the simulated counter has none.
  if (kind == 4) t.pauseMs = 0;

  if (kind == 4) {
    PaperTraderSetup setup;
    {
      std::lock_guard<std::mutex> lock(settingsMutex);
      setup = paperSetup;
    }
    // Called on the copy after the lock is released, so a setup function that itself changes these
    // settings does not deadlock.
    if (setup) ctp->factory = setup(*account);
    ctp->inProcessApi = true;
    debugLine("[init_trader-DIAG] PAPERCTP: 进程内工厂注入(vendor 撮合)\n");
  }

  if (traderLibraryPath != nullptr && *traderLibraryPath != '\0') {
    // Kind 4 gets its factory in process, so a non-empty library path is an error for it.
    if (kind < 0 || kind > 3) return failInitTrader("加载交易 DLL 失败");
    // Whatever path the account row or the caller gave, only the kind's own library is loaded.
    const std::string path = resolveInterfaceLibrary(traderInterfacePath(kind));
    std::string loadError;
    void* entry = loadInterfaceEntryPoint(path, traderFactorySymbol(kind), &loadError);
    debugLine("[init_trader-DIAG] trader library " + path + (entry ? " loaded\n" : " failed: " + loadError + "\n"));
    if (entry == nullptr) return failInitTrader("加载交易 DLL 失败");
    ctp->factory = reinterpret_cast<TraderApiFactory>(entry);
  }

  // Checked before any directory or flow path is built from the ids.
  if (!isSafeFlowId(account->broker_id) || !isSafeFlowId(account->investor_id))
    return failInitTrader("Init(flow) 失败 (broker_id/investor_id 只能含字母、数字、'_'、'-'、'.')");
  std::string root = backendRootDir();
  if (root.empty()) root = currentDirectory();
  makeDirectories(root + "/data/ctpflow");
  char flow[256];
  // Broker b1 and investor u1 give "data/ctpflow/b1_u1_trader" under the root, so investors of one
  // broker get separate flow files.
  std::snprintf(flow, sizeof flow, "%s/data/ctpflow/%s_%s_trader", root.c_str(), account->broker_id,
                account->investor_id);
  if (!adapter->CreateApi(flow)) return failInitTrader("Init(flow) 失败");

  // The only step that hands over the password; no later call here passes it.
  adapter->SetCredentials(account->broker_id, account->investor_id, account->password);

  // The password and auth_code are left out of this line on purpose: it goes to the debug output.
  char line[640];
  std::snprintf(line, sizeof line, "[init_trader-DIAG] RegisterFront tradeAddr=%s brokerId=%s investorId=%s appId=%s\n",
                address, account->broker_id, account->investor_id, account->app_id);
  debugLine(line);

  adapter->Connect(address);
  if (!adapter->WaitConnected(t.connectMs))
    return failInitTrader("WaitConnected 超时(交易前置未连上, 检查 tradeAddress/网络)");
  sleepMs(t.pauseMs);
  // A nonzero result means the request was not sent; the broker's answer is judged by the wait
  // that follows.
  if (adapter->Authenticate(account->broker_id, account->investor_id, account->app_id, account->auth_code) != 0)
    return failInitTrader("ReqAuthenticate 发送失败");
  if (!adapter->WaitAuthenticated(t.authenticateMs)) return failInitTrader("认证失败/超时");
  // No login request is made here; this only waits for the login's outcome.
  if (!adapter->WaitLoggedIn(t.loginMs)) return failInitTrader("登录超时(10s 内无 OnRspUserLogin 回调)");
  sleepMs(t.pauseMs);
  if (adapter->ConfirmSettlement() != 0) return failInitTrader("ReqSettlementInfoConfirm 发送失败");
  if (!adapter->WaitSettlementConfirmed(t.settlementMs))
    return failInitTrader("结算确认超时(30s 仍无 OnRspSettlementInfoConfirm 回调)");

  adapter->installCallbacks([](QKTraderApi& a) {  // the API runs: cleared while nothing is delivered
    a.onError = nullptr;
    a.onLogin = nullptr;
  });
  // Ownership passes to the caller, who installs callbacks of its own.
  return adapter;
}
