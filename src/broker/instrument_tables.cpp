/*
 * Loads one contract table per exchange kind from an adapter's instrument query and hands out
 * shared references to the tables. init_instruments creates the table, installs callbacks that
 * fill it record by record, sends the query, waits for the answer and then sets the kind's ready
 * flag. The table pointers change here only under tablesMutex, while the flags are atomics that
 * can be checked without it. Shared ownership lets a reader or a late answer go on using a table
 * after resetInstrumentTables has dropped the global reference.
 */
#include "broker/instrument_tables.h"

#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "broker/qk_trader_api.h"
#include "core/backend_total_log.h"
#include "core/code_page.h"
#include "platform/os/debug_output.h"

std::array<std::shared_ptr<FIX_STRING_OBJECT_POOL_MAP>, kExchangeKindCount> g_instrument_maps;
std::array<std::atomic<bool>, kExchangeKindCount> contractTableReady{};

namespace {

std::mutex tablesMutex;  // guards g_instrument_maps
std::mutex timingsMutex;
InstrumentLoadTimings timings;  // guarded by timingsMutex

// An error line of the total log (account "-") and the same text on the debug output.
void reportError(const std::string& utf8) {
  writeBackendTotalLog("-", 0, 0, 0, total_log_level::Error, utf8.c_str());
  platform::os::debugOutput(utf8ToAcp((utf8 + "\n").c_str()));
}

void reportInfo(const std::string& utf8) {
  writeBackendTotalLog("-", 0, 0, 0, total_log_level::Info, utf8.c_str());
  platform::os::debugOutput(utf8ToAcp((utf8 + "\n").c_str()));
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return buffer;
}

// Names separated by ",", at most 12, then ",…" when more remain.
std::string joinNames(const std::set<std::string>& names) {
  std::string out;
  int n = 0;
  for (const auto& name : names) {
    // With 13 names, the first 12 in sorted order are written and the 13th becomes ",…"; exactly
    // 12 names get no such mark.
    if (n == 12) {
      out += ",…";
      break;
    }
    if (n++) out += ",";
    out += name;
  }
  return out;
}

const char* refusalSuffix(int ret) {
  switch (ret) {
    case -3: return " (CTP 流控)";
    case -2: return " (未处理请求超限)";
    case -1: return " (网络失败)";
    default: return "";
  }
}

void logSummary(int kind, const FIX_STRING_OBJECT_POOL_MAP& table) {
  struct Group {
    std::size_t count = 0;
    std::set<std::string> products, underlyings;
  };
  std::map<std::string, Group> groups;
  const ContractTradeInfo* sample = nullptr;
  for (int i = 0; i < table.used(); ++i) {
    const ContractTradeInfo& r = table.records()[i];
    if (r.contract[0] == '\0') continue;
    Group& g = groups[r.exchange[0] ? std::string(r.exchange) : std::string("(空)")];
    ++g.count;
    g.products.insert(r.product);
    if (r.callOrPut != 0 && r.underlying[0]) g.underlyings.insert(r.underlying);
    if (!sample && r.isOption) sample = &r;
  }
  for (const auto& [exchange, g] : groups) {
    reportInfo(format("[合约池] exchange_type=%d 交易所=%s 合约=%zu | 品种=%zu: %s | 期权标的=%zu: %s", kind,
                      exchange.c_str(), g.count, g.products.size(), joinNames(g.products).c_str(),
                      g.underlyings.size(), joinNames(g.underlyings).c_str()));
  }
  if (sample) {
    const char* type = sample->callOrPut == 1 ? "认购" : sample->callOrPut == -1 ? "认沽" : "(未知)";
    reportInfo(format("[合约池] 期权样本 exchange_type=%d %s(%s) 标的=%s 类型=%s 行权价=%.4f 月份=%d 到期=%ld", kind,
                      sample->contract, acpToUtf8(sample->name), sample->underlying[0] ? sample->underlying : "(空)",
                      type, sample->strike, sample->deliveryMonth, static_cast<long>(sample->expireDate)));
  }
}

}  // namespace

