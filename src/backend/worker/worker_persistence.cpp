#include "backend/worker/worker_persistence.h"

#include <cstdio>

#include "backend/worker/ctp_account_worker.h"
#include "core/backend_total_log.h"
#include "db/db_write_request.h"
#include "db/strategy_order_event.h"

namespace {

int32_t strategyStamp(CTPAccountWorker& w, const FutureStrategy& s) { return w.strategyPool().stamp(&s); }

bool post(DbWriteRequest request) { return postOrExecuteDbWrite(request); }

}  // namespace

bool enqueueStrategyWrite(CTPAccountWorker* w, const FutureStrategy* s, uint16_t type) {
  if (w == nullptr || s == nullptr) return false;
  const int32_t stamp = strategyStamp(*w, *s);
  if (s->status == kStrategyClosed || s->status == kStrategyForceClosed) {
    char line[256];
    std::snprintf(line, sizeof line, "[ST-TERMINAL-DB] 终态入队落盘: id=%lld seq=%d status=%d 持仓=%d 世代=%u 事件=%d",
                  static_cast<long long>(s->id), s->sequence, s->status, s->accumulate_quantity,
                  static_cast<unsigned>(stamp), type);
    writeBackendTotalLog(s->account_id, s->id, 0, s->autotrade_id, total_log_level::Warning, line);
  }
  if (stamp == 0) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "[ST-GEN-ZERO] 落盘事件世代=0(非池对象/槽已释放), 执行侧将**跳过世代校验**直接写库: id=%lld seq=%d status=%d 事件=%d",
                  static_cast<long long>(s->id), s->sequence, s->status, type);
    w->writeOperationLog(s, nullptr, 3, line);
  }
  return post(makeStrategyWrite(type, *s, w->dbPools()));
}

bool enqueueStrategyLegWrite(CTPAccountWorker* w, const FutureStrategy* owner, const FutureStrategyLeg* leg) {
  if (w == nullptr || owner == nullptr || leg == nullptr) return false;
  return post(makeLegWrite(*owner, *leg, w->dbPools()));
}

bool enqueueTriggerLineWrite(CTPAccountWorker* w, const StrategyTriggerLine* line, uint16_t type) {
  if (w == nullptr || line == nullptr) return false;
  return post(makeTriggerLineWrite(type, *line, w->dbPools()));
}

void postStrategyTriggerLinesDelete(CTPAccountWorker* w, const char* userId, const char* accountId,
                                    int64_t strategyId) {
  if (w != nullptr) post(makeKeyedWrite(kDbStrategyTriggerLinesDelete, userId, accountId, strategyId));
}

void postStrategyForceCloseById(CTPAccountWorker* w, const char* userId, const char* accountId, int64_t strategyId) {
  if (w != nullptr) post(makeKeyedWrite(kDbStrategyForceClose, userId, accountId, strategyId));
}

void postStrategyTrailStopPrice(CTPAccountWorker* w, const FutureStrategy* s, int32_t tick, double initStop,
                                double trailStop, double highest, double lowest) {
  if (w == nullptr || s == nullptr) return;
  post(makeStrategyTrailStopPriceWrite(*s, w->dbPools(), tick, initStop, trailStop, highest, lowest));
}

void postStrategyDelete(CTPAccountWorker* w, const char* userId, const char* accountId, int64_t strategyId) {
  if (w != nullptr) post(makeKeyedWrite(kDbStrategyMarkDeleted, userId, accountId, strategyId));
}

void postStrategyLegDelete(CTPAccountWorker* w, const FutureStrategyLeg* leg) {
  if (w != nullptr && leg != nullptr) post(makeKeyedWrite(kDbStrategyLegDelete, leg->user_id, leg->account_id, leg->id));
}

void postMultilegContractClassUpdate(CTPAccountWorker* w, const FutureStrategy* s, int32_t contractClass) {
  if (w != nullptr && s != nullptr) post(makeStrategyMultilegClassWrite(*s, w->dbPools(), contractClass));
}

void postReportWrite(CTPAccountWorker* w, const FutureStrategy* strategy, const FutureStrategyLeg* leg,
                     const StrategyTriggerLine* line, const StrategyBatchOrder* batch,
                     const StrategyBatchLegOrder* legOrder, const QKOrderData* order, const QKTradeData* trade) {
  if (w == nullptr) return;
  post(makeStrategyOrderEvent(w->dbPools(), strategy, leg, line, batch, legOrder, order, trade));
}
