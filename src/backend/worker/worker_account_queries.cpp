// The account commands of the worker that ask the broker or the worker's broker views: settlement
// statements and notices (answered later, from the query thread, as chunk events), the position and
// combination-position republish, the strategy and position reconciliation table, and the download
// of settlement statements with its cancel. The commands run on the run-loop thread; the query
// answers and the download's progress run on the account's query thread.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backend/account_query_thread.h"
#include "backend/node_command_support.h"
#include "backend/position_reconcile.h"
#include "backend/position_update.h"
#include "backend/settlement_statement_download.h"
#include "backend/worker/account_query_records.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_account_queries.h"
#include "backend/worker/worker_events.h"
#include "core/async_log_file.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/runtime/backend_flags.h"
#include "shared/records/wire_records.h"

namespace {

constexpr const char* kNoQueryThread = "查询线程未就绪";

// Cuts the text into chunks of at most 8064 bytes and pushes each (blocking); `start` zeroes the
// chunk and fills its head. Nothing to send is one chunk with count 0 and the last flag. Returns the
// number of chunks with text.
template <class Chunk, class Start>
int pushTextChunks(AccountWorker& worker, int32_t code, const std::string& text, Start start) {
  // One buffer serves all the pieces, so `start` has to clear it each time: a short last piece
  // would otherwise carry the tail of the piece before it.
  auto chunk = std::make_unique<Chunk>();
  if (text.empty()) {
    // chunkCount is left as `start` set it, which is how the marker of a failed query gets
    // through; the loop below would overwrite it.
    start(*chunk);
    chunk->last = 1;
    pushWorkerEvent(worker, 4, code, chunk.get(), sizeof(Chunk), false);
    return 0;
  }
  // Rounded up: 8064 bytes make one chunk, 8065 make two, the second with a single byte.
  const int count = static_cast<int>((text.size() + kTextChunkBytes - 1) / kTextChunkBytes);
  for (int i = 0; i < count; ++i) {
    start(*chunk);
    // The cuts fall on byte counts, not on characters, so a multi-byte character may be split
    // between two chunks; the pieces have to be joined before the text is decoded.
    const std::size_t at = static_cast<std::size_t>(i) * kTextChunkBytes;
    const std::size_t n = std::min<std::size_t>(kTextChunkBytes, text.size() - at);
    chunk->chunkIndex = i;
    chunk->chunkCount = count;
    chunk->totalBytes = static_cast<int32_t>(text.size());
    chunk->last = i + 1 == count ? 1 : 0;
    chunk->bytes = static_cast<int32_t>(n);
    std::memcpy(chunk->data, text.data() + at, n);
    pushWorkerEvent(worker, 4, code, chunk.get(), sizeof(Chunk), false);
  }
  return count;
}

bool activeStrategy(const FutureStrategy& s) noexcept {
  return s.is_deleted == 0 && s.status != kStrategyClosed && s.status != kStrategyForceClosed;
}

}  // namespace

// The result is capped at the payload's size, so a caller may copy that many bytes. Without a
// positive length the count stops at the first NUL: a binary payload that starts with a zero byte
// then counts as empty.
std::size_t commandPayloadBytes(const QKCommand& c) noexcept {
  if (c.payloadLength > 0) return std::min<std::size_t>(static_cast<std::size_t>(c.payloadLength), sizeof c.payload);
  return strnlen(reinterpret_cast<const char*>(c.payload), sizeof c.payload);
}

std::string joinNoticeRows(const std::vector<QKNoticeData>& rows) {
  std::string text;
  bool first = true;
  for (const QKNoticeData& row : rows) {
    // The fields are read with strnlen because a full one need not end in a NUL.
    const std::string content(row.Content, strnlen(row.Content, sizeof row.Content));
    if (content.empty()) continue;
    // The separator goes before a row, not after it, so skipped rows leave no blank line:
    // ("09:00", "A"), ("", ""), ("", "B") give "[09:00]\r\nA\nB".
    if (!first) text += '\n';
    first = false;
    const std::string title(row.SendTime, strnlen(row.SendTime, sizeof row.SendTime));
    if (!title.empty()) text += "[" + title + "]\r\n";
    text += content;
  }
  return text;
}

