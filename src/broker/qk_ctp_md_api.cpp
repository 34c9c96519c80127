#include "broker/qk_ctp_md_api.h"
#include "core/trace_print_utf8.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>

#include "shared/runtime/backend_flags.h"
#include "broker/abandoned_objects.h"
#include "broker/md_dispatcher.h"
#include "broker/tick_map.h"
#include "core/backend_total_log.h"
#include "core/code_page.h"
#include "broker/md_diag.h"
#include "platform/os/thread.h"

std::atomic<uint64_t> g_mdTicksWithoutInstrument{0};

namespace {

constexpr int64_t kClosingBit = std::numeric_limits<int64_t>::min();

template <std::size_t N>
void copyText(char (&dst)[N], const std::string& src) noexcept {
  std::size_t n = src.size() < N - 1 ? src.size() : N - 1;
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

// Copies at most limit characters of a terminated field into dst (limit + 1 bytes).
void copyField(char* dst, const char* src, std::size_t srcSize, std::size_t limit) noexcept {
  std::size_t n = 0;
  while (n < limit && n < srcSize && src[n]) {
    dst[n] = src[n];
    ++n;
  }
  dst[n] = '\0';
}

}  // namespace

// Admits an SDK callback unless the adapter is closing; leaves on destruction.
class QKCtpMdApi::CallbackScope {
 public:
  explicit CallbackScope(QKCtpMdApi& api) noexcept : api_(api), admitted_(api.enterCallback()) {}
  ~CallbackScope() {
    if (admitted_) api_.leaveCallback();
  }
  explicit operator bool() const noexcept { return admitted_; }

 private:
  QKCtpMdApi& api_;
  bool admitted_;
};

bool QKCtpMdApi::enterCallback() noexcept {
  int64_t v = guard_.load(std::memory_order_acquire);
  while (v >= 0) {
    if (guard_.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel, std::memory_order_acquire)) return true;
  }
  return false;
}

void QKCtpMdApi::leaveCallback() noexcept { guard_.fetch_sub(1, std::memory_order_acq_rel); }

QKCtpMdApi::~QKCtpMdApi() {
  Release();
  {
    std::lock_guard<std::mutex> lock(subMutex_);
    subscribed_.clear();
  }
  {
    std::lock_guard<std::mutex> lock(credentialMutex_);
    std::fill(password_.begin(), password_.end(), '\0');
    password_.clear();
    brokerId_.clear();
    investorId_.clear();
  }
  setMessageCallback(nullptr);
}

bool QKCtpMdApi::Init(const char* flowPath) {
  if (sdk_.load() || !createFn_) return false;
  return adoptSdk(createFn_(flowPath ? flowPath : "", false, false));
}

bool QKCtpMdApi::adoptSdk(CThostFtdcMdApi* api) {
  if (!api || sdk_.load()) return false;
  int64_t closingOnly = kClosingBit;
  guard_.compare_exchange_strong(closingOnly, 0);
  sdk_.store(api, std::memory_order_release);
  api->RegisterSpi(this);
  return true;
}

void QKCtpMdApi::Release() {
  if (released_.exchange(1)) return;
  CThostFtdcMdApi* api = sdk_.load(std::memory_order_acquire);
  if (!api) return;
  guard_.fetch_or(kClosingBit, std::memory_order_acq_rel);
  api->RegisterSpi(nullptr);
  // Callbacks and requests (subscriptions of the dispatcher thread included) leave before the API goes.
  while ((guard_.load(std::memory_order_acquire) & ~kClosingBit) != 0) platform::os::yieldThread();
  // During back-end shut-down the SDK instance is abandoned: its own threads may still be in use. It
  // stays reachable, as the trader adapters' do, for the leak check of the ended process.
  if (!g_backend_shutting_down.load(std::memory_order_acquire)) api->Release();
  else keepAbandoned(api);
  sdk_.store(nullptr, std::memory_order_release);
}

void QKCtpMdApi::RegisterFront(const char* frontAddress) {
  const CallbackScope inside(*this);  // Release waits until the request has left the API
  CThostFtdcMdApi* api = inside ? sdk_.load(std::memory_order_acquire) : nullptr;
  if (!api) return;
  std::string front = frontAddress ? frontAddress : "";
  api->RegisterFront(front.data());
  api->Init();
}

