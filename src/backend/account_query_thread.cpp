/*
 * Runs one account's broker queries on a single thread and matches each reply to the query that
 * asked for it. A task in the queue ends in sendQuery, which waits for the send window, enters a
 * request id in pending_ and calls the trader; the trader's callbacks look the id up, collect
 * records and complete the query's context. Blocking callers wait on that context in retryQuery,
 * while asynchronous operations are listed in asyncOps_ and get their completion from the sweep
 * the thread makes after each task. mapMutex_ guards pending_, asyncOps_ and the tickets, and is
 * taken before a context's mutex. start() comes before any query; stop() drops queued work,
 * drainStop() lets accepted work finish.
 */
#include "backend/account_query_thread.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>

#include "core/backend_total_log.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "core/trace_print_utf8.h"
#include "platform/os/debug_output.h"

namespace {

// Top bit of admission_; the 63 bits below count the callers now inside. Closed with two callers
// still inside reads as 2^63 + 2.
constexpr uint64_t kAdmissionClosed = 1ull << 63;
// Bounds two nested loops: the refused sends of one request in sendQuery and the fresh requests of
// retryQuery. One blocking query can therefore reach the trader at most 3 x 3 = 9 times.
constexpr int kSendAttempts = 3;
constexpr uint32_t kSendWindowCapacity = 1;
// The one broker error for which retryQuery sends the query again under a new request id.
constexpr int kRetryableBrokerError = 90;

// The result points into the argument itself, so it is valid only as long as that string lives
// unchanged.
const char* argOrDash(const std::string& argument) { return argument.empty() ? "-" : argument.c_str(); }

const char* refusalSuffix(int ret) {
  switch (ret) {
    case -3: return " (CTP流控)";
    case -2: return " (未处理请求超限)";
    case -1: return " (网络失败)";
    default: return "";
  }
}

void debugLine(const std::string& text) { platform::os::debugOutput(text.c_str()); }

}  // namespace

// Looks at the low byte of the kind only, as dispatchQuery does, so flags in higher bits change
// neither the name nor the query.
const char* queryKindName(int kind) noexcept {
  switch (kind & 0xFF) {
    case kQueryCommission: return "手续费率";
    case kQueryOptionCommission: return "期权手续费率";
    case kQueryPositions: return "持仓";
    case kQueryFunds: return "资金";
    case kQueryOrders: return "委托";
    case kQueryTrades: return "成交";
    case kQueryInstrument: return "合约";
    case kQueryProduct: return "品种";
    case kQuerySettlement: return "结算单";
    case kQueryCombPositions: return "组合持仓";
    case kQueryMarginRate: return "保证金率";
    case kQueryOptionCost: return "期权保证金";
    case kQueryNotice: return "经纪商通知";
    case kQueryTradingNotice: return "交易通知";
    default: return "未知";
  }
}

// The first result wins: a late reply or failure cannot overturn it. Callers hold mapMutex_ during
// the call, which keeps a blocking caller, whose context is on its stack, from returning before
// this is done with the context.
void AccountQueryContext::complete(bool success) {
  std::lock_guard<std::mutex> lock(mutex);
  if (done) return;
  ok = success;
  done = true;
  cv.notify_all();
}

bool AccountQueryContext::isDone() {
  std::lock_guard<std::mutex> lock(mutex);
  return done;
}

AccountQueryThread::AsyncOp::AsyncOp() : ticket(std::make_shared<AccountQuerySendTicket>()) {}

AccountQueryThread::AccountQueryThread(AccountQueryTiming timing) : timing_(timing) {}

AccountQueryThread::~AccountQueryThread() { stop(); }

// Formats into 256 bytes, so a longer line is cut at 255. The finished line goes to TracePrint as
// an argument, not as the format, so a percent sign in a broker message stays plain text.
void AccountQueryThread::diag(int level, const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  writeBackendTotalLog(accountId_.c_str(), 0, 0, 0, level, line);
  TracePrint("%s", utf8ToAcp(line));
}

void AccountQueryThread::setAccountId(const char* accountId) {
  if (accountId != nullptr) accountId_ = accountId;
}