// The text comes in as UTF-8 and is written in the system's code page; without an open log the
// line is dropped.
void CTPAccountWorker::writeAccountLogLine(const char* utf8Line) {
  if (accountLog_ && accountLog_->isOpen()) accountLog_->appendLine(utf8ToAcp(utf8Line));
}

// True means the command was one of these and `r` is filled; false leaves `r` untouched for
// another handler. The statement and notice queries are answered at once with "in progress", and
// their text follows as events 340 and 341.
bool CTPAccountWorker::handleAccountQueryCommand(QKCommand& c, QKResponse& r) {
  switch (c.code) {
    case 324: {
      if (!queryThread_) {
        setResponse(r, c.requestId, kResultInvalidArgument, kNoQueryThread);
        return true;
      }
      char day[9] = {};
      // At most 8 bytes go into 9 zeroed ones, so the day stays terminated; an empty payload
      // leaves it empty, which the log line shows as the current day.
      std::memcpy(day, c.payload, std::min<std::size_t>(commandPayloadBytes(c), 8));
      char line[256];
      std::snprintf(line, sizeof line, "%s\t信息\t[结算单] 收到查询命令: 交易日=%s → 投递异步查询", nowBeijingText(),
                    day[0] ? day : "(当日)");
      writeAccountLogLine(line);
      // The callback runs after this command has returned, so it takes its own copy of the day
      // instead of the local array. It also holds `this`: the worker has to outlive its pending
      // queries.
      const std::string tradingDay = day;
      queryThread_->querySettlementTextAsync(tradingDay, [this, tradingDay](std::string&& text, bool ok) {
        publishSettlementText(tradingDay, std::move(text), ok);
      });
      setResponse(r, c.requestId, kResultOk, "查询中");
      return true;
    }
    case 326:
    case 327: {
      if (!queryThread_) {
        setResponse(r, c.requestId, kResultInvalidArgument, kNoQueryThread);
        return true;
      }
      const int kind = c.code == 326 ? kQueryNotice : kQueryTradingNotice;
      queryThread_->queryNoticesAsync(kind, "", [this, kind](std::vector<QKNoticeData>&& rows, bool ok) {
        publishNotices(kind, std::move(rows), ok);
      });
      setResponse(r, c.requestId, kResultOk, "查询中");
      return true;
    }
    case 330:
      publishPositionSnapshot(brokerPositions());
      // A requery already running may have been asked before the latest trades: one more follows it.
      if (!requeryPositions() && positionRequeryInFlight()) requestPositionRequery();
      setResponse(r, c.requestId, kResultOk, "position snapshot republished");
      return true;
    case 332:
      publishCombPositions();
      setResponse(r, c.requestId, kResultOk, "comb position snapshot republished");
      return true;
    case 905:
      handleReconciliationTable(c, r);
      return true;
    case 906:
      handleSettlementDownload(c, r);
      return true;
    case 907:
      // Answered with OK as well when no download was ever started.
      if (settlementJob_) settlementJob_->cancel();
      setResponse(r, c.requestId, kResultOk, "");
      return true;
    default:
      return false;
  }
}

void CTPAccountWorker::publishSettlementText(const std::string& day, std::string&& text, bool ok) {
  // The callback's and the pieces' lines are traces of the program, not lines of the account's log.
  TracePrintUtf8("[结算单] 查询回调(query thread): ok=%d 全文=%d 字节\n", ok ? 1 : 0, static_cast<int>(text.size()));
  // Whatever text a failed query brought is dropped, so that the answer takes the single-chunk
  // path, the one that keeps the failure marker in chunkCount.
  if (!ok) text.clear();
  const int count = pushTextChunks<QKSettlementChunk>(*this, 340, text, [&](QKSettlementChunk& chunk) {
    std::memset(&chunk, 0, sizeof chunk);
    if (account_ != nullptr) copyFixedText(chunk.accountId, account_->id);
    std::memcpy(chunk.tradingDay, day.data(), std::min<std::size_t>(day.size(), 8));
    if (!ok) chunk.chunkCount = kFailedQueryChunkCount;
  });
  if (count == 0)
    TracePrintUtf8("[结算单] 无内容 → 推 sentinel(total_chunks=%d)\n", ok ? 0 : kFailedQueryChunkCount);
  else
    TracePrintUtf8("[结算单] 已推 %d 块(每块≤%d 字节, 共 %d 字节) → 事件通道\n", count, kTextChunkBytes,
                   static_cast<int>(text.size()));
}

