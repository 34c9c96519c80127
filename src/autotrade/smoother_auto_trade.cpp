#include "autotrade/smoother_auto_trade.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <sqlite3.h>

#include "autotrade/auto_trade_base.h"
#include "autotrade/kama_params_table.h"
#include "core/byte_fields.h"
#include "core/china_time.h"
#include "db/cached_statement.h"
#include "db/data_access_util.h"
#include "db/program_database.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"

namespace tillerbay {

ZRAutoTradeImmediateOrder_PHISMOOTH::~ZRAutoTradeImmediateOrder_PHISMOOTH() { phiCore.reset(); }

void ZRAutoTradeImmediateOrder_PHISMOOTH::onInit(CTPAccountWorker* host, ContractTradeInfo* info) {
    ZRAutoTradeImmediateOrderBase::onInit(host, info);
    openOrderThresholdTick = kThresholdAtStart;
    phiCore = makeAutoTradeSmoother();
    if (phiCore && series != nullptr) phiCore->setInput(*series);
}

void ZRAutoTradeImmediateOrder_PHISMOOTH::evaluateSignals() {
    if (series == nullptr || !newBarFlag) return;
    newBarFlag = false;
    if (phiCore && phiCore->hasInput()) phiCore->calculate(*series);
    const std::int32_t n = series->barCount();
    if (n < 3) return;
    const double nan = std::nan("");
    const double c = series->barClose(n - 2);
    const double f1 = phiCore ? phiCore->fast(n - 3) : nan, f2 = phiCore ? phiCore->fast(n - 2) : nan;
    const double s1 = phiCore ? phiCore->slow(n - 3) : nan, s2 = phiCore ? phiCore->slow(n - 2) : nan;
    x = series->barTime(n - 1);
    bool enterLong = false, exitLong = false, enterShort = false, exitShort = false;
    char line[512];
    auto logCount = [&](const char* format, int count) {
        std::snprintf(line, sizeof line, format, count);
        log(line);
    };
    if (s1 > f1 && s2 <= f2) {
        const int longs = countActiveStrategies(*this, 1), shorts = countActiveStrategies(*this, -1);
        if (longs == 0) enterLong = true;
        else logCount("多头持仓为: %d", longs);
        if (shorts > 0) exitShort = true;
        else logCount("空头持仓为: %d", shorts);
    } else if (s1 < f1 && s2 >= f2) {
        const int longs = countActiveStrategies(*this, 1), shorts = countActiveStrategies(*this, -1);
        if (shorts == 0) enterShort = true;
        else logCount("空头持仓为: %d", shorts);
        if (longs > 0) exitLong = true;
        else logCount("多头持仓为: %d", longs);
    }
    if (isDebug) {
        char close[32], fast[32];
        std::snprintf(close, sizeof close, "%s", formatPrice(c));
        std::snprintf(fast, sizeof fast, "%s", formatPrice(f2));
        std::snprintf(line, sizeof line, "x[%s] 开多[%d] 平多[%d] 开空[%d] 平空[%d]  close: %s fast: %s slow: %s ",
                      formatDateTime(x), enterLong, exitLong, enterShort, exitShort, close, fast, formatPrice(s2));
        log(line);
    }
    actOnBarSignals(enterLong, exitLong, enterShort, exitShort);
}

void ZRAutoTradeImmediateOrder_PHISMOOTH::loadParams(ProgramDatabase* database) {
    if (database == nullptr) return;
    std::lock_guard<DataAccessLock> lock(database->dataAccessLock);
    CachedStatement st(*database,
                       "SELECT open_order_threshold_tick FROM future_autotrade_phismooth WHERE user_id = ? AND "
                       "account_id = ? AND autotrade_id = ?");
    if (!st) return;
    st.bind(1, userId).bind(2, accountId).bind(3, static_cast<std::int64_t>(id));
    if (st.step() == SQLITE_ROW) openOrderThresholdTick = st.int32(0);
}

void ZRAutoTradeImmediateOrder_PHISMOOTH::saveParams(const unsigned char* record, std::size_t) {
    if (record == nullptr) return;
    openOrderThresholdTick = thresholdOfOptions(record);
    ProgramDatabase& database = programDatabase();
    std::lock_guard<DataAccessLock> lock(database.dataAccessLock);
    CachedStatement st(database,
                       "REPLACE INTO future_autotrade_phismooth (autotrade_id, user_id, account_id, contract, "
                       "contract_name, open_order_threshold_tick, last_updated_date) VALUES (?, ?, ?, ?, ?, ?, ?)");
    if (!st.okOrReport("saveSmootherParams", accountId)) return;
    st.bind(1, static_cast<std::int64_t>(id))
        .bind(2, userId)
        .bind(3, accountId)
        .bind(4, contract)
        .bind(5, dbutil::toUtf8(contractName))
        .bind(6, openOrderThresholdTick)
        .bind(7, static_cast<std::int64_t>(std::time(nullptr)));
    st.execOrReport("saveSmootherParams", accountId);
}

void ZRAutoTradeImmediateOrder_PHISMOOTH::deleteParams(ProgramDatabase* database) {
    ProgramDatabase& db = database != nullptr ? *database : programDatabase();
    std::lock_guard<DataAccessLock> lock(db.dataAccessLock);
    CachedStatement st(db,
                       "DELETE FROM future_autotrade_phismooth WHERE user_id = ? AND account_id = ? AND autotrade_id = ?");
    if (!st.okOrReport("deleteSmootherParams", accountId)) return;
    st.bind(1, userId).bind(2, accountId).bind(3, static_cast<std::int64_t>(id));
    st.execOrReport("deleteSmootherParams", accountId);
}

void ZRAutoTradeImmediateOrder_PHISMOOTH::fillKindDetail(ZRAutoTradeData& out) const {
    putNumberAt(out.kindPart, 32, openOrderThresholdTick);
}

}  // namespace tillerbay