int instrumentTableCapacity(int exchangeType) noexcept { return exchangeType == 7 ? 5000 : 50000; }

std::shared_ptr<FIX_STRING_OBJECT_POOL_MAP> instrumentTable(int exchangeType) {
  if (!isExchangeKind(exchangeType)) return nullptr;
  std::lock_guard<std::mutex> lock(tablesMutex);
  return g_instrument_maps[exchangeType];
}

void resetInstrumentTables() {
  std::lock_guard<std::mutex> lock(tablesMutex);
  for (int k = 0; k < kExchangeKindCount; ++k) {
    // The flag goes down before the pointer, yet a reader that saw true earlier can still get null
    // from instrumentTable and must check for it.
    contractTableReady[k].store(false, std::memory_order_release);
    g_instrument_maps[k].reset();
  }
}

uint8_t exchangeIdToCode(const char* id) noexcept {
  if (id == nullptr) return 0;
  static const char* const kIds[] = {"SHFE", "INE", "CFFEX", "DCE", "CZCE", "GFEX"};
  // The code is the array position plus one, so the order of kIds is part of the result: "DCE" at
  // index 3 gives 4.
  for (int i = 0; i < 6; ++i)
    if (std::strcmp(id, kIds[i]) == 0) return static_cast<uint8_t>(i + 1);
  return 0;
}

// Skips the leading letters, the digits and one optional dash, then takes what stands before the
// first C or P that is followed by a dash or digit. For "m2501-MS-C-3000" the rest is "MS-C-3000",
// the mark is the C, the dash before it is dropped and out holds "MS". "m2501-C-3000" leaves
// nothing before the mark, so out stays empty, as it does for "m2501".
void extractOptionSeries(const char* code, char out[8]) noexcept {
  std::memset(out, 0, 8);
  if (code == nullptr || *code == '\0') return;
  auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const char* p = code;
  if (!isLetter(*p)) return;
  while (isLetter(*p)) ++p;
  if (!isDigit(*p)) return;
  while (isDigit(*p)) ++p;
  if (*p == '-') ++p;
  const char* start = p;
  const char* mark = nullptr;
  for (const char* q = start; *q; ++q) {
    if ((*q == 'C' || *q == 'P') && (q[1] == '-' || isDigit(q[1]))) {
      mark = q;
      break;
    }
  }
  if (mark == nullptr) return;
  const char* end = mark;
  if (end > start && end[-1] == '-') --end;
  std::size_t n = static_cast<std::size_t>(end - start);
  // Seven characters at most leave the last byte zero from the memset, so out stays terminated.
  if (n > 7) n = 7;
  std::memcpy(out, start, n);
}

void setInstrumentLoadTimings(const InstrumentLoadTimings& t) noexcept {
  std::lock_guard<std::mutex> lock(timingsMutex);
  timings = t;
}

InstrumentLoadTimings instrumentLoadTimings() noexcept {
  std::lock_guard<std::mutex> lock(timingsMutex);
  return timings;
}

