#pragma once
// Process-wide state of the paper CTP, shared by every trader object: the store, the reference
// tables, the newest tick per instrument, the order and trade numbering, the clock and trading day,
// the configuration copies and the registry of live trader objects.
//
// Threading: each table has its own lock, named beside it. The instrument, exchange and product
// tables are read under a shared lock and changed under an exclusive one, so readers on the tick
// and request threads are safe while an injection adds instruments. The registry is published as an
// immutable snapshot (copy on write), so the replay walks it while objects are created and released.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "paperctp/paper_config.h"
#include "paperctp/paper_sqlite_handler.h"
#include "platform/ctp/ThostFtdcUserApiStruct.h"

namespace paperCTP {

class CPaperTraderApi;

// The store on "PaperCTP.db" in the working directory, opened on first use with the ten runtime
// tables. closePaperStore closes it (final copy to the file; a caller that still holds it is refused
// from then on); the next use opens it again, in the working directory of that moment.
CPaperSqliteHandler& paperStore();
void closePaperStore();

// Reference tables.
using InstrumentMap = std::map<std::string, CThostFtdcInstrumentField, std::less<>>;
bool findInstrument(std::string_view instrumentId, CThostFtdcInstrumentField& out);
void storeInstrument(const CThostFtdcInstrumentField& instrument);
// Why the contract list gave no contract: a row of it refused (with its reason), or the list itself
// missing or unreadable. Each injection starts them afresh (clearContractListRefusals).
void clearContractListRefusals();
void noteRefusedContract(const std::string& instrumentId, const std::string& reason);
void noteContractListProblem(const std::string& problem);
// Why an order names a contract the table does not hold (UTF-8): the refused row's reason, else the
// list's own problem, else "合约表中没有 <id>".
std::string whyNoContract(std::string_view instrumentId);
InstrumentMap instrumentsSnapshot();
std::vector<CThostFtdcExchangeField> exchangesSnapshot();
std::vector<CThostFtdcProductField> productsSnapshot();
void deriveExchangesAndProducts();
// Builds the tables once per process: creates the ten runtime tables, reads instrument.csv, loads
// the stored instruments (which win in memory), writes the file's instruments to the store, and
// derives the exchanges and products.
void loadInstrumentTables();
bool loadInstrumentCsv();
void parseInstrumentCsvRow(const std::string& line, CThostFtdcInstrumentField& record);
// The product name of an instrument name: a trailing GBK "月" and then trailing digits dropped.
std::string productNameOf(std::string_view instrumentName);

// Newest tick per instrument.
// Whether a tick may enter: its prices sound against its own limit prices, or its instrument's last
// tick's when it carries none, or with neither a futures tick's against the band around the
// pre-settlement price (dayBoundsOf). A refused tick is counted (refusedTicks) and changes nothing.
bool admitTick(const CThostFtdcDepthMarketDataField& tick);
// The same test without the count.
bool tickSound(const CThostFtdcDepthMarketDataField& tick);
uint64_t refusedTicks();
bool findLastTick(std::string_view instrumentId, CThostFtdcDepthMarketDataField& out);
// The price the counter marks an instrument's positions at: the tick's settlement price when it has
// one, else its last price; 0 with neither.
double markPriceOf(const CThostFtdcDepthMarketDataField& tick);
// The mark of the instrument's newest tick; false before its first tick or without a price.
bool findLastMark(std::string_view instrumentId, double& mark);
// Stores the tick and returns its traded volume against the previous one (0 for the first).
int storeLastTick(const CThostFtdcDepthMarketDataField& tick);
std::vector<CThostFtdcDepthMarketDataField> lastTicksSnapshot();

// Numbering: the first number of an exchange is the start time in ms, then +1 each.
int64_t nextOrderSysId(std::string_view exchangeId);
int64_t nextTradeId(std::string_view exchangeId);
int64_t localStartEpochMs();

// Running mode and clock.
extern std::atomic<uint8_t> localRunningMode;
extern std::atomic<double> simulatedClock;
// The back-test's ticks that reached the mark-to-market; every 100th writes its marks.
extern std::atomic<uint64_t> backtestWriteCounter;
double localBacktestStartDate();
const std::string& localSettlementTime();
bool localExitAfterSettlement();
// The paper CTP's current time: the replayed ticks' time in back-test mode, else China time now.
double localNow();
// The trading day, computed on first use; the settlement replaces it with setCurrentTradingDay.
std::string ensureTradingDay();
std::string currentTradingDay();  // empty until ensureTradingDay ran
void setCurrentTradingDay(const std::string& day);
// The trading day held for a change made with the store: the day's lock is taken before the store's,
// as ensureTradingDay takes them, and readers of the day wait until the change is committed or undone.
class HeldTradingDay {
 public:
  HeldTradingDay();
  const std::string& day() const;
  void set(const std::string& day);

 private:
  std::unique_lock<std::mutex> lock_;
};
// True while the trading day of a back-test was taken from its start date for want of stored books
// or settlements: the first replayed tick then gives the day, with nothing to settle.
bool isTradingDayProvisional();
// The newest trading day of the stored books (positions, lots, funds, orders, trades), or empty.
std::string storedBooksTradingDay();

// The funds a new investor starts with; the account start sets it from the back-end settings.
void setInitialBalance(double balance);
double initialBalance();

// The registry of live trader objects.
using TraderApiList = std::vector<std::shared_ptr<CPaperTraderApi>>;
std::shared_ptr<const TraderApiList> liveTraderApis();
uint64_t liveTraderApisGeneration();
bool registerTraderApi(std::shared_ptr<CPaperTraderApi> api);  // false when already present
void unregisterTraderApi(const CPaperTraderApi* api);

// Counters the back end follows, never reset while the process lives: the settlements committed
// and reloaded into the live trader objects, and the times the stored books were emptied for a new
// back-test (a fresh start of the simulated books).
uint64_t settlementsCommitted();
// `settledDay`: the trading day the settlement closed, told by lastSettledTradingDay() (empty before
// the first one); `nextDay` the day it opened; `balances` each account's settled balance by AccountID.
void countSettlementCommitted(const std::string& settledDay, const std::string& nextDay = {},
                              std::map<std::string, double> balances = {});
std::string lastSettledTradingDay();
// One committed settlement as it was at its commit: its number (settlementsCommitted() right after
// it), the day it closed, the day it opened and each account's settled balance.
struct SettlementCommitted {
  uint64_t number = 0;
  std::string tradingDay;
  std::string nextTradingDay;
  std::map<std::string, double> balances;
};
// The settlements numbered after `after`, oldest first; only the most recent kSettlementsKept are kept.
constexpr std::size_t kSettlementsKept = 64;
std::vector<SettlementCommitted> settlementsCommittedAfter(uint64_t after);
uint64_t booksStartedAfresh();
void countBooksStartedAfresh();

// Sessions numbered over the whole process.
int nextSessionId();

// Forgets the reference tables, ticks, numbering, clock and trading day, and closes the store, as if
// the process started again (the restart scenario and tests use it; no trader object may be alive).
void resetPaperProcessState();

}  // namespace paperCTP
