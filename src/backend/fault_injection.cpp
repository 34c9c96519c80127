/*
 * Holds a set of test faults read from environment variables and applies them where callers ask:
 * reports dropped, broker query results rewritten, sends, cancels or commands refused, the time of
 * day pinned. loadFaultInjectionSwitches fills one shared set of switches, and only when
 * KESTRUNE_FAULT_INJECTION is exactly "1"; otherwise the set stays as reset. The inject functions
 * match an instrument, order reference or command code against it, and some also use up a count
 * shared by the threads. The switch texts have no lock, so loading or resetting must not overlap
 * with the inject calls.
 */
#include "backend/fault_injection.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "shared/records/qk_trade_records.h"
#include "core/async_log_file.h"
#include "core/backend_total_log.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "core/byte_fields.h"

namespace {

// One set for the whole process. Its counts are plain integers, which is why spend reaches them
// through atomic_ref.
FaultInjectionSwitches g_switches;

std::mutex g_hhmmMutex;
// Tells "not looked up yet" from "looked up and not set", as g_hhmm is -1 in both cases.
bool g_hhmmRead = false;  // guarded by g_hhmmMutex
int g_hhmm = -1;          // guarded by g_hhmmMutex

// "<time>\t错误\t<text>" to the account log.
void injectLog(AsyncLogFile* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Without a log the line is dropped, though the fault itself still takes place. Text beyond 639
// bytes is cut.
void injectLog(AsyncLogFile* log, const char* format, ...) {
  if (log == nullptr) return;
  char text[640];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The lines are written in UTF-8 here; the account log takes the system code page.
  const std::string line = std::string(nowBeijingText()) + "\t错误\t" + text;
  log->appendLine(utf8ToAcp(line.c_str()));
}

// Demands a digit after leading blanks, because strtoull alone would wrap "-1" to a huge number
// and turn text without a number into 0. What follows the digits is ignored: " 12x" gives 12.
bool parseUnsigned(const char* text, unsigned long long* value) {
  if (text == nullptr) return false;
  while (*text == ' ' || *text == '\t') ++text;
  if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  *value = std::strtoull(text, &end, 10);
  return true;
}

}  // namespace

FaultInjectionSwitches& faultInjection() noexcept { return g_switches; }

void resetFaultInjectionSwitches() noexcept { g_switches = FaultInjectionSwitches{}; }

// Text without a number gives 0, and values out of range stop at the limits: "3000000000" gives
// INT32_MAX. The sign is kept because a negative count means no limit to spend.
int32_t parseInjectCount(const char* text) noexcept {
  if (text == nullptr) return 0;
  const long value = std::strtol(text, nullptr, 10);  // leading blanks and a sign allowed
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// An empty switch matches nothing and "*" matches everything, even a null instrument. Any other
// text must be equal, including its case.
bool injectMatchesInstrument(const std::string& match, const char* instrument) noexcept {
  if (match.empty()) return false;
  if (match == "*") return true;
  return instrument != nullptr && match == instrument;
}

// Compares numbers, not text, so "12" matches both "  12" and "000012". "*" is tested first and
// therefore also matches an empty or null reference.
bool injectMatchesReference(const std::string& match, const char* orderRef) noexcept {
  if (match.empty()) return false;
  if (match == "*") return true;
  unsigned long long want = 0, have = 0;
  if (!parseUnsigned(match.c_str(), &want) || !parseUnsigned(orderRef, &have)) return false;
  return want == have;
}

// Splits at the first colon: "12:5" gives "12" and 5, and "12:" gives "12" and 0. The part before
// the colon must have 1 to 31 characters. On failure neither output is written, so the result must
// be tested before the values are used.
bool parseRefValue(const std::string& text, std::string* match, int32_t* value) noexcept {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon > 31) return false;
  if (match != nullptr) *match = text.substr(0, colon);
  if (value != nullptr) *value = parseInjectCount(text.c_str() + colon + 1);
  return true;
}

int loadFaultInjectionSwitches(EnvironmentReader getenv) {
  if (!getenv) getenv = [](const char* name) -> const char* { return std::getenv(name); };
  // The reset comes before the gate, so a call with the gate closed also turns off faults loaded
  // earlier.
  resetFaultInjectionSwitches();
  const char* gate = getenv("KESTRUNE_FAULT_INJECTION");
  if (gate == nullptr || std::strcmp(gate, "1") != 0) return 0;
  FaultInjectionSwitches& s = g_switches;
  auto text = [&](const char* name) -> std::string {
    const char* v = getenv(name);
    return v != nullptr ? v : "";
  };
  const char* dropTrade = getenv("QK_INJECT_DROP_TRADE");
  const char* dropOrder = getenv("QK_INJECT_DROP_ORDER");
  // Either variable switches dropping on; the one that is missing parses to 0 and drops nothing.
  s.dropEnabled = dropTrade != nullptr || dropOrder != nullptr;
  s.dropTrade = s.dropEnabled ? parseInjectCount(dropTrade) : 0;
  s.dropOrder = s.dropEnabled ? parseInjectCount(dropOrder) : 0;
  struct Text {
    const char* name;
    std::string* value;
  };
  // Ties each variable to its field, so that one table serves both the loading here and the
  // reporting below.
  const Text texts[] = {
      {"QK_INJECT_DROP_CONTRACT", &s.dropContract}, {"QK_INJECT_BROKER_OPEN", &s.brokerOpen},
      {"QK_INJECT_BROKER_HIDE", &s.brokerHide},     {"QK_INJECT_BROKER_STATUS", &s.brokerStatus},
      {"QK_INJECT_BROKER_TRADED", &s.brokerTraded}, {"QK_INJECT_TRADE_HIDE", &s.tradeHide},
      {"QK_INJECT_TRADE_DUP", &s.tradeDup},         {"QK_INJECT_SEND_BLOCK", &s.sendBlock},
      {"QK_INJECT_CANCEL_BLOCK", &s.cancelBlock},   {"QK_INJECT_NOTICK", &s.noTick},
      {"QK_INJECT_NOPOSITION", &s.noPosition},      {"QK_INJECT_NAKED_PL", &s.nakedPl},
      {"QK_INJECT_SEND_FAIL", &s.sendFail},
  };
  for (const Text& t : texts) *t.value = text(t.name);
  s.queryFail = parseInjectCount(getenv("QK_INJECT_QUERY_FAIL"));
  s.queryHang = parseInjectCount(getenv("QK_INJECT_QUERY_HANG"));
  const std::string commandFail = text("QK_INJECT_COMMAND_FAIL");
  std::string failedCode;
  // The form is code:count. "150:2" refuses command 150 twice, "150:-1" refuses it without limit.
  if (parseRefValue(commandFail, &failedCode, &s.commandFail)) s.commandFailCode = parseInjectCount(failedCode.c_str());
  // A code of 0 or less names no command, so both values are cleared and the switch is neither
  // reported nor applied.
  if (s.commandFailCode <= 0) s.commandFailCode = s.commandFail = 0;

  int active = 0;
  // Counts a switch as active and names it in the total log and the trace, so that a run with
  // injected faults can be recognised.
  auto report = [&](const char* name, const std::string& value) {
    ++active;
    char line[256];
    std::snprintf(line, sizeof line, "[注入] 故障注入开关生效: %s=%s", name, value.c_str());
    writeBackendTotalLog("-", 0, 0, 0, total_log_level::Warning, line);
    TracePrint("%s", utf8ToAcp(line));
  };
  if (s.dropTrade != 0) report("QK_INJECT_DROP_TRADE", std::to_string(s.dropTrade));
  if (s.dropOrder != 0) report("QK_INJECT_DROP_ORDER", std::to_string(s.dropOrder));
  for (const Text& t : texts) {
    if (!t.value->empty()) report(t.name, *t.value);
  }
  if (s.queryFail != 0) report("QK_INJECT_QUERY_FAIL", std::to_string(s.queryFail));
  if (s.queryHang != 0) report("QK_INJECT_QUERY_HANG", std::to_string(s.queryHang));
  if (s.commandFail != 0) report("QK_INJECT_COMMAND_FAIL", commandFail);
  // Only counted and reported here; the value in force is the one hhmmForKindAt reads for itself.
  const std::string hhmm = text("QK_INJECT_HHMM");
  if (!hhmm.empty()) report("QK_INJECT_HHMM", hhmm);
  return active;
}

namespace {

// One use of a count budget, as one atomic step (the counts are shared by every worker): a positive
// count is decremented, a negative one stays. `left` receives the count after this use.
bool spend(int32_t& count, int32_t* left = nullptr) noexcept {
  std::atomic_ref<int32_t> budget(count);
  int32_t seen = budget.load();
  for (;;) {
    if (seen == 0) return false;
    const int32_t next = seen > 0 ? seen - 1 : seen;
    // A failed exchange reloads seen, and the loop tries again with the current count. When two
    // threads meet a count of 1, one takes it and the other then sees 0 and gets false. A negative
    // count succeeds without a write.
    if (seen < 0 || budget.compare_exchange_weak(seen, next)) {
      if (left != nullptr) *left = next;
      return true;
    }
  }
}

// An empty contract switch lets every instrument through; a set one is compared as it stands, so
// "*" has no special meaning here.
bool dropFilterPasses(const char* instrument) {
  const FaultInjectionSwitches& s = g_switches;
  return s.dropEnabled && (s.dropContract.empty() || s.dropContract == instrument);
}

}  // namespace

bool injectDropTrade(const QKTradeData& t, AsyncLogFile* log) {
  const std::string instrument = fieldText(t.InstrumentID, sizeof t.InstrumentID);
  int32_t left = 0;
  // The filter must come before spend, or reports of other contracts would use up the count.
  if (!dropFilterPasses(instrument.c_str()) || !spend(g_switches.dropTrade, &left)) return false;
  injectLog(log,
            "[注入-丢弃] 吞掉成交回报 trade_id=%s ref=%s %s 价%g 量%d (剩余额度%d) —— "
            "券商侧已真成交, 我方账本故意缺笔, 等重连对账补记",
            fieldText(t.TradeID, sizeof t.TradeID).c_str(), fieldText(t.OrderRef, sizeof t.OrderRef).c_str(),
            instrument.c_str(), t.Price, t.Volume, left);
  return true;
}

// Works like injectDropTrade but on its own count, so dropped orders do not use up the trade
// drops.
bool injectDropOrder(const QKOrderData& o, AsyncLogFile* log) {
  const std::string instrument = fieldText(o.InstrumentID, sizeof o.InstrumentID);
  int32_t left = 0;
  if (!dropFilterPasses(instrument.c_str()) || !spend(g_switches.dropOrder, &left)) return false;
  injectLog(log,
            "[注入-丢弃] 吞掉订单回报 ref=%s %s 态=%d 已成%d/%d (剩余额度%d) —— 腿单将停在非终态, 等重连对账收尾",
            fieldText(o.OrderRef, sizeof o.OrderRef).c_str(), instrument.c_str(), o.status, o.VolumeTraded,
            o.VolumeTotalOriginal, left);
  return true;
}

// Edits both lists in place, in a fixed order: order fields rewritten, hidden orders removed,
// hidden trades removed, remaining trades duplicated. A trade that matches both trade switches is
// therefore gone before the copying. None of these switches has a count, so they act on each call.
void injectBrokerTruth(std::vector<QKOrderData>& orders, std::vector<QKTradeData>& trades, AsyncLogFile* log) {
  const FaultInjectionSwitches& s = g_switches;
  std::string statusMatch, tradedMatch;
  int32_t statusValue = 0, tradedValue = 0;
  const bool statusOn = parseRefValue(s.brokerStatus, &statusMatch, &statusValue);
  const bool tradedOn = parseRefValue(s.brokerTraded, &tradedMatch, &tradedValue);
  for (QKOrderData& o : orders) {
    const std::string ref = fieldText(o.OrderRef, sizeof o.OrderRef);
    // The three rewrites run in turn on the same order and a later one wins: if brokerOpen and
    // brokerTraded both match, the order ends as Accepted with the traded volume from the switch.
    if (injectMatchesReference(s.brokerOpen, ref.c_str())) {
      injectLog(log, "[注入-伪造] 券商真值改写: ref=%s 委托态 %d→Accepted(仍挂), 成交 %d→0 (sysid=%s) —— 验对账**仍挂**分支",
                ref.c_str(), o.status, o.VolumeTraded, fieldText(o.OrderSysID, sizeof o.OrderSysID).c_str());
      o.status = order_status::Accepted;
      o.VolumeTraded = 0;
      o.VolumeTotal = o.VolumeTotalOriginal;
    }
    if (statusOn && injectMatchesReference(statusMatch, ref.c_str())) {
      injectLog(log, "[注入-伪造] 券商委托态改写: ref=%s %d→%d", ref.c_str(), o.status, statusValue);
      o.status = statusValue;
    }
    if (tradedOn && injectMatchesReference(tradedMatch, ref.c_str())) {
      injectLog(log, "[注入-伪造] 券商成交量改写: ref=%s %d→%d(委托总量%d)", ref.c_str(), o.VolumeTraded, tradedValue,
                o.VolumeTotalOriginal);
      o.VolumeTraded = tradedValue;
      // Keeps the open volume consistent and never below 0: of 5 ordered, 2 traded leaves 3, and 7
      // traded leaves 0.
      o.VolumeTotal = o.VolumeTotalOriginal - tradedValue > 0 ? o.VolumeTotalOriginal - tradedValue : 0;
    }
  }
  // Runs from the last index down, since an erase shifts only the entries behind it, which have
  // already been visited.
  for (std::size_t i = orders.size(); i-- > 0;) {
    const std::string ref = fieldText(orders[i].OrderRef, sizeof orders[i].OrderRef);
    if (!injectMatchesReference(s.brokerHide, ref.c_str())) continue;
    injectLog(log, "[注入-伪造] 券商真值删除: ref=%s 从委托列表移除 —— 验对账**查无此单**分支", ref.c_str());
    orders.erase(orders.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (std::size_t i = trades.size(); i-- > 0;) {
    const std::string ref = fieldText(trades[i].OrderRef, sizeof trades[i].OrderRef);
    if (!injectMatchesReference(s.tradeHide, ref.c_str())) continue;
    injectLog(log, "[注入-伪造] 券商成交明细删除: ref=%s trade_id=%s —— 验**量差与可重放笔数不符**留痕", ref.c_str(),
              fieldText(trades[i].TradeID, sizeof trades[i].TradeID).c_str());
    trades.erase(trades.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Taken before copies are added; with "*" the loop would otherwise go on copying its own copies.
  const std::size_t count = trades.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string ref = fieldText(trades[i].OrderRef, sizeof trades[i].OrderRef);
    if (!injectMatchesReference(s.tradeDup, ref.c_str())) continue;
    // A full copy and not a reference, because push_back may move the vector's storage.
    QKTradeData copy = trades[i];
    const std::string original = fieldText(copy.TradeID, sizeof copy.TradeID);
    // A changed first character gives the copy an id of its own: "12345" becomes "X2345". An empty
    // id stays empty.
    if (copy.TradeID[0] != '\0') copy.TradeID[0] = 'X';
    injectLog(log, "[注入-伪造] 券商成交明细复制: ref=%s %s → 新增 %s —— 验**同单多笔逐笔重放**", ref.c_str(),
              original.c_str(), fieldText(copy.TradeID, sizeof copy.TradeID).c_str());
    trades.push_back(copy);
  }
}

// Hangs are used up before failures: with one of each, the first call gives Hang, the second Fail
// and the third Normal. A negative hang count keeps Fail from being reached.
InjectedQueryOutcome injectOrderQueryOutcome() noexcept {
  if (spend(g_switches.queryHang)) return InjectedQueryOutcome::Hang;
  if (spend(g_switches.queryFail)) return InjectedQueryOutcome::Fail;
  return InjectedQueryOutcome::Normal;
}

// Uses no count, unlike the drops: the block holds for as long as the switch is set. The next four
// functions work the same way.
bool injectSendBlocked(const char* instrument) noexcept {
  return injectMatchesInstrument(g_switches.sendBlock, instrument);
}
bool injectCancelBlocked(const char* instrument) noexcept {
  return injectMatchesInstrument(g_switches.cancelBlock, instrument);
}
bool injectSendFails(const char* instrument) noexcept {
  return injectMatchesInstrument(g_switches.sendFail, instrument);
}
bool injectNoTick(const char* instrument) noexcept { return injectMatchesInstrument(g_switches.noTick, instrument); }
bool injectNoPosition(const char* instrument) noexcept {
  return injectMatchesInstrument(g_switches.noPosition, instrument);
}

bool injectCommandFails(int32_t code, AsyncLogFile* log) {
  // Codes of 0 and below leave first, because 0 is what a cleared switch holds. Another command's
  // code returns before spend and so costs nothing.
  if (code <= 0 || std::atomic_ref<int32_t>(g_switches.commandFailCode).load() != code) return false;
  int32_t left = 0;
  if (!spend(g_switches.commandFail, &left)) return false;
  injectLog(log, "[注入-拒绝] 拒绝策略命令 %d (剩余额度%d) —— 验前端的失败回滚", code, left);
  return true;
}

std::string injectedCommandRefusal(int32_t code) { return "[注入-拒绝] 命令" + std::to_string(code) + "被拒绝"; }

// Replaces the caller's figure with the leading number of the switch text, on each call. With an
// empty switch or a null pointer it returns false and changes nothing.
bool injectNakedProfit(double* profit, AsyncLogFile* log) {
  if (g_switches.nakedPl.empty() || profit == nullptr) return false;
  const double value = std::strtod(g_switches.nakedPl.c_str(), nullptr);
  injectLog(log, "[注入-伪造] 裸腿组合浮盈亏改写: %.2f→%.2f —— 验规则表 C 的浮亏分支", *profit, value);
  *profit = value;
  return true;
}

int currentHhmmForKind(int exchangeKind) { return hhmmForKindAt(exchangeKind, nowSeconds()); }

// Gives the time of day as hours * 100 + minutes. A pinned value replaces it for every exchange
// kind and ignores epochSeconds.
int hhmmForKindAt(int exchangeKind, std::int64_t epochSeconds) {
  {
    std::lock_guard<std::mutex> lock(g_hhmmMutex);
    // The environment is read on the first call only; later changes go unseen until
    // resetInjectedHhmm clears the flag.
    if (!g_hhmmRead) {
      g_hhmmRead = true;
      const char* gate = std::getenv("KESTRUNE_FAULT_INJECTION");
      const char* text = gate != nullptr && std::strcmp(gate, "1") == 0 ? std::getenv("QK_INJECT_HHMM") : nullptr;
      if (text != nullptr && *text != '\0') {
        const int32_t value = parseInjectCount(text);
        // 0 is kept because it stands for midnight; a negative value means that no time is pinned.
        g_hhmm = value >= 0 ? value : -1;
      }
    }
    if (g_hhmm >= 0) return g_hhmm;
  }
  // Kind 7 stays on UTC and the others are moved 8 hours ahead. 20:30 UTC gives 2030 for kind 7,
  // and 430 of the next day for the rest.
  const std::int64_t now = epochSeconds + (exchangeKind == 7 ? 0 : 28800);
  // The second modulo keeps the result within 0 to 86399 for times before 1970 too, where % gives
  // a negative remainder.
  const std::int64_t secondsOfDay = ((now % 86400) + 86400) % 86400;
  return static_cast<int>(secondsOfDay / 3600 * 100 + secondsOfDay % 3600 / 60);
}

// Clears the flag and the value under one lock, so the next hhmmForKindAt call reads the
// environment afresh.
void resetInjectedHhmm() noexcept {
  std::lock_guard<std::mutex> lock(g_hhmmMutex);
  g_hhmmRead = false;
  g_hhmm = -1;
}
