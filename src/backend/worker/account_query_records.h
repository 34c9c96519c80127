#pragma once
// Records the worker sends for the account's broker views and queries: the position rows of the
// position list (event 310), the combination positions (311), settlement statements and notices cut
// into chunks (340, 341), the progress of a settlement download (270) and the rows of the strategy
// and position reconciliation table (command 905). Fixed little-endian layouts, zero-filled before
// they are written.

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Event 310: one broker position of the account; a batch runs from the record flagged first to the
// one flagged last, and an account without positions sends one record with both flags.
struct QKPositionSnapshotRecord {
  int64_t pushTimeMs;        // wall clock (epoch ms), one value for the whole batch
  char accountId[33];        // 8
  char contract[35];         // 41, at most 31 characters
  int32_t direction;         // 76: 0 long, 1 short
  int32_t totalPosition;     // 80
  int32_t yesterdayPosition; // 84: what remains of yesterday's position
  int32_t todayPosition;     // 88
  char pad92[4];
  double openCost;           // 96
  double positionProfit;     // 104
  double closeProfit;        // 112
  double margin;             // 120
  uint8_t firstOfBatch;      // 128
  uint8_t lastOfBatch;       // 129
  char pad130[2];
  int32_t closable;          // 132: the lots working close orders do not hold
  char reserved136[56];
};
static_assert(sizeof(QKPositionSnapshotRecord) == 192);
static_assert(offsetof(QKPositionSnapshotRecord, closable) == 132);
static_assert(offsetof(QKPositionSnapshotRecord, accountId) == 8 && offsetof(QKPositionSnapshotRecord, contract) == 41);
static_assert(offsetof(QKPositionSnapshotRecord, direction) == 76 && offsetof(QKPositionSnapshotRecord, openCost) == 96);
static_assert(offsetof(QKPositionSnapshotRecord, margin) == 120 && offsetof(QKPositionSnapshotRecord, firstOfBatch) == 128);

// Event 311: one stock-option combination position.
struct QKCombPositionUpdate {
  int64_t timeMs;              // wall clock, epoch milliseconds
  char accountId[33];          // 8
  char comTradeId[33];         // 41
  char combInstrumentId[81];   // 74
  char instrumentId[31];       // 155
  char exchangeId[9];          // 186
  char pad195[1];
  int32_t direction;           // 196: 0 buy, 1 sell
  int32_t totalAmount;         // 200
  int32_t legId;               // 204
  int32_t legMultiple;         // 208
  char pad212[4];
  double margin;               // 216
  uint8_t firstOfBatch;        // 224
  uint8_t lastOfBatch;         // 225
  char reserved226[30];
};
static_assert(sizeof(QKCombPositionUpdate) == 256);
static_assert(offsetof(QKCombPositionUpdate, direction) == 196 && offsetof(QKCombPositionUpdate, margin) == 216);

inline constexpr int kTextChunkBytes = 8064;

// Event 340: one piece of a settlement statement (GBK, as the broker sent it).
// The piece count of the one empty last piece that says the broker's query failed.
inline constexpr int32_t kFailedQueryChunkCount = -1;

struct QKSettlementChunk {
  char accountId[33];
  char tradingDay[9];     // 33
  char pad42[2];
  int32_t chunkIndex;     // 44
  int32_t chunkCount;     // 48: 0 = no statement, below 0 = the query failed
  int32_t totalBytes;     // 52
  uint8_t last;           // 56
  char pad57[3];
  int32_t bytes;          // 60
  char data[kTextChunkBytes];  // 64
};
static_assert(sizeof(QKSettlementChunk) == 8128);
static_assert(offsetof(QKSettlementChunk, chunkIndex) == 44 && offsetof(QKSettlementChunk, bytes) == 60);

// Event 341: one piece of the joined broker or trading notices.
struct QKNoticeChunk {
  char accountId[33];
  uint8_t kind;           // 33: 0 broker notices, 1 trading notices
  char pad34[2];
  int32_t chunkIndex;     // 36
  int32_t chunkCount;     // 40: 0 = no notices, below 0 = the query failed
  int32_t totalBytes;     // 44
  uint8_t last;           // 48
  char pad49[3];
  int32_t bytes;          // 52
  char data[kTextChunkBytes];  // 56
};
static_assert(sizeof(QKNoticeChunk) == 8120);
static_assert(offsetof(QKNoticeChunk, chunkIndex) == 36 && offsetof(QKNoticeChunk, bytes) == 52);

// Event 270: the progress of a settlement-statement download.
struct QKSettlementDownloadProgress {
  char accountId[32];
  char currentDay[8];
  int32_t total, done, parsed;
  int32_t state;  // 0 running, 1 finished, 2 cancelled, 3 failed
  char reserved56[8];
};
static_assert(sizeof(QKSettlementDownloadProgress) == 64);

#pragma pack(push, 1)
// Command 905: one row of the strategy and position reconciliation.
struct QKStrategyPosReconcileRow {
  int64_t strategyId;
  char strategyName[128];  // 8
  char contract[33];       // 136
  char userId[33];         // 169
  char pad202[6];
  int32_t side;            // 208: 1 long, -1 short
  int32_t legLots;         // 212
  int32_t liveRemaining;   // 216
  int32_t difference;      // 220: leg lots - live remaining
  int32_t mismatch;        // 224: 1 for live lots that no strategy claims
  int32_t danglingLots;    // 228
  int32_t contractState;   // 232: 2 blocked, 1 expiring, 0 otherwise
  char pad236[4];
  int64_t expiryStamp;     // 240
};
#pragma pack(pop)
static_assert(sizeof(QKStrategyPosReconcileRow) == 248);
static_assert(offsetof(QKStrategyPosReconcileRow, side) == 208 && offsetof(QKStrategyPosReconcileRow, expiryStamp) == 240);

#pragma pack(push, 1)
// Event 260: the summary of the strategy and position reconciliation at set-up.
struct QKStrategyPosReconcileSummary {
  char accountId[33];
  char timeText[32];   // 33: China time "%Y-%m-%d %H:%M:%S"
  char pad65[3];
  int32_t mismatches;  // 68
  int32_t rows;        // 72
};
#pragma pack(pop)
static_assert(sizeof(QKStrategyPosReconcileSummary) == 76);
static_assert(offsetof(QKStrategyPosReconcileSummary, mismatches) == 68);

static_assert(std::is_trivially_copyable_v<QKPositionSnapshotRecord> && std::is_trivially_copyable_v<QKSettlementChunk>);