// Only the caller that turns running_ from false to true goes on, so a second start does nothing.
// The stop state, the gate and the drain flag are reset before the new thread exists; a drain flag
// left set would make run() leave as soon as it was idle.
void AccountQueryThread::start() {
  bool expected = false;
  if (!running_.compare_exchange_strong(expected, true)) return;
  stopState_.store(0, std::memory_order_release);
  uint64_t closedNobodyInside = kAdmissionClosed;
  admission_.compare_exchange_strong(closedNobodyInside, 0);
  drain_.store(false, std::memory_order_release);
  // Assigning to a std::thread that is still joinable ends the process, so the finished thread is
  // joined first.
  if (thread_.joinable()) thread_.join();  // a thread that left by a drain
  thread_ = std::thread([this] { run(); });
}

// The callbacks capture this object, so it must outlive their use by the trader. A null trader
// stops further sends but leaves callbacks already installed in place. Records of all types pass
// through the same untyped handler, so the collector of a query must be made for the record type
// its kind delivers.
void AccountQueryThread::attachTrader(QKTraderApi* trader) {
  trader_.store(trader, std::memory_order_release);
  if (trader == nullptr) return;
  trader->installCallbacks([this](QKTraderApi& t) {
    t.onQueryCommissionRate = [this](const QKCommissionData* r, int id, bool last) { onQueryData(r, id, last); };
    t.onQueryOptionCommissionRate = [this](const QKOptionCommissionData* r, int id, bool last) {
      onQueryData(r, id, last);
    };
    t.onQueryMarginRate = [this](const QKMarginRateData* r, int id, bool last) { onQueryData(r, id, last); };
    t.onQueryOptionTradeCost = [this](const QKOptionCostData* r, int id, bool last) { onQueryData(r, id, last); };
    t.onQueryNotice = [this](const QKNoticeData* r, int id, bool last) { onQueryData(r, id, last); };
    t.onQueryPosition = [this](const QKPositionData* r, int id, bool last) { onQueryData(r, id, last); };
    t.onQueryOrder = [this](const QKOrderData* r, int id, bool last) { onQueryData(r, id, last); };
    t.onQueryTrade = [this](const QKTradeData* r, int id, bool last) { onQueryData(r, id, last); };
    t.onQueryInstrument = [this](const ContractTradeInfo* r, int id, bool last) { onQueryData(r, id, last); };
    t.onQueryProduct = [this](const QKProductData* r, int id, bool last) { onQueryData(r, id, last); };
    t.onQuerySettlementInfo = [this](const QKSettlementData* r, int id, bool last) { onQueryData(r, id, last); };
    t.onQueryCombPosition = [this](const QKCombPosition* r, int id, bool last) { onQueryData(r, id, last); };
    t.onQueryTradingAccount = [this](const QKAccountData& r, int id) { onAccountData(r, id); };
    t.onQueryFailed = [this](int id, int errorId, const char* message) { onQueryError(id, errorId, message); };
  });
}

// Counts the caller in unless the gate is closed. A failed exchange reloads the value, so the
// closed bit is tested again before each try and no caller gets in after it is set. Each true
// result needs one leaveAdmission().
bool AccountQueryThread::enterAdmission() noexcept {
  uint64_t current = admission_.load(std::memory_order_acquire);
  while ((current & kAdmissionClosed) == 0) {
    if (admission_.compare_exchange_weak(current, current + 1, std::memory_order_acq_rel)) return true;
  }
  return false;
}

// Sets the closed bit, then waits until the count below it is zero. On return no post is under way
// and none can begin. A caller that is itself inside the gate would wait here for ever.
void AccountQueryThread::closeAdmission() noexcept {
  admission_.fetch_or(kAdmissionClosed, std::memory_order_acq_rel);
  while ((admission_.load(std::memory_order_acquire) & ~kAdmissionClosed) != 0) std::this_thread::yield();
}

// A sleep that a stop cuts short. True means the thread is still meant to run, false that the
// caller should give up.
bool AccountQueryThread::pace(std::chrono::nanoseconds wait) {
  std::unique_lock<std::mutex> lock(pacingMutex_);
  pacingCv_.wait_for(lock, wait, [this] { return !running_.load(std::memory_order_acquire); });
  return running_.load(std::memory_order_acquire);
}

