#pragma once
// Message volumes per contract and trade date (ctp_message_volume) and the user's per-contract message
// limits (ctp_contract_limit_setting). Every operation takes the data-access lock.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

class ProgramDatabase;

// The worker's per-contract message counters; the six counters come first, in this order.
struct MessageVolumeRecord {
    int32_t order_count = 0;
    int32_t cancel_open_count = 0;
    int32_t cancel_close_count = 0;
    int32_t cancel_fak_count = 0;
    int32_t filled_order_count = 0;
    int32_t query_count = 0;
    char contract[32] = {};  // at most 31 characters
    // The limits in force for the contract (the worker's own; 0 when read back here).
    int32_t order_limit = 0;
    int32_t cancel_limit = 0;
    int32_t filled_limit = 0;
    int32_t cancel_fak_limit = 0;
    int32_t info_limit = 0;
};

// Also the record of the limit-setting commands 820 and 821: 52 bytes, little-endian.
struct ContractLimitSetting {
    char contract[32];
    int32_t order_limit;
    int32_t cancel_limit;
    int32_t filled_limit;
    int32_t cancel_fak_limit;
    int32_t info_limit;
};
static_assert(sizeof(ContractLimitSetting) == 52);
static_assert(std::is_trivially_copyable_v<ContractLimitSetting>);

// Appends the stored counters of that trade date and account; returns the vector's size afterwards,
// or -1 after a logged failure (the records appended before it stay).
int loadMessageVolume(ProgramDatabase& pdb, const char* tradeDate, const char* accountId,
                      std::vector<MessageVolumeRecord>& out);
// Appends the account's limits; the vector's size afterwards, or -1 after a logged failure.
int loadContractLimitSettings(ProgramDatabase& pdb, const char* accountId, std::vector<ContractLimitSetting>& out);
// Raised: rows changed.
int writeContractLimitSetting(ProgramDatabase& pdb, const char* accountId, const ContractLimitSetting& setting);
int deleteContractLimitSettingRow(ProgramDatabase& pdb, const char* accountId, const char* contract);
// Insert or replace of one contract's counters of a trade date (last_updated_date now). Raised.
int writeMessageVolume(ProgramDatabase& pdb, const char* tradeDate, const char* accountId,
                       const MessageVolumeRecord& record);
// Deletes the stored counters older than 60 days; the number of rows deleted. Raised.
int purgeMessageVolumeHistory(ProgramDatabase& pdb);
