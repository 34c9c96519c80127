/*
 * Implements the common part of an auto-trade: snapshot copying, binding to its worker, building
 * the leg of a new strategy, parsing working hours and naming. It also makes objects by type code,
 * through the installed factory or, without one, as plain base objects. onInit stores the contract
 * record that appendLegs later reads for multiplier and tick size. The factory slot is the state
 * shared between objects here and has its own mutex; the objects themselves are not locked.
 */
#include "shared/autotrade_model/zr_auto_trade.h"

#include "core/period_name.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/display_names.h"
#include "shared/strategy_model/future_strategy.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace tillerbay {

// Besides the rule set, the copy leaves out worker, contractInfo, barSeries, keptTick,
// currentStrategy and activeStrategies, which stay null, and tickStateChanged, which starts true.
// A snapshot therefore holds no pointer into the worker's live data. The list is written by hand:
// a new field that is not added here silently takes its default in every snapshot.
ZRAutoTrade::ZRAutoTrade(const ZRAutoTrade& other)
    : isEnabled(other.isEnabled),
      processType(other.processType),
      effectiveTime(other.effectiveTime),
      lastReadyState(other.lastReadyState),
      strategyIdCount(other.strategyIdCount),
      isProcessIntraDayTrade(other.isProcessIntraDayTrade),
      newBarFlag(other.newBarFlag),
      closedBeforeSessionEnd(other.closedBeforeSessionEnd),
      id(other.id),
      autotradeType(other.autotradeType),
      sequence(other.sequence),
      periodType(other.periodType),
      isDebug(other.isDebug),
      isCanOpen(other.isCanOpen),
      isArchived(other.isArchived),
      closeForbidAheadMinute(other.closeForbidAheadMinute),
      workingHoursConfig(other.workingHoursConfig),
      dataSerialBeginDate(other.dataSerialBeginDate),
      dataSerialEndDate(other.dataSerialEndDate),
      seriesBuildPending(other.seriesBuildPending),
      longInitPosition(other.longInitPosition),
      shortInitPosition(other.shortInitPosition),
      tickListLength(other.tickListLength),
      openOrderAddTick(other.openOrderAddTick),
      openOrderTimeOutTick(other.openOrderTimeOutTick),
      openOrderBidAskVolumeThreshold(other.openOrderBidAskVolumeThreshold),
      openOrderPriceJumpTickThreshold(other.openOrderPriceJumpTickThreshold),
      closePositionTimeOutSecond(other.closePositionTimeOutSecond),
      initStopTick(other.initStopTick),
      trailStopType(other.trailStopType),
      trailStopTick(other.trailStopTick),
      profitStopTick(other.profitStopTick),
      profitStopConfig(other.profitStopConfig),
      isIncreasePosition(other.isIncreasePosition),
      increaseVolume(other.increaseVolume),
      increaseGainLossTick(other.increaseGainLossTick),
      increaseSilenceSecond(other.increaseSilenceSecond),
      lastSignalTime(other.lastSignalTime),
      strategyCount(other.strategyCount),
      totalFinalGainLoss(other.totalFinalGainLoss),
      createdDate(other.createdDate),
      x(other.x),
      y(other.y),
      workingHours(other.workingHours),
      manualOrdersInFlight(other.manualOrdersInFlight),
      pendingManualStrategies(other.pendingManualStrategies),
      pendingSlotMask(other.pendingSlotMask),
      strategyIndexBuilt(other.strategyIndexBuilt) {
    std::copy(std::begin(other.strategyIds), std::end(other.strategyIds), strategyIds);
    std::copy(std::begin(other.userId), std::end(other.userId), userId);
    std::copy(std::begin(other.accountId), std::end(other.accountId), accountId);
    std::copy(std::begin(other.contract), std::end(other.contract), contract);
    std::copy(std::begin(other.contractName), std::end(other.contractName), contractName);
    std::copy(std::begin(other.autotradeGroup), std::end(other.autotradeGroup), autotradeGroup);
    std::copy(std::begin(other.memo), std::end(other.memo), memo);
    std::copy(std::begin(other.defaultStrategySetting), std::end(other.defaultStrategySetting),
              defaultStrategySetting);
    std::copy(std::begin(other.signalAction), std::end(other.signalAction), signalAction);
}

ZRAutoTrade::~ZRAutoTrade() = default;

