/*
 * Moves trigger lines between rows of one SQLite table and StrategyTriggerLine records. Reading
 * goes through a single row reader that takes its columns by position, one excepted, and repairs
 * three of the texts; the loader then attaches contracts and hands ownership to the map. Writing
 * binds a record's fields by number into fixed SQL. The updates and the single-line delete find
 * their row by user, account and id together, so a record with another owner changes nothing.
 * Writers take the record as const: a time or status they produce themselves reaches the row, not
 * the record in memory.
 */
#include "db/trigger_line_data.h"

#include "db/cached_statement.h"
#include "db/data_access_util.h"
#include "db/db_error_report.h"
#include "db/multileg_contract_data.h"
#include "db/program_database.h"
#include "core/trace_print.h"

#include "shared/strategy_model/multileg_contract.h"

#include <sqlite3.h>

#include <cmath>
#include <map>
#include <mutex>
#include <string>

using dbutil::Row;
using dbutil::bindTrimmedOrNull;

namespace {

// Whether the text is well-formed UTF-8 holding at least one multi-byte sequence.
bool isMultiByteUtf8(const std::string& s) {
    // Stays false for plain ASCII, so such a text is refused at the end even though it is valid.
    // Example: E4 B8 AD passes, since E4 announces two followers and both lie in 80 to BF; a lone
    // E9 fails because its followers are missing.
    bool multi = false;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        // The lead byte decides how many continuation bytes must follow. 80 to BF cannot lead, and
        // C0, C1 and F5 upwards occur in no valid UTF-8, so these end the scan.
        if (c < 0x80) extra = 0;
        else if (c >= 0xC2 && c <= 0xDF) extra = 1;
        else if (c >= 0xE0 && c <= 0xEF) extra = 2;
        else if (c >= 0xF0 && c <= 0xF4) extra = 3;
        else return false;
        for (size_t k = 1; k <= extra; ++k) {
            // Tested before the byte is read, so a text cut in the middle of a character is
            // refused and not read past its end.
            if (i + k >= s.size()) return false;
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if (cc < 0x80 || cc > 0xBF) return false;
        }
        if (extra > 0) multi = true;
        i += extra + 1;
    }
    return multi;
}


}  // namespace

// Decodes once and keeps the result only if that is still multi-byte UTF-8. Example, where the
// decoding yields a single-byte Western code page: C3 83 C2 A9 becomes C3 A9, which passes, so the
// decoded text is returned. A text encoded once, C3 A9, becomes E9, which fails, so the stored
// bytes come back. Null and empty text both give an empty string.
std::string repairDoubleEncodedText(const char* stored) {
    if (stored == nullptr || *stored == '\0') return {};
    const std::string input(stored);
    const std::string once = dbutil::fromUtf8(stored);
    if (once == input || !isMultiByteUtf8(once)) return input;
    return once;
}

// The numbers are positions in the table's own column order, so they hold only for a "SELECT *"
// and only while that order stands; a column put in between would shift the ones after it.
// Positions 31 and 32 are not read. The multi-leg contract is not looked up here, only its id;
// loadActiveTriggerLines attaches the record.
std::unique_ptr<StrategyTriggerLine> readTriggerLineRow(sqlite3_stmt* stmt) {
    Row row(stmt);
    std::unique_ptr<StrategyTriggerLine> line(newStrategyTriggerLine());
    line->id = row.int64(0);
    dbutil::copyText(line->user_id, row.text(1));
    dbutil::copyText(line->account_id, row.text(2));
    line->strategy_id = row.int64(3);
    line->leg_id = row.int64(4);
    dbutil::copyText(line->contract, row.text(5));
    line->multileg_contract_id = row.int64(6);
    line->horizon_type = row.int32(7);
    line->status = row.int32(8);
    line->x1 = row.timeThroughReal(9);
    line->y1 = row.textAsReal(10);
    line->x2 = row.timeThroughReal(11);
    line->y2 = row.textAsReal(12);
    line->trigged_action = row.int32(13);
    line->trigged_position = row.int32(14);
    line->trigged_offset = row.int32(15);
    // The three descriptive texts pass through the repair before they are copied; ids, contract
    // and order fields are copied as stored.
    dbutil::copyUtf8(line->trigged_desc, repairDoubleEncodedText(row.text(16)).c_str());
    line->action_strategy_id = row.int64(17);
    dbutil::copyUtf8(line->action_strategy_name, repairDoubleEncodedText(row.text(18)).c_str());
    line->action_strategy_leg_id = row.int64(19);
    dbutil::copyUtf8(line->action_strategy_leg_name, repairDoubleEncodedText(row.text(20)).c_str());
    line->is_on_time = row.int32(21);
    line->on_time_long = row.int32(22);
    // Read as a real first, so a time written as 1700000000.0 still gives 1700000000. The step
    // through int64_t matters because converting a double outside the int32_t range straight to
    // int32_t is undefined.
    line->trigged_time = static_cast<int32_t>(static_cast<int64_t>(row.textAsReal(23)));
    dbutil::copyText(line->order_ref, row.text(24));
    dbutil::copyText(line->order_sys_id, row.text(25));
    dbutil::copyText(line->order_sys_id2, row.text(26));
    dbutil::copyText(line->order_status, row.text(27));
    line->order_insert_time = row.int64(28);
    line->cancel_order_error_id = static_cast<int32_t>(static_cast<int64_t>(row.textAsReal(29)));
    dbutil::copyText(line->cancel_order_error_msg, row.text(30));
    line->order_time_condition = row.int32(33);
    // Looked up by name, so its position does not matter, and a table without this column still
    // loads, with 0 as the target.
    const int target = row.columnIndex("on_time_target");
    line->on_time_target = target >= 0 ? row.int64(target) : 0;
    line->lastSeenPrice = std::nan("");
    return line;
}

