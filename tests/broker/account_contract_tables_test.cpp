// Account copies of a kind's contract table: each copy holds the source's current records, writes to
// one never show in the source or another copy, copies of unchanged records share one image and a
// changed source gets a new one, and a released copy lives on while someone still holds it.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "broker/account_contract_tables.h"
#include "broker/fix_string_object_pool_map.h"

namespace {

ContractTradeInfo* put(FIX_STRING_OBJECT_POOL_MAP& table, const char* code, double multiplier) {
  ContractTradeInfo* r = table.acquire(code);
  if (r == nullptr) return nullptr;
  std::memset(r->contract, 0, sizeof r->contract);
  std::memcpy(r->contract, code, std::strlen(code));
  r->multiplier = multiplier;
  return r;
}

TEST(AccountContractTables, CopiesHoldTheCurrentRecordsAndWriteOnlyTheirOwn) {
  FIX_STRING_OBJECT_POOL_MAP source(64);
  for (int i = 0; i < 20; ++i) put(source, ("c" + std::to_string(i)).c_str(), i + 1);
  put(source, "c3", 300);  // re-acquired: the copy carries only the current record

  std::unique_ptr<FIX_STRING_OBJECT_POOL_MAP> a(copyContractTable(&source));
  std::unique_ptr<FIX_STRING_OBJECT_POOL_MAP> b(copyContractTable(&source));
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->sharesPages());
  EXPECT_EQ(a->capacity(), 64);
  EXPECT_EQ(a->used(), 20);
  EXPECT_EQ(a->size(), 20u);
  EXPECT_EQ(a->find("c3")->multiplier, 300);
  EXPECT_EQ(a->find("c19")->multiplier, 20);
  EXPECT_EQ(a->find("nope"), nullptr);

  a->find("c5")->longMarginPerLot = 1234;
  a->find("c5")->multiplier = 77;
  EXPECT_EQ(b->find("c5")->multiplier, 6);
  EXPECT_EQ(b->find("c5")->longMarginPerLot, 0);
  EXPECT_EQ(source.find("c5")->multiplier, 6);

  // A copy acquires on its own: the others never see it, and it can point a shared code elsewhere.
  ASSERT_NE(put(*a, "new1", 9), nullptr);
  ASSERT_NE(put(*a, "c7", 70), nullptr);
  EXPECT_EQ(a->size(), 21u);
  EXPECT_EQ(a->find("new1")->multiplier, 9);
  EXPECT_EQ(a->find("c7")->multiplier, 70);
  EXPECT_EQ(b->find("new1"), nullptr);
  EXPECT_EQ(b->find("c7")->multiplier, 8);
  for (int i = 22; i < 64; ++i) ASSERT_NE(a->acquire(("x" + std::to_string(i)).c_str()), nullptr);
  EXPECT_EQ(a->acquire("full"), nullptr);
}

TEST(AccountContractTables, AChangedSourceGivesLaterCopiesItsNewRecords) {
  FIX_STRING_OBJECT_POOL_MAP source(16);
  put(source, "rb2410", 10);
  std::unique_ptr<FIX_STRING_OBJECT_POOL_MAP> before(copyContractTable(&source));
  source.find("rb2410")->multiplier = 20;
  put(source, "cu2410", 5);
  std::unique_ptr<FIX_STRING_OBJECT_POOL_MAP> after(copyContractTable(&source));
  EXPECT_EQ(before->find("rb2410")->multiplier, 10);
  EXPECT_EQ(before->find("cu2410"), nullptr);
  EXPECT_EQ(after->find("rb2410")->multiplier, 20);
  EXPECT_EQ(after->find("cu2410")->multiplier, 5);
}

TEST(AccountContractTables, EmptyAndNullSourcesGivePlainCopies) {
  EXPECT_EQ(copyContractTable(nullptr), nullptr);
  FIX_STRING_OBJECT_POOL_MAP empty(8);
  std::unique_ptr<FIX_STRING_OBJECT_POOL_MAP> copy(copyContractTable(&empty));
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->sharesPages());
  EXPECT_NE(put(*copy, "a", 1), nullptr);
  FIX_STRING_OBJECT_POOL_MAP none(0);
  std::unique_ptr<FIX_STRING_OBJECT_POOL_MAP> zero(copyContractTable(&none));
  EXPECT_EQ(zero->acquire("a"), nullptr);
}

TEST(AccountContractTables, AReleasedCopyLivesWhileAHolderKeepsIt) {
  FIX_STRING_OBJECT_POOL_MAP source(8);
  put(source, "ag2412", 15);
  storeAccountContractTable("REL1", copyContractTable(&source));
  std::shared_ptr<FIX_STRING_OBJECT_POOL_MAP> held = accountContractTableRef("REL1");
  ASSERT_TRUE(held);
  EXPECT_EQ(findAccountContractTable("REL1"), held.get());

  EXPECT_TRUE(storeAccountContractTable("REL1", copyContractTable(&source)));  // a second login
  EXPECT_NE(findAccountContractTable("REL1"), held.get());
  EXPECT_TRUE(releaseAccountContractTable("REL1"));
  EXPECT_FALSE(releaseAccountContractTable("REL1"));
  EXPECT_EQ(findAccountContractTable("REL1"), nullptr);
  EXPECT_EQ(accountContractTableRef("REL1"), nullptr);
  EXPECT_EQ(held->find("ag2412")->multiplier, 15);  // still readable and writable by its holder
  held->find("ag2412")->tdLongLots = 3;
  EXPECT_FALSE(releaseAccountContractTable(nullptr));
}

}  // namespace
