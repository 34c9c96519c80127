/*
 * Keeps one shared contract table for each exchange kind and finds, swaps, clears and walks them
 * under a single mutex. A lookup either returns a reference that keeps the record's table alive,
 * or leaves a placeholder under the code for a later contract list to fill. Replacing or resetting
 * only lets go of the slots' own references, so a table in use elsewhere outlives its slot. The
 * mutex is not recursive, so code that already holds it must not call a function here that locks.
 */
#include "contract/frontend_contract_tables.h"

#include <array>
#include <cstring>
#include <new>

#include "shared/records/wire_records.h"

namespace tillerbay {

namespace {

constexpr int kKinds = 8;
constexpr int kSoptTable = 3;

std::array<std::shared_ptr<ContractTable>, kKinds>& tables() {
    static std::array<std::shared_ptr<ContractTable>, kKinds> slots; // guarded by the tables' mutex
    return slots;
}

bool isKind(int exchangeType) { return exchangeType >= 0 && exchangeType < kKinds; }

} // namespace

std::mutex& frontendContractTablesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ContractTable> frontendContractTable(int exchangeType) {
    if (!isKind(exchangeType)) {
        return nullptr;
    }
    std::lock_guard lock(frontendContractTablesMutex());
    return tables()[exchangeType];
}

void replaceFrontendContractTable(int exchangeType, std::shared_ptr<ContractTable> table) {
    if (!isKind(exchangeType)) {
        return;
    }
    std::shared_ptr<ContractTable> old;
    {
        std::lock_guard lock(frontendContractTablesMutex());
        old = std::move(tables()[exchangeType]);
        tables()[exchangeType] = std::move(table);
    }
    // `old` is released outside the lock; descriptors may keep it alive longer.
}

void resetFrontendContractTables() {
    // Declared before the lock, so it is destroyed after the unlock and the tables are released
    // without holding the mutex.
    std::array<std::shared_ptr<ContractTable>, kKinds> old;
    std::lock_guard lock(frontendContractTablesMutex());
    old.swap(tables());
}

ContractInfoRef findContractTradeInfo(const char* code, int contractKind, int exchangeType) {
    // With exchangeType 9, contract kind 1 gives table 3 and contract kind 2 gives table 0.
    const int kind = isKind(exchangeType) ? exchangeType : ((contractKind == 0 || contractKind == 1) ? kSoptTable : 0);
    std::lock_guard lock(frontendContractTablesMutex());
    // A reference to the slot, so a table created below is installed in the slot itself.
    std::shared_ptr<ContractTable>& table = tables()[kind];
    if (table && code != nullptr) {
        if (const ContractTradeInfo* info = table->find(code)) {
            // Registered earlier but not filled yet: the caller gets null, just as for an unknown
            // code.
            if (info->isPlaceholder) {
                return nullptr;
            }
            return ContractInfoRef(table, info);
        }
    }
    if (code == nullptr || code[0] == '\0') {
        return nullptr;
    }
    if (!table) {
        try {
            table = std::make_shared<ContractTable>(kind == kSoptTable ? kLookupTableCapacitySopt : kLookupTableCapacity);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    // Register a placeholder; the back end's contract list fills it later.
    ContractTradeInfo* record = table->acquire(code);
    if (record == nullptr) {
        return nullptr;
    }
    // All fields start at zero, so until the fill only the code and the flag below are set.
    std::memset(static_cast<void*>(record), 0, sizeof(ContractTradeInfo));
    copyFixedText(record->contract, code);
    record->isPlaceholder = true;
    return nullptr;
}

void forEachContractTradeInfo(std::function<void(ExchangeType exchangeType, const ContractTradeInfo* info)> callback) {
    if (!callback) {
        return;
    }
    {
        std::lock_guard lock(frontendContractTablesMutex());
        for (int kind = 0; kind < kKinds; ++kind) {
            const std::shared_ptr<ContractTable>& table = tables()[kind];
            if (!table) {
                continue;
            }
            const ContractTradeInfo* records = table->records();
            for (int i = 0; i < table->used(); ++i) {
                callback(static_cast<ExchangeType>(kind), &records[i]);
            }
        }
    }
    callback = nullptr; // released afterwards, outside the lock
}

} // namespace tillerbay
