/*
 * Reads and writes options kept as text in two tables, one keyed by user, account and key, the
 * other by key alone. A read passes the stored text through strtod to a double, with NaN standing
 * for a missing row, and then to a 32-bit integer. The loaders test for NaN before they assign, so
 * a missing row leaves the value the caller passed in. They take the data-access lock once and run
 * the helpers that take no lock under it.
 */
#include "db/option_data.h"

#include "shared/records/ctp_account.h"
#include "core/china_time.h"
#include "db/cached_statement.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>

namespace {

std::int64_t nowStamp() {
    LocalTimeOfDay now{};
    getLocalTimeOfDay(&now);
    return static_cast<std::int32_t>(now.seconds);
}

double firstValue(CachedStatement& st) {
    if (!st.stepRowOrThrow()) return std::numeric_limits<double>::quiet_NaN();
    return parseOptionValue(st.text(0));
}

}  // namespace

// strtod also accepts the text "nan", and the loaders then treat that stored value like a missing
// row.
double parseOptionValue(const char* text) { return std::strtod(text ? text : "", nullptr); }

// Converting a double outside the int range is undefined in C++, so NaN and both limits are
// handled before the cast. 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
int optionValueToInt(double value) {
    if (std::isnan(value)) return 0;
    double truncated = std::trunc(value);
    if (truncated >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (truncated <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<int>(truncated);
}

double readAccountOption(ProgramDatabase& pdb, const char* userId, const char* accountId, const char* key) {
    CachedStatement st = CachedStatement::prepareOrThrow(
        pdb, "SELECT option_value FROM user_ctp_account_option WHERE user_id = ? AND account_id = ? AND option_key = ?");
    st.bind(1, userId).bind(2, accountId).bind(3, key);
    return firstValue(st);
}

void saveAccountOption(ProgramDatabase& pdb, const char* userId, const char* accountId, const char* key,
                       const char* value) {
    CachedStatement st = CachedStatement::prepareOrThrow(
        pdb,
        "INSERT OR REPLACE INTO user_ctp_account_option (user_id, account_id, option_key, option_value, "
        "last_updated_date) VALUES (?, ?, ?, ?, ?)");
    st.bind(1, userId).bind(2, accountId).bind(3, key).bind(4, value).bind(5, nowStamp());
    st.execOrThrow();
}

// Both reads share one hold of the lock. If the second read throws, the first limit has already
// been replaced in the account.
void loadAccountRiskOptions(ProgramDatabase& pdb, CTPAccount& account) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    double cap = readAccountOption(pdb, account.user_id, account.id, kOptionSingleStrategyHoldPositionUpperLimit);
    if (!std::isnan(cap)) account.m_single_strategy_hold_position_upper_limit = optionValueToInt(cap);
    double loss = readAccountOption(pdb, account.user_id, account.id, kOptionMaxLossPerDayToOpenPosition);
    if (!std::isnan(loss)) account.m_n_max_loss_per_day_to_open_position = optionValueToInt(loss);
}

bool loadTakeOverExternalOrders(ProgramDatabase& pdb, const CTPAccount& account, bool fallback) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    const double value = readAccountOption(pdb, account.user_id, account.id, kOptionTakeOverExternalOrders);
    // The test follows truncation, so a stored 0.5 becomes 0 and reads as off.
    return std::isnan(value) ? fallback : optionValueToInt(value) != 0;
}

double readGlobalOption(ProgramDatabase& pdb, const char* key) {
    CachedStatement st =
        CachedStatement::prepareOrThrow(pdb, "SELECT option_value FROM global_option WHERE option_key = ?");
    st.bind(1, key);
    return firstValue(st);
}

void writeGlobalOption(ProgramDatabase& pdb, const char* key, const char* value) {
    CachedStatement st = CachedStatement::prepareOrThrow(
        pdb, "INSERT OR REPLACE INTO global_option (option_key, option_value, last_updated_date) VALUES (?, ?, ?)");
    st.bind(1, key).bind(2, value).bind(3, nowStamp());
    st.execOrThrow();
}

// Fills only the record passed in; the set in force changes only when a caller hands the result to
// publishNodeOption. If a read throws, the fields before it are already replaced and the
// normalising step is not reached.
void loadGlobalOptions(ProgramDatabase& pdb, NodeOption& option) {
    {
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        for (std::size_t i = 0; i < kNodeOptionCount; ++i) {
            double value = readGlobalOption(pdb, kNodeOptionKeys[i]);
            if (!std::isnan(value)) nodeOptionField(option, i) = optionValueToInt(value);
        }
    }
    // Runs after the lock is released because it touches only the caller's record. It also
    // corrects fields that had no stored row and kept the caller's value.
    normalizeNodeOption(option);
}

void saveGlobalOptions(ProgramDatabase& pdb, const NodeOption& option) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // The temporary string from to_string lives until the end of the full expression, so its c_str
    // pointer stays valid throughout the call.
    for (std::size_t i = 0; i < kNodeOptionCount; ++i)
        writeGlobalOption(pdb, kNodeOptionKeys[i], std::to_string(nodeOptionField(option, i)).c_str());
}
