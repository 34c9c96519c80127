/*
 * Turns rows of the leg-order and batch-order tables into records by column position. Two loaders
 * select whole rows and pass each one to a row reader; the third names its columns and fills a
 * smaller record itself. Each loader holds the data-access lock from preparing its statement to
 * the last step. The claim loader reports a failed prepare or step as an empty list, while the
 * other two let the exception reach the caller.
 */
#include "db/order_history_rows.h"

#include "db/cached_statement.h"
#include "db/data_access_util.h"
#include "db/program_database.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <mutex>

using dbutil::Row;

// The indexes follow the table's own column order, because loadTradedLegOrders runs SELECT *. A
// column added in the middle of the table would shift every later field. The statement must
// already stand on a row; this reader does not step it.
std::unique_ptr<StrategyLegOrderRow> readLegOrderRow(sqlite3_stmt* stmt) {
    Row row(stmt);
    auto r = std::make_unique<StrategyLegOrderRow>();
    r->id = row.int64(0);
    r->user_id = row.text(1);
    r->account_id = row.text(2);
    r->strategy_id = row.int64(3);
    r->leg_id = row.int64(4);
    r->batch_id = row.int64(5);
    r->autotrade_id = row.int64(6);
    r->trigerline_id = row.int64(7);
    r->underlying = row.text(8);
    r->underlying_name = dbutil::fromUtf8(row.text(9));
    r->contract = row.text(10);
    r->contract_name = dbutil::fromUtf8(row.text(11));
    r->is_real_trade = row.int32(12);
    r->type = row.int32(13);
    r->status = row.int32(14);
    r->direction = row.int32(15);
    r->action = row.int32(16);
    r->price = row.real(17);
    r->time_condition = row.timeThroughReal(18);
    r->origin_volume = row.timeThroughReal(19);
    r->trade_volume = row.timeThroughReal(20);
    r->trade_price = row.real(21);
    r->memo = row.text(22);
    r->accumulate_quantity = row.int32(23);
    r->accumulate_amount = row.real(24);
    r->accumulate_commission = row.real(25);
    r->last_open_trade_price = row.real(26);
    r->retry_count = row.int32(27);
    // The date is read as a double and any fraction is cut off. A double holds whole numbers
    // exactly up to 2^53, so epoch seconds lose nothing.
    r->created_date = static_cast<int64_t>(row.real(28));
    return r;
}

// The column order differs from the leg-order table: the batch id is column 7 here but 5 there,
// and trigerline_id comes before autotrade_id. Indexes cannot be carried over from
// readLegOrderRow.
void readBatchOrderRow(sqlite3_stmt* stmt, StrategyBatchOrderRow& out) {
    Row row(stmt);
    // Clears the padding and the reserved field too, which no later line sets, so the record
    // carries no leftover memory when it is sent as raw bytes.
    std::memset(&out, 0, sizeof out);
    // The id is read as a 64-bit integer but carried as text. Its longest decimal form has 20
    // characters, which fits the 33-byte field with its terminator.
    dbutil::copyText(out.id, std::to_string(row.int64(0)).c_str());
    dbutil::copyText(out.user_id, row.text(1));
    dbutil::copyText(out.account_id, row.text(2));
    out.strategy_id = row.int64(3);
    out.leg_id = row.int64(4);
    out.trigerline_id = row.int64(5);
    out.autotrade_id = row.int64(6);
    out.batch_id = row.int64(7);
    dbutil::copyText(out.underlying, row.text(8));
    dbutil::copyGbk(out.underlying_name, dbutil::fromUtf8(row.text(9)).c_str());
    dbutil::copyText(out.contract, row.text(10));
    dbutil::copyGbk(out.contract_name, dbutil::fromUtf8(row.text(11)).c_str());
    out.is_real_trade = row.int32(12);
    out.type = row.int32(13);
    out.status = row.int32(14);
    out.direction = row.int32(15);
    dbutil::copyText(out.comb_offset_flag, row.text(16));
    out.time_condition = row.int32(17);
    out.origin_volume = row.int32(18);
    out.trade_volume = row.int32(19);
    out.origin_price = row.real(20);
    out.trade_price = row.real(21);
    out.amount = row.real(22);
    dbutil::copyUtf8(out.memo, row.text(23));
    out.accumulate_quantity = row.int32(24);
    out.accumulate_amount = row.real(25);
    out.accumulate_commission = row.real(26);
    out.last_open_trade_price = row.real(27);
    dbutil::copyText(out.order_ref, row.text(28));
    dbutil::copyText(out.order_sys_id, row.text(29));
    // column 30, order_sys_id2, is not part of the record
    dbutil::copyText(out.order_status, row.text(31));
    out.error_id = row.int32(32);
    dbutil::copyText(out.error_msg, row.text(33));
    out.created_date = static_cast<int64_t>(row.real(34));
}

