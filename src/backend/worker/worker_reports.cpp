// The worker's reports: stage names, stall, slow periodic pass, slow event, scan statistics and the
// rate-limited capacity notice.

#include <cstdio>

#include "shared/records/ctp_account.h"
#include "backend/worker/ctp_account_worker.h"
#include "core/async_log_file.h"
#include "core/backend_total_log.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"

namespace {

// Indexed by the periodic stage number, 1 to 12. Entry 0 is a placeholder that keeps the numbers
// and the indices equal, so a new stage has to go at its own number and the bound in stageName
// must follow.
const char* const kPeriodicStageNames[13] = {
    "?", "信息量落库", "腿单超时+批状态刷新", "触发线全扫", "策略全扫", "autotrade全扫", "位图重建+终态回收",
    "行情就绪兜底刷", "SOPT组合队列", "结算/其它", "其它2", "其它3", "池回收",
};

// Indexed by the run-loop stage passed to reportStall. This numbering is separate from the
// periodic one above: 7 here is the whole periodic pass, while 7 there is one step inside it.
const char* const kRunLoopStageNames[8] = {"Unknown", "SpinOrWait", "Draining", "OnTick",
                                           "OnTrade", "OnOrder",    "OnCommand", "OnPeriodic"};

// Indexed by the kind argument of reportCapacityFull, which rejects anything outside 0 to 2 before
// it reads this table.
const char* const kCapacityKindNames[3] = {"策略数", "触发线数", "使用合约数"};

const char* eventTypeName(int32_t type) {
  switch (type) {
    case 0: return "None";
    case 1: return "Tick";
    case 2: return "Trade";
    case 3: return "Order";
    case 4: return "Command";
    default: return "其它";
  }
}

}  // namespace

// Names a step of the periodic pass. Stage 0 and anything above 12 give "?", so no value of the
// byte can read past the table.
const char* CTPAccountWorker::stageName(uint8_t stage) noexcept {
  return stage >= 1 && stage <= 12 ? kPeriodicStageNames[stage] : "?";
}

// Writes the stall twice. The account's own line carries the account name, with "?" when there is
// none. The total log takes the account id as a separate argument, so its text leaves the name
// out, and it is skipped without an account.
void CTPAccountWorker::reportStall(int64_t silentMs, uint8_t stage, uint8_t substage) {
  const char* name = stage < 8 ? kRunLoopStageNames[stage] : "?";
  char text[512];
  std::snprintf(text, sizeof text,
                "[STALL] 账户[%s] 事件循环停转 %llu 毫秒 (阶段=%s psub=%u) —— 此期间撤单/止损/看门狗全部停摆, 请立即人工核查",
                account_ && account_->account_name[0] ? acpToUtf8(account_->account_name) : "?",
                static_cast<unsigned long long>(silentMs), name, static_cast<unsigned>(substage));
  writeAccountLine("严重", text);
  if (account_ != nullptr) {
    std::snprintf(text, sizeof text, "[STALL] 事件循环停转 %llu 毫秒 (阶段=%s psub=%u) —— 撤单/止损/看门狗均停摆",
                  static_cast<unsigned long long>(silentMs), name, static_cast<unsigned>(substage));
    writeBackendTotalLog(account_->id, 0, 0, 0, total_log_level::Error, text);
  }
}

