#pragma once
// The rows of the message volume pane: one per account and contract with the day's counts and the
// back end's over-limit mark, kept in display order (account id ascending by bytes, then message
// volume descending, then contract code ascending by bytes). A reply replaces an account's rows; a
// push overwrites the row of its account and contract or adds one. UI thread.

#include <cstdint>
#include <string>
#include <vector>

struct QKContractMessageVolumeUpdate;
struct QKMessageVolumeRow;

namespace panes::trading {

struct MessageVolumeRow {
  std::string accountId;  // at most 32 characters
  std::string contract;   // at most 31 characters
  int32_t orderCount = 0, cancelCount = 0, tradeCount = 0, fakCancelCount = 0, messageVolume = 0, overLimit = 0;
};

MessageVolumeRow messageVolumeRowOf(const QKContractMessageVolumeUpdate& u);
MessageVolumeRow messageVolumeRowOf(const std::string& accountId, const QKMessageVolumeRow& r);

bool messageVolumeRowBefore(const MessageVolumeRow& a, const MessageVolumeRow& b);
void sortMessageVolumeRows(std::vector<MessageVolumeRow>& rows);

// Drops every row of the account and appends the reply's rows, then sorts the whole list.
void replaceAccountRows(std::vector<MessageVolumeRow>& rows, const std::string& accountId,
                        const std::vector<MessageVolumeRow>& reply);
// Drops the rows of accounts not in the list, keeping the order of the others.
void keepAccounts(std::vector<MessageVolumeRow>& rows, const std::vector<std::string>& accounts);

// Merges pushed rows in order. True when the order may have changed (a row was added or its message
// volume changed); `added` tells whether the list grew.
bool mergePushedRows(std::vector<MessageVolumeRow>& rows, const std::vector<MessageVolumeRow>& pushed, bool* added);

}  // namespace panes::trading
