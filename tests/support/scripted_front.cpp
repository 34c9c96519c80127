/*
 * Plays the server side of the CTP trader and market-data APIs, in the futures and stock-option
 * builds, so that tests can run a client without a network. A request is first logged in the
 * shared Front with its raw bytes, may then be turned down at once by a queued send result, and is
 * otherwise answered as the Script says. Answers are not delivered in the call itself: they are
 * built from a copy of the script, queued on the instance's callback thread and handed to whatever
 * SPI is registered when they run. Tests therefore set the script before the request, and drain
 * before looking at what the client received. Front's mutex guards the script, the request log,
 * the flow paths and the list of live instances.
 */
#include "scripted_front.h"
#include "core/byte_fields.h"

#include <algorithm>

namespace scripted {

namespace {

// Only Refuse fills the error in; for any other reply the zeroed record stands, and ErrorID 0 is
// what a CTP client reads as success. A message longer than the field is cut and still ends in a
// terminator.
CThostFtdcRspInfoField rspInfo(const StageScript& stage) {
  auto info = zeroed<CThostFtdcRspInfoField>();
  if (stage.reply == Reply::Refuse) {
    info.ErrorID = stage.errorId;
    std::snprintf(info.ErrorMsg, sizeof info.ErrorMsg, "%s", stage.errorMsg.c_str());
  }
  return info;
}

// The array reference lets the compiler deduce N, so the bound is the real size of the field. A
// 9-byte field keeps at most 8 characters and the terminator; longer text is cut without an error.
template <std::size_t N>
void put(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
namespace {

// The callback threads of the live instances; those left at the process's exit are ended then.
class CallbackThreads {
 public:
  // Ends the threads while the registry's lock is held, so an instance cannot join or leave the
  // list during the walk.
  ~CallbackThreads() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (CallbackThread* t : threads_) t->endAtExit();
    threads_.clear();
  }
  void add(CallbackThread* t) {
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.push_back(t);
  }
  // Erases by pointer value; a thread that is not in the list leaves it unchanged.
  void remove(CallbackThread* t) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase(threads_, t);
  }

 private:
  // Guards threads_ alone. The state of each thread has its own mutex inside CallbackThread.
  std::mutex mutex_;
  // Borrowed pointers: a CallbackThread enters itself in its constructor and must leave in its
  // destructor, or the walk at exit would touch a destroyed object.
  std::vector<CallbackThread*> threads_;
};

// A function-local static is built on the first call, so the registry exists even for a caller
// that runs before this file's globals are initialised.
CallbackThreads& callbackThreads() {
  static CallbackThreads threads;
  return threads;
}
// Made when the library loads, so it outlives every instance and ends before the exit's leak check.
[[maybe_unused]] CallbackThreads& g_callbackThreadsAtLoad = callbackThreads();

}  // namespace

// The worker starts in the initialiser and sleeps in run() until the first post().
CallbackThread::CallbackThread() : thread_([this] { run(); }) { callbackThreads().add(this); }

// Leaves the registry first, so the cleanup at exit cannot reach an object that is being
// destroyed. Jobs still queued are run, not dropped: run() looks at the stop flag only once its
// queue is empty, and the join waits for that.
CallbackThread::~CallbackThread() {
  callbackThreads().remove(this);
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Changed under the lock so that the worker cannot test its wait condition, miss the change
    // and go to sleep after the notification has passed.
    running_ = false;
  }
  cv_.notify_all();
  thread_.join();
}

// Unlike the destructor, this drops the jobs still queued: at exit the objects that their
// callbacks would reach may be gone already. A worker in the middle of a job is left alone,
// because joining it could block the exit for good.
void CallbackThread::endAtExit() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (busy_ || !thread_.joinable()) return;  // a callback held inside keeps its thread
    jobs_.clear();
    running_ = false;
  }
  cv_.notify_all();
  thread_.join();
}

// May be called from any thread, a running job included, since run() does not hold the mutex while
// a job executes. Jobs run one at a time in the order they were posted, which keeps the callbacks
// of one instance in sequence.
void CallbackThread::post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  cv_.notify_all();
}

// Blocks until the queue is empty and no job is running. Both halves are needed: a job is taken
// off the queue before it runs, so an empty queue alone does not mean that its callback has
// returned.
void CallbackThread::drain() {
  // On the callback thread itself the wait could never end, because the job that is calling keeps
  // busy_ true; the call returns at once instead.
  if (std::this_thread::get_id() == thread_.get_id()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

// Holds the lock except while a job runs. When a stop comes with three jobs queued, the wait
// returns at once for each of them, all three run, and only the fourth pass finds the queue empty
// and leaves.
void CallbackThread::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    cv_.wait(lock, [this] { return !jobs_.empty() || !running_; });
    if (jobs_.empty()) {
      if (!running_) break;
      continue;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    // Set before the lock is released, so drain() cannot see the empty queue and take the job just
    // removed for a finished one.
    busy_ = true;
    // The job runs unlocked because callbacks commonly send a further request, whose answer is
    // posted to this same queue; with the lock held that post() would deadlock.
    lock.unlock();
    job();
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
  // Wakes a drain() that is still waiting when the thread ends, for example after endAtExit() has
  // cleared the queue.
  idle_.notify_all();
}

// ---------------------------------------------------------------------------------------------
Front& front() {
  static Front instance;
  return instance;
}

// Puts back the default script and empties both logs. The live instances stay listed, because they
// still exist and leave through remove() when they are released.
void Front::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  script_ = Script();
  requests_.clear();
  flowPaths_.clear();
}

// Returns a copy, so a request can walk the record lists without the lock, and an edit made
// afterwards does not change an answer already being built.
Script Front::scriptCopy() {
  std::lock_guard<std::mutex> lock(mutex_);
  return script_;
}

// The edit runs with the mutex held, so it is atomic to the API threads. It must not call back
// into Front: the mutex is not recursive.
void Front::editScript(const std::function<void(Script&)>& edit) {
  std::lock_guard<std::mutex> lock(mutex_);
  edit(script_);
}

// Logs a call under its name, with a copy of its bytes, since the caller's struct may be gone by
// the time a test reads the log. A null pointer or a size of zero leaves the bytes empty.
void Front::record(const std::string& method, int requestId, const void* bytes, std::size_t size) {
  Request r;
  r.method = method;
  r.requestId = requestId;
  if (bytes && size) r.bytes.assign(static_cast<const char*>(bytes), static_cast<const char*>(bytes) + size);
  std::function<void(const std::string&)> inside;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(std::move(r));
    // The hook is copied out and called after the lock is released, so it may use Front itself, to
    // edit the script or read requests(). It runs on the thread that made the API call, after the
    // call is logged and before it is answered, so a hook that blocks holds the client inside that
    // call.
    inside = script_.inside;
  }
  if (inside) inside(method);
}

