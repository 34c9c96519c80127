#pragma once
// The 728-byte contract record of an account's contract list (bulk frames of the contract table): a
// compact copy of one ContractTradeInfo, each field taken from its offset there, texts cut to one
// less than their width, flag bytes widened to 0 or 1 and the two dates sign-extended to 64 bits.

#include <cstddef>
#include <vector>

struct ContractTradeInfo;
class FIX_STRING_OBJECT_POOL_MAP;

inline constexpr std::size_t kContractListRecordSize = 728;

void fillContractListRecord(const ContractTradeInfo& info, unsigned char* out);

// The records of every contract of the table in insertion order (a code mapped anew keeps only its
// current record); empty for a null table.
std::vector<unsigned char> contractListRecords(const FIX_STRING_OBJECT_POOL_MAP* table);