// False means the task was not taken and will not run, so the caller has to report the failure
// itself. The gate is held until the push is done, so stop() cannot clear the queue and then find
// a task added behind it.
bool AccountQueryThread::post(Task task) {
  if (!enterAdmission()) return false;
  bool accepted = false;
  if (running_.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (running_.load(std::memory_order_acquire)) {
      queue_.push_back(std::move(task));
      accepted = true;
    }
  }
  if (accepted) queueCv_.notify_one();
  leaveAdmission();
  return accepted;
}

// 0 means the request went out; its result comes later through the callbacks. A missing trader and
// an unknown kind give -1, the same code refusalSuffix reports as a network failure. Funds,
// combined positions and both notice kinds do not pass the argument on.
int32_t AccountQueryThread::dispatchQuery(int kind, const std::string& argument, int requestId) {
  QKTraderApi* trader = trader_.load(std::memory_order_acquire);
  if (trader == nullptr) return -1;
  const char* arg = argument.c_str();
  switch (kind & 0xFF) {
    case kQueryCommission: return trader->QueryCommissionRate(arg, requestId);
    case kQueryOptionCommission: return trader->QueryOptionCommissionRate(arg, requestId);
    case kQueryPositions: return trader->QueryPositions(arg, requestId);
    case kQueryFunds: return trader->QueryTradingAccount(requestId);
    case kQueryOrders: return trader->QueryOrders(arg, requestId);
    case kQueryTrades: return trader->QueryTrades(arg, requestId);
    case kQueryInstrument: return trader->QueryInstruments(arg, requestId);
    case kQueryProduct: return trader->QueryProducts(arg, requestId);
    case kQuerySettlement: return trader->QuerySettlementInfo(arg, requestId);
    case kQueryCombPositions: return trader->QueryCombPositions(requestId);
    case kQueryMarginRate: return trader->QueryMarginRate(arg, requestId);
    case kQueryOptionCost: return trader->QueryOptionTradeCost(arg, 0.0, 0.0, requestId);
    case kQueryNotice: return trader->QueryNotice(requestId);
    case kQueryTradingNotice: return trader->QueryTradingNotice(requestId);
    default: return -1;
  }
}

// windowPos_ is the slot to be written next, so the last one written is just before it, modulo the
// capacity. With capacity 1 this is (0 + 1 - 1) % 1 = 0.
AccountQueryThread::Clock::time_point AccountQueryThread::lastWindowPassForTest() const noexcept {
  return windowRing_[(windowPos_ + kSendWindowCapacity - 1) % kSendWindowCapacity];
}

