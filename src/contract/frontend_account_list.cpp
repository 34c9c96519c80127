/*
 * Holds the process-wide account list, finds accounts in it by id, and sorts it by exchange rank
 * and then by name. The list may be absent and may hold null entries, which lookup and sorting
 * both tolerate.
 */
#include "contract/frontend_account_list.h"

#include <algorithm>
#include <cstring>

#include "core/text_util.h"

namespace tillerbay {

std::unique_ptr<FrontendAccountList> frontendAccountList;

int exchangeRank(int32_t exchangeType) noexcept {
    switch (exchangeType) {
    case 0: return 0; // CTP
    case 3: return 1; // SOPT
    // Type 1 becomes 11, which keeps other types from 0 up behind the two above.
    default: return exchangeType + 10;
    }
}

// The list keeps ownership, so the pointer dies with its entry; sorting does not invalidate it.
CTPAccount* findAccountById(const char* accountId) {
    if (!frontendAccountList || accountId == nullptr) {
        return nullptr;
    }
    for (const auto& account : *frontendAccountList) {
        if (account && std::strcmp(account->id, accountId) == 0) {
            return account.get();
        }
    }
    return nullptr;
}

void sortAccountList() {
    if (!frontendAccountList) {
        return;
    }
    std::stable_sort(frontendAccountList->begin(), frontendAccountList->end(),
                     [](const std::unique_ptr<CTPAccount>& a, const std::unique_ptr<CTPAccount>& b) {
                         // Nulls go last, and two nulls compare as equal, as the sort requires.
                         if (!a) {
                             return false;
                         }
                         if (!b) {
                             return true;
                         }
                         const int rankA = exchangeRank(a->exchange_type);
                         const int rankB = exchangeRank(b->exchange_type);
                         if (rankA != rankB) {
                             return rankA < rankB;
                         }
                         return lessGbkNoCase(a->account_name, b->account_name);
                     });
}

void clearAccountList(FrontendAccountList& list) { FrontendAccountList().swap(list); }

} // namespace tillerbay
