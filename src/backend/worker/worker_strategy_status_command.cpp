// Command 403: the status of a strategy set from the front end. A strategy in memory takes it (its
// revision goes up, the status is written and the whole strategy is published); one being loaded is
// answered "try again"; any other gets its stored status changed, and one set running is loaded into
// the worker. Run-loop thread only.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/live_strategy_revisions.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_persistence.h"
#include "db/db_write_record.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"

namespace {

bool knownStatus(int32_t s) {
  return (s >= kStrategyNew && s <= kStrategyForceClosed) || s == kStrategyStopSent || s == kStrategyOrderError;
}

// The command's id text as a positive decimal number, else 0.
int64_t strategyIdOf(const QKCommand& c) {
  char text[sizeof c.idText + 1] = {};
  std::memcpy(text, c.idText, sizeof c.idText);
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v <= 0) return 0;
  return v;
}

}  // namespace

void CTPAccountWorker::handleSetStrategyStatus(const QKCommand& c, QKResponse& r) {
  const int64_t id = strategyIdOf(c);
  if (id == 0) {
    setResponse(r, c.requestId, kResultInvalidArgument, "策略编号无效");
    return;
  }
  if (!knownStatus(c.direction)) {
    setResponse(r, c.requestId, kResultInvalidArgument, "策略状态无效");
    return;
  }
  if (FutureStrategy* s = strategyPool_->find(id)) {
    s->status = c.direction;
    raiseStrategyRevision(*this, *s, c.sessionId);
    enqueueStrategyWrite(this, s, kDbStrategyStatus);
    emitStrategyFull(*this, *s);
    setResponse(r, c.requestId, kResultOk, "");
    return;
  }
  if (strategyLoadPending(id)) {
    setResponse(r, c.requestId, 2006, "策略装载中，请稍候重试");
    return;
  }
  FutureStrategy stored{};
  stored.id = id;
  // The row is looked up under the worker's own ids (the command's were checked against them).
  std::snprintf(stored.user_id, sizeof stored.user_id, "%.32s", c.userId);
  std::snprintf(stored.account_id, sizeof stored.account_id, "%.32s", c.accountId);
  if (account_ != nullptr) {
    std::snprintf(stored.user_id, sizeof stored.user_id, "%s", account_->user_id);
    std::snprintf(stored.account_id, sizeof stored.account_id, "%s", account_->id);
  }
  stored.status = c.direction;
  enqueueStrategyWrite(this, &stored, kDbStrategyStatus);
  if (c.direction != kStrategyNormal) {
    setResponse(r, c.requestId, kResultOk, "strategy not in memory, db only");
    return;
  }
  // The load runs on the database-query thread and may read the row before the writer's thread has
  // stored the new status: the strategy takes the commanded status when it is adopted.
  if (!requestStrategyLoad(id, stored.user_id, stored.account_id)) {
    setResponse(r, c.requestId, 2008, "状态已保存，但装载队列忙，请重启后生效");
    return;
  }
  commandedLoadStatus_[id] = c.direction;
  setResponse(r, c.requestId, kResultOk, "已受理，正在装载策略");
}