int QKCtpMdApi::sendLogin() {
  const CallbackScope inside(*this);  // Release waits until the request has left the API
  CThostFtdcMdApi* api = inside ? sdk_.load(std::memory_order_acquire) : nullptr;
  if (!api) return -1;
  CThostFtdcReqUserLoginField req;
  std::memset(&req, 0, sizeof req);
  {
    std::lock_guard<std::mutex> lock(credentialMutex_);
    copyField(req.BrokerID, brokerId_.c_str(), brokerId_.size() + 1, 10);
    copyField(req.UserID, investorId_.c_str(), investorId_.size() + 1, 15);
    copyField(req.Password, password_.c_str(), password_.size() + 1, 40);
  }
  int rc = api->ReqUserLogin(&req, nextRequestId_.fetch_add(1));
  std::memset(req.Password, 0, sizeof req.Password);
  return rc;
}

int32_t QKCtpMdApi::Login(const char* brokerId, const char* investorId, const char* password) {
  {
    std::lock_guard<std::mutex> lock(credentialMutex_);
    brokerId_ = brokerId ? brokerId : "";
    investorId_ = investorId ? investorId : "";
    password_ = password ? password : "";
  }
  loginWanted_.store(1, std::memory_order_release);
  if (!connected_.load(std::memory_order_acquire)) return 0;  // goes out from OnFrontConnected
  return sendLogin();
}

int32_t QKCtpMdApi::SubscribeMarketData(char* ids[], int count) {
  const CallbackScope inside(*this);  // Release waits until the request has left the API
  CThostFtdcMdApi* api = inside ? sdk_.load(std::memory_order_acquire) : nullptr;
  if (!api || count <= 0 || !ids) return -1;
  std::vector<char*> send;
  {
    std::lock_guard<std::mutex> lock(subMutex_);
    for (int i = 0; i < count; ++i) {
      if (!ids[i]) continue;
      send.push_back(ids[i]);
      bool known = false;
      for (const auto& s : subscribed_)
        if (s == ids[i]) known = true;
      if (!known) subscribed_.emplace_back(ids[i]);
    }
  }
  return api->SubscribeMarketData(send.data(), static_cast<int>(send.size()));
}

int32_t QKCtpMdApi::UnSubscribeMarketData(char* ids[], int count) {
  const CallbackScope inside(*this);  // Release waits until the request has left the API
  CThostFtdcMdApi* api = inside ? sdk_.load(std::memory_order_acquire) : nullptr;
  if (!api || count <= 0 || !ids) return -1;
  std::vector<char*> send;
  {
    std::lock_guard<std::mutex> lock(subMutex_);
    for (int i = 0; i < count; ++i) {
      if (!ids[i]) continue;
      send.push_back(ids[i]);
      std::erase(subscribed_, std::string(ids[i]));
    }
  }
  return api->UnSubscribeMarketData(send.data(), static_cast<int>(send.size()));
}

bool QKCtpMdApi::WaitForLogin(int timeoutMs) {
  std::unique_lock<std::mutex> lock(loginMutex_);
  auto now = std::chrono::steady_clock::now();
  auto deadline = timeoutMs <= 0 ? now : now + std::chrono::milliseconds(timeoutMs);
  loginCv_.wait_until(lock, deadline, [this] { return loggedIn_.load(std::memory_order_acquire) != 0; });
  return loggedIn_.load(std::memory_order_acquire) != 0;
}

void QKCtpMdApi::SetCallbackThread(int cpu, int priority) {
  cpu_.store(cpu);
  priority_.store(priority);
}

std::vector<std::string> QKCtpMdApi::subscribedList() const {
  std::lock_guard<std::mutex> lock(subMutex_);
  return subscribed_;
}

void QKCtpMdApi::tuneCallbackThread() {
  if (tuned_.exchange(1)) return;
  int cpu = cpu_.load();
  int priority = priority_.load();
  if (cpu >= 0) platform::os::setCurrentThreadAffinity(cpu);
  if (priority > 0)
    platform::os::setCurrentThreadPriority(priority < 50 ? platform::os::ThreadPriority::AboveNormal
                                                         : platform::os::ThreadPriority::Highest);
}

void QKCtpMdApi::resubscribe(std::vector<std::string> codes) {
  const CallbackScope inside(*this);  // Release waits until the request has left the API
  CThostFtdcMdApi* api = inside ? sdk_.load(std::memory_order_acquire) : nullptr;
  if (codes.empty() || !api) return;
  std::vector<char*> ids;
  ids.reserve(codes.size());
  for (auto& s : codes) ids.push_back(s.data());
  api->SubscribeMarketData(ids.data(), static_cast<int>(ids.size()));
}

