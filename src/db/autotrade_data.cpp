/*
 * Maps rows of the future_autotrade table to auto-trade objects and back, and reads or deletes the
 * strategies that belong to them. The loaders run a query, hand each row to readAutotradeRow,
 * which builds the object from the row's type, and skip rows for which it gives null. Apart from
 * readAutotradeRow and updateAutoTradeResultBody, which rely on their caller for it, the functions
 * on the database take its data-access lock for their whole run. Failures surface in two ways: the
 * loaders and most writers throw, while updateAutoTradeResult and addAutotrade report the error
 * and return -1. Text that may hold Chinese is stored as UTF-8 and converted to or from GBK at
 * this boundary.
 */
#include "db/autotrade_data.h"

#include "db/cached_statement.h"
#include "db/data_access_util.h"
#include "db/db_error_report.h"
#include "db/program_database.h"
#include "core/trace_print.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <string>

using dbutil::Row;
using tillerbay::ZRAutoTrade;

namespace {

// Account id of the simulated account; loadAutotrades compares against it to choose the query that
// filters by the row's own user.
constexpr const char* kPaperAccount = "PAPERCTP";

// Column access by name; a missing column raises the wrapper's "Invalid field name requested".
class NamedRow {
public:
    // Wraps the statement without stepping it, so the values read are those of the row the
    // statement stands on at the time of the call.
    explicit NamedRow(sqlite3_stmt* stmt) : row_(stmt) {}
    // Throwing here makes a table that lacks an expected column fail the whole load, rather than
    // fill the field with a default that a later save would write back.
    int index(const char* name) const {
        const int i = row_.columnIndex(name);
        if (i < 0) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
        return i;
    }
    const char* text(const char* name) const { return row_.text(index(name)); }
    int32_t int32(const char* name) const { return row_.int32(index(name)); }
    int64_t int64(const char* name) const { return row_.int64(index(name)); }
    double real(const char* name) const { return row_.real(index(name)); }
    // Reads the column as a double and then drops the fraction, so a number stored as 1700000000.0
    // or 1700000000.7 gives 1700000000. The stored value has to fit in 32 bits, since the cast has
    // no defined result beyond that.
    int32_t number32(const char* name) const { return static_cast<int32_t>(row_.real(index(name))); }

private:
    Row row_;
};

// Stores a null or empty memo as SQL NULL and converts other text to UTF-8 first. Only
// updateAutotradeSettings goes through this; updateAutoTradeResultBody binds the memo text without
// the test.
void bindMemoOrNull(CachedStatement& st, int position, const char* gbk) {
    if (gbk == nullptr || *gbk == '\0') st.bindNull(position); else st.bind(position, dbutil::toUtf8(gbk));
}

}  // namespace

