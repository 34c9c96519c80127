// The history and list answers of an account (commands 221, 412 to 416, 702, 710 and 711), run on the
// back end's database-query thread: the account's contract list as bulk frames, stored strategies,
// strategies by status, closed strategies of a time range or of an auto-trade, a strategy's traded
// leg orders and batch orders, and auto-trade details, read through the data-access layer under the
// worker's own user and account ids and pushed into the worker's event ring. An auto-trade's detail
// is read from its stored row (the copy the worker hosts lives on the worker's own thread).

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "backend/account_ledger.h"
#include "backend/node_command_support.h"
#include "backend/query_commands.h"
#include "backend/transport_hooks.h"
#include "backend/worker/contract_list_record.h"
#include "broker/account_contract_tables.h"
#include "db/autotrade_data.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "backend/worker/live_strategy_revisions.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/history_answer_records.h"
#include "backend/worker/worker_events.h"
#include "core/trace_print_utf8.h"
#include "db/cppsqlite3.h"
#include "db/order_history_rows.h"
#include "db/strategy_data.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"

namespace {

template <std::size_t N>
void copyText(char (&field)[N], const std::string& text) {
  copyFixedText(field, N, text.c_str());
}

// The strategy as it leaves the back end: no pointer into a process.
void appendStrategy(std::vector<unsigned char>& out, const FutureStrategy& strategy) {
  auto copy = std::make_unique<FutureStrategy>(strategy);
  copy->multilegContract = nullptr;
  copy->actionLink = nullptr;
  const auto* bytes = reinterpret_cast<const unsigned char*>(copy.get());
  out.insert(out.end(), bytes, bytes + sizeof(FutureStrategy));
}

// Stored strategies as one list. The stored rows do not keep the revision counter: each strategy takes
// the worker's live one, as the single stored strategy's answer does (a front end takes the list's
// copies into its map).
bool pushStrategyList(CTPAccountWorker& worker, int64_t key, const std::vector<std::shared_ptr<FutureStrategy>>& list) {
  std::vector<unsigned char> bytes;
  bytes.reserve(list.size() * sizeof(FutureStrategy));
  for (const auto& s : list) {
    if (!s) continue;
    if (const std::optional<int32_t> live = liveStrategyRevision(worker, s->id)) s->revision = *live;
    appendStrategy(bytes, *s);
  }
  return pushChunkedAnswer(worker, 410, key, static_cast<int32_t>(sizeof(FutureStrategy)), bytes.data(), bytes.size());
}

// One stored strategy with up to four legs, in the 33 chunks of a whole strategy (record size 0). The
// stored row does not keep the revision counter: the answer carries the worker's live one, so that the
// front end's copy it replaces stays in step with the counter the next command is checked against.
void answerStoredStrategy(CTPAccountWorker& worker, ProgramDatabase& db, const char* user, const char* account,
                          int64_t id) {
  std::unique_ptr<FutureStrategy> stored = loadStrategy(db, user, account, id);
  if (!stored) {
    pushChunkedAnswer(worker, 410, id, 0, nullptr, 0);
    return;
  }
  auto strategy = std::make_unique<FutureStrategy>(*stored);
  const auto legs = loadStrategyLegs(db, user, account, id);
  const int n = static_cast<int>(std::min<std::size_t>(legs.size(), kStrategyMaxLegs));
  for (int i = 0; i < n; ++i) strategy->legs[i] = *legs[static_cast<std::size_t>(i)];
  strategy->leg_count = n;
  if (const std::optional<int32_t> live = liveStrategyRevision(worker, id)) strategy->revision = *live;
  std::vector<unsigned char> bytes;
  appendStrategy(bytes, *strategy);
  pushChunkedAnswer(worker, 410, id, 0, bytes.data(), bytes.size());
}

void answerTradedLegOrders(AccountWorker& worker, ProgramDatabase& db, const char* user, const char* account,
                           int64_t strategyId) {
  const auto rows = loadTradedLegOrders(db, user, account, strategyId);
  LegOrderHistoryRecord record;
  if (rows.empty()) {
    std::memset(&record, 0, sizeof record);
    record.first = record.last = 1;
    pushWorkerEvent(worker, 4, 330, &record, sizeof record, false);
    return;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::memset(&record, 0, sizeof record);
    fillHistoryLegOrder(record.order, *rows[i]);
    record.first = i == 0 ? 1 : 0;
    record.last = i + 1 == rows.size() ? 1 : 0;
    pushWorkerEvent(worker, 4, 330, &record, sizeof record, false);
  }
}

// The account's contract table as bulk frames; an account without a table is one empty frame.
void publishContractList(const CTPAccount& account) {
  std::vector<unsigned char> records;
  {
    // The commission refresh writes the rates into the table's records under the ledger's lock.
    std::unique_lock<std::recursive_mutex> lock;
    if (AccountLedger* ledger = account.ledger()) lock = std::unique_lock<std::recursive_mutex>(ledger->mutex());
    records = contractListRecords(findAccountContractTable(account.id));
  }
  const int count = static_cast<int>(records.size() / kContractListRecordSize);
  if (!publishContractTable(account.exchange_type, account.id, count > 0 ? records.data() : nullptr, count))
    TracePrintUtf8("[HISTORY] contract list of %s not sent: no stream server\n", account.id);
}

// A stored auto-trade's detail with the 盈亏 its live object in the worker shows (a spread maker's
// open rounds at the market on top of the stored realised total).
void fillStoredAutoTradeDetail(CTPAccountWorker& worker, const tillerbay::ZRAutoTrade& stored,
                               tillerbay::ZRAutoTradeData& detail) {
  tillerbay::fillAutoTradeDetail(stored, detail);
  detail.totalFinalGainLoss += worker.autoTrades().shownOverRealised(stored.id);
}

// One auto-trade's detail in 17 chunks under its id; not stored: the empty answer.
void publishAutoTradeDetail(CTPAccountWorker& worker, ProgramDatabase& db, const char* user, const char* account,
                            int64_t id) {
  AutoTradePtr stored = loadAutotrade(db, user, account, id);
  if (!stored) {
    pushChunkedAnswer(worker, 710, id, 0, nullptr, 0);
    return;
  }
  stored->loadParams(&db);  // the kind's own settings (a formula's name, text and parameters)
  auto detail = std::make_unique<tillerbay::ZRAutoTradeData>();
  fillStoredAutoTradeDetail(worker, *stored, *detail);
  pushChunkedAnswer(worker, 710, id, 0, detail.get(), sizeof *detail);
}

// The account's auto-trades of one status, newest first, as one list of detail records.
void emitAutoTradeDetails(CTPAccountWorker& worker, ProgramDatabase& db, const char* user, const char* account,
                          int32_t status, int64_t key) {
  std::vector<AutoTradePtr> list;
  if (user != nullptr) loadAutotradesByStatus(db, user, account, status, list);
  std::vector<unsigned char> bytes(list.size() * sizeof(tillerbay::ZRAutoTradeData));
  auto detail = std::make_unique<tillerbay::ZRAutoTradeData>();
  for (std::size_t i = 0; i < list.size(); ++i) {
    list[i]->loadParams(&db);
    fillStoredAutoTradeDetail(worker, *list[i], *detail);
    std::memcpy(bytes.data() + i * sizeof *detail, detail.get(), sizeof *detail);
  }
  pushChunkedAnswer(worker, 710, key, static_cast<int32_t>(sizeof(tillerbay::ZRAutoTradeData)), bytes.data(),
                    bytes.size());
}

void runHistoryAnswer(AccountWorker& target, const BackendQueryRequest& q) {
  auto* worker = dynamic_cast<CTPAccountWorker*>(&target);
  if (worker == nullptr || worker->account() == nullptr) return;
  const CTPAccount& own = *worker->account();
  // The answer is about the worker's own account: a request naming another one gets the empty answer.
  const bool foreign = !q.accountId.empty() && q.accountId != own.id;
  const char* user = own.user_id;
  const char* account = own.id;
  ProgramDatabase& db = nodeCommandDatabase();
  try {
    switch (q.code) {
      case 412:
        if (foreign) pushChunkedAnswer(target, 410, q.id, 0, nullptr, 0);
        else answerStoredStrategy(*worker, db, user, account, q.id);
        break;
      case 413: {
        std::vector<std::shared_ptr<FutureStrategy>> list;
        if (!foreign) loadStrategiesByStatus(db, user, account, q.group, list);
        pushStrategyList(*worker, q.token, list);
        break;
      }
      case 415: {
        std::vector<std::shared_ptr<FutureStrategy>> list;
        if (!foreign) loadClosedStrategiesInRange(db, user, account, static_cast<int32_t>(q.from), static_cast<int32_t>(q.to), list);
        pushStrategyList(*worker, q.token, list);
        break;
      }
      case 414:
        if (foreign) answerTradedLegOrders(target, db, "", "", 0);
        else answerTradedLegOrders(target, db, user, account, q.id);
        break;
      case 416: {
        std::vector<StrategyBatchOrderRow> rows;
        if (!foreign) rows = loadBatchOrderRows(db, user, account, q.id);
        pushChunkedAnswer(target, 411, q.token, static_cast<int32_t>(sizeof(StrategyBatchOrderRow)), rows.data(),
                          rows.size() * sizeof(StrategyBatchOrderRow));
        break;
      }
      case 221:
        if (!foreign) publishContractList(own);
        break;
      case 702:
        if (foreign) pushChunkedAnswer(target, 710, q.id, 0, nullptr, 0);
        else publishAutoTradeDetail(*worker, db, user, account, q.id);
        break;
      case 710:
        emitAutoTradeDetails(*worker, db, foreign ? nullptr : user, account, q.group, q.token);
        break;
      case 711: {
        std::vector<std::shared_ptr<FutureStrategy>> list;
        if (!foreign) loadClosedStrategiesOfAutotrade(db, user, account, q.id, list);
        pushStrategyList(*worker, q.token, list);
        break;
      }
      default:
        TracePrintUtf8("[HISTORY] query %d has no answer acct=%s\n", q.code, account);
        break;
    }
  } catch (const CppSQLite3Exception& e) {
    TracePrintUtf8("[DB异常] history query %d: %s\n", q.code, e.errorMessage());
  }
}

}  // namespace

