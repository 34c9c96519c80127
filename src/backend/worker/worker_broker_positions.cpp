// The worker's two views of the broker's positions: the four position slots per contract in the
// account's contract table (written from the broker's rows once, at set-up; afterwards the reports
// keep them) and the stored broker rows behind the front end's position list, replaced as a whole
// under the position lock by a requery that never touches the slots. Combination positions of
// stock-option accounts are published from the worker's combination snapshot.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "backend/account_query_thread.h"
#include "backend/worker/account_query_records.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_events.h"
#include "broker/account_contract_tables.h"
#include "broker/fix_string_object_pool_map.h"
#include "core/async_log_file.h"
#include "core/backend_total_log.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/exchange_type.h"
#include "shared/records/wire_records.h"

namespace {


// A fixed broker text that may fill its whole field.
template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Kinds 0, 1, 2 and 4 keep separate lots for yesterday and today and share one path below. Kind 3,
// stock options, has its own branch in applyBrokerPositions, and takeSettledPositionSlots leaves
// its slots alone.
bool isFuturesKind(int kind) noexcept { return kind == 0 || kind == 1 || kind == 2 || kind == 4; }

}  // namespace

void CTPAccountWorker::storeBrokerPositions(std::vector<QKPositionData> rows) {
  std::lock_guard<std::mutex> lock(positionsMutex_);
  brokerPositions_ = std::move(rows);
}

// Returns a copy taken under the lock, so a caller can walk the rows while a requery replaces the
// stored list.
std::vector<QKPositionData> CTPAccountWorker::brokerPositions() {
  std::lock_guard<std::mutex> lock(positionsMutex_);
  return brokerPositions_;
}

// Splits each broker row into its yesterday and today lots and writes them to the slots of the
// row's side. A short row with position 5 and TodayPosition 2 sets ydShortLots to 3 and
// tdShortLots to 2. Slots are assigned here and a part of zero writes nothing, unlike
// takeSettledPositionSlots, which zeroes first and then adds.
void CTPAccountWorker::applyBrokerPositions(const char* accountId, const std::vector<QKPositionData>& rows) {
  const int kind = account_ != nullptr ? account_->exchange_type : exchangeType();
  const char* acct = accountId && *accountId ? accountId : (account_ ? account_->id : "-");
  if (isFuturesKind(kind)) {
    for (const QKPositionData& row : rows) {
      const std::string contract = fieldText(row.InstrumentID);
      const bool isShort = row.direction != 0;
      const int today = row.TodayPosition;
      const int yesterday = row.position - today;
      char text[256];
      std::snprintf(text, sizeof text, "%s %s 昨%d 今%d", contract.c_str(), isShort ? "空" : "多", yesterday, today);
      writeOperationLog(nullptr, nullptr, 1, text);
      TracePrintUtf8("%s\n", text);
      // A contract missing from the account's table has no slots to write, so the row ends in an
      // error log line and the loop goes on with the next row.
      ContractTradeInfo* info = findContractTradeInfo(contract.c_str());
      char line[512];
      if (info == nullptr) {
        std::snprintf(line, sizeof line,
                      "[POS-SET] [!!] %s 在本账户合约表中**查不到** —— 持仓(昨%d 今%d)未能写入账本, "
                      "该合约将无法平仓(可平恒 0)。请检查合约表装载是否早于持仓查询。",
                      contract.c_str(), yesterday, today);
        writeBackendTotalLog(acct, 0, 0, 0, total_log_level::Error, line);
        continue;
      }
      if (yesterday > 0) (isShort ? info->ydShortLots : info->ydLongLots) = yesterday;
      if (today > 0) (isShort ? info->tdShortLots : info->tdLongLots) = today;
      std::snprintf(line, sizeof line, "[POS-SET] %s %s 昨=%d 今=%d 柜台冻结=%d → 槽(昨多%d 昨空%d 今多%d 今空%d)",
                    contract.c_str(), isShort ? "空" : "多", yesterday, today, row.frozen, info->ydLongLots,
                    info->ydShortLots, info->tdLongLots, info->tdShortLots);
      writeBackendTotalLog(acct, 0, 0, 0, total_log_level::Info, line);
    }
    return;
  }
  // A kind that is neither in the futures group nor 3 leaves the slots and the account log
  // untouched.
  if (kind != 3) return;
  // Stock options: positions are held as today's; the account log gets one sorted detail block.
  std::map<std::string, std::string> details;
  for (const QKPositionData& row : rows) {
    const std::string instrument = fieldText(row.InstrumentID);
    // An '&' in the instrument marks a combination; its log line leaves the instrument code out
    // and shows the name alone.
    const bool combination = instrument.find('&') != std::string::npos;
    ContractTradeInfo* info = findContractTradeInfo(instrument.c_str());
    // The table holds names in the ANSI code page. They are turned into UTF-8 to be joined with
    // the literals here, and the finished line is turned back when it is appended to the account
    // log.
    const std::string name = info != nullptr ? acpToUtf8(info->name) : instrument;
    if (row.position >= 1) {
      std::string line = name + " " + (combination ? std::string() : instrument) + ":" + (combination ? "\t\t" : "\t") +
                         (row.direction != 0 ? "空头" : "多头") + " 持仓:" + std::to_string(row.position) +
                         "\t组合冻结:0\t可用:" + std::to_string(row.position);
      // The map sorts by this key: kind of position first, then instrument, then long ("0") before
      // short ("1"). Two rows with the same instrument and side share a key, so the later line
      // replaces the earlier one.
      const std::string key = std::string(combination ? "组合" : "期权") + instrument + (row.direction != 0 ? "1" : "0");
      details[key] = line;  // the log cuts a long line at a character
    }
    // The whole position goes into today's slot of the row's side and both yesterday slots are
    // cleared. The other side's today slot is not touched, so a long and a short row of one
    // contract can stand side by side.
    if (info != nullptr && row.position > 0) {
      info->ydLongLots = 0;
      info->ydShortLots = 0;
      (row.direction != 0 ? info->tdShortLots : info->tdLongLots) = row.position;
    }
  }
  if (accountLog_ && accountLog_->isOpen()) {
    accountLog_->appendLine("");
    accountLog_->appendLine(utf8ToAcp(("=====期权持仓明细" + std::string(57, '=')).c_str()));
    for (const auto& [key, line] : details) accountLog_->appendLine(utf8ToAcp(line.c_str()));
    accountLog_->appendLine("");
  }
}

