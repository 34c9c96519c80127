// The worker's side of the message volume: counting its leg orders' reports, the check before a
// send, event 230, the limit table and the periodic stage with its database round trip.

#include <cstdio>
#include <cstring>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/leg_order_working.h"
#include "backend/worker/worker_events.h"
#include "broker/instrument_tables.h"
#include "core/async_log_file.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "db/async_db_writer.h"
#include "db/cppsqlite3.h"
#include "db/program_database.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"
#include "broker/qk_trader_api.h"

namespace {

// Joins the worker to its message volume book, which reports back through sinks for events,
// warnings, trace lines and database writes. Order reports are counted on their way in, and the
// limit check reads the same book. A periodic stage adopts the trading day on its first effective
// pass: it sets the day, restores stored rows, emits them, purges old history and loads the
// limits. Later passes flush the book and move it to the next day when the flush says so. Database
// rows are built here as separate records, field by field.
MessageVolumeRecord storedRow(const WorkerMessageVolume& r) {
  MessageVolumeRecord row;
  row.order_count = r.order_count;
  row.cancel_open_count = r.cancel_open_count;
  row.cancel_close_count = r.cancel_close_count;
  row.cancel_fak_count = r.cancel_fak_count;
  row.filled_order_count = r.filled_order_count;
  row.query_count = r.query_count;
  std::memcpy(row.contract, r.contract, sizeof row.contract);
  return row;
}

}  // namespace

// Returns 0 when the contract is not in the instrument table, and callers pass that 0 on as the
// exchange code.
int CTPAccountWorker::exchangeCodeOf(const char* contract) {
  if (const ContractTradeInfo* info = findContractTradeInfo(contract)) return exchangeIdToCode(info->exchange);
  return 0;
}

// The sinks capture this, so the book may call them only while the worker exists.
void CTPAccountWorker::installMessageVolumeSinks() {
  MessageVolumeBook::Sinks sinks;
  sinks.emit = [this](const WorkerMessageVolume& r) { emitMessageVolume(r); };
  sinks.warn = [this](const char* text) { writeOperationLog(nullptr, nullptr, 2, text); };
  sinks.trace = [](const char* line) { TracePrintUtf8("%s\n", line); };
  sinks.write = [this](const char* day, const WorkerMessageVolume& r) {
    // The row travels as a copy; the writer's thread never touches the live record.
    AsyncDBWriter* writer = g_async_db_writer.load(std::memory_order_acquire);
    if (writer == nullptr || database_ == nullptr || account_ == nullptr) return;
    // The task owns its day, account and row, because the pointers handed to the sink need not
    // outlive this call.
    writer->postTask([db = database_, day = std::string(day), account = std::string(account_->id),
                      row = storedRow(r)] { writeMessageVolume(*db, day.c_str(), account.c_str(), row); });
  };
  messageVolume_.setSinks(std::move(sinks));
}

bool CTPAccountWorker::emitMessageVolume(const WorkerMessageVolume& r) {
  QKContractMessageVolumeUpdate u;
  std::memset(&u, 0, sizeof u);
  if (account_ != nullptr) copyFixedText(u.accountId, account_->id);
  // Copies one byte less than the field holds; the memset above leaves the last byte zero, so the
  // contract stays terminated.
  std::memcpy(u.contract, r.contract, sizeof u.contract - 1);
  u.orderCount = r.order_count;
  u.cancels = r.cancel_open_count + r.cancel_close_count;
  u.filledCount = r.filled_order_count;
  u.fakCancelCount = r.cancel_fak_count;
  // Leaves the FAK cancels out: 10 orders, 3 open, 2 close and 4 FAK cancels give cancels 5, total
  // 15 and fakCancelCount 4.
  u.total = u.orderCount + u.cancels;
  u.infoLimit = r.info_limit;
  u.fakCancelLimit = r.fak_cancel_limit;
  u.limitReached = reachedLimit(r, nullptr, nullptr) ? 1 : 0;
  return pushWorkerEvent(*this, 4, 230, &u, sizeof u, false);
}

// Reports without a leg order are not counted. The flags read from the leg order tell the book
// what was already counted for it.
void CTPAccountWorker::countOrderMessage(const QKOrderData& order, StrategyBatchLegOrder* legOrder,
                                         StrategyBatchOrder* batch) {
  if (legOrder == nullptr) return;
  const LegOrderCountedFlags f = legOrderCountedFlags(*legOrder);
  MessageCountFlags flags{f.order, f.fill, f.cancel, legOrder->action == 0, batch != nullptr && batch->type == 1};
  messageVolume_.countOrder(order, exchangeCodeOf(order.InstrumentID), flags);
}

bool CTPAccountWorker::checkContractMessageLimits(const char* contract, std::string* text) {
  return messageVolume_.checkLimits(contract, exchangeCodeOf(contract), text);
}

// Without a database or account the list stays empty, and the book is still given that empty list.
void CTPAccountWorker::applyContractLimits() {
  std::vector<ContractLimitSetting> rows;
  if (database_ != nullptr && account_ != nullptr) loadContractLimitSettings(*database_, account_->id, rows);
  messageVolume_.applyLimits(rows, [this](const char* code) { return exchangeCodeOf(code); });
}

void CTPAccountWorker::runMessageVolumeStage() {
  // Only every 500th call goes on. The counter restarts before the checks below, so a missing
  // trader or empty trading day costs another 500 calls.
  if (++messageVolumeRuns_ < 500) return;
  messageVolumeRuns_ = 0;
  std::string report;
  if (orderSlots_->auditFrozenBuckets("periodic", &report) > 0) TracePrintUtf8("%s", report.c_str());

  QKTraderApi* t = trader();
  if (t == nullptr) return;
  char day[9] = {};
  t->copyTradingDay(day);
  if (day[0] == '\0') return;

  // An empty day in the book marks the first effective pass, which ends with the return below and
  // never reaches the flush.
  if (messageVolume_.tradingDay().empty()) {
    messageVolume_.setTradingDay(day);
    if (database_ != nullptr && account_ != nullptr) {
      std::vector<MessageVolumeRecord> rows;
      loadMessageVolume(*database_, day, account_->id, rows);
      const int n = messageVolume_.restore(rows, [this](const char* code) { return exchangeCodeOf(code); });
      if (n > 0) TracePrintUtf8("[信息量] 回填 交易日[%s] %d 合约\n", day, n);
    }
    // Comes after the restore, so the events carry the restored counts.
    if (account_ != nullptr) messageVolume_.emitActive();
    if (database_ != nullptr) {
      try {
        purgeMessageVolumeHistory(*database_);
      } catch (const CppSQLite3Exception& e) {
        TracePrintUtf8("[DB异常] %s: %s\n", "purgeMessageVolume", e.errorMessage());
      }
    }
    applyContractLimits();
    return;
  }
  // Copied before setTradingDay replaces it, since the log line names both days.
  const std::string old = messageVolume_.tradingDay();
  if (messageVolume_.flush(day)) {
    char line[256];
    std::snprintf(line, sizeof line, "%s\t信息\t信息量已翻日清零 [%s]→[%s].", nowBeijingText(), old.c_str(), day);
    if (accountLog_) accountLog_->appendLine(utf8ToAcp(line));
    messageVolume_.setTradingDay(day);
  }
}
