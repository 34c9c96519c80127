/*
 * Checks, loads and stores combinations as MultilegContract records in future_multileg_contract. A
 * loaded record carries its legs twice: as the leg_list text and as the parsed legs array. Storing
 * writes the text alone, so a caller that edits the array must rebuild leg_list first. The lookups
 * answer false or null on a database failure reported by the statement, while storing raises.
 */
#include "db/multileg_contract_data.h"

#include "db/cached_statement.h"
#include "db/data_access_util.h"
#include "db/program_database.h"

#include <json/json.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

using dbutil::Row;

namespace {

bool parseJson(const std::string& text, Json::Value& out) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &out, &errors);
}

// Accepts a fractional number by cutting it towards zero, 2.7 to 2. A missing key, a string or any
// other type gives 0.
int32_t jsonInt(const Json::Value& v, const char* key) {
    const Json::Value& x = v[key];
    if (x.isInt()) return x.asInt();
    if (x.isNumeric()) return static_cast<int32_t>(x.asDouble());
    return 0;
}

}  // namespace

bool multilegContractExists(ProgramDatabase& pdb, const char* userId, const char* accountId, const char* idText) {
    if (idText == nullptr || *idText == '\0') return false;
    // strtoll sets errno on overflow but doesn't clear it on success, so an old ERANGE would
    // reject a good id.
    errno = 0;
    char* end = nullptr;
    const long long id = std::strtoll(idText, &end, 10);
    // The whole text must be a number: "42" passes, while "42x", a lone blank or a value beyond 64
    // bits is refused before the lock is taken.
    if (end == idText || *end != '\0' || errno == ERANGE) return false;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb, "SELECT COUNT(*) FROM future_multileg_contract WHERE user_id = ? AND account_id = ? "
                            "AND id = ?");
    // A statement that can't be prepared answers false, the same as a missing row, so false alone
    // doesn't prove that the id is free.
    if (!st) return false;
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "").bind(3, static_cast<int64_t>(id));
    return st.step() == SQLITE_ROW && st.int64(0) > 0;
}

// Takes no lock itself, so the caller must hold the data-access lock, as loadMultilegContract
// does. Null stands for no row as well as for a failed prepare or step.
std::unique_ptr<MultilegContract> queryMultilegContract(ProgramDatabase& pdb, const char* userId,
                                                        const char* accountId, int64_t id) {
    CachedStatement st(pdb, "SELECT id, user_id, account_id, watchlist_id, name, class, exchange, exchange_name, "
                            "underlying, underlying_name, leg_list, is_system_generate FROM future_multileg_contract "
                            "WHERE user_id = ? AND account_id = ? AND id = ?");
    if (!st) return nullptr;
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "").bind(3, id);
    if (st.step() != SQLITE_ROW) return nullptr;
    Row row(st.get());
    auto c = std::make_unique<MultilegContract>();
    c->id = row.int64(0);
    dbutil::copyText(c->user_id, row.text(1));
    dbutil::copyText(c->account_id, row.text(2));
    dbutil::copyText(c->watchlist_id, row.text(3));
    dbutil::copyGbk(c->name, dbutil::fromUtf8(row.text(4)).c_str());
    c->class_ = row.int32(5);
    dbutil::copyText(c->exchange, row.text(6));
    dbutil::copyGbk(c->exchange_name, dbutil::fromUtf8(row.text(7)).c_str());
    dbutil::copyText(c->underlying, row.text(8));
    dbutil::copyGbk(c->underlying_name, dbutil::fromUtf8(row.text(9)).c_str());
    // Written from the system code page (converted to UTF-8), so read back into it: a list read as
    // stored would be converted a second time by the next store.
    dbutil::copyGbk(c->leg_list, dbutil::fromUtf8(row.text(10)).c_str());
    c->is_system_generate = row.int32(11);
    Json::Value legs;
    // When the text is no JSON array, leg_count and legs stay as the new record was created.
    if (parseJson(row.text(10), legs) && legs.isArray()) {  // parsed from the stored UTF-8 text
        c->leg_count = 0;
        // Entries beyond kMultilegMaxLegs are not parsed into the array, which keeps the index
        // inside legs.
        for (Json::ArrayIndex i = 0; i < legs.size() && c->leg_count < kMultilegMaxLegs; ++i) {
            const Json::Value& e = legs[i];
            MultilegContractLeg& leg = c->legs[c->leg_count];
            // The slot is reset first, and an entry that is no object still takes one with default
            // values. Sequence numbers thus start at 0 and equal the position in the stored array.
            leg = MultilegContractLeg{};
            leg.sequence = c->leg_count;
            if (e.isObject()) {
                dbutil::copyText(leg.contract, e["contract"].isString() ? e["contract"].asCString() : "");
                leg.num = jsonInt(e, "num");
                leg.direction = jsonInt(e, "direction");
                leg.priceMode = e.isMember("priceMode") ? jsonInt(e, "priceMode") : 0;
            }
            ++c->leg_count;
        }
    }
    return c;
}

// The entry point for callers that don't hold the data-access lock yet.
std::unique_ptr<MultilegContract> loadMultilegContract(ProgramDatabase& pdb, const char* userId,
                                                       const char* accountId, int64_t id) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    return queryMultilegContract(pdb, userId, accountId, id);
}

int storeMultilegContract(ProgramDatabase& pdb, const MultilegContract& c) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "INSERT OR REPLACE INTO future_multileg_contract (id, user_id, account_id, watchlist_id, name, class, "
             "exchange, exchange_name, underlying, underlying_name, leg_list, is_system_generate, created_date, "
             "last_updated_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Taken once so that both dates are equal. Replacing an existing row renews its created_date
    // too.
    const int32_t now = dbutil::nowSeconds32();
    st.bind(1, c.id).bind(2, dbutil::field(c.user_id)).bind(3, dbutil::field(c.account_id));
    st.bind(4, dbutil::field(c.watchlist_id)).bind(5, dbutil::toUtf8(dbutil::field(c.name))).bind(6, c.class_);
    st.bind(7, dbutil::field(c.exchange)).bind(8, dbutil::toUtf8(dbutil::field(c.exchange_name)));
    st.bind(9, dbutil::field(c.underlying)).bind(10, dbutil::toUtf8(dbutil::field(c.underlying_name)));
    // The reverse of the conversion on loading: leg_list must be in the system code page here, and
    // handing over UTF-8 text would convert it twice.
    st.bind(11, dbutil::toUtf8(dbutil::field(c.leg_list))).bind(12, c.is_system_generate);
    st.bind(13, now).bind(14, now);
    return st.execOrThrow();
}