void CTPAccountWorker::publishNotices(int kind, std::vector<QKNoticeData>&& rows, bool ok) {
  // A failed query gives an empty text and so one chunk with the failure marker; a successful one
  // without rows gives one chunk with count 0.
  const std::string text = ok ? joinNoticeRows(rows) : std::string();
  TracePrintUtf8("[通知] 查询回调: kind=%d ok=%d 条目=%d 全文=%d 字节\n", kind, ok ? 1 : 0, static_cast<int>(rows.size()),
                 static_cast<int>(text.size()));
  pushTextChunks<QKNoticeChunk>(*this, 341, text, [&](QKNoticeChunk& chunk) {
    std::memset(&chunk, 0, sizeof chunk);
    if (account_ != nullptr) copyFixedText(chunk.accountId, account_->id);
    // Both kinds of notice go out as event 341, and this field is what tells them apart: 0 for
    // kQueryNotice, 1 for the other.
    chunk.kind = kind == kQueryNotice ? 0 : 1;
    if (!ok) chunk.chunkCount = kFailedQueryChunkCount;
  });
}

int32_t reconcileContractState(const FutureStrategy* strategy, const char* contract, const ContractTradeInfo* info,
                               int64_t nowSeconds) {
  // Bit i of blockedLegs belongs to legs[i]: a value of 2 blocks the second leg alone. This comes
  // before the expiry test, so a blocked leg gives 2 even when the contract's data is not known.
  if (strategy != nullptr)
    for (int i = 0; i < std::min<int>(strategy->leg_count, kStrategyMaxLegs); ++i)
      if ((strategy->blockedLegs & (1 << i)) != 0 && std::strcmp(strategy->legs[i].contract, contract) == 0) return 2;
  if (info == nullptr || info->expireDate <= 0) return 0;
  const int64_t stamp = info->expireDate;
  // At nowSeconds = 1,000,000 the hour began at 997,200, so stamps up to 1,170,000 give 1 and
  // 1,170,001 gives 0. A stamp already past keeps giving 1 until 86,400 seconds after it.
  const int64_t hour = nowSeconds - nowSeconds % 3600;
  return stamp <= hour + 172800 && nowSeconds < stamp + 86400 ? 1 : 0;
}

// Fills one row for each entry of the reconciliation and returns how many of them do not agree.
// The strategy pointers gathered here belong to the pool and are used within this call only.
int CTPAccountWorker::buildStrategyPosRows(const std::vector<QKPositionData>& broker, bool activeOnly,
                                           std::vector<QKStrategyPosReconcileRow>& rows, std::string* report) {
  std::vector<QKPositionUpdate> positions;
  for (const QKPositionData& p : broker) positions.push_back(positionUpdateFromBroker(p));
  std::vector<const FutureStrategy*> strategies;
  strategyPool_->forEachLive([&](FutureStrategy& s) {
    // Only the object that find() returns for its id is taken, so two live objects with the same
    // id do not both bring their lots.
    if (strategyPool_->find(s.id) == &s && (!activeOnly || activeStrategy(s))) strategies.push_back(&s);
  });
  // Sorted by id, so the strategies enter the reconciliation in the same order on each call,
  // whatever order the pool visits them in.
  std::sort(strategies.begin(), strategies.end(),
            [](const FutureStrategy* a, const FutureStrategy* b) { return a->id < b->id; });
  std::vector<StrategyPosReconcileEntry> entries;
  reconcileStrategyPositions(positions, strategies, &entries, report);
  // One reading of the clock for all the rows, so that their contract states agree with each
  // other.
  const int64_t now = wallSeconds();
  rows.assign(entries.size(), QKStrategyPosReconcileRow{});
  int mismatches = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const StrategyPosReconcileEntry& e = entries[i];
    QKStrategyPosReconcileRow& row = rows[i];
    // The rows are answered as raw bytes, so the padding between the fields is cleared too.
    std::memset(&row, 0, sizeof row);
    row.strategyId = e.strategyId;
    copyFixedText(row.strategyName, e.strategyName);
    copyFixedText(row.contract, e.contract);
    if (account_ != nullptr) copyFixedText(row.userId, account_->user_id);
    row.side = e.side;
    row.legLots = e.legLots;
    row.liveRemaining = e.liveRemaining;
    row.difference = e.difference;
    // The flag tells a row of live lots that no strategy claims; a leg that differs is still its strategy's row.
    row.mismatch = e.unclaimed ? 1 : 0;
    // Wider than the flag above: a claimed leg with a difference of 1 has mismatch 0 but is
    // counted here. A row that both differs and is unclaimed counts once.
    mismatches += (e.difference != 0 || e.unclaimed) ? 1 : 0;
    row.danglingLots = e.danglingLots;
    const ContractTradeInfo* info = findContractTradeInfo(e.contract);
    row.expiryStamp = info != nullptr ? info->expireDate : 0;
    // Stays null for a row whose id is none of the listed strategies; its contract state then
    // comes from the expiry stamp alone.
    const FutureStrategy* owner = nullptr;
    for (const FutureStrategy* s : strategies)
      if (s->id == e.strategyId) owner = s;
    row.contractState = reconcileContractState(owner, e.contract, info, now);
  }
  return mismatches;
}

