/*
 * Fetches commission and margin rates for one contract at a time on a background thread and
 * spreads them to the account's contract table, the database, the ledger and the stream. Requests
 * put codes into queue_, and pending_ holds each from then until it is done, so a code is not
 * queued twice. A failed code stays pending and waits in retries_ with a growing delay. mutex_
 * covers these containers and is released during a query; the contract figures are written under
 * the ledger's own lock.
 */
#include "backend/commission_refresh_thread.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "backend/account_ledger.h"
#include "backend/account_query_thread.h"
#include "shared/runtime/backend_flags.h"
#include "shared/records/commission_ratios.h"
#include "shared/records/ctp_account.h"
#include "shared/records/exchange_type.h"
#include "shared/records/wire_records.h"
#include "backend/transport_hooks.h"
#include "broker/account_contract_tables.h"
#include "shared/records/contract_trade_info.h"
#include "broker/fix_string_object_pool_map.h"
#include "core/async_log_file.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "db/async_db_writer.h"
#include "db/db_write_request.h"
#include "db/rate_and_maker_data.h"
#include "platform/ctp/ThostFtdcUserApiStruct.h"

namespace {

// Declared apart from its definition to carry the attribute that lets the compiler check the
// arguments against the format.
void debugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugLine(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  TracePrintUtf8("%s", line);
}

// Excludes 0 and includes 1; NaN fails both comparisons and is refused too.
bool inUnitInterval(double v) { return v > 0 && v <= 1; }

}  // namespace

// Doubles per failure up to a ceiling: 1 gives 2, 3 gives 8, 9 gives 512, and from 10 on it is
// 600. The early return also keeps the shift small for large counts.
int64_t commissionRetryDelaySeconds(int32_t failures) noexcept {
  if (failures <= 0) return 1;
  if (failures >= 10) return 600;
  const int64_t delay = int64_t{1} << failures;
  return delay > 600 ? 600 : delay;
}

// Prefers the asynchronous writer; when there is none or it refuses the request, the row is
// written on the calling thread. A null database drops the row even if a writer exists.
void saveMarginRateAsync(ProgramDatabase* database, const MarginRateRow& row) {
  if (database == nullptr) return;
  DbWriteRequest request = makeMarginRateWrite(row);
  AsyncDBWriter* writer = g_async_db_writer.load(std::memory_order_acquire);
  if (writer != nullptr && writer->postRequest(request)) return;
  executeDbWriteRequest(*database, request);
}

CommissionRefreshThread::CommissionRefreshThread(CTPAccount* account, AccountQueryThread* queryThread,
                                                 ProgramDatabase* database, AsyncLogFile* log,
                                                 std::chrono::milliseconds retryUnit)
    : account_(account), queryThread_(queryThread), database_(database), log_(log), retryUnit_(retryUnit) {}

CommissionRefreshThread::~CommissionRefreshThread() { stop(); }

void CommissionRefreshThread::start() {
  bool expected = false;
  if (!running_.compare_exchange_strong(expected, true)) return;
  thread_ = std::thread([this] { run(); });
}

// Acts once; later calls return without waiting. Codes still queued are dropped, but a query under
// way is finished first, because run looks at the flag only between codes and the join waits for
// it.
void CommissionRefreshThread::stop() {
  bool expected = false;
  if (!stopped_.compare_exchange_strong(expected, true)) return;
  running_.store(false, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cv_.notify_all();
  }
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    }
    thread_.join();
  }
}

// A new code is queued. One waiting for its retry is made due now and keeps its failure count, so
// another refusal still lengthens the delay. One already queued or being asked is left alone,
// which its missing entry or a dueTime of max() shows.
void CommissionRefreshThread::request(const std::string& code) {
  if (code.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  asked_.insert(code);
  if (pending_.insert(code).second) {
    queue_.push_back(code);
    cv_.notify_one();
    return;
  }
  auto found = retries_.find(code);
  if (found != retries_.end() && found->second.dueTime != Clock::time_point::max()) {
    found->second.dueTime = Clock::now();
    cv_.notify_one();
  }
}

// asked_ keeps a code even after its refresh is done, so a contract asked for earlier is not asked
// again here. The lock is given up before request, which takes the same non-recursive mutex.
void CommissionRefreshThread::requestOnce(const std::string& code) {
  if (code.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (asked_.count(code) != 0) return;
  }
  request(code);
}

// Unlike request, this does not bring forward a code that waits for its retry. A code listed twice
// is queued once, and one wake-up is enough for the single thread.
void CommissionRefreshThread::requestMany(const std::vector<std::string>& codes) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool added = false;
  for (const std::string& code : codes) {
    if (!code.empty()) asked_.insert(code);
    if (code.empty() || !pending_.insert(code).second) continue;
    queue_.push_back(code);
    added = true;
  }
  if (added) cv_.notify_one();
}

