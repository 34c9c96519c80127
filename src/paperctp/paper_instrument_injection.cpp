// Fills the matcher's instrument table from the real CTP contract table (kind 0), or from the
// contract snapshot data/instrument_list_0.csv when no real account has loaded one. The wait for the
// real table is skipped when the login batch holds no real CTP account.
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "broker/instrument_tables.h"
#include "broker/md_anchor_policy.h"
#include "paperctp/paper_dates.h"
#include "paperctp/paper_keys.h"
#include "core/startup_problems.h"
#include "core/trace_print_utf8.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/qk_paper_md_api.h"

namespace paperCTP {

namespace {

// Guards timings, which injectInstruments copies under the lock so that its long wait runs without
// holding it.
std::mutex timingsMutex;
InjectionTimings timings;
std::mutex countsMutex;
ContractListCounts lastCounts;  // countsMutex

// The common form of a contract row from either source, so that the pool and the csv list go
// through the same checks and the same conversion. expiry is in seconds since 1970 (UTC), and 0 or
// less means no expiry date is filled in.
struct ContractSource {
  std::string code, name, exchange, product, underlying;
  double multiplier = 0, tick = 0, longRatio = 0, shortRatio = 0, strike = 0;
  int callOrPut = 0;
  int64_t expiry = 0;
};

// CTP's mark of a value it does not have.
bool unset(double v) { return v == 1.7976931348623157e308; }

// Whether the row's numbers can be used: a multiplier that is a positive whole count an int holds, a
// positive finite tick, and positive finite margin ratios (a real contract table's unset ratio
// takes the default, as before).
// Empty when the row's numbers can be used, else what is wrong with them (UTF-8, short: it ends an
// order's refusal text).
std::string rowRefusal(const ContractSource& c, bool fromPool) {
  char text[96];
  // The upper bound matters because toInstrument casts the multiplier to int. NaN and infinities
  // fail isfinite and are refused here as well.
  if (!(std::isfinite(c.multiplier) && c.multiplier >= 1 && c.multiplier <= INT_MAX)) {
    std::snprintf(text, sizeof text, "乘数%g不合理", c.multiplier);
    return text;
  }
  if (!(std::isfinite(c.tick) && c.tick > 0)) {
    std::snprintf(text, sizeof text, "最小变动价位%g不合理", c.tick);
    return text;
  }
  // A ratio that is zero, negative or not finite refuses the whole row; an unset one from the pool
  // passes because toInstrument puts a default in its place.
  auto ratio = [&](double v) { return (fromPool && unset(v)) || (std::isfinite(v) && v > 0); };
  if (!ratio(c.longRatio) || !ratio(c.shortRatio)) {
    std::snprintf(text, sizeof text, "保证金率%g/%g不合理", c.longRatio, c.shortRatio);
    return text;
  }
  return std::string();
}

CThostFtdcInstrumentField toInstrument(const ContractSource& c, bool fromPool) {
  CThostFtdcInstrumentField r{};
  copyText(r.InstrumentID, c.code);
  copyText(r.ExchangeID, c.exchange.substr(0, 8));
  copyText(r.InstrumentName, (c.name.empty() ? c.code : c.name).substr(0, 20));
  copyText(r.ExchangeInstID, c.code);
  copyText(r.ProductID, c.product);
  copyText(r.UnderlyingInstrID, c.underlying);
  (void)fromPool;
  // Any non-zero callOrPut makes the row an option, otherwise it is a future. No combination class
  // is produced here.
  const bool option = c.callOrPut != 0;
  r.ProductClass = option ? '2' : '1';
  if (c.expiry > 0) {
    // The eight hours are added before the division so that the date is China's. An expiry of
    // 1718380800 is 16:00 UTC on 14 June 2024: with the shift it is day 19889, 20240615, delivery
    // year 2024 and month 6; without it the contract would expire a day early.
    const int day = dayNumberToYmd((c.expiry + 28800) / 86400);
    r.DeliveryYear = day / 10000;
    r.DeliveryMonth = day / 100 % 100;
    copyText(r.ExpireDate, std::to_string(day));
  }
  r.MaxMarketOrderVolume = 1000;
  r.MinMarketOrderVolume = 1;
  r.MaxLimitOrderVolume = 1000;
  r.MinLimitOrderVolume = 1;
  r.VolumeMultiple = static_cast<int>(c.multiplier);
  r.PriceTick = c.tick;
  r.InstLifePhase = '1';
  r.IsTrading = 1;
  r.PositionType = '2';
  r.PositionDateType = '1';
  // Must come after rowRefusal has passed the row: only the unset mark is replaced here, by 0.15,
  // and any other value is taken as it is.
  auto ratio = [&](double v) { return unset(v) ? 0.15 : v; };
  r.LongMarginRatio = ratio(c.longRatio);
  r.ShortMarginRatio = ratio(c.shortRatio);
  r.MaxMarginSideAlgorithm = '1';
  if (option) {
    r.StrikePrice = c.strike;
    r.OptionsType = c.callOrPut > 0 ? '1' : '2';
  }
  r.UnderlyingMultiple = c.multiplier;
  r.CombinationType = '0';
  return r;
}

}  // namespace

ContractListCounts QKPaperMdApi::contractListCounts() {
  std::lock_guard<std::mutex> g(countsMutex);
  return lastCounts;
}

namespace {

// Keeps the first row of each contract; counts the rows refused and says so in one line.
class RowIntake {
 public:
  explicit RowIntake(bool fromPool) : fromPool_(fromPool) {}
  // `row`: the row's line number in the list (0 for the contract pool).
  bool take(const ContractSource& s, int row = 0) {
    // The numbers are checked before the code is remembered in seen_, so a refused row does not
    // block a later sound row of the same contract.
    if (const std::string refusal = rowRefusal(s, fromPool_); !refusal.empty()) {
      ++counts_.outOfRange;
      noteRefusedContract(s.code, (row > 0 ? "合约表第" + std::to_string(row) + "行被拒:" : std::string("合约池被拒:")) +
                                      refusal);
      return false;
    }
    if (!seen_.insert(s.code).second) {
      ++counts_.duplicates;
      return false;
    }
    storeInstrument(toInstrument(s, fromPool_));
    return true;
  }
  void unreadable() { ++counts_.unreadable; }
  // Publishes the counts when the intake goes out of scope, which is at the return of
  // injectInstruments. They are stored even when nothing was refused, so zeros replace the counts
  // of an earlier run. The lock is released before the trace line and the startup problem are
  // issued.
  ~RowIntake() {
    {
      std::lock_guard<std::mutex> g(countsMutex);
      lastCounts = counts_;
    }
    if (counts_.outOfRange + counts_.duplicates + counts_.unreadable > 0) {
      char text[256];
      std::snprintf(text, sizeof text,
                    "合约表有 %d 行被拒: 乘数/最小变动价位/保证金率不合理 %d 行, 重复合约 %d 行(保留第一行), 无法读取 %d 行",
                    counts_.outOfRange + counts_.duplicates + counts_.unreadable, counts_.outOfRange,
                    counts_.duplicates, counts_.unreadable);
      TracePrintUtf8("[PAPERCTP-MD] [!] %s\n", text);
      reportStartupProblem(fromPool_ ? "合约池" : "data/instrument_list_0.csv", text);
    }
  }

