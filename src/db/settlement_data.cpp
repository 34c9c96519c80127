/*
 * Keeps settlement statements and daily equity figures in two SQLite tables, addressed by account
 * and trading day. Each function checks its key arguments, takes the data-access lock, then
 * prepares, binds and steps a statement inside a try block. A CppSQLite3Exception stops there: it
 * is traced, and the caller sees only what had been collected so far. The equity write and the
 * range read share one table of member pointers, whose order must agree with the column lists of
 * both SQL texts.
 */
#include "db/settlement_data.h"

#include "core/china_time.h"
#include "core/code_page.h"
#include "db/cached_statement.h"
#include "core/trace_print.h"
#include "core/trace_print_utf8.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace {

// The null test comes first, so the pointer is dereferenced only when it is set. Null and "" count
// alike as a missing key.
bool empty(const char* text) { return !text || !*text; }

// A null message becomes an empty text, since %s needs a valid string.
void traceFailure(const char* operation, const char* message) {
    TracePrintUtf8("[结算单] %s 失败: %s\n", operation, message ? message : "");
}

// The position in this table picks the SQL column: entry i is bound to parameter 3 + i on writing
// and read from column 1 + i. The last entry, day_pnl with i = 16, is therefore parameter 19 and
// column 17. A new value needs its place here, in both column lists, in the placeholders and in
// kDailyEquityValueCount.
double DailyEquityRow::* const kValues[kDailyEquityValueCount] = {
    &DailyEquityRow::begin_equity,     &DailyEquityRow::end_equity,          &DailyEquityRow::deposit_withdraw,
    &DailyEquityRow::close_profit,     &DailyEquityRow::position_profit,     &DailyEquityRow::exercise_profit,
    &DailyEquityRow::delivery_profit,  &DailyEquityRow::commission,          &DailyEquityRow::exercise_fee,
    &DailyEquityRow::delivery_fee,     &DailyEquityRow::premium_received,    &DailyEquityRow::premium_paid,
    &DailyEquityRow::margin_used,      &DailyEquityRow::client_equity,       &DailyEquityRow::market_value_equity,
    &DailyEquityRow::risk_degree,      &DailyEquityRow::day_pnl,
};

// The China-time stamp of a stored statement.
std::string fetchedAtNow() {
    LocalTimeOfDay now{};
    getLocalTimeOfDay(&now);
    return formatDateTime(static_cast<std::int32_t>(now.seconds));
}

}  // namespace

void querySettlementDays(ProgramDatabase& pdb, const char* accountId, std::set<std::string>& days) {
    days.clear();
    if (empty(accountId)) return;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    try {
        CachedStatement st =
            CachedStatement::prepareOrThrow(pdb, "SELECT trading_day FROM account_settlement_raw WHERE account_id = ?");
        st.bind(1, accountId);
        while (st.stepRowOrThrow()) {
            const char* day = st.text(0);
            // Blank days are left out; the set sorts the rest and drops repeats.
            if (*day) days.insert(day);
        }
    } catch (const CppSQLite3Exception& error) {
        traceFailure("querySettlementDays", error.errorMessage());
    }
}

void upsertSettlementRaw(ProgramDatabase& pdb, const char* accountId, const char* tradingDay, const char* content) {
    if (empty(accountId) || empty(tradingDay)) return;
    // The stamp is made before the lock is taken, which keeps the locked stretch short.
    const std::string fetchedAt = fetchedAtNow();
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    try {
        CachedStatement st = CachedStatement::prepareOrThrow(
            pdb,
            "INSERT OR REPLACE INTO account_settlement_raw (account_id, trading_day, settlement_id, content, "
            "fetched_at) VALUES (?, ?, 0, ?, ?)");
        // Null content is stored as an empty text. querySettlementRaw then returns an empty string
        // for it, just as for a day without a row.
        st.bind(1, accountId).bind(2, tradingDay).bind(3, content ? content : "").bind(4, fetchedAt);
        st.execOrThrow();
    } catch (const CppSQLite3Exception& error) {
        traceFailure("upsertSettlementRaw", error.errorMessage());
    }
}

std::string querySettlementRaw(ProgramDatabase& pdb, const char* accountId, const char* tradingDay) {
    if (empty(accountId) || empty(tradingDay)) return {};
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    try {
        CachedStatement st = CachedStatement::prepareOrThrow(
            pdb, "SELECT content FROM account_settlement_raw WHERE account_id = ? AND trading_day = ?");
        st.bind(1, accountId).bind(2, tradingDay);
        // The text is copied into the returned string before the statement and the lock are
        // released, so the result does not depend on the statement's buffer.
        if (st.stepRowOrThrow()) return st.text(0);
    } catch (const CppSQLite3Exception& error) {
        traceFailure("querySettlementRaw", error.errorMessage());
    }
    return {};
}

void upsertDailyEquity(ProgramDatabase& pdb, const char* accountId, const DailyEquityRow& row) {
    if (empty(accountId) || !row.trading_day[0]) return;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    try {
        CachedStatement st = CachedStatement::prepareOrThrow(
            pdb,
            "INSERT OR REPLACE INTO account_daily_equity (account_id, trading_day, begin_equity, end_equity, "
            "deposit_withdraw, close_profit, position_profit, exercise_profit, delivery_profit, commission, "
            "exercise_fee, delivery_fee, premium_received, premium_paid, margin_used, client_equity, "
            "market_value_equity, risk_degree, day_pnl) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // At most eight characters of the day are bound, the length of YYYYMMDD.
        st.bind(1, accountId).bind(2, std::string_view(row.trading_day, strnlen(row.trading_day, 8)));
        for (int i = 0; i < kDailyEquityValueCount; ++i) st.bind(3 + i, row.*kValues[i]);
        st.execOrThrow();
    } catch (const CppSQLite3Exception& error) {
        traceFailure("upsertDailyEquity", error.errorMessage());
    }
}

void queryDailyEquityRange(ProgramDatabase& pdb, const char* accountId, const char* firstDay, const char* lastDay,
                           std::vector<DailyEquityRow>& rows) {
    rows.clear();
    if (empty(accountId)) return;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    try {
        CachedStatement st = CachedStatement::prepareOrThrow(
            pdb,
            "SELECT trading_day, begin_equity, end_equity, deposit_withdraw, close_profit, position_profit, "
            "exercise_profit, delivery_profit, commission, exercise_fee, delivery_fee, premium_received, "
            "premium_paid, margin_used, client_equity, market_value_equity, risk_degree, day_pnl "
            "FROM account_daily_equity WHERE account_id = ? AND trading_day >= ? AND trading_day <= ? "
            "ORDER BY trading_day ASC");
        // Days are digits of equal length, so text order is date order. An empty bound becomes the
        // lowest or highest eight-digit text: with firstDay empty and lastDay "20240131", every
        // day up to that one matches.
        st.bind(1, accountId).bind(2, empty(firstDay) ? "00000000" : firstDay).bind(3, empty(lastDay) ? "99999999" : lastDay);
        while (st.stepRowOrThrow()) {
            DailyEquityRow row;
            // Copies at most eight characters; the ninth byte stays zero from the initialiser and
            // ends the text.
            std::strncpy(row.trading_day, st.text(0), sizeof row.trading_day - 1);
            for (int i = 0; i < kDailyEquityValueCount; ++i) row.*kValues[i] = st.real(1 + i);
            row.filled = 1;
            rows.push_back(row);
        }
    } catch (const CppSQLite3Exception& error) {
        traceFailure("queryDailyEquityRange", error.errorMessage());
    }
}
