/*
 * Keeps favourite contracts and indicator formulas in two SQLite tables, converting display texts
 * between the UTF-8 of the database and the GBK of the in-memory objects. Each database function
 * takes the data-access lock itself, then prepares a cached statement, binds to it and runs it.
 * Saving a favourite and saving or deleting an indicator also go through inTransaction, which
 * expects that lock to be held already. The built-in formulas live in one constant table that
 * feeds both the rows inserted for a user and the objects built without a database, so the two
 * stay in step.
 */
#include "db/favorite_indicator_data.h"

#include "contract/zr_contract.h"
#include "db/cached_statement.h"
#include "db/data_access_util.h"
#include "db/program_database.h"
#include "core/guid.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <string>

namespace {

// One built-in indicator; texts in UTF-8 as they are stored.
struct BuiltinIndicator {
    // Together with the user id this is the key by which loadIndicator and deleteIndicator find
    // the stored row, so renaming an entry makes it a different indicator for users who already
    // have the old one.
    const char* name;
    // Stored as indicator_type, the value loadIndicators filters on. It must not be 0, because
    // there 0 means no filter. The one entry with 2 defines ENTERLONG, EXITLONG, ENTERSHORT and
    // EXITSHORT lines; the others have 1.
    int32_t type;
    // Stored as is_primary: 0 for VOL, MACD and 博弈强弱, 1 for the other entries.
    int32_t primary;
    // JSON text describing the formula's parameters, or an empty string when the formula uses
    // none; never null, since it is converted and bound without a check.
    const char* params;
    const char* content;
};

// The names here must match the identifiers in the KAMA formula below: KAMA1 reads N1 and P1,
// KAMA2 reads N2 and P2. insertSystemIndicators binds this text as it is, without the length cut
// that saveIndicator makes, so keep it within kParamContentMaxBytes.
constexpr const char* kKamaParams =
    "[{\"sequence\":1,\"name\":\"N1\",\"value\":100,\"defaultValue\":100,\"minValue\":1,\"maxValue\":200},"
    "{\"sequence\":2,\"name\":\"P1\",\"value\":3,\"defaultValue\":3,\"minValue\":1,\"maxValue\":5},"
    "{\"sequence\":3,\"name\":\"N2\",\"value\":100,\"defaultValue\":100,\"minValue\":1,\"maxValue\":200},"
    "{\"sequence\":4,\"name\":\"P2\",\"value\":3.14,\"defaultValue\":3.14,\"minValue\":1,\"maxValue\":5}]";

// A new entry reaches existing users at their next insertSystemIndicators call. A changed formula
// under an old name does not, because the row they already have is kept, while systemIndicators
// returns the new text at once. Names and formulas must use characters that GBK can hold, as they
// are converted when loaded.
constexpr BuiltinIndicator kBuiltinIndicators[] = {
    // EMA
    {"EMA", 1, 1, "",
     "EMA10:EMA(EMA(C,10),10), COLORGREEN, LINETHICK1;\n"
     "EMA30:EMA(EMA(C,30),10), COLORCYAN, LINETHICK1;\n"
     "IF (EMA10 >= REF(EMA10, 1), EMA10, DRAWNULL), COLORRED, LINETHICK1;\n"
     "IF (EMA30 >= REF(EMA30, 1), EMA30, DRAWNULL), COLORYELLOW, LINETHICK1;"
    },
    // VOL
    {"VOL", 1, 0, "",
     "VOLUME:VOL,VOLSTICK;\n"
     "MAVOL1:MA(VOLUME,5);\n"
     "MAVOL2:MA(VOLUME,10);"
    },
    // MACD
    {"MACD", 1, 0, "",
     "SHORT := 12;\n"
     "LONG := 26;\n"
     "MID := 9;\n"
     "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\n"
     "DEA:EMA(DIF,MID);\n"
     "MACD:(DIF-DEA)*2,COLORSTICK;"
    },
    // 博弈强弱
    {"博弈强弱", 1, 0, "",
     "RSV1 := (CLOSE-LLV(LOW, 9))/(HHV(HIGH, 9)-LLV(LOW, 9))*100;\n"
     "RSV2 := (CLOSE-LLV(LOW, 27))/(HHV(HIGH, 27)-LLV(LOW, 27))*100;\n"
     "J1 := SMA(RSV1, 3, 1);\n"
     "J2 := SMA(J1, 3, 1);\n"
     "趋势线 : 3*SMA(RSV2, 5, 1)-2*SMA(SMA(RSV2, 5, 1), 3, 1), LINETHICK2, COLORFF84FF;\n"
     "K : SMA(RSV2, 3, 1), LINETHICK2, COLORWHITE;\n"
     "D : SMA(K, 3, 1), LINETHICK2, COLORF408F4;\n"
     "买点准备 : IF(趋势线<=10, 30, 0), LINETHICK2, COLORYELLOW;\n"
     "卖点准备 : IF(CROSS(J2, J1) AND J2>85, 70, 100), LINETHICK2, COLOR00FF00;\n"
     "强弱界线 : 49, POINTDOT, LINETHICK3, COLOR99AACC;\n"
     "STICKLINE(趋势线>88, 100, 趋势线, 4, 1), COLORGREEN;\n"
     "STICKLINE(趋势线<=10, 0, 趋势线, 4, 1), COLORYELLOW;\n"
     "STICKLINE(COUNT(趋势线<REF(趋势线, 1) AND 趋势线<10, 2)=2, 0, 20, 4, 0), COLORRED;\n"
     "STICKLINE(CROSS(J2, J1) AND J2>85, 100, 80, 4, 0), COLORGREEN;\n"
     "DRAWICON(CROSS(趋势线, 49), 趋势线, 1), COLORRED;\n"
     "DRAWICON(FILTER(CROSS(D, K) AND D>81, 10), D*1.05, 2);\n"
     "DRAWTEXT(CROSS(趋势线, 49), 47, '转强'), COLORRED;\n"
     "DRAWTEXT(CROSS(49, 趋势线), 52, '转弱'), COLORGREEN;"
    },
    // EMA算法交易
    {"EMA算法交易", 2, 1, "",
     "SLOW:EMA(EMA(C,30),10);\n"
     "FAST:EMA(EMA(C, 10), 10);\n"
     "JINCHA: = CROSS(FAST, SLOW);\n"
     "SICHA: = CROSS(SLOW, FAST);\n"
     "ENTERLONG: JINCHA;\n"
     "EXITLONG: SICHA;\n"
     "ENTERSHORT: SICHA;\n"
     "EXITSHORT: JINCHA;\n"
     ";"
    },
    // PHISMOOTH
    {"PHISMOOTH", 1, 1, "",
     "最快线:PHISMOOTH(CLOSE,1),COLOR00A5FF,LINETHICK2;\n"
     "最慢线:PHISMOOTH(CLOSE,21),COLORFFFFFF,LINETHICK2;"
    },
    // WT_BOLL
    {"WT_BOLL", 1, 1, "",
     "中线:WTBOLL(CLOSE,1),COLORGREEN,LINETHICK2;\n"
     "IF (中线 >= REF(中线, 1), 中线, DRAWNULL), COLORRED, LINETHICK2;\n"
     "上轨2:WTBOLL(CLOSE,2),COLORRED,POINTDOT;\n"
     "上轨3:WTBOLL(CLOSE,3),COLORRED,POINTDOT;\n"
     "下轨2:WTBOLL(CLOSE,4),COLORGREEN,POINTDOT;\n"
     "下轨3:WTBOLL(CLOSE,5),COLORGREEN,POINTDOT;"
    },
    // KAMA
    {"KAMA", 1, 1, kKamaParams,
     "KAMA1:KAMA(CLOSE,N1,P1),COLOR00CCFF,LINETHICK2;\n"
     "KAMA2:KAMA(CLOSE,N2,P2),COLORCYAN,LINETHICK2;"
    },
    // CLUSTERAI
    {"CLUSTERAI", 1, 1, "",
     "OS:CLUSTERAI(CLOSE,2),NODRAW;\n"
     "TS:=CLUSTERAI(CLOSE,1);\n"
     "PERF:=CLUSTERAI(CLOSE,5);\n"
     "多头段:IF(OS=1, TS, DRAWNULL),COLORRED,LINETHICK2;\n"
     "空头段:IF(OS=0, TS, DRAWNULL),COLORGREEN,LINETHICK2;\n"
     "DRAWFLAG(CROSS(OS,0.5), TS, PERF, 1),COLORRED;\n"
     "DRAWFLAG(CROSS(0.5,OS), TS, PERF, 0),COLORGREEN;"
    },
    // 缠论
    {"缠论", 1, 1, "",
     "ZR:=CHANLUN(CLOSE,1);\n"
     "DRAWLINE(ZR=-1,LOW,ZR=1,HIGH,0),POINTDOT,COLORWHITE;\n"
     "DRAWLINE(ZR=1,HIGH,ZR=-1,LOW,0),POINTDOT,COLORWHITE;\n"
     "ZRZG:=CHANLUN(CLOSE,11);\n"
     "ZRZD:=CHANLUN(CLOSE,12);\n"
     "ZRSE:=CHANLUN(CLOSE,13);\n"
     "IF(ZRZG,ZRZG,DRAWNULL),POINTDOT,COLORWHITE;\n"
     "IF(ZRZD,ZRZD,DRAWNULL),POINTDOT,COLORWHITE;\n"
     "STICKLINE(ZRSE,ZRZD,ZRZG,0,0),COLORWHITE;\n"
     "BI:=CHANLUN(CLOSE,2);\n"
     "DRAWLINE(BI=-1,LOW,BI=1,HIGH,0),COLORYELLOW;\n"
     "DRAWLINE(BI=1,HIGH,BI=-1,LOW,0),COLORYELLOW;\n"
     "BIZG:=CHANLUN(CLOSE,21);\n"
     "BIZD:=CHANLUN(CLOSE,22);\n"
     "BISE:=CHANLUN(CLOSE,23);\n"
     "IF(BIZG,BIZG,DRAWNULL),COLORYELLOW;\n"
     "IF(BIZD,BIZD,DRAWNULL),COLORYELLOW;\n"
     "STICKLINE(BISE,BIZD,BIZG,0,0),COLORYELLOW;\n"
     "DUAN:=CHANLUN(CLOSE,3);\n"
     "DRAWLINE(DUAN=-1,LOW,DUAN=1,HIGH,0),COLORFF8000;\n"
     "DRAWLINE(DUAN=1,HIGH,DUAN=-1,LOW,0),COLORFF8000;\n"
     "DUANZG:=CHANLUN(CLOSE,31);\n"
     "DUANZD:=CHANLUN(CLOSE,32);\n"
     "DUANSE:=CHANLUN(CLOSE,33);\n"
     "IF(DUANZG,DUANZG,DRAWNULL),COLORFF8000;\n"
     "IF(DUANZD,DUANZD,DRAWNULL),COLORFF8000;\n"
     "STICKLINE(DUANSE,DUANZD,DUANZG,0,0),COLORFF8000;\n"
     "DUAN2:=CHANLUN(CLOSE,4);\n"
     "DRAWLINE(DUAN2=-1,LOW,DUAN2=1,HIGH,0),COLORFFAEC9;\n"
     "DRAWLINE(DUAN2=1,HIGH,DUAN2=-1,LOW,0),COLORFFAEC9;\n"
     "DUAN2ZG:=CHANLUN(CLOSE,41);\n"
     "DUAN2ZD:=CHANLUN(CLOSE,42);\n"
     "DUAN2SE:=CHANLUN(CLOSE,43);\n"
     "IF(DUAN2ZG,DUAN2ZG,DRAWNULL),COLORFFAEC9;\n"
     "IF(DUAN2ZD,DUAN2ZD,DRAWNULL),COLORFFAEC9;\n"
     "STICKLINE(DUAN2SE,DUAN2ZD,DUAN2ZG,0,0),COLORFFAEC9;\n"
     "SANBUY:=CHANLUN(CLOSE,36);\n"
     "SANSELL:=CHANLUN(CLOSE,37);\n"
     "DRAWTEXT(SANBUY, LOW, '三买'),COLOR0000FF;\n"
     "DRAWTEXT(SANSELL, HIGH, '三卖'),COLOR00FF00;\n"
     "SANBUY2:=CHANLUN(CLOSE,46);\n"
     "SANSELL2:=CHANLUN(CLOSE,47);\n"
     "DRAWTEXT(SANBUY2, LOW, '大三买'),COLOR00A5FF;\n"
     "DRAWTEXT(SANSELL2, HIGH, '大三卖'),COLORFF00FF;"
    },
};

// Counts UTF-8 bytes, not characters: a Chinese character usually takes three, so about 466 of
// them fill it.
constexpr std::size_t kParamContentMaxBytes = 1399;

// Runs `body` inside one transaction under the caller's lock; an error rolls back and passes on.
template <class F>
int inTransaction(ProgramDatabase& pdb, F&& body) {
    // Stands outside the try block, so a begin that fails leaves no transaction to roll back.
    // SQLite does not nest transactions, so the body must not call inTransaction again.
    pdb.db.execDML("begin;");
    try {
        const int result = body();
        // The commit is inside the try block, so a failed commit is rolled back too, and the
        // caller gets the row count only once the changes are committed.
        pdb.db.execDML("commit;");
        return result;
    } catch (...) {
        // An error from the rollback itself is swallowed, so that the rethrow below passes on the
        // first error, the one that explains the failure.
        try {
            pdb.db.execDML("rollback;");
        } catch (...) {
        }
        throw;
    }
}

// Reads columns by position, so every SELECT that feeds it must list user_id, name, content,
// indicator_type, is_primary, is_system and param_content in that order. The statement must stand
// on a row. Name, content and parameters are converted from UTF-8; the user id is taken as stored.
std::unique_ptr<ZRFormula> readFormulaRow(const CachedStatement& st) {
    auto f = std::make_unique<ZRFormula>(dbutil::fromUtf8(st.text(1)).c_str(), dbutil::fromUtf8(st.text(2)).c_str(),
                                         dbutil::fromUtf8(st.text(6)).c_str());
    f->user_id = st.text(0);
    f->indicator_type = st.int32(3);
    f->is_primary = st.int32(4);
    f->is_system = st.int32(5);
    return f;
}

}  // namespace

