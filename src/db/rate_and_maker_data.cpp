#include "db/rate_and_maker_data.h"

#include "db/cached_statement.h"
#include "db/data_access_util.h"
#include "db/program_database.h"

#include "platform/ctp/ThostFtdcUserApiStruct.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <string>

int loadCommissionRate(ProgramDatabase& pdb, const char* userId, const char* accountId, ContractTradeInfo& info) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "SELECT open_ratio_by_money, open_ratio_by_volume, close_ratio_by_money, close_ratio_by_volume, "
             "close_today_ratio_by_money, close_today_ratio_by_volume FROM future_contract_commission WHERE "
             "user_id = ? AND account_id = ? AND contract = ?");
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "").bind(3, dbutil::field(info.contract));
    if (st.stepRowOrThrow()) {
        info.openRatioByMoney = st.real(0);
        info.openRatioByVolume = st.real(1);
        info.closeRatioByMoney = st.real(2);
        info.closeRatioByVolume = st.real(3);
        info.closeTodayRatioByMoney = st.real(4);
        info.closeTodayRatioByVolume = st.real(5);
    }
    return 0;
}

int saveCommissionRate(ProgramDatabase& pdb, const char* userId, const char* accountId, const char* contract,
                       const CThostFtdcInstrumentCommissionRateField& rate) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "INSERT OR REPLACE INTO future_contract_commission (user_id, account_id, contract, open_ratio_by_money, "
             "open_ratio_by_volume, close_ratio_by_money, close_ratio_by_volume, close_today_ratio_by_money, "
             "close_today_ratio_by_volume, is_special_rate, last_updated_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)");
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "").bind(3, contract ? contract : "");
    st.bind(4, rate.OpenRatioByMoney).bind(5, rate.OpenRatioByVolume).bind(6, rate.CloseRatioByMoney);
    st.bind(7, rate.CloseRatioByVolume).bind(8, rate.CloseTodayRatioByMoney).bind(9, rate.CloseTodayRatioByVolume);
    st.bind(10, dbutil::nowSeconds32());
    return st.execOrThrow();
}

MarginRateRow makeMarginRateRow(const char* userId, const char* accountId, const char* contract, double longByMoney,
                                double longByVolume, double shortByMoney, double shortByVolume,
                                double optionFixedMargin, int32_t isRelative) {
    MarginRateRow row{};
    dbutil::copyText(row.userId, userId ? userId : "");
    dbutil::copyText(row.accountId, accountId ? accountId : "");
    dbutil::copyText(row.contract, contract ? contract : "");
    row.longByMoney = longByMoney;
    row.longByVolume = longByVolume;
    row.shortByMoney = shortByMoney;
    row.shortByVolume = shortByVolume;
    row.optionFixedMargin = optionFixedMargin;
    row.isRelative = isRelative;
    return row;
}

int writeMarginRate(ProgramDatabase& pdb, const MarginRateRow& row) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "INSERT OR REPLACE INTO future_contract_margin_rate (user_id, account_id, contract, "
             "long_margin_ratio_by_money, long_margin_ratio_by_volume, short_margin_ratio_by_money, "
             "short_margin_ratio_by_volume, option_fixed_margin, is_relative, last_updated_date) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.bind(1, dbutil::field(row.userId)).bind(2, dbutil::field(row.accountId)).bind(3, dbutil::field(row.contract));
    st.bind(4, row.longByMoney).bind(5, row.longByVolume).bind(6, row.shortByMoney).bind(7, row.shortByVolume);
    st.bind(8, row.optionFixedMargin).bind(9, row.isRelative).bind(10, dbutil::nowSeconds32());
    return st.execOrThrow();
}

int loadMarginRate(ProgramDatabase& pdb, const char* userId, const char* accountId, ContractTradeInfo* info) {
    if (info == nullptr) return -1;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "SELECT long_margin_ratio_by_money, short_margin_ratio_by_money, option_fixed_margin FROM "
             "future_contract_margin_rate WHERE user_id = ? AND account_id = ? AND contract = ?");
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "").bind(3, dbutil::field(info->contract));
    if (!st.stepRowOrThrow()) return 0;
    const double longRatio = st.real(0);
    const double shortRatio = st.real(1);
    const double optionFixed = st.real(2);
    if (longRatio > 0 && longRatio <= 1.0) info->longMarginRatio = longRatio;
    if (shortRatio > 0 && shortRatio <= 1.0) info->shortMarginRatio = shortRatio;
    if (optionFixed > 0) info->optionMarginPerLot = optionFixed;
    return 1;
}

int storeMakerUser(ProgramDatabase& pdb, const CTPUser& user) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // One short transaction; the connection keeps the synchronous mode it was opened with.
    pdb.db.execDML("begin;");
    try {
        int inserted = 0;
        {
            auto del = CachedStatement::prepareOrThrow(pdb, "DELETE FROM fnd_user WHERE email = ?");
            del.bind(1, dbutil::field(user.email));
            del.execOrThrow();
        }
        {
            auto ins = CachedStatement::prepareOrThrow(
                pdb, "INSERT INTO fnd_user (user_id, email, password, web_token) VALUES (?, ?, ?, ?)");
            ins.bind(1, dbutil::field(user.user_id)).bind(2, dbutil::field(user.email));
            ins.bind(3, dbutil::field(user.password)).bind(4, dbutil::field(user.web_token));
            inserted = ins.execOrThrow();
        }
        pdb.db.execDML("commit;");
        return inserted;
    } catch (...) {
        try {
            pdb.db.execDML("rollback;");
        } catch (...) {
        }
        throw;
    }
}

std::unique_ptr<CTPUser> queryMakerUser(ProgramDatabase& pdb, const char* email) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(pdb, "SELECT * FROM fnd_user WHERE email = ?");
    st.bind(1, email ? email : "");
    if (!st.stepRowOrThrow()) return nullptr;
    dbutil::Row row(st.get());
    auto user = std::make_unique<CTPUser>();
    std::memset(user.get(), 0, sizeof(CTPUser));
    auto byName = [&](const char* name) {
        const int i = row.columnIndex(name);
        if (i < 0) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
        return row.text(i);
    };
    dbutil::copyText(user->user_id, byName("user_id"));
    dbutil::copyText(user->email, byName("email"));
    dbutil::copyText(user->password, byName("password"));
    dbutil::copyText(user->web_token, byName("web_token"));
    return user;
}
