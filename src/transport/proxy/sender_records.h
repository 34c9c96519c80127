#pragma once
// The fixed records the client proxy's senders put into command payloads or read from replies
// (little-endian, texts NUL-terminated in fixed fields, zero-filled before writing).

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "db/message_volume_data.h"  // ContractLimitSetting, the record of 820 and 821

#pragma pack(push, 1)
struct AccountGroupMember {
  char accountId[33];
  char pad33[7];
  double ratio;
};
static_assert(sizeof(AccountGroupMember) == 48);

// Payload of 116, rows of 115.
struct AccountGroupRecord {
  int64_t groupId;  // 0 for a new group
  char name[64];
  int32_t orderMode;
  int32_t memberCount;  // 0..16
  AccountGroupMember members[16];
};
static_assert(sizeof(AccountGroupRecord) == 848);

// Event 110: an account logged in (kind 1), went away (2) or had its market-data source changed (3).
// The back end's layout: time first, then the account id, the exchange kind and the kind of change.
struct QKAccountListUpdate {
  int64_t timeMs;
  char accountId[33];
  char pad41[3];
  int32_t exchangeType;
  int32_t kind;
  char pad52[12];
};
static_assert(sizeof(QKAccountListUpdate) == 64);
static_assert(offsetof(QKAccountListUpdate, exchangeType) == 44 && offsetof(QKAccountListUpdate, kind) == 48);

// Events 100, 101, 102.
struct QKAccountConnectionEvent {
  int64_t timeMs;
  char accountId[33];
  char pad41[3];
  int32_t exchangeType;
  int32_t linkState;
  int32_t stage;
  int32_t result;
  char message[128];
  char pad188[4];
};
static_assert(sizeof(QKAccountConnectionEvent) == 192);
static_assert(offsetof(QKAccountConnectionEvent, message) == 60);

// Event 121.
struct QKAccountLinkState {
  char accountId[33];
  char pad33[3];
  int32_t exchangeType;
  int32_t tradeFrontDown;
  int32_t mdFrontDown;
  char reserved48[16];
};
static_assert(sizeof(QKAccountLinkState) == 64);
static_assert(offsetof(QKAccountLinkState, tradeFrontDown) == 40);

// What getLinkSummary reports for the main frame's link indicator.
struct LinkSummary {
  int32_t tradeDownCount;
  int32_t mdDownKindCount;
  char firstTradeDownAccount[33];
  char pad41[3];
  int32_t smallestMdDownKind;  // -1 when none
};
static_assert(sizeof(LinkSummary) == 48 && offsetof(LinkSummary, smallestMdDownKind) == 44);
#pragma pack(pop)

// The argument of insertOrder, filled by the order panes.
struct OrderRequest {
  char contract[32];
  char exchange[16];
  int32_t direction;  // 0 buy, any other value sell
  int32_t offsetFlag;
  int32_t orderKind;
  double price;
  int32_t volume;
  char orderRef[13];
  char accountId[33];
};