// The statement must already stand on a row, and must come from a query that selects every column
// named below, which is why the callers use SELECT *. Null means that no object could be created
// for the row's type; a missing column throws instead.
AutoTradePtr readAutotradeRow(sqlite3_stmt* stmt) {
    NamedRow row(stmt);
    const int32_t type = row.int32("autotrade_type");
    // The type is read before anything else because it decides which object is created; the
    // remaining columns are then copied into that object.
    AutoTradePtr a(tillerbay::createAutoTradeByType(type));
    if (!a) return nullptr;
    a->id = row.int64("id");
    a->autotradeType = type;
    dbutil::copyText(a->userId, row.text("user_id"));
    dbutil::copyText(a->accountId, row.text("account_id"));
    a->sequence = row.int32("sequence");
    dbutil::copyText(a->contract, row.text("contract"));
    dbutil::copyGbk(a->contractName, dbutil::fromUtf8(row.text("contract_name")).c_str());
    a->processType = row.int32("process_type");
    a->periodType = row.int32("period_type");
    // Only the value 1 counts as set. updateAutotradeDebugFlag stores its flag as given, so a
    // stored 2 would read back as false here.
    a->isDebug = row.int32("is_debug") == 1;
    dbutil::copyText(a->autotradeGroup, row.text("autotrade_group"));
    a->x = row.number32("x");
    a->y = row.real("y");
    a->effectiveTime = row.number32("effective_time");
    a->workingHoursConfig = dbutil::fromUtf8(row.text("working_hm_range_config"));
    // Works on the configuration text assigned just before, so it has to stay after that
    // assignment.
    a->parseWorkingHours();
    dbutil::copyGbk(a->memo, dbutil::fromUtf8(row.text("memo")).c_str());
    dbutil::copyText(a->defaultStrategySetting, row.text("default_strategy_setting"));
    std::string error;
    // A setting that does not parse is reported but does not reject the row: the auto-trade is
    // still returned, with its original setting text kept. The id and account used in the report
    // were filled in above, so this step cannot move ahead of them.
    if (!parseAutotradeRuleSet(a->defaultStrategySetting, a->ensureRuleSet(), &error)) {
        const std::string text = "autotrade=" + std::to_string(a->id) + " default_strategy_setting: " + error;
        reportDbError("readAutotradeRow", text.c_str(), a->accountId);
    }
    a->dataSerialBeginDate = row.number32("dataserial_begin_date");
    a->dataSerialEndDate = row.number32("dataserial_end_date");
    a->longInitPosition = row.int32("long_init_position");
    a->shortInitPosition = row.int32("short_init_position");
    a->tickListLength = row.int32("tick_list_length");
    a->openOrderAddTick = row.int32("open_order_add_tick");
    a->openOrderTimeOutTick = row.int32("open_order_time_out_tick");
    a->openOrderBidAskVolumeThreshold = row.int32("open_order_bid_ask_volume_threshold");
    // The column name has to be spelled exactly as the table and updateAutotradeSettings spell it,
    // as do those of the silence and signal columns below; a name that is not found makes the
    // whole load throw.
    a->openOrderPriceJumpTickThreshold = row.int32("open_order_price_jump_tick_pthreshold");
    a->closePositionTimeOutSecond = row.int32("close_position_time_out_second");
    a->initStopTick = row.int32("init_stop_tick");
    a->trailStopType = row.int32("trail_stop_type");
    a->trailStopTick = row.int32("trail_stop_tick");
    a->profitStopTick = row.int32("profit_stop_tick");
    a->profitStopConfig = dbutil::fromUtf8(row.text("profit_stop_config"));
    a->isIncreasePosition = row.int32("is_increase_position");
    a->increaseVolume = row.int32("increase_volume");
    a->increaseGainLossTick = row.int32("increase_gain_loss_tick");
    a->increaseSilenceSecond = row.int32("increase_silense_second");
    dbutil::copyText(a->signalAction, row.text("singal_action"));
    a->isProcessIntraDayTrade = row.int32("is_process_intra_day_trade") == 1;
    a->lastSignalTime = row.number32("last_signal_time");
    a->strategyCount = row.int32("strategy_count");
    a->totalFinalGainLoss = row.real("total_final_gain_loss");
    a->createdDate = row.number32("created_date");
    a->isEnabled = row.int32("is_enabled");
    a->isCanOpen = row.int32("is_can_open");
    a->isArchived = row.int32("is_archived");
    a->closeForbidAheadMinute = row.int32("close_forbid_ahead_minute");
    return a;
}

// Appends to `out` without clearing it, highest id first. If a step throws midway, the rows read
// so far stay in `out`. The status values are those updateAutotradeStatus derives: 0 for disabled,
// 1 for enabled, 2 for archived.
void loadAutotradesByStatus(ProgramDatabase& pdb, const char* userId, const char* accountId, int32_t status,
                            std::vector<AutoTradePtr>& out) {
    // Declared before the statement so that it is released last: the statement's destructor still
    // runs under the lock. The other functions here keep the same order.
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(pdb, "SELECT * FROM future_autotrade WHERE user_id = ? AND "
                                                   "account_id = ? AND status = ? ORDER BY id DESC");
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "").bind(3, status);
    while (st.stepRowOrThrow()) {
        if (AutoTradePtr a = readAutotradeRow(st.get())) out.push_back(std::move(a));
    }
}

