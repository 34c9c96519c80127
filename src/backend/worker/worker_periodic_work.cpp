// The worker's periodic work: twelve named stages in a fixed order, each timed by the stage timer so
// that a slow pass can name its slowest stage. Some run on every call (10 ms), some on every 250th,
// 500th or 6000th call, once a minute or every 500 ms. The session-close reminder lives here too.
// Run-loop thread only; the stage totals are atomic because the watchdog reads them.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "backend/fault_injection.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/no_open_window.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "backend/worker/worker_persistence.h"
#include "core/backend_total_log.h"
#include "core/code_page.h"
#include "db/db_write_record.h"
#include "db/node_option.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/exchange_type.h"

namespace {

constexpr uint32_t kSlowStageEvery = 250;   // about 2.5 s
constexpr uint32_t kFundsEvery = 500;       // about 5 s
constexpr uint32_t kExpiryEvery = 6000;     // about a minute
constexpr int64_t kChinaOffsetSeconds = 8 * 3600;
// A trading day starts with the evening's night session: the reminder's day turns at 17:00 China
// time, between the day close and the night open.
constexpr int64_t kTradingDayTurnSeconds = 7 * 3600;

bool isOpenStrategy(const FutureStrategy& s) { return s.status != kStrategyClosed && s.status != kStrategyForceClosed; }

#pragma pack(push, 1)
struct SessionCloseReminder {
  int32_t minutes;
  int32_t closeHhmm;
  char accountId[56];
};
#pragma pack(pop)
static_assert(sizeof(SessionCloseReminder) == 64);

}  // namespace

int64_t CTPAccountWorker::stageClockNs() const noexcept {
  return steadyClock_ != nullptr ? steadyClock_() * 1'000'000 : workerSteadyNowNs();
}

void CTPAccountWorker::markStage(uint8_t stage) {
  const int64_t now = stageClockNs();
  const uint8_t running = substage();
  if (running >= 1 && running <= 15) {
    const uint64_t ns = now > stageMarkNs_ ? static_cast<uint64_t>(now - stageMarkNs_) : 0;
    recordSubstage(running, ns);
    if (ns > longestStageNs_.load(std::memory_order_relaxed)) {
      longestStageNs_.store(ns, std::memory_order_relaxed);
      longestStage_.store(running, std::memory_order_relaxed);
    }
  }
  stageMarkNs_ = now;
  setSubstage(stage);
}