int saveFavoriteContract(ProgramDatabase& pdb, const char* userId, ZRContract& c) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // Delete and insert share one transaction, so if the insert fails the old favourite is still
    // there.
    return inTransaction(pdb, [&] {
        // A non-empty GUID marks a combination. This one flag picks the DELETE, the name that is
        // stored and whether guid is written, so the three always agree.
        const bool combination = c.GUID[0] != '\0';
        {
            auto del = CachedStatement::prepareOrThrow(
                pdb, combination ? "DELETE FROM user_favorite_contract WHERE user_id = ? AND guid = ?"
                                 : "DELETE FROM user_favorite_contract WHERE user_id = ? AND contract = ? AND guid IS NULL");
            // The second placeholder is the GUID or the contract code, matching the statement
            // chosen above. For a single contract the guid IS NULL condition spares a combination
            // that carries the same contract code.
            del.bind(1, userId ? userId : "").bind(2, combination ? dbutil::field(c.GUID) : dbutil::field(c.contract));
            del.execOrThrow();
        }
        // An id already in the descriptor is kept, so saving it again leaves the row's id
        // unchanged. A descriptor without one gives the replaced row a new id, and an id read
        // earlier then no longer finds it in deleteFavoriteContract. The id is written into the
        // caller's object and a rollback does not clear it.
        if (c.favoriteId[0] == '\0') newGuidHex(c.favoriteId);
        auto ins = CachedStatement::prepareOrThrow(
            pdb, "INSERT INTO user_favorite_contract (id, user_id, account_id, contract, contract_name, contract_type, "
                 "is_multi_leg, guid, mintick, exchange_type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        ins.bind(1, dbutil::field(c.favoriteId)).bind(2, userId ? userId : "");
        if (c.accountId[0] == '\0') ins.bindNull(3); else ins.bind(3, dbutil::field(c.accountId));
        ins.bind(4, dbutil::field(c.contract));
        // A combination is stored under its long name, yet loadFavoriteContracts puts this column
        // into contractName for both kinds.
        ins.bind(5, dbutil::toUtf8(combination ? dbutil::field(c.longName) : dbutil::field(c.contractName)));
        ins.bind(6, static_cast<int64_t>(c.contractType)).bind(7, c.isMultiLeg ? 1 : 0);
        // A single contract needs a real NULL here: the DELETE above looks for guid IS NULL, which
        // an empty string would not match, and a second save would then add a row instead of
        // replacing one.
        if (combination) ins.bind(8, dbutil::field(c.GUID)); else ins.bindNull(8);
        ins.bind(9, c.minTick).bind(10, static_cast<int64_t>(c.exchange_type));
        return ins.execOrThrow();
    });
}

