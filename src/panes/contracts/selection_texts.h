#pragma once
// The tabs of the contract selection pane per account kind, their titles, and the cut of its short
// selection texts.

#include <cstdint>
#include <string>
#include <vector>

namespace panes::contracts {

// Tab ids in header order for an exchange kind; a picker never offers the arbitrage tab (4).
std::vector<int32_t> tabsOfKind(int32_t exchangeType, bool picker);
// The title (UTF-8) of a tab on an account of that kind.
std::string tabTitle(int32_t tab, int32_t exchangeType);
// A GBK text cut to at most 32 bytes, never inside a two-byte character.
std::string cutText(const char* gbk);

}  // namespace panes::contracts