std::vector<Request> Front::requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<Request> Front::requests(const std::string& method) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Request> out;
  for (const auto& r : requests_)
    if (r.method == method) out.push_back(r);
  return out;
}

// Consumes the live script, not a copy, so each queued value serves one call. With -2, 0, -3
// queued for a method, the first call returns -2, the second 0 and goes on to its normal answer,
// the third -3, and later calls 0.
int Front::takeSendResult(const std::string& method) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = script_.sendResults.find(method);
  if (it == script_.sendResults.end() || it->second.empty()) return 0;
  const int r = it->second.front();
  it->second.pop_front();
  return r;
}

std::vector<std::string> Front::flowPaths() {
  std::lock_guard<std::mutex> lock(mutex_);
  return flowPaths_;
}

// The kind is the number the rest of Front uses to recover the type behind the void pointer: 0
// futures trader, 1 stock-option trader, 2 futures market data, 3 stock-option market data. The
// constructors, the last...() getters and drainAll() must agree on it. A null flow path is logged
// as an empty string.
void Front::add(void* instance, int kind, const char* flowPath) {
  std::lock_guard<std::mutex> lock(mutex_);
  live_.emplace_back(instance, kind);
  flowPaths_.push_back(flowPath ? flowPath : "");
}

// Takes the instance out of the live list but keeps its flow path, so a test can still check that
// path after the release.
void Front::remove(void* instance) {
  std::lock_guard<std::mutex> lock(mutex_);
  live_.erase(std::remove_if(live_.begin(), live_.end(), [instance](const auto& e) { return e.first == instance; }),
              live_.end());
}

// Walks backwards, so the newest live instance of the kind wins; null when there is none. The cast
// is valid only because add() was given a pointer of exactly type T for this kind.
template <class T>
static T* lastOfKind(std::vector<std::pair<void*, int>>& live, int kind) {
  for (auto it = live.rbegin(); it != live.rend(); ++it)
    if (it->second == kind) return static_cast<T*>(it->first);
  return nullptr;
}

// The lock covers the search, not the use of the result: the pointer holds good until that
// instance is released.
ScriptedTraderApi* Front::lastTrader() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastOfKind<ScriptedTraderApi>(live_, 0);
}
ScriptedSoptTraderApi* Front::lastSoptTrader() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastOfKind<ScriptedSoptTraderApi>(live_, 1);
}
ScriptedMdApi* Front::lastMd() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastOfKind<ScriptedMdApi>(live_, 2);
}
ScriptedSoptMdApi* Front::lastSoptMd() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastOfKind<ScriptedSoptMdApi>(live_, 3);
}

int Front::liveInstances() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(live_.size());
}

