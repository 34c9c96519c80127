/*
 * Moves a multi-leg combination between a ZRContract and its row in future_multileg_contract.
 * Display names are converted between the row's UTF-8 and the descriptor's code page, codes are
 * copied unchanged, and the legs travel as a JSON array in leg_list. The row is found by user,
 * account and the number in the descriptor's GUID, so that field must hold decimal text in both
 * directions.
 */
#include "db/multileg_combination_data.h"

#include "contract/zr_contract.h"
#include "db/cached_statement.h"
#include "db/data_access_util.h"
#include "db/db_error_report.h"
#include "db/program_database.h"
#include "core/trace_print.h"

#include <json/json.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Null or text without leading digits gives 0, and "123abc" gives 123.
int64_t idOf(const char* text) { return std::strtoll(text ? text : "0", nullptr, 10); }

// The query selects every column, so positions depend on the table and are looked up by name. A
// missing column raises instead of passing index -1 on.
const char* textByName(const dbutil::Row& row, const char* name) {
    const int i = row.columnIndex(name);
    if (i < 0) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
    return row.text(i);
}

}  // namespace

bool loadMultilegCombination(ProgramDatabase& pdb, ZRContract& c) {
    const char* sql = "SELECT * FROM future_multileg_contract WHERE user_id = ? AND account_id = ? AND id = ?";
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    TracePrint("sql: %s\n", sql);
    auto st = CachedStatement::prepareOrThrow(pdb, sql);
    st.bind(1, dbutil::field(c.userId)).bind(2, dbutil::field(c.accountId)).bind(3, idOf(c.GUID));
    // Returns before the first field is written, which leaves the descriptor untouched when there
    // is no row.
    if (!st.stepRowOrThrow()) return false;
    dbutil::Row row(st.get());
    dbutil::copyGbk(c.longName, dbutil::fromUtf8(textByName(row, "name")).c_str());
    const int classColumn = row.columnIndex("class");
    if (classColumn < 0) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
    c.multilegContractClass = row.int32(classColumn);
    dbutil::copyText(c.underlying, textByName(row, "underlying"));
    dbutil::copyGbk(c.underlyingName, dbutil::fromUtf8(textByName(row, "underlying_name")).c_str());
    dbutil::copyText(c.exchange, textByName(row, "exchange"));
    dbutil::copyGbk(c.exchangeName, dbutil::fromUtf8(textByName(row, "exchange_name")).c_str());
    const std::string legList = dbutil::fromUtf8(textByName(row, "leg_list"));
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value legs;
    std::string errors;
    if (reader->parse(legList.data(), legList.data() + legList.size(), &legs, &errors) && legs.isArray()) {
        // Runs only once the text has parsed as an array, so unreadable text doesn't cost the
        // descriptor its legs. A stored [] does parse and leaves it with none.
        c.clearLegs();
        for (const Json::Value& e : legs) {
            // The object test comes first because JsonCpp doesn't allow key access on a number or
            // string. Entries without a contract are skipped: three entries, one with an empty
            // contract, give two legs.
            if (!e.isObject() || !e["contract"].isString() || e["contract"].asString().empty()) continue;
            auto leg = std::make_unique<tillerbay::ZRContractLeg>();
            tillerbay::ZRContractLeg::fromJson(*leg, e);
            c.legList.push_back(std::move(leg));
        }
    }
    return true;
}

int replaceMultilegContract(ProgramDatabase& pdb, const ZRContract& c) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    std::string legs = Json::writeString(writer, c.legsToJson());
    legs.erase(std::remove(legs.begin(), legs.end(), '\n'), legs.end());
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // The watchlist '0' and the system flag 0 are fixed in the statement, so replacing a row
    // resets both. created_date is set to now as well, even when the row existed before.
    CachedStatement st(pdb, "INSERT OR REPLACE INTO future_multileg_contract (id, user_id, account_id, watchlist_id, "
                            "name, class, exchange, exchange_name, underlying, underlying_name, leg_list, "
                            "is_system_generate, created_date, last_updated_date) VALUES (?, ?, ?, '0', ?, ?, ?, ?, "
                            "?, ?, ?, 0, ?, ?)");
    if (!st.okOrReport("replaceMultilegContract")) return -1;
    const int32_t now = dbutil::nowSeconds32();
    st.bind(1, idOf(c.GUID)).bind(2, dbutil::field(c.userId)).bind(3, dbutil::field(c.accountId));
    st.bind(4, dbutil::toUtf8(dbutil::field(c.longName))).bind(5, c.multilegContractClass);
    st.bind(6, dbutil::field(c.exchange)).bind(7, dbutil::toUtf8(dbutil::field(c.exchangeName)));
    st.bind(8, dbutil::field(c.underlying)).bind(9, dbutil::toUtf8(dbutil::field(c.underlyingName)));
    st.bind(10, dbutil::toUtf8(legs)).bind(11, now).bind(12, now);
    if (!st.execOrReport("replaceMultilegContract")) return -1;
    return 0;
}
