// The ledger's initialisation after a login: day-start lots from the settlement statement's position
// detail (or from the broker's positions when the statement cannot be trusted), today's trades
// replayed. Broker text is read with field counts and bounded copies; a line that does not have the
// fields it needs is skipped and logged.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "backend/account_ledger.h"
#include "backend/ledger_statement_init.h"
#include "backend/position_update.h"
#include "shared/records/wire_records.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/qk_trade_records.h"
#include "core/code_page.h"
#include "core/text_util.h"
#include "platform/os/debug_output.h"
#include "core/byte_fields.h"

namespace {

// The format attribute sits on a separate declaration because GCC rejects it after the declarator
// of a function definition. Text beyond 1023 bytes is cut, not overrun.
void debugUtf8(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugUtf8(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  platform::os::debugOutput(utf8ToAcp(line));
}

// Takes a broker line that is already in the local code page, so it goes out without conversion.
// The newline is added back because the split at line ends removed it.
void debugRaw(const char* gbkLine) {
  std::string s = gbkLine;
  s += '\n';
  platform::os::debugOutput(s.c_str());
}

// Strips '\r' as well as blanks, since text split at '\n' keeps the '\r' of a CRLF ending. Text
// made only of such characters comes back empty, which the parsers test for after trimming.
std::string trimmed(const char* text) {
  std::string_view v(text);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\r' || v.front() == '\n')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n')) v.remove_suffix(1);
  return std::string(v);
}

// Fields of a statement line split at "|" (empty fields dropped).
std::vector<std::string> splitFields(const char* line) {
  // Each part is copied into a string before freeSplitString releases the array, so the result
  // outlives the split. Parts keep their padding; callers trim the ones they compare or store.
  std::vector<std::string> fields;
  int count = 0;
  char** parts = splitString(line, "|", &count);
  for (int i = 0; i < count; ++i) fields.emplace_back(parts[i]);
  freeSplitString(parts);
  return fields;
}

// Converts a UTF-8 literal once per thread and then serves it from the map. Being thread_local,
// the cache needs no lock, and std::map keeps references valid across later inserts, so the
// returned reference holds for the life of the thread.
const std::string& gbkText(const char* utf8) {
  static thread_local std::map<std::string, std::string> cache;
  auto it = cache.find(utf8);
  if (it == cache.end()) it = cache.emplace(utf8, utf8ToAcpString(utf8)).first;
  return it->second;
}

bool contains(const std::string& text, const char* utf8) { return text.find(gbkText(utf8)) != std::string::npos; }

// Maps the short name a futures statement prints to the exchange code that init compares with. An
// unlisted name gives an empty string, and init then books the row into the lot queue instead of
// an aggregated segment.
const char* exchangeFromShortName(const std::string& name) {
  static const char* const table[][2] = {{"能源中心", "INE"}, {"上期所", "SHFE"}, {"中金所", "CFFEX"},
                                         {"大商所", "DCE"},   {"郑商所", "CZCE"}, {"广期所", "GFEX"}};
  for (const auto& row : table)
    if (name == gbkText(row[0])) return row[1];
  return "";
}

// Returns the index of the title line or -1. Both parsers count from this index to reach the data
// rows. The title and up to four lines below it are echoed, so a changed layout shows in the debug
// output.
int findHeader(char** lines, int count) {
  for (int i = 0; i < count; ++i) {
    debugRaw(lines[i]);
    if (contains(lines[i], "持仓明细 Position")) {
      for (int j = i; j < count && j <= i + 4; ++j) debugRaw(lines[j]);
      return i;
    }
  }
  return -1;
}

// Reads the digits at fixed positions of HH:MM:SS: "09:30:15" gives 32400 + 1800 + 15 = 34215.
// Text shorter than eight characters gives 0, which cannot be told from midnight.
int secondsOfDay(const char* hhmmss) {
  if (std::strlen(hhmmss) < 8) return 0;
  auto two = [&](int at) { return (hhmmss[at] - '0') * 10 + (hhmmss[at + 1] - '0'); };
  return two(0) * 3600 + two(3) * 60 + two(6);
}

// The extra zeroed byte terminates an ID that fills its whole field. An ID without leading digits
// counts as 0.
long long tradeIdNumber(const QKTradeData& t) {
  char id[sizeof t.TradeID + 1] = {};
  std::memcpy(id, t.TradeID, sizeof t.TradeID);
  return std::strtoll(id, nullptr, 10);
}

}  // namespace

