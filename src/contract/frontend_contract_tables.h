#pragma once

// The front end's contract tables, one per exchange kind 0..7, filled from the contract lists the
// back end publishes. Descriptors keep shared references (ContractInfoRef) into them: when the client
// proxy replaces a kind's table, the old one lives on until the last reference to one of its records
// is gone, so no descriptor dangles.
//
// Locking: the table slots and every change of a table (placeholders, the proxy's fills) are guarded
// by frontendContractTablesMutex(); lookups take it. Records are never moved, so a record reference
// stays valid for the life of its table.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "shared/records/exchange_type.h"
#include "broker/fix_string_object_pool_map.h"
#include "contract/zr_contract.h"

namespace tillerbay {

using ContractTable = FIX_STRING_OBJECT_POOL_MAP;

// Capacity of a table that a lookup creates before any contract list has arrived.
inline constexpr int kLookupTableCapacity = 100000;
inline constexpr int kLookupTableCapacitySopt = 50000;

std::mutex& frontendContractTablesMutex();

// The current table of a kind, or null (also for a kind outside 0..7).
std::shared_ptr<ContractTable> frontendContractTable(int exchangeType);
// Installs (or with null removes) the table of a kind; the previous one stays alive while referred to.
void replaceFrontendContractTable(int exchangeType, std::shared_ptr<ContractTable> table);
// Drops all eight tables (shut-down and tests).
void resetFrontendContractTables();

// The record of a code in the table of `exchangeType` (kinds outside 0..7 use table 3 for contract
// kinds 0 and 1, table 0 otherwise), or null. A code the table does not hold is registered as a
// placeholder (the table is created when missing) and gives null until the contract list fills it.
ContractInfoRef findContractTradeInfo(const char* code, int contractKind, int exchangeType);

// Calls `callback` for every record of every existing table, tables 0..7 in order, records in pool
// order, placeholders included. The callback runs under the tables' lock and must not look up again.
void forEachContractTradeInfo(std::function<void(ExchangeType exchangeType, const ContractTradeInfo* info)> callback);

} // namespace tillerbay
