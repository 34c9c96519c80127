#include "shared/autotrade_model/zr_auto_trade.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

namespace tillerbay {

ZRAutoTrade::ZRAutoTrade(const ZRAutoTrade& other)
    : id(other.id),
      autotradeType(other.autotradeType),
      sequence(other.sequence),
      processType(other.processType),
      periodType(other.periodType),
      isDebug(other.isDebug),
      isEnabled(other.isEnabled),
      isCanOpen(other.isCanOpen),
      isArchived(other.isArchived),
      closeForbidAheadMinute(other.closeForbidAheadMinute),
      effectiveTime(other.effectiveTime),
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
      isProcessIntraDayTrade(other.isProcessIntraDayTrade),
      lastSignalTime(other.lastSignalTime),
      strategyCount(other.strategyCount),
      totalFinalGainLoss(other.totalFinalGainLoss),
      createdDate(other.createdDate),
      x(other.x),
      y(other.y),
      workingHours(other.workingHours) {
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

AutotradeRuleSet& ZRAutoTrade::ensureRuleSet() {
    if (!ruleSet) {
        ruleSet = std::make_unique<AutotradeRuleSet>();
    }
    return *ruleSet;
}

void ZRAutoTrade::parseWorkingHours() {
    workingHours.clear();
    std::string_view rest(workingHoursConfig);
    while (!rest.empty()) {
        const size_t semi = rest.find(';');
        const std::string_view piece = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        const size_t dash = piece.find('-');
        if (piece.empty() || dash == std::string_view::npos) {
            continue;
        }
        const std::string from(piece.substr(0, dash));
        const std::string to(piece.substr(dash + 1));
        char* endFrom = nullptr;
        char* endTo = nullptr;
        const long a = std::strtol(from.c_str(), &endFrom, 10);
        const long b = std::strtol(to.c_str(), &endTo, 10);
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

ZRAutoTrade* createAutoTradeByType(int32_t type) {
    AutoTradeFactory factory;
    {
        std::lock_guard<std::mutex> lock(factoryMutex());
        factory = factorySlot();
    }
    if (factory) {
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