// Runs on the query thread. The context may belong to a caller who has already given up, so it is
// touched only under mapMutex_ and after seeing that the ticket is not cancelled.
void AccountQueryThread::sendQuery(uint8_t kind, const std::string& argument, AccountQueryContext* context,
                                   const std::shared_ptr<AccountQuerySendTicket>& ticket) {
  // The send window: one send per rolling window.
  while (running_.load(std::memory_order_acquire)) {
    const Clock::time_point now = Clock::now();
    // The slot holds the time of the send that must have left the window. With a window of 1000 ms
    // and a send at 0, a query at 600 keeps polling and one at 1000 passes. The turn is spent even
    // if the ticket then proves cancelled, and the repeated attempts below are spaced by the
    // backoff alone.
    if (windowRing_[windowPos_] <= now - timing_.sendWindow) {
      windowRing_[windowPos_] = now;
      windowPos_ = (windowPos_ + 1) % kSendWindowCapacity;
      break;
    }
    pace(timing_.windowPoll);
  }
  // The loop above also ends on a stop; then nothing was registered and the query just fails.
  if (!running_.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(mapMutex_);
    if (!ticket->cancelled) context->complete(false);
    return;
  }
  QKTraderApi* trader = trader_.load(std::memory_order_acquire);
  int32_t requestId = 0;
  {
    std::lock_guard<std::mutex> lock(mapMutex_);
    if (ticket->cancelled) return;
    // Without a trader the id is 0, which the ticket reads as not sent; dispatchQuery then returns
    // -1 and the entry is removed below.
    requestId = trader != nullptr ? trader->NextRequestId() : 0;
    // Registered before the send, because the reply may come on another thread before
    // dispatchQuery returns, and a reply with an unknown id is dropped.
    pending_[requestId] = context;
    ticket->requestId = requestId;
  }
  int32_t ret = -1;
  for (int attempt = 1; attempt <= kSendAttempts; ++attempt) {
    ret = dispatchQuery(kind, argument, requestId);
    // From here the callbacks, or the caller's timeout, finish the query.
    if (ret == 0) return;
    if (ret == kTraderNotSupported) break;  // asking again cannot help
    diag(total_log_level::Error, "[查询诊断] %s查询发送被拒 合约=%s 第%d/%d次 rid=%d ret=%d%s", queryKindName(kind),
         argOrDash(argument), attempt, kSendAttempts, requestId, ret, refusalSuffix(ret));
    if (attempt == kSendAttempts) break;
    // A stop during the backoff falls through to the failure path, so the entry is still removed
    // and the context completed.
    if (!pace(timing_.backoff)) break;
  }
  diag(total_log_level::Error, "[查询诊断] %s查询重试%d次后仍被拒 合约=%s rid=%d ret=%d —— 请求未发出",
       queryKindName(kind), kSendAttempts, argOrDash(argument), requestId, ret);
  std::lock_guard<std::mutex> lock(mapMutex_);
  auto found = pending_.find(requestId);
  // Compares the pointer without following it, since the context may be gone by now; an entry that
  // belongs to another query is left alone.
  if (found != pending_.end() && found->second == context) pending_.erase(found);
  ticket->requestId = 0;
  if (!ticket->cancelled) context->complete(false);
}

// Blocks the calling thread until the query thread has done the work, so it must not be called
// from a task or completion on the query thread: the posted task could not run and the wait would
// time out. Only broker error 90 leads to another round; a timeout, a refused send or any other
// error returns false at once. For example, 90, 90 and then a full reply gives true on the third
// round.
bool AccountQueryThread::retryQuery(int kind, const char* argument, AccountQueryContext* context) {
  if (!hasTrader() || context == nullptr) return false;
  const std::string arg = argument != nullptr ? argument : "";
  const uint8_t k = static_cast<uint8_t>(kind & 0xFF);
  for (int attempt = 1; attempt <= kSendAttempts; ++attempt) {
    if (attempt > 1) {
      {
        // complete() ignores a context that is already done, so without this reset the next round
        // would return the old failure at once.
        std::lock_guard<std::mutex> lock(context->mutex);
        context->done = false;
        context->ok = false;
        context->errorId = 0;
      }
      if (!pace(timing_.backoff)) return false;
    }
    // A new ticket for each round: cancelling the last one must not stop this one, and a task of
    // an earlier round still sees its own cancellation.
    auto ticket = std::make_shared<AccountQuerySendTicket>();
    if (!post([this, k, arg, context, ticket] { sendQuery(k, arg, context, ticket); })) return false;
    bool done = false, ok = false;
    int32_t errorId = 0;
    {
      std::unique_lock<std::mutex> lock(context->mutex);
      // The limit covers the time in the queue and in the send window as well as the broker's
      // answer.
      context->cv.wait_for(lock, timing_.syncWait, [context] { return context->done; });
      done = context->done;
      ok = context->ok;
      errorId = context->errorId;
    }
    int32_t requestId = 0;
    {
      std::lock_guard<std::mutex> lock(mapMutex_);
      // Done on success too. Once this lock is released neither a late reply nor a queued task can
      // reach the context, so the caller may destroy it. A reply that slips in just before the
      // lock still counts as a timeout, as done was read earlier.
      ticket->cancelled = true;
      requestId = ticket->requestId;
      if (requestId != 0) {
        auto found = pending_.find(requestId);
        if (found != pending_.end() && found->second == context) pending_.erase(found);
      }
    }
    if (done && ok) return true;
    char reason[64];
    if (errorId != 0) {
      std::snprintf(reason, sizeof reason, "柜台回错误[%d]", errorId);
    } else {
      std::snprintf(reason, sizeof reason, "%s", done ? "柜台回调报错" : "超时无响应");
    }
    diag(total_log_level::Error, "[查询诊断] %s查询失败 合约=%s rid=%d — %s(等待上限 %d ms)", queryKindName(k),
         argOrDash(arg), requestId, reason, static_cast<int>(timing_.syncWait.count()));
    if (errorId != kRetryableBrokerError) return false;
    char line[224];
    std::snprintf(line, sizeof line,
                  "[查询诊断] %s查询柜台回[%d](可重试) 合约=%s 第%d/%d次 —— 退避 1100ms 后换新 rid 重发",
                  queryKindName(k), kRetryableBrokerError, argOrDash(arg), attempt, kSendAttempts);
    writeBackendTotalLog(accountId_.c_str(), 0, 0, 0, total_log_level::Warning, line);
    TracePrint("%s", utf8ToAcp(line));
  }
  return false;
}

