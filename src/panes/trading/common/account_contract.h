#pragma once
// What the trading panes read of an account and of a contract it trades: the account's name as the
// cells show it, its exchange kind, and the contract's record in the front end's contract table of that
// kind (copied out under the tables' lock). Texts in GBK. Any thread that may read the account list.

#include <cstdint>
#include <string>

namespace panes::trading {

// The account's name when the front end lists it with one, else the bare id ("" for "").
std::string accountCellText(const std::string& accountId);
// The kind of the listed account; 0 for an empty id or an account the list does not hold.
int32_t accountExchangeKind(const std::string& accountId);

struct AccountContract {
  bool found = false;
  std::string name;
  double tick = 0;
  double multiple = 0;
  bool isOption = false;
};
// The contract in the table of the account's kind; not found for a kind above 7 or an absent code.
AccountContract lookUpAccountContract(const std::string& accountId, const std::string& code);
// The same in the table of a kind.
AccountContract lookUpKindContract(int32_t kind, const std::string& code);

}  // namespace panes::trading