// The lock is held over the whole loop, contract lookups included, so the rows and their contracts
// are read in one stretch. A statement that cannot be prepared gives 0, which the caller cannot
// tell from an account without live lines.
int loadActiveTriggerLines(ProgramDatabase& pdb, const char* userId, const char* accountId, TriggerLineMap& lines) {
    int inserted = 0;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb, "SELECT * FROM future_strategy_trigerline WHERE user_id = ? AND account_id = ? AND "
                            "status IN (0, 6) ORDER BY created_date ASC");
    if (!st) return 0;
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "");
    while (st.step() == SQLITE_ROW) {
        std::unique_ptr<StrategyTriggerLine> line = readTriggerLineRow(st.get());
        if (line->multileg_contract_id != 0) {
            line->multilegContract =
                queryMultilegContract(pdb, userId, accountId, line->multileg_contract_id).release();
        }
        const std::string key = std::to_string(line->id);
        // Taken before the insert, because after release the unique_ptr no longer leads to the
        // line.
        MultilegContract* attached = line->multilegContract;
        if (lines.insert(TriggerLineMap::Key(key.c_str()), line.get())) {
            // The map now holds the raw pointer, so the unique_ptr must let go or the line would
            // be freed at the end of this pass.
            line.release();
            ++inserted;
        } else {
            // The id was already in the map. The unique_ptr frees the refused line itself, but the
            // contract was released into a raw pointer above and has to be deleted separately.
            delete attached;
        }
    }
    return inserted;
}

// Three rows of status 0 and one of status 5 give "0=3 5=1". Rows of every status are counted,
// including those that the loader leaves out. A statement that cannot be prepared also gives
// "(none)".
std::string countTriggerLinesByStatus(ProgramDatabase& pdb, const char* userId, const char* accountId) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb, "SELECT status, COUNT(*) FROM future_strategy_trigerline WHERE user_id = ? AND "
                            "account_id = ? GROUP BY status ORDER BY status");
    if (!st) return "(none)";
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "");
    std::string out;
    while (st.step() == SQLITE_ROW) {
        // Large enough for the longest entry: a space, two numbers of up to 11 characters, the
        // equals sign and the terminator make 25.
        char entry[48];
        std::snprintf(entry, sizeof entry, "%s%d=%d", out.empty() ? "" : " ", st.int32(0), st.int32(1));
        out += entry;
    }
    return out.empty() ? "(none)" : out;
}

