#pragma once
// The market-data anchor of each exchange kind: when a batch of accounts logs in, one account per kind
// is elected to build the kind's market-data link and instrument tables first; the other accounts of
// the kind wait for its outcome at the market-data gate.
//
// All state below is guarded by mdPolicyMutex; every state write is followed by a wake-up of all
// waiters on mdAnchorCondition. The message function of applyMdPolicy runs after the mutex is released.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

inline constexpr int kMdAnchorKinds = 8;
inline constexpr int kMdAnchorWaitSeconds = 150;

enum MdAnchorState : uint8_t {
  kMdAnchorPending = 0,
  kMdAnchorReady = 2,
  kMdAnchorFailed = 3,
};

extern std::mutex mdPolicyMutex;
extern std::condition_variable mdAnchorCondition;
extern uint8_t mdPolicyApplied;                         // guarded by mdPolicyMutex
extern char mdAnchorAccount[kMdAnchorKinds][33];         // guarded by mdPolicyMutex
extern uint8_t mdAnchorState[kMdAnchorKinds];            // guarded by mdPolicyMutex

// One account of a login batch.
struct MdLoginSetEntry {
  std::string accountId;
  std::string brokerId;
  std::string investorId;
  std::string label;  // what the messages show; callers pass the account id
  int32_t exchangeType = 0;
};

// The configured preference of one kind (md_account of the back-end configuration).
struct MdAnchorConfig {
  bool configured = false;
  std::string accountId;   // up to 32 characters
  std::string brokerId;    // up to 15
  std::string investorId;  // up to 127
};

// The back end installs the reader of its configuration; without one no kind is configured.
using MdAnchorConfigProvider = std::function<MdAnchorConfig(int kind)>;
void setMdAnchorConfigProvider(MdAnchorConfigProvider provider);

struct MdAnchorResolution {
  uint8_t outcome = 0;  // 0 no account of the kind, 1 chosen from the configuration, 2 first of the kind
  int32_t index = -1;   // chosen entry
  uint8_t detail = 0;   // 0 none, 1 no configuration, 2 configured account not in the set, 3 contradiction
};

// The configuration key of a kind ("CTP", "OPENCTP", "SIMNOW", "SOPT", "BINANCE"), null for 4..6.
const char* mdAnchorConfigKey(int kind) noexcept;

MdAnchorResolution resolveMdAnchor(int kind, const MdLoginSetEntry* set, int count);
void formatMdPolicyMessage(const MdAnchorResolution& r, int kind, const MdLoginSetEntry* set, int count,
                           char out[512]);
void applyMdPolicy(const MdLoginSetEntry* set, int count, const std::function<void(const char*)>& message);

enum MdAnchorWait : int { kMdGateGo = 0, kMdGateAnchorFailed = 1, kMdGateTimedOut = 2 };
// Waits until the kind's anchor is ready or failed, at most 150 s (tests may shorten it).
int waitForMdAnchor(int kind);
void setMdAnchorWaitForTest(int milliseconds);  // 0 restores 150 s

// The account id of the kind's anchor when an election has run and named one, else empty.
std::string mdAnchorOf(int kind);
// True when a login batch's election has run and the batch holds no account of the kind.
bool loginBatchLacksKind(int kind);
// Writes the anchor's outcome (ready or failed) and wakes every waiter.
void publishMdAnchorOutcome(int kind, bool ready);
// Clears every election (as before the first login batch); for tests and a new session.
void resetMdPolicyForTest();
