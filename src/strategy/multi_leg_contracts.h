#pragma once
// Multi-leg contracts of strategies: every strategy that trades has one (by default under the
// strategy's own id) in the worker's multi-leg contract pool, stored in future_multileg_contract and
// sent to the front end as event 600. This header has the records of the multi-leg commands 616 to
// 619 (their arguments as the strategy command record carries them, and the 1,048-byte answer) and
// the writers of a contract's leg list; the operations are FutureStrategyTools members.
//
// Leg lists are JSON arrays written with jsoncpp in UTF-8 (so quotes and backslashes in names
// survive) and kept in the contract in the system code page. Run-loop thread of the worker.

#include <cstddef>
#include <cstdint>
#include <string>

struct FutureStrategy;
struct FutureStrategyLeg;
struct MultilegContract;
class CTPAccountWorker;
class FutureStrategyTools;

// What commands 616 to 619 carry in their strategy command record.
struct MultilegCommandArgs {
  int64_t strategyId = 0;
  int32_t legIndex = 0;
  int32_t value = 0;  // lots (617) or price basis (619)
  std::string contract, userId, accountId;
  std::string idText;        // the multi-leg contract id as decimal text, used without a strategy
  std::string baseContract;  // 616 without a strategy: the combination's base contract
  const unsigned char* blob = nullptr;  // 618: the combination description
  int32_t blobLength = 0;
  int32_t expectedRevision = 0;
  bool checkRevision = false;
};

// The arguments of a strategy command record of `length` bytes (a short record reads as zeros).
MultilegCommandArgs multilegCommandArgs(const unsigned char* record, int length);

// Why a leg of the strategy may not take another contract, direction or ratio now: it holds lots,
// or the strategy has orders under way (their fills would be booked on the changed leg); empty when
// it may.
std::string busyLegRefusal(CTPAccountWorker& worker, const FutureStrategy& strategy, const FutureStrategyLeg& leg);

// The answer of 616, 617 and 619.
#pragma pack(push, 1)
struct MultilegAnswerLeg {
  int32_t sequence, contractType, direction, num, cp, priceMode;
  double strike, multiplier, minTick;
  char contract[33];
  char contractName[128];
  char exchange[15];
};
struct MultilegAnswer {
  int64_t id;
  int32_t contractClass;
  int32_t pad12;
  int32_t multiLeg;
  int32_t legCount;
  MultilegAnswerLeg legs[4];
  char name[128];
};
#pragma pack(pop)
static_assert(sizeof(MultilegAnswerLeg) == 224);
static_assert(sizeof(MultilegAnswer) == 1048);
static_assert(offsetof(MultilegAnswer, legs) == 24 && offsetof(MultilegAnswer, name) == 920);
static_assert(offsetof(MultilegAnswerLeg, contract) == 48 && offsetof(MultilegAnswerLeg, exchange) == 209);

// The leg list of a strategy's legs, in the system code page.
std::string buildStrategyLegsJson(FutureStrategyTools& tools, const FutureStrategy& strategy);
// Fills the contract's leg_list from the strategy (when given) or from its own leg entries.
void writeMultilegLegsJson(FutureStrategyTools& tools, const FutureStrategy* strategy, MultilegContract& contract);
// The answer record of the contract (with the strategy's legs when a strategy is given).
void fillMultilegAnswer(FutureStrategyTools& tools, const FutureStrategy* strategy, const MultilegContract& contract,
                        MultilegAnswer& answer);
// A one-element leg list for a plain contract (direction 1, num 1, price basis 0).
std::string singleContractLegsJson(FutureStrategyTools& tools, const char* code, const char* name);
