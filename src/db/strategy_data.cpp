/*
 * Moves strategies and their legs between SQLite rows and in-memory records. The full loads select
 * all columns and hand each row to a reader that takes them by position; each update binds the
 * user, account and id of its row and writes just the columns of its own change. The functions
 * take the data-access lock themselves, but the row readers and updateStrategyActualPriceBody run
 * under the caller's. Some writers raise on failure and others report it and return -1, so a
 * caller must know which kind it uses. Names, strategy memo and close reason are UTF-8 in the
 * database and GBK in memory.
 */
#include "db/strategy_data.h"

#include <cstring>

#include "db/cached_statement.h"
#include "db/data_access_util.h"
#include "db/db_error_report.h"
#include "db/program_database.h"
#include "db/stock_option_comb_data.h"
#include "core/trace_print.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>

using dbutil::Row;

namespace {

constexpr double kLargestDouble = std::numeric_limits<double>::max();

// Gives the error reports a visible placeholder when the account is null or empty.
const char* accountOrDash(const char* account) { return (account && *account) ? account : "-"; }

std::string settingFaultText(int64_t id, const std::string& error) {
    return "strategy=" + std::to_string(id) + " setting_config: " + error;
}

// Infinite -> 0; the rest (NaN included) unchanged.
double finiteOrZero(double v) { return std::isinf(v) ? 0.0 : v; }
// Infinite or the largest finite double of either sign -> 0.
double stopPriceValue(double v) {
    // The comparison with the largest double is exact, so only that very value and its negative
    // count as no price. NaN fails every test here and passes through unchanged.
    return (std::isinf(v) || v == kLargestDouble || v == -kLargestDouble) ? 0.0 : v;
}

}  // namespace

// Expects a statement standing on a row of SELECT * from future_strategy. The numbers are
// positions in the table, so inserting or reordering a column would shift every later field.
// Position 54 is not read. The texts are copied into the record, which therefore outlives the
// statement.
std::unique_ptr<FutureStrategy> readStrategyRow(sqlite3_stmt* stmt) {
    Row row(stmt);
    auto s = std::make_unique<FutureStrategy>();
    const int n = row.columnCount();
    s->id = row.int64(0);
    dbutil::copyText(s->user_id, row.text(1));
    dbutil::copyText(s->account_id, row.text(2));
    s->sequence = row.int32(3);
    dbutil::copyText(s->underlying, row.text(4));
    // The stored UTF-8 text is converted before it is copied, since the record holds names in GBK.
    // insertStrategy and updateStrategyName make the opposite conversion.
    dbutil::copyGbk(s->underlying_name, dbutil::fromUtf8(row.text(5)).c_str());
    s->contract_type = row.int32(6);
    dbutil::copyText(s->exchange, row.text(7));
    dbutil::copyGbk(s->strategy_name, dbutil::fromUtf8(row.text(8)).c_str());
    dbutil::copyGbk(s->strategy_sub_name, dbutil::fromUtf8(row.text(9)).c_str());
    s->strategy_type = row.int32(10);
    s->is_multi_leg = row.int32(11);
    dbutil::copyText(s->portfolio_id, row.text(12));
    s->autotrade_id = row.int64(13);
    s->multileg_contract_id = row.int64(14);
    s->multileg_contract_class = row.int32(15);
    dbutil::copyText(s->comb_strategy_type, row.text(16));
    s->comb_volume = row.int32(17);
    s->is_real_trade = row.int64(18) != 0;
    s->status = row.int32(19);
    s->x = row.timeThroughReal(20);
    s->y = row.real(21);
    s->direction = row.int32(22);
    s->init_position = row.int32(23);
    s->init_stop_tick = row.int32(24);
    s->trail_stop_type = row.int32(25);
    s->trail_stop_tick = row.int32(26);
    dbutil::copyText(s->setting_config, row.text(27));
    std::string error;
    // A setting text that cannot be parsed does not stop the load: the fault is reported with the
    // strategy id, and the strategy is returned with its setting_config text as stored.
    if (!parseAutotradeRuleSet(s->setting_config, s->ruleSet, &error)) {
        reportDbError("readStrategyRow", settingFaultText(s->id, error).c_str(), s->account_id);
    }
    dbutil::copyGbk(s->memo, dbutil::fromUtf8(row.text(28)).c_str());
    s->plan_open_price = row.real(29);
    s->plan_close_price = row.real(30);
    s->accumulate_quantity = row.int32(31);
    s->hold_average_cost_price = row.real(32);
    s->hold_offset_gain_loss = row.real(33);
    s->hold_accumulate_amount = row.real(34);
    s->hold_accumulate_commission = row.real(35);
    s->hold_begin_time = row.timeThroughReal(36);
    s->average_cost_price = row.real(37);
    s->offset_gain_loss = row.real(38);
    s->trail_stop_gain_loss = row.real(39);
    s->accumulate_amount = row.real(40);
    s->accumulate_commission = row.real(41);
    s->last_open_trade_price = row.real(42);
    s->actual_init_stop_price = row.real(43);
    s->actual_trail_stop_price = row.real(44);
    s->increase_cost_price = row.real(45);
    s->final_close_price = row.real(46);
    s->final_gain_loss = row.real(47);
    s->final_close_time = row.timeThroughReal(48);
    // Written from the system code page (converted to UTF-8), so read back into it: a reason read
    // as stored would be converted a second time by the next full-state write.
    dbutil::copyGbk(s->final_close_reason, dbutil::fromUtf8(row.text(49)).c_str());
    s->hhv_price = row.real(50);
    s->llv_price = row.real(51);
    s->stop_trigger_time = row.timeThroughReal(52);
    s->created_date = row.timeThroughReal(53);
    s->is_deleted = row.int32(55);
    // Positions 56 to 60 are read only if the row has them, so a table without these columns still
    // loads. The divisor is at least 2: a stored 0 or 1 reads as 2, a stored 5 stays 5, and a
    // missing column gives 2.
    s->trail_stop_divisor = n > 56 ? std::max(row.int32(56), 2) : 2;
    s->is_trade_locked = n > 57 ? row.int32(57) : 0;
    s->follow_group_id = n > 58 ? row.int64(58) : 0;
    s->follow_source_strategy_id = n > 59 ? row.int64(59) : 0;
    s->follow_ratio = n > 60 ? row.real(60) : 0.0;
    return s;
}

