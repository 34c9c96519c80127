/*
 * Builds the account list the pane offers and edits fixed-size group records in place, without a
 * window, a lock or shared state. Accounts go through groupCandidates, and its result is what
 * filterGroupCandidates indexes and groupMemberText looks texts up in. Text fields of a record are
 * read through a bounded copy and its member count through a clamp, so adding, removing and
 * comparing stay inside the member array even when the stored count is out of range. Changes touch
 * the caller's record alone; sending it on is the caller's step.
 */
#include "panes/trading/groups/account_group_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/code_page.h"

namespace panes::trading {

namespace {

// Stops at the first zero byte or at the field's size, so a field filled to its last byte is read
// whole and not beyond.
std::string fixedText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

std::string groupAccountText(const GroupAccount& account) {
  const std::string name = utf8ToAcpString(account.nameUtf8);
  if (!name.empty() && !account.investorId.empty()) return name + "-" + account.investorId;
  if (!name.empty()) return name;
  if (!account.investorId.empty()) return account.investorId;
  return account.id;
}

std::vector<GroupCandidate> groupCandidates(const std::vector<GroupAccount>& accounts) {
  // Needs its own pass, as the other simulated account may stand after PAPERCTP in the list.
  // PAPERCTP beside accounts of other kinds alone is dropped; beside one of kind 4 it keeps its
  // place.
  bool otherSimulated = false;
  for (const GroupAccount& a : accounts) otherSimulated = otherSimulated || (a.id != "PAPERCTP" && a.exchangeType == 4);
  std::vector<GroupCandidate> out;
  for (const GroupAccount& a : accounts)
    if (a.id != "PAPERCTP" || otherSimulated) out.push_back({a.id, groupAccountText(a)});
  return out;
}

std::vector<int> filterGroupCandidates(const std::vector<GroupCandidate>& candidates, const std::string& searchGbk) {
  // The result holds positions in `candidates`, so it must be rebuilt whenever that list changes.
  std::vector<int> out;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const GroupCandidate& c = candidates[i];
    if (searchGbk.empty() || c.text.find(searchGbk) != std::string::npos ||
        c.accountId.find(searchGbk) != std::string::npos)
      out.push_back(static_cast<int>(i));
  }
  return out;
}

std::string groupMemberText(const std::vector<GroupCandidate>& candidates, const std::string& accountId) {
  for (const GroupCandidate& c : candidates)
    if (c.accountId == accountId) return c.text;
  return accountId;
}

std::string cutUtf8(const std::string& utf8, std::size_t limit) {
  if (utf8.size() <= limit) return utf8;
  // utf8[end] is the first byte dropped. With three-byte characters and a limit of 4, byte 4
  // continues the second character, so end steps back to 3 and one whole character is kept.
  std::size_t end = limit;
  // Step back over continuation bytes to the lead byte of the character that does not fit.
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  return utf8.substr(0, end);
}

AccountGroupRecord newGroupRecord(const std::string& nameUtf8) {
  AccountGroupRecord g;
  std::memset(&g, 0, sizeof g);
  // Leaves at least one byte of the zeroed field free, which ends the name.
  const std::string name = cutUtf8(nameUtf8, sizeof g.name - 1);
  std::memcpy(g.name, name.data(), name.size());
  return g;
}

std::string groupName(const AccountGroupRecord& group) { return fixedText(group.name, sizeof group.name); }

std::string groupTitle(const AccountGroupRecord& group) { return utf8ToAcpString(groupName(group) + "-跟单"); }

std::string memberAccountId(const AccountGroupMember& member) {
  return fixedText(member.accountId, sizeof member.accountId);
}

int memberCount(const AccountGroupRecord& group) { return std::clamp(group.memberCount, 0, kGroupMemberLimit); }

MemberAdd addGroupMember(AccountGroupRecord& group, const std::string& accountId, int* index) {
  const int n = memberCount(group);
  // Cut before the search, so a longer id is compared in the form it would be stored in and is
  // found when added again.
  const std::string id = accountId.substr(0, 32);
  for (int i = 0; i < n; ++i) {
    if (memberAccountId(group.members[i]) != id) continue;
    if (index != nullptr) *index = i;
    return MemberAdd::AlreadyMember;
  }
  // Tested after the search, so an existing member is still found in a full group. `index` is left
  // untouched here.
  if (n >= kGroupMemberLimit) return MemberAdd::Full;
  AccountGroupMember& m = group.members[n];
  std::memset(&m, 0, sizeof m);
  std::memcpy(m.accountId, id.data(), id.size());
  m.ratio = 1.0;
  group.memberCount = n + 1;
  if (index != nullptr) *index = n;
  return MemberAdd::Added;
}

bool removeGroupMember(AccountGroupRecord& group, int index) {
  const int n = memberCount(group);
  if (index < 0 || index >= n) return false;
  // Removing row 0 of A, B, C gives B, C, C; the last slot is then zeroed and the count becomes 2.
  for (int i = index; i + 1 < n; ++i) group.members[i] = group.members[i + 1];
  std::memset(&group.members[n - 1], 0, sizeof group.members[n - 1]);
  group.memberCount = n - 1;
  return true;
}

std::optional<double> parseGroupRatio(const std::string& text) {
  const double value = std::strtod(text.c_str(), nullptr);
  if (!(value > 0.0 && value <= 100.0)) return std::nullopt;  // NaN fails both
  return value;
}

std::string groupRatioText(double ratio) {
  char out[64];
  std::snprintf(out, sizeof out, "%.2f", ratio);
  return out;
}

bool sameGroupRecord(const AccountGroupRecord& a, const AccountGroupRecord& b) {
  if (a.groupId != b.groupId || groupName(a) != groupName(b) || a.orderMode != b.orderMode ||
      memberCount(a) != memberCount(b))
    return false;
  // The counts are equal by now, so one bound fits both. Ratios are compared bit by bit, so a
  // change too small for the two shown decimals still counts; slots past the count are ignored.
  for (int i = 0; i < memberCount(a); ++i)
    if (memberAccountId(a.members[i]) != memberAccountId(b.members[i]) || std::memcmp(&a.members[i].ratio, &b.members[i].ratio, sizeof(double)) != 0)
      return false;
  return true;
}

}  // namespace panes::trading