void QKCtpMdApi::OnFrontConnected() {
  CallbackScope scope(*this);
  if (!scope) return;
  connected_.store(1, std::memory_order_release);
  tuneCallbackThread();
  bool haveBroker;
  {
    std::lock_guard<std::mutex> lock(credentialMutex_);
    haveBroker = !brokerId_.empty();
  }
  if (loginWanted_.load(std::memory_order_acquire) && haveBroker && sdk_.load(std::memory_order_acquire)) sendLogin();
}

void QKCtpMdApi::OnFrontDisconnected(int) {
  CallbackScope scope(*this);
  if (!scope) return;
  connected_.store(0, std::memory_order_release);
  loggedIn_.store(0, std::memory_order_release);
  if (kind_ >= 0 && kind_ < kMdExchangeKinds) mdLinkDown[kind_].store(1, std::memory_order_release);
}

void QKCtpMdApi::OnHeartBeatWarning(int) {}

void QKCtpMdApi::OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField* info, int, bool) {
  CallbackScope scope(*this);
  if (!scope) return;
  if (info && info->ErrorID != 0) {
    char text[128];
    std::snprintf(text, sizeof text, "Md login failed: [%d] %s", info->ErrorID, info->ErrorMsg);
    notifyMessage(false, text);
    return;
  }
  // The codes asked before this login are asked again after it; a code asked once the login is
  // known went out on its own and is not sent twice.
  std::vector<std::string> before;
  {
    std::lock_guard<std::mutex> lock(subMutex_);
    before = subscribed_;
    loggedIn_.store(1, std::memory_order_release);
  }
  if (kind_ >= 0 && kind_ < kMdExchangeKinds) mdLinkDown[kind_].store(0, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(loginMutex_);
    loginCv_.notify_all();
  }
  notifyMessage(true, "Md login success");
  resubscribe(std::move(before));
}

void QKCtpMdApi::OnRspUserLogout(CThostFtdcUserLogoutField*, CThostFtdcRspInfoField*, int, bool) {
  CallbackScope scope(*this);
  if (!scope) return;
  loggedIn_.store(0, std::memory_order_release);
}

void QKCtpMdApi::OnRspError(CThostFtdcRspInfoField* info, int requestId, bool) {
  CallbackScope scope(*this);
  if (!scope || !info) return;
  char text[160];
  std::snprintf(text, sizeof text, "Md OnRspError req=%d [%d] %s", requestId, info->ErrorID, info->ErrorMsg);
  notifyMessage(false, text);
}

void QKCtpMdApi::reportSubFailure(bool subscribe, CThostFtdcSpecificInstrumentField* instrument,
                                  CThostFtdcRspInfoField* info) {
  // Both texts arrive in the system code page; the line is written in UTF-8.
  char rawId[sizeof instrument->InstrumentID];
  char rawMsg[sizeof info->ErrorMsg];
  copyField(rawId, instrument ? instrument->InstrumentID : "", sizeof rawId, sizeof rawId - 1);
  copyField(rawMsg, info->ErrorMsg, sizeof rawMsg, sizeof rawMsg - 1);
  std::string id = rawId[0] ? acpToUtf8(rawId) : "(未知)";
  std::string msg = acpToUtf8(rawMsg);
  char line[256];
  if (subscribe)
    std::snprintf(line, sizeof line, "[MD-SUB-FAIL] ex=%d 合约 %s 订阅被拒 ErrorID=%d ErrorMsg=%s", kind_, id.c_str(),
                  info->ErrorID, msg.c_str());
  else
    std::snprintf(line, sizeof line, "[MD-UNSUB-FAIL] ex=%d 合约 %s 退订被拒 ErrorID=%d ErrorMsg=%s (行情可能仍在推送)",
                  kind_, id.c_str(), info->ErrorID, msg.c_str());
  TracePrintUtf8("%s\n", line);
  writeBackendTotalLog("-", 0, 0, 0, 3, line);
}

void QKCtpMdApi::OnRspSubMarketData(CThostFtdcSpecificInstrumentField* instrument, CThostFtdcRspInfoField* info, int,
                                    bool) {
  CallbackScope scope(*this);
  if (!scope || !info || info->ErrorID == 0) return;
  reportSubFailure(true, instrument, info);
}