// Waits for the answers queued on the live instances, up to four rounds deep: a chain in which
// each callback makes another instance queue the next answer is followed that far.
void Front::drainAll() {
  // Draining one may queue answers on another (a callback sending a request): repeat a few rounds.
  for (int round = 0; round < 4; ++round) {
    std::vector<std::pair<void*, int>> live;
    {
      // Works on a copy of the list because drain() waits for callbacks, and those may call Front
      // for their next request; waiting with the mutex held would deadlock.
      std::lock_guard<std::mutex> lock(mutex_);
      live = live_;
    }
    for (const auto& [p, kind] : live) {
      switch (kind) {
        case 0: static_cast<ScriptedTraderApi*>(p)->drain(); break;
        case 1: static_cast<ScriptedSoptTraderApi*>(p)->drain(); break;
        case 2: static_cast<ScriptedMdApi*>(p)->drain(); break;
        default: static_cast<ScriptedSoptMdApi*>(p)->drain(); break;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Futures / openctp trader.

ScriptedTraderApi::ScriptedTraderApi(const char* flowPath) { front().add(this, 0, flowPath); }
ScriptedTraderApi::~ScriptedTraderApi() = default;

// The SPI is read when the job runs, not when it is posted. A client that has registered null or
// released the API in the meantime gets none of the callbacks still queued.
void ScriptedTraderApi::post(std::function<void(CThostFtdcTraderSpi&)> callback) {
  thread_.post([this, callback = std::move(callback)] {
    if (CThostFtdcTraderSpi* spi = spi_.load()) callback(*spi);
  });
}

// The order is copied into the job, since the caller's object may be gone when it runs. The lambda
// is mutable because the SPI takes a non-const pointer; that pointer is into the job's copy and
// ends with the callback.
void ScriptedTraderApi::pushOrder(const CThostFtdcOrderField& order) {
  post([o = order](CThostFtdcTraderSpi& spi) mutable { spi.OnRtnOrder(&o); });
}

void ScriptedTraderApi::pushTrade(const CThostFtdcTradeField& trade) {
  post([t = trade](CThostFtdcTraderSpi& spi) mutable { spi.OnRtnTrade(&t); });
}

// Queued like an answer, so the client sees the disconnection after the replies posted before it.
void ScriptedTraderApi::disconnect(int reason) {
  post([reason](CThostFtdcTraderSpi& spi) { spi.OnFrontDisconnected(reason); });
}

void ScriptedTraderApi::reconnect() {
  post([](CThostFtdcTraderSpi& spi) { spi.OnFrontConnected(); });
}

// The order matters. The call is logged while the object is whole; it leaves the live list so that
// Front no longer hands it out; the SPI is cleared so that jobs still queued reach nobody; then
// the object deletes itself, which requires that it was made with new, as the factories at the end
// do.
void ScriptedTraderApi::Release() {
  front().record("Release", 0, nullptr, 0);
  front().remove(this);
  spi_.store(nullptr);
  delete this;
}

// Reports the connection only when the stage says Answer; Withhold and Refuse both stay silent. A
// test can connect later, at a moment of its choice, with reconnect().
void ScriptedTraderApi::Init() {
  front().record("Init", 0, nullptr, 0);
  if (front().scriptCopy().connect.reply == Reply::Answer) post([](CThostFtdcTraderSpi& spi) { spi.OnFrontConnected(); });
}

// The length includes the terminator, so the logged bytes can be read back as a C string.
void ScriptedTraderApi::RegisterFront(char* address) {
  front().record("RegisterFront", 0, address, address ? std::strlen(address) + 1 : 0);
}

// Clearing the SPI is logged under a name of its own, so a test can check that the client detached
// before Release.
void ScriptedTraderApi::RegisterSpi(CThostFtdcTraderSpi* spi) {
  front().record(spi ? "RegisterSpi" : "RegisterSpi(null)", 0, nullptr, 0);
  spi_.store(spi);
}

// The resume type is logged in the place of the request id, as this call has none.
void ScriptedTraderApi::SubscribePrivateTopic(THOST_TE_RESUME_TYPE type) {
  front().record("SubscribePrivateTopic", static_cast<int>(type), nullptr, 0);
}

void ScriptedTraderApi::SubscribePublicTopic(THOST_TE_RESUME_TYPE type) {
  front().record("SubscribePublicTopic", static_cast<int>(type), nullptr, 0);
}

// The common opening of the request methods: log the call, then return a queued non-zero result
// before any answer is posted, as when the real API refuses to send. It expands to two statements
// and reads a parameter called requestId, so it belongs at the top of a method body, not under an
// if without braces.
#define KS_RECORD_AND_SEND(method, rec)                         \
  front().record(method, requestId, rec, rec ? sizeof *rec : 0); \
  if (const int sent = front().takeSendResult(method)) return sent;

int ScriptedTraderApi::ReqAuthenticate(CThostFtdcReqAuthenticateField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqAuthenticate", req)
  const StageScript stage = front().scriptCopy().authenticate;
  if (stage.reply == Reply::Withhold) return 0;
  // The broker and user are echoed from the request, also when the stage refuses: the refusal is
  // carried by info alone.
  auto rsp = zeroed<CThostFtdcRspAuthenticateField>();
  if (req) {
    std::memcpy(rsp.BrokerID, req->BrokerID, sizeof rsp.BrokerID);
    std::memcpy(rsp.UserID, req->UserID, sizeof rsp.UserID);
  }
  auto info = rspInfo(stage);
  post([rsp, info, requestId](CThostFtdcTraderSpi& spi) mutable { spi.OnRspAuthenticate(&rsp, &info, requestId, true); });
  return 0;
}

int ScriptedTraderApi::ReqUserLogin(CThostFtdcReqUserLoginField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqUserLogin", req)
  Script s = front().scriptCopy();
  // An entry for this user replaces the login stage in the local copy only; trading day, front,
  // session and order reference stay common to all users. strnlen stops at the end of the field,
  // so a UserID that fills it without a terminator is still read within bounds.
  if (req)
    if (const auto it = s.loginByUser.find(std::string(req->UserID, strnlen(req->UserID, sizeof req->UserID)));
        it != s.loginByUser.end())
      s.login = it->second;
  if (s.login.reply == Reply::Withhold) return 0;
  auto rsp = zeroed<CThostFtdcRspUserLoginField>();
  put(rsp.TradingDay, s.tradingDay);
  rsp.FrontID = s.frontId;
  rsp.SessionID = s.sessionId;
  put(rsp.MaxOrderRef, s.maxOrderRef);
  if (req) {
    std::memcpy(rsp.BrokerID, req->BrokerID, sizeof rsp.BrokerID);
    std::memcpy(rsp.UserID, req->UserID, sizeof rsp.UserID);
  }
  auto info = rspInfo(s.login);
  const bool refused = s.login.reply == Reply::Refuse;
  post([rsp, info, requestId, refused](CThostFtdcTraderSpi& spi) mutable {
    // A refused login passes a null record, so the client has to look at the error before it
    // touches the login data.
    spi.OnRspUserLogin(refused ? nullptr : &rsp, &info, requestId, true);
  });
  return 0;
}

// Has no stage in the script: unless a send result stops it, a logout is confirmed with ErrorID 0.
int ScriptedTraderApi::ReqUserLogout(CThostFtdcUserLogoutField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqUserLogout", req)
  auto info = zeroed<CThostFtdcRspInfoField>();
  post([info, requestId](CThostFtdcTraderSpi& spi) mutable { spi.OnRspUserLogout(nullptr, &info, requestId, true); });
  return 0;
}

int ScriptedTraderApi::ReqUserPasswordUpdate(CThostFtdcUserPasswordUpdateField* req, int requestId) {
  // Shares the password stage with ReqTradingAccountPasswordUpdate, so one script setting governs
  // both kinds of change.
  KS_RECORD_AND_SEND("ReqUserPasswordUpdate", req)
  const StageScript stage = front().scriptCopy().password;
  if (stage.reply == Reply::Withhold) return 0;
  auto info = rspInfo(stage);
  post([info, requestId](CThostFtdcTraderSpi& spi) mutable { spi.OnRspUserPasswordUpdate(nullptr, &info, requestId, true); });
  return 0;
}

int ScriptedTraderApi::ReqTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqTradingAccountPasswordUpdate", req)
  const StageScript stage = front().scriptCopy().password;
  if (stage.reply == Reply::Withhold) return 0;
  auto info = rspInfo(stage);
  post([info, requestId](CThostFtdcTraderSpi& spi) mutable {
    spi.OnRspTradingAccountPasswordUpdate(nullptr, &info, requestId, true);
  });
  return 0;
}

// Logged but not answered. What becomes of the order is up to the test, which sends it with
// pushOrder() and pushTrade().
int ScriptedTraderApi::ReqOrderInsert(CThostFtdcInputOrderField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqOrderInsert", req)
  return 0;
}

int ScriptedTraderApi::ReqOrderAction(CThostFtdcInputOrderActionField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqOrderAction", req)
  return 0;
}

int ScriptedTraderApi::ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqSettlementInfoConfirm", req)
  const StageScript stage = front().scriptCopy().settlement;
  if (stage.reply == Reply::Withhold) return 0;
  auto info = rspInfo(stage);
  auto confirm = zeroed<CThostFtdcSettlementInfoConfirmField>();
  // The confirmation echoes the request, or stays zeroed when there was none.
  if (req) confirm = *req;
  post([confirm, info, requestId](CThostFtdcTraderSpi& spi) mutable {
    spi.OnRspSettlementInfoConfirm(&confirm, &info, requestId, true);
  });
  return 0;
}

// One callback per record, with the last flag true on the final one: three records give false,
// false, true. A refusal or an empty list gives a single callback with a null record and last
// true, so the client's wait for the end of the query finishes in those cases too.
int ScriptedTraderApi::ReqQryInstrument(CThostFtdcQryInstrumentField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqQryInstrument", req)
  const Script s = front().scriptCopy();
  if (s.instruments.reply == Reply::Withhold) return 0;
  if (s.instruments.reply == Reply::Refuse) {
    auto info = rspInfo(s.instruments);
    post([info, requestId](CThostFtdcTraderSpi& spi) mutable { spi.OnRspQryInstrument(nullptr, &info, requestId, true); });
    return 0;
  }
  const auto& records = s.instrumentRecords;
  if (records.empty()) {
    post([requestId](CThostFtdcTraderSpi& spi) { spi.OnRspQryInstrument(nullptr, nullptr, requestId, true); });
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Copied for the job, because the script copy that owns the list is destroyed when this method
    // returns.
    auto record = records[i];
    const bool last = i + 1 == records.size();
    post([record, requestId, last](CThostFtdcTraderSpi& spi) mutable {
      spi.OnRspQryInstrument(&record, nullptr, requestId, last);
    });
  }
  return 0;
}

int ScriptedTraderApi::ReqQryExchange(CThostFtdcQryExchangeField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqQryExchange", req)
  const Script s = front().scriptCopy();
  if (s.exchanges.reply == Reply::Withhold) return 0;
  if (s.exchanges.reply == Reply::Refuse) {
    auto info = rspInfo(s.exchanges);
    post([info, requestId](CThostFtdcTraderSpi& spi) mutable { spi.OnRspQryExchange(nullptr, &info, requestId, true); });
    return 0;
  }
  const auto& records = s.exchangeRecords;
  if (records.empty())
    post([requestId](CThostFtdcTraderSpi& spi) { spi.OnRspQryExchange(nullptr, nullptr, requestId, true); });
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto record = records[i];
    const bool last = i + 1 == records.size();
    post([record, requestId, last](CThostFtdcTraderSpi& spi) mutable { spi.OnRspQryExchange(&record, nullptr, requestId, last); });
  }
  return 0;
}

// Answers a query from the lists kept under the method's name. Rec is deduced from the callback,
// so it is the type of the answer, not of the query. A scripted error wins over scripted records,
// and a method with neither gets the empty answer, a null record with last true.
template <class Rec>
int ScriptedTraderApi::answerList(const char* method, int requestId,
                                  void (CThostFtdcTraderSpi::*cb)(Rec*, CThostFtdcRspInfoField*, int, bool)) {
  const Script s = front().scriptCopy();
  auto err = s.queryErrors.find(method);
  if (err != s.queryErrors.end()) {
    auto info = err->second;
    post([cb, info, requestId](CThostFtdcTraderSpi& spi) mutable { (spi.*cb)(nullptr, &info, requestId, true); });
    return 0;
  }
  auto it = s.queryRecords.find(method);
  if (it == s.queryRecords.end() || it->second.empty()) {
    post([cb, requestId](CThostFtdcTraderSpi& spi) { (spi.*cb)(nullptr, nullptr, requestId, true); });
    return 0;
  }
  const auto& records = it->second;
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto record = zeroed<Rec>();
    // Records are kept as raw bytes, so one map can serve different types. The smaller size bounds
    // the copy: 100 bytes given for a 300-byte record leave the other 200 zero, and bytes beyond
    // the record are ignored.
    std::memcpy(&record, records[i].data(), std::min(sizeof record, records[i].size()));
    const bool last = i + 1 == records.size();
    post([cb, record, requestId, last](CThostFtdcTraderSpi& spi) mutable { (spi.*cb)(&record, nullptr, requestId, last); });
  }
  return 0;
}

