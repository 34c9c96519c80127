#pragma once
// Commission and margin rates per user, account and contract (future_contract_commission,
// future_contract_margin_rate), and the maker-service user record (fnd_user). The user record
// carries credentials: it is stored only in the enciphered database and never logged.

#include "shared/records/contract_trade_info.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

class ProgramDatabase;
struct CThostFtdcInstrumentCommissionRateField;

// The maker-service user of the loopback commands 130 and 131: 196 bytes.
struct CTPUser {
    char user_id[33];
    char email[33];
    char password[65];
    char web_token[65];
};
static_assert(sizeof(CTPUser) == 196);
static_assert(std::is_trivially_copyable_v<CTPUser>);

// Copies the six stored commission ratios of the info's contract into the info (NULL reads as 0);
// no row leaves it unchanged. Returns 0; raised.
int loadCommissionRate(ProgramDatabase& pdb, const char* userId, const char* accountId, ContractTradeInfo& info);
// Raised: rows changed.
int saveCommissionRate(ProgramDatabase& pdb, const char* userId, const char* accountId, const char* contract,
                       const CThostFtdcInstrumentCommissionRateField& rate);
// One contract's margin rates as the database writer stores them (write request 560): values only;
// the statement is fixed and every value bound.
struct MarginRateRow {
    char userId[33];
    char accountId[33];
    char contract[33];
    double longByMoney, longByVolume, shortByMoney, shortByVolume, optionFixedMargin;
    int32_t isRelative;
};
MarginRateRow makeMarginRateRow(const char* userId, const char* accountId, const char* contract, double longByMoney,
                                double longByVolume, double shortByMoney, double shortByVolume,
                                double optionFixedMargin, int32_t isRelative);
// Insert or replace of the row (last_updated_date now). Raised: rows changed.
int writeMarginRate(ProgramDatabase& pdb, const MarginRateRow& row);
// -1 without an info, 0 without a row, 1 when read: ratios in (0, 1] and a positive option fixed
// margin replace the info's values; others leave them. Raised.
int loadMarginRate(ProgramDatabase& pdb, const char* userId, const char* accountId, ContractTradeInfo* info);

// One transaction: the rows of the record's e-mail are replaced by the record. Returns the rows of
// the insert; raised (the transaction is rolled back first).
int storeMakerUser(ProgramDatabase& pdb, const CTPUser& user);
// The first user of that e-mail, or null. Raised.
std::unique_ptr<CTPUser> queryMakerUser(ProgramDatabase& pdb, const char* email);
