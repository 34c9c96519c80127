// The basic options of an auto-trade as the front end sends them (1,560 bytes, little-endian):
// process type 4, period type 8, debug 12, id 16, effective time 24, series begin and end dates 32
// and 40, initial long and short positions 48 and 52, tick-list length 56, the nine order integers
// 60 to 92, the add-to-position settings 96 to 108, intraday trading 112, contract 120, group 153,
// signal action 186, working hours 219, memo 475 and the profit-stop configuration 987.

#include "shared/autotrade_model/zr_auto_trade.h"

#include <cstdio>
#include <string>

#include "core/byte_fields.h"
#include "core/trace_print.h"
#include "core/trace_print_utf8.h"

namespace tillerbay {

std::string ZRAutoTrade::applyBasicOptions(const unsigned char* r) {
    std::string refused;
    auto refuse = [this, &refused](const char* name, int32_t wanted, int32_t kept) {
        char line[160];
        std::snprintf(line, sizeof line, "[R7] autotrade %lld %s 非法值 %d 已拒绝(保留 %d)", static_cast<long long>(id),
                      name, wanted, kept);
        TracePrint("%s\n", line);
        if (!refused.empty()) refused += "; ";
        refused += line;
    };
    processType = numberAt<int32_t>(r, 4);
    isDebug = numberAt<int32_t>(r, 12) != 0;
    if (seriesBuildPending) {
        TracePrintUtf8("[A4c] autotrade %lld 数据序列构建在途, 本次保存已忽略计算类参数(周期/序列起止/Tick队列)\n",
                   static_cast<long long>(id));
    } else {
        periodType = numberAt<int32_t>(r, 8);
        dataSerialBeginDate = numberAt<int32_t>(r, 32);
        dataSerialEndDate = numberAt<int32_t>(r, 40);
        tickListLength = numberAt<int32_t>(r, 56);
    }
    effectiveTime = numberAt<int32_t>(r, 24);
    auto positive = [&refuse](const char* name, int32_t wanted, int32_t& field) {
        if (wanted > 0) field = wanted;
        else refuse(name, wanted, field);
    };
    positive("longInitPosition", numberAt<int32_t>(r, 48), longInitPosition);
    positive("shortInitPosition", numberAt<int32_t>(r, 52), shortInitPosition);
    openOrderAddTick = numberAt<int32_t>(r, 60);
    openOrderTimeOutTick = numberAt<int32_t>(r, 64);
    openOrderBidAskVolumeThreshold = numberAt<int32_t>(r, 68);
    openOrderPriceJumpTickThreshold = numberAt<int32_t>(r, 72);
    closePositionTimeOutSecond = numberAt<int32_t>(r, 76);
    initStopTick = numberAt<int32_t>(r, 80);
    trailStopType = numberAt<int32_t>(r, 84);
    trailStopTick = numberAt<int32_t>(r, 88);
    profitStopTick = numberAt<int32_t>(r, 92);
    isIncreasePosition = numberAt<int32_t>(r, 96);
    const int32_t volume = numberAt<int32_t>(r, 100);
    if (volume >= 0)
        increaseVolume = volume;
    else
        refuse("increaseVolume", volume, increaseVolume);
    increaseGainLossTick = numberAt<int32_t>(r, 104);
    increaseSilenceSecond = numberAt<int32_t>(r, 108);
    isProcessIntraDayTrade = numberAt<int32_t>(r, 112) != 0;
    copyTextCut(autotradeGroup, textAt(r, 153, 33));
    const std::string signal = textAt(r, 186, 33);
    copyTextCut(signalAction, signal.empty() ? std::string("M") : signal);
    workingHoursConfig = textAt(r, 219, 256);
    parseWorkingHours();
    copyTextCut(memo, textAt(r, 475, 512));
    profitStopConfig = textAt(r, 987, 512);
    return refused;
}

void ZRAutoTrade::loadParams(ProgramDatabase*) {}

void ZRAutoTrade::saveParams(const unsigned char*, std::size_t) {}

}  // namespace tillerbay