// Gives no value on failure, so a caller cannot take the zeroed record for a real account.
std::optional<QKAccountData> AccountQueryThread::queryTradingAccount() {
  if (!hasTrader()) return std::nullopt;
  QKAccountData funds{};
  AccountQueryContext context;
  context.output = &funds;
  context.collector = &collectLastRecord<QKAccountData>;
  if (!retryQuery(kQueryFunds, "", &context)) return std::nullopt;
  return funds;
}

// The query's result is not looked at: after a failure the text holds whatever pieces had arrived.
// An empty string can mean no trader, a failed query or no text.
std::string AccountQueryThread::querySettlementText() {
  if (!hasTrader()) return {};
  std::vector<QKSettlementData> pieces;
  AccountQueryContext context;
  context.output = &pieces;
  context.collector = &appendRecord<QKSettlementData>;
  retryQuery(kQuerySettlement, "", &context);
  std::string text;
  for (const QKSettlementData& piece : pieces) {
    // The length is bounded because a piece may fill its array without a terminating zero.
    text.append(piece.Content, strnlen(piece.Content, sizeof piece.Content));
  }
  return text;
}

// Pass ok to tell an account without orders from a failed query; after a failure the list may hold
// the records that came first.
std::vector<QKOrderData> AccountQueryThread::queryOrders(const char* instrument, bool* ok) {
  std::vector<QKOrderData> orders;
  if (!hasTrader()) {
    if (ok != nullptr) *ok = false;
    return orders;
  }
  AccountQueryContext context;
  context.output = &orders;
  context.collector = &appendRecord<QKOrderData>;
  const bool result = retryQuery(kQueryOrders, instrument, &context);
  if (ok != nullptr) *ok = result;
  return orders;
}

// The operation and its completion share the result list, so the raw output pointer in the context
// stays valid while records arrive. The deadline runs from submission and includes queueing. If
// the submission is refused, done is called with false here on the caller's thread; otherwise it
// is called later by the sweep or by stop(). With false the list may be partly filled.
template <class T>
void AccountQueryThread::submitList(uint8_t kind, std::string argument, std::chrono::milliseconds deadline,
                                    std::function<void(std::vector<T>&&, bool)> done) {
  auto results = std::make_shared<std::vector<T>>();
  auto op = std::make_shared<AsyncOp>();
  op->kind = kind;
  op->argument = std::move(argument);
  op->results = results;
  op->context.output = results.get();
  op->context.collector = &appendRecord<T>;
  op->deadline = Clock::now() + deadline;
  op->completion = [results, done = std::move(done)](bool ok) {
    if (done) done(std::move(*results), ok);
  };
  if (!submitAsync(op)) op->completion(false);
}

