/*
 * Reads and writes the option combinations of a strategy, and logs each combine or split request
 * as a row of its own. The strategy is addressed by user, account and strategy id, and the
 * combination tables take that strategy id as text. Every function holds the data-access lock from
 * before the prepare until its statement is gone. The writers let exceptions pass to the caller,
 * while the list query reports an error and returns the rows it already has, so a short list does
 * not prove that no more rows exist.
 */
#include "db/stock_option_comb_data.h"

#include "db/cached_statement.h"
#include "db/data_access_util.h"
#include "db/db_error_report.h"
#include "db/program_database.h"
#include "shared/records/qk_trade_records.h"
#include "core/trace_print.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <string>

using dbutil::Row;
using dbutil::bindTrimmedOrNull;

namespace {


// Gives the readable text that saveCombAction stores beside the raw status character. A character
// without a case, a zero byte included, becomes "未知", so the column gets a text for any input.
const char* combStatusText(char status) {
    switch (status) {
    case '0': return "全部成交";
    case '1': return "部分成交还在队列中";
    case '2': return "部分成交不在队列中";
    case '3': return "未成交还在队列中";
    case '4': return "未成交不在队列中";
    case '5': return "撤单";
    case 'b': return "尚未触发";
    case 'c': return "已触发";
    default: return "未知";
    }
}

// Row ids of combination actions: milliseconds of the wall clock times 1,000 plus a process-wide
// counter, so ids stay unique across restarts and within one millisecond (fits 63 bits).
int64_t newCombActionId() {
    // The counter and the last id are static and atomic, so all threads of the process draw from
    // one sequence without a lock of their own.
    static std::atomic<uint32_t> counter{0};
    const int64_t ms = static_cast<int64_t>(dbutil::nowSeconds32()) * 1000;
    static std::atomic<int64_t> last{0};
    // With a clock of 1,700,000,000 seconds and a counter of 7, the candidate is
    // 1,700,000,000,000,007. The remainder keeps the counter part within 0 to 999, so it does not
    // spill into the clock part.
    int64_t candidate = ms * 1000 + (counter.fetch_add(1) % 1000);
    int64_t previous = last.load();
    while (true) {
        // If the candidate is not above the last id issued, because the counter wrapped or the
        // clock went back, the last id plus one is used. Ids therefore rise strictly within the
        // process. A failed exchange reloads previous, and the choice is made again.
        const int64_t next = candidate > previous ? candidate : previous + 1;
        if (last.compare_exchange_weak(previous, next)) return next;
    }
}

}  // namespace

// records must have room for kStrategyMaxCombs entries; count may be null. It is set to 0 before
// anything can fail, so the caller never reads an old value.
int queryFutureStrategyCombList(ProgramDatabase& pdb, const char* userId, const char* accountId,
                                const char* strategyIdText, StrategyCombRecord* records, int* count) {
    int filled = 0;
    if (count) *count = 0;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // The columns are read below by position, so the order of the table's columns matters; new
    // columns belong at the end.
    CachedStatement st(pdb, "SELECT * FROM stock_option_strategy_comb WHERE user_id = ? AND account_id = ? AND "
                            "strategy_id = ? AND status = 0 ORDER BY created_date");
    auto fail = [&](const char* message) {
        const std::string text = std::string("strategy=") + (strategyIdText ? strategyIdText : "?") + " " +
                                 (message ? message : "");
        reportDbError("queryFutureStrategyCombList", text.c_str(), (accountId && *accountId) ? accountId : "-");
    };
    if (!st) {
        fail(st.errorText());
        return filled;
    }
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "").bind(3, strategyIdText ? strategyIdText : "");
    // Stops when the caller's array is full; later rows, the newest by created_date, are then left
    // unread.
    while (filled < kStrategyMaxCombs) {
        const int rc = st.step();
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            fail(st.errorText());
            break;
        }
        Row row(st.get());
        StrategyCombRecord& r = records[filled];
        // The slot is reset first, so nothing from an earlier use of the array survives in fields
        // the row does not supply.
        r = StrategyCombRecord{};
        dbutil::copyText(r.id, row.text(0));
        dbutil::copyText(r.user_id, row.text(1));
        dbutil::copyText(r.account_id, row.text(2));
        dbutil::copyText(r.strategy_id, row.text(3));
        r.status = row.int32(4);
        dbutil::copyText(r.comb_trade_id, row.text(5));
        dbutil::copyText(r.comb_instrument_id, row.text(6));
        r.comb_volume = row.int32(7);
        r.comb_direction = row.int32(8);
        dbutil::copyText(r.comb_action_ref, row.text(9));
        // Positions 12 to 14 are read only when the table has them; otherwise the record keeps its
        // defaults. A NULL leg sequence becomes -1, which keeps it apart from a stored 0.
        if (row.columnCount() >= 15) {
            dbutil::copyText(r.comb_strategy_type, row.text(12));
            r.leg_seq_a = row.isNull(13) ? -1 : row.int32(13);
            r.leg_seq_b = row.isNull(14) ? -1 : row.int32(14);
        }
        ++filled;
        // Updated after each row, so the count is right even if a later step fails.
        if (count) *count = filled;
    }
    return filled;
}