// Strict ordering for the replay sort: position within the trading day first, then trade number.
bool tradeTimeBefore(const QKTradeData& a, const QKTradeData& b) {
  auto dayTime = [](const QKTradeData& t) {
    char time[sizeof t.TradeTime + 1] = {};
    std::memcpy(time, t.TradeTime, sizeof t.TradeTime);
    const int s = secondsOfDay(time);
    // The trading day is counted from 17:00 (61200 s), so the night session sorts ahead of the day
    // session that follows it: 21:00 becomes 75600 - 61200 = 14400, while 09:00 becomes 32400 +
    // 25200 = 57600.
    return s < 61200 ? s + 25200 : s - 61200;
  };
  const int ta = dayTime(a), tb = dayTime(b);
  if (ta != tb) return ta < tb;
  // Trades of the same second are ordered by numeric ID, so 9 precedes 10; comparing the text
  // would reverse them.
  return tradeIdNumber(a) < tradeIdNumber(b);
}

// Returns the number of rows kept, which is 0 when the title is found but no row is usable. init
// accepts the statement only for a result above 0.
int AccountLedger::parseFuturesStatement(char** lines, int count, std::vector<QKPositionUpdate>& rows) {
  rows.clear();
  const int header = findHeader(lines, count);
  if (header < 0) return -1;
  // Data starts five lines below the title, past the column headings, and ends at the first line
  // beginning with '-'.
  for (int i = header + 5; i < count; ++i) {
    debugRaw(lines[i]);
    if (lines[i][0] == '-') break;
    const std::vector<std::string> f = splitFields(lines[i]);
    // Ten columns cover everything up to the open price in column 9. The settlement price in
    // column 11 is optional and has its own size check below.
    if (f.size() < 10) {
      log("[资金初始化][告警] 结算单持仓行列数不足(列数=%d), 跳过", static_cast<int>(f.size()));
      continue;
    }
    const std::string code = trimmed(f[4].c_str());
    // A code that leaves no room for the terminator is rejected rather than shortened, since a
    // shortened code could name another contract.
    if (code.empty() || code.size() >= sizeof(QKPositionUpdate::contract)) {
      log("[资金初始化][告警] 结算单持仓行合约代码非法(长度=%d), 跳过", static_cast<int>(code.size()));
      continue;
    }
    ContractTradeInfo* info = findContract(m_accountId, code.c_str());
    if (info == nullptr) continue;
    // The fallback of 1 only keeps the cost arithmetic going. init checks the multiplier again and
    // drops the whole statement when it is not positive.
    const double m = info->multiplier > 0 ? info->multiplier : 1;
    const int lots = std::atoi(f[8].c_str());
    const double openPrice = std::atof(f[9].c_str());
    const double settle = f.size() >= 12 ? std::atof(f[11].c_str()) : 0.0;
    QKPositionUpdate row;
    // Zeroing leaves todayPosition at 0, in keeping with rows that describe holdings from before
    // today.
    std::memset(&row, 0, sizeof row);
    copyFixedText(row.contract, code.c_str());
    copyFixedText(row.exchange, exchangeFromShortName(trimmed(f[1].c_str())));
    row.direction = contains(f[7], "买") ? 0 : 1;
    row.position = lots;
    row.yesterdayPart = lots;
    // Both costs are totals, not unit prices: 2 lots opened at 3500 and settled at 3520 with
    // multiplier 10 give openCost 70000 and positionCost 70400. For futures init books the second,
    // so today's profit counts from the last settlement.
    row.openCost = lots * openPrice * m;
    if (settle > 0) {
      row.positionCost = lots * settle * m;
    } else {
      row.positionCost = row.openCost;
      log("[资金初始化][告警] %s 结算单未取到结算价(列数=%d), 昨仓成本退回开仓价 %.4f —— 该合约今日平昨盈亏/浮盈将是累计口径, "
          "与柜台盯市口径有差",
          code.c_str(), static_cast<int>(f.size()), openPrice);
    }
    rows.push_back(row);
  }
  return static_cast<int>(rows.size());
}