void AccountQueryThread::queryTradingAccountAsync(std::function<void(std::vector<QKAccountData>&&, bool)> done) {
  submitList<QKAccountData>(kQueryFunds, std::string(), timing_.asyncDeadline, std::move(done));
}
void AccountQueryThread::queryPositionsAsync(std::string argument,
                                             std::function<void(std::vector<QKPositionData>&&, bool)> done) {
  submitList<QKPositionData>(kQueryPositions, std::move(argument), timing_.asyncDeadline, std::move(done));
}
void AccountQueryThread::queryOrdersAsync(std::string argument,
                                          std::function<void(std::vector<QKOrderData>&&, bool)> done) {
  submitList<QKOrderData>(kQueryOrders, std::move(argument), timing_.asyncDeadline, std::move(done));
}
void AccountQueryThread::queryTradesAsync(std::string argument,
                                          std::function<void(std::vector<QKTradeData>&&, bool)> done) {
  submitList<QKTradeData>(kQueryTrades, std::move(argument), timing_.asyncDeadline, std::move(done));
}
// The argument appears in log lines only; the trader call for this kind takes none.
void AccountQueryThread::queryCombPositionsAsync(std::string argument,
                                                 std::function<void(std::vector<QKCombPosition>&&, bool)> done) {
  submitList<QKCombPosition>(kQueryCombPositions, std::move(argument), timing_.asyncDeadline, std::move(done));
}
void AccountQueryThread::querySettlementAsync(std::string tradingDay,
                                              std::function<void(std::vector<QKSettlementData>&&, bool)> done) {
  submitList<QKSettlementData>(kQuerySettlement, std::move(tradingDay), timing_.settlementDeadline, std::move(done));
}
// The kind is the caller's choice but records are read as QKNoticeData, so it must be a kind that
// delivers that type.
void AccountQueryThread::queryNoticesAsync(int kind, std::string argument,
                                           std::function<void(std::vector<QKNoticeData>&&, bool)> done) {
  submitList<QKNoticeData>(static_cast<uint8_t>(kind & 0xFF), std::move(argument), timing_.asyncDeadline,
                           std::move(done));
}

// Pieces are joined as raw bytes in order of arrival. Pieces of 500, 0 and 120 bytes give a text
// of 620 and are logged as three pieces, one of them empty. done also gets the partial text when
// ok is false.
void AccountQueryThread::querySettlementTextAsync(std::string tradingDay, std::function<void(std::string&&, bool)> done) {
  querySettlementAsync(std::move(tradingDay), [done = std::move(done)](std::vector<QKSettlementData>&& pieces, bool ok) {
    std::string text;
    int empty = 0;
    for (const QKSettlementData& piece : pieces) {
      const std::size_t n = strnlen(piece.Content, sizeof piece.Content);
      if (n == 0) {
        ++empty;
        continue;
      }
      text.append(piece.Content, n);
    }
    TracePrintUtf8("[结算单] 分片拼接: 收到 %d 片(其中空片 %d) → 全文 %d 字节 ok=%d", static_cast<int>(pieces.size()), empty,
               static_cast<int>(text.size()), ok ? 1 : 0);
    if (done) done(std::move(text), ok);
  });
}

// Stays inside the gate from the checks to the post, so stop() cannot empty asyncOps_ in between.
// On false the operation is no longer listed and the caller must run its completion.
bool AccountQueryThread::submitAsync(const std::shared_ptr<AsyncOp>& op) {
  if (!enterAdmission()) return false;
  if (op == nullptr || !running_.load(std::memory_order_acquire) || !hasTrader()) {
    leaveAdmission();
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mapMutex_);
    // Listed before its task is posted, so the sweep and stop() can find it from the start.
    // Clearing idle_ under the same lock keeps a draining thread alive until it is answered or
    // expires.
    asyncOps_.push_back(op);
    idle_.store(false, std::memory_order_release);
  }
  // The task owns a share of the operation, so the context and ticket outlive a timeout that takes
  // it off the list while the task is still queued.
  std::shared_ptr<AsyncOp> held = op;
  // post() enters the gate a second time. If the gate closes between the two entries, the post is
  // refused and the operation is taken back below.
  const bool posted = post([this, held] { sendQuery(held->kind, held->argument, &held->context, held->ticket); });
  if (!posted) {
    std::lock_guard<std::mutex> lock(mapMutex_);
    asyncOps_.remove(op);
  }
  leaveAdmission();
  return posted;
}