// Defines one query method. The stringised name is at once the name in the log, the key of its
// send results and the key of its records and errors, so a test scripts ReqQryTrade under exactly
// that text. Record is the query type; the answer type comes from Callback.
#define KS_LIST(Method, Record, Callback)                                          \
  int ScriptedTraderApi::Method(Record* req, int requestId) {                      \
    KS_RECORD_AND_SEND(#Method, req)                                               \
    return answerList(#Method, requestId, &CThostFtdcTraderSpi::Callback);         \
  }

KS_LIST(ReqQryOrder, CThostFtdcQryOrderField, OnRspQryOrder)
KS_LIST(ReqQryTrade, CThostFtdcQryTradeField, OnRspQryTrade)
KS_LIST(ReqQryInvestorPosition, CThostFtdcQryInvestorPositionField, OnRspQryInvestorPosition)
KS_LIST(ReqQryTradingAccount, CThostFtdcQryTradingAccountField, OnRspQryTradingAccount)
KS_LIST(ReqQryInstrumentMarginRate, CThostFtdcQryInstrumentMarginRateField, OnRspQryInstrumentMarginRate)
KS_LIST(ReqQryInstrumentCommissionRate, CThostFtdcQryInstrumentCommissionRateField, OnRspQryInstrumentCommissionRate)
KS_LIST(ReqQryProduct, CThostFtdcQryProductField, OnRspQryProduct)
KS_LIST(ReqQrySettlementInfo, CThostFtdcQrySettlementInfoField, OnRspQrySettlementInfo)
KS_LIST(ReqQryNotice, CThostFtdcQryNoticeField, OnRspQryNotice)
KS_LIST(ReqQryOptionInstrTradeCost, CThostFtdcQryOptionInstrTradeCostField, OnRspQryOptionInstrTradeCost)
KS_LIST(ReqQryOptionInstrCommRate, CThostFtdcQryOptionInstrCommRateField, OnRspQryOptionInstrCommRate)
KS_LIST(ReqQryTradingNotice, CThostFtdcQryTradingNoticeField, OnRspQryTradingNotice)
#undef KS_LIST

// ---------------------------------------------------------------------------------------------
// Stock-option trader.

ScriptedSoptTraderApi::ScriptedSoptTraderApi(const char* flowPath) { front().add(this, 1, flowPath); }
ScriptedSoptTraderApi::~ScriptedSoptTraderApi() = default;

// Same rule as the futures trader: the SPI is looked up at delivery, so clearing it silences the
// callbacks still queued.
void ScriptedSoptTraderApi::post(std::function<void(ctp_sopt::CThostFtdcTraderSpi&)> callback) {
  thread_.post([this, callback = std::move(callback)] {
    if (ctp_sopt::CThostFtdcTraderSpi* spi = spi_.load()) callback(*spi);
  });
}

void ScriptedSoptTraderApi::disconnect(int reason) {
  post([reason](ctp_sopt::CThostFtdcTraderSpi& spi) { spi.OnFrontDisconnected(reason); });
}

void ScriptedSoptTraderApi::reconnect() {
  post([](ctp_sopt::CThostFtdcTraderSpi& spi) { spi.OnFrontConnected(); });
}

// Same order as in the futures trader: log, leave the live list, clear the SPI, delete. Both log
// the same name, so the log does not tell the two builds apart.
void ScriptedSoptTraderApi::Release() {
  front().record("Release", 0, nullptr, 0);
  front().remove(this);
  spi_.store(nullptr);
  delete this;
}

void ScriptedSoptTraderApi::Init() {
  front().record("Init", 0, nullptr, 0);
  if (front().scriptCopy().connect.reply == Reply::Answer)
    post([](ctp_sopt::CThostFtdcTraderSpi& spi) { spi.OnFrontConnected(); });
}

void ScriptedSoptTraderApi::RegisterFront(char* address) {
  front().record("RegisterFront", 0, address, address ? std::strlen(address) + 1 : 0);
}

void ScriptedSoptTraderApi::RegisterSpi(ctp_sopt::CThostFtdcTraderSpi* spi) {
  front().record(spi ? "RegisterSpi" : "RegisterSpi(null)", 0, nullptr, 0);
  spi_.store(spi);
}

int ScriptedSoptTraderApi::ReqAuthenticate(ctp_sopt::CThostFtdcReqAuthenticateField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqAuthenticate", req)
  const StageScript stage = front().scriptCopy().authenticate;
  if (stage.reply == Reply::Withhold) return 0;
  auto info = rspInfo(stage);
  // The record is null on success too; the client learns the outcome from info, where the futures
  // trader also echoes the broker and user.
  post([info, requestId](ctp_sopt::CThostFtdcTraderSpi& spi) mutable { spi.OnRspAuthenticate(nullptr, &info, requestId, true); });
  return 0;
}

int ScriptedSoptTraderApi::ReqUserLogin(ctp_sopt::CThostFtdcReqUserLoginField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqUserLogin", req)
  Script s = front().scriptCopy();
  if (req)
    if (const auto it = s.loginByUser.find(std::string(req->UserID, strnlen(req->UserID, sizeof req->UserID)));
        it != s.loginByUser.end())
      s.login = it->second;
  if (s.login.reply == Reply::Withhold) return 0;
  // Unlike the futures answer, broker and user are left zeroed here; the day, the front and
  // session numbers and the order reference are filled from the same script fields.
  auto rsp = zeroed<CThostFtdcRspUserLoginField>();
  put(rsp.TradingDay, s.tradingDay);
  rsp.FrontID = s.frontId;
  rsp.SessionID = s.sessionId;
  put(rsp.MaxOrderRef, s.maxOrderRef);
  auto info = rspInfo(s.login);
  const bool refused = s.login.reply == Reply::Refuse;
  post([rsp, info, requestId, refused](ctp_sopt::CThostFtdcTraderSpi& spi) mutable {
    spi.OnRspUserLogin(refused ? nullptr : &rsp, &info, requestId, true);
  });
  return 0;
}

// Logged only: no logout callback follows in this build, so a test should not wait for one.
int ScriptedSoptTraderApi::ReqUserLogout(ctp_sopt::CThostFtdcUserLogoutField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqUserLogout", req)
  return 0;
}

int ScriptedSoptTraderApi::ReqUserPasswordUpdate(ctp_sopt::CThostFtdcUserPasswordUpdateField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqUserPasswordUpdate", req)
  const StageScript stage = front().scriptCopy().password;
  if (stage.reply == Reply::Withhold) return 0;
  auto info = rspInfo(stage);
  post([info, requestId](ctp_sopt::CThostFtdcTraderSpi& spi) mutable {
    spi.OnRspUserPasswordUpdate(nullptr, &info, requestId, true);
  });
  return 0;
}

int ScriptedSoptTraderApi::ReqTradingAccountPasswordUpdate(ctp_sopt::CThostFtdcTradingAccountPasswordUpdateField* req,
                                                           int requestId) {
  KS_RECORD_AND_SEND("ReqTradingAccountPasswordUpdate", req)
  const StageScript stage = front().scriptCopy().password;
  if (stage.reply == Reply::Withhold) return 0;
  auto info = rspInfo(stage);
  post([info, requestId](ctp_sopt::CThostFtdcTraderSpi& spi) mutable {
    spi.OnRspTradingAccountPasswordUpdate(nullptr, &info, requestId, true);
  });
  return 0;
}

int ScriptedSoptTraderApi::ReqOrderInsert(ctp_sopt::CThostFtdcInputOrderField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqOrderInsert", req)
  return 0;
}

int ScriptedSoptTraderApi::ReqOrderAction(ctp_sopt::CThostFtdcInputOrderActionField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqOrderAction", req)
  return 0;
}

// Answered by a pushed OnRtnCombAction that mirrors the request, not by a response carrying the
// request id. Refuse and Withhold both leave it unanswered, as does a null request.
int ScriptedSoptTraderApi::ReqCombActionInsert(ctp_sopt::CThostFtdcInputCombActionField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqCombActionInsert", req)
  const StageScript stage = front().scriptCopy().combAction;
  if (stage.reply != Reply::Answer || req == nullptr) return 0;
  auto action = zeroed<ctp_sopt::CThostFtdcCombActionField>();
  std::memcpy(action.BrokerID, req->BrokerID, sizeof action.BrokerID);
  std::memcpy(action.InvestorID, req->InvestorID, sizeof action.InvestorID);
  std::memcpy(action.InstrumentID, req->InstrumentID, sizeof action.InstrumentID);
  std::memcpy(action.CombActionRef, req->CombActionRef, sizeof action.CombActionRef);
  std::memcpy(action.UserID, req->UserID, sizeof action.UserID);
  std::memcpy(action.ExchangeID, req->ExchangeID, sizeof action.ExchangeID);
  action.Direction = req->Direction;
  action.CombDirection = req->CombDirection;
  action.HedgeFlag = req->HedgeFlag;
  action.Volume = req->Volume;
  action.ActionStatus = '0';
  // With CombDirection '0' a new trade id is made from the request's reference: "7" gives "CT7".
  // The precision stops the read after 12 characters even if no terminator comes earlier. With
  // other directions the id the client sent is returned, so a test can follow one combination
  // across both requests.
  if (req->CombDirection == '0')
    std::snprintf(action.ComTradeID, sizeof action.ComTradeID, "CT%.12s", req->CombActionRef);
  else
    std::memcpy(action.ComTradeID, req->ComTradeID, sizeof action.ComTradeID);
  post([action](ctp_sopt::CThostFtdcTraderSpi& spi) mutable { spi.OnRtnCombAction(&action); });
  return 0;
}

int ScriptedSoptTraderApi::ReqSettlementInfoConfirm(ctp_sopt::CThostFtdcSettlementInfoConfirmField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqSettlementInfoConfirm", req)
  const StageScript stage = front().scriptCopy().settlement;
  if (stage.reply == Reply::Withhold) return 0;
  auto info = rspInfo(stage);
  post([info, requestId](ctp_sopt::CThostFtdcTraderSpi& spi) mutable {
    spi.OnRspSettlementInfoConfirm(nullptr, &info, requestId, true);
  });
  return 0;
}

int ScriptedSoptTraderApi::ReqQryInstrument(ctp_sopt::CThostFtdcQryInstrumentField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqQryInstrument", req)
  const Script s = front().scriptCopy();
  if (s.instruments.reply == Reply::Withhold) return 0;
  if (s.instruments.reply == Reply::Refuse) {
    auto info = rspInfo(s.instruments);
    post([info, requestId](ctp_sopt::CThostFtdcTraderSpi& spi) mutable {
      spi.OnRspQryInstrument(nullptr, &info, requestId, true);
    });
    return 0;
  }
  // Instruments have a list of their own for this build because the record type differs; the
  // exchange records and the error record are shared with the futures trader and are passed on
  // unconverted.
  const auto& records = s.soptInstrumentRecords;
  if (records.empty())
    post([requestId](ctp_sopt::CThostFtdcTraderSpi& spi) { spi.OnRspQryInstrument(nullptr, nullptr, requestId, true); });
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto record = records[i];
    const bool last = i + 1 == records.size();
    post([record, requestId, last](ctp_sopt::CThostFtdcTraderSpi& spi) mutable {
      spi.OnRspQryInstrument(&record, nullptr, requestId, last);
    });
  }
  return 0;
}

int ScriptedSoptTraderApi::ReqQryExchange(ctp_sopt::CThostFtdcQryExchangeField* req, int requestId) {
  KS_RECORD_AND_SEND("ReqQryExchange", req)
  const Script s = front().scriptCopy();
  if (s.exchanges.reply == Reply::Withhold) return 0;
  const auto& records = s.exchangeRecords;
  if (records.empty())
    post([requestId](ctp_sopt::CThostFtdcTraderSpi& spi) { spi.OnRspQryExchange(nullptr, nullptr, requestId, true); });
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto record = records[i];
    const bool last = i + 1 == records.size();
    post([record, requestId, last](ctp_sopt::CThostFtdcTraderSpi& spi) mutable {
      spi.OnRspQryExchange(&record, nullptr, requestId, last);
    });
  }
  return 0;
}