std::vector<std::unique_ptr<ZRContract>> loadFavoriteContracts(ProgramDatabase& pdb, const char* userId) {
    std::vector<std::unique_ptr<ZRContract>> out;
    // Locals are destroyed in reverse order, so declaring the lock before the statement means the
    // statement is finished with before the lock is released. The other functions here keep the
    // same order.
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "SELECT id, user_id, account_id, contract, contract_name, contract_type, is_multi_leg, guid, mintick, "
             "exchange_type FROM user_favorite_contract WHERE user_id = ? ORDER BY contract, contract_name");
    st.bind(1, userId ? userId : "");
    while (st.stepRowOrThrow()) {
        // The constructor arguments are only a starting point; the fields are filled from the row
        // below, in the column order of the SELECT.
        auto c = std::make_unique<ZRContract>("", tillerbay::kContractKind4);
        dbutil::copyText(c->favoriteId, st.text(0));
        dbutil::copyText(c->userId, st.text(1));
        dbutil::copyText(c->accountId, st.text(2));
        dbutil::copyText(c->contract, st.text(3));
        // Only the name is converted to GBK; the ids, codes and GUID are copied as stored.
        dbutil::copyGbk(c->contractName, dbutil::fromUtf8(st.text(4)).c_str());
        // Read as 64 bits and then narrowed, mirroring the widening on save, so an unsigned value
        // above 2147483647 comes back unchanged.
        c->contractType = static_cast<uint32_t>(st.int64(5));
        c->isMultiLeg = st.int64(6) == 1;
        dbutil::copyText(c->GUID, st.text(7));
        c->minTick = st.real(8);
        c->exchange_type = static_cast<uint32_t>(st.int64(9));
        out.push_back(std::move(c));
    }
    return out;
}