// The collector runs under mapMutex_, so it must be brief and must not start or cancel queries
// here. For id 7, two records and then one marked last collect three and complete the query;
// anything later for 7 finds no entry and is dropped. So are replies to cancelled queries.
void AccountQueryThread::onQueryData(const void* record, int requestId, bool last) {
  std::lock_guard<std::mutex> lock(mapMutex_);
  auto found = pending_.find(requestId);
  if (found == pending_.end()) return;
  AccountQueryContext* context = found->second;
  if (context->collector != nullptr) {
    // An exception costs that one record; the query goes on and can still complete with success.
    try {
      context->collector(record, last, context->output);
    } catch (const std::exception& e) {
      debugLine(std::string("[AccountQueryThread] fn_data exception: ") + e.what() + "\n");
    } catch (...) {
      debugLine("[AccountQueryThread] fn_data unknown exception\n");
    }
  }
  if (last) {
    pending_.erase(found);
    context->complete(true);
  }
}

// This callback has no last flag, so its one record is the whole answer.
void AccountQueryThread::onAccountData(const QKAccountData& record, int requestId) {
  onQueryData(&record, requestId, true);
}

// Stores the error before completing, because the waiter reads it as soon as done is set. The
// inner scope releases the context's mutex first, since complete() locks it again. An error for an
// id no longer pending is ignored without a log line.
void AccountQueryThread::onQueryError(int requestId, int errorId, const char* message) {
  {
    std::lock_guard<std::mutex> lock(mapMutex_);
    auto found = pending_.find(requestId);
    if (found == pending_.end()) return;
    AccountQueryContext* context = found->second;
    pending_.erase(found);
    {
      std::lock_guard<std::mutex> contextLock(context->mutex);
      context->errorId = errorId;
    }
    context->complete(false);
  }
  const char* utf8 = message != nullptr ? acpToUtf8(message) : "";
  diag(total_log_level::Error, "[查询诊断] 柜台回错误 rid=%d [%d] %s", requestId, errorId, utf8 != nullptr ? utf8 : "");
}

// Moves finished and expired operations out under the lock and runs their completions after
// releasing it, so a completion may submit new queries. A result is looked at before the deadline:
// a reply that came in time but is swept late still succeeds.
void AccountQueryThread::sweepAsyncOps() {
  const Clock::time_point now = Clock::now();
  std::vector<std::pair<std::shared_ptr<AsyncOp>, bool>> taken;
  {
    std::lock_guard<std::mutex> lock(mapMutex_);
    for (auto it = asyncOps_.begin(); it != asyncOps_.end();) {
      const std::shared_ptr<AsyncOp>& op = *it;
      bool done = false, ok = false;
      {
        std::lock_guard<std::mutex> contextLock(op->context.mutex);
        done = op->context.done;
        ok = op->context.ok;
      }
      if (done) {
        taken.emplace_back(op, ok);
        it = asyncOps_.erase(it);
      } else if (now >= op->deadline) {
        // A task still queued will see this and send nothing; removing the entry makes a late
        // reply miss, so the completion can take the results over.
        op->ticket->cancelled = true;
        if (op->ticket->requestId != 0) {
          auto found = pending_.find(op->ticket->requestId);
          if (found != pending_.end() && found->second == &op->context) pending_.erase(found);
        }
        taken.emplace_back(op, false);
        it = asyncOps_.erase(it);
      } else {
        ++it;
      }
    }
    // Blocking queries have no entry in asyncOps_, so pending_ must be empty too before a drain
    // may end.
    idle_.store(asyncOps_.empty() && pending_.empty(), std::memory_order_release);
  }
  for (auto& [op, ok] : taken) {
    // Not done means the deadline passed; broker errors and refused sends have already written
    // their own lines.
    if (!ok && !op->context.isDone()) {
      int32_t requestId = 0;
      {
        std::lock_guard<std::mutex> lock(mapMutex_);
        requestId = op->ticket->requestId;
      }
      diag(total_log_level::Error, "[查询诊断] %s异步查询超时 合约=%s rid=%d(0=排队中未发出)", queryKindName(op->kind),
           argOrDash(op->argument), requestId);
    }
    // Runs on the query thread and outside the try in run(), so a completion must not throw, wait
    // for a blocking query of this object or call stop().
    if (op->completion) op->completion(ok);
  }
}