bool init_instruments(int exchangeType, QKTraderApi* adapter) {
  if (!isExchangeKind(exchangeType) || adapter == nullptr) return false;
  if (contractTableReady[exchangeType].load(std::memory_order_acquire)) return true;
  const int capacity = instrumentTableCapacity(exchangeType);
  std::shared_ptr<FIX_STRING_OBJECT_POOL_MAP> table;
  try {
    std::lock_guard<std::mutex> lock(tablesMutex);
    // A table left by a load that did not finish is reused with its records, which the answers
    // then update in place.
    if (!g_instrument_maps[exchangeType])
      g_instrument_maps[exchangeType] = std::make_shared<FIX_STRING_OBJECT_POOL_MAP>(capacity);
    table = g_instrument_maps[exchangeType];
  } catch (const std::bad_alloc&) {
    return false;
  }
  const InstrumentLoadTimings t = instrumentLoadTimings();

  // The answer writes into the table it captured: a table reset meanwhile stays alive until the
  // last late answer has gone. A known code updates its record, so a retried load adds no
  // duplicates.
  auto dropped = std::make_shared<std::atomic<std::size_t>>(0);
  adapter->installCallbacks([&](QKTraderApi& a) {
    a.onQueryInstrument = [table, dropped](const ContractTradeInfo* record, int, bool) {
      if (record == nullptr) return;
      ContractTradeInfo* slot = table->findOrAcquire(record->contract);
      // Null means a full table and a code not yet in it. With the 5000 slots of kind 7, 5003
      // distinct codes leave a count of 3.
      if (slot == nullptr) {
        dropped->fetch_add(1, std::memory_order_relaxed);
        return;
      }
      // The whole record is copied, including the contract field that acquire leaves unset and
      // that logSummary uses to skip empty slots.
      std::memcpy(slot, record, sizeof *slot);
    };
    a.onError = [exchangeType](int errorId, const char* message) {
      reportError(format("[合约查询] 柜台回错误 exchange_type=%d ErrorID=%d ErrorMsg=%s", exchangeType, errorId,
                         acpToUtf8(message ? message : "")));
    };
  });

  bool result = false;
  bool sent = false;
  // Only a refused request is sent again. The pause follows the first and second refusal but not
  // the third, so three refusals cost two pauses, 2200 ms with the defaults.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const int ret = adapter->QueryInstruments("", -1);
    if (ret == 0) {
      sent = true;
      break;
    }
    reportError(format("[合约查询] ReqQryInstrument 第 %d/%d 次被拒 exchange_type=%d ret=%d%s", attempt, 3, exchangeType,
                       ret, refusalSuffix(ret)));
    if (attempt < 3) std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(t.retryPauseMs));
  }
  if (sent) {
    if (adapter->WaitInstrumentsLoaded(t.waitMs)) {
      const std::size_t lost = dropped->load();
      const std::size_t loaded = table->size();
      // Dropped records are reported as an error, but the table is still marked ready and the call
      // returns true.
      if (lost > 0) {
        platform::os::debugOutput(utf8ToAcp(
            format("[init_instruments] [!!] type=%d 合约表已满(容量 %d): 已装 %zu 条, **丢弃 %zu 条** —— 被丢弃合约上的策略将无法评估, 需调大容量\n",
                   exchangeType, capacity, loaded, lost).c_str()));
        writeBackendTotalLog("-", 0, 0, 0, total_log_level::Error,
                             format("[合约查询] [!!] 合约表已满 exchange_type=%d 容量=%d 已装=%zu 丢弃=%zu —— 被丢弃合约上的策略无法评估, 需调大容量",
                                    exchangeType, capacity, loaded, lost).c_str());
      } else {
        platform::os::debugOutput(utf8ToAcp(format("[init_instruments] OK type=%d g_instrument_maps[%d].size=%zu (容量 %d)\n",
                                                   exchangeType, exchangeType, loaded, capacity).c_str()));
      }
      logSummary(exchangeType, *table);
      // Set only after the wait has succeeded; the release store pairs with the acquire load at
      // the top, so later calls return true without a new query until a reset clears the flag.
      contractTableReady[exchangeType].store(true, std::memory_order_release);
      result = true;
    } else {
      reportError(format("[合约查询] 等待回报超时(90s) exchange_type=%d 已装 %zu 条 —— 不重发(请求已在途, 重发会在柜台侧堆积)",
                         exchangeType, table->size()));
    }
  }
  // This installer clears onError alone and does not touch onQueryInstrument, whose captured
  // references keep the table and the counter alive.
  adapter->installCallbacks([](QKTraderApi& a) { a.onError = nullptr; });
  return result;
}
