#pragma once
// AccountLedger: an account's own books beside the broker's. Funds roll forward from the broker's funds
// record of the log-in moment; positions are first-in-first-out lots per contract side (key
// "<contract>_<side>", side +1 long / -1 short), with the yesterday position of SHFE and INE contracts
// held as one aggregated segment per key; margin is computed per contract and summed per product group
// with the exchanges' offsetting rules; option premium, option market value, floating and close
// profit are kept apart for futures and options.
//
// Threading: every operation takes the ledger's own (recursive) lock, so the worker thread and the
// commission refresh thread that re-prices a contract never change the books at the same time. The
// contract figures the ledger writes live in the account's ContractTradeInfo records and are written
// only under this lock.

#include <cstdarg>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shared/records/ctp_account.h"

class AsyncLogFile;
struct ContractTradeInfo;
struct QKTradeData;
struct QKTick;
struct QKPositionUpdate;

struct LedgerLot {
  char contract[36];
  int32_t side;      // +1 long, -1 short
  int32_t quantity;  // side x lots
  double amount;     // cash flow of the lot: -side x lots x price x multiplier at creation
  double averageCost;
  bool today;
  double marginPrice;  // the price per unit its margin is charged on when not its cost (a sold option
                       // carried over a simulated account's settlement: that settlement's price); 0 none
};

struct MarginGroup {
  char product[64];
  uint8_t exchangeCode;
  int32_t earliestExpiry;  // epoch seconds, 0 none
  double longSum;
  double shortSum;
  double charged;
  bool inUse;
  bool optionGroup;
};

// The funds record published to the front end (stream event 4, code 320) and the form in which the
// trader adapter delivers the broker's funds (first 168 bytes).
struct QKBalanceUpdate {
  char accountId[33];
  char pad33[7];
  double preBalance, balance, available, frozenMargin, currMargin, withdraw, deposit, positionProfit, closeProfit,
      commission, preCredit, credit, preMortgage, mortgage, frozenCommission, frozenCash;
  double staticEquity, dynamicEquity, premiumIn, premiumOut, cashIn, optionLongValue, optionShortValue,
      futuresFloatProfit, optionFloatProfit, optionCloseProfit;
  char reserved248[8];
};
static_assert(sizeof(QKBalanceUpdate) == 256);

// The figures the ledger keeps in a contract's record. The record's four margin doubles hold, in
// order: long quantity x multiplier, short quantity x multiplier, long margin last charged, short
// margin last charged; its bookkeeping index holds the margin group (0 none, -1 independent, 1..127).
double& ledgerLongQtyMult(ContractTradeInfo& c) noexcept;
double& ledgerShortQtyMult(ContractTradeInfo& c) noexcept;
double& ledgerChargedLong(ContractTradeInfo& c) noexcept;
double& ledgerChargedShort(ContractTradeInfo& c) noexcept;
int32_t& ledgerGroupIndex(ContractTradeInfo& c) noexcept;

// The lot key "%s_%d" of a contract side.
std::string ledgerLotKey(const char* contract, int side);

class AccountLedger {
 public:
  static constexpr int kGroupEntries = 128;

  explicit AccountLedger(CTPAccount* owner);
  ~AccountLedger();
  AccountLedger(const AccountLedger&) = delete;
  AccountLedger& operator=(const AccountLedger&) = delete;

  // Binds the ledger to its account id and the process-wide per-account contract tables (the part of
  // initialisation the books need before any trade).
  void bindAccount(const char* accountId);
  // Lets go of the account's contract table (the account stops): once it returns, no call of the
  // ledger reaches the table's records until the next bindAccount.
  void unbindContracts();
  // Seeds the funds from the broker's record (the first 168 bytes of a QKBalanceUpdate).
  void seedFunds(const QKBalanceUpdate& broker);

  ContractTradeInfo* findContract(const char* accountId, const char* code) const;

