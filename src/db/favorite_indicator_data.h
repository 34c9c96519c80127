#pragma once
// The front end's favourite contracts (user_favorite_contract) and the user's indicator formulas
// (fnd_indicator). Every operation takes the data-access lock and raises CppSQLite3Exception; a
// transaction that meets an error is rolled back before the error passes on.

#include "db/zr_formula.h"

#include <cstdint>
#include <memory>
#include <vector>

class ProgramDatabase;
namespace tillerbay { class ZRContract; }
using tillerbay::ZRContract;

// Replaces one favourite: a combination by its GUID, a single contract by its code. Gives the
// descriptor a new favourite id when it has none. Returns the rows of the insert.
int saveFavoriteContract(ProgramDatabase& pdb, const char* userId, ZRContract& contract);
// The user's favourites ordered by contract, then name.
std::vector<std::unique_ptr<ZRContract>> loadFavoriteContracts(ProgramDatabase& pdb, const char* userId);
// Deletes one favourite of the user by its id; returns the rows changed.
int deleteFavoriteContract(ProgramDatabase& pdb, const char* userId, const char* favoriteId);

// The user's indicators ordered by name; type 0 for all, else only that indicator_type.
std::vector<std::unique_ptr<ZRFormula>> loadIndicators(ProgramDatabase& pdb, const char* userId, int32_t type);
std::unique_ptr<ZRFormula> loadIndicator(ProgramDatabase& pdb, const char* userId, const char* name);
// Stores the parameter text cut to its first 1,399 bytes (UTF-8). Returns the rows changed.
int saveIndicator(ProgramDatabase& pdb, const ZRFormula& formula);
int deleteIndicator(ProgramDatabase& pdb, const ZRFormula& formula);
// Inserts the ten built-in indicators the user lacks; the number inserted. 0 for an absent or empty
// user id or one holding a single quote.
int insertSystemIndicators(ProgramDatabase& pdb, const char* userId);
// The ten built-in indicators as formula objects, as loading them after insertSystemIndicators
// gives them (texts in GBK, indicator_type set, marked as system indicators).
std::vector<std::unique_ptr<ZRFormula>> systemIndicators();
