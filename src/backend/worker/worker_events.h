#pragma once
// The events the worker sends to the front end. Each emitter builds one StreamEvent (header word 24,
// empty key, record count 1, payload length = record size, the record, every other byte zero) and
// appends it to the worker's event ring: blocking (waits, bounded, while the bridge is attached) or
// droppable (lost at once when the ring is full; the next change of the same kind sends it again).
// All records are fixed little-endian layouts.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "shared/records/qk_trade_records.h"

class AccountWorker;
class CTPAccountWorker;

// Builds and pushes one event; false when it did not enter the ring.
bool pushWorkerEvent(AccountWorker& worker, int32_t type, int32_t code, const void* record, int32_t size,
                     bool droppable);

#pragma pack(push, 1)
// Event type 2: the 656-byte order followed by the marker 256; bytes 656 and 657 are the first- and
// last-record flags of a republished book.
struct QKOrderUpdate {
  QKOrderData order;
  uint16_t marker;
  unsigned char reserved[46];
};
static_assert(sizeof(QKOrderUpdate) == 704);

// Event 312: a combination action with its time and account.
struct QKCombActionUpdate {
  QKCombAction action;
  unsigned char pad300[4];
  int64_t timeMs;
  char accountId[32];
  unsigned char reserved[40];
};
static_assert(sizeof(QKCombActionUpdate) == 384);
static_assert(offsetof(QKCombActionUpdate, timeMs) == 304 && offsetof(QKCombActionUpdate, accountId) == 312);

// Event 900: one log line.
struct QKLogEventRecord {
  int64_t timeSeconds;
  int32_t level;
  int32_t source;  // 0 operation log, 1 auto-trade log
  int64_t autotradeId;
  char text[1000];  // at most 983 characters
};
static_assert(sizeof(QKLogEventRecord) == 1024);
#pragma pack(pop)

inline constexpr int kLogEventTextLimit = 983;

bool emitOrderUpdate(CTPAccountWorker& worker, const QKOrderData& order);
bool emitTrade(CTPAccountWorker& worker, const QKTradeData& trade);
bool emitCombActionUpdate(CTPAccountWorker& worker, const QKCombAction& action);
// Event 900 (blocking); the text is cut to 983 bytes at a character boundary.
bool emitLogLine(CTPAccountWorker& worker, int level, int source, int64_t autotradeId, const char* text);