// Both conditions must hold, so an id belonging to another user deletes nothing and gives 0. A
// null argument is bound as an empty string. One statement is atomic in SQLite by itself, so no
// explicit transaction is opened.
int deleteFavoriteContract(ProgramDatabase& pdb, const char* userId, const char* favoriteId) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(pdb, "DELETE FROM user_favorite_contract WHERE user_id = ? AND id = ?");
    st.bind(1, userId ? userId : "").bind(2, favoriteId ? favoriteId : "");
    return st.execOrThrow();
}

std::vector<std::unique_ptr<ZRFormula>> loadIndicators(ProgramDatabase& pdb, const char* userId, int32_t type) {
    std::vector<std::unique_ptr<ZRFormula>> out;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, type == 0 ? "SELECT user_id, name, content, indicator_type, is_primary, is_system, param_content FROM "
                         "fnd_indicator WHERE user_id = ? ORDER BY name"
                       : "SELECT user_id, name, content, indicator_type, is_primary, is_system, param_content FROM "
                         "fnd_indicator WHERE user_id = ? AND indicator_type = ? ORDER BY name");
    st.bind(1, userId ? userId : "");
    // Must follow the same test as the choice of SQL above: the statement for type 0 has a single
    // placeholder, and binding a second would be out of range.
    if (type != 0) st.bind(2, type);
    while (st.stepRowOrThrow()) out.push_back(readFormulaRow(st));
    return out;
}

