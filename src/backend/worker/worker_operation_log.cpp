// The worker's logs (operation log, account file, auto-trade logs), the pool report, the funds
// refresh and the coded events of the login.

#include <cstdio>
#include <cstring>
#include <string>

#include "backend/account_ledger.h"
#include "shared/runtime/backend_flags.h"
#include "shared/records/ctp_account.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_events.h"
#include "backend/worker/worker_text.h"
#include "core/async_log_file.h"
#include "core/backend_total_log.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/file_system.h"
#include "core/text_util.h"

namespace {

// Spreads the worker's log texts over several destinations and sends its funds and pool figures as
// events. An operation text goes out as an event and to the backend total log, and also to the
// account file when it concerns a strategy. Auto-trade texts go to a file of their own instance,
// found by id in autotradeLogs_, which must have been opened first. The pool report goes out as
// events only. Small helpers beside these look up booked orders, test for batches in flight and
// pass on database writes.
const char* levelName(int level) {
  switch (level) {
    case 0: return "调试";
    case 1: return "信息";
    case 2: return "警告";
    case 3: return "错误";
    default: return "";
  }
}

}  // namespace

// Does nothing while the account file is missing or closed. Null level or text becomes an empty
// field, so the line keeps its three tab-separated parts.
void CTPAccountWorker::writeAccountLine(const char* levelNameUtf8, const char* text) {
  if (!accountLog_ || !accountLog_->isOpen()) return;
  const std::string body =
      std::string(nowBeijingText()) + "\t" + (levelNameUtf8 ? levelNameUtf8 : "") + "\t" + (text ? text : "");
  const char* gbk = utf8ToAcp(body.c_str());
  AsyncLogLine line;
  accountLog_->setLineText(line, gbk, std::strlen(gbk));
  // A refused line is not retried; it is lost and counted both in the file's own counter and in
  // the worker's.
  if (!accountLog_->pushLine(line)) {
    accountLog_->countDroppedLine();
    ++droppedLogLines_;
  }
}

void CTPAccountWorker::writeOperationLog(const FutureStrategy* strategy, const FutureStrategyLeg* leg, int level,
                                         const char* text) {
  char buffer[1024];
  // The text is cut once, here, so that the event, the account file and the total log all carry
  // the same wording.
  copyCutMarked(buffer, sizeof buffer - 1, text ? text : "", text ? std::strlen(text) : 0, false);
  emitLogLine(*this, level, 0, 0, buffer);
  if (strategy != nullptr) writeAccountLine(levelName(level), buffer);
  writeBackendTotalLog(account_ ? account_->id : "-", strategy ? strategy->id : 0, leg ? leg->id : 0,
                       strategy ? strategy->autotrade_id : 0, level, buffer);
}

// The result of the instance file is ignored: without an open log the text still reaches the total
// log and the event, both at level 1.
void CTPAccountWorker::writeAutoTradeLog(int64_t autotradeId, const char* text) {
  writeOwnAutoTradeLog(autotradeId, text);
  writeBackendTotalLog(account_ ? account_->id : "-", 0, 0, autotradeId, 1, text ? text : "");
  emitLogLine(*this, 1, 1, autotradeId, text);
}

// False means no log is held under this id. True means the line was handed to the log, not that it
// was written. Text beyond the 1200-byte buffer is cut.
bool CTPAccountWorker::writeOwnAutoTradeLog(int64_t autotradeId, const char* text) {
  const auto it = autotradeLogs_.find(autotradeId);
  if (it == autotradeLogs_.end() || !it->second) return false;
  char line[1200];
  std::snprintf(line, sizeof line, "%s %s", nowBeijingText(), text ? text : "");
  it->second->appendLine(utf8ToAcp(line));
  return true;
}

// The file is named by sequence but the map is keyed by id, so later writes and the close must use
// the id. An entry already held under that id is replaced.
void CTPAccountWorker::openAutoTradeLog(int64_t autotradeId, int32_t sequence) {
  char path[1024];
  std::snprintf(path, sizeof path, "%s/logs/autotrade/%d.log", backendRootDir().c_str(), sequence);
  std::string folder = backendRootDir() + "/logs/autotrade";
  // Must precede the open, which needs the folder to exist.
  makeDirectories(folder);
  auto log = AsyncLogFile::create();
  if (!log->openGbkAsUtf8(path)) {
    char line[1200];
    std::snprintf(line, sizeof line, "%s [LOG] autotrade 实例日志打开失败, 该实例日志将丢失: %s", nowBeijingText(), path);
    if (accountLog_) accountLog_->appendLine(utf8ToAcp(line));
  }
  autotradeLogs_[autotradeId] = std::move(log);
}

// An unknown id is ignored, so closing twice does no harm.
void CTPAccountWorker::closeAutoTradeLog(int64_t autotradeId) {
  const auto it = autotradeLogs_.find(autotradeId);
  if (it == autotradeLogs_.end()) return;
  if (it->second) it->second->close();
  autotradeLogs_.erase(it);
}

