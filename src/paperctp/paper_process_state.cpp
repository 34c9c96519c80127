/*
 * Holds the state that the whole process shares: the store, the contract tables, the last ticks,
 * the number sequences, the trading day, the list of live trader APIs and the settlement history.
 * Each group has its own lock, and lookups hand out copies, so callers work on them without
 * holding it. Loading creates the tables, merges instrument.csv with the stored contracts and
 * derives exchanges and products from the result. Numbers and the trading day are worked out on
 * first use from the clock and the store, so a restart goes on from the stored books. A reset
 * empties most of this and closes the store, which opens again at its next use.
 */
#include "paperctp/paper_process_state.h"

#include <cstring>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>

#include "paperctp/paper_dates.h"
#include "paperctp/paper_keys.h"
#include "paperctp/paper_matching.h"
#include "paperctp/paper_row_converters.h"
#include "paperctp/paper_tables.h"
#include "paperctp/paper_texts.h"
#include "platform/os/clock.h"
#include "core/trace_print_utf8.h"

namespace paperCTP {

std::atomic<uint8_t> localRunningMode{static_cast<uint8_t>(getPaperCtpConfig().running_mode)};
// Zero means that the back-test clock has not been set yet; localNow then falls back to the start
// date.
std::atomic<double> simulatedClock{0.0};
std::atomic<uint64_t> backtestWriteCounter{0};

namespace {

// Guards the pointer only, not the opening or closing of the store behind it.
std::mutex storeMutex;
std::unique_ptr<CPaperSqliteHandler> storeInstance;

// Guards the three reference maps below and the contract refusals further down. Readers share it,
// writers take it alone.
std::shared_mutex referenceMutex;
InstrumentMap instruments;
std::map<std::string, CThostFtdcExchangeField, std::less<>> exchanges;
std::map<std::string, CThostFtdcProductField, std::less<>> products;

std::mutex lastTickMutex;
std::map<std::string, CThostFtdcDepthMarketDataField, std::less<>> lastTickTable;

std::mutex sequenceMutex;
// Last number given out per exchange. A missing entry means that the store has not been asked yet.
std::map<std::string, int64_t, std::less<>> orderSysIdSequences;
std::map<std::string, int64_t, std::less<>> tradeIdSequences;
// Fixed once per process and used as the lowest first number, so that numbers keep rising across
// restarts even with an empty store, as long as the clock does.
const int64_t startEpochMs = platform::os::wallClockMs();

std::mutex tradingDayMutex;
// Empty until ensureTradingDay or a setter fills it.
std::string tradingDay;

std::atomic<double> initialBalanceValue{20000000.0};

std::mutex registryMutex;
// A published list is never changed: registering and unregistering build a new one and swap the
// pointer, so a reader can walk its list while others come and go.
std::shared_ptr<const TraderApiList> registry = std::make_shared<TraderApiList>();
// Rises with each swap, so a reader can see cheaply whether the list it holds is still the current
// one.
std::atomic<uint64_t> registryGeneration{0};

std::atomic<int> sessionCounter{0};

// The highest number the store already holds for an exchange (orders: "TJBD_" stop orders included),
// or 0: numbering goes on after it, so a restart never reuses a stored number.
int64_t highestStoredNumber(bool trades, std::string_view exchangeId) {
  const char* sql = trades
                        ? "SELECT MAX(CAST(TradeID AS INTEGER)) AS N FROM 'CThostFtdcTradeField' WHERE ExchangeID=?;"
                        : "SELECT MAX(CAST(REPLACE(OrderSysID, 'TJBD_', '') AS INTEGER)) AS N FROM "
                          "'CThostFtdcOrderField' WHERE ExchangeID=?;";
  std::vector<SqlRow> rows;
  // A failed query or an exchange with no rows gives 0, and numbering then starts from
  // startEpochMs.
  if (!paperStore().Select(sql, {std::string(exchangeId)}, rows) || rows.empty()) return 0;
  auto it = rows[0].find("N");
  if (it == rows[0].end() || it->second.empty()) return 0;
  return std::strtoll(it->second.c_str(), nullptr, 10);
}

// Gives the next number of an exchange. After the first call this is a plain increment under the
// lock, without touching the store.
int64_t nextNumber(std::map<std::string, int64_t, std::less<>>& sequences, std::string_view exchangeId, bool trades) {
  {
    std::lock_guard<std::mutex> g(sequenceMutex);
    auto it = sequences.find(exchangeId);
    if (it != sequences.end()) return ++it->second;
  }
  // First number of the exchange in this process: the store is read outside the sequence lock.
  const int64_t stored = highestStoredNumber(trades, exchangeId);
  std::lock_guard<std::mutex> g(sequenceMutex);
  auto it = sequences.find(exchangeId);
  // Another thread may have started the sequence while the store was being read. Without this
  // second look both threads would return the same first number.
  if (it != sequences.end()) return ++it->second;
  // With a start of 1700000000000 and a stored maximum of 1700000000500, the first number is
  // 1700000000501; with nothing stored it is 1700000000000.
  const int64_t first = std::max(startEpochMs, stored + 1);
  sequences.emplace(std::string(exchangeId), first);
  return first;
}

}  // namespace

// Returns the one store of the process, created and opened on demand. The handler is never
// replaced, so the reference stays valid through a close and a reopening.
CPaperSqliteHandler& paperStore() {
  CPaperSqliteHandler* store;
  {
    std::lock_guard<std::mutex> g(storeMutex);
    // Created closed, so that no database work happens while storeMutex is held.
    if (!storeInstance)
      storeInstance = std::make_unique<CPaperSqliteHandler>("PaperCTP.db", paperTableNames(),
                                                            CPaperSqliteHandler::Start::Closed);
    store = storeInstance.get();
  }
  // Opened (the first time, or again after closePaperStore) outside the instance lock: opening takes
  // the store's lock, under which a writer comes here again, and a close may be waiting for that
  // writer.
  if (!store->started()) store->open();
  return *store;
}

// Does nothing if the store was never used. The next paperStore call opens it again.
void closePaperStore() {
  CPaperSqliteHandler* store;
  {
    std::lock_guard<std::mutex> g(storeMutex);
    store = storeInstance.get();
  }
  // The handler stays for the process: a thread that reached it before finds it closed, never freed.
  if (store) store->close();
}

// Copies the contract out under the lock; out keeps its old content when the id is unknown.
bool findInstrument(std::string_view id, CThostFtdcInstrumentField& out) {
  std::shared_lock<std::shared_mutex> g(referenceMutex);
  auto it = instruments.find(id);
  if (it == instruments.end()) return false;
  out = it->second;
  return true;
}

// Adds the contract or replaces the one with the same id. Exchanges and products follow only when
// deriveExchangesAndProducts runs.
void storeInstrument(const CThostFtdcInstrumentField& instrument) {
  std::unique_lock<std::shared_mutex> g(referenceMutex);
  instruments[std::string(textOf(instrument.InstrumentID))] = instrument;
}

namespace {
// Why the contract list gave no contract; referenceMutex.
std::map<std::string, std::string, std::less<>> refusedContracts;
// Concerns the list as a whole. Unlike the reason of a single contract, a later problem overwrites
// an earlier one.
std::string contractListProblem;
}  // namespace

void clearContractListRefusals() {
  std::unique_lock<std::shared_mutex> g(referenceMutex);
  refusedContracts.clear();
  contractListProblem.clear();
}

void noteRefusedContract(const std::string& instrumentId, const std::string& reason) {
  std::unique_lock<std::shared_mutex> g(referenceMutex);
  refusedContracts.emplace(instrumentId, reason);  // the first refusal of a contract is its reason
}

void noteContractListProblem(const std::string& problem) {
  std::unique_lock<std::shared_mutex> g(referenceMutex);
  contractListProblem = problem;
}

// The most specific reason wins: the contract's own refusal, then a problem with the whole list,
// then plain absence from it.
std::string whyNoContract(std::string_view instrumentId) {
  std::shared_lock<std::shared_mutex> g(referenceMutex);
  if (auto it = refusedContracts.find(instrumentId); it != refusedContracts.end()) return it->second;
  if (!contractListProblem.empty()) return contractListProblem;
  return "合约表中没有 " + std::string(instrumentId);
}

// A full copy, so that long loops over the contracts don't keep writers waiting.
InstrumentMap instrumentsSnapshot() {
  std::shared_lock<std::shared_mutex> g(referenceMutex);
  return instruments;
}

std::vector<CThostFtdcExchangeField> exchangesSnapshot() {
  std::shared_lock<std::shared_mutex> g(referenceMutex);
  std::vector<CThostFtdcExchangeField> out;
  for (const auto& [id, e] : exchanges) out.push_back(e);
  return out;
}

std::vector<CThostFtdcProductField> productsSnapshot() {
  std::shared_lock<std::shared_mutex> g(referenceMutex);
  std::vector<CThostFtdcProductField> out;
  for (const auto& [id, p] : products) out.push_back(p);
  return out;
}

// Strips the delivery month from a contract name: \"沪铜2405\" gives \"沪铜\", with or without a final
// 月. The text is GBK bytes, hence the converted suffix.
std::string productNameOf(std::string_view name) {
  static const std::string month = gbkText("月");
  std::string s(name);
  if (s.size() >= month.size() && s.compare(s.size() - month.size(), month.size(), month) == 0)
    s.resize(s.size() - month.size());
  // Working byte by byte is sound here, as the second byte of a GBK character is never an ASCII
  // digit.
  std::size_t end = s.size();
  while (end > 0 && s[end - 1] >= '0' && s[end - 1] <= '9') --end;
  // A name made of digits alone is kept, so the product does not end up without a name.
  if (end == 0) return s;
  s.resize(end);
  return s;
}

// Fills in the exchanges and products that the contracts mention. Existing entries stay, so it can
// run again after more contracts arrive; the first contract met of a product supplies its
// multiplier, tick and volume limits.
void deriveExchangesAndProducts() {
  std::unique_lock<std::shared_mutex> g(referenceMutex);
  for (const auto& [id, inst] : instruments) {
    const std::string exchangeId(textOf(inst.ExchangeID));
    if (!exchanges.count(exchangeId)) {
      CThostFtdcExchangeField e{};
      copyText(e.ExchangeID, exchangeId);
      copyText(e.ExchangeName, exchangeId);
      e.ExchangeProperty = '0';
      exchanges.emplace(exchangeId, e);
    }
    const std::string productId(textOf(inst.ProductID));
    if (!products.count(productId)) {
      CThostFtdcProductField p{};
      copyText(p.ProductName, productNameOf(textOf(inst.InstrumentName)));
      copyText(p.ExchangeID, exchangeId);
      p.ProductClass = inst.ProductClass;
      p.VolumeMultiple = inst.VolumeMultiple;
      p.PriceTick = inst.PriceTick;
      p.MaxMarketOrderVolume = inst.MaxMarketOrderVolume;
      p.MinMarketOrderVolume = inst.MinMarketOrderVolume;
      p.MaxLimitOrderVolume = inst.MaxLimitOrderVolume;
      p.MinLimitOrderVolume = inst.MinLimitOrderVolume;
      p.PositionType = inst.PositionType;
      p.PositionDateType = inst.PositionDateType;
      p.UnderlyingMultiple = inst.UnderlyingMultiple;
      p.CloseDealType = '0';
      copyText(p.TradeCurrencyID, "CNY");
      p.MortgageFundUseRange = '0';
      copyText(p.ProductID, productId);
      copyText(p.ExchangeProductID, productId);
      products.emplace(productId, p);
    }
  }
}

namespace {
std::atomic<uint64_t> refusedTickCount{0};
}  // namespace

// Gathers the best bounds known for the contract and leaves the verdict to tickPricesSound. The
// last tick is consulted only when this one brings no usable limits of its own.
bool tickSound(const CThostFtdcDepthMarketDataField& tick) {
  LimitPrices known;
  double knownPreSettlement = 0;
  if (!ownLimitPrices(tick).known()) {
    {
      // Released before findInstrument takes the reference lock, so the two locks are never held
      // together here.
      std::lock_guard<std::mutex> g(lastTickMutex);
      auto it = lastTickTable.find(textOf(tick.InstrumentID));
      if (it != lastTickTable.end()) {
        known = ownLimitPrices(it->second);
        knownPreSettlement = it->second.PreSettlementPrice;
      }
    }
    if (!known.known()) {
      CThostFtdcInstrumentField inst{};
      // Only matters when neither tick gives limits. An unknown contract counts as banded, so the
      // band round the pre-settlement price applies to it.
      const bool unbanded = findInstrument(textOf(tick.InstrumentID), inst) && movesBeyondTheBand(inst.ProductClass);
      return tickPricesSound(tick, dayBoundsOf(tick, known, knownPreSettlement, unbanded));
    }
  }
  return tickPricesSound(tick, dayBoundsOf(tick, known, knownPreSettlement, false));
}

// The same test as tickSound, but a refusal is counted. Use tickSound to ask without affecting the
// count.
bool admitTick(const CThostFtdcDepthMarketDataField& tick) {
  if (tickSound(tick)) return true;
  refusedTickCount.fetch_add(1);
  return false;
}

uint64_t refusedTicks() { return refusedTickCount.load(); }

bool findLastTick(std::string_view id, CThostFtdcDepthMarketDataField& out) {
  std::lock_guard<std::mutex> g(lastTickMutex);
  auto it = lastTickTable.find(id);
  if (it == lastTickTable.end()) return false;
  out = it->second;
  return true;
}

// The settlement price goes before the last price; 0 means that there is no mark.
double markPriceOf(const CThostFtdcDepthMarketDataField& tick) {
  if (isValidPrice(tick.SettlementPrice)) return tick.SettlementPrice;
  if (isValidPrice(tick.LastPrice)) return tick.LastPrice;
  return 0;
}

// A tick without a usable price also gives false, but mark has then been set to 0.
bool findLastMark(std::string_view id, double& mark) {
  CThostFtdcDepthMarketDataField tick{};
  if (!findLastTick(id, tick)) return false;
  mark = markPriceOf(tick);
  return mark != 0;
}

// Keeps the tick and returns the volume traded since the one before. CTP's Volume is a running
// total for the day, so 120 followed by 150 gives 30. A first tick gives 0, and so does a total
// that falls, as when a new day begins.
int storeLastTick(const CThostFtdcDepthMarketDataField& tick) {
  const std::string_view id = textOf(tick.InstrumentID);
  // One lock covers reading the old tick and replacing it, so two threads cannot count the same
  // volume twice.
  std::lock_guard<std::mutex> g(lastTickMutex);
  auto it = lastTickTable.find(id);
  if (it == lastTickTable.end()) {
    lastTickTable.emplace(std::string(id), tick);
    return 0;
  }
  const int traded = tick.Volume > it->second.Volume ? tick.Volume - it->second.Volume : 0;
  it->second = tick;
  return traded;
}

std::vector<CThostFtdcDepthMarketDataField> lastTicksSnapshot() {
  std::lock_guard<std::mutex> g(lastTickMutex);
  std::vector<CThostFtdcDepthMarketDataField> out;
  out.reserve(lastTickTable.size());
  for (const auto& [id, t] : lastTickTable) out.push_back(t);
  return out;
}

// Orders and trades count separately, each per exchange, so an order and a trade may carry the
// same number.
int64_t nextOrderSysId(std::string_view exchangeId) { return nextNumber(orderSysIdSequences, exchangeId, false); }
int64_t nextTradeId(std::string_view exchangeId) { return nextNumber(tradeIdSequences, exchangeId, true); }
int64_t localStartEpochMs() { return startEpochMs; }

// Read from the configuration once and then kept, like the two settings below; later changes to
// the configuration have no effect on them.
double localBacktestStartDate() {
  static const double date = getPaperCtpConfig().backtest_startdate;
  return date;
}

const std::string& localSettlementTime() {
  static const std::string time = getPaperCtpConfig().settlement_time;
  return time;
}

bool localExitAfterSettlement() {
  static const bool value = getPaperCtpConfig().exit_after_settlement;
  return value;
}

// The clock for all order and trade times: simulated in a back-test, China time otherwise.
double localNow() {
  if (localRunningMode.load() == BACKTEST_MODE) {
    const double clock = simulatedClock.load();
    // The limit is in days and equals 3 milliseconds. A clock nearer to zero than that counts as
    // not set.
    return std::abs(clock) >= 3.472222222222222e-8 ? clock : localBacktestStartDate();
  }
  return chinaNowOleDate();
}

namespace {

// The first Monday-to-Friday day after an eight-digit day.
std::string weekdayAfter(const std::string& ymd) {
  // OLE dates count in days, so adding 1 is the next day. From Friday 20240105 the loop passes the
  // weekend and ends at 20240108. Holidays are not known here.
  double next = systemTimeToOleDate(std::atoi(ymd.substr(0, 4).c_str()), std::atoi(ymd.substr(4, 2).c_str()),
                                    std::atoi(ymd.substr(6, 2).c_str()), 0, 0, 0, 0) +
                1;
  while (!isWeekday(next)) next += 1;
  return formatOleDate(next, "%Y%m%d");
}

// Gives the first eight characters of the first value, or empty text for a failed query, no row or
// a shorter value. The query should select a single column.
std::string firstTextOf(const char* sql) {
  std::vector<SqlRow> rows;
  if (!paperStore().Select(sql, rows) || rows.empty() || rows[0].empty()) return std::string();
  const std::string v = rows[0].begin()->second;
  return v.size() >= 8 ? v.substr(0, 8) : std::string();
}

// True while a back-test's day is only a guess from its clock. Any explicit setting of the day
// clears it.
bool tradingDayProvisional = false;  // tradingDayMutex

}  // namespace

// The newest day in the five book tables. Days are eight digits, so the greatest text is also the
// latest date, and empty tables drop out of the outer MAX.
std::string storedBooksTradingDay() {
  return firstTextOf(
      "SELECT MAX(D) AS D FROM ("
      "SELECT MAX(TradingDay) AS D FROM 'CThostFtdcInvestorPositionField' WHERE TradingDay<>'' UNION ALL "
      "SELECT MAX(TradingDay) FROM 'CThostFtdcInvestorPositionDetailField' WHERE TradingDay<>'' UNION ALL "
      "SELECT MAX(TradingDay) FROM 'CThostFtdcTradingAccountField' WHERE TradingDay<>'' UNION ALL "
      "SELECT MAX(TradingDay) FROM 'CThostFtdcOrderField' WHERE TradingDay<>'' UNION ALL "
      "SELECT MAX(TradingDay) FROM 'CThostFtdcTradeField' WHERE TradingDay<>'');");
}

// Decides the day once and then returns the same one until it is set or cleared.
std::string ensureTradingDay() {
  // Held across the store reads below, so this lock comes before the store's. Code that opens a
  // transaction must ask for the day first, as OrderRecord::accept does.
  std::lock_guard<std::mutex> g(tradingDayMutex);
  if (!tradingDay.empty()) return tradingDay;
  TracePrintUtf8("[PaperCTP] 尚无交易日, 按当前时间确定\n");
  // A sixth of a day is four hours, so from 20:00 on the night session belongs to the next day.
  // Friday 21:00 becomes Saturday 01:00, and the loop moves it on to Monday.
  double t = localNow() + 0.16666666666666666;
  while (!isWeekday(t)) t += 1;
  std::string day = formatOleDate(t, "%Y%m%d");
  const std::string settled =
      firstTextOf("SELECT TradingDay FROM 'SettlementData' ORDER BY TradingDay DESC LIMIT 1;");
  tradingDayProvisional = false;
  if (localRunningMode.load() != BACKTEST_MODE) {
    if (!settled.empty()) {
      // A settled day is over. If 20240105 is settled and the clock still gives 20240105, the day
      // becomes 20240108; a clock already further on is kept.
      const std::string after = weekdayAfter(settled);
      if (after > day) day = after;
    }
  } else {
    // A back-test goes on from its stored books: their day, or the day after the newest settlement.
    // Without either the day is provisional: the first replayed tick gives the back-test its day.
    const std::string books = storedBooksTradingDay();
    if (!books.empty() || !settled.empty()) {
      // This may be empty when only a settlement is stored. Empty text sorts before any date, so
      // the next line then takes the day after the settlement.
      day = books;
      if (!settled.empty() && weekdayAfter(settled) > day) day = weekdayAfter(settled);
    } else {
      tradingDayProvisional = true;
    }
  }
  tradingDay = day;
  return tradingDay;
}

bool isTradingDayProvisional() {
  std::lock_guard<std::mutex> g(tradingDayMutex);
  return tradingDayProvisional && !tradingDay.empty();
}

// Unlike ensureTradingDay this never decides a day, so the result may be empty.
std::string currentTradingDay() {
  std::lock_guard<std::mutex> g(tradingDayMutex);
  return tradingDay;
}

// Empty text clears the day, and the next ensureTradingDay works it out afresh.
void setCurrentTradingDay(const std::string& day) {
  std::lock_guard<std::mutex> g(tradingDayMutex);
  tradingDay = day;
  tradingDayProvisional = false;
}

// Keeps the trading day locked for as long as the object lives, so reading and changing it are one
// step for other threads. The mutex is not recursive: meanwhile the same thread must use day and
// set, as the free functions would block on it.
HeldTradingDay::HeldTradingDay() : lock_(tradingDayMutex) {}

// Refers to the shared text itself; copy it if it is needed after the lock is gone.
const std::string& HeldTradingDay::day() const { return tradingDay; }

void HeldTradingDay::set(const std::string& day) {
  tradingDay = day;
  tradingDayProvisional = false;
}

void setInitialBalance(double balance) { initialBalanceValue.store(balance); }
double initialBalance() { return initialBalanceValue.load(); }

std::shared_ptr<const TraderApiList> liveTraderApis() {
  std::lock_guard<std::mutex> g(registryMutex);
  return registry;
}

// The acquire pairs with the release in register and unregister: whoever sees the new number also
// gets the new list.
uint64_t liveTraderApisGeneration() { return registryGeneration.load(std::memory_order_acquire); }

// Returns false and leaves the generation alone if the API is already listed.
bool registerTraderApi(std::shared_ptr<CPaperTraderApi> api) {
  std::lock_guard<std::mutex> g(registryMutex);
  for (const auto& a : *registry)
    if (a == api) return false;
  auto next = std::make_shared<TraderApiList>(*registry);
  next->push_back(std::move(api));
  // Orders the list by object address, whatever the order of registration. Unregistering keeps
  // that order, as it only leaves one out.
  std::sort(next->begin(), next->end(), [](const auto& a, const auto& b) { return a.get() < b.get(); });
  registry = std::move(next);
  registryGeneration.fetch_add(1, std::memory_order_release);
  return true;
}

void unregisterTraderApi(const CPaperTraderApi* api) {
  std::shared_ptr<const TraderApiList> old;
  {
    std::lock_guard<std::mutex> g(registryMutex);
    auto next = std::make_shared<TraderApiList>();
    for (const auto& a : *registry)
      if (a.get() != api) next->push_back(a);
    old = std::move(registry);
    registry = std::move(next);
    registryGeneration.fetch_add(1, std::memory_order_release);
  }
  // `old` may hold the last owner: the object is destroyed here, outside the registry's lock.
}

// Session ids start at 0 and go on across resetPaperProcessState.
int nextSessionId() { return sessionCounter.fetch_add(1); }

namespace {
std::atomic<uint64_t> settlementCounter{0};
std::atomic<uint64_t> freshBooksCounter{0};
std::mutex settledDayMutex;
std::string settledDay;  // guarded by settledDayMutex
std::deque<SettlementCommitted> settledHistory;  // guarded by settledDayMutex
}  // namespace

uint64_t settlementsCommitted() { return settlementCounter.load(std::memory_order_acquire); }
void countSettlementCommitted(const std::string& day, const std::string& nextDay, std::map<std::string, double> balances) {
  // The record is in the history before the count tells of it: a reader that sees the number finds it.
  std::lock_guard<std::mutex> lock(settledDayMutex);
  settledDay = day;
  SettlementCommitted record;
  // With 4 settlements counted this record gets number 5, and the counter reaches 5 only at the
  // end. The lock keeps two settlements from taking the same number.
  record.number = settlementCounter.load(std::memory_order_acquire) + 1;
  record.tradingDay = day;
  record.nextTradingDay = nextDay;
  record.balances = std::move(balances);
  // Only the newest kSettlementsKept records stay. A reader that has fallen further behind notices
  // it, as the first number it gets is more than one above its own.
  settledHistory.push_back(std::move(record));
  while (settledHistory.size() > kSettlementsKept) settledHistory.pop_front();
  settlementCounter.fetch_add(1, std::memory_order_acq_rel);
}
// Pass the last number already handled; the records come oldest first.
std::vector<SettlementCommitted> settlementsCommittedAfter(uint64_t after) {
  std::lock_guard<std::mutex> lock(settledDayMutex);
  std::vector<SettlementCommitted> out;
  for (const auto& s : settledHistory)
    if (s.number > after) out.push_back(s);
  return out;
}
std::string lastSettledTradingDay() {
  std::lock_guard<std::mutex> lock(settledDayMutex);
  return settledDay;
}
uint64_t booksStartedAfresh() { return freshBooksCounter.load(std::memory_order_acquire); }
void countBooksStartedAfresh() { freshBooksCounter.fetch_add(1, std::memory_order_acq_rel); }

namespace {
std::mutex loadMutex;
// Guarded by loadMutex. The reset sets it again, so that the tables can be loaded anew.
bool notLoaded = true;

// One instrument.csv column read as a word, a character or a number, as formatted input reads it.
std::string wordOf(const std::string& column) {
  // The blanks that stream input skips, so \" SHFE x\" gives \"SHFE\" and a blank column gives
  // empty text.
  const char* blanks = " \t\r\n\v\f";
  const auto first = column.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  const auto last = column.find_first_of(blanks, first);
  return column.substr(first, last == std::string::npos ? std::string::npos : last - first);
}
}  // namespace

// Fills a contract from one line by column position. There is no quoting, so a comma always ends a
// column.
void parseInstrumentCsvRow(const std::string& line, CThostFtdcInstrumentField& r) {
  std::vector<std::string> c;
  std::size_t start = 0;
  while (c.size() < 30) {
    const auto comma = line.find(',', start);
    if (comma == std::string::npos) break;
    c.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
  c.push_back(line.substr(start));  // the last column is the rest of the line
  // A short line is padded with empty columns, which read as zero or empty text, so every index up
  // to 30 exists.
  c.resize(31);
  auto chr = [](const std::string& s) { const std::string w = wordOf(s); return w.empty() ? '\0' : w[0]; };
  auto num = [](const std::string& s) { return std::atof(s.c_str()); };
  // Reads up to the first character that is no digit: \"10.5\" gives 10, and text gives 0.
  auto integer = [](const std::string& s) { return static_cast<int>(std::strtol(s.c_str(), nullptr, 10)); };
  // Ids and names are copied as they stand, since a name may contain blanks; the code columns are
  // cut to one word.
  copyText(r.InstrumentID, c[0]);
  copyText(r.ExchangeID, wordOf(c[1]));
  copyText(r.InstrumentName, c[2]);
  copyText(r.ExchangeInstID, c[3]);
  copyText(r.ProductID, wordOf(c[4]));
  r.ProductClass = chr(c[5]);
  r.DeliveryYear = integer(c[6]);
  r.DeliveryMonth = integer(c[7]);
  r.MaxMarketOrderVolume = integer(c[8]);
  r.MinMarketOrderVolume = integer(c[9]);
  r.MaxLimitOrderVolume = integer(c[10]);
  r.MinLimitOrderVolume = integer(c[11]);
  r.VolumeMultiple = integer(c[12]);
  r.PriceTick = num(c[13]);
  copyText(r.CreateDate, wordOf(c[14]));
  copyText(r.OpenDate, wordOf(c[15]));
  copyText(r.ExpireDate, wordOf(c[16]));
  copyText(r.StartDelivDate, wordOf(c[17]));
  copyText(r.EndDelivDate, wordOf(c[18]));
  r.InstLifePhase = chr(c[19]);
  r.IsTrading = integer(c[20]);
  r.PositionType = chr(c[21]);
  r.PositionDateType = chr(c[22]);
  r.LongMarginRatio = num(c[23]);
  r.ShortMarginRatio = num(c[24]);
  r.MaxMarginSideAlgorithm = chr(c[25]);
  copyText(r.UnderlyingInstrID, wordOf(c[26]));
  r.StrikePrice = num(c[27]);
  r.OptionsType = chr(c[28]);
  r.UnderlyingMultiple = num(c[29]);
  r.CombinationType = chr(c[30]);
}

// Looks in the working directory. False means that the file is missing or has no first line; a
// file with only its header counts as read.
bool loadInstrumentCsv() {
  std::ifstream in("instrument.csv", std::ios::binary);
  if (!in) return false;
  std::string line;
  // The first line holds the column titles and is dropped.
  if (!std::getline(in, line)) return false;
  while (std::getline(in, line)) {
    // The file is opened in binary mode, so a Windows line end leaves a carriage return, which
    // would otherwise end up in the last column.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first empty line ends the table; anything after it is not read.
    if (line.empty()) break;
    CThostFtdcInstrumentField r{};
    parseInstrumentCsvRow(line, r);
    storeInstrument(r);
  }
  return true;
}

// Runs once per process or reset. Callers that arrive during the load wait on the lock and then
// find it done.
void loadInstrumentTables() {
  std::lock_guard<std::mutex> g(loadMutex);
  if (!notLoaded) return;
  notLoaded = false;
  CPaperSqliteHandler& store = paperStore();
  for (const TableDef* t : paperTables()) store.CreateTable(t->createSql, t->name);
  const bool csvRead = loadInstrumentCsv();
  // Taken before the stored rows are merged, so the write-back below covers the contracts in
  // memory after the CSV, not the rows just read from the store.
  const InstrumentMap copy = instrumentsSnapshot();
  std::vector<SqlRow> rows;
  store.Select(paperTable(PaperTable::Instrument).selectAllSql, rows);
  for (const auto& row : rows) {
    CThostFtdcInstrumentField r{};
    // An unreadable row costs only its own contract; the load goes on with the next one.
    try {
      convertInstrumentRow(r, row);
    } catch (const std::exception& e) {
      std::cerr << "[PaperCTP] unreadable instrument row skipped: " << e.what() << std::endl;
      continue;
    }
    storeInstrument(r);
  }
  if (csvRead) {
    // One transaction for the whole list, as a commit per contract would be far slower in SQLite.
    auto tx = store.BeginTransaction();
    for (const auto& [id, inst] : copy) {
      const ReplaceStatement s = makeInstrumentReplace(inst);
      store.Insert(s.sql, s.values);
    }
  }
  // Comes last, so that contracts from both sources contribute their products.
  deriveExchangesAndProducts();
}

// Takes each lock by itself and lets it go before the next, so no lock order arises. The list of
// live APIs, the session counter, the settlement history, the initial balance and the refused tick
// count are left as they are.
void resetPaperProcessState() {
  {
    std::lock_guard<std::mutex> g(loadMutex);
    notLoaded = true;
  }
  {
    std::unique_lock<std::shared_mutex> g(referenceMutex);
    instruments.clear();
    exchanges.clear();
    products.clear();
    refusedContracts.clear();
    contractListProblem.clear();
  }
  {
    std::lock_guard<std::mutex> g(lastTickMutex);
    lastTickTable.clear();
  }
  {
    std::lock_guard<std::mutex> g(sequenceMutex);
    // The next number of each exchange is worked out from the store again.
    orderSysIdSequences.clear();
    tradeIdSequences.clear();
  }
  setCurrentTradingDay(std::string());
  simulatedClock.store(0.0);
  backtestWriteCounter.store(0);
  // Closed after the state is cleared. The handler itself remains, and the next paperStore call
  // reopens it.
  closePaperStore();
}

}  // namespace paperCTP
