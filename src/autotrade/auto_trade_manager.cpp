// The auto-trade manager's life and market data: series builds and their results, the merge of
// ticks into the series and the step of one auto-trade.

#include "autotrade/auto_trade_manager.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <typeinfo>
#include <utility>

#include "autotrade/auto_trade_base.h"
#include "autotrade/autotrade_build_service.h"
#include "autotrade/bar_series_kind.h"
#include "autotrade/channel_auto_trade.h"
#include "autotrade/immediate_order_base.h"
#include "autotrade/indicator_auto_trade.h"
#include "autotrade/smoother_auto_trade.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "core/china_time.h"
#include "core/period_name.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"
#include "shared/strategy_model/future_strategy.h"

namespace tillerbay {

namespace {

// Whether HHMM lies in the two minutes before a close (the window wraps over midnight).
bool inCloseWindow(int hhmm, int close) {
    const int minute = hhmm / 100 * 60 + hhmm % 100;
    const int closeMinute = close / 100 * 60 + close % 100;
    const int start = (closeMinute - 2 + 1440) % 1440;
    return (minute - start + 1440) % 1440 < 2;
}

// The day close (15:00 when unset) and the night close (negative: none) of a contract, HHMM.
std::array<int, 2> sessionCloses(const ContractTradeInfo& info) {
    return {info.dayClose == 0 ? 1500 : info.dayClose, info.nightClose};
}

// The object itself when it is exactly one of the kinds whose market-data step, with nothing
// current, waiting, followed or indexed and no new bar, does nothing: the plain immediate-order
// kind (no rule) and the bar kinds (formula, channel, smoother), whose rules act only on a new
// bar. Their tick only keeps the latest and they are always ready. Derived kinds are not taken:
// they may act at every tick.
ZRAutoTradeImmediateOrderBase* quietKindOf(ZRAutoTrade& a) {
    const std::type_info& kind = typeid(a);
    if (kind == typeid(ZRAutoTradeImmediateOrderIndicator) || kind == typeid(ZRAutoTradeImmediateOrder_KAMA) ||
        kind == typeid(ZRAutoTradeImmediateOrder_PHISMOOTH) || kind == typeid(ZRAutoTradeImmediateOrderBase))
        return static_cast<ZRAutoTradeImmediateOrderBase*>(&a);
    return nullptr;
}

// Whether the step of an auto-trade of a quiet kind, apart from the close before a session's end,
// would change nothing at this tick: the readiness is reported, no new bar waits for the rule, no
// effective time holds the step, nothing is current, waiting, followed or indexed. Told from the
// object's first line while its kind changed nothing since it was last found at rest (`settled`);
// else from its kind's per-tick line too, and found at rest the object is marked settled.
inline bool firstLineRests(const ZRAutoTrade& a) {
    return !a.newBarFlag && a.effectiveTime == 0 && a.lastReadyState == 1 && a.contractInfo != nullptr &&
           a.strategyIdCount == 0;
}
inline bool restsAt(ZRAutoTrade& a, const ZRAutoTradeImmediateOrderBase& kind, const QKTick& tick) {
    if (!firstLineRests(a) || !kind.idleAtTick(&tick) || kind.tickStore.capacity != 1) return false;
    a.tickStateChanged = false;
    return true;
}

// Whether an enabled auto-trade of a quiet kind is settled at this tick before the merge: unmarked
// since it was last found at rest, reading this kept tick, and at rest by its first line.
inline bool settledAt(const ZRAutoTrade& a, const QKTick& tick) {
    return !a.tickStateChanged && a.keptTick == &tick && a.processType == 1 && firstLineRests(a);
}

// settledAt for a switched-on slot of a quiet kind that merges `merged`, with no close before a
// session's end to check.
inline bool settledAsMerged(const ZRAutoTrade& a, const QKTick& tick, const AutoTradeBarSeries* merged) {
    return a.isEnabled != 0 && !a.isProcessIntraDayTrade && a.barSeries == merged && settledAt(a, tick);
}

}  // namespace

AutoTradeManager::AutoTradeManager(CTPAccountWorker& worker) : worker_(worker) {}

AutoTradeManager::~AutoTradeManager() {
    if (attached_) AutotradeBuildService::instance().detachWorker(worker_);
}

std::unique_ptr<ZRAutoTradeTools> makeAutoTradeManager(CTPAccountWorker& worker) {
    return std::make_unique<AutoTradeManager>(worker);
}

void installAutoTradeManager() { setAutoTradeManagerFactory(&makeAutoTradeManager); }

AutoTradeBarSeries* AutoTradeManager::seriesOf(std::int64_t id) const {
    const auto it = series_.find(id);
    return it == series_.end() ? nullptr : it->second.get();
}

void AutoTradeManager::registerAutoTrade(ZRAutoTrade& autoTrade) {
    // The tick-driven and spread kinds need no bar series.
    if (autoTrade.autotradeType == 36 || autoTrade.autotradeType == 37) return;
    scheduleAutotradeSeriesBuild(autoTrade);
}

void AutoTradeManager::scheduleAutotradeSeriesBuild(ZRAutoTrade& a) {
    AutotradeBuildService& service = AutotradeBuildService::instance();
    if (!attached_) {
        service.attachWorker(worker_);
        attached_ = true;
    }
    AutotradeBuildJob job;
    job.worker = &worker_;
    job.autotradeId = a.id;
    std::snprintf(job.contract, sizeof job.contract, "%.63s", a.contract);
    job.periodType = a.periodType;
    job.exchangeKind = worker_.exchangeType();
    job.beginDate = a.dataSerialBeginDate;
    job.endDate = a.dataSerialEndDate;
    a.seriesBuildPending = true;
    if (service.submit(job)) return;
    a.seriesBuildPending = false;
    char line[256];
    std::snprintf(line, sizeof line, "#### autotrade %lld 数据序列构建排队已满, 未提交 ####", static_cast<long long>(a.id));
    autoTradeLog(a, line);
}

void AutoTradeManager::initAutotradeSeries(ZRAutoTrade& a, std::unique_ptr<AutoTradeBarSeries> series) {
    a.seriesBuildPending = false;
    char line[256];
    if (!series) {
        std::snprintf(line, sizeof line, "#### autotrade %lld 数据序列构建失败, 保持关闭 ####", static_cast<long long>(a.id));
        writeAutoTradeLog(a, line);
        return;
    }
    AutoTradeBarSeries* kept = series.get();
    std::unique_ptr<AutoTradeBarSeries>& slot = series_[a.id];
    if (auto* onBars = dynamic_cast<ZRAutoTradeImmediateOrderOnBars*>(&a)) onBars->series = kept;
    a.barSeries = kept;
    slot = std::move(series);  // an older series of the id goes here
    std::snprintf(line, sizeof line, "autotrade[%d] reload dataserial %s period:%s.", a.sequence, a.contract,
                  periodName(a.periodType));
    writeAutoTradeLog(a, line);
    std::snprintf(line, sizeof line, "#### autotrade init %lld ######################", static_cast<long long>(a.id));
    writeAutoTradeLog(a, line);
    a.loadParams(worker_.database());
    a.onInit(&worker_, worker_.contractInfo(a.contract));
}

void AutoTradeManager::unloadAutotrade(const char* contract, std::int64_t id) {
    WorkerAutoTrades::AutoTradePtr gone = worker_.autoTrades().release(contract, id);
    while (gone) gone = worker_.autoTrades().release(contract, id);
    series_.erase(id);
}

void AutoTradeManager::onAutoTradeContractTick(const char* contract, std::int64_t time, const QKTick& tick) {
    WorkerAutoTrades& hosted = worker_.autoTrades();
    const auto& map = hosted.map();
    const auto it = map.find(contract != nullptr ? contract : "");
    if (it == map.end()) return;
    // The contract's record and session test serve every series of the tick.
    AutoTradeTickMerge merge;
    AutoTradeBarTick bar;
    bool merging = false;
    for (const auto& a : it->second) {
        if (a && a->isEnabled == 0) a->onTickWhileStopped();
        if (!a || a->isEnabled == 0) continue;
        if (AutoTradeBarSeries* series = a->barSeries) {
            if (!merge.found) {
                merge = hosted.tickMerge(contract, time);
                merging = WorkerAutoTrades::barTickOf(merge, time, tick.lastPrice, tick.volumeDelta, bar);
            }
            if (merging && series->mergeTick(bar)) a->newBarFlag = true;
        }
        a->keptTick = &tick;
        a->onTick(tick, time, 0.0);
    }
}

AutoTradeManager::ContractTickSlots* AutoTradeManager::tickSlotsOf(const char* contract) {
    const WorkerAutoTrades& hosted = worker_.autoTrades();
    const char* code = contract != nullptr ? contract : "";
    ContractTickSlots* found = nullptr;
    for (ContractTickSlots& c : tickSlots_)
        if (c.contract == code) found = &c;
    if (found != nullptr && found->generation == hosted.listsGeneration()) return found;
    const auto it = hosted.map().find(code);
    if (it == hosted.map().end()) return nullptr;
    if (found == nullptr) {
        tickSlots_.emplace_back();
        found = &tickSlots_.back();
        found->contract = code;
    }
    found->generation = hosted.listsGeneration();
    found->everySlotMergedAndQuiet = false;
    found->slots.clear();
    found->objects.clear();
    for (const auto& a : it->second) {
        if (!a) continue;
        found->slots.push_back({a.get(), quietKindOf(*a)});
        found->objects.push_back(a.get());
    }
    found->series.assign(found->slots.size(), nullptr);
    found->seriesSlots.assign(found->slots.size(), nullptr);
    found->opened = std::make_unique<bool[]>(found->slots.size());
    return found;
}

std::size_t AutoTradeManager::mergeIntoSeries(ContractTickSlots& listed, std::size_t count, const char* contract,
                                              std::int64_t time, const QKTick& tick, bool asListed) {
    AutoTradeBarTick bar;
    if (!WorkerAutoTrades::barTickOf(worker_.autoTrades().tickMerge(contract, time), time, tick.lastPrice,
                                     tick.volumeDelta, bar))
        return 0;
    bool* opened = listed.opened.get();
    mergeTickIntoEach(std::span<AutoTradeBarSeries* const>(listed.series.data(), count), bar, opened);
    // Most ticks start no bar: the flags are searched rather than walked one by one.
    std::size_t unsettled = 0;
    const bool* const first = opened;
    const bool* const end = first + count;
    // The next flag set at or after `from`, or end.
    auto next = [end](const bool* from) {
        const void* found = std::memchr(from, true, static_cast<std::size_t>(end - from));
        return found != nullptr ? static_cast<const bool*>(found) : end;
    };
    const bool* at = next(first);
    // Told settled as listed, the slots take what a walk of each would have written once they are read.
    if (asListed && at != end)
        for (TickSlot& slot : listed.slots) {
            slot.settled = true;
            slot.closesBeforeSessionEnd = false;
        }
    for (; at != end; at = next(at + 1)) {
        TickSlot& slot = *listed.seriesSlots[static_cast<std::size_t>(at - opened)];
        slot.object->newBarFlag = true;
        unsettled += slot.settled ? 1 : 0;
        slot.settled = false;
    }
    return unsettled;
}

bool AutoTradeManager::settledAsListed(const ContractTickSlots& listed, const QKTick& tick) {
    if (!listed.everySlotMergedAndQuiet) return false;
    // Two dense arrays: the objects and, slot by slot, the series merged at the last walk.
    const ZRAutoTrade* const* objects = listed.objects.data();
    AutoTradeBarSeries* const* merged = listed.series.data();
    for (std::size_t i = 0, n = listed.objects.size(); i < n; ++i)
        if (!settledAsMerged(*objects[i], tick, merged[i])) return false;
    return true;
}

bool AutoTradeManager::outsideCloseWindows(const ZRAutoTrade& a, std::int64_t time) {
    // Inside a close window the session-end close may run; after one its mark is reset.
    if (a.closedBeforeSessionEnd) return false;
    const int hhmm = clock_.hhmm(time, worker_.account()->exchange_type);
    for (int close : sessionCloses(*a.contractInfo))
        if (close >= 0 && inCloseWindow(hhmm, close)) return false;
    return true;
}

bool AutoTradeManager::onContractTick(const char* contract, std::int64_t time, const QKTick& tick) {
    ContractTickSlots* listed = tickSlotsOf(contract);
    if (listed == nullptr) return false;
    for (const TickSlot& slot : listed->slots)
        if (slot.object->isEnabled == 0) slot.object->onTickWhileStopped();
    WorkerAutoTrades& hosted = worker_.autoTrades();
    const std::uint64_t generation = listed->generation;
    // Without an account object every step traces it: no step is skipped then.
    const bool quietPossible = worker_.account() != nullptr;
    // The merges and ticks first, every one of the tick, then the steps (as the separate calls do).
    // The series of the enabled auto-trades take the tick in one call; then whether an auto-trade
    // has work at this tick is told while its lines are at hand: its own state after its merge and
    // tick, which the other auto-trades' steps do not touch. One settled at rest is told so while
    // its series is listed, from its first line, and is not read again unless its series starts a bar.
    std::size_t merging = 0;
    // The slots the second pass has to look at: not settled, or settled with a close to check.
    std::size_t pending = 0;
    // Told settled as listed, the slots are left as they are: read only when a series starts a bar.
    const bool asListed = quietPossible && settledAsListed(*listed, tick);
    if (asListed) {
        merging = listed->slots.size();
    } else {
        AutoTradeBarSeries** const series = listed->series.data();
        TickSlot** const seriesSlots = listed->seriesSlots.data();
        std::size_t quietSlots = 0;
        for (TickSlot& slot : listed->slots) {
            const ZRAutoTrade& a = *slot.object;
            // Read once into locals: the slot's own fields are written below.
            const bool enabled = a.isEnabled != 0;
            const bool settled = !enabled || (slot.quietKind != nullptr && quietPossible && settledAt(a, tick));
            const bool closes = enabled && a.isProcessIntraDayTrade;
            AutoTradeBarSeries* const merged = enabled ? a.barSeries : nullptr;
            slot.settled = settled;
            slot.closesBeforeSessionEnd = closes;
            pending += !settled || closes ? 1 : 0;
            // Every slot writes the next place; only one with a series to merge keeps it.
            series[merging] = merged;
            seriesSlots[merging] = &slot;
            merging += merged != nullptr ? 1 : 0;
            quietSlots += slot.quietKind != nullptr ? 1 : 0;
        }
        listed->everySlotMergedAndQuiet = merging == listed->slots.size() && quietSlots == merging;
    }
    if (merging > 0) pending += mergeIntoSeries(*listed, merging, contract, time, tick, asListed);
    // Every auto-trade switched off or settled, and no close to check: nothing to step.
    if (pending == 0) return true;
    bool anyStep = false;
    for (TickSlot& slot : listed->slots) {
        slot.step = false;
        if (slot.settled) {
            // Its tick list already reads this kept tick; only a close window can ask for the step.
            slot.step = slot.closesBeforeSessionEnd && !outsideCloseWindows(*slot.object, time);
            anyStep = anyStep || slot.step;
            continue;
        }
        ZRAutoTrade& a = *slot.object;
        if (a.isEnabled == 0) continue;
        const ZRAutoTradeImmediateOrderBase* quiet = slot.quietKind;
        // A quiet kind already reading this kept tick would only take it again.
        if (quiet == nullptr || a.keptTick != &tick || quiet->tickStore.kept != &tick || quiet->tickStore.capacity != 1) {
            a.keptTick = &tick;
            a.onTick(tick, time, 0.0);
        }
        if (a.processType != 1) continue;
        slot.step = quiet == nullptr || !quietPossible || !restsAt(a, *slot.quietKind, tick) ||
                    (a.isProcessIntraDayTrade && !outsideCloseWindows(a, time));
        anyStep = anyStep || slot.step;
    }
    if (!anyStep) return true;
    for (const TickSlot& slot : listed->slots) {
        if (!slot.step) continue;
        ZRAutoTrade& a = *slot.object;
        if (a.isEnabled == 0 || a.processType != 1) continue;
        onAutoTradeTick(a, time);
        // A step that changed the lists ends the walk of the old ones.
        if (hosted.listsGeneration() != generation) break;
    }
    return true;
}

void AutoTradeManager::closeBeforeSessionEnd(ZRAutoTrade& a, const ContractTradeInfo& info, int hhmm) {
    bool inWindow = false;
    for (int close : sessionCloses(info)) {
        if (close < 0 || !inCloseWindow(hhmm, close)) continue;
        inWindow = true;
        if (a.closedBeforeSessionEnd) break;
        a.closedBeforeSessionEnd = true;
        char line[64];
        std::snprintf(line, sizeof line, "检查收盘前是否平仓 %d", hhmm);
        writeAutoTradeLog(a, line);
        a.closeAllAtSessionEnd();
        break;
    }
    // Out of every window the next close is checked again.
    if (!inWindow) a.closedBeforeSessionEnd = false;
}

void AutoTradeManager::onAutoTradeTick(ZRAutoTrade& a, std::int64_t t) {
    // The record bound at the start is the table's own; a lookup only before that.
    ContractTradeInfo* info = a.contractInfo != nullptr ? a.contractInfo : worker_.contractInfo(a.contract);
    if (info == nullptr) return;
    AutoTradeContext context = makeAutoTradeContextAt(worker_, a, a.barSeries, t, info, &clock_);
    if (a.isProcessIntraDayTrade) closeBeforeSessionEnd(a, *info, context.hhmm);
    if (a.effectiveTime != 0) {
        if (t < a.effectiveTime) return;
        a.effectiveTime = 0;
    }
    a.onMarketData(context);
    const int ready = a.isReady() ? 1 : 0;
    if (ready != a.lastReadyState) {
        a.lastReadyState = ready;
        emitAutoTradeStatus(worker_, a);
    }
}

void AutoTradeManager::onStrategyClosed(ZRAutoTrade& autoTrade, FutureStrategy& strategy, const ContractTradeInfo*) {
    autoTrade.onStrategyClosed(strategy);
}

void AutoTradeManager::onLegInsertError(ZRAutoTrade& autoTrade, FutureStrategy& strategy, StrategyBatchLegOrder& leg,
                                        const QKOrderData& order, int errorId, const char* errorText) {
    autoTrade.onAutoTradeRspOrderInsert(strategy.id, leg, order, errorId, errorText);
}

}  // namespace tillerbay