// The 29 binds follow the column list one for one, so a column added to the SQL moves the numbers
// after it. The on-time columns are not in the list; updateTriggerLineAction writes them.
int insertTriggerLine(ProgramDatabase& pdb, const StrategyTriggerLine& l) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb,
                       "INSERT INTO future_strategy_trigerline (id, user_id, account_id, strategy_id, leg_id, "
                       "contract, multileg_contract_id, horizon_type, status, x1, y1, x2, y2, trigged_action, "
                       "trigged_position, trigged_offset, trigged_desc, action_strategy_id, action_strategy_name, "
                       "action_strategy_leg_id, action_strategy_leg_name, trigged_time, order_ref, order_sys_id, "
                       "order_sys_id2, order_status, created_date, last_updated_date, order_time_condition) VALUES "
                       "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!st.okOrReport("insertTriggerLine")) return -1;
    // Read once, so a new row has equal creation and update times. The creation time is what the
    // loader sorts by.
    const int32_t now = dbutil::nowSeconds32();
    st.bind(1, l.id).bind(2, dbutil::field(l.user_id)).bind(3, dbutil::field(l.account_id)).bind(4, l.strategy_id);
    st.bind(5, l.leg_id).bind(6, dbutil::field(l.contract)).bind(7, l.multileg_contract_id).bind(8, l.horizon_type);
    st.bind(9, l.status).bind(10, l.x1).bind(11, l.y1).bind(12, l.x2).bind(13, l.y2).bind(14, l.trigged_action);
    st.bind(15, l.trigged_position).bind(16, l.trigged_offset).bind(17, dbutil::field(l.trigged_desc));
    st.bind(18, l.action_strategy_id).bind(19, dbutil::field(l.action_strategy_name));
    st.bind(20, l.action_strategy_leg_id).bind(21, dbutil::field(l.action_strategy_leg_name));
    st.bind(22, l.trigged_time).bind(23, dbutil::field(l.order_ref)).bind(24, dbutil::field(l.order_sys_id));
    st.bind(25, dbutil::field(l.order_sys_id2)).bind(26, dbutil::field(l.order_status));
    st.bind(27, now).bind(28, now).bind(29, l.order_time_condition);
    if (!st.execOrReport("insertTriggerLine")) return -1;
    return 0;
}

// Expects the caller to hold the data-access lock. Rewrites the drawing, action and order fields
// but leaves last_updated_date, the contract and the strategy and leg ids alone. A result of 0
// says that the statement ran, not that a row matched.
int updateTriggerLineBody(ProgramDatabase& pdb, const StrategyTriggerLine& l) {
    CachedStatement st(pdb,
                       "UPDATE future_strategy_trigerline SET horizon_type = ?, status = ?, x1 = ?, y1 = ?, x2 = ?, "
                       "y2 = ?, trigged_action = ?, trigged_position = ?, trigged_desc = ?, action_strategy_id = ?, "
                       "action_strategy_name = ?, action_strategy_leg_id = ?, action_strategy_leg_name = ?, "
                       "trigged_time = ?, order_ref = ?, order_sys_id = ?, order_sys_id2 = ?, order_status = ?, "
                       "order_insert_time = ?, cancel_order_error_id = ?, cancel_order_error_msg = ? "
                       "WHERE user_id = ? AND account_id = ? AND id = ?");
    if (!st.okOrReport("updateTriggerLine")) return -1;
    st.bind(1, l.horizon_type).bind(2, l.status).bind(3, l.x1).bind(4, l.y1).bind(5, l.x2).bind(6, l.y2);
    st.bind(7, l.trigged_action).bind(8, l.trigged_position).bind(9, dbutil::field(l.trigged_desc));
    st.bind(10, l.action_strategy_id).bind(11, dbutil::field(l.action_strategy_name));
    st.bind(12, l.action_strategy_leg_id).bind(13, dbutil::field(l.action_strategy_leg_name));
    // Zero stands for "not triggered yet" here and is stored as NULL, not as a time.
    if (l.trigged_time == 0) st.bindNull(14); else st.bind(14, l.trigged_time);
    st.bind(15, dbutil::field(l.order_ref)).bind(16, dbutil::field(l.order_sys_id));
    st.bind(17, dbutil::field(l.order_sys_id2)).bind(18, dbutil::field(l.order_status));
    // Narrowed to 32 bits and widened again for the bind, so the stored number stays within the
    // int32_t range.
    st.bind(19, static_cast<int64_t>(static_cast<int32_t>(l.order_insert_time)));
    st.bind(20, l.cancel_order_error_id).bind(21, dbutil::field(l.cancel_order_error_msg));
    st.bind(22, dbutil::field(l.user_id)).bind(23, dbutil::field(l.account_id)).bind(24, l.id);
    if (!st.execOrReport("updateTriggerLine")) return -1;
    return 0;
}

// Adds only the lock; code that already holds it can call updateTriggerLineBody directly.
int updateTriggerLine(ProgramDatabase& pdb, const StrategyTriggerLine& line) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    return updateTriggerLineBody(pdb, line);
}

