#pragma once
// The account behind a detached worker under test: an id made from the running test's name, a
// contract table stored under it and the futures account record the worker is built on.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "broker/fix_string_object_pool_map.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"

namespace worker_test {

// `prefix` and the running test's name, cut to 32 characters (one account per test).
inline std::string testAccountId(const char* prefix) {
  std::string id = std::string(prefix) + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  id.resize(std::min<std::size_t>(id.size(), 32));
  return id;
}

// A contract of the table on an exchange; its tick and multiplier only where given.
inline ContractTradeInfo* addTestContract(FIX_STRING_OBJECT_POOL_MAP& table, const char* code, const char* exchange,
                                          double minTick = 0, double multiplier = 0) {
  ContractTradeInfo* c = table.findOrAcquire(code);
  copyFixedText(c->contract, code);
  copyFixedText(c->exchange, exchange);
  if (minTick != 0) c->minTick = minTick;
  if (multiplier != 0) c->multiplier = multiplier;
  return c;
}

// A futures account of the id, of user "u1".
inline std::unique_ptr<CTPAccount> testAccount(const std::string& id) {
  auto account = std::make_unique<CTPAccount>();
  copyFixedText(account->id, id.c_str());
  copyFixedText(account->user_id, "u1");
  account->exchange_type = 0;
  return account;
}

}  // namespace worker_test