 private:
  bool fromPool_;
  std::set<std::string> seen_;
  ContractListCounts counts_;
};

}  // namespace

// Takes effect at the next injectInstruments; a run already waiting keeps the copy it took at its
// start.
void setInjectionTimings(const InjectionTimings& t) {
  std::lock_guard<std::mutex> g(timingsMutex);
  timings = t;
}

// Returns the number of contracts stored. A pool holding at least one record is used alone, even
// if its rows are all refused; the csv list is read only when the pool is missing or empty.
int QKPaperMdApi::injectInstruments() {
  InjectionTimings t;
  {
    std::lock_guard<std::mutex> g(timingsMutex);
    t = timings;
  }
  // Reasons noted by an earlier run are dropped first, so that what remains afterwards describes
  // this run.
  clearContractListRefusals();
  int elapsed = 0;
  auto pool = instrumentTable(0);
  // A login batch of paper accounts alone brings no real contract table: nothing to wait for.
  const bool realInBatch = !loginBatchLacksKind(0);
  // Waits in steps for the ready flag. With a table present the limit is maxWaitMs; while there is
  // none, the wait also ends at noTableWaitMs. The table is fetched again after each step because
  // it can appear during the wait, which then lengthens the limit. elapsed adds up the requested
  // sleeps, not measured time.
  while (realInBatch && !contractTableReady[0].load() && elapsed < t.maxWaitMs && (pool || elapsed < t.noTableWaitMs)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(t.stepMs));
    elapsed += t.stepMs;
    pool = instrumentTable(0);
  }
  if (elapsed >= 1000) {
    TracePrintUtf8("[PAPERCTP-MD] 合约注入等待真 CTP 池就绪 %d ms(ready=%d)\n", elapsed, contractTableReady[0].load() ? 1 : 0);
    pool = instrumentTable(0);
  }
  if (pool && pool->used() > 0) {
    int stored = 0;
    RowIntake intake(true);
    const ContractTradeInfo* records = pool->records();
    for (int i = 0; i < pool->used(); ++i) {
      const ContractTradeInfo& c = records[i];
      // A slot without a contract code is passed over and not counted as refused.
      if (!c.contract[0]) continue;
      ContractSource s;
      // strnlen bounds the read by the member's size, so a text that fills its member without a
      // terminator is still read correctly.
      s.code = std::string(c.contract, strnlen(c.contract, sizeof c.contract));
      s.name = std::string(c.name, strnlen(c.name, sizeof c.name));
      s.exchange = std::string(c.exchange, strnlen(c.exchange, sizeof c.exchange));
      s.product = std::string(c.product, strnlen(c.product, sizeof c.product));
      s.underlying = std::string(c.underlying, strnlen(c.underlying, sizeof c.underlying));
      s.multiplier = c.multiplier;
      s.tick = c.minTick;
      s.longRatio = c.longMarginRatio;
      s.shortRatio = c.shortMarginRatio;
      s.callOrPut = c.callOrPut;
      s.strike = c.strike;
      s.expiry = c.expireDate;
      if (intake.take(s)) ++stored;
    }
    if (stored > 0)
      TracePrintUtf8("[PAPERCTP-MD] 合约注入 %d 条 → PaperCTP 撮合合约表\n", stored);
    else
      TracePrintUtf8("[PAPERCTP-MD] [!] 合约注入 0 条 —— 合约池空(本进程尚未登录过真 CTP 账户拿到全市场合约)。PaperCTP "
                 "撮合将不认识任何合约。\n");
    return stored;
  }
  const char* const list = "data/instrument_list_0.csv";
  std::ifstream in(list, std::ios::binary);
  if (!in) {
    std::error_code ec;
    // Tells a list that exists but cannot be opened from one that is missing, so the reported
    // problem fits. The link itself is examined, so a dangling link counts as existing; if the
    // check fails, the list is reported as missing.
    const bool there = std::filesystem::symlink_status(list, ec).type() != std::filesystem::file_type::not_found && !ec;
    const std::string problem = std::string("合约表") + list + (there ? "无法读取" : "不存在");
    noteContractListProblem(problem);
    reportStartupProblem(list, (std::string(there ? "合约表无法读取(权限?)" : "合约表不存在") +
                                ", 模拟账户不认识任何合约, 下单都将被拒; 登录一次真 CTP 账户会写下合约快照")
                                   .c_str());
    TracePrintUtf8(
        "[PAPERCTP-MD] [!!] 合约注入: 合约池空且 data/instrument_list_0.csv 不存在 ——\n"
        "    本机从未登录过真 CTP 账户, PaperCTP 无合约元数据(乘数/最小变动/保证金)。\n"
        "    请先登录一次真 CTP(合约快照会自动落盘), 之后纯回测冷启动即可用。\n");
    return 0;
  }
  std::string line;
  // The first line is the header and is dropped. row starts at 1 for it, so the first contract is
  // reported as row 2, the number a text editor shows.
  std::getline(in, line);
  int stored = 0, oldLayout = 0, row = 1;
  RowIntake intake(false);
  while (std::getline(in, line)) {
    ++row;
    // The stream is binary, so the carriage return of a Windows line end is still there and has to
    // be removed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    char code[64] = {}, product[64] = {}, underlying[64] = {}, exchange[16] = {};
    int callOrPut = 0;
    double strike = 0, multiplier = 0, tick = 0, longRatio = 0, shortRatio = 0;
    long expiry = 0;
    // n is the number of columns read before the first one that does not fit. Each text width is
    // one less than its buffer, leaving room for the terminator. An empty text column stops the
    // scan: "a,b,,0" gives 2, and the row counts as unreadable.
    const int n = std::sscanf(line.c_str(), "%63[^,],%63[^,],%63[^,],%d,%lf,%ld,%lf,%15[^,],%lf,%lf,%lf", code, product,
                              underlying, &callOrPut, &strike, &expiry, &multiplier, exchange, &tick, &longRatio,
                              &shortRatio);
    if (n < 7 || !code[0]) {
      if (!line.empty()) intake.unreadable();
      continue;
    }
    ContractSource s;
    s.code = code;
    s.product = product;
    s.underlying = underlying;
    s.callOrPut = callOrPut;
    s.strike = strike;
    s.expiry = expiry;
    s.multiplier = multiplier;
    // Anything from 7 to 10 columns is treated as the old layout: the exchange, tick and ratios
    // all take defaults, including those that were read, so a row never mixes read values with
    // default ones.
    if (n < 11) {
      ++oldLayout;
      s.exchange = "SHFE";
      s.tick = 1.0;
      s.longRatio = s.shortRatio = 0.1;
    } else {
      s.exchange = exchange;
      s.tick = tick;
      s.longRatio = longRatio;
      s.shortRatio = shortRatio;
    }
    if (intake.take(s, row)) ++stored;
  }
  if (oldLayout > 0)
    TracePrintUtf8("[PAPERCTP-MD] [!] 合约兜底: %d 条为旧 7 列格式(缺 minTick/保证金列, 已用默认) ——\n"
               "    重新登录一次真 CTP 会刷新为 11 列精确值\n",
               oldLayout);
  TracePrintUtf8("[PAPERCTP-MD] 合约注入(csv 冷启动兜底) %d 条 → PaperCTP 撮合合约表\n", stored);
  return stored;
}

}  // namespace paperCTP