void CTPAccountWorker::takeSettledPositionSlots(const std::vector<QKPositionData>& rows) {
  if (account_ == nullptr || !isFuturesKind(account_->exchange_type)) return;
  // The table is looked up on first need and kept in the member; without one there are no slots to
  // reset.
  if (contractTable_ == nullptr) contractTable_ = findAccountContractTable(account_->id);
  if (contractTable_ == nullptr) return;
  // The counter rolled today's lots into yesterday's and closed out what expired: its rows are the
  // whole truth of the new day, so every slot starts from zero and takes them.
  ContractTradeInfo* records = contractTable_->records();
  // Zeroing runs over every used record, not just those with a row, because a contract the broker
  // no longer reports must end at zero.
  for (int i = 0; i < contractTable_->used(); ++i) {
    records[i].ydLongLots = records[i].ydShortLots = 0;
    records[i].tdLongLots = records[i].tdShortLots = 0;
  }
  const char* acct = account_->id;
  for (const QKPositionData& row : rows) {
    const std::string contract = fieldText(row.InstrumentID);
    ContractTradeInfo* info = contractTable_->find(contract.c_str());
    if (info == nullptr || row.position <= 0) continue;
    const bool isShort = row.direction != 0;
    // Keeps both parts non-negative and their sum equal to the position: position 4 with
    // TodayPosition 6 gives today 4 and yesterday 0. The check above guarantees a position of at
    // least 1, which std::clamp needs for its upper bound not to fall below 0.
    const int today = std::clamp(row.TodayPosition, 0, row.position);
    (isShort ? info->ydShortLots : info->ydLongLots) += row.position - today;
    (isShort ? info->tdShortLots : info->tdLongLots) += today;
    char line[256];
    std::snprintf(line, sizeof line, "[POS-SET] 日结后 %s %s 昨=%d 今=%d → 槽(昨多%d 昨空%d 今多%d 今空%d)", contract.c_str(),
                  isShort ? "空" : "多", row.position - today, today, info->ydLongLots, info->ydShortLots,
                  info->tdLongLots, info->tdShortLots);
    writeBackendTotalLog(acct, 0, 0, 0, total_log_level::Info, line);
  }
}

// Sends the rows as a batch of type 310 events, one per row, with flags on the first and last so
// the receiver can tell where the list starts and ends.
void CTPAccountWorker::publishPositionSnapshot(const std::vector<QKPositionData>& rows) {
  TracePrintUtf8("[PosSnap] acct=%s items=%zu\n", account_ ? account_->id : "", rows.size());
  if (account_ == nullptr) return;
  const int64_t now = workerWallNowMs();
  QKPositionSnapshotRecord r;
  // The one record is reused for each row, so it is cleared first; otherwise text or numbers of
  // the previous row could remain in it.
  auto start = [&] {
    std::memset(&r, 0, sizeof r);
    r.pushTimeMs = now;
    copyFixedText(r.accountId, account_->id);
  };
  // An empty list still sends one record, with no contract and both flags set, so an account
  // without positions yields a complete batch instead of silence.
  if (rows.empty()) {
    start();
    r.firstOfBatch = 1;
    r.lastOfBatch = 1;
    pushWorkerEvent(*this, 4, 310, &r, sizeof r, false);
    return;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const QKPositionData& p = rows[i];
    start();
    const std::string contract = fieldText(p.InstrumentID).substr(0, 31);
    copyFixedText(r.contract, contract.c_str());
    r.direction = p.direction != 0 ? 1 : 0;
    r.totalPosition = p.position;
    r.yesterdayPosition = p.position - p.TodayPosition;
    r.todayPosition = p.TodayPosition;
    r.openCost = p.OpenCost;
    r.positionProfit = p.PositionProfit;
    r.closeProfit = p.CloseProfit;
    r.margin = p.UseMargin;
    // A negative frozen count is taken as 0 and the result never drops below 0: 5 held with 2
    // frozen gives 3, 2 held with 3 frozen gives 0.
    r.closable = std::max(0, p.position - std::max(0, p.frozen));
    r.firstOfBatch = i == 0 ? 1 : 0;
    r.lastOfBatch = i + 1 == rows.size() ? 1 : 0;
    pushWorkerEvent(*this, 4, 310, &r, sizeof r, false);
  }
}