void CTPAccountWorker::refreshFunds(int64_t nowMs) {
  if (account_ == nullptr || account_->ledger() == nullptr) return;
  AccountLedger& ledger = *account_->ledger();
  // Marks are refreshed before the export so that the snapshot is taken from the refreshed ledger.
  ledger.refreshMarks();
  QKBalanceUpdate record;
  std::memset(&record, 0, sizeof record);
  ledger.exportSnapshot(record);
  // Written after the export, so the snapshot cannot overwrite the time; memcpy puts the eight
  // bytes into the reserved area without a typed access.
  std::memcpy(record.reserved248, &nowMs, sizeof nowMs);
  pushWorkerEvent(*this, 4, 320, &record, sizeof record, true);
}

// A non-null record must have 64 readable bytes, as that size is always sent; null sends 64 zero
// bytes.
bool CTPAccountWorker::pushCodedEvent(int32_t code, const void* record64) {
  unsigned char zero[64] = {};
  return pushWorkerEvent(*this, 4, code, record64 ? record64 : zero, 64, false);
}

bool CTPAccountWorker::strategyHasBatchInFlight(const FutureStrategy* strategy) {
  if (strategy == nullptr) return false;
  bool found = false;
  // forEachLive cannot stop early, so found spares the remaining batches the in-flight test after
  // the first hit.
  batchPool_->forEachLive([&](StrategyBatchOrder& b) {
    if (!found && b.pStrategy == strategy && batchHasInFlight(b)) found = true;
  });
  return found;
}

// The pointer leads into orderBook_ itself, so it must not be kept beyond the life of that entry.
// Null means no order has this front, session and reference.
const QKOrderData* CTPAccountWorker::findBookedOrder(int32_t frontId, int32_t sessionId, const char* orderRef) const {
  const auto it = orderBook_.find(orderBookKey(frontId, sessionId, orderRef));
  return it == orderBook_.end() ? nullptr : &it->second;
}

void CTPAccountWorker::logPoolStatus() {
  const char* acct = account_ && account_->id[0] ? account_->id : "?";
  char line[1024];
  // Sends whatever line holds at that moment, so each text must be formatted before the call.
  auto emit = [&] {
    emitLogLine(*this, 1, 0, 0, line);
  };
  double totalBytes = 0;
  auto poolLine = [&](const char* name, const auto& pool) {
    const auto f = pool.figures();
    // Based on the peak, which releases do not lower: a peak of 850 in 1000 slots gives 85 and the
    // warning, even if few are live now. The division rounds down, so 799 gives 79 and no warning.
    const int mark = f.capacity == 0 ? 0 : static_cast<int>(f.peak * 100 / f.capacity);
    std::snprintf(line, sizeof line, "[Pool状态] 账户[%s] %-10s live=%5zu peak=%5zu free=%5zu cap=%5zu 水位=%d%%%s", acct,
                  name, f.live, f.peak, f.free, f.capacity, mark, mark >= 80 ? "  [!] 逼近容量" : "");
    emit();
    // Counts the object slots alone; the pool's index, free stack, flags and generations are not
    // in the sum.
    totalBytes += static_cast<double>(f.capacity) * static_cast<double>(pool.objectSize());
  };
  poolLine("批池", *batchPool_);
  poolLine("腿单池", *legOrderPool_);
  poolLine("策略池", *strategyPool_);
  poolLine("触发线池", *triggerLinePool_);
  poolLine("多腿合约池", *multilegPool_);
  // The market-data routes of the strategies and trigger lines, as the strategy engine holds them.
  const WorkerEngineHooks::RouteFigures routes = hooks_->routeFigures(*this);
  std::snprintf(line, sizeof line,
                "[Pool状态] 账户[%s] tick路由索引: 合约=%u/%d 非空行=%zu 策略位=%zu 触发线位=%zu 索引内存=%.2f MB%s", acct,
                routes.routes, 5120, routes.nonEmpty, routes.strategyBits, routes.triggerBits, 3.328125,
                routes.routes == 0 && strategyPool_->liveCount() > 0 ? "  [!!] 位图未建立" : "");
  emit();
  // Uses live objects, unlike the percentage above, so a pool can show the peak warning while this
  // is false. Multiplying instead of dividing avoids rounding: 800 live of 1000 compares 80000
  // with 80000 and counts as over.
  const bool overLine = [&] {
    auto over = [](const auto& p) { return p.liveCount() * 100 >= static_cast<std::size_t>(p.capacity()) * 80; };
    return over(*batchPool_) || over(*legOrderPool_) || over(*strategyPool_) || over(*triggerLinePool_) ||
           over(*multilegPool_);
  }();
  // The preset text stays when no recycle pass has been recorded, which avoids printing an age
  // counted from zero.
  char last[32] = "从未";
  if (lastRecyclePass_ > 0)
    std::snprintf(last, sizeof last, "%llds前", static_cast<long long>(wallSeconds() - lastRecyclePass_));
  std::snprintf(line, sizeof line, "[Pool状态] 账户[%s] 回收门控: 上次回收=%s 退避窗口=%llds 水位线=%d%% 当前过线=%s", acct,
                last, static_cast<long long>(recycleBackoff_), 80, overLine ? "是(将在 on_idle/on_periodic 触发)" : "否");
  emit();
  std::snprintf(line, sizeof line, "[Pool状态] 账户[%s] 五池内存合计 %.1f MB (开机一次性预分配)", acct,
                totalBytes / 1048576.0);
  emit();
}

bool CTPAccountWorker::persist(DbWriteRequest request) { return postOrExecuteDbWrite(request); }
