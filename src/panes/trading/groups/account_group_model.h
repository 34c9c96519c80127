#pragma once
// What the account group setting pane edits, apart from its window: the candidate accounts and their
// display texts, the search over them, a group's members and ratios, and new group records. Texts
// shown are GBK; names and account ids travel as UTF-8 and plain bytes. Any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "transport/proxy/sender_records.h"

namespace panes::trading {

inline constexpr int kGroupMemberLimit = 16;

// The fields of an account record the pane keeps; the rest (passwords, addresses) never reach it.
struct GroupAccount {
  std::string id;
  std::string nameUtf8;
  std::string investorId;
  int exchangeType = 0;  // 4: a simulated account on the local simulated CTP
};

struct GroupCandidate {
  std::string accountId;
  std::string text;  // GBK
};

// "name-investor", else the non-empty one, else the account id (GBK).
std::string groupAccountText(const GroupAccount& account);
// Every account in the order given, but "PAPERCTP" only beside another simulated account (kind 4),
// the one it can run and copy-trade with.
std::vector<GroupCandidate> groupCandidates(const std::vector<GroupAccount>& accounts);
// Indices of the candidates whose text or account id holds the search text (byte for byte, case
// counts); all of them for an empty search.
std::vector<int> filterGroupCandidates(const std::vector<GroupCandidate>& candidates, const std::string& searchGbk);
// A member's shown text: its candidate's, else its bare account id.
std::string groupMemberText(const std::vector<GroupCandidate>& candidates, const std::string& accountId);

// The longest head of `utf8` of at most `limit` bytes that ends on a character boundary.
std::string cutUtf8(const std::string& utf8, std::size_t limit);
// A zeroed record for a new group (id 0, mode 0, no members) named by the first 63 bytes.
AccountGroupRecord newGroupRecord(const std::string& nameUtf8);
std::string groupName(const AccountGroupRecord& group);  // UTF-8
std::string groupTitle(const AccountGroupRecord& group);  // GBK, the name and "-跟单"
std::string memberAccountId(const AccountGroupMember& member);
int memberCount(const AccountGroupRecord& group);  // clamped to 0..16

enum class MemberAdd { Added, AlreadyMember, Full };
// Adds an account (cut to 32 characters) with ratio 1.0, or finds it; `index` is the member's row.
MemberAdd addGroupMember(AccountGroupRecord& group, const std::string& accountId, int* index);
// Removes a member, moving the later ones up; false when there is no such member.
bool removeGroupMember(AccountGroupRecord& group, int index);
// A typed ratio read as the C library reads a leading number (no number reads as 0); nothing unless
// it lies in (0, 100].
std::optional<double> parseGroupRatio(const std::string& text);
std::string groupRatioText(double ratio);  // "%.2f"
// Whether two records hold the same group, members and ratios.
bool sameGroupRecord(const AccountGroupRecord& a, const AccountGroupRecord& b);

}  // namespace panes::trading