void CTPAccountWorker::runPeriodicWork(int64_t t) {
  const int64_t now = wallSeconds();
  const bool sopt = exchangeType() == static_cast<uint8_t>(ExchangeType::SOPT);

  // 1. Message volume, the session-close reminder and the combination-position snapshot.
  markStage(kStageMessageVolume);
  runMessageVolumeStage();
  remindSessionClose();
  takeCombPositionAnswer();

  // 2. Leg-order time-outs, then the batches of this account.
  markStage(kStageLegTimeouts);
  std::vector<StrategyBatchLegOrder*> legs;
  legOrderPool_->forEachLive([&](StrategyBatchLegOrder& leg) {
    if (legOrderPool_->find(leg.id) == &leg) legs.push_back(&leg);
  });
  for (StrategyBatchLegOrder* leg : legs) checkLegOrderTimeout(leg);
  if (account_ != nullptr && account_->id[0] != '\0') {
    std::vector<StrategyBatchOrder*> batches;
    batchPool_->forEachLive([&](StrategyBatchOrder& batch) {
      if (batchPool_->find(batch.id) == &batch && batch.pStrategy != nullptr &&
          std::strncmp(batch.pStrategy->account_id, account_->id, sizeof batch.pStrategy->account_id) == 0)
        batches.push_back(&batch);
    });
    for (StrategyBatchOrder* batch : batches) refreshBatchState(batch);
  }

  // 3 to 6. Readiness, trigger-line scan, strategy scan and the auto-trades.
  markStage(kStageMdReadiness);
  hooks_->onPeriodicStep(*this, kStepMdReadiness, now);
  markStage(kStageTriggerScan);
  hooks_->onPeriodicStep(*this, kStepTriggerScan, now);
  markStage(kStageStrategyScan);
  hooks_->onPeriodicStep(*this, kStepStrategyScan, now);
  markStage(kStageAutotradeScan);
  hooks_->onPeriodicStep(*this, kStepAutoTrades, now);
  autoTrades_->stepClockDriven(now);

  // 7 to 9. The slow stage, the leg expiry and the funds refresh.
  markStage(kStageBitmapRebuild);
  if (++slowStageCalls_ >= kSlowStageEvery) {
    slowStageCalls_ = 0;
    hooks_->onPeriodicStep(*this, kStepRouteRebuild, now);
    if (!loginCancels_.empty()) retryLoginCancels(steadyNowMs());
    recycleFinalTriggerLines(now);
    hooks_->onPeriodicStep(*this, kStepHousekeeping, now);
    followPaperSettlement();
  }
  if (++expiryCalls_ >= kExpiryEvery) {
    expiryCalls_ = 0;
    hooks_->onPeriodicStep(*this, kStepLegExpiry, now);
  }
  // The counter's frozen funds are taken on the pass their answer is there.
  takeFrozenFunds();
  if (++fundsCalls_ >= kFundsEvery) {
    fundsCalls_ = 0;
    if (account_ != nullptr && t - periodicFundsMs_ >= 100) {
      periodicFundsMs_ = t;
      refreshFunds(workerWallNowMs());
    }
  }

  markDueFunds(lastPassNs() / 1'000'000);

  // 10, 11. The leg-order queue and the stock-option combination tasks.
  markStage(kStageBitmapRebuild);
  if (!dispatchFrozen()) processLegOrderQueue();
  if (sopt) {
    markStage(kStageSoptQueue);
    hooks_->onPeriodicStep(*this, kStepCombinationTasks, now);
  }

  // 12. Once a minute: the periodic saves of the open strategies and of the auto-trades.
  const int64_t china = now + kChinaOffsetSeconds;
  const int32_t minuteKey =
      static_cast<int32_t>(((china % 86400) + 86400) % 86400 / 3600 * 10000 + ((china % 3600) + 3600) % 3600 / 60 * 100);
  if (minuteKey != lastMinuteKey_) {
    lastMinuteKey_ = minuteKey;
    markStage(kStageSettlement);
    std::vector<FutureStrategy*> open;
    strategyPool_->forEachLive([&](FutureStrategy& s) {
      if (strategyPool_->find(s.id) == &s && isOpenStrategy(s)) open.push_back(&s);
    });
    for (FutureStrategy* s : open) enqueueStrategyWrite(this, s, kDbStrategyActualPrice);
    hooks_->onPeriodicStep(*this, kStepMinuteSaves, now);
    autoTrades_->saveUnarchived();
  }

  // 13. Re-queries: the positions when asked for and none is in flight, the orders and trades after a
  // dropped report.
  markStage(kStageOther2);
  if (positionRequeryWanted_.load(std::memory_order_acquire) != 0 &&
      positionRequeryInFlight_.load(std::memory_order_acquire) == 0) {
    positionRequeryWanted_.store(0, std::memory_order_release);
    requeryPositions();
  }
  if (strategyReconcileWanted_ && positionRequeryWanted_.load(std::memory_order_acquire) == 0 &&
      positionRequeryInFlight_.load(std::memory_order_acquire) == 0) {
    strategyReconcileWanted_ = false;
    reconcileStrategyPositionsAtLogin();
  }
  if (requeryWanted_.exchange(0, std::memory_order_acq_rel) != 0) requeryReports();
  if (reportRequeryInFlight_.load(std::memory_order_acquire) != 0) applyRequeriedReports();

  // 14. Every 500 ms: the full snapshots subscribed to and the lite records.
  markStage(kStageOther3);
  const int64_t half = t / 500;
  if (half != halfSecondKeys_[0]) {
    halfSecondKeys_[0] = half;
    if (!fullSnapshotSubscriptions_.empty())
      strategyPool_->forEachLive([&](FutureStrategy& s) {
        if (strategyPool_->find(s.id) == &s && isOpenStrategy(s) && fullSnapshotSubscriptions_.count(s.id) != 0)
          emitStrategySnapshotDroppable(*this, s, liteStrategyUpdates_);
      });
  }
  if (half != halfSecondKeys_[1]) {
    halfSecondKeys_[1] = half;
    if (liteStrategyUpdates_)
      strategyPool_->forEachLive([&](FutureStrategy& s) {
        if (strategyPool_->find(s.id) == &s && isOpenStrategy(s)) emitStrategyLite(*this, s, false);
      });
  }

  // 15. Pool recycling (only when a pool is 80 % full, with its back-off).
  markStage(kStagePoolRecycle);
  recyclePoolSlots(now, false);
  markStage(0);
}