// The table is built anew for each command and nothing is kept between two pages, so a later page
// shows the positions of its own moment.
void CTPAccountWorker::handleReconciliationTable(const QKCommand& c, QKResponse& r) {
  std::vector<QKStrategyPosReconcileRow> rows;
  buildStrategyPosRows(brokerPositions(), true, rows, nullptr);
  setResponse(r, c.requestId, kResultOk, "");
  replyRecordPage(r, rows.data(), sizeof(QKStrategyPosReconcileRow), static_cast<int>(rows.size()), c.volume);
}

int settlementDownloadDays(const QKCommand& c) noexcept {
  if (commandPayloadBytes(c) < 4) return 6;
  int32_t days = 0;
  std::memcpy(&days, c.payload, sizeof days);
  // A value out of range falls back to 6 and is not clamped: 0, -1 and 61 all give 6.
  return days >= 1 && days <= 60 ? days : 6;
}

void CTPAccountWorker::handleSettlementDownload(const QKCommand& c, QKResponse& r) {
  const int days = settlementDownloadDays(c);
  // The job is made on first use and kept, because the cancel command and the busy test of the
  // next download need the same object.
  if (!settlementJob_) settlementJob_ = std::make_unique<qk_settlement::DownloadJob>();
  bool running = settlementJob_->busy();
  if (!running && account_ != nullptr) {
    settlementJob_->root = backendRootDir();
    // The last `days` weekdays (China time) up to today.
    std::vector<std::string> all = qk_settlement::lookbackTradingDays(3, wallSeconds());
    // The smaller of the two counts keeps the start from running before begin() when the lookback
    // gives fewer days than were asked for.
    std::vector<std::string> wanted(all.end() - std::min<std::size_t>(all.size(), static_cast<std::size_t>(days)),
                                    all.end());
    auto progress = [this](const qk_settlement::DownloadProgress& p) {
      QKSettlementDownloadProgress e;
      std::memset(&e, 0, sizeof e);
      std::memcpy(e.accountId, p.accountId, std::min(sizeof e.accountId, strnlen(p.accountId, sizeof p.accountId)));
      std::memcpy(e.currentDay, p.currentDay, std::min(sizeof e.currentDay, strnlen(p.currentDay, sizeof p.currentDay)));
      e.total = p.total;
      e.done = p.done;
      e.parsed = p.parsed;
      e.state = p.state;
      pushWorkerEvent(*this, 4, 270, &e, sizeof e, false);
    };
    // A download that was accepted but has a total of 0 counts as not running; progress() is read
    // only after the start succeeded.
    running = downloadSettlementStatements(*settlementJob_, queryThread_.get(), database_, account_->id,
                                           std::move(wanted), progress, 3) &&
              settlementJob_->progress().total > 0;
  }
  const int32_t flag = running ? 1 : 0;
  setResponse(r, c.requestId, kResultOk, running ? "已开始下载" : "无需下载(结算单已齐且已全部解析)");
  // The result code is OK in either case, so the flag in the body is what says whether a download
  // runs: 1 also for one that was already busy, 0 when no account is set.
  std::memcpy(r.body, &flag, sizeof flag);
  r.bodyLength = sizeof flag;
}