// Stays true between retries as well, until the code is refreshed or dropped.
bool CommissionRefreshThread::isPending(const std::string& code) {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_.count(code) != 0;
}

int32_t CommissionRefreshThread::failuresOf(const std::string& code) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = retries_.find(code);
  return found == retries_.end() ? 0 : found->second.failures;
}

void CommissionRefreshThread::run() {
  debugLine("[CommissionRefreshThread] started\n");
  for (;;) {
    std::string code;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The wait has to be bounded: a retry falling due does not make the predicate true, so it is
      // the time-out that brings the loop back to look at retries_.
      cv_.wait_for(lock, std::min<std::chrono::milliseconds>(retryUnit_, std::chrono::seconds(1)),
                   [this] { return !queue_.empty() || !running_.load(std::memory_order_acquire); });
      if (!running_.load(std::memory_order_acquire)) break;
      const Clock::time_point now = Clock::now();
      for (auto& [key, entry] : retries_) {
        if (entry.dueTime != Clock::time_point::max() && entry.dueTime <= now) {
          queue_.push_back(key);
          // max() marks the entry as queued or being asked. It stops the next pass from queueing
          // the code again, while the entry itself stays to keep the failure count.
          entry.dueTime = Clock::time_point::max();
        }
      }
      if (queue_.empty()) continue;
      code = std::move(queue_.front());
      queue_.pop_front();
    }
    // While the back end is closing, codes are taken off without a query and forgotten below,
    // counted neither as refreshed nor as failed.
    if (backendClosing.load(std::memory_order_acquire) == 0) {
      if (!refreshOne(code)) {
        failed_.fetch_add(1);
        int32_t failures = 0;
        int64_t delay = 0;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          CommissionRetryEntry& entry = retries_[code];
          failures = ++entry.failures;
          delay = commissionRetryDelaySeconds(failures);
          // Counted from the end of the failed query, in units of retryUnit_: the third failure
          // waits 8 units.
          entry.dueTime = Clock::now() + retryUnit_ * delay;
        }
        // A retry is routine: the diagnostic log's.
        debugLine("[CommissionRefreshThread] query failed contract=%s fail#%d, %llds后重试\n", code.c_str(), failures,
                  static_cast<long long>(delay));
        // The trader hears of a contract's refusal once; the retries after it go to the debug output.
        if (log_ != nullptr && failures == 1) {
          // The account log takes lines in the system code page.
          char line[384];
          std::snprintf(line, sizeof line, "%s 合约%s的手续费率查询被拒, %lld秒后重试; 查到之前其成交的手续费暂记0, 查到后补记",
                        nowBeijingText(), code.c_str(), static_cast<long long>(delay));
          log_->appendLine(utf8ToAcp(line));
        }
        // Skips the erase below, so the code stays in pending_ and a new request cannot queue a
        // second copy.
        continue;
      }
      refreshed_.fetch_add(1);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A request made while this query ran found the code pending and added nothing, so this answer
    // serves it as well.
    pending_.erase(code);
    retries_.erase(code);
  }
  debugLine("[CommissionRefreshThread] stopped refreshed=%llu failed=%llu\n",
            static_cast<unsigned long long>(refreshed_.load()), static_cast<unsigned long long>(failed_.load()));
}