// Stores the current time, not the record's trigged_time, together with the record's status. A
// caller that needs the time in memory has to set it there itself.
int updateTriggerLineTrigeredTime(ProgramDatabase& pdb, const StrategyTriggerLine& l) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb, "UPDATE future_strategy_trigerline SET trigged_time = ?, status = ?, "
                            "last_updated_date = ? WHERE user_id = ? AND account_id = ? AND id = ?");
    if (!st.okOrReport("updateTriggerLineTrigeredTime")) return -1;
    const int32_t now = dbutil::nowSeconds32();
    st.bind(1, now).bind(2, l.status).bind(3, now).bind(4, dbutil::field(l.user_id));
    st.bind(5, dbutil::field(l.account_id)).bind(6, l.id);
    if (!st.execOrReport("updateTriggerLineTrigeredTime")) return -1;
    return 0;
}

// The new points come from the arguments; the record supplies only the key, and its own x1 to y2
// keep their old values.
int updateTriggerLinePoints(ProgramDatabase& pdb, const StrategyTriggerLine& l, int32_t x1, double y1, int32_t x2,
                            double y2) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "UPDATE future_strategy_trigerline SET x1 = ?, y1 = ?, x2 = ?, y2 = ? "
             "WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, int64_t{x1}).bind(2, y1).bind(3, int64_t{x2}).bind(4, y2).bind(5, dbutil::field(l.user_id));
    st.bind(6, dbutil::field(l.account_id)).bind(7, l.id);
    return st.execOrThrow();
}

int updateTriggerLineAction(ProgramDatabase& pdb, const StrategyTriggerLine& l) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    const char* sql = "UPDATE future_strategy_trigerline SET horizon_type = ?, trigged_action = ?, "
                      "trigged_position = ?, trigged_desc = ?, action_strategy_id = ?, action_strategy_name = ?, "
                      "action_strategy_leg_id = ?, action_strategy_leg_name = ?, is_on_time = ?, on_time_long = ?, "
                      "on_time_target = ? WHERE user_id = ? AND account_id = ? AND id = ?";
    // Prints the statement with its placeholders, so no bound value appears in the trace.
    TracePrint("sql: %s\n", sql);
    auto st = CachedStatement::prepareOrThrow(pdb, sql);
    st.bind(1, l.horizon_type).bind(2, l.trigged_action).bind(3, l.trigged_position);
    // The string from field() lives only until the end of this statement, while the row is written
    // later, so the pointer is good for the duration of the call only.
    bindTrimmedOrNull(st, 4, dbutil::field(l.trigged_desc).c_str());
    st.bind(5, l.action_strategy_id);
    bindTrimmedOrNull(st, 6, dbutil::field(l.action_strategy_name).c_str());
    st.bind(7, l.action_strategy_leg_id);
    bindTrimmedOrNull(st, 8, dbutil::field(l.action_strategy_leg_name).c_str());
    st.bind(9, l.is_on_time).bind(10, l.on_time_long).bind(11, l.on_time_target);
    st.bind(12, dbutil::field(l.user_id)).bind(13, dbutil::field(l.account_id)).bind(14, l.id);
    return st.execOrThrow();
}

// Unlike updateTriggerLineBody, this also moves last_updated_date and leaves the other fields of
// the row untouched.
int updateTriggerLineStatus(ProgramDatabase& pdb, const StrategyTriggerLine& l) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "UPDATE future_strategy_trigerline SET status = ?, last_updated_date = ? "
             "WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, l.status).bind(2, dbutil::nowSeconds32()).bind(3, dbutil::field(l.user_id));
    st.bind(4, dbutil::field(l.account_id)).bind(5, l.id);
    return st.execOrThrow();
}

// Removes the row itself, so the line also leaves the counts by status; markTriggerLineDeleted
// keeps it.
int deleteTriggerLine(ProgramDatabase& pdb, const StrategyTriggerLine& l) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(pdb, "DELETE FROM future_strategy_trigerline WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, dbutil::field(l.user_id)).bind(2, dbutil::field(l.account_id)).bind(3, l.id);
    return st.execOrThrow();
}

// Status 5 is outside the loader's 0 and 6, so the line is not loaded again, yet its row remains
// and is still counted. The record's own status is neither used nor changed.
int markTriggerLineDeleted(ProgramDatabase& pdb, const StrategyTriggerLine& l) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "UPDATE future_strategy_trigerline SET status = 5 WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, dbutil::field(l.user_id)).bind(2, dbutil::field(l.account_id)).bind(3, l.id);
    return st.execOrThrow();
}

// Takes the strategy's rows whatever their status, those marked with 5 included. A null user or
// account is bound as empty text.
int deleteStrategyTriggerLines(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t strategyId) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "DELETE FROM future_strategy_trigerline WHERE user_id = ? AND account_id = ? AND strategy_id = ?");
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "").bind(3, strategyId);
    return st.execOrThrow();
}
