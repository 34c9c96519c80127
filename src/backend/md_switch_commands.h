#pragma once
// Node commands of the market-data account of each exchange kind: 230 store the configured account,
// 231 report the configured and the current one, 232 elect the anchors of a login session, 233 switch
// a kind's running link to another account. The switch runs on a thread of its own; the command only
// validates and accepts it. Switch threads are joined (finished ones at the next switch, the rest by
// joinMdSwitchThreads at shut-down), never detached.

#include <cstdint>

#include "shared/records/wire_records.h"

struct MdAccountWire {
  int32_t header;
  int32_t exchangeType;
  char accountId[33];
  char brokerId[33];
  char investorId[128];
  uint8_t switchAllowed;
  char reserved203[2];
  char currentUser[64];
  char reserved269[3];
};
static_assert(sizeof(MdAccountWire) == 272);

QKResponse handleMdAccountCommand(const QKCommand& command);
void joinMdSwitchThreads();
void installMdSwitchCommands();