// Expects a statement standing on a row of SELECT * from future_strategy_leg, read by position as
// in readStrategyRow.
std::unique_ptr<FutureStrategyLeg> readStrategyLegRow(sqlite3_stmt* stmt) {
    Row row(stmt);
    auto leg = std::make_unique<FutureStrategyLeg>();
    // Runs before any column is read, so it sets the starting values of fields this function does
    // not fill, such as setting_config and created_date. Called later, it could overwrite what was
    // read.
    initStrategyLeg(leg.get());
    const int n = row.columnCount();
    leg->id = row.int64(0);
    dbutil::copyText(leg->user_id, row.text(1));
    dbutil::copyText(leg->account_id, row.text(2));
    leg->strategy_id = row.int64(3);
    leg->sequence = row.int32(4);
    dbutil::copyText(leg->underlying, row.text(5));
    dbutil::copyGbk(leg->underlying_name, dbutil::fromUtf8(row.text(6)).c_str());
    dbutil::copyText(leg->contract, row.text(7));
    dbutil::copyGbk(leg->contract_name, dbutil::fromUtf8(row.text(8)).c_str());
    leg->multiplier = static_cast<double>(row.int64(9));
    leg->mintick = row.real(10);
    leg->autotrade_id = row.int64(11);
    leg->is_real_trade = row.int64(12) != 0;
    leg->status = row.int32(13);
    leg->direction = row.int32(14);
    leg->num = row.timeThroughReal(15);
    // The leg memo stays in UTF-8, unlike the leg names above, which are converted to GBK.
    dbutil::copyUtf8(leg->memo, row.text(17));
    leg->accumulate_quantity = row.int32(18);
    leg->hold_average_cost_price = row.real(19);
    leg->hold_offset_gain_loss = row.real(20);
    leg->hold_accumulate_amount = row.real(21);
    leg->hold_accumulate_commission = row.real(22);
    leg->hold_begin_time = row.timeThroughReal(23);
    leg->average_cost_price = row.real(24);
    leg->offset_gain_loss = row.real(25);
    leg->accumulate_amount = row.real(26);
    leg->accumulate_commission = row.real(27);
    leg->last_open_trade_price = row.real(28);
    leg->trail_stop_gain_loss = row.real(29);
    leg->final_close_price = row.real(30);
    leg->final_gain_loss = row.real(31);
    leg->final_close_time = row.timeThroughReal(32);
    // Read only when the row reaches these positions; otherwise both fields become 0.
    leg->price_mode = n > 35 ? row.int32(35) : 0;
    leg->is_trade_locked = n > 36 ? row.int32(36) : 0;
    return leg;
}

// Returns the strategy row alone, without legs or combinations. Null covers several cases that the
// caller cannot tell apart: no such row, a row marked deleted, a failed prepare or a failed step.
std::unique_ptr<FutureStrategy> loadStrategy(ProgramDatabase& pdb, const char* userId, const char* accountId,
                                             int64_t strategyId) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb, "SELECT * FROM future_strategy WHERE user_id = ? AND account_id = ? AND id = ? "
                            "AND is_deleted = 0");
    if (!st) return nullptr;
    st.bind(1, userId).bind(2, accountId).bind(3, strategyId);
    if (st.step() != SQLITE_ROW) return nullptr;
    // The row is turned into a record while the statement and the lock are still held.
    return readStrategyRow(st.get());
}