// Groups the unarchived auto-trades of one account by contract. The two queries check ownership
// differently: the paper one compares the row's own user_id, while the other asks whether the
// account belongs to the user and so also returns rows that carry a different user_id. Within one
// contract the order of the rows is not specified.
std::map<std::string, std::vector<AutoTradePtr>> loadAutotrades(ProgramDatabase& pdb, const char* userId,
                                                                const char* accountId, AutoTradeOwnership ownership) {
    std::map<std::string, std::vector<AutoTradePtr>> byContract;
    const bool paper = ownership == AutoTradeOwnership::UserRows ||
                       (accountId != nullptr && std::strcmp(accountId, kPaperAccount) == 0);
    // A simulated account belongs to no row of user_trade_account: its rows are the user's own.
    const char* sql = paper ? "SELECT * FROM future_autotrade WHERE account_id = ? AND is_archived = 0 AND "
                              "user_id = ? ORDER BY contract"
                            : "SELECT * FROM future_autotrade WHERE account_id = ? AND is_archived = 0 AND "
                              "EXISTS (SELECT 1 FROM user_trade_account WHERE user_trade_account.id = ? AND "
                              "user_trade_account.user_id = ?) ORDER BY contract";
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // Prints the statement with its placeholders, not the bound values.
    TracePrint("sql: %s\n", sql);
    auto st = CachedStatement::prepareOrThrow(pdb, sql);
    st.bind(1, accountId ? accountId : "");
    // The paper query has two placeholders and the other has three, because there the account id
    // appears twice; the bindings must follow whichever text was chosen above.
    if (paper) st.bind(2, userId ? userId : "");
    else st.bind(2, accountId ? accountId : "").bind(3, userId ? userId : "");
    while (st.stepRowOrThrow()) {
        AutoTradePtr a = readAutotradeRow(st.get());
        if (!a) continue;
        // The length is capped at 32, so a contract that fills its field without a terminator is
        // not read past that point. The key is copied out before the object is moved into the map.
        std::string contract(a->contract, ::strnlen(a->contract, 32));
        byContract[contract].push_back(std::move(a));
    }
    return byContract;
}

// Null has two meanings: no row matches all of user, account and id, or the row's type could not
// be created. An id that exists under another account therefore counts as not found.
AutoTradePtr loadAutotrade(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t id) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "SELECT * FROM future_autotrade WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "").bind(3, id);
    if (!st.stepRowOrThrow()) return nullptr;
    return readAutotradeRow(st.get());
}

// Takes no lock itself, so the caller must hold the data-access lock, as updateAutoTradeResult
// does. Writes only the values that change while an auto-trade runs, leaving settings and status
// alone. Failure is reported and returned as -1, not thrown; 0 means the statement ran, even if no
// row matched.
int updateAutoTradeResultBody(ProgramDatabase& pdb, const ZRAutoTrade& a) {
    CachedStatement st(pdb, "UPDATE future_autotrade SET effective_time = ?, memo = ?, is_process_intra_day_trade = ?, "
                            "last_signal_time = ?, strategy_count = ?, total_final_gain_loss = ?, "
                            "last_updated_date = ? WHERE user_id = ? AND account_id = ? AND id = ?");
    if (!st.okOrReport("updateAutoTradeResult")) return -1;
    st.bind(1, a.effectiveTime).bind(2, dbutil::toUtf8(dbutil::field(a.memo)));
    st.bind(3, a.isProcessIntraDayTrade ? 1 : 0).bind(4, a.lastSignalTime).bind(5, a.strategyCount);
    // Among the updates in this group of functions, this is the one that also moves
    // last_updated_date.
    st.bind(6, a.totalFinalGainLoss).bind(7, dbutil::nowSeconds32()).bind(8, dbutil::field(a.userId));
    st.bind(9, dbutil::field(a.accountId)).bind(10, a.id);
    if (!st.execOrReport("updateAutoTradeResult")) return -1;
    return 0;
}

int updateAutoTradeResult(ProgramDatabase& pdb, const ZRAutoTrade& a) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    return updateAutoTradeResultBody(pdb, a);
}

