#pragma once
// The pieces of the worker's account query commands that stand on their own: the joined text of a
// notice answer, the days a settlement download asks for, and the contract state of a
// reconciliation row.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/records/qk_trade_records.h"

struct ContractTradeInfo;
struct FutureStrategy;
struct QKCommand;

// Bytes of the payload that the command carries (a non-positive length: a NUL-terminated text).
std::size_t commandPayloadBytes(const QKCommand& command) noexcept;

// Rows without content are skipped; rows after the first are separated by a line feed; a non-empty
// title (the send time) stands as "[title]\r\n" before its content.
std::string joinNoticeRows(const std::vector<QKNoticeData>& rows);

// The payload's first int32 when the payload has 4 bytes or more and it lies in 1 to 60, else 6.
int settlementDownloadDays(const QKCommand& command) noexcept;

// 2 when the strategy's leg on the contract is blocked (expired or missing); else 1 when the
// contract's expiry stamp is set, lies no later than the current hour plus two days and the time is
// still before the stamp plus one day; else 0.
int32_t reconcileContractState(const FutureStrategy* strategy, const char* contract, const ContractTradeInfo* info,
                               int64_t nowSeconds);