// Legs come in sequence order. A failed prepare gives an empty list, and a failing step ends the
// loop with the legs read so far; neither is reported here.
std::vector<std::unique_ptr<FutureStrategyLeg>> loadStrategyLegs(ProgramDatabase& pdb, const char* userId,
                                                                 const char* accountId, int64_t strategyId) {
    std::vector<std::unique_ptr<FutureStrategyLeg>> legs;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb, "SELECT * FROM future_strategy_leg WHERE user_id = ? AND account_id = ? AND "
                            "strategy_id = ? ORDER BY sequence");
    if (!st) return legs;
    st.bind(1, userId).bind(2, accountId).bind(3, strategyId);
    while (st.step() == SQLITE_ROW) legs.push_back(readStrategyLegRow(st.get()));
    return legs;
}

// Group 1 selects the states 2, 3 and 4, group 2 the states 5 to 10, and any other value state 1.
// Strategies are appended to out with the highest sequence first; what out already holds stays.
void loadStrategiesByStatus(ProgramDatabase& pdb, const char* userId, const char* accountId, int statusGroup,
                            std::vector<std::shared_ptr<FutureStrategy>>& out) {
    // The rows are gathered here first, so that the lock can be dropped before legs and
    // combinations are loaded. Another thread may therefore change the database between the two
    // stages.
    std::vector<std::unique_ptr<FutureStrategy>> found;
    {
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        const char* sql = nullptr;
        if (statusGroup == 1) {
            sql = "SELECT * FROM future_strategy WHERE user_id = ? AND account_id = ? AND is_deleted = 0 AND "
                  "status IN (2, 3, 4) ORDER BY sequence DESC";
        } else if (statusGroup == 2) {
            sql = "SELECT * FROM future_strategy WHERE user_id = ? AND account_id = ? AND is_deleted = 0 AND "
                  "status IN (5, 6, 7, 8, 9, 10) ORDER BY sequence DESC";
        } else {
            sql = "SELECT * FROM future_strategy WHERE user_id = ? AND account_id = ? AND is_deleted = 0 AND "
                  "status = 1 ORDER BY sequence DESC";
        }
        CachedStatement st(pdb, sql);
        // Leaves out as it was when the statement cannot be prepared.
        if (!st) return;
        st.bind(1, userId).bind(2, accountId);
        while (st.step() == SQLITE_ROW) found.push_back(readStrategyRow(st.get()));
    }
    // Legs and combinations take the lock themselves, so they are read after it was released.
    for (auto& strategy : found) {
        // The shared object is a copy of the row's record; legs and combinations are filled into
        // this copy, and it is the one handed out.
        auto copy = std::make_shared<FutureStrategy>(*strategy);
        auto legs = loadStrategyLegs(pdb, userId, accountId, copy->id);
        int count = 0;
        for (auto& leg : legs) {
            // The leg array is fixed in size. Since legs arrive in sequence order, those beyond
            // kStrategyMaxLegs with the highest sequences are left out.
            if (count >= kStrategyMaxLegs) break;
            copy->legs[count++] = *leg;
        }
        copy->leg_count = count;
        // The combination query takes the strategy id as text, whereas the leg query takes the
        // number.
        const std::string idText = std::to_string(copy->id);
        loadStrategyCombs(pdb, userId, accountId, idText.c_str(), *copy);
        out.push_back(std::move(copy));
    }
}

// Selects state 3 with a close time from first to last, both ends included, newest first. The
// extra test above 0 keeps out rows without a real close time even if first is 0 or negative; a
// NULL close time fails the comparisons too. Rows marked deleted are not filtered out.
void loadClosedStrategiesInRange(ProgramDatabase& pdb, const char* userId, const char* accountId, int32_t first,
                                 int32_t last, std::vector<std::shared_ptr<FutureStrategy>>& out) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb, "SELECT id, user_id, account_id, sequence, strategy_name, final_gain_loss, "
                            "final_close_time FROM future_strategy WHERE user_id = ? AND account_id = ? AND "
                            "status = 3 AND final_close_time > 0 AND final_close_time >= ? AND "
                            "final_close_time <= ? ORDER BY final_close_time DESC");
    if (!st) return;
    st.bind(1, userId).bind(2, accountId).bind(3, int64_t{first}).bind(4, int64_t{last});
    while (st.step() == SQLITE_ROW) {
        Row row(st.get());
        // Only the seven selected columns are filled, so these records suit a summary and must not
        // be written back as full strategies. The positions follow this column list, not the
        // table.
        auto s = std::make_shared<FutureStrategy>();
        s->id = row.int64(0);
        dbutil::copyText(s->user_id, row.text(1));
        dbutil::copyText(s->account_id, row.text(2));
        s->sequence = row.int32(3);
        dbutil::copyGbk(s->strategy_name, dbutil::fromUtf8(row.text(4)).c_str());
        s->final_gain_loss = row.real(5);
        s->final_close_time = row.timeThroughReal(6);
        out.push_back(std::move(s));
    }
}