// Same title search, row range and return values as the futures parser, but a different column
// layout: code in 3, side in 6, price in 9, lots in 10. The exchange column is stored as printed,
// without name mapping.
int AccountLedger::parseOptionStatement(char** lines, int count, std::vector<QKPositionUpdate>& rows) {
  rows.clear();
  const int header = findHeader(lines, count);
  if (header < 0) return -1;
  for (int i = header + 5; i < count; ++i) {
    debugRaw(lines[i]);
    if (lines[i][0] == '-') break;
    const std::vector<std::string> f = splitFields(lines[i]);
    if (f.size() < 13 || f[4].find('&') != std::string::npos) continue;
    const std::string code = trimmed(f[3].c_str());
    const std::string exchange = trimmed(f[1].c_str());
    if (code.empty() || code.size() >= sizeof(QKPositionUpdate::contract) ||
        exchange.size() >= sizeof(QKPositionUpdate::exchange)) {
      log("[资金初始化][告警] 结算单期权持仓行字段过长, 跳过");
      continue;
    }
    ContractTradeInfo* info = findContract(m_accountId, code.c_str());
    if (info == nullptr) continue;
    const double m = info->multiplier > 0 ? info->multiplier : 1;
    const int lots = std::atoi(f[10].c_str());
    const double price = std::atof(f[9].c_str());
    QKPositionUpdate row;
    std::memset(&row, 0, sizeof row);
    copyFixedText(row.contract, code.c_str());
    copyFixedText(row.exchange, exchange.c_str());
    // A rights position (权利仓) is the bought side, direction 0; anything else is taken as sold.
    row.direction = contains(f[6], "权利仓") ? 0 : 1;
    row.position = lots;
    row.yesterdayPart = lots;
    // One price serves both costs, so the margin price init derives from positionCost equals the
    // open price of the row.
    row.openCost = row.positionCost = lots * price * m;
    rows.push_back(row);
  }
  return static_cast<int>(rows.size());
}