void fillHistoryLegOrder(StrategyHistoryLegOrder& out, const StrategyLegOrderRow& row) {
  std::memset(&out, 0, sizeof out);
  out.id = row.id;
  copyText(out.user_id, row.user_id);
  copyText(out.account_id, row.account_id);
  out.strategy_id = row.strategy_id;
  out.leg_id = row.leg_id;
  out.batch_id = row.batch_id;
  out.autotrade_id = row.autotrade_id;
  out.trigerline_id = row.trigerline_id;
  copyText(out.underlying, row.underlying);
  copyText(out.underlying_name, row.underlying_name);
  copyText(out.contract, row.contract);
  copyText(out.contract_name, row.contract_name);
  out.is_real_trade = row.is_real_trade;
  out.type = row.type;
  out.status = row.status;
  out.direction = row.direction;
  out.action = row.action;
  out.price = row.price;
  out.time_condition = row.time_condition;
  out.origin_volume = row.origin_volume;
  out.trade_volume = row.trade_volume;
  out.trade_price = row.trade_price;
  copyText(out.memo, row.memo);
  out.accumulate_quantity = row.accumulate_quantity;
  out.accumulate_amount = row.accumulate_amount;
  out.accumulate_commission = row.accumulate_commission;
  out.last_open_trade_price = row.last_open_trade_price;
  out.retry_count = row.retry_count;
  out.created_date = row.created_date;
}