// Writes the strategy row first, then one row per leg, and returns 0, or -1 at the first failure.
// It opens no transaction: if a leg fails, the rows already inserted remain unless the caller has
// a transaction around the call and rolls it back. Columns not named in the statements take the
// table's defaults.
int insertStrategy(ProgramDatabase& pdb, const FutureStrategy& s) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    TracePrint("[DIAG-INSERT] insertStrategy ENTER strategyId=%lld userId=%s accountId=%s legCount=%d status=%d\n",
               static_cast<long long>(s.id), s.user_id, s.account_id, s.leg_count, s.status);
    // One clock reading gives the strategy and all its legs the same last_updated_date.
    const int32_t now = dbutil::nowSeconds32();
    {
        // The inner block ends this statement before the leg statements begin.
        CachedStatement st(pdb,
                           "INSERT INTO future_strategy (id, user_id, account_id, sequence, underlying, "
                           "underlying_name, contract_type, exchange, strategy_name, strategy_sub_name, "
                           "strategy_type, is_multi_leg, portfolio_id, autotrade_id, is_real_trade, status, x, y, "
                           "direction, init_stop_tick, trail_stop_type, trail_stop_tick, setting_config, memo, "
                           "created_date, last_updated_date, trail_stop_divisor, is_trade_locked, "
                           "multileg_contract_id, follow_group_id, follow_source_strategy_id, follow_ratio) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?, ?)");
        if (!st.okOrReport("insertStrategy.prepare", accountOrDash(s.account_id))) return -1;
        st.bind(1, s.id).bind(2, dbutil::field(s.user_id)).bind(3, dbutil::field(s.account_id)).bind(4, s.sequence);
        st.bind(5, dbutil::field(s.underlying)).bind(6, dbutil::toUtf8(dbutil::field(s.underlying_name)));
        // field comes before toUtf8, so the conversion works on the text taken from the character
        // array.
        st.bind(7, s.contract_type).bind(8, dbutil::field(s.exchange));
        st.bind(9, dbutil::toUtf8(dbutil::field(s.strategy_name)));
        st.bind(10, dbutil::toUtf8(dbutil::field(s.strategy_sub_name)));
        st.bind(11, s.strategy_type).bind(12, s.is_multi_leg).bind(13, dbutil::field(s.portfolio_id));
        st.bind(14, s.autotrade_id).bind(15, s.is_real_trade ? 1 : 0).bind(16, s.status);
        st.bind(17, s.x).bind(18, s.y).bind(19, s.direction).bind(20, s.init_stop_tick);
        st.bind(21, s.trail_stop_type).bind(22, s.trail_stop_tick).bind(23, dbutil::field(s.setting_config));
        st.bind(24, dbutil::toUtf8(dbutil::field(s.memo))).bind(25, s.created_date).bind(26, now);
        // Applies the same lower limit of 2 as readStrategyRow, so a divisor of 0 is stored as 2
        // and reads back as 2. The lock flag is reduced to 0 or 1.
        st.bind(27, std::max(s.trail_stop_divisor, 2)).bind(28, s.is_trade_locked != 0 ? 1 : 0);
        st.bind(29, s.multileg_contract_id).bind(30, s.follow_group_id).bind(31, s.follow_source_strategy_id);
        st.bind(32, s.follow_ratio);
        if (!st.execOrReport("insertStrategy.step", accountOrDash(s.account_id))) return -1;
        TracePrint("[DIAG-INSERT] insertStrategy STRATEGY_OK changes=%d\n", sqlite3_changes(pdb.db.handle()));
    }
    // Caps the count at the size of the legs array, so the loop cannot index past it. A leg_count
    // of zero or less inserts no legs.
    const int legCount = std::min(s.leg_count, kStrategyMaxLegs);
    for (int i = 0; i < legCount; ++i) {
        const FutureStrategyLeg& leg = s.legs[i];
        // The SQL text is the same for every leg; only the bound values differ.
        CachedStatement st(pdb,
                           "INSERT INTO future_strategy_leg (id, user_id, account_id, strategy_id, sequence, "
                           "underlying, underlying_name, contract, contract_name, multiplier, mintick, "
                           "autotrade_id, is_real_trade, status, direction, num, setting_config, memo, "
                           "created_date, last_updated_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?, ?)");
        if (!st.okOrReport("insertStrategyLeg.prepare", accountOrDash(s.account_id))) return -1;
        // User, account and strategy id come from the leg itself, not from the strategy. The
        // caller must have set them, or loadStrategyLegs will not find the leg under its strategy.
        st.bind(1, leg.id).bind(2, dbutil::field(leg.user_id)).bind(3, dbutil::field(leg.account_id));
        st.bind(4, leg.strategy_id).bind(5, leg.sequence).bind(6, dbutil::field(leg.underlying));
        st.bind(7, dbutil::toUtf8(dbutil::field(leg.underlying_name))).bind(8, dbutil::field(leg.contract));
        st.bind(9, dbutil::toUtf8(dbutil::field(leg.contract_name))).bind(10, leg.multiplier);
        st.bind(11, leg.mintick).bind(12, leg.autotrade_id).bind(13, leg.is_real_trade ? 1 : 0);
        st.bind(14, leg.status).bind(15, leg.direction).bind(16, leg.num);
        // The leg memo is held in UTF-8 and read back unchanged, so it is written unchanged.
        st.bind(17, dbutil::field(leg.setting_config)).bind(18, dbutil::field(leg.memo));
        st.bind(19, leg.created_date).bind(20, now);
        if (!st.execOrReport("insertStrategyLeg.step", accountOrDash(s.account_id))) return -1;
        TracePrint("[DIAG-INSERT] insertStrategyLeg[%d] OK legId=%lld contract=%s changes=%d\n", i,
                   static_cast<long long>(leg.id), leg.contract, sqlite3_changes(pdb.db.handle()));
    }
    TracePrint("[DIAG-INSERT] insertStrategy EXIT_OK strategyId=%lld total_legs=%d\n", static_cast<long long>(s.id),
               legCount > 0 ? legCount : s.leg_count);
    return 0;
}

