#pragma once
// The node commands about trading accounts (100-105), per-account options (110, 111), the node
// trading options (113, 114) and account groups (115-117), answered by handleAccountCommand.
//
// Credentials never leave the back end: listed accounts carry empty password, authentication code
// and extra credential; a save whose credential field is empty keeps the stored one. The interface
// library paths of an account always follow from its exchange kind, whatever the client sends.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "shared/records/wire_records.h"

struct CTPAccount;

struct QKAccountConfig {
  char accountId[33];
  char userId[33];
  char reserved66[2];
  int32_t exchangeType;
  char accountName[128];  // UTF-8
  char brokerName[128];   // UTF-8
  char brokerId[33];
  char appId[44];
  char authCode[44];
  char userProductInfo[44];
  char investorId[128];
  char password[128];
  char credentialExtra[256];
  char tradeInterface[128];
  char tradeAddress[256];
  char mdInterface[128];
  char mdAddress[256];
  char reserved1773[3];
  int32_t isLogin;
  char reserved1780[20];
  char hostNode[33];
  char reserved1833[7];
};
static_assert(sizeof(QKAccountConfig) == 1840);
static_assert(offsetof(QKAccountConfig, exchangeType) == 68 && offsetof(QKAccountConfig, investorId) == 493);
static_assert(offsetof(QKAccountConfig, isLogin) == 1776 && offsetof(QKAccountConfig, hostNode) == 1800);

struct AccountRunStateRecord {
  char accountId[33];
  char reserved33[3];
  int32_t exchangeType;
  int32_t runState;  // 2 running, 1 logging in, 0 otherwise
  char reserved44[4];
};
static_assert(sizeof(AccountRunStateRecord) == 48);

struct QKAccountOption {
  char userId[33];
  char accountId[33];
  char optionKey[64];
  char optionValue[64];
  char reserved194[22];
};
static_assert(sizeof(QKAccountOption) == 216);

struct AccountGroupChangeRecord {
  int64_t groupId;
  int32_t action;  // 1 saved, 2 deleted
  int32_t reserved;
};
static_assert(sizeof(AccountGroupChangeRecord) == 16);

// The wire form of an account without its credentials (password, auth code, extra credential).
QKAccountConfig accountConfigFromAccount(const CTPAccount& account);
// A new record from the wire form (names to GBK); the caller owns it.
CTPAccount* accountFromAccountConfig(const QKAccountConfig& config);

QKResponse handleAccountCommand(const QKCommand& command);
// Event 342 to every stream subscriber; nothing without a stream server.
void publishAccountGroupChange(int64_t groupId, int32_t action);
// Installs handleAccountCommand into the node command router.
void installAccountCommands();
