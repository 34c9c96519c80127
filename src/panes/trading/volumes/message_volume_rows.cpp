/*
 * Converts two record layouts into one row type and edits lists that the caller owns; nothing is
 * kept between calls. A reply goes through a replace that sorts the whole list, whereas a merge
 * only reports that the order may be stale and leaves the sorting to its caller.
 */
#include "panes/trading/volumes/message_volume_rows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "backend/worker/message_volume.h"

namespace panes::trading {

namespace {

// strnlen bounds the scan, so a field filled to its last byte without a terminator is not read
// past n.
std::string fixed(const char* text, std::size_t n) { return std::string(text, strnlen(text, n)); }

// The push and the reply row name their counts alike.
template <class Record>
MessageVolumeRow withCounts(MessageVolumeRow r, const Record& s) {
  r.orderCount = s.orderCount;
  r.cancelCount = s.cancels;
  r.tradeCount = s.filledCount;
  r.fakCancelCount = s.fakCancelCount;
  r.messageVolume = s.total;
  r.overLimit = s.limitReached;
  return r;
}

}  // namespace

MessageVolumeRow messageVolumeRowOf(const QKContractMessageVolumeUpdate& u) {
  MessageVolumeRow r;
  r.accountId = fixed(u.accountId, 32);
  r.contract = fixed(u.contract, 31);
  return withCounts(std::move(r), u);
}

MessageVolumeRow messageVolumeRowOf(const std::string& accountId, const QKMessageVolumeRow& row) {
  MessageVolumeRow r;
  r.accountId = accountId.substr(0, 32);
  r.contract = fixed(row.contract, 31);
  return withCounts(std::move(r), row);
}

// Within one account, volumes 5 and 9 put the 9 first; equal volumes fall back to the contract.
bool messageVolumeRowBefore(const MessageVolumeRow& a, const MessageVolumeRow& b) {
  // std::string compares as unsigned bytes.
  if (a.accountId != b.accountId) return a.accountId < b.accountId;
  if (a.messageVolume != b.messageVolume) return a.messageVolume > b.messageVolume;
  return a.contract < b.contract;
}

void sortMessageVolumeRows(std::vector<MessageVolumeRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), messageVolumeRowBefore);
}

// An empty reply leaves the account without rows. Neither accountId nor reply may refer into rows,
// which is erased from first.
void replaceAccountRows(std::vector<MessageVolumeRow>& rows, const std::string& accountId,
                        const std::vector<MessageVolumeRow>& reply) {
  std::erase_if(rows, [&](const MessageVolumeRow& r) { return r.accountId == accountId; });
  rows.insert(rows.end(), reply.begin(), reply.end());
  sortMessageVolumeRows(rows);
}

// An empty account list removes every row.
void keepAccounts(std::vector<MessageVolumeRow>& rows, const std::vector<std::string>& accounts) {
  std::erase_if(rows, [&](const MessageVolumeRow& r) {
    return std::find(accounts.begin(), accounts.end(), r.accountId) == accounts.end();
  });
}

bool mergePushedRows(std::vector<MessageVolumeRow>& rows, const std::vector<MessageVolumeRow>& pushed, bool* added) {
  bool reorder = false;
  if (added != nullptr) *added = false;
  for (const MessageVolumeRow& p : pushed) {
    // The search also covers rows appended earlier in this call, so two pushes for one new
    // contract add a single row and the later values win.
    auto it = std::find_if(rows.begin(), rows.end(), [&](const MessageVolumeRow& r) {
      return r.accountId == p.accountId && r.contract == p.contract;
    });
    if (it != rows.end()) {
      if (it->messageVolume != p.messageVolume) reorder = true;
      *it = p;
    } else {
      rows.push_back(p);
      reorder = true;
      if (added != nullptr) *added = true;
    }
  }
  return reorder;
}

}  // namespace panes::trading
