/*
 * Exercises the account registry's cache: acquire returns the cached record or makes one, by
 * synthesis for the enabled paper account and otherwise through the loader, while find looks in
 * the cache alone. The log tells which path was taken, so it is checked beside the returned
 * pointers. Records, loader and paper override are static state and are put back after each test.
 */
#include "backend/acct_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "backend/backend_config.h"
#include "shared/records/wire_records.h"
#include "core/code_page.h"
#include "platform/os/debug_output.h"

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetBackendConfigForTest();
    AcctRegistry::destroyAll();
  }
  void TearDown() override {
    AcctRegistry::setLoader(nullptr);
    AcctRegistry::destroyAll();
    setPaperCtpOverride(-1);
  }
  // The log holds text in the system code page, so the UTF-8 fragment is converted before the
  // search.
  bool logged(const char* utf8) const { return capture_.contains(utf8ToAcpString(utf8)); }
  platform::os::DebugCapture capture_;
};

TEST_F(RegistryTest, PaperAccountIsSynthesisedOnceWithoutCredentials) {
  setPaperCtpOverride(1);
  CTPAccount* a = AcctRegistry::acquire("PAPERCTP");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->exchange_type, 4);
  EXPECT_STREQ(a->broker_id, "9999");
  EXPECT_STREQ(a->investor_id, "PAPERCTP");
  EXPECT_STREQ(a->account_name, "\xC4\xA3\xC4\xE2\xBB\xD8\xB2\xE2");
  EXPECT_EQ(a->password[0], '\0');
  EXPECT_EQ(a->auth_code[0], '\0');
  EXPECT_TRUE(logged("acquire PAPERCTP: 合成回测账户"));
  // Cleared so that the checks below see the second acquire alone.
  capture_.clear();
  EXPECT_EQ(AcctRegistry::acquire("PAPERCTP"), a);
  EXPECT_TRUE(logged("acquire HIT(cache) id=PAPERCTP"));
  EXPECT_FALSE(logged("合成回测账户"));
  int kind = -1;
  EXPECT_TRUE(accountExchangeTypeLookup("PAPERCTP", &kind));
  EXPECT_EQ(kind, 4);
}

TEST_F(RegistryTest, PaperAccountIsAnOrdinaryIdWhileDisabled) {
  setPaperCtpOverride(0);
  EXPECT_EQ(AcctRegistry::acquire("PAPERCTP"), nullptr);
  EXPECT_TRUE(logged("acquire MISS(db) id=PAPERCTP"));
  EXPECT_TRUE(logged("[AcctRegistry-PROBE]"));
}

TEST_F(RegistryTest, MissProbesTheIdBytesInHex) {
  // The trailing blank belongs to the id: 'A', '1' and ' ' are the bytes 41, 31 and 20.
  EXPECT_EQ(AcctRegistry::acquire("A1 "), nullptr);
  EXPECT_TRUE(logged("入参 id: len=3 hex=413120"));
}

TEST_F(RegistryTest, LoadsThroughTheLoaderOnceAndFindNeverLoads) {
  std::atomic<int> loads{0};
  AcctRegistry::setLoader([&](const char* id) {
    ++loads;
    auto a = std::make_unique<CTPAccount>();
    copyFixedText(a->id, id);
    a->exchange_type = 3;
    return a;
  });
  EXPECT_EQ(AcctRegistry::find("S1"), nullptr);
  EXPECT_EQ(loads.load(), 0);
  CTPAccount* a = AcctRegistry::acquire("S1");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(AcctRegistry::acquire("S1"), a);
  EXPECT_EQ(AcctRegistry::find("S1"), a);
  EXPECT_EQ(loads.load(), 1);
  EXPECT_TRUE(logged("acquire LOAD(db) id=S1"));
  EXPECT_EQ(AcctRegistry::find(""), nullptr);
  EXPECT_EQ(AcctRegistry::acquire(nullptr), nullptr);
  // One record was cached, so one is freed; the pointer a must not be used from here on.
  EXPECT_EQ(AcctRegistry::destroyAll(), 1u);
  EXPECT_EQ(AcctRegistry::find("S1"), nullptr);
}

}  // namespace