bool pushChunkedAnswer(AccountWorker& worker, int32_t code, int64_t key, int32_t recordSize, const void* bytes,
                       std::size_t total, bool broadcast) {
  ChunkRecord c;
  if (total == 0 || bytes == nullptr) {
    std::memset(&c, 0, sizeof c);
    c.key = key;
    c.last = 1;
    return pushWorkerEvent(worker, 4, code, &c, sizeof c, false);
  }
  const std::size_t count = (total + sizeof c.data - 1) / sizeof c.data;
  const auto* data = static_cast<const unsigned char*>(bytes);
  bool ok = true;
  for (std::size_t i = 0; i < count; ++i) {
    std::memset(&c, 0, sizeof c);
    c.key = key;
    c.chunkIndex = static_cast<int32_t>(i);
    c.chunkCount = static_cast<int32_t>(count);
    c.totalBytes = static_cast<int32_t>(total);
    c.last = i + 1 == count ? 1 : 0;
    c.broadcast = broadcast ? 1 : 0;
    c.recordSize = recordSize;
    const std::size_t offset = i * sizeof c.data;
    std::memcpy(c.data, data + offset, std::min(sizeof c.data, total - offset));
    ok = pushWorkerEvent(worker, 4, code, &c, sizeof c, false) && ok;
  }
  return ok;
}

void installHistoryAnswers() { installBackendQueryRunner(&runHistoryAnswer); }