namespace {

// Binds the row key (user_id, account_id, id) at positions first, first+1, first+2.
template <class Row>
void bindKey(CachedStatement& st, int first, const Row& s) {
    // The template accepts any record with user_id, account_id and id. Three positions from first
    // on are taken, so the WHERE clause must name the key columns in this order and after the
    // values.
    st.bind(first, dbutil::field(s.user_id)).bind(first + 1, dbutil::field(s.account_id)).bind(first + 2, s.id);
}

}  // namespace

// Copies what the status writes need into a small record of its own, so that a write no longer
// depends on the strategy, which may change meanwhile. Both id arrays are copied as raw bytes in
// the size of the target, so the source arrays must be at least that long.
StrategyStatusFields strategyStatusFields(const FutureStrategy& s) noexcept {
    StrategyStatusFields f;
    std::memcpy(f.user_id, s.user_id, sizeof f.user_id);
    std::memcpy(f.account_id, s.account_id, sizeof f.account_id);
    f.id = s.id;
    f.status = s.status;
    f.direction = s.direction;
    f.final_close_time = s.final_close_time;
    return f;
}

int updateStrategyStatus(ProgramDatabase& pdb, const FutureStrategy& s) {
    // The temporary snapshot lives until this full expression ends, thus beyond the whole call.
    // That matters because the called overload binds its id texts in place.
    return updateStrategyStatus(pdb, strategyStatusFields(s));
}
int setStrategyStatusAndCloseTime(ProgramDatabase& pdb, const FutureStrategy& s) {
    return setStrategyStatusAndCloseTime(pdb, strategyStatusFields(s));
}
int updateStrategyStatusDirection(ProgramDatabase& pdb, const FutureStrategy& s) {
    return updateStrategyStatusDirection(pdb, strategyStatusFields(s));
}

namespace {

// The status writes run once for every status snapshot on the engine writer's thread. Their key is
// bound in place (the fields outlive the statement's use), and a row that already holds the values
// is left alone: its rewrite, with the moves of its entries in the indexes that hold `status`, would
// store the same bytes again.
void bindKeyInPlace(CachedStatement& st, int first, const StrategyStatusFields& s) {
    // These texts are bound by reference, so s must stay alive and unchanged until the statement
    // has run.
    st.bindInPlace(first, dbutil::fieldView(s.user_id)).bindInPlace(first + 1, dbutil::fieldView(s.account_id));
    st.bind(first + 2, s.id);
}

}  // namespace