// Follows the futures answerList step by step, with the stock-option SPI: error first, then the
// empty answer, then the records with last true on the final one. The same script maps serve both,
// so the raw bytes must be laid out for the build under test.
template <class Rec>
int ScriptedSoptTraderApi::answerList(const char* method, int requestId,
                                      void (ctp_sopt::CThostFtdcTraderSpi::*cb)(Rec*, ctp_sopt::CThostFtdcRspInfoField*,
                                                                               int, bool)) {
  const Script s = front().scriptCopy();
  auto err = s.queryErrors.find(method);
  if (err != s.queryErrors.end()) {
    auto info = err->second;
    post([cb, info, requestId](ctp_sopt::CThostFtdcTraderSpi& spi) mutable { (spi.*cb)(nullptr, &info, requestId, true); });
    return 0;
  }
  auto it = s.queryRecords.find(method);
  if (it == s.queryRecords.end() || it->second.empty()) {
    post([cb, requestId](ctp_sopt::CThostFtdcTraderSpi& spi) { (spi.*cb)(nullptr, nullptr, requestId, true); });
    return 0;
  }
  const auto& records = it->second;
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto record = zeroed<Rec>();
    std::memcpy(&record, records[i].data(), std::min(sizeof record, records[i].size()));
    const bool last = i + 1 == records.size();
    post([cb, record, requestId, last](ctp_sopt::CThostFtdcTraderSpi& spi) mutable {
      (spi.*cb)(&record, nullptr, requestId, last);
    });
  }
  return 0;
}

