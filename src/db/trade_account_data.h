#pragma once
// Trading accounts (user_trade_account), the once-per-account position-import flag and the list of
// stock-option underlyings. Every operation takes the data-access lock; failures are raised
// (CppSQLite3Exception). Credentials (password, authentication code, additional credential) live
// only in the enciphered database: nothing here writes them to a log or trace.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CppSQLite3Query;
class ProgramDatabase;
struct CTPAccount;

struct StockOptionUnderlying {
    char code[7] = {};        // at most 6 characters of `underlying`
    char exchange[16] = {};   // at most 15
    char code_copy[7] = {};   // the same code again
    char name[33] = {};       // at most 32 characters of underlying_name, as stored
    double multiplier = 0;
    double tick = 0;  // column mintick
};

using StockOptionUnderlyingMap = std::unordered_map<std::string, std::unique_ptr<StockOptionUnderlying>>;

// Row reader (no lock) of a "SELECT *" row of user_trade_account: every column looked up by name
// (a missing one raises "Invalid field name requested"), names converted to the system code page,
// the interface library paths set from the exchange kind (stored paths are never used).
std::unique_ptr<CTPAccount> buildTradeAccountFromRow(const CppSQLite3Query& row);

// Null when there is no such account.
std::unique_ptr<CTPAccount> loadTradeAccount(ProgramDatabase& pdb, const char* accountId);
// The user's accounts by exchange kind, broker name and investor id.
std::vector<std::unique_ptr<CTPAccount>> loadTradeAccounts(ProgramDatabase& pdb, const char* userId);
// Replaces the account's row by one with the eighteen stored fields, in one transaction: raised,
// and a failed insert leaves the old row as it was.
void saveTradeAccount(ProgramDatabase& pdb, const CTPAccount& account);
// is_login = 1 for a non-zero flag, else 0; the rows changed.
int setTradeAccountLoginFlag(ProgramDatabase& pdb, const char* accountId, int flag);
// Deletes every account of the account's user with its exchange kind and investor id; the rows changed.
int deleteTradeAccountByInvestor(ProgramDatabase& pdb, const CTPAccount& account);

// 0 when the account has no row.
int getPositionImportFlag(ProgramDatabase& pdb, const char* accountId);
void setPositionImportFlag(ProgramDatabase& pdb, const char* accountId, int flag);

// Every underlying by its (six-character) code; of two rows with the same code the later one wins.
StockOptionUnderlyingMap loadStockOptionUnderlyings(ProgramDatabase& pdb);