void ZRAutoTrade::appendLegs(FutureStrategy& strategy) {
    // Refuses a count outside the legs array; a full strategy is left unchanged, and the caller
    // can tell only by leg_count not having grown.
    if (strategy.leg_count < 0 || strategy.leg_count >= kStrategyMaxLegs) {
        return;
    }
    FutureStrategyLeg& leg = strategy.legs[strategy.leg_count];
    // Must come before the assignments below, since it initialises the leg they fill in. The
    // snprintf calls cut text that is too long and always terminate it.
    initStrategyLeg(&leg);
    std::snprintf(leg.user_id, sizeof leg.user_id, "%s", userId);
    std::snprintf(leg.account_id, sizeof leg.account_id, "%s", accountId);
    leg.strategy_id = strategy.id;
    leg.sequence = 1;
    std::snprintf(leg.underlying, sizeof leg.underlying, "%s", contract);
    std::snprintf(leg.underlying_name, sizeof leg.underlying_name, "%s", contractName);
    std::snprintf(leg.contract, sizeof leg.contract, "%s", contract);
    std::snprintf(leg.contract_name, sizeof leg.contract_name, "%s", contractName);
    // Without a bound record the multiplier and tick size stay as initStrategyLeg left them.
    if (contractInfo != nullptr) {
        leg.multiplier = contractInfo->multiplier;
        leg.mintick = contractInfo->minTick;
    }
    leg.autotrade_id = 0;
    leg.is_real_trade = true;
    leg.status = 0;
    leg.direction = 1;
    leg.num = 1;
    leg.ruleSet = AutotradeRuleSet{};
    leg.created_date = strategy.created_date;
    // Counted last, once the slot is filled.
    ++strategy.leg_count;
}

// Neither pointer is owned, so both must outlive their use here. The bar series, current strategy
// and rule set are not touched.
void ZRAutoTrade::onInit(CTPAccountWorker* host, ContractTradeInfo* info) {
    manualOrdersInFlight = 0;
    newBarFlag = false;
    pendingManualStrategies.clear();
    worker = host;
    contractInfo = info;
}

std::string ZRAutoTrade::displayName() const {
    char text[256];
    // The string returned by autotradeTypeName lives until the end of this statement, which keeps
    // its c_str() valid for the call. Names beyond 255 bytes are cut.
    std::snprintf(text, sizeof text, "%s-%s-%s", contractName, periodName(periodType),
                  autotradeTypeName(autotradeType).c_str());
    return text;
}

// Later calls return the same object, and the reference holds only while ruleSet is not replaced.
// On a snapshot this creates a fresh rule set, not the original's.
AutotradeRuleSet& ZRAutoTrade::ensureRuleSet() {
    if (!ruleSet) {
        ruleSet = std::make_unique<AutotradeRuleSet>();
    }
    return *ruleSet;
}

// For "0900-1130;1330-1500" the result is (900, 1130) and (1330, 1500). The pairs are not checked
// for range or order, and an empty config leaves the list empty.
void ZRAutoTrade::parseWorkingHours() {
    workingHours.clear();
    std::string_view rest(workingHoursConfig);
    while (!rest.empty()) {
        const size_t semi = rest.find(';');
        const std::string_view piece = rest.substr(0, semi);
        // The last piece has no ";" after it, so the rest becomes empty and the loop ends.
        rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        const size_t dash = piece.find('-');
        if (piece.empty() || dash == std::string_view::npos) {
            continue;
        }
        // strtol needs terminated text, which a view into the config does not give. Base 10 is
        // explicit so that "0900" reads as 900 and not as octal.
        const std::string from(piece.substr(0, dash));
        const std::string to(piece.substr(dash + 1));
        char* endFrom = nullptr;
        char* endTo = nullptr;
        const long a = std::strtol(from.c_str(), &endFrom, 10);
        const long b = std::strtol(to.c_str(), &endTo, 10);
        // An end pointer still at the start means no digits were read, as with the right side of
        // "900-", so the piece is dropped. Text after a number is ignored.
        if (endFrom == from.c_str() || endTo == to.c_str()) {
            continue;
        }
        workingHours.emplace_back(static_cast<int32_t>(a), static_cast<int32_t>(b));
    }
}

namespace {

std::mutex& factoryMutex() {
    static std::mutex m;
    return m;
}

AutoTradeFactory& factorySlot() {
    static AutoTradeFactory f;
    return f;
}

}  // namespace

// Must agree with the kinds listed at createAutoTradeByType; the codes have gaps, so 3 and 7 are
// unknown.
bool isKnownAutoTradeType(int32_t type) noexcept {
    switch (type) {
    case 1: case 2: case 4: case 5: case 6: case 35: case 36: case 37:
        return true;
    default:
        return false;
    }
}

void installAutoTradeFactory(AutoTradeFactory factory) {
    std::lock_guard<std::mutex> lock(factoryMutex());
    factorySlot() = std::move(factory);
}

// The factory is copied under the lock and called after it, so it may itself use these functions
// without deadlocking on the mutex.
ZRAutoTrade* createAutoTradeByType(int32_t type) {
    AutoTradeFactory factory;
    {
        std::lock_guard<std::mutex> lock(factoryMutex());
        factory = factorySlot();
    }
    if (factory) {
        // An installed factory has the last word: its null is returned as is, with no fall back to
        // a base object, and the known-type test is not applied.
        return factory(type);
    }
    if (!isKnownAutoTradeType(type)) {
        return nullptr;
    }
    auto* object = new ZRAutoTrade();
    object->autotradeType = type;
    return object;
}

}  // namespace tillerbay