  void bookTrade(const QKTradeData& trade, ContractTradeInfo* info, int* closedToday, int* closedYesterday);
  double matchTrade(const QKTradeData& trade, ContractTradeInfo* info, int* closedToday, int* closedYesterday);
  void markToMarket(double* futuresFloat, double* optionFloat, double* optionLongValue = nullptr,
                    double* optionShortValue = nullptr);
  // Mark-to-market refresh: marks every lot, takes over the four totals and recomputes the equity.
  void refreshMarks();
  void exportSnapshot(QKBalanceUpdate& record) const;
  // The broker's frozen margin, premium and fees of its working orders, as its funds tell them now;
  // true when they differ from the books' by a cent or more.
  bool takeBrokerFrozen(double frozenMargin, double frozenCash, double frozenCommission);
  // A line for the trader in the account log (UTF-8 format and arguments).
  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A diagnostic line (lot matching, margin upkeep) for the diagnostic log only (UTF-8).
  void diag(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A fault the books show (a close the lots cannot cover, a mismatch with the broker's lots): the
  // trader's account log and the diagnostic log (UTF-8).
  void fault(const char* format, ...) __attribute__((format(printf, 2, 3)));

  double openVolume(const char* contract, int side) const;
  double averageOpenPrice(const char* contract, int side) const;
  // As averageOpenPrice, with each lot at its margin price where it has one.
  double averageMarginPrice(const char* contract, int side) const;
  void updateContractMargin(ContractTradeInfo& info, double price);
  void refreshContractMargin(const char* code, double price);
  void recomputeGroupMargin(int h);
  void rebuildMargin();
  void clearLots();
  // The contract's commission rates became known: the fees of its trades booked while they were
  // unknown are charged now, and the trader's log tells how much.
  void chargeFeesAwaitingRates(const ContractTradeInfo& info);
  // Trades of the contract whose fee waits for its commission rates.
  int feesAwaitingRates(const char* contract) const;
  void logFifoSnapshot(const char* code);
  void recomputeEquity();

  // Initialisation after a login (account_ledger_init.cpp): funds from the broker's record, day-start
  // lots from the settlement statement when it can be trusted (else from the broker's positions),
  // today's trades replayed through the FIFO matcher. Discards every lot first.
  void init(const QKBalanceUpdate& funds, const std::string& statement, const std::vector<QKPositionUpdate>& positions,
            const std::vector<QKTradeData>& trades);
  // The position-detail rows of a futures (stock-option) statement; -1 without the header.
  int parseFuturesStatement(char** lines, int count, std::vector<QKPositionUpdate>& rows);
  int parseOptionStatement(char** lines, int count, std::vector<QKPositionUpdate>& rows);

  // Appends a lot (initialisation from the statement and tests); today lots go to the queue, a
  // yesterday SHFE/INE position becomes the key's aggregated segment.
  void addLot(const LedgerLot& lot, bool asYesterdaySegment);
  const std::deque<LedgerLot>* lotQueue(const char* contract, int side) const;
  const LedgerLot* yesterdaySegment(const char* contract, int side) const;

  std::recursive_mutex& mutex() const noexcept { return m_mutex; }
  // Time source of the expiry-day rule (seconds since 1970); tests pin it.
  void setClockForTest(int64_t (*clock)()) noexcept { m_clock = clock; }

  // The books (names as the account's own figures are known across the back end).
  bool m_contractsBound = false;
  CTPAccount* m_account;
  char m_accountId[40];
  double m_preBalance = 0, m_commission = 0, m_balance = 0, m_premiumIn = 0, m_premiumOut = 0, m_cashIn = 0;
  double m_withdraw = 0, m_deposit = 0, m_preCredit = 0, m_credit = 0, m_preMortgage = 0, m_mortgage = 0;
  double m_staticEquity = 0, m_margin = 0, m_frozenMargin = 0, m_frozenCommission = 0, m_frozenCash = 0;
  double m_available = 0, m_optionLongValue = 0, m_optionShortValue = 0, m_positionProfit = 0;
  double m_futuresFloatProfit = 0, m_optionFloatProfit = 0, m_closeProfit = 0, m_optionCloseProfit = 0;
  bool m_statementTrusted = false;
  double m_dynamicEquity = 0;
  std::map<std::string, LedgerLot> m_yesterdaySegments;
  std::map<std::string, std::deque<LedgerLot>> m_lotQueues;
  MarginGroup m_groups[kGroupEntries];
  int m_groupCount = 0;
  AsyncLogFile* m_log = nullptr;

 private:
  // One line formatted once, for the trader's account log and/or the diagnostic log.
  void writeLine(bool toTrader, bool toDiagnostics, const char* format, va_list ap);
  // What a trade's fee is priced from: its lots, turnover, offset and the lots it closed of today's
  // and of older positions.
  struct FeeBasis {
    double volume = 0, turnover = 0;
    int direction = 0, offsetFlag = 0, closedToday = 0, closedYesterday = 0;
  };
  double feeOf(const FeeBasis& basis, const ContractTradeInfo& info) const;
  std::map<std::string, std::vector<FeeBasis>> m_feesAwaitingRates;

  int accountKind() const noexcept;
  double averagePrice(const char* contract, int side, bool atMarginPrice) const;
  void markLot(const LedgerLot& lot, double* futuresFloat, double* optionFloat, double* longValue,
               double* shortValue);
  double matchQueue(std::deque<LedgerLot>& queue, const QKTradeData& trade, double m, int* t, int* y,
                    const char* offsetText);

  mutable std::recursive_mutex m_mutex;
  int64_t (*m_clock)() = nullptr;
};

// Builds and destroys the ledgers of CTPAccount records (installed by the back end; linking this
// library installs them before main).
void installAccountLedger();