std::vector<std::unique_ptr<StrategyLegOrderRow>> loadTradedLegOrders(ProgramDatabase& pdb, const char* userId,
                                                                       const char* accountId, int64_t strategyId) {
    std::vector<std::unique_ptr<StrategyLegOrderRow>> rows;
    // Declared before the statement and therefore destroyed after it, so the statement's
    // destructor still runs under the lock. The other loaders keep the same order.
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(pdb, "SELECT * FROM future_strategy_leg_order WHERE user_id = ? AND "
                                                   "account_id = ? AND strategy_id = ? AND trade_volume > 0 "
                                                   "ORDER BY created_date");
    // A null user or account id is bound as empty text, so it matches rows whose column is empty
    // instead of passing a null pointer on.
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "").bind(3, strategyId);
    while (st.stepRowOrThrow()) rows.push_back(readLegOrderRow(st.get()));
    return rows;
}

// Steps the statement by hand so that the normal end can be told from an error. An order of 5 with
// 3 traded is returned, one with 5 traded is not. Sorting by id after the date gives orders
// created in the same second a fixed sequence.
std::vector<OpenLegOrderRow> loadOpenLegOrdersForClaim(ProgramDatabase& pdb, const char* userId,
                                                       const char* accountId, int64_t since) {
    std::vector<OpenLegOrderRow> rows;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb, "SELECT id, strategy_id, leg_id, batch_id, contract, direction, action, origin_volume, "
                            "trade_volume, order_ref, order_sys_id FROM future_strategy_leg_order WHERE user_id = ? "
                            "AND account_id = ? AND order_ref IS NOT NULL AND order_ref <> '' AND "
                            "trade_volume < origin_volume AND created_date >= ? ORDER BY created_date, id");
    // This constructor leaves the statement false when preparing fails, unlike prepareOrThrow in
    // the other loaders.
    if (!st) return rows;
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "").bind(3, since);
    int step = SQLITE_ROW;
    while ((step = st.step()) == SQLITE_ROW) {
        // These indexes follow the SELECT list above, not the table layout, so the list and the
        // reads below must change together.
        Row row(st.get());
        OpenLegOrderRow r;
        r.id = row.int64(0);
        r.strategy_id = row.int64(1);
        r.leg_id = row.int64(2);
        r.batch_id = row.int64(3);
        dbutil::copyText(r.contract, row.text(4));
        r.direction = row.int32(5);
        r.action = row.int32(6);
        r.origin_volume = row.int32(7);
        r.trade_volume = row.int32(8);
        dbutil::copyText(r.order_ref, row.text(9));
        dbutil::copyText(r.order_sys_id, row.text(10));
        rows.push_back(r);
    }
    // Any result other than SQLITE_DONE means the reading broke off. The rows gathered so far are
    // dropped, so the caller gets the complete list or an empty one, never a part of it.
    if (step != SQLITE_DONE) rows.clear();
    return rows;
}

// The amount condition also leaves out rows whose amount is NULL, since in SQL a comparison with
// NULL is not true.
std::vector<StrategyBatchOrderRow> loadBatchOrderRows(ProgramDatabase& pdb, const char* userId,
                                                      const char* accountId, int64_t strategyId) {
    std::vector<StrategyBatchOrderRow> rows;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(pdb, "SELECT * FROM future_strategy_batch_order WHERE user_id = ? AND "
                                                   "account_id = ? AND strategy_id = ? AND amount <> 0 "
                                                   "ORDER BY created_date");
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "").bind(3, strategyId);
    while (st.stepRowOrThrow()) {
        // The row is filled in place, which avoids copying a 1,288-byte record. The reference from
        // back() is used only for this call, because the next emplace_back may move the elements.
        rows.emplace_back();
        readBatchOrderRow(st.get(), rows.back());
    }
    return rows;
}