// Keeps the status column in step with the flags, archived taking precedence over enabled. For
// example, enabled = 1 with archived = 1 stores status 2 while is_enabled stays 1 as passed.
// can_open does not influence the status.
int updateAutotradeStatus(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t id,
                          int32_t enabled, int32_t canOpen, int32_t archived) {
    const int32_t status = archived != 0 ? 2 : (enabled != 0 ? 1 : 0);
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "UPDATE future_autotrade SET status = ?, is_enabled = ?, is_can_open = ?, is_archived = ? "
             "WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, status).bind(2, enabled).bind(3, canOpen).bind(4, archived);
    st.bind(5, userId ? userId : "").bind(6, accountId ? accountId : "").bind(7, id);
    return st.execOrThrow();
}

// The reverse of updateAutotradeStatus: the flags are derived from the status. Status 1 gives
// enabled 1, can-open 1, archived 0; status 2 gives 0, 0, 1; status 0 gives 0, 0, 0. Opening is
// thus tied to being enabled here, whereas updateAutotradeStatus lets the caller set the two
// apart.
int setAutotradeStatus(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t id, int32_t status) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "UPDATE future_autotrade SET status = ?, is_enabled = ?, is_can_open = ?, is_archived = ? "
             "WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, status).bind(2, status == 1 ? 1 : 0).bind(3, status == 1 ? 1 : 0).bind(4, status == 2 ? 1 : 0);
    st.bind(5, userId ? userId : "").bind(6, accountId ? accountId : "").bind(7, id);
    return st.execOrThrow();
}

// Stores the flag unchanged; readAutotradeRow treats only 1 as debug.
int updateAutotradeDebugFlag(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t id,
                             int32_t flag) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "UPDATE future_autotrade SET is_debug = ? WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, flag).bind(2, userId ? userId : "").bind(3, accountId ? accountId : "").bind(4, id);
    return st.execOrThrow();
}

// Saves the editable settings of one auto-trade. The status flags, the contract, the running
// results and default_strategy_setting are left out, as other functions write them.
int updateAutotradeSettings(ProgramDatabase& pdb, const ZRAutoTrade& a) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "UPDATE future_autotrade SET process_type = ?, period_type = ?, is_real_trade = 1, is_debug = ?, "
             "autotrade_group = ?, effective_time = ?, working_hm_range_config = ?, memo = ?, "
             "dataserial_begin_date = ?, dataserial_end_date = ?, long_init_position = ?, short_init_position = ?, "
             "tick_list_length = ?, renko_step_tick = 0, open_order_add_tick = ?, open_order_time_out_tick = ?, "
             "open_order_bid_ask_volume_threshold = ?, open_order_price_jump_tick_pthreshold = ?, "
             "close_position_time_out_second = ?, init_stop_tick = ?, trail_stop_type = ?, trail_stop_tick = ?, "
             "profit_stop_tick = ?, profit_stop_config = ?, is_increase_position = ?, increase_volume = ?, "
             "increase_gain_loss_tick = ?, increase_silense_second = ?, singal_action = ?, "
             "is_process_intra_day_trade = ? WHERE user_id = ? AND account_id = ? AND id = ?");
    // The positions follow the question marks in the text above. is_real_trade and renko_step_tick
    // are written as constants and take no position, so period_type is 2 and is_debug is 3. Adding
    // a column in the middle shifts every later number, up to the 31 of the id.
    st.bind(1, a.processType).bind(2, a.periodType).bind(3, a.isDebug ? 1 : 0);
    st.bind(4, dbutil::field(a.autotradeGroup)).bind(5, a.effectiveTime);
    st.bind(6, dbutil::toUtf8(a.workingHoursConfig));
    bindMemoOrNull(st, 7, dbutil::field(a.memo).c_str());
    st.bind(8, a.dataSerialBeginDate).bind(9, a.dataSerialEndDate).bind(10, a.longInitPosition);
    st.bind(11, a.shortInitPosition).bind(12, a.tickListLength).bind(13, a.openOrderAddTick);
    st.bind(14, a.openOrderTimeOutTick).bind(15, a.openOrderBidAskVolumeThreshold);
    st.bind(16, a.openOrderPriceJumpTickThreshold).bind(17, a.closePositionTimeOutSecond);
    st.bind(18, a.initStopTick).bind(19, a.trailStopType).bind(20, a.trailStopTick).bind(21, a.profitStopTick);
    st.bind(22, dbutil::toUtf8(a.profitStopConfig)).bind(23, a.isIncreasePosition).bind(24, a.increaseVolume);
    st.bind(25, a.increaseGainLossTick).bind(26, a.increaseSilenceSecond).bind(27, dbutil::field(a.signalAction));
    st.bind(28, a.isProcessIntraDayTrade ? 1 : 0).bind(29, dbutil::field(a.userId));
    st.bind(30, dbutil::field(a.accountId)).bind(31, a.id);
    return st.execOrThrow();
}

