/*
 * Reads and writes account groups, their members and the strategies bound to them, in SQLite. Each
 * operation takes the data-access lock for its whole length, runs cached statements and reports a
 * failed prepare or step through reportDbError before it returns. Queries that fail midway hand
 * back what they had read so far, so a short result can also mean an error. Saving is the one
 * operation that wraps its steps in a savepoint.
 */
#include "db/account_group_data.h"

#include "db/cached_statement.h"
#include "db/data_access_util.h"
#include "db/db_error_report.h"
#include "db/program_database.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>

using dbutil::Row;

// Works in two passes under one lock: first the group rows, then one member query per group. A
// failure in the first pass returns the groups read so far without members; one in the second
// leaves the later groups with member_count 0.
int queryAccountGroups(ProgramDatabase& pdb, std::vector<AccountGroup>& out) {
    out.clear();
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    {
        CachedStatement st(pdb, "SELECT id, group_name, order_mode FROM account_group ORDER BY id");
        if (!st) {
            reportDbError("queryAccountGroups", st.errorText());
            return 0;
        }
        for (;;) {
            const int rc = st.step();
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                reportDbError("queryAccountGroups", st.errorText());
                return static_cast<int>(out.size());
            }
            Row row(st.get());
            AccountGroup g;
            // The struct is also a command's byte record, so the bytes behind the name and the
            // unused member slots have to be zero too. This also starts member_count at 0 for the
            // second pass.
            std::memset(&g, 0, sizeof g);
            g.id = row.int64(0);
            dbutil::copyUtf8(g.group_name, row.text(1));
            g.order_mode = row.int32(2);
            out.push_back(g);
        }
    }
    for (AccountGroup& g : out) {
        CachedStatement st(pdb, "SELECT account_id, ratio FROM account_group_member WHERE group_id = ? ORDER BY seq");
        if (!st) {
            reportDbError("queryAccountGroups", st.errorText());
            break;
        }
        st.bind(1, g.id);
        bool failed = false;
        for (;;) {
            const int rc = st.step();
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                reportDbError("queryAccountGroups", st.errorText());
                failed = true;
                break;
            }
            // Rows past the sixteenth are stepped over without being stored, so members[] cannot
            // overrun and the statement still runs to its end.
            if (g.member_count >= kAccountGroupMaxMembers) continue;
            Row row(st.get());
            AccountGroupMember& m = g.members[g.member_count++];
            dbutil::copyText(m.account_id, 33, row.text(0));
            m.ratio = row.real(1);
        }
        if (failed) break;
    }
    return static_cast<int>(out.size());
}

namespace {

// The group row and its members, without a transaction of their own; -1 at the first failed step.
int writeAccountGroup(ProgramDatabase& pdb, const AccountGroup& g) {
    {
        // The id is the caller's, so the same statement creates a group or overwrites an existing
        // one.
        CachedStatement st(pdb, "INSERT OR REPLACE INTO account_group (id, group_name, order_mode) VALUES (?, ?, ?)");
        if (!st) return reportDbError("saveAccountGroup", st.errorText()), -1;
        st.bind(1, g.id).bind(2, dbutil::field(g.group_name)).bind(3, g.order_mode);
        if (st.step() != SQLITE_DONE) return reportDbError("saveAccountGroup", st.errorText()), -1;
    }
    {
        // The old members go first, because the new list may be shorter and is numbered again from
        // seq 0; otherwise members taken out of the group would stay in the table.
        CachedStatement st(pdb, "DELETE FROM account_group_member WHERE group_id = ?");
        if (!st) return reportDbError("saveAccountGroup", st.errorText()), -1;
        st.bind(1, g.id);
        if (st.step() != SQLITE_DONE) return reportDbError("saveAccountGroup", st.errorText()), -1;
    }
    // The count comes from a record the caller filled, so it is forced into the array's range
    // before it is used as a loop bound: -3 becomes 0 and 20 becomes 16.
    const int count = g.member_count < 0 ? 0 : (g.member_count > kAccountGroupMaxMembers ? kAccountGroupMaxMembers : g.member_count);
    for (int i = 0; i < count; ++i) {
        CachedStatement st(pdb, "INSERT INTO account_group_member (group_id, account_id, ratio, seq) VALUES (?, ?, ?, ?)");
        if (!st) return reportDbError("saveAccountGroup", st.errorText()), -1;
        // The length is bounded to 32, so an id that fills the field without a terminator is not
        // read beyond that.
        std::string account(g.members[i].account_id, ::strnlen(g.members[i].account_id, 32));
        st.bind(1, g.id).bind(2, account).bind(3, g.members[i].ratio).bind(4, i);
        if (st.step() != SQLITE_DONE) return reportDbError("saveAccountGroup", st.errorText()), -1;
    }
    return 0;
}

// Turns the exception of execDML into a result, so that saveAccountGroup can go on to its rollback
// after a failed step.
bool runStatement(ProgramDatabase& pdb, const char* sql) {
    try {
        pdb.db.execDML(sql);
        return true;
    } catch (const CppSQLite3Exception& e) {
        reportDbError("saveAccountGroup", e);
        return false;
    }
}

}  // namespace