// The name arrives in GBK and is converted to UTF-8 to match the stored form. Gives nullptr when
// the user has no such indicator; a null name is looked up as an empty one.
std::unique_ptr<ZRFormula> loadIndicator(ProgramDatabase& pdb, const char* userId, const char* name) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "SELECT user_id, name, content, indicator_type, is_primary, is_system, param_content FROM fnd_indicator "
             "WHERE user_id = ? AND name = ?");
    st.bind(1, userId ? userId : "").bind(2, dbutil::toUtf8(name ? name : ""));
    if (!st.stepRowOrThrow()) return nullptr;
    return readFormulaRow(st);
}

int saveIndicator(ProgramDatabase& pdb, const ZRFormula& f) {
    std::string params = dbutil::toUtf8(f.paramContent());
    if (params.size() > kParamContentMaxBytes) {
        // params[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte
        // (binary 10xxxxxx) the cut would split a character, so it moves back to that character's
        // first byte. For a three-byte character at bytes 1398 to 1400, cut goes from 1399 to 1398
        // and the whole character is left out.
        std::size_t cut = kParamContentMaxBytes;
        while (cut > 0 && (static_cast<unsigned char>(params[cut]) & 0xC0) == 0x80) --cut;
        params.resize(cut);
    }
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    return inTransaction(pdb, [&] {
        // With OR REPLACE a row that conflicts on a unique key is removed and written anew, so
        // every column must be supplied here; one left out would fall back to its default rather
        // than keep its old value.
        auto st = CachedStatement::prepareOrThrow(
            pdb, "INSERT OR REPLACE INTO fnd_indicator (user_id, name, content, indicator_type, is_primary, is_system, "
                 "param_content) VALUES (?, ?, ?, ?, ?, ?, ?)");
        // Only the parameter text is limited in length; the formula content is stored whole.
        st.bind(1, f.user_id).bind(2, dbutil::toUtf8(f.name)).bind(3, dbutil::toUtf8(f.content()));
        st.bind(4, f.indicator_type).bind(5, f.is_primary).bind(6, f.is_system != 0 ? 1 : 0).bind(7, params);
        return st.execOrThrow();
    });
}