// Stores the text as given, without parsing or converting it. A malformed setting is accepted here
// and is reported only when readAutotradeRow next loads the row.
int updateAutotradeDefaultStrategySetting(ProgramDatabase& pdb, const char* userId, const char* accountId,
                                          int64_t id, const char* text) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(pdb, "UPDATE future_autotrade SET default_strategy_setting = ? "
                                                   "WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, text ? text : "").bind(2, userId ? userId : "").bind(3, accountId ? accountId : "").bind(4, id);
    return st.execOrThrow();
}

// Removes the strategies of an auto-trade along with their legs and trigger lines, but not the
// auto-trade itself; deleteAutotradeRow does that. The result comes from the last delete alone, so
// it says nothing about legs or trigger lines.
int deleteAutotradeWithStrategies(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t id) {
    const char* user = userId ? userId : "";
    const char* account = accountId ? accountId : "";
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    {
        // Trigger lines have to go first: they are found through the strategies' ids, and once the
        // future_strategy rows were deleted the subquery would return nothing and the lines would
        // stay behind.
        auto st = CachedStatement::prepareOrThrow(
            pdb, "DELETE FROM future_strategy_trigerline WHERE user_id = ? AND account_id = ? AND strategy_id IN "
                 "(SELECT id FROM future_strategy WHERE user_id = ? AND account_id = ? AND autotrade_id = ?)");
        st.bind(1, user).bind(2, account).bind(3, user).bind(4, account).bind(5, id);
        st.execOrThrow();
    }
    {
        auto st = CachedStatement::prepareOrThrow(
            pdb, "DELETE FROM future_strategy_leg WHERE user_id = ? AND account_id = ? AND autotrade_id = ?");
        st.bind(1, user).bind(2, account).bind(3, id);
        st.execOrThrow();
    }
    auto st = CachedStatement::prepareOrThrow(
        pdb, "DELETE FROM future_strategy WHERE user_id = ? AND account_id = ? AND autotrade_id = ?");
    st.bind(1, user).bind(2, account).bind(3, id);
    return st.execOrThrow();
}

// Deletes the future_autotrade row only and does not look for strategies that still refer to it;
// those are removed by deleteAutotradeWithStrategies.
int deleteAutotradeRow(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t id) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "DELETE FROM future_autotrade WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "").bind(3, id);
    return st.execOrThrow();
}