int saveAccountGroup(ProgramDatabase& pdb, const AccountGroup& g) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // One savepoint round the row and its members (inside a writer's pass as well as outside), so a
    // failed step leaves the group as it was rather than stripped of its members.
    if (!runStatement(pdb, "SAVEPOINT account_group_save")) return -1;
    // writeAccountGroup has already reported the failed step, so this branch just undoes the work.
    // ROLLBACK TO keeps the savepoint open, which is why a RELEASE has to follow it.
    if (writeAccountGroup(pdb, g) != 0) {
        runStatement(pdb, "ROLLBACK TO account_group_save");
        runStatement(pdb, "RELEASE account_group_save");
        return -1;
    }
    // With no transaction around it, releasing the savepoint is the commit, so the save counts as
    // done only when this succeeds.
    return runStatement(pdb, "RELEASE account_group_save") ? 0 : -1;
}

// Deleting a group that does not exist also returns 0, since the number of rows is not looked at.
// Strategies that still carry the id in follow_group_id are not changed here.
int deleteAccountGroup(ProgramDatabase& pdb, int64_t groupId) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    for (const char* sql : {"DELETE FROM account_group WHERE id = ?", "DELETE FROM account_group_member WHERE group_id = ?"}) {
        CachedStatement st(pdb, sql);
        if (!st) return reportDbError("deleteAccountGroup", st.errorText()), -1;
        st.bind(1, groupId);
        if (st.step() != SQLITE_DONE) return reportDbError("deleteAccountGroup", st.errorText()), -1;
    }
    return 0;
}

int updateStrategyFollowGroup(ProgramDatabase& pdb, int64_t strategyId, int64_t groupId, const char* accountId) {
    // A null and an empty account both mean that the strategy id alone selects the row.
    const bool scoped = accountId != nullptr && *accountId != '\0';
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb, scoped ? "UPDATE future_strategy SET follow_group_id = ? WHERE id = ? AND account_id = ?"
                                   : "UPDATE future_strategy SET follow_group_id = ? WHERE id = ?");
    if (!st) return reportDbError("updateStrategyFollowGroup", st.errorText()), -1;
    st.bind(1, groupId).bind(2, strategyId);
    if (scoped) st.bind(3, accountId);
    if (st.step() != SQLITE_DONE) return reportDbError("updateStrategyFollowGroup", st.errorText()), -1;
    // The change count belongs to the connection's latest statement, so it has to be read while
    // the lock is still held. 0 means that no row matched the strategy, or the strategy and
    // account together.
    return sqlite3_changes(pdb.db.handle());
}

