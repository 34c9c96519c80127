#include "backend/worker/worker_events.h"

#include <cstring>

#include "shared/records/ctp_account.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_text.h"
#include "core/text_util.h"

bool pushWorkerEvent(AccountWorker& worker, int32_t type, int32_t code, const void* record, int32_t size,
                     bool droppable) {
  if (size < 0 || size > kStreamEventPayloadCapacity) return false;
  // One event is 8 KB: kept per thread instead of on the stack of every emitter.
  thread_local StreamEvent ev;
  std::memset(&ev, 0, kStreamEventHeaderSize + static_cast<std::size_t>(size));
  ev.header = 24;
  ev.type = type;
  ev.code = code;
  ev.recordCount = 1;
  ev.payloadLength = size;
  if (record != nullptr && size > 0) std::memcpy(ev.payload, record, static_cast<std::size_t>(size));
  // The bytes past the record were zeroed when the record was shorter last time.
  static_assert(sizeof(StreamEvent) == kStreamEventHeaderSize + kStreamEventPayloadCapacity);
  thread_local int32_t lastSize = kStreamEventPayloadCapacity;
  if (lastSize > size) std::memset(ev.payload + size, 0, static_cast<std::size_t>(lastSize - size));
  lastSize = size;
  return worker.pushOutboundEvent(ev, droppable);
}

bool emitOrderUpdate(CTPAccountWorker& worker, const QKOrderData& order) {
  QKOrderUpdate u;
  std::memset(&u, 0, sizeof u);
  u.order = order;
  u.marker = 256;
  return pushWorkerEvent(worker, 2, 0, &u, sizeof u, false);
}

bool emitTrade(CTPAccountWorker& worker, const QKTradeData& trade) {
  return pushWorkerEvent(worker, 3, 0, &trade, sizeof trade, false);
}

bool emitCombActionUpdate(CTPAccountWorker& worker, const QKCombAction& action) {
  QKCombActionUpdate u;
  std::memset(&u, 0, sizeof u);
  u.action = action;
  u.timeMs = workerWallNowMs();
  if (const CTPAccount* a = worker.account()) {
    std::memcpy(u.accountId, a->id, ::strnlen(a->id, sizeof u.accountId));
  }
  return pushWorkerEvent(worker, 4, 312, &u, sizeof u, false);
}

bool emitLogLine(CTPAccountWorker& worker, int level, int source, int64_t autotradeId, const char* text) {
  QKLogEventRecord r;
  std::memset(&r, 0, sizeof r);
  r.timeSeconds = workerWallNowMs() / 1000;
  r.level = level;
  r.source = source;
  r.autotradeId = autotradeId;
  // A line too long for the record is cut at a character and marked as cut.
  copyCutMarked(r.text, kLogEventTextLimit, text ? text : "", text ? std::strlen(text) : 0, false);
  return pushWorkerEvent(worker, 4, 900, &r, sizeof r, false);
}
