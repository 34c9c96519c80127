/*
 * Resets the stored results of one account by running four fixed UPDATE statements under the
 * data-access lock, each bound to the same user and account. A failure leaves the function as an
 * exception, unlike a plain count of 0, which means that no strategy row matched.
 */
#include "db/account_strategy_results.h"

#include <mutex>

#include "db/cached_statement.h"
#include "db/program_database.h"

int clearAccountStrategyResults(ProgramDatabase& pdb, const char* userId, const char* accountId) {
    static const char* const kStrategies =
        "UPDATE future_strategy SET accumulate_quantity = 0, hold_average_cost_price = 0, "
        "hold_offset_gain_loss = 0, hold_accumulate_amount = 0, hold_accumulate_commission = 0, "
        "hold_begin_time = 0, average_cost_price = 0, offset_gain_loss = 0, trail_stop_gain_loss = 0, "
        "accumulate_amount = 0, accumulate_commission = 0, last_open_trade_price = 0, final_close_price = 0, "
        "final_gain_loss = 0, final_close_time = 0, final_close_reason = '' WHERE user_id = ? AND account_id = ?";
    // The legs hold their own copy of nearly the same columns, so they are cleared alongside the
    // strategies; otherwise the two tables would disagree.
    static const char* const kLegs =
        "UPDATE future_strategy_leg SET accumulate_quantity = 0, hold_average_cost_price = 0, "
        "hold_offset_gain_loss = 0, hold_accumulate_amount = 0, hold_accumulate_commission = 0, "
        "hold_begin_time = 0, average_cost_price = 0, offset_gain_loss = 0, accumulate_amount = 0, "
        "accumulate_commission = 0, last_open_trade_price = 0, trail_stop_gain_loss = 0, final_close_price = 0, "
        "final_gain_loss = 0, final_close_time = 0 WHERE user_id = ? AND account_id = ?";
    static const char* const kAutoTrades =
        "UPDATE future_autotrade SET total_final_gain_loss = 0 WHERE user_id = ? AND account_id = ?";
    // A spread-tier auto-trade's statistics (its rounds' profit and fees, its order and cancel counts)
    // read as none from an empty text.
    static const char* const kSpreadStatistics =
        "UPDATE future_autotrade_spread SET stats_content = '' WHERE user_id = ? AND account_id = ?";
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    int strategies = 0;
    for (const char* sql : {kStrategies, kLegs, kAutoTrades, kSpreadStatistics}) {
        auto st = CachedStatement::prepareOrThrow(pdb, sql);
        // A null id is bound as empty text, so it selects rows whose id is empty.
        st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "");
        const int changed = st.execOrThrow();
        // Comparing pointers is enough to tell the statements apart, because the list holds the
        // very pointers declared above.
        if (sql == kStrategies) strategies = changed;
    }
    return strategies;
}