// The result tells run what to do with the code: true ends it, also when there is nothing to ask,
// and false schedules a retry. Only the commission query decides this; the margin steps further
// down can fail without causing one.
bool CommissionRefreshThread::refreshOne(const std::string& code) {
  if (account_ == nullptr || queryThread_ == nullptr) return true;
  FIX_STRING_OBJECT_POOL_MAP* table = findAccountContractTable(account_->id);
  ContractTradeInfo* info = table != nullptr ? table->find(code.c_str()) : nullptr;
  if (info == nullptr) return true;  // nothing to learn for a contract the account does not know
  if (!queryThread_->running()) return false;

  const bool option = info->isOption;
  QKOptionCommissionData rates{};
  AccountQueryContext context;
  bool ok = false;
  if (option) {
    context.output = &rates;
    context.collector = &collectLastRecord<QKOptionCommissionData>;
    ok = queryThread_->retryQuery(kQueryOptionCommission, code.c_str(), &context);
  } else {
    QKCommissionData plain{};
    context.output = &plain;
    context.collector = &collectLastRecord<QKCommissionData>;
    ok = queryThread_->retryQuery(kQueryCommission, code.c_str(), &context);
    // Both kinds continue with one record type. This needs QKOptionCommissionData to begin with
    // the same layout as QKCommissionData.
    std::memcpy(&rates, &plain, sizeof plain);
  }
  // The record started zeroed, so an empty InstrumentID means that no record was collected.
  // Without this check an empty answer would be stored as a commission of zero.
  if (!ok || rates.InstrumentID[0] == '\0') return false;

  CThostFtdcInstrumentCommissionRateField record{};
  record.OpenRatioByMoney = rates.OpenRatioByMoney;
  record.OpenRatioByVolume = rates.OpenRatioByVolume;
  record.CloseRatioByMoney = rates.CloseRatioByMoney;
  record.CloseRatioByVolume = rates.CloseRatioByVolume;
  record.CloseTodayRatioByMoney = rates.CloseTodayRatioByMoney;
  record.CloseTodayRatioByVolume = rates.CloseTodayRatioByVolume;
  // Copied because the posted task may run after this function has returned. It captures the
  // database pointer by value and needs neither this object nor the account, but the database must
  // outlive it.
  const std::string userId = account_->user_id, accountId = account_->id;
  AsyncDBWriter* writer = g_async_db_writer.load(std::memory_order_acquire);
  if (writer != nullptr) {
    ProgramDatabase* db = database_;
    writer->postTask([db, userId, accountId, code, record] {
      if (db != nullptr) saveCommissionRate(*db, userId.c_str(), accountId.c_str(), code.c_str(), record);
    });
  } else if (database_ != nullptr) {
    saveCommissionRate(*database_, userId.c_str(), accountId.c_str(), code.c_str(), record);
  }
  CommissionRatios ratios;
  ratios.openByMoney = rates.OpenRatioByMoney;
  ratios.openByVolume = rates.OpenRatioByVolume;
  ratios.closeByMoney = rates.CloseRatioByMoney;
  ratios.closeByVolume = rates.CloseRatioByVolume;
  ratios.closeTodayByMoney = rates.CloseTodayRatioByMoney;
  ratios.closeTodayByVolume = rates.CloseTodayRatioByVolume;
  // May be null; the locks below then stay empty and the figures are written without one.
  AccountLedger* ledger = account_->ledger();
  {
    // The ledger reads these figures under its lock; write them under it too.
    std::unique_lock<std::recursive_mutex> lock;
    if (ledger != nullptr) lock = std::unique_lock<std::recursive_mutex>(ledger->mutex());
    // The worker reads them without a lock while it values and books its strategies.
    setCommissionRatios(*info, ratios);
    // Comes after the new ratios are in the record it is handed, and within the same locked
    // section, so no other holder of the lock gets in between.
    if (ledger != nullptr) ledger->chargeFeesAwaitingRates(*info);
  }
  // The rates as the broker gave them, for the diagnostic log.
  TracePrintUtf8("%s [COMMISSION] ok contract=%s isOption=%d openM=%f openV=%f closeM=%f closeV=%f closeTodayM=%f "
                 "closeTodayV=%f",
                 nowBeijingText(), code.c_str(), option ? 1 : 0, rates.OpenRatioByMoney, rates.OpenRatioByVolume,
                 rates.CloseRatioByMoney, rates.CloseRatioByVolume, rates.CloseTodayRatioByMoney,
                 rates.CloseTodayRatioByVolume);

  if (queryThread_->running()) {
    // The simulated counter charges a sold option by its margin rate, as a future: a paper account's
    // books take that rate for its options too.
    const bool byRate = !option || account_->exchange_type == static_cast<int>(ExchangeType::PaperCTP);
    // Futures always go this way, and options only on a PaperCTP account; an option on another
    // account has its cost per lot queried instead.
    if (byRate) {
      QKMarginRateData margin{};
      AccountQueryContext marginContext;
      marginContext.output = &margin;
      marginContext.collector = &collectLastRecord<QKMarginRateData>;
      // A long rate of 0.12 is taken, while 0 or 12 leaves both the record and the database as
      // they were. The short rate is tested on its own, so a bad one keeps the previous short
      // value beside the new long one.
      if (queryThread_->retryQuery(kQueryMarginRate, code.c_str(), &marginContext) &&
          inUnitInterval(margin.LongMarginRatioByMoney)) {
        {
          std::unique_lock<std::recursive_mutex> lock;
          if (ledger != nullptr) lock = std::unique_lock<std::recursive_mutex>(ledger->mutex());
          info->longMarginRatio = margin.LongMarginRatioByMoney;
          if (inUnitInterval(margin.ShortMarginRatioByMoney)) info->shortMarginRatio = margin.ShortMarginRatioByMoney;
        }
        // Outside the ledger lock, since the write may happen on this thread and would hold up
        // everyone waiting for the ledger.
        saveMarginRateAsync(database_, makeMarginRateRow(userId.c_str(), accountId.c_str(), code.c_str(),
                                                         margin.LongMarginRatioByMoney, margin.LongMarginRatioByVolume,
                                                         margin.ShortMarginRatioByMoney,
                                                         margin.ShortMarginRatioByVolume, 0, margin.IsRelative));
      }
    } else {
      QKOptionCostData cost{};
      AccountQueryContext costContext;
      costContext.output = &cost;
      costContext.collector = &collectLastRecord<QKOptionCostData>;
      if (queryThread_->retryQuery(kQueryOptionCost, code.c_str(), &costContext) && cost.FixedMargin > 0 &&
          std::isfinite(cost.FixedMargin)) {
        // The larger of the two applies: a fixed margin of 3000 with a minimum of 3500 gives 3500
        // per lot.
        const double m = std::max(cost.FixedMargin, cost.MiniMargin);
        {
          std::unique_lock<std::recursive_mutex> lock;
          if (ledger != nullptr) lock = std::unique_lock<std::recursive_mutex>(ledger->mutex());
          info->optionMarginPerLot = m;
        }
        saveMarginRateAsync(database_, makeMarginRateRow(userId.c_str(), accountId.c_str(), code.c_str(), 0, 0, 0, 0, m, 0));
      }
    }
  }

  if (ledger != nullptr && ledger->m_accountId[0] != '\0') {
    if (ContractTradeInfo* held = ledger->findContract(ledger->m_accountId, code.c_str())) {
      std::lock_guard<std::recursive_mutex> lock(ledger->mutex());
      // Quantities are open lots times the multiplier, so 3 long lots at a multiplier of 10 give
      // 30. Both sides are set before the margin update, which works on this same record.
      ledgerLongQtyMult(*held) = ledger->openVolume(code.c_str(), +1) * held->multiplier;
      ledgerShortQtyMult(*held) = ledger->openVolume(code.c_str(), -1) * held->multiplier;
      ledger->updateContractMargin(*held, 0);
    }
  }

  if (hasStreamPublisher()) {
    CommissionRateUpdate update{};
    update.exchangeType = account_->exchange_type;
    copyFixedText(update.accountId, account_->id);
    copyFixedText(update.contract, code.c_str());
    update.openRatioByMoney = ratios.openByMoney;
    update.openRatioByVolume = ratios.openByVolume;
    update.closeRatioByMoney = ratios.closeByMoney;
    update.closeRatioByVolume = ratios.closeByVolume;
    update.closeTodayRatioByMoney = ratios.closeTodayByMoney;
    update.closeTodayRatioByVolume = ratios.closeTodayByVolume;
    // Read from the contract record and not from the query above, so a failed cost query sends the
    // value already held.
    update.optionFixedMargin = info->optionMarginPerLot;
    auto event = std::make_unique<StreamEvent>();
    std::memset(event.get(), 0, sizeof *event);
    event->header = 24;
    event->type = 4;
    event->code = 220;
    copyFixedText(event->key, code.c_str());
    event->recordCount = 1;
    // The update travels as raw bytes, so its size must fit the event's payload and the reader
    // must use the same struct layout.
    event->payloadLength = sizeof update;
    std::memcpy(event->payload, &update, sizeof update);
    publishEvent(*event);
  }
  return true;
}