void QKCtpMdApi::OnRspUnSubMarketData(CThostFtdcSpecificInstrumentField* instrument, CThostFtdcRspInfoField* info,
                                      int, bool) {
  CallbackScope scope(*this);
  if (!scope || !info || info->ErrorID == 0) return;
  reportSubFailure(false, instrument, info);
}

void QKCtpMdApi::convertTick(const CThostFtdcDepthMarketDataField& d, QKTick& t) const noexcept {
  std::memset(t.instrumentId, 0, sizeof t.instrumentId);
  std::memset(t.exchangeId, 0, sizeof t.exchangeId);
  int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  t.receiveTimeNs = ns / 100 * 100;
  t.receiveTimeSec = static_cast<int64_t>(static_cast<int32_t>(t.receiveTimeNs / 1000000000));
  t.lastPrice = d.LastPrice;
  t.bidPrice1 = d.BidPrice1;
  t.askPrice1 = d.AskPrice1;
  t.bidVolume1 = d.BidVolume1;
  t.askVolume1 = d.AskVolume1;
  t.upperLimitPrice = d.UpperLimitPrice;
  t.lowerLimitPrice = d.LowerLimitPrice;
  t.volume = d.Volume;
  t.bidPrice[0] = d.BidPrice2;
  t.bidPrice[1] = d.BidPrice3;
  t.bidPrice[2] = d.BidPrice4;
  t.bidPrice[3] = d.BidPrice5;
  t.askPrice[0] = d.AskPrice2;
  t.askPrice[1] = d.AskPrice3;
  t.askPrice[2] = d.AskPrice4;
  t.askPrice[3] = d.AskPrice5;
  t.bidVolume[0] = d.BidVolume2;
  t.bidVolume[1] = d.BidVolume3;
  t.bidVolume[2] = d.BidVolume4;
  t.bidVolume[3] = d.BidVolume5;
  t.askVolume[0] = d.AskVolume2;
  t.askVolume[1] = d.AskVolume3;
  t.askVolume[2] = d.AskVolume4;
  t.askVolume[3] = d.AskVolume5;
  copyField(t.instrumentId, d.InstrumentID, sizeof d.InstrumentID, sizeof t.instrumentId - 1);
  t.openInterest = static_cast<int32_t>(d.OpenInterest);
  t.turnover = d.Turnover;
  t.preClosePrice = d.PreClosePrice;
  if (d.UpdateTime[0] != '\0') {
    const char* u = d.UpdateTime;
    t.updateTime = (u[0] - '0') * 100000 + (u[1] - '0') * 10000 + (u[3] - '0') * 1000 + (u[4] - '0') * 100 +
                   (u[6] - '0') * 10 + (u[7] - '0');
  } else {
    t.updateTime = 0;
  }
  copyField(t.exchangeId, d.ExchangeID, sizeof d.ExchangeID, sizeof t.exchangeId - 1);
  t.exchangeType = static_cast<uint8_t>(kind_);
}

bool QKCtpMdApi::acceptsTick(const CThostFtdcDepthMarketDataField& d) const noexcept {
  return d.LastPrice != 0.0 && d.AskPrice1 != 0.0 && d.BidPrice1 != 0.0;
}

void QKCtpMdApi::countTickWithoutInstrument() noexcept {
  g_mdTicksWithoutInstrument.fetch_add(1, std::memory_order_relaxed);
}

void QKCtpMdApi::OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* data) {
  CallbackScope scope(*this);
  if (!scope || !data) return;
  if (!acceptsTick(*data)) return;
  if (kind_ < 0 || kind_ >= kMdDispatcherCount) return;
  MdDispatcher& hub = mdDispatcher(kind_);
  if (!hub.isPrimary(this)) {
    uint64_t n = notPrimaryDrops_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (n == 1 || n == 100 || n % 10000 == 0)
      TracePrintUtf8(
          "[MD-NOT-PRIMARY] %s(ex=%d) 非 primary, 已丢弃 %llu 笔行情 —— 正常只应出现在换主的短暂窗口; "
          "若持续增长说明**绑主出了问题, 行情实际是断的**\n",
          adapterName(), kind_, static_cast<unsigned long long>(n));
    return;
  }
  QKTick* slot = hub.producerSlot();
  convertTick(*data, *slot);
  if (slot->instrumentId[0] == '\0') {
    countTickWithoutInstrument();
    return;
  }
  backendTickMaps[kind_].publish(*slot);
  hub.producerCommit(slot);
}
