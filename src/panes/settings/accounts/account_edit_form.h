#pragma once
// What the account editor stores: the eleven rows as typed (GBK), checked in order, turned into the
// account record of the back end's save command. Stored credentials never reach the front end: in an
// edit the password, its repetition and the authorisation code start empty and an empty one keeps the
// stored value. A text longer than its field is refused naming the field, never cut. The front
// addresses of the broker kinds (0 to 3) are normalised ("tcp://" put in front of a bare host and
// port); other kinds take them as typed.

#include <array>
#include <string>

#include "backend/account_commands.h"

enum AccountEditRow {
  kRowAccountName, kRowInvestor, kRowPassword, kRowPasswordAgain, kRowBrokerName, kRowBrokerId, kRowAppId,
  kRowAuthCode, kRowProductInfo, kRowTradeAddress, kRowMdAddress, kAccountEditRows
};

// The rows' labels (UTF-8), in order.
const char* accountEditLabel(int row);
// Whether a row's edit is masked.
bool accountEditMasked(int row);

struct AccountEditOutcome {
  std::string error;  // UTF-8, empty when the record was built
  QKAccountConfig record{};
};

// `base` is the edited account's record (all zero for a new one); `rows` as typed, GBK.
AccountEditOutcome buildAccountRecord(const QKAccountConfig& base, bool isNew, int exchangeType,
                                      const std::array<std::string, kAccountEditRows>& rows, const std::string& userId);
// The text a row starts with in an edit (GBK); credentials start empty.
std::string accountEditInitialText(const QKAccountConfig& record, int row);
