#pragma once
// Account groups (copy-trading groups of at most 16 accounts with their order ratios) and the binding
// of strategies to them. Every operation takes the data-access lock and logs its failures.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

class ProgramDatabase;

inline constexpr int kAccountGroupMaxMembers = 16;

struct AccountGroupMember {
    char account_id[40];  // at most 32 characters, zero-filled after them
    double ratio;
};
static_assert(sizeof(AccountGroupMember) == 48);

// Also the record of the account-group commands (115 list, 116 save): 848 bytes, little-endian.
struct AccountGroup {
    int64_t id;
    char group_name[64];
    int32_t order_mode;
    int32_t member_count;  // 0 to 16
    AccountGroupMember members[kAccountGroupMaxMembers];
};
static_assert(sizeof(AccountGroup) == 848);
static_assert(std::is_trivially_copyable_v<AccountGroup>);
static_assert(offsetof(AccountGroup, order_mode) == 72 && offsetof(AccountGroup, members) == 80);

struct BoundStrategyItem {
    int64_t strategyId = 0;
    int32_t sequence = 0;
    char accountId[33] = {};
    char strategyName[128] = {};  // as stored
};

// Every group by id with its members by seq (at most 16 each); returns the number of groups.
int queryAccountGroups(ProgramDatabase& pdb, std::vector<AccountGroup>& out);
// Replaces the group row and its member rows (at most 16, seq 0, 1, ...). Returns 0 or -1.
int saveAccountGroup(ProgramDatabase& pdb, const AccountGroup& group);
// Deletes the group row, then its member rows. Returns 0 or -1.
int deleteAccountGroup(ProgramDatabase& pdb, int64_t groupId);
// Binds (or with group 0 unbinds) a strategy; when the account is given the row must also be the
// account's. Returns the rows changed, -1 on failure.
int updateStrategyFollowGroup(ProgramDatabase& pdb, int64_t strategyId, int64_t groupId,
                              const char* accountId = nullptr);
// Counts the live strategies bound to the group; the first four names that fit go into `names`
// (capacity at least 192) separated by ",".
int countStrategiesBoundToGroup(ProgramDatabase& pdb, int64_t groupId, char* names, std::size_t namesCapacity);
// The account (at most 32 characters) and sequence of a strategy, deleted or not.
bool queryStrategyAccountAndSequence(ProgramDatabase& pdb, int64_t strategyId, char* accountId,
                                     std::size_t accountCapacity, int32_t* sequence);
// At most 64 live strategies bound to the group.
int queryStrategiesBoundToGroup(ProgramDatabase& pdb, int64_t groupId, BoundStrategyItem (&items)[64]);
// The distinct accounts (at most 16) of live copies of the source strategy.
int queryFollowMemberAccounts(ProgramDatabase& pdb, int64_t sourceStrategyId, char (&accounts)[16][33]);
