#pragma once
// StrategyCommandRecord: the 6,912-byte payload of every command that acts on one strategy, trigger
// line, multi-leg contract or auto-trade of an account, and the wire forms that ride in its blob or
// in commands of their own: the strategy leg (688 bytes) and the multi-leg contract (1,536 bytes).

#include <cstddef>
#include <cstdint>

struct FutureStrategy;
struct FutureStrategyLeg;
namespace tillerbay {
class ZRContract;
}

#pragma pack(push, 1)
struct StrategyCommandRecord {
  int32_t header;  // 24
  int32_t code;
  int64_t strategyId;
  int64_t triggerLineId;
  int64_t idArg1;
  int64_t idArg2;
  double value1, value2, value3, value4;
  int32_t intArg1, intArg2, intArg3, intArg4, intArg5;
  int32_t zero92;
  char userId[33];
  char accountId[33];
  char contract[33];
  char text1[128];
  char text2[128];
  char text3[128];
  char zero579[129];
  int32_t blobLength;
  unsigned char blob[6144];
  int32_t expectedRevision;
  uint8_t checkRevision;
  char zero6861[51];
};
static_assert(sizeof(StrategyCommandRecord) == 6912);
static_assert(offsetof(StrategyCommandRecord, userId) == 96 && offsetof(StrategyCommandRecord, text1) == 195);
static_assert(offsetof(StrategyCommandRecord, blobLength) == 708 && offsetof(StrategyCommandRecord, blob) == 712);
static_assert(offsetof(StrategyCommandRecord, expectedRevision) == 6856);

struct StrategyLegWire {
  int32_t zero0;
  int32_t sequence;
  int64_t legId;
  int64_t strategyId;
  int64_t autotradeId;
  int32_t reserved;
  int32_t status;
  int32_t direction;
  int32_t num;
  int32_t priceMode;
  int32_t zero52;
  double multiplier;
  double minTick;
  char userId[33];
  char accountId[33];
  char underlying[33];
  char underlyingName[128];
  char contract[33];
  char contractName[128];
  char exchange[33];
  char memo[128];
  char zero621[67];
};
static_assert(sizeof(StrategyLegWire) == 688);
static_assert(offsetof(StrategyLegWire, userId) == 72 && offsetof(StrategyLegWire, contract) == 299);
static_assert(offsetof(StrategyLegWire, exchange) == 460 && offsetof(StrategyLegWire, memo) == 493);

struct MultilegContractWire {
  int32_t zero0;
  int32_t contractClass;
  int32_t legCount;  // 0..4
  int32_t zero12;
  char guid[33];
  char userId[33];
  char accountId[33];
  char longName[128];
  char underlying[33];
  char underlyingName[128];
  char exchange[33];
  char exchangeName[128];
  char zero565[11];
  unsigned char legs[4][224];
  char zero1472[64];
};
static_assert(sizeof(MultilegContractWire) == 1536);
static_assert(offsetof(MultilegContractWire, longName) == 115 && offsetof(MultilegContractWire, legs) == 576);
#pragma pack(pop)

inline constexpr int32_t kMaxCommandLegs = 4;

// A zero-filled record with its header and code.
StrategyCommandRecord makeStrategyCommandRecord(uint16_t code);
void toStrategyLegWire(const FutureStrategyLeg& leg, StrategyLegWire& out);
// False (and nothing written) for a descriptor of more than four legs: a combination is never sent cut.
bool toMultilegContractWire(const tillerbay::ZRContract& contract, MultilegContractWire& out, bool withGuid);