int countStrategiesBoundToGroup(ProgramDatabase& pdb, int64_t groupId, char* names, std::size_t namesCapacity) {
    if (names != nullptr && namesCapacity > 0) names[0] = '\0';
    int count = 0;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb, "SELECT strategy_name FROM future_strategy WHERE follow_group_id = ? AND is_deleted = 0");
    if (!st) return reportDbError("countStrategiesBoundToGroup", st.errorText()), 0;
    st.bind(1, groupId);
    // At most 192 bytes are used, even when the caller's buffer is larger.
    const std::size_t limit = namesCapacity < 192 ? namesCapacity : 192;
    for (;;) {
        const int rc = st.step();
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            reportDbError("countStrategiesBoundToGroup", st.errorText());
            break;
        }
        // The limit of four is on rows seen, not on names written: a name that does not fit is
        // left out, and a shorter one among the first four can still follow it.
        if (count < 4 && names != nullptr && limit > 0) {
            const char* name = st.text(0);
            const std::size_t current = std::strlen(names);
            const std::size_t add = std::strlen(name);
            // The 2 stands for the comma and the terminator. With a limit of 192, names of 189
            // characters in total still fit (191 < 192) and 190 do not.
            if (current + add + 2 < limit) {
                if (current > 0) std::strcat(names, ",");
                std::strcat(names, name);
            }
        }
        ++count;
    }
    return count;
}

bool queryStrategyAccountAndSequence(ProgramDatabase& pdb, int64_t strategyId, char* accountId,
                                     std::size_t accountCapacity, int32_t* sequence) {
    // The outputs are cleared before anything can fail, so a false return leaves an empty account
    // and sequence 0. Either pointer may be null when the caller does not want that value.
    if (accountId != nullptr && accountCapacity > 0) accountId[0] = '\0';
    if (sequence != nullptr) *sequence = 0;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb, "SELECT account_id, sequence FROM future_strategy WHERE id = ?");
    if (!st) return reportDbError("queryStrategyAccountAndSequence", st.errorText()), false;
    st.bind(1, strategyId);
    const int rc = st.step();
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) return reportDbError("queryStrategyAccountAndSequence", st.errorText()), false;
    if (accountId != nullptr && accountCapacity > 0) {
        dbutil::copyText(accountId, accountCapacity < 33 ? accountCapacity : 33, st.text(0));
    }
    if (sequence != nullptr) *sequence = st.int32(1);
    return true;
}

int queryStrategiesBoundToGroup(ProgramDatabase& pdb, int64_t groupId, BoundStrategyItem (&items)[64]) {
    int filled = 0;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb, "SELECT id, sequence, account_id, strategy_name FROM future_strategy WHERE "
                            "follow_group_id = ? AND is_deleted = 0");
    if (!st) return reportDbError("queryStrategiesBoundToGroup", st.errorText()), 0;
    st.bind(1, groupId);
    // The bound is tested before the step, so a 65th row is not fetched and the array cannot
    // overrun. Entries from the returned count on keep what the caller had in them.
    while (filled < 64) {
        const int rc = st.step();
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            reportDbError("queryStrategiesBoundToGroup", st.errorText());
            break;
        }
        BoundStrategyItem& item = items[filled++];
        item = BoundStrategyItem{};
        item.strategyId = st.int64(0);
        item.sequence = st.int32(1);
        dbutil::copyText(item.accountId, st.text(2));
        dbutil::copyUtf8(item.strategyName, st.text(3));
    }
    return filled;
}

int queryFollowMemberAccounts(ProgramDatabase& pdb, int64_t sourceStrategyId, char (&accounts)[16][33]) {
    int filled = 0;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // A source strategy can have several copies in one account; DISTINCT keeps them from using up
    // the 16 places.
    CachedStatement st(pdb, "SELECT DISTINCT account_id FROM future_strategy WHERE follow_source_strategy_id = ? "
                            "AND is_deleted = 0");
    if (!st) return reportDbError("queryFollowMemberAccounts", st.errorText()), 0;
    st.bind(1, sourceStrategyId);
    while (filled < 16) {
        const int rc = st.step();
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            reportDbError("queryFollowMemberAccounts", st.errorText());
            break;
        }
        dbutil::copyText(accounts[filled++], st.text(0));
    }
    return filled;
}
