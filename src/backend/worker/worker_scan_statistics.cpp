/*
 * Turns the cumulative counters of the strategy and trigger-line scans into report text. Both
 * formatters work alike: they return an empty string when nothing was scanned, add up the section
 * times, write one summary line, and then one line per section that was called, with its share of
 * that sum. The counters are read one at a time with relaxed loads while the scans may still be
 * adding to them, so the figures of a line need not agree exactly.
 */
#include "backend/worker/worker_scan_statistics.h"
#include <cstdarg>

#include <cstdio>

namespace {

using ull = unsigned long long;

ull get(const std::atomic<uint64_t>& v) { return static_cast<ull>(v.load(std::memory_order_relaxed)); }

// Declared separately to carry the format attribute, which lets the compiler check the arguments
// against the format string.
void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  // One call adds at most 1023 bytes; longer text is cut, its closing newline included.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out += line;
}

void appendSection(std::string& out, const char* tag, int slot, const char* name, const char* section,
                   const ScanSection& s, ull shareBase) {
  const ull calls = get(s.calls);
  // Skips unused sections and also keeps the divisions by calls below from dividing by zero.
  if (calls == 0) return;
  const ull total = get(s.totalNs);
  const ull slow = get(s.slowCalls);
  appendf(out, "[%s] slot=%d %s   %-14s calls=%llu avg=%lluns max=%lluus ≥10us=%llu(%.2f%%) 占本段=%.1f%%\n", tag, slot,
          name, section, calls, total / calls, get(s.maxNs) / 1000, slow, static_cast<double>(slow) * 100.0 / calls,
          shareBase == 0 ? 0.0 : static_cast<double>(total) * 100.0 / static_cast<double>(shareBase));
}

}  // namespace


std::string formatStrategyScanReport(int slot, const char* name, const StrategyScanRecord& r) {
  std::string out;
  const ull entries = get(r.entries);
  // Besides keeping idle records out of the report, this guards the average taken per entry below.
  if (entries == 0) return out;
  ull sum = 0;
  for (const ScanSection& s : r.sections) sum += get(s.totalNs);
  appendf(out,
          "[A2-STRATSCAN] slot=%d %s 入口=%llu 单条均耗=%lluns 合计=%.1fms | 退出(空=%llu 零腿=%llu 行情未就绪=%llu "
          "无合约=%llu 时段闸=%llu) 进主判定=%llu\n",
          slot, name, entries, sum / entries, static_cast<double>(sum) / 1e6, get(r.exitEmpty), get(r.exitZeroLegs),
          get(r.exitMdNotReady), get(r.exitNoContract), get(r.exitSessionGate), get(r.enteredMainDecision));
  // The order must match the sections array of StrategyScanRecord, because names and counters are
  // paired by index alone.
  static const char* const kNames[5] = {"组合超时", "行情就绪检查", "查合约", "时段闸", "主判定"};
  for (int i = 0; i < 5; ++i) appendSection(out, "A2-STRATSCAN", slot, name, kNames[i], r.sections[i], sum);
  return out;
}

std::string formatTriggerScanReport(int slot, const char* name, const TriggerScanRecord& r) {
  std::string out;
  const ull scanned = get(r.scanned);
  if (scanned == 0) return out;
  ull sum = 0;
  // Only the first five sections are added up. The last two, price fetch and previous-value cache,
  // are parts of the touch decision, so adding them would count their time twice. They are still
  // printed below as shares of the same sum, so the printed shares can add up to more than 100%.
  for (int i = 0; i < 5; ++i) sum += get(r.sections[i].totalNs);
  appendf(out,
          "[A2-TRIGSCAN] slot=%d %s 扫过=%llu 计时段合计=%.1fms | 退出(终态=%llu 挂单=%llu 无策略=%llu 自动/非活动=%llu "
          "锁=%llu 行情未就绪=%llu 无合约=%llu 时段闸=%llu) 进碰线判定=%llu(碰线 %llu)\n",
          slot, name, scanned, static_cast<double>(sum) / 1e6, get(r.exits[0]), get(r.exits[1]), get(r.exits[2]),
          get(r.exits[3]), get(r.exits[4]), get(r.exits[5]), get(r.exits[6]), get(r.exits[7]),
          get(r.enteredTouchDecision), get(r.touched));
  static const char* const kNames[7] = {"查策略", "行情就绪检查", "查合约", "时段闸", "碰线判定", "  └取价", "  └前值缓存"};
  for (int i = 0; i < 7; ++i) appendSection(out, "A2-TRIGSCAN", slot, name, kNames[i], r.sections[i], sum);
  return out;
}