// True means the query was handed to the query thread, not that it was answered. False means there
// is no query thread or account, or an earlier requery is still running.
bool CTPAccountWorker::requeryPositions() {
  if (!queryThread_ || account_ == nullptr) return false;
  uint8_t idle = 0;
  // Moves the flag from 0 to 1 in one atomic step, so of two simultaneous callers just one starts
  // a query.
  if (!positionRequeryInFlight_.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) return false;
  // The callback uses the worker through `this`, so the worker must still exist when the answer
  // arrives.
  queryThread_->queryPositionsAsync("", [this](std::vector<QKPositionData>&& rows, bool ok) {
    if (ok) {
      std::vector<QKPositionData> copy;
      {
        // The copy is made inside the lock and published after it is released, so pushing the
        // events does not hold up readers of the list.
        std::lock_guard<std::mutex> lock(positionsMutex_);
        brokerPositions_ = std::move(rows);
        copy = brokerPositions_;
      }
      publishPositionSnapshot(copy);
    } else {
      TracePrintUtf8("[PosSnap] requery failed, keep last snapshot\n");
    }
    // Reached after success and failure alike; if the flag stayed at 1, every later requery would
    // be refused.
    positionRequeryInFlight_.store(0, std::memory_order_release);
  });
  return true;
}

// Takes a finished combination requery: a state below 2 leaves everything as it is, 2 means the
// snapshot is ready, and a higher value means failure and keeps the last one. A finished state is
// then set back to 0, so each answer is handled once.
void CTPAccountWorker::takeCombPositionAnswer() {
  const int32_t state = combRequeryState_.load(std::memory_order_acquire);
  if (state < 2) return;
  if (state == 2 && account_ != nullptr) {
    std::vector<QKCombPosition> rows;
    {
      std::lock_guard<std::mutex> lock(combSnapshotMutex_);
      rows = combSnapshot_;
    }
    // The hook sees the rows before they are published, and just for stock-option accounts. It
    // works on a copy, so the snapshot lock is not held while it runs.
    if (exchangeType() == static_cast<uint8_t>(ExchangeType::SOPT)) hooks_->onCombPositions(*this, rows);
    publishCombPositions();
  } else if (state != 2) {
    TracePrintUtf8("[CombSnap] requery failed, keep last snapshot\n");
  }
  combRequeryState_.store(0, std::memory_order_release);
}

void CTPAccountWorker::publishCombPositions() {
  if (account_ == nullptr) return;
  std::vector<QKCombPosition> positions;
  {
    std::lock_guard<std::mutex> lock(combSnapshotMutex_);
    // Rows with neither a trade id nor a combination id are dropped before the batch is built, so
    // the first and last flags fall on rows that are really sent.
    for (const QKCombPosition& p : combSnapshot_)
      if (p.comTradeId[0] != '\0' || p.combInstrumentId[0] != '\0') positions.push_back(p);
  }
  const int64_t now = workerWallNowMs();
  QKCombPositionUpdate u;
  auto start = [&] {
    std::memset(&u, 0, sizeof u);
    u.timeMs = now;
    copyFixedText(u.accountId, account_->id);
  };
  if (positions.empty()) {
    start();
    u.firstOfBatch = 1;
    u.lastOfBatch = 1;
    pushWorkerEvent(*this, 4, 311, &u, sizeof u, false);
    return;
  }
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const QKCombPosition& p = positions[i];
    start();
    // Each copy stops one byte short of the target, and the zero left there by start() ends the
    // text even when the broker's field is full.
    std::memcpy(u.comTradeId, p.comTradeId, sizeof u.comTradeId - 1);
    std::memcpy(u.combInstrumentId, p.combInstrumentId, sizeof u.combInstrumentId - 1);
    std::memcpy(u.instrumentId, p.instrumentId, sizeof u.instrumentId - 1);
    std::memcpy(u.exchangeId, p.exchangeId, sizeof u.exchangeId - 1);
    u.direction = p.direction;
    u.totalAmount = p.totalAmount;
    u.legId = p.legId;
    u.legMultiple = p.legMultiple;
    u.margin = p.margin;
    u.firstOfBatch = i == 0 ? 1 : 0;
    u.lastOfBatch = i + 1 == positions.size() ? 1 : 0;
    pushWorkerEvent(*this, 4, 311, &u, sizeof u, false);
  }
}
