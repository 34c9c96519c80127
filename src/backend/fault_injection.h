#pragma once
// Fault-injection switches: environment variables (QK_INJECT_*) that make the account workers act as
// if the broker had misbehaved, so that recovery, reconciliation and the naked-leg and
// missing-position rules can be exercised. They are read once at start and only when
// KESTRUNE_FAULT_INJECTION=1 is set as well; every active switch is logged then. With nothing set,
// nothing changes anywhere.
//
// Values are written only by loadFaultInjectionSwitches, before any worker runs; workers read them
// without locks, and each use of a count is one atomic test-and-decrement, so a count of 3 swallows
// exactly three reports of whichever accounts receive them.
//
// Every injected fault writes an error line to the account's log (the `log` argument, may be null).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AsyncLogFile;
struct QKOrderData;
struct QKTradeData;

struct FaultInjectionSwitches {
  bool dropEnabled = false;  // QK_INJECT_DROP_TRADE or QK_INJECT_DROP_ORDER set at all
  int32_t dropTrade = 0;
  int32_t dropOrder = 0;
  std::string dropContract, brokerOpen, brokerHide, brokerStatus, brokerTraded, tradeHide, tradeDup, sendBlock,
      cancelBlock, noTick, noPosition, nakedPl, sendFail;
  int32_t queryFail = 0;
  int32_t queryHang = 0;
  // QK_INJECT_COMMAND_FAIL "code:count": the next `count` strategy commands of the code are refused
  // (a count < 0: every one). Read and spent atomically, so a test may arm it while workers run.
  int32_t commandFailCode = 0;
  int32_t commandFail = 0;
};

// The process-wide switches (all off until loaded).
FaultInjectionSwitches& faultInjection() noexcept;

// Reads the switches from `getenv` (the process environment when empty) when KESTRUNE_FAULT_INJECTION
// is "1"; otherwise leaves every switch off. Each active switch is logged to the total log and the
// trace. Returns the number of active switches.
using EnvironmentReader = std::function<const char*(const char* name)>;
int loadFaultInjectionSwitches(EnvironmentReader getenv = {});
void resetFaultInjectionSwitches() noexcept;

// Value forms.
int32_t parseInjectCount(const char* text) noexcept;  // leading integer; 0 = off, < 0 = always
// Empty = off, "*" = every value, otherwise the exact instrument.
bool injectMatchesInstrument(const std::string& match, const char* instrument) noexcept;
// Empty = off, "*" = every reference, otherwise compared as unsigned decimal numbers ("007" is 7).
bool injectMatchesReference(const std::string& match, const char* orderRef) noexcept;
// "ref:value": the match (1 to 31 characters before the first ':') and the value after it.
bool parseRefValue(const std::string& text, std::string* match, int32_t* value) noexcept;

// Report entry points: true when the report is to be swallowed.
bool injectDropTrade(const QKTradeData& trade, AsyncLogFile* log);
bool injectDropOrder(const QKOrderData& order, AsyncLogFile* log);

// The broker truth of a reconciliation, rewritten in the fixed order of the switches.
void injectBrokerTruth(std::vector<QKOrderData>& orders, std::vector<QKTradeData>& trades, AsyncLogFile* log);

// The completion of the reconciliation's order query.
enum class InjectedQueryOutcome { Normal, Hang, Fail };
InjectedQueryOutcome injectOrderQueryOutcome() noexcept;

bool injectSendBlocked(const char* instrument) noexcept;
bool injectCancelBlocked(const char* instrument) noexcept;
bool injectSendFails(const char* instrument) noexcept;
bool injectNoTick(const char* instrument) noexcept;
bool injectNoPosition(const char* instrument) noexcept;  // the caller writes its operation-log line
// A strategy command of the armed code refused while the count lasts (logged, one use spent): the
// worker answers it with injectedCommandRefusal(code) and changes nothing.
bool injectCommandFails(int32_t code, AsyncLogFile* log);
std::string injectedCommandRefusal(int32_t code);
// Replaces the floating profit by the QK_INJECT_NAKED_PL number (logged); false when off.
bool injectNakedProfit(double* profit, AsyncLogFile* log);

// The time of day HHMM of the no-opening-before-close rule: China time (UTC for exchange kind 7), or
// QK_INJECT_HHMM when it holds a non-negative number (read on the first call and kept).
int currentHhmmForKind(int exchangeKind);
// The same at a given instant (local wall-clock epoch seconds; QK_INJECT_HHMM still wins).
int hhmmForKindAt(int exchangeKind, std::int64_t epochSeconds);
// Forgets the kept QK_INJECT_HHMM (tests).
void resetInjectedHhmm() noexcept;
