#pragma once
// Trader session set-up: the interface library paths of an account, the front-address check and
// init_trader, which walks a new trader adapter through connect, authenticate, log-in and settlement
// confirmation and returns it logged in, or null with the reason.

#include <cstddef>
#include <functional>
#include <string>

#include "broker/qk_ctp_trader_api.h"

struct CTPAccount;
class QKTraderApi;

// Sets the account's trade_interface and md_interface from its exchange_type (the paths of
// broker/interface_libraries.h); empty for kinds without a library. Stored paths are never used.
void setAccountInterfacePaths(CTPAccount& account);

// Checks a front address and writes its normal form ("tcp://host:port" unless a scheme is given).
// False, with out emptied, for a malformed address, a port outside 1..65535 or an output too small.
bool parseFrontAddress(const char* text, char* out, std::size_t outSize);

// True when an id may name a flow folder: 1 to 64 letters, digits, '_', '-' and '.', not "." or "..".
bool isSafeFlowId(const char* id) noexcept;

// Kind 4 (the in-process simulated CTP): prepares the simulated CTP for the account (in-use mark,
// starting balance, instrument injection) and returns its factory; installed at start-up by the
// paper CTP. Without it a kind-4 account has no factory and fails at "Init(flow) 失败".
using PaperTraderSetup = std::function<TraderApiFactory(const CTPAccount& account)>;
void setPaperTraderSetup(PaperTraderSetup setup);

// Waits of the set-up in milliseconds. Tests shorten them; production uses the defaults.
struct TraderSessionTimings {
  int connectMs = 10000;
  int authenticateMs = 10000;
  int loginMs = 10000;
  int settlementMs = 30000;
  int pauseMs = 1000;  // the pauses before authenticating and before confirming
};
void setTraderSessionTimings(const TraderSessionTimings& timings) noexcept;
TraderSessionTimings traderSessionTimings() noexcept;

// One set-up attempt for the account. traderLibraryPath only says whether a library is to be loaded
// (empty: none, the factory installed so far is used); the library itself is always the kind's own
// under the program root. On success the caller owns the returned adapter; on failure the result is
// null and errorText (when given) holds the reason.
QKTraderApi* init_trader(const CTPAccount* account, const char* traderLibraryPath, std::string* errorText);