// Inserts a new auto-trade under the id already set in `a` and fills in a.sequence, which stays
// changed even when the insert fails. Only the identifying columns, the period and the status
// flags are written; the other settings need a later updateAutotradeSettings. Returns 0 on success
// and -1 after reporting a failure.
int addAutotrade(ProgramDatabase& pdb, ZRAutoTrade& a) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // One short transaction; the connection's synchronous mode is left as it was opened. Inside the
    // engine writer's pass the pass's transaction is this one.
    const bool ownTransaction = !pdb.dataAccessLock.heldByCurrentPass();
    // SQLite refuses a begin inside an open transaction, so within a pass neither begin nor commit
    // is issued, and the row becomes durable only when the pass's own transaction commits.
    try {
        if (ownTransaction) pdb.db.execDML("begin;");
    } catch (const CppSQLite3Exception& e) {
        reportDbError("addAutotrade", e);
        return -1;
    }
    // Keeps the low 32 bits of the id: 4294967301 (0x100000005) gives 5. Ids that differ only in
    // the upper half share a sequence, and one with bit 31 set gives a negative number.
    a.sequence = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(a.id) & 0xFFFFFFFFu));
    int result = 0;
    {
        // The block destroys the statement object before the commit below.
        CachedStatement st(pdb, "INSERT INTO future_autotrade (id, user_id, account_id, sequence, autotrade_type, "
                                "contract, contract_name, is_real_trade, status, period_type, created_date, "
                                "last_updated_date, is_enabled, is_can_open, is_archived, close_forbid_ahead_minute) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Failures in this block set `result` instead of returning, because the commit below must
        // still run to close the transaction begun above; an early return would leave it open on
        // the shared connection.
        if (!st) {
            reportDbError("addAutotrade", st.errorText());
            result = -1;
        } else {
            // Read once, so created_date and last_updated_date of a new row are equal.
            const int32_t now = dbutil::nowSeconds32();
            // The same rule as in updateAutotradeStatus, so that a new row's status agrees with
            // its flags from the start.
            const int32_t status = a.isArchived != 0 ? 2 : (a.isEnabled != 0 ? 1 : 0);
            st.bind(1, a.id).bind(2, dbutil::field(a.userId)).bind(3, dbutil::field(a.accountId));
            st.bind(4, a.sequence).bind(5, a.autotradeType).bind(6, dbutil::field(a.contract));
            st.bind(7, dbutil::toUtf8(dbutil::field(a.contractName))).bind(8, status).bind(9, a.periodType);
            st.bind(10, now).bind(11, now).bind(12, a.isEnabled).bind(13, a.isCanOpen).bind(14, a.isArchived);
            st.bind(15, a.closeForbidAheadMinute);
            // An INSERT yields no rows, so success is SQLITE_DONE; anything else, such as a
            // violated constraint, counts as failure. SQLite has then undone the statement itself,
            // and the commit that follows has nothing of it to keep.
            if (st.step() != SQLITE_DONE) {
                reportDbError("addAutotrade", st.errorText());
                result = -1;
            }
        }
    }
    try {
        if (ownTransaction) pdb.db.execDML("commit;");
    } catch (const CppSQLite3Exception& e) {
        reportDbError("addAutotrade", e);
        // A failed commit can leave the transaction open, which would make the next begin fail.
        // The rollback's own error is ignored because SQLite may already have ended the
        // transaction. This handler is reached only when the transaction was begun here.
        try { pdb.db.execDML("rollback;"); } catch (const CppSQLite3Exception&) {}
        return -1;
    }
    return result;
}

// Appends the auto-trade's strategies that have status 3, a close time above zero and no deletion
// mark, the latest closed first. Only the selected columns and the three identifying fields are
// filled in; the rest of each FutureStrategy stays as its constructor left it, so these objects
// should not be saved back as complete strategies.
void loadClosedStrategiesOfAutotrade(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t id,
                                     std::vector<std::shared_ptr<FutureStrategy>>& out) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "SELECT id, status, final_gain_loss, final_close_time, created_date, last_updated_date, "
             "final_close_reason FROM future_strategy WHERE user_id = ? AND account_id = ? AND autotrade_id = ? AND "
             "status = 3 AND final_close_time > 0 AND is_deleted = 0 ORDER BY final_close_time DESC");
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "").bind(3, id);
    while (st.stepRowOrThrow()) {
        NamedRow row(st.get());
        auto s = std::make_shared<FutureStrategy>();
        // User and account are not among the selected columns; they come from the arguments that
        // the WHERE clause matched, as does autotrade_id below.
        dbutil::copyText(s->user_id, userId);
        dbutil::copyText(s->account_id, accountId);
        // Read by position, unlike the other columns, so id must remain first in the SELECT list.
        s->id = Row(st.get()).int64(0);
        s->status = row.int32("status");
        s->final_gain_loss = row.real("final_gain_loss");
        s->final_close_time = row.number32("final_close_time");
        s->created_date = row.number32("created_date");
        s->last_updated_date = row.number32("last_updated_date");
        dbutil::copyGbk(s->final_close_reason, dbutil::fromUtf8(row.text("final_close_reason")).c_str());
        s->autotrade_id = id;
        out.push_back(std::move(s));
    }
}