// A result of 0 rows can mean that the strategy is missing or that it already holds this status.
// For example, writing 3 over a stored 3 changes nothing, while writing 3 over 2 or NULL changes
// the row.
int updateStrategyStatus(ProgramDatabase& pdb, const StrategyStatusFields& s) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // IS NOT also compares NULL: with <>, a row whose status is NULL would never be updated. The
    // numbered parameter ?1 is used twice but bound once.
    auto st = CachedStatement::prepareOrThrow(
        pdb, "UPDATE future_strategy SET status = ?1 WHERE user_id = ?2 AND account_id = ?3 AND id = ?4 "
             "AND status IS NOT ?1");
    st.bind(1, s.status);
    bindKeyInPlace(st, 2, s);
    return st.execOrThrow();
}

int setStrategyStatusAndCloseTime(ProgramDatabase& pdb, const StrategyStatusFields& s) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "UPDATE future_strategy SET status = ?1, final_close_time = ?2 "
             "WHERE user_id = ?3 AND account_id = ?4 AND id = ?5 "
             "AND (status IS NOT ?1 OR final_close_time IS NOT ?2)");
    st.bind(1, s.status);
    // A close time of 0 means not closed and is stored as NULL. IS NOT treats two NULLs as equal,
    // so repeating the write for an open strategy with the same status leaves the row alone.
    if (s.final_close_time == 0) st.bindNull(2); else st.bind(2, s.final_close_time);
    bindKeyInPlace(st, 3, s);
    return st.execOrThrow();
}

// The row is rewritten if either value differs, and then both columns are set.
int updateStrategyStatusDirection(ProgramDatabase& pdb, const StrategyStatusFields& s) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "UPDATE future_strategy SET status = ?1, direction = ?2 "
             "WHERE user_id = ?3 AND account_id = ?4 AND id = ?5 AND (status IS NOT ?1 OR direction IS NOT ?2)");
    st.bind(1, s.status).bind(2, s.direction);
    bindKeyInPlace(st, 3, s);
    return st.execOrThrow();
}

// Reports failures and returns -1 instead of raising; otherwise returns the number of rows
// changed, 0 when the key matches no row.
int updateStrategyName(ProgramDatabase& pdb, const FutureStrategy& s) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb, "UPDATE future_strategy SET strategy_name = ?, strategy_sub_name = ? "
                            "WHERE user_id = ? AND account_id = ? AND id = ?");
    if (!st.okOrReport("updateStrategyName")) return -1;
    st.bind(1, dbutil::toUtf8(dbutil::field(s.strategy_name))).bind(2, dbutil::toUtf8(dbutil::field(s.strategy_sub_name)));
    bindKey(st, 3, s);
    if (!st.execOrReport("updateStrategyName")) return -1;
    // sqlite3_changes speaks of the connection's latest completed write, so it is read while the
    // lock is still held. Otherwise another thread's statement could replace the number.
    return sqlite3_changes(pdb.db.handle());
}

// Does not touch the database, so it returns 0 at once and the action link is gone after a reload.
int updateStrategyActionLink(ProgramDatabase&, const FutureStrategy& s) {
    TracePrint("[DB] updateStrategyActionLink: strategy=%lld action link kept in memory only\n",
               static_cast<long long>(s.id));
    return 0;
}

int updateStrategyTrailStopSettings(ProgramDatabase& pdb, const FutureStrategy& s) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "UPDATE future_strategy SET init_stop_tick = ?, trail_stop_type = ?, trail_stop_tick = ?, "
             "trail_stop_divisor = ?, last_updated_date = ? WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, s.init_stop_tick).bind(2, s.trail_stop_type).bind(3, s.trail_stop_tick);
    // Keeps the lower limit of 2 that insertStrategy and readStrategyRow apply.
    st.bind(4, std::max(s.trail_stop_divisor, 2)).bind(5, dbutil::nowSeconds32());
    bindKey(st, 6, s);
    return st.execOrThrow();
}

// The tick and all prices come from the arguments; s supplies the row key only. Its own price
// fields are neither read nor updated, so the caller must keep them in step.
int updateStrategyTrailStopPrice(ProgramDatabase& pdb, const FutureStrategy& s, int32_t trailStopTick,
                                 double initStopPrice, double trailStopPrice, double highest, double lowest) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb, "UPDATE future_strategy SET trail_stop_tick = ?, actual_init_stop_price = ?, "
                            "actual_trail_stop_price = ?, hhv_price = ?, llv_price = ?, last_updated_date = ? "
                            "WHERE user_id = ? AND account_id = ? AND id = ?");
    if (!st.okOrReport("updateStrategyTrailStopPrice")) return -1;
    // An infinite or largest-double stop price is stored as 0, while an ordinary price such as
    // 3512.5 is stored as it is.
    st.bind(1, trailStopTick).bind(2, stopPriceValue(initStopPrice)).bind(3, stopPriceValue(trailStopPrice));
    st.bind(4, highest).bind(5, lowest).bind(6, dbutil::nowSeconds32());
    bindKey(st, 7, s);
    if (!st.execOrReport("updateStrategyTrailStopPrice")) return -1;
    return sqlite3_changes(pdb.db.handle());
}

