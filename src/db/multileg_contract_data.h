#pragma once
// Multi-leg contracts in the program database (future_multileg_contract): the worker's pooled
// MultilegContract records. queryMultilegContract runs under a data-access lock its caller holds;
// the other operations take it themselves.

#include "shared/strategy_model/multileg_contract.h"

#include <cstdint>
#include <memory>

class ProgramDatabase;

// Whether a row of that user, account and combination id (decimal text) exists; false when there is
// none, the id is not a number or the statement cannot be prepared.
bool multilegContractExists(ProgramDatabase& pdb, const char* userId, const char* accountId, const char* idText);

// The row as a new record with at most four legs parsed from leg_list, or null (no row, or the
// statement cannot be prepared). No lock: the caller holds it.
std::unique_ptr<MultilegContract> queryMultilegContract(ProgramDatabase& pdb, const char* userId,
                                                        const char* accountId, int64_t id);
// Takes the lock and runs queryMultilegContract.
std::unique_ptr<MultilegContract> loadMultilegContract(ProgramDatabase& pdb, const char* userId,
                                                       const char* accountId, int64_t id);
// INSERT OR REPLACE of the row from the record; raised; returns the rows changed.
int storeMultilegContract(ProgramDatabase& pdb, const MultilegContract& contract);