// The steps depend on their order: funds and contract binding, choice of the position source,
// day-start lots, then the replay that moves those lots to the present. Clearing first lets a
// later login run it again without doubling lots.
void AccountLedger::init(const QKBalanceUpdate& funds, const std::string& statement,
                         const std::vector<QKPositionUpdate>& positions, const std::vector<QKTradeData>& trades) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  clearLots();
  // Binding comes before the first findContract below, because the contract table is reached
  // through it.
  bindAccount(m_account != nullptr ? m_account->id : m_accountId);
  m_preBalance = funds.preBalance;
  m_balance = funds.balance;
  m_closeProfit = funds.closeProfit;
  m_positionProfit = funds.positionProfit;
  m_commission = funds.commission;
  m_withdraw = funds.withdraw;
  m_deposit = funds.deposit;
  m_frozenMargin = funds.frozenMargin;
  m_available = funds.available;
  m_preCredit = funds.preCredit;
  m_credit = funds.credit;
  m_preMortgage = funds.preMortgage;
  m_mortgage = funds.mortgage;
  m_frozenCommission = funds.frozenCommission;
  m_frozenCash = funds.frozenCash;
  // The broker's part of the record, 40 bytes of id plus 16 doubles = 168, ends at frozenCash and
  // carries no premiums. They restart at zero and are summed from today's trades next.
  m_premiumIn = m_premiumOut = m_cashIn = 0;
  m_feesAwaitingRates.clear();  // the broker's funds hold the fees charged so far

  // Premium follows the trade direction, whether it opens or closes: buying 3 lots at 50 with
  // multiplier 10 adds 1500 to m_premiumOut.
  for (const QKTradeData& t : trades) {
    const std::string code = fieldText(t.InstrumentID, sizeof t.InstrumentID);
    ContractTradeInfo* info = findContract(m_accountId, code.c_str());
    if (info == nullptr || !info->isOption) continue;
    const double value = t.Volume * t.Price * info->multiplier;
    (t.direction == 0 ? m_premiumOut : m_premiumIn) += value;
  }

  std::vector<QKPositionUpdate> parsed;
  // Stays -1 when the statement is empty or the account kind is not listed, which leads to the
  // broker's positions.
  int result = -1;
  const int kind = m_account != nullptr ? m_account->exchange_type : 0;
  if (!statement.empty() && (kind == 0 || kind == 1 || kind == 2 || kind == 3 || kind == 4)) {
    int count = 0;
    char** lines = splitString(statement.c_str(), "\n", &count);
    result = kind == 3 ? parseOptionStatement(lines, count, parsed) : parseFuturesStatement(lines, count, parsed);
    freeSplitString(lines);
  }
  bool trusted = result > 0;
  // One doubtful row discards the entire statement, so day-start lots never mix the two sources. A
  // row needs a known contract, a positive multiplier and 1 to 100000 lots.
  for (const QKPositionUpdate& row : parsed) {
    if (!trusted) break;
    ContractTradeInfo* info = findContract(m_accountId, row.contract);
    if (info == nullptr || !(info->multiplier > 0) || row.position < 1 || row.position > 100000) {
      debugUtf8("init: settlement 可疑 (contract=%s vol=%d), fallback 到 broker 持仓\n", row.contract, row.position);
      trusted = false;
    }
  }
  m_statementTrusted = trusted;
  const std::vector<QKPositionUpdate>& chosen = trusted ? parsed : positions;
  log("[资金初始化] settlement_result=%d 可信=%d 采用%s持仓 持仓记录=%d条 今日成交replay=%d条", result, trusted ? 1 : 0,
      trusted ? "结算单" : "broker查询", static_cast<int>(chosen.size()), static_cast<int>(trades.size()));

  // Needed only with the broker's positions, which show the present state; statement rows already
  // describe the start of the day.
  std::map<std::string, std::pair<int, int>> todayByKey;  // opened, closed
  if (!trusted) {
    for (const QKTradeData& t : trades) {
      const bool open = t.offsetFlag == 0;
      // A close acts on the opposite side: a sell closes longs (+1), a buy closes shorts (-1).
      // Every non-zero offset flag counts as a close.
      const int side = open ? (t.direction == 0 ? 1 : -1) : (t.direction == 1 ? 1 : -1);
      auto& e = todayByKey[ledgerLotKey(fieldText(t.InstrumentID, sizeof t.InstrumentID).c_str(), side)];
      (open ? e.first : e.second) += t.Volume;
    }
  }

  for (const QKPositionUpdate& p : chosen) {
    const std::string code = fieldText(p.contract, sizeof p.contract);
    const int n = p.position;
    ContractTradeInfo* info = findContract(m_accountId, code.c_str());
    if (info == nullptr) {
      log("[资金初始化][异常] 持仓记录找不到合约信息, 跳过: %s vol=%d", code.c_str(), n);
      continue;
    }
    const double m = info->multiplier > 0 ? info->multiplier : 1;
    const int s = p.direction == 0 ? 1 : -1;
    const std::string exchange = fieldText(p.exchange, sizeof p.exchange);
    log("[资金初始化] 持仓入账本: %s dir=%s vol=%d(yd=%d today=%d) position_cost=%.2f(单价%.4f) open_cost=%.2f(单价%.4f) "
        "exch=%s%s",
        code.c_str(), p.direction == 0 ? "BUY" : p.direction == 1 ? "SELL" : "UNKNOWN", n, p.yesterdayPart,
        p.todayPosition, p.positionCost, n >= 1 ? p.positionCost / n / m : 0.0, p.openCost,
        n >= 1 ? p.openCost / n / m : 0.0, exchange.c_str(), info->isOption ? " 期权" : "");
    const bool aggregating = exchange == "SHFE" || exchange == "INE";
    const std::string key = ledgerLotKey(code.c_str(), s);
    // A sold option's margin is charged on the price the position is carried at (yesterday's
    // settlement), not on the open price its profit is counted from.
    const double marginPrice = info->isOption && n >= 1 && p.positionCost > 0 ? p.positionCost / n / m : 0;
    // Takes a positive lot count and a positive total cost; the side's sign is applied inside.
    // Rows of the same key merge into one segment for SHFE and INE, and elsewhere each becomes its
    // own lot.
    auto bookYesterday = [&](int lots, double cost) {
      if (aggregating) {
        auto it = m_yesterdaySegments.find(key);
        if (it == m_yesterdaySegments.end()) {
          LedgerLot seg{};
          copyFixedText(seg.contract, code.c_str());
          seg.side = s;
          it = m_yesterdaySegments.emplace(key, seg).first;
        }
        LedgerLot& seg = it->second;
        const int before = std::abs(seg.quantity);
        seg.quantity += s * lots;
        seg.amount -= s * cost;
        // Quantity and amount have opposite signs, so the average is positive on both sides: a
        // short of 2 lots costing 70000 at multiplier 10 holds -2 and +70000, giving 3500.
        seg.averageCost = seg.quantity != 0 ? -seg.amount / seg.quantity / m : 0;
        const int after = std::abs(seg.quantity);
        // Lot-weighted mean: 2 lots at 10 joined by 1 at 13 give 33 / 3 = 11. A row without a
        // margin price resets the segment to 0, meaning none.
        seg.marginPrice = marginPrice > 0 && after > 0 ? (before * seg.marginPrice + lots * marginPrice) / after : 0;
      } else {
        LedgerLot lot{};
        copyFixedText(lot.contract, code.c_str());
        lot.side = s;
        lot.quantity = s * lots;
        lot.amount = lots != 0 ? -s * cost : 0;
        lot.averageCost = lots != 0 ? cost / lots / m : 0;
        lot.marginPrice = marginPrice;
        // Queue order is closing order, so rows are appended as they were listed.
        m_lotQueues[key].push_back(lot);
      }
    };
    if (trusted) {
      bookYesterday(n, info->isOption ? p.openCost : p.positionCost);
    } else if (info->isOption) {
      const auto today = todayByKey[key];
      // Undoes today's trades: holding 3 after opening 2 and closing 1 means 3 - 2 + 1 = 2 at the
      // start of the day. The replay below then leads back to 3.
      const int d = n - today.first + today.second;
      log("[资金初始化] 期权host8重建日初昨仓: %s 现势=%d 今开=%d 今平=%d → 日初昨仓=%d", key.c_str(), n, today.first,
          today.second, d);
      if (d > 0) {
        if (n < 1 || !(p.openCost > 0)) {
          log("[资金初始化][异常] %s 日初昨仓 %d 手但**成本不可得**(现势 vol=%d cost=%.2f, 持仓已平光→CTP 成本字段归零) → "
              "**不建昨段**; 本合约今日平昨盈亏将记 0, 请以券商结算为准",
              key.c_str(), d, n, p.openCost);
        } else {
          // Applies the present average open cost per lot to the day-start lots: 3 lots costing
          // 300 give 200 for 2 lots.
          bookYesterday(d, d * p.openCost / n);
        }
      }
    } else {
      // Yesterday's lots take their share of the position cost, today's lots below their share of
      // the open cost. Yesterday's go in first, so in a shared queue they stand ahead of today's.
      if (p.yesterdayPart > 0) bookYesterday(p.yesterdayPart, n >= 1 ? p.yesterdayPart * p.positionCost / n : 0);
      if (p.todayPosition > 0) {
        LedgerLot lot{};
        copyFixedText(lot.contract, code.c_str());
        lot.side = s;
        lot.quantity = s * p.todayPosition;
        lot.amount = n >= 1 ? -s * p.todayPosition * p.openCost / n : 0;
        lot.averageCost = lot.quantity != 0 ? -lot.amount / lot.quantity / m : 0;
        lot.today = true;
        m_lotQueues[key].push_back(lot);
      }
    }
  }

  std::vector<QKTradeData> replay = trades;
  // The matcher consumes lots in sequence, so an open must be replayed before the close that uses
  // it. The stable sort keeps the delivered order where time and ID tie.
  std::stable_sort(replay.begin(), replay.end(), tradeTimeBefore);
  double optionProfit = 0;
  for (const QKTradeData& t : replay) {
    const std::string code = fieldText(t.InstrumentID, sizeof t.InstrumentID);
    ContractTradeInfo* info = findContract(m_accountId, code.c_str());
    if (info == nullptr) {
      log("[资金初始化][异常] replay 找不到合约信息, 跳过: %s %s %d手@%.4f", code.c_str(), orderOffsetText(t.offsetFlag), t.Volume,
          t.Price);
      continue;
    }
    // Options are replayed on both paths, because both booked them as of the start of the day.
    if (!info->isOption && !trusted) continue;  // the broker's positions already hold today's futures trades
    const double profit = matchTrade(t, info, nullptr, nullptr);
    if (info->isOption) optionProfit += profit;
  }
  // Only option results are summed here; m_closeProfit for futures was seeded from the broker's
  // funds above.
  m_optionCloseProfit = optionProfit;
  recomputeEquity();
  log("[资金初始化] 完成: 期权平仓盈亏(replay)=%.2f 期货平仓盈亏(CTP预填)=%.2f 权利金收=%.2f/支=%.2f 动态权益(含期权)=%.2f",
      m_optionCloseProfit, m_closeProfit, m_premiumIn, m_premiumOut, m_dynamicEquity);
  debugUtf8("------------------------------------------------------------------\n");
  // These figures go to the debug output, not the trader's log. Net premium is received minus
  // paid, so a day of net buying prints a negative number.
  const std::pair<const char*, double> summary[] = {
      {"静态权益", m_preBalance},          {"手续费", m_commission},
      {"权利金", m_premiumIn - m_premiumOut}, {"权利金支出", m_premiumOut},
      {"权利金收入", m_premiumIn},          {"保证金", m_margin},
      {"保证金(冻结)", m_frozenMargin},     {"可用资金", m_available},
      {"期权市值多头", m_optionLongValue},  {"期权市值空头", m_optionShortValue},
      {"期货浮动盈亏", m_futuresFloatProfit}, {"期权浮动盈亏", m_optionFloatProfit},
      {"期权平仓盈亏", m_optionCloseProfit}, {"动态权益(含期权)", m_dynamicEquity},
  };
  for (const auto& [label, value] : summary) debugUtf8("%s: \t%.2f\n", label, value);
}