// Stores the text without parsing it, so a faulty setting is first reported when readStrategyRow
// loads the row. Null is stored as an empty text. The strategy's own setting_config and rule set
// are not changed here.
int updateStrategySettingConfig(ProgramDatabase& pdb, const FutureStrategy& s, const char* settingText) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(pdb, "UPDATE future_strategy SET setting_config = ?, "
                                                   "last_updated_date = ? WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, settingText ? settingText : "").bind(2, dbutil::nowSeconds32());
    bindKey(st, 3, s);
    return st.execOrThrow();
}

int updateStrategyMultileg(ProgramDatabase& pdb, const FutureStrategy& s) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "UPDATE future_strategy SET is_multi_leg = ?, multileg_contract_id = ?, underlying = ?, "
             "underlying_name = ?, last_updated_date = datetime() WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, s.is_multi_leg).bind(2, s.multileg_contract_id).bind(3, dbutil::field(s.underlying));
    // Converted to UTF-8 because readStrategyRow converts the column back; storing the GBK bytes
    // directly would garble the name on the next load.
    st.bind(4, dbutil::toUtf8(dbutil::field(s.underlying_name)));
    bindKey(st, 5, s);
    return st.execOrThrow();
}

// The class to store is the argument, not the field in s, which only supplies the key. The caller
// must update its own record separately.
int updateStrategyMultilegClass(ProgramDatabase& pdb, const FutureStrategy& s, int32_t contractClass) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(pdb, "UPDATE future_strategy SET multileg_contract_class = ? "
                                                   "WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, contractClass);
    bindKey(st, 2, s);
    return st.execOrThrow();
}

// Writes the two arguments and leaves last_updated_date alone, so moving these values does not
// count as an update of the strategy.
int updateStrategyXY(ProgramDatabase& pdb, const FutureStrategy& s, int32_t x, double y) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "UPDATE future_strategy SET x = ?, y = ? WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, x).bind(2, y);
    bindKey(st, 3, s);
    return st.execOrThrow();
}

int updateStrategyTradeLock(ProgramDatabase& pdb, const FutureStrategy& s) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(pdb, "UPDATE future_strategy SET is_trade_locked = ?, "
                                                   "last_updated_date = ? WHERE user_id = ? AND account_id = ? AND id = ?");
    // Any nonzero lock value is stored as 1.
    st.bind(1, s.is_trade_locked != 0 ? 1 : 0).bind(2, dbutil::nowSeconds32());
    bindKey(st, 3, s);
    return st.execOrThrow();
}

// Sets state 4 whatever the present state is, and changes nothing else, so the close time, prices
// and gains keep their stored values. A strategy in state 4 is still loaded by
// loadStrategiesByStatus with group 1.
int forceCloseStrategyById(ProgramDatabase& pdb, const char* userId, const char* accountId,
                           const char* strategyIdText) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "UPDATE future_strategy SET status = 4 WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "");
    // strtoll reads the leading decimal digits: "123" gives 123 and "123x" gives 123 as well. Null
    // or a text without a leading number gives 0, so the update then looks for id 0.
    st.bind(3, static_cast<int64_t>(std::strtoll(strategyIdText ? strategyIdText : "0", nullptr, 10)));
    return st.execOrThrow();
}

// The row is only marked, and its legs and orders stay. loadStrategy and loadStrategiesByStatus
// filter on is_deleted and no longer return it. Use deleteStrategyHistory to remove the rows
// themselves.
int markStrategyDeleted(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t strategyId) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(pdb, "UPDATE future_strategy SET is_deleted = 1, last_updated_date = ? "
                                                   "WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, dbutil::nowSeconds32()).bind(2, userId ? userId : "").bind(3, accountId ? accountId : "");
    st.bind(4, strategyId);
    return st.execOrThrow();
}

int deleteStrategyHistory(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t strategyId) {
    // All statements take user, account and strategy id in the same order, so one bind line in the
    // loop serves them all. The dependent tables come first and future_strategy last; the return
    // value relies on that order.
    static const char* const kDeletes[] = {
        "DELETE FROM future_strategy_ctp_trade WHERE user_id = ? AND account_id = ? AND strategy_id = ?",
        "DELETE FROM future_strategy_ctp_order WHERE user_id = ? AND account_id = ? AND strategy_id = ?",
        "DELETE FROM future_strategy_leg_order WHERE user_id = ? AND account_id = ? AND strategy_id = ?",
        "DELETE FROM future_strategy_batch_order WHERE user_id = ? AND account_id = ? AND strategy_id = ?",
        "DELETE FROM future_strategy_trigerline WHERE user_id = ? AND account_id = ? AND strategy_id = ?",
        "DELETE FROM future_strategy_leg WHERE user_id = ? AND account_id = ? AND strategy_id = ?",
        "DELETE FROM future_strategy WHERE user_id = ? AND account_id = ? AND id = ?",
    };
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    int changed = 0;
    // The loop runs under one lock but opens no transaction. An exception ends it and leaves the
    // earlier deletes in place unless the caller rolls them back.
    for (const char* sql : kDeletes) {
        auto st = CachedStatement::prepareOrThrow(pdb, sql);
        st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "").bind(3, strategyId);
        // Overwritten in each round, so the result is that of the last delete, the strategy row
        // itself. Deleted orders, trades and legs are not counted.
        changed = st.execOrThrow();
    }
    return changed;
}

