#pragma once
// Per-account options (user_ctp_account_option) and node trading options (global_option): key and
// text-value pairs. Values are stored as decimal text and read the way strtod reads them (a text
// without a leading number reads as 0, NULL as the empty text), truncated toward zero.
//
// Failure style: raised (CppSQLite3Exception to the caller). The read*/write*/save*AccountOption
// operations take no lock: they run under a hold of the data-access lock taken by their caller.
// The load*/save*Options operations take the lock themselves.

#include "db/node_option.h"

#include <string>

class ProgramDatabase;
struct CTPAccount;

inline constexpr const char* kOptionSingleStrategyHoldPositionUpperLimit = "m_single_strategy_hold_position_upper_limit";
inline constexpr const char* kOptionMaxLossPerDayToOpenPosition = "m_n_max_loss_per_day_to_open_position";
// Whether the login reconciliation also cancels the orders of other terminals (1) or leaves them (0).
inline constexpr const char* kOptionTakeOverExternalOrders = "m_is_take_over_external_orders";

// The first stored value of the user, account and key; NaN when there is no row.
double readAccountOption(ProgramDatabase& pdb, const char* userId, const char* accountId, const char* key);
void saveAccountOption(ProgramDatabase& pdb, const char* userId, const char* accountId, const char* key,
                       const char* value);
// Reads the two risk limits of the account; a stored number replaces its field.
void loadAccountRiskOptions(ProgramDatabase& pdb, CTPAccount& account);
// The account's take-over setting: a stored number other than 0 is on, 0 off; without a row the
// fallback. Takes the lock.
bool loadTakeOverExternalOrders(ProgramDatabase& pdb, const CTPAccount& account, bool fallback);

double readGlobalOption(ProgramDatabase& pdb, const char* key);
void writeGlobalOption(ProgramDatabase& pdb, const char* key, const char* value);
// Reads the eleven keys (a stored number replaces the field), then normalizeNodeOption.
void loadGlobalOptions(ProgramDatabase& pdb, NodeOption& option);
// Writes the eleven values as decimal text, as they are (no clamping).
void saveGlobalOptions(ProgramDatabase& pdb, const NodeOption& option);

// The option-value reading: strtod of the text, truncated toward zero, kept within 32 bits.
int optionValueToInt(double value);
double parseOptionValue(const char* text);