// Reports one periodic pass and its slowest timed step. When that step took less than half of the
// pass, a note says the time went elsewhere: a 50 ms pass with a slowest step of 20 ms gets the
// note (40 < 50), one with 30 ms does not.
void CTPAccountWorker::reportSlowPeriodic(double passMs, uint8_t slowIndex, const char* slowName, double slowMs) {
  if (account_ == nullptr) return;
  const auto pass = static_cast<unsigned long long>(passMs);
  const auto slow = static_cast<unsigned long long>(slowMs);
  char text[512];
  int level = total_log_level::Info;
  // The limits are tested on whole milliseconds, since the cast drops the fraction: 19.9 ms counts
  // as 19 and stays at Info, 20.0 ms is a Warning. From 10 s on, the gap is put down to a sleeping
  // host or a breakpoint and also stays at Info.
  if (pass < 10'000) {
    std::snprintf(text, sizeof text,
                  "[SLOW-PERIODIC] 节拍单拍耗时 %llu 毫秒 —— 最慢档 #%u %s 用了 %llu 毫秒%s。此期间该账户的撤单/止损/追价全部排队等待",
                  pass, static_cast<unsigned>(slowIndex), slowName && *slowName ? slowName : "?", slow,
                  2.0 * slowMs < passMs ? "(注: 大头不在任何计时档内, 在档间/未计段)" : "");
    if (pass >= 20) level = total_log_level::Warning;
  } else {
    std::snprintf(text, sizeof text, "[SLOW-PERIODIC] 单拍间隔 %llu 毫秒 —— 疑似宿主睡眠/断点横跨计时点, 不作卡顿判据", pass);
  }
  // A timing for whoever studies the run loop: the diagnostic log only.
  TracePrintUtf8("%s\t%s\t账户[%s] %s", nowBeijingText(), level == total_log_level::Warning ? "警告" : "信息",
                 acpToUtf8(account_->account_name), text);
}

void CTPAccountWorker::reportSlowEvent(int64_t eventMs, int32_t type, int32_t commandCode) {
  if (account_ == nullptr) return;
  char suffix[32] = "";
  // A negative command code means the event was not a command, and the suffix stays empty.
  if (commandCode >= 0) std::snprintf(suffix, sizeof suffix, "(命令号 %d)", commandCode);
  char text[256];
  std::snprintf(text, sizeof text, "[SLOW-EVENT] 单个事件处理耗时 %llu 毫秒 (类型=%s%s) —— 该账户事件循环此期间被独占",
                static_cast<unsigned long long>(eventMs), eventTypeName(type), suffix);
  TracePrintUtf8("%s\t警告\t账户[%s] %s", nowBeijingText(), acpToUtf8(account_->account_name), text);
}

void CTPAccountWorker::reportScanStatistics() {
  // False from the hook means there is nothing to report from scan_.
  if (!hooks_->collectScanStatistics(scan_)) return;
  const int slot = slotForLog();
  std::string out = formatStrategyScanReport(slot, "周期全扫", scan_.strategyPeriodic);
  out += formatStrategyScanReport(slot, "tick路由", scan_.strategyRouted);
  out += formatTriggerScanReport(slot, "周期全扫", scan_.triggerPeriodic);
  out += formatTriggerScanReport(slot, "tick路由", scan_.triggerRouted);
  // The report goes through "%s" because its text contains percent signs, which would be taken as
  // conversions if it were the format itself.
  if (!out.empty()) TracePrintUtf8("%s", out.c_str());
}

// Lets one notice per kind through every 30 s and counts the rest. With a notice at second 1000,
// calls at 1010 and 1020 are only counted, and a call at 1030 prints again and mentions the 2 held
// back. A last-notice time of 0 means none was given yet.
void CTPAccountWorker::reportCapacityFull(int kind, const char* detail) {
  if (kind < 0 || kind > 2) return;
  const int64_t now = wallSeconds();
  if (capacityLastNotice_[kind] != 0 && now - capacityLastNotice_[kind] < 30) {
    ++capacitySuppressed_[kind];
    return;
  }
  capacityLastNotice_[kind] = now;
  const long suppressed = capacitySuppressed_[kind];
  capacitySuppressed_[kind] = 0;
  char notice[512];
  if (suppressed == 0)
    std::snprintf(notice, sizeof notice, "【容量已满】%s 达到上限 —— %s", kCapacityKindNames[kind], detail ? detail : "");
  else
    std::snprintf(notice, sizeof notice, "【容量已满】%s 达到上限 —— %s (前 %ld 秒内另有 %ld 次未逐条提示)",
                  kCapacityKindNames[kind], detail ? detail : "", 30L, suppressed);
  writeOperationLog(nullptr, nullptr, 3, notice);
  char line[640];
  // The notice is built in UTF-8 for the operation log, while the account log gets it converted to
  // the ANSI code page.
  std::snprintf(line, sizeof line, "%s %s", nowBeijingText(), utf8ToAcp(notice));
  if (accountLog_) accountLog_->appendLine(line);
}
