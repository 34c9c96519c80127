#include "autotrade/kama_params_table.h"

#include <ctime>
#include <mutex>

#include <sqlite3.h>

#include "core/byte_fields.h"
#include "db/cached_statement.h"
#include "db/data_access_util.h"
#include "db/program_database.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"

namespace tillerbay {

bool loadKamaParams(ProgramDatabase* database, const ZRAutoTrade& a, KamaParamsRow& row) {
    if (database == nullptr) return false;
    std::lock_guard<DataAccessLock> lock(database->dataAccessLock);
    CachedStatement st(*database,
                       "SELECT kama_signal_type, kama_n1, kama_n2, kama_power1, kama_power2 FROM future_autotrade_kama "
                       "WHERE user_id = ? AND account_id = ? AND autotrade_id = ?");
    if (!st) return false;
    st.bind(1, a.userId).bind(2, a.accountId).bind(3, static_cast<std::int64_t>(a.id));
    if (st.step() != SQLITE_ROW) return false;
    row.signalType = st.int32(0);
    row.n1 = st.int32(1);
    row.n2 = st.int32(2);
    row.power1 = st.real(3);
    row.power2 = st.real(4);
    return true;
}

void saveKamaParams(const ZRAutoTrade& a, const KamaParamsRow& row) {
    ProgramDatabase& database = programDatabase();
    std::lock_guard<DataAccessLock> lock(database.dataAccessLock);
    CachedStatement st(database,
                       "REPLACE INTO future_autotrade_kama (autotrade_id, user_id, account_id, contract, contract_name, "
                       "kama_signal_type, kama_n1, kama_n2, kama_power1, kama_power2, last_updated_date) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!st.okOrReport("saveKamaParams", a.accountId)) return;
    st.bind(1, static_cast<std::int64_t>(a.id))
        .bind(2, a.userId)
        .bind(3, a.accountId)
        .bind(4, a.contract)
        .bind(5, dbutil::toUtf8(a.contractName))
        .bind(6, row.signalType)
        .bind(7, row.n1)
        .bind(8, row.n2)
        .bind(9, row.power1)
        .bind(10, row.power2)
        .bind(11, static_cast<std::int64_t>(std::time(nullptr)));
    st.execOrReport("saveKamaParams", a.accountId);
}

void deleteKamaParams(ProgramDatabase* database, const ZRAutoTrade& a) {
    ProgramDatabase& db = database != nullptr ? *database : programDatabase();
    std::lock_guard<DataAccessLock> lock(db.dataAccessLock);
    CachedStatement st(db, "DELETE FROM future_autotrade_kama WHERE user_id = ? AND account_id = ? AND autotrade_id = ?");
    if (!st.okOrReport("deleteKamaParams", a.accountId)) return;
    st.bind(1, a.userId).bind(2, a.accountId).bind(3, static_cast<std::int64_t>(a.id));
    st.execOrReport("deleteKamaParams", a.accountId);
}

void putKamaDetail(ZRAutoTradeData& out, const KamaParamsRow& row) {
    putNumberAt(out.kindPart, 0, row.signalType);
    putNumberAt(out.kindPart, 4, row.n1);
    putNumberAt(out.kindPart, 8, row.n2);
    putNumberAt(out.kindPart, 16, row.power1);
    putNumberAt(out.kindPart, 24, row.power2);
}

KamaParamsRow kamaParamsOfOptions(const unsigned char* record) {
    KamaParamsRow row;
    row.signalType = numberAt<std::int32_t>(record, 188);
    row.n1 = numberAt<std::int32_t>(record, 192);
    row.n2 = numberAt<std::int32_t>(record, 196);
    row.power1 = numberAt<double>(record, 208);
    row.power2 = numberAt<double>(record, 216);
    return row;
}

std::int32_t thresholdOfOptions(const unsigned char* record) { return numberAt<std::int32_t>(record, 184); }

}  // namespace tillerbay