// Uses only the user id and name of the formula, so the other fields need not be filled. Built-in
// indicators are deleted like any other, and a later insertSystemIndicators call puts them back.
int deleteIndicator(ProgramDatabase& pdb, const ZRFormula& f) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    return inTransaction(pdb, [&] {
        auto st = CachedStatement::prepareOrThrow(pdb, "DELETE FROM fnd_indicator WHERE user_id = ? AND name = ?");
        st.bind(1, f.user_id).bind(2, dbutil::toUtf8(f.name));
        return st.execOrThrow();
    });
}

int insertSystemIndicators(ProgramDatabase& pdb, const char* userId) {
    if (userId == nullptr || *userId == '\0' || std::strchr(userId, '\'') != nullptr) return 0;
    int inserted = 0;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    for (const BuiltinIndicator& b : kBuiltinIndicators) {
        // OR IGNORE skips a row that would break a unique key, so an indicator the user already
        // has keeps its own content. A skipped row adds 0 to the total: a user who has seven of
        // the ten gets 3.
        auto st = CachedStatement::prepareOrThrow(
            pdb, "INSERT OR IGNORE INTO fnd_indicator (user_id, name, content, indicator_type, is_primary, is_system, "
                 "param_content) VALUES (?, ?, ?, ?, ?, 1, ?)");
        // The table's texts are already UTF-8, so they are bound without the toUtf8 call that
        // saveIndicator needs.
        st.bind(1, userId).bind(2, b.name).bind(3, b.content).bind(4, b.type).bind(5, b.primary).bind(6, b.params);
        inserted += st.execOrThrow();
    }
    return inserted;
}

// Needs neither database nor lock, and builds new objects on each call that belong to the caller.
// The order is that of the table, not by name as in loadIndicators, and user_id is not set here.
std::vector<std::unique_ptr<ZRFormula>> systemIndicators() {
    std::vector<std::unique_ptr<ZRFormula>> out;
    for (const BuiltinIndicator& b : kBuiltinIndicators) {
        auto f = std::make_unique<ZRFormula>(dbutil::fromUtf8(b.name).c_str(), dbutil::fromUtf8(b.content).c_str(),
                                             dbutil::fromUtf8(b.params).c_str());
        f->indicator_type = b.type;
        f->is_primary = b.primary;
        f->is_system = 1;
        out.push_back(std::move(f));
    }
    return out;
}
