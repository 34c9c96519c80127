/*
 * Compares bar closes with two adaptive averages once per new bar and passes the resulting signals
 * to actOnBarSignals. The settings fields come from loadParams or saveParams; onInit builds
 * kamaCore from them, so stored settings must be loaded before it. evaluateSignals then brings the
 * averages up to date before it reads them.
 */
#include "autotrade/channel_auto_trade.h"

#include <cmath>
#include <cstdio>

#include "autotrade/auto_trade_base.h"
#include "autotrade/kama_params_table.h"
#include "core/china_time.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"

namespace tillerbay {

ZRAutoTradeImmediateOrder_KAMA::~ZRAutoTradeImmediateOrder_KAMA() { kamaCore.reset(); }

void ZRAutoTradeImmediateOrder_KAMA::onInit(CTPAccountWorker* host, ContractTradeInfo* info) {
    ZRAutoTradeImmediateOrderBase::onInit(host, info);
    kamaCore = makeAutoTradeAdaptiveAverages(kamaN1, kamaPower1, kamaN2, kamaPower2);
    if (kamaCore && series != nullptr) kamaCore->calculateFull(*series);
}

void ZRAutoTradeImmediateOrder_KAMA::evaluateSignals() {
    // Without a series the flag stays set, so the bar is still evaluated once there is one.
    if (series == nullptr || !newBarFlag) return;
    newBarFlag = false;
    if (kamaCore) kamaCore->calculateIncremental(*series, false);
    const std::int32_t n = series->barCount();
    if (n < 3) return;
    // The newest bar, n - 1, is left out: with 10 bars c1 is the close of bar 7 and c2 that of bar
    // 8. Both are compared with the lines at bar 8.
    const double c1 = series->barClose(n - 3), c2 = series->barClose(n - 2);
    const double a1 = kamaCore ? kamaCore->first(n - 2) : std::nan("");
    const double a2 = kamaCore ? kamaCore->second(n - 2) : std::nan("");
    // With either average missing the lines are NaN, comparisons with them are false and no signal
    // arises.
    const bool lines = !std::isnan(a1) && !std::isnan(a2);
    const double upper = lines ? std::fmax(a1, a2) : std::nan("");
    const double lower = lines ? std::fmin(a1, a2) : std::nan("");
    bool enterLong = false, exitLong = false, enterShort = false, exitShort = false;
    if (kamaSignalType == 0) {
        // With upper at 100, closes of 99 and then 100 enter long. The strategy counts keep entry
        // and exit of one side from firing together.
        enterLong = c1 < upper && c2 >= upper && countActiveStrategies(*this, 1) == 0;
        exitLong = c2 <= upper && countActiveStrategies(*this, 1) > 0;
        enterShort = c1 > lower && c2 <= lower && countActiveStrategies(*this, -1) == 0;
        exitShort = c2 >= lower && countActiveStrategies(*this, -1) > 0;
    }
    if (isDebug) {
        char close1[32], close2[32], line[512];
        // formatPrice reuses one buffer, so the first text is copied before the second call.
        std::snprintf(close1, sizeof close1, "%s", formatPrice(c1));
        std::snprintf(close2, sizeof close2, "%s", formatPrice(c2));
        std::snprintf(line, sizeof line, "x[%s] 开多[%d] 平多[%d] 开空[%d] 平空[%d]  close1: %s close2: %s upper: %.2f lower: %.2f ",
                      formatDateTime(series->barTime(n - 2)), enterLong, exitLong, enterShort, exitShort, close1,
                      close2, upper, lower);
        log(line);
    }
    actOnBarSignals(enterLong, exitLong, enterShort, exitShort);
}

void ZRAutoTradeImmediateOrder_KAMA::loadParams(ProgramDatabase* database) {
    KamaParamsRow row;
    if (!loadKamaParams(database, *this, row)) return;
    kamaSignalType = row.signalType;
    kamaN1 = row.n1;
    kamaN2 = row.n2;
    kamaPower1 = row.power1;
    kamaPower2 = row.power2;
}

void ZRAutoTradeImmediateOrder_KAMA::saveParams(const unsigned char* record, std::size_t) {
    // Without a record the settings and the stored row stay as they are.
    if (record == nullptr) return;
    const KamaParamsRow row = kamaParamsOfOptions(record);
    kamaSignalType = row.signalType;
    kamaN1 = row.n1;
    kamaN2 = row.n2;
    kamaPower1 = row.power1;
    kamaPower2 = row.power2;
    saveKamaParams(*this, row);
}

void ZRAutoTradeImmediateOrder_KAMA::deleteParams(ProgramDatabase* database) { deleteKamaParams(database, *this); }

void ZRAutoTradeImmediateOrder_KAMA::fillKindDetail(ZRAutoTradeData& out) const {
    putKamaDetail(out, KamaParamsRow{kamaSignalType, kamaN1, kamaN2, kamaPower1, kamaPower2});
}

}  // namespace tillerbay