// Takes no lock, so the caller must already hold the data-access lock; this lets it run as one
// step of a larger locked operation. It returns 0 on success and -1 after a reported failure, not
// a row count, so a key that matches no row also gives 0.
int updateStrategyActualPriceBody(ProgramDatabase& pdb, const FutureStrategy& s) {
    CachedStatement st(pdb,
                       "UPDATE future_strategy SET status = ?, direction = ?, plan_open_price = ?, "
                       "plan_close_price = ?, accumulate_quantity = ?, hold_average_cost_price = ?, "
                       "hold_offset_gain_loss = ?, hold_accumulate_amount = ?, hold_accumulate_commission = ?, "
                       "hold_begin_time = ?, average_cost_price = ?, offset_gain_loss = ?, trail_stop_gain_loss = ?, "
                       "accumulate_amount = ?, accumulate_commission = ?, last_open_trade_price = ?, "
                       "actual_init_stop_price = ?, actual_trail_stop_price = ?, increase_cost_price = ?, "
                       "final_close_price = ?, final_gain_loss = ?, final_close_time = ?, final_close_reason = ?, "
                       "hhv_price = ?, llv_price = ?, stop_trigger_time = ?, last_updated_date = ? "
                       "WHERE user_id = ? AND account_id = ? AND id = ?");
    if (!st.okOrReport("updateStrategyActualPrice")) return -1;
    // The bind numbers follow the order of the SET list. finiteOrZero turns an infinite result,
    // such as one from a division by zero, into 0 before it reaches the row.
    st.bind(1, s.status).bind(2, s.direction).bind(3, finiteOrZero(s.plan_open_price)).bind(4, s.plan_close_price);
    st.bind(5, s.accumulate_quantity).bind(6, finiteOrZero(s.hold_average_cost_price));
    st.bind(7, finiteOrZero(s.hold_offset_gain_loss)).bind(8, finiteOrZero(s.hold_accumulate_amount));
    st.bind(9, finiteOrZero(s.hold_accumulate_commission)).bind(10, s.hold_begin_time);
    st.bind(11, finiteOrZero(s.average_cost_price)).bind(12, finiteOrZero(s.offset_gain_loss));
    st.bind(13, finiteOrZero(s.trail_stop_gain_loss)).bind(14, finiteOrZero(s.accumulate_amount));
    st.bind(15, finiteOrZero(s.accumulate_commission)).bind(16, finiteOrZero(s.last_open_trade_price));
    st.bind(17, stopPriceValue(s.actual_init_stop_price)).bind(18, finiteOrZero(s.actual_trail_stop_price));
    st.bind(19, finiteOrZero(s.increase_cost_price)).bind(20, finiteOrZero(s.final_close_price));
    st.bind(21, finiteOrZero(s.final_gain_loss)).bind(22, s.final_close_time);
    // The reason is converted to UTF-8 and then trimmed. It is held in a named string so that the
    // text is still there when the statement runs.
    const std::string reason = dbutil::trimmed(dbutil::toUtf8(dbutil::field(s.final_close_reason)).c_str());
    // An empty reason is stored as NULL. The test looks at the field before trimming.
    if (dbutil::field(s.final_close_reason).empty()) st.bindNull(23); else st.bind(23, reason);
    st.bind(24, std::isinf(s.hhv_price) ? -99999.0 : s.hhv_price);
    st.bind(25, std::isinf(s.llv_price) ? 99999.0 : s.llv_price);
    st.bind(26, s.stop_trigger_time).bind(27, dbutil::nowSeconds32());
    // The 27 values come first, so the key takes positions 28 to 30.
    bindKey(st, 28, s);
    if (!st.execOrReport("updateStrategyActualPrice")) return -1;
    return 0;
}

// The form for callers that do not hold the lock; it takes the lock for the whole update and
// passes on the result of the body.
int updateStrategyActualPrice(ProgramDatabase& pdb, const FutureStrategy& s) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    return updateStrategyActualPriceBody(pdb, s);
}
