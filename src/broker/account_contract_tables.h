#pragma once
// accountContractTables: account id -> that account's own copy of its kind's contract table. Written
// by the login (one copy per login, replacing an earlier one), read by the account workers, emptied
// when the market-data links stop at shut-down.

#include "broker/fix_string_object_pool_map.h"
#include "core/universal_map.h"

using AccountContractTableRegistry = zr_universal_map_fixed_readwrite_lock<FIX_STRING_OBJECT_POOL_MAP*, 33>;

// The registry, created on first use (again after it was freed).
AccountContractTableRegistry& accountContractTables();

// A copy of a table with the same capacity and the same current records; null for a null source.
FIX_STRING_OBJECT_POOL_MAP* copyContractTable(const FIX_STRING_OBJECT_POOL_MAP* source);

// Stores the account's copy; returns true when it replaced (and freed) a copy of an earlier login.
bool storeAccountContractTable(const char* accountId, FIX_STRING_OBJECT_POOL_MAP* table);

// The account's copy or null (valid until the registry is emptied at shut-down).
FIX_STRING_OBJECT_POOL_MAP* findAccountContractTable(const char* accountId);

// Frees every account's copy, empties the registry (under its writer lock) and frees the registry.
void freeAccountContractTables();