// Redefined for this class: the query type and the callback are now taken from ctp_sopt, while the
// names used in the script stay the same as for the futures trader.
#define KS_LIST(Method, Record, Callback)                                                \
  int ScriptedSoptTraderApi::Method(ctp_sopt::Record* req, int requestId) {              \
    KS_RECORD_AND_SEND(#Method, req)                                                     \
    return answerList(#Method, requestId, &ctp_sopt::CThostFtdcTraderSpi::Callback);     \
  }

KS_LIST(ReqQryOrder, CThostFtdcQryOrderField, OnRspQryOrder)
KS_LIST(ReqQryTrade, CThostFtdcQryTradeField, OnRspQryTrade)
KS_LIST(ReqQryInvestorPosition, CThostFtdcQryInvestorPositionField, OnRspQryInvestorPosition)
KS_LIST(ReqQryTradingAccount, CThostFtdcQryTradingAccountField, OnRspQryTradingAccount)
KS_LIST(ReqQryInstrumentMarginRate, CThostFtdcQryInstrumentMarginRateField, OnRspQryInstrumentMarginRate)
KS_LIST(ReqQryInstrumentCommissionRate, CThostFtdcQryInstrumentCommissionRateField, OnRspQryInstrumentCommissionRate)
KS_LIST(ReqQryProduct, CThostFtdcQryProductField, OnRspQryProduct)
KS_LIST(ReqQrySettlementInfo, CThostFtdcQrySettlementInfoField, OnRspQrySettlementInfo)
KS_LIST(ReqQryNotice, CThostFtdcQryNoticeField, OnRspQryNotice)
KS_LIST(ReqQryTradingNotice, CThostFtdcQryTradingNoticeField, OnRspQryTradingNotice)
KS_LIST(ReqQryInvestorPositionCombineDetail, CThostFtdcQryInvestorPositionCombineDetailField,
        OnRspQryInvestorPositionCombineDetail)
KS_LIST(ReqQryOptionInstrTradeCost, CThostFtdcQryOptionInstrTradeCostField, OnRspQryOptionInstrTradeCost)
KS_LIST(ReqQryOptionInstrCommRate, CThostFtdcQryOptionInstrCommRateField, OnRspQryOptionInstrCommRate)
KS_LIST(ReqQryETFOptionInstrCommRate, CThostFtdcQryETFOptionInstrCommRateField, OnRspQryETFOptionInstrCommRate)
#undef KS_LIST

// ---------------------------------------------------------------------------------------------
// Market data (futures/openctp and stock-option builds share the behaviour).

namespace {
// Takes the way to post as a parameter, so both market-data classes can share it. A refused login
// still carries the record with the trading day, unlike the trader's null; the error is in info.
template <class Spi, class LoginField, class InfoField, class Post>
void answerMdLogin(const Script& s, int requestId, Post&& post) {
  if (s.mdLogin.reply == Reply::Withhold) return;
  auto rsp = zeroed<LoginField>();
  put(rsp.TradingDay, s.tradingDay);
  auto info = rspInfo(s.mdLogin);
  post([rsp, info, requestId](Spi& spi) mutable { spi.OnRspUserLogin(&rsp, &info, requestId, true); });
}

// Answers each id by itself, so one call can have some ids accepted and others refused. Null
// entries are skipped. The script's refusal list is consulted for unsubscribing as well as for
// subscribing.
template <class Spi, class Specific, class Post>
void answerSubscriptions(char* ids[], int count, bool subscribe, const Script& s, Post&& post) {
  for (int i = 0; i < count; ++i) {
    if (ids[i] == nullptr) continue;
    auto instrument = zeroed<Specific>();
    put(instrument.InstrumentID, ids[i]);
    auto info = zeroed<CThostFtdcRspInfoField>();
    if (std::find(s.mdRefusedIds.begin(), s.mdRefusedIds.end(), std::string(ids[i])) != s.mdRefusedIds.end()) {
      info.ErrorID = 16;
      std::snprintf(info.ErrorMsg, sizeof info.ErrorMsg, "%s", "\xb6\xa9\xd4\xc4\xb1\xbb\xbe\xdc");  // 订阅被拒
    }
    // Follows the position in the array: for two ids the flags are false, then true.
    const bool last = i + 1 == count;
    post([instrument, info, subscribe, last](Spi& spi) mutable {
      if (subscribe)
        spi.OnRspSubMarketData(&instrument, &info, 0, last);
      else
        spi.OnRspUnSubMarketData(&instrument, &info, 0, last);
    });
  }
}

// Logs the ids as one comma-separated string and the count in the place of the request id: "a",
// null, "b" is logged as "a,b" with 3. The count is the one the caller passed, null entries
// included.
void recordIds(const char* method, char* ids[], int count) {
  std::string joined;
  for (int i = 0; i < count; ++i) {
    if (ids[i] == nullptr) continue;
    if (!joined.empty()) joined += ",";
    joined += ids[i];
  }
  front().record(method, count, joined.c_str(), joined.size() + 1);
}
}  // namespace

ScriptedMdApi::ScriptedMdApi(const char* flowPath) { front().add(this, 2, flowPath); }
ScriptedMdApi::~ScriptedMdApi() = default;

// Delivery as for the traders: queued on this instance's thread and dropped if no SPI is
// registered when it runs.
void ScriptedMdApi::post(std::function<void(CThostFtdcMdSpi&)> callback) {
  thread_.post([this, callback = std::move(callback)] {
    if (CThostFtdcMdSpi* spi = spi_.load()) callback(*spi);
  });
}

void ScriptedMdApi::pushDepth(const CThostFtdcDepthMarketDataField& depth) {
  post([d = depth](CThostFtdcMdSpi& spi) mutable { spi.OnRtnDepthMarketData(&d); });
}
void ScriptedMdApi::disconnect(int reason) {
  post([reason](CThostFtdcMdSpi& spi) { spi.OnFrontDisconnected(reason); });
}
void ScriptedMdApi::reconnect() {
  post([](CThostFtdcMdSpi& spi) { spi.OnFrontConnected(); });
}

void ScriptedMdApi::Release() {
  // The Md prefix sets these calls apart from the trader's in the log that both share, so
  // requests("Release") does not count market-data releases.
  front().record("MdRelease", 0, nullptr, 0);
  front().remove(this);
  spi_.store(nullptr);
  delete this;
}

void ScriptedMdApi::Init() {
  front().record("MdInit", 0, nullptr, 0);
  // Connection is scripted apart from the trader's, so a test can bring up trading and leave
  // market data down, or the reverse.
  if (front().scriptCopy().mdConnect.reply == Reply::Answer) post([](CThostFtdcMdSpi& spi) { spi.OnFrontConnected(); });
}

void ScriptedMdApi::RegisterFront(char* address) {
  front().record("MdRegisterFront", 0, address, address ? std::strlen(address) + 1 : 0);
}

int ScriptedMdApi::SubscribeMarketData(char* ids[], int count) {
  recordIds("SubscribeMarketData", ids, count);
  // Send results are queued by name, not by instance: with two market-data instances alive, the
  // value goes to whichever calls first.
  if (const int sent = front().takeSendResult("SubscribeMarketData")) return sent;
  // The lambda hands each answer to this instance's post(), so the shared template needs to know
  // nothing of its thread or SPI.
  answerSubscriptions<CThostFtdcMdSpi, CThostFtdcSpecificInstrumentField>(
      ids, count, true, front().scriptCopy(), [this](auto cb) { post(std::move(cb)); });
  return 0;
}

int ScriptedMdApi::UnSubscribeMarketData(char* ids[], int count) {
  recordIds("UnSubscribeMarketData", ids, count);
  if (const int sent = front().takeSendResult("UnSubscribeMarketData")) return sent;
  answerSubscriptions<CThostFtdcMdSpi, CThostFtdcSpecificInstrumentField>(
      ids, count, false, front().scriptCopy(), [this](auto cb) { post(std::move(cb)); });
  return 0;
}

int ScriptedMdApi::ReqUserLogin(CThostFtdcReqUserLoginField* req, int requestId) {
  front().record("MdReqUserLogin", requestId, req, req ? sizeof *req : 0);
  // The key has the Md prefix as well: a send result queued for "ReqUserLogin" fails the trader's
  // login and leaves this one alone.
  if (const int sent = front().takeSendResult("MdReqUserLogin")) return sent;
  answerMdLogin<CThostFtdcMdSpi, CThostFtdcRspUserLoginField, CThostFtdcRspInfoField>(
      front().scriptCopy(), requestId, [this](auto cb) { post(std::move(cb)); });
  return 0;
}

ScriptedSoptMdApi::ScriptedSoptMdApi(const char* flowPath) { front().add(this, 3, flowPath); }
ScriptedSoptMdApi::~ScriptedSoptMdApi() = default;

// Kept apart from the futures class because the SPI is another type; the behaviour is the same.
void ScriptedSoptMdApi::post(std::function<void(ctp_sopt::CThostFtdcMdSpi&)> callback) {
  thread_.post([this, callback = std::move(callback)] {
    if (ctp_sopt::CThostFtdcMdSpi* spi = spi_.load()) callback(*spi);
  });
}

void ScriptedSoptMdApi::pushDepth(const ctp_sopt::CThostFtdcDepthMarketDataField& depth) {
  post([d = depth](ctp_sopt::CThostFtdcMdSpi& spi) mutable { spi.OnRtnDepthMarketData(&d); });
}
void ScriptedSoptMdApi::disconnect(int reason) {
  post([reason](ctp_sopt::CThostFtdcMdSpi& spi) { spi.OnFrontDisconnected(reason); });
}
void ScriptedSoptMdApi::reconnect() {
  post([](ctp_sopt::CThostFtdcMdSpi& spi) { spi.OnFrontConnected(); });
}

// Logs the same name as the futures market-data class; the order of the steps matters here for the
// same reasons as in the traders' Release.
void ScriptedSoptMdApi::Release() {
  front().record("MdRelease", 0, nullptr, 0);
  front().remove(this);
  spi_.store(nullptr);
  delete this;
}

void ScriptedSoptMdApi::Init() {
  front().record("MdInit", 0, nullptr, 0);
  if (front().scriptCopy().mdConnect.reply == Reply::Answer)
    post([](ctp_sopt::CThostFtdcMdSpi& spi) { spi.OnFrontConnected(); });
}

void ScriptedSoptMdApi::RegisterFront(char* address) {
  front().record("MdRegisterFront", 0, address, address ? std::strlen(address) + 1 : 0);
}

// Uses the same log name, send results and refusal list as the futures class, so one script drives
// either build.
int ScriptedSoptMdApi::SubscribeMarketData(char* ids[], int count) {
  recordIds("SubscribeMarketData", ids, count);
  if (const int sent = front().takeSendResult("SubscribeMarketData")) return sent;
  answerSubscriptions<ctp_sopt::CThostFtdcMdSpi, ctp_sopt::CThostFtdcSpecificInstrumentField>(
      ids, count, true, front().scriptCopy(), [this](auto cb) { post(std::move(cb)); });
  return 0;
}

int ScriptedSoptMdApi::UnSubscribeMarketData(char* ids[], int count) {
  recordIds("UnSubscribeMarketData", ids, count);
  if (const int sent = front().takeSendResult("UnSubscribeMarketData")) return sent;
  answerSubscriptions<ctp_sopt::CThostFtdcMdSpi, ctp_sopt::CThostFtdcSpecificInstrumentField>(
      ids, count, false, front().scriptCopy(), [this](auto cb) { post(std::move(cb)); });
  return 0;
}

int ScriptedSoptMdApi::ReqUserLogin(ctp_sopt::CThostFtdcReqUserLoginField* req, int requestId) {
  front().record("MdReqUserLogin", requestId, req, req ? sizeof *req : 0);
  if (const int sent = front().takeSendResult("MdReqUserLogin")) return sent;
  // The login and error records are the futures types, passed unconverted to the stock-option SPI;
  // only the SPI type differs from the futures call.
  answerMdLogin<ctp_sopt::CThostFtdcMdSpi, CThostFtdcRspUserLoginField, CThostFtdcRspInfoField>(
      front().scriptCopy(), requestId, [this](auto cb) { post(std::move(cb)); });
  return 0;
}

}  // namespace scripted

// ---------------------------------------------------------------------------------------------
// The factories the loader looks up by their mangled names.

CThostFtdcTraderApi* CThostFtdcTraderApi::CreateFtdcTraderApi(const char* flowPath) {
  // The caller owns the instance through the API pointer and gives it up with Release(), which
  // deletes it. The constructor has already entered it in Front, so lastTrader() finds it from
  // here on.
  return new scripted::ScriptedTraderApi(flowPath);
}
const char* CThostFtdcTraderApi::GetApiVersion() { return "scripted-front 1"; }

CThostFtdcMdApi* CThostFtdcMdApi::CreateFtdcMdApi(const char* flowPath, const bool, const bool) {
  // The two flags are accepted to match the signature and are not used.
  return new scripted::ScriptedMdApi(flowPath);
}
const char* CThostFtdcMdApi::GetApiVersion() { return "scripted-front 1"; }

ctp_sopt::CThostFtdcTraderApi* ctp_sopt::CThostFtdcTraderApi::CreateFtdcTraderApi(const char* flowPath) {
  return new scripted::ScriptedSoptTraderApi(flowPath);
}
// Differs from the futures text, so a test can tell from the version which of the two builds it
// was given.
const char* ctp_sopt::CThostFtdcTraderApi::GetApiVersion() { return "scripted-front sopt 1"; }

ctp_sopt::CThostFtdcMdApi* ctp_sopt::CThostFtdcMdApi::CreateFtdcMdApi(const char* flowPath, const bool, const bool) {
  return new scripted::ScriptedSoptMdApi(flowPath);
}
const char* ctp_sopt::CThostFtdcMdApi::GetApiVersion() { return "scripted-front sopt 1"; }