// Takes one task per turn and sweeps after it, so a full queue cannot hold back deadlines; with no
// task the sweep comes at least once per idleWait. Tasks still queued at a stop are left for
// stop() to clear.
void AccountQueryThread::run() {
  while (running_.load(std::memory_order_acquire)) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(queueMutex_);
      queueCv_.wait_for(lock, timing_.idleWait,
                        [this] { return !queue_.empty() || !running_.load(std::memory_order_acquire); });
      if (!running_.load(std::memory_order_acquire)) break;
      if (!queue_.empty()) {
        task = std::move(queue_.front());
        queue_.pop_front();
      }
    }
    if (task) {
      try {
        task();
      } catch (const std::exception& e) {
        debugLine(std::string("[AccountQueryThread] task exception: ") + e.what() + "\n");
      } catch (...) {
        debugLine("[AccountQueryThread] unknown task exception\n");
      }
    }
    sweepAsyncOps();
    // Leaves a drain only when the sweep found nothing listed or pending and the queue is empty as
    // well: a queued blocking query shows up in the queue alone.
    if (drain_.load(std::memory_order_acquire) && idle_.load(std::memory_order_acquire)) {
      bool queueEmpty = false;
      {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queueEmpty = queue_.empty();
      }
      if (queueEmpty) {
        running_.store(false, std::memory_order_release);
        break;
      }
    }
  }
}

// stopState_ goes from 0 through 1 (stopping) to 2 (stopped). A second caller waits for the first,
// so the thread is gone and the completions have run when either returns. It joins the query
// thread and so must not be called on it.
void AccountQueryThread::stop() {
  int32_t expected = 0;
  if (!stopState_.compare_exchange_strong(expected, 1)) {
    while (stopState_.load(std::memory_order_acquire) == 1) std::this_thread::yield();
    return;
  }
  // Closed before running_ falls, so each submission either is complete and gets cleaned up below
  // or is refused.
  closeAdmission();
  bool wasRunning = true;
  // Already false when the thread was never started or left by a drain; only the join remains.
  if (!running_.compare_exchange_strong(wasRunning, false)) {
    if (thread_.joinable()) thread_.join();
    stopState_.store(2, std::memory_order_release);
    return;
  }
  {
    // running_ changed without this mutex. Taking it before notifying means the thread cannot be
    // between testing the condition and going to sleep, where it would miss the wake-up; the
    // pacing lock below does the same.
    std::lock_guard<std::mutex> lock(queueMutex_);
    queueCv_.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(pacingMutex_);
    pacingCv_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    // A blocking caller whose task is dropped here is not completed; it leaves when its own wait
    // runs out.
    queue_.clear();
  }
  std::list<std::shared_ptr<AsyncOp>> ops;
  {
    std::lock_guard<std::mutex> lock(mapMutex_);
    ops.swap(asyncOps_);
    for (const auto& op : ops) {
      // Cancelled and forgotten before the completions run, so a late callback cannot write into
      // results being handed over.
      op->ticket->cancelled = true;
      if (op->ticket->requestId != 0) pending_.erase(op->ticket->requestId);
    }
    idle_.store(pending_.empty(), std::memory_order_release);
  }
  // An operation whose reply came but was not swept yet still gets its one completion.
  for (const auto& op : ops) {
    if (!op->completion) continue;
    bool done = false, ok = false;
    {
      std::lock_guard<std::mutex> lock(op->context.mutex);
      done = op->context.done;
      ok = op->context.ok;
    }
    // Runs on the stopping thread with no lock held; an operation without a reply gets false.
    op->completion(done && ok);
  }
  stopState_.store(2, std::memory_order_release);
}

// Lets queued tasks, pending replies and listed operations finish before joining, so it can last
// as long as their deadlines. running_ stays true meanwhile, because clearing it would end run()
// and the pacing waits at once.
void AccountQueryThread::drainStop() {
  int32_t expected = 0;
  if (!stopState_.compare_exchange_strong(expected, 1)) {
    while (stopState_.load(std::memory_order_acquire) == 1) std::this_thread::yield();
    return;
  }
  closeAdmission();
  // Set only after the gate is closed; otherwise the thread could find the queue empty and leave
  // while an admitted caller was still adding a task.
  drain_.store(true, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queueCv_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  running_.store(false, std::memory_order_release);
  stopState_.store(2, std::memory_order_release);
}
