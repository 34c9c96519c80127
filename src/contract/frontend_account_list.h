#pragma once

// The front end's list of the signed-in user's trading accounts, consulted by panes and the contract
// helpers by account id. The trading-account login list rebuilds it from the accounts the back end
// lists: it clears the old list, builds one record per account, then sorts it.
//
// The list belongs to the user-interface thread: it is rebuilt and read there (and by front-end jobs
// that the interface thread waits for); it takes no lock of its own.

#include <cstdint>
#include <memory>
#include <vector>

#include "shared/records/ctp_account.h"

namespace tillerbay {

using FrontendAccountList = std::vector<std::unique_ptr<CTPAccount>>;

// Absent (null) until the login list first builds it.
extern std::unique_ptr<FrontendAccountList> frontendAccountList;

// The record with that account id, or null (also when the list is absent or the id is null).
CTPAccount* findAccountById(const char* accountId);

// The place of an exchange kind in account lists: CTP 0, SOPT 1, any other kind its value + 10.
int exchangeRank(int32_t exchangeType) noexcept;

// Sorts the list in place, stably: CTP accounts first, then stock-option (SOPT) accounts, then the
// other kinds by their value; equal kinds by display name in the GBK name order. Null entries go last.
// Nothing when the list is absent.
void sortAccountList();

// Deletes every record (its ledger with it), empties the list and releases its storage.
void clearAccountList(FrontendAccountList& list);

} // namespace tillerbay