namespace {

// Adds the close times (HHMM) of a running or stopped strategy's first four legs.
template <class Find>
void collectStrategyCloseTimes(const FutureStrategy& s, Find&& findInfo, std::vector<int32_t>& closes) {
  if (s.status != 0 && s.status != 1) return;
  const int legs = std::min(s.leg_count, 4);
  for (int i = 0; i < legs; ++i) {
    const ContractTradeInfo* info = findInfo(s.legs[i].contract);
    if (info == nullptr) continue;
    if (!isFinancialExchange(info->exchange)) closes.push_back(1015);
    closes.push_back(1130);
    closes.push_back(info->dayClose > 0 ? info->dayClose : 1500);
    if (info->nightClose > 0) closes.push_back(info->nightClose);
  }
}

}  // namespace

void CTPAccountWorker::remindSessionClose() {
  const int minutes = nodeOption().m_forbid_open_minutes_before_close;
  if (account_ == nullptr || minutes <= 0) return;
  const int64_t second = wallSeconds();
  if (second == reminderSecond_) return;
  reminderSecond_ = second;
  const int hhmm = hhmmForKindAt(exchangeType(), second);
  const int64_t dayKey = (second + kChinaOffsetSeconds + kTradingDayTurnSeconds) / 86400;
  if (dayKey != reminderResetKey_) {
    reminderResetKey_ = dayKey;
    remindedCloses_.clear();
  }
  std::vector<int32_t> closes;
  strategyPool_->forEachLive([&](FutureStrategy& s) {
    if (strategyPool_->find(s.id) == &s)
      collectStrategyCloseTimes(s, [this](const char* code) { return findContractTradeInfo(code); }, closes);
  });
  std::sort(closes.begin(), closes.end());
  closes.erase(std::unique(closes.begin(), closes.end()), closes.end());
  for (int32_t c : closes) {
    if (std::find(remindedCloses_.begin(), remindedCloses_.end(), c) != remindedCloses_.end()) continue;
    if (!isInPreCloseWindow(hhmm, c, minutes)) continue;
    remindedCloses_.push_back(c);
    SessionCloseReminder record{};
    record.minutes = minutes;
    record.closeHhmm = c;
    std::snprintf(record.accountId, 33, "%s", account_->id);
    pushCodedEvent(901, &record);
    char text[160];
    std::snprintf(text, sizeof text, "收盘倒计时提醒: 还有%d分钟收盘(%02d:%02d), 已推送 toast", minutes, c / 100, c % 100);
    logAccountLine(1, text);
  }
}

void CTPAccountWorker::logAccountLine(int level, const char* text) {
  if (account_ == nullptr) return;
  char line[640];
  std::snprintf(line, sizeof line, "账户[%s] %s", acpToUtf8(account_->account_name), text ? text : "");
  writeAccountLine(level >= 3 ? "错误" : level == 2 ? "警告" : "信息", line);
  writeBackendTotalLog(account_->id, 0, 0, 0, level, text ? text : "");
}
