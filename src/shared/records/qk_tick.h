#pragma once
// The normalised tick: one record per depth-market-data callback, the same for every exchange kind.
// It is written by the market-data adapters straight into their hub's ring, kept as the latest quote
// of a contract in the tick map, and travels unchanged inside the tick events of the stream channel,
// so its layout is fixed byte for byte (320 bytes, little-endian).
//
// Prices are copied bit for bit from the broker: an empty level reported as DBL_MAX stays DBL_MAX and a
// NaN stays NaN; readers judge validity themselves.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#pragma pack(push, 1)
struct QKTick {
  int64_t receiveTimeNs;     // 0: wall clock at the callback, nanoseconds since 1970 (100-ns resolution)
  double lastPrice;          // 8
  double bidPrice1;          // 16
  double askPrice1;          // 24
  int32_t bidVolume1;        // 32
  int32_t askVolume1;        // 36
  double upperLimitPrice;    // 40
  double lowerLimitPrice;    // 48
  int32_t volume;            // 56: cumulative volume of the day
  int32_t volumeDelta;       // 60: since the previous tick of the contract (written by the tick map)
  double bidPrice[4];        // 64: levels 2..5
  double askPrice[4];        // 96: levels 2..5
  int32_t bidVolume[4];      // 128: levels 2..5
  int32_t askVolume[4];      // 144: levels 2..5
  char instrumentId[32];     // 160: at most 31 characters, zero-terminated
  int32_t openInterest;      // 192: truncated toward zero
  int32_t openInterestDelta; // 196: since the previous tick of the contract (written by the tick map)
  double turnover;           // 200
  double preClosePrice;      // 208
  int32_t updateTime;        // 216: HHMMSS, 0 when the broker sent no time
  uint8_t padding0[4];       // 220: not written
  int64_t receiveTimeSec;    // 224: receive time in whole seconds since 1970
  char exchangeId[9];        // 232: at most 8 characters, zero-terminated
  uint8_t exchangeType;      // 241: ExchangeType of the link that produced the tick
  uint8_t reserved[78];      // 242: not written
};
#pragma pack(pop)

static_assert(sizeof(QKTick) == 320, "QKTick is a fixed 320-byte wire record");
static_assert(std::is_trivially_copyable_v<QKTick>);
static_assert(offsetof(QKTick, volumeDelta) == 60);
static_assert(offsetof(QKTick, bidPrice) == 64);
static_assert(offsetof(QKTick, askVolume) == 144);
static_assert(offsetof(QKTick, instrumentId) == 160);
static_assert(offsetof(QKTick, openInterest) == 192);
static_assert(offsetof(QKTick, updateTime) == 216);
static_assert(offsetof(QKTick, receiveTimeSec) == 224);
static_assert(offsetof(QKTick, exchangeId) == 232);
static_assert(offsetof(QKTick, exchangeType) == 241);
static_assert(offsetof(QKTick, reserved) == 242);
