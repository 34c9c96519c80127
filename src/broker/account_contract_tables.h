#pragma once
// Account id -> that account's own copy of its kind's contract table. Written by the login (one copy
// per login, replacing an earlier one), read by the account workers and the ledger, released when the
// account stops and emptied when the market-data links stop at shut-down.
//
// Lifetime: the registry holds one reference to each copy; whoever keeps records of a copy beyond a
// single call holds its own reference (accountContractTableRef). A released copy is freed when its
// last reference goes, so the account's stop releases it only after its worker is gone and its
// ledger no longer reaches it.

#include <memory>

#include "broker/fix_string_object_pool_map.h"

// A copy of a table with the same capacity and the same current records, their pages shared with the
// other copies of the same records; null for a null source.
FIX_STRING_OBJECT_POOL_MAP* copyContractTable(const FIX_STRING_OBJECT_POOL_MAP* source);

// Stores the account's copy (taking it over); returns true when it replaced the copy of an earlier
// login (freed once nobody else holds it).
bool storeAccountContractTable(const char* accountId, FIX_STRING_OBJECT_POOL_MAP* table);

// The account's copy or null; the raw form is valid while the registry or a reference holds it.
FIX_STRING_OBJECT_POOL_MAP* findAccountContractTable(const char* accountId);
std::shared_ptr<FIX_STRING_OBJECT_POOL_MAP> accountContractTableRef(const char* accountId);

// Drops the registry's reference to the account's copy; false when it had none.
bool releaseAccountContractTable(const char* accountId);

// Releases every account's copy.
void freeAccountContractTables();