int insertStrategyComb(ProgramDatabase& pdb, const StrategyCombRecord& r) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    const char* sql = "INSERT INTO stock_option_strategy_comb (id, user_id, account_id, strategy_id, status, "
                      "comb_trade_id, comb_instrument_id, comb_volume, comb_direction, comb_action_ref, "
                      "created_date, last_updated_date, comb_strategy_type, leg_seq_a, leg_seq_b) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    TracePrint("sql: %s\n", sql);
    auto st = CachedStatement::prepareOrThrow(pdb, sql);
    // One clock reading serves both dates, so a new row has equal creation and update times.
    const int32_t now = dbutil::nowSeconds32();
    st.bind(1, dbutil::field(r.id)).bind(2, dbutil::field(r.user_id)).bind(3, dbutil::field(r.account_id));
    st.bind(4, dbutil::field(r.strategy_id)).bind(5, r.status).bind(6, dbutil::field(r.comb_trade_id));
    st.bind(7, dbutil::field(r.comb_instrument_id)).bind(8, r.comb_volume).bind(9, r.comb_direction);
    bindTrimmedOrNull(st, 10, dbutil::field(r.comb_action_ref).c_str());
    st.bind(11, now).bind(12, now).bind(13, dbutil::field(r.comb_strategy_type));
    st.bind(14, r.leg_seq_a).bind(15, r.leg_seq_b);
    return st.execOrThrow();
}

// Changes the state, trade id, instrument, volume, direction and action reference. The combination
// type, the leg sequences and created_date keep the values of the insert.
int updateStrategyComb(ProgramDatabase& pdb, const StrategyCombRecord& r) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    const char* sql = "UPDATE stock_option_strategy_comb SET status = ?, comb_trade_id = ?, comb_instrument_id = ?, "
                      "comb_volume = ?, comb_direction = ?, comb_action_ref = ?, last_updated_date = ? "
                      "WHERE user_id = ? AND account_id = ? AND strategy_id = ? AND id = ?";
    TracePrint("sql: %s\n", sql);
    auto st = CachedStatement::prepareOrThrow(pdb, sql);
    st.bind(1, r.status).bind(2, dbutil::field(r.comb_trade_id)).bind(3, dbutil::field(r.comb_instrument_id));
    st.bind(4, r.comb_volume).bind(5, r.comb_direction);
    bindTrimmedOrNull(st, 6, dbutil::field(r.comb_action_ref).c_str());
    st.bind(7, dbutil::nowSeconds32()).bind(8, dbutil::field(r.user_id)).bind(9, dbutil::field(r.account_id));
    st.bind(10, dbutil::field(r.strategy_id)).bind(11, dbutil::field(r.id));
    return st.execOrThrow();
}

int deleteStrategyComb(ProgramDatabase& pdb, const char* userId, const char* accountId, const char* strategyIdText,
                       const char* combIdText) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    const char* sql = "DELETE FROM stock_option_strategy_comb WHERE user_id = ? AND account_id = ? AND "
                      "strategy_id = ? AND id = ?";
    TracePrint("sql: %s\n", sql);
    auto st = CachedStatement::prepareOrThrow(pdb, sql);
    // Null arguments are bound as empty texts, so they are compared as "" and not as SQL NULL,
    // which would match no row with "=".
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "");
    st.bind(3, strategyIdText ? strategyIdText : "").bind(4, combIdText ? combIdText : "");
    return st.execOrThrow();
}

// Works on the future_strategy row, not on a combination row, so its id is bound as a number.
int updateStrategyCombInfo(ProgramDatabase& pdb, const FutureStrategy& s) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    const char* sql = "UPDATE future_strategy SET comb_strategy_type = ?, comb_volume = ?, last_updated_date = ? "
                      "WHERE user_id = ? AND account_id = ? AND id = ?";
    TracePrint("sql: %s\n", sql);
    auto st = CachedStatement::prepareOrThrow(pdb, sql);
    bindTrimmedOrNull(st, 1, dbutil::field(s.comb_strategy_type).c_str());
    st.bind(2, s.comb_volume).bind(3, dbutil::nowSeconds32()).bind(4, dbutil::field(s.user_id));
    st.bind(5, dbutil::field(s.account_id)).bind(6, s.id);
    return st.execOrThrow();
}

int saveCombAction(ProgramDatabase& pdb, const QKCombAction* action, const char* userId, const char* accountId,
                   const char* strategyIdText) {
    // Checked before the lock and before the first access to the action's fields.
    if (action == nullptr) return -1;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    const char* sql = "INSERT INTO stock_option_strategy_ctp_comb_action (id, user_id, account_id, strategy_id, "
                      "investor_id, contract, exchange, combo_trade_id, direction, volume, comb_direction, status, "
                      "status_desc, trading_day, action_time, error_msg, created_date, last_updated_date) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    TracePrint("sql: %s\n", sql);
    auto st = CachedStatement::prepareOrThrow(pdb, sql);
    const int32_t now = dbutil::nowSeconds32();
    // The single character gets a terminator so that it can be bound as text.
    const char status[2] = {action->actionStatus, '\0'};
    st.bind(1, newCombActionId()).bind(2, userId ? userId : "").bind(3, accountId ? accountId : "");
    bindTrimmedOrNull(st, 4, strategyIdText);
    st.bind(5, dbutil::field(action->investorId)).bind(6, dbutil::field(action->instrument));
    st.bind(7, dbutil::field(action->exchangeId)).bind(8, dbutil::field(action->combTradeId));
    // Zero means BUY and any other value SELL; combDirection below follows the same pattern with
    // "combo" and "un_combo".
    st.bind(9, action->direction == 0 ? "BUY" : "SELL").bind(10, action->volume);
    st.bind(11, action->combDirection == 0 ? "combo" : "un_combo").bind(12, status);
    st.bind(13, combStatusText(action->actionStatus)).bind(14, dbutil::field(action->tradingDay));
    st.bind(15, dbutil::field(action->extraText)).bind(16, dbutil::toUtf8(dbutil::field(action->statusMsg)));
    st.bind(17, now).bind(18, now);
    return st.execOrThrow();
}
