// The credential store on a keyring of its own (with_private_keyring.sh starts it): secrets are read
// back under exactly the key they were stored under, replaced, removed, and never mixed between keys
// that differ only in case or length.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/os/credential_store.h"

namespace {

using platform::os::CredentialError;
using platform::os::deleteCredential;
using platform::os::readCredential;
using platform::os::storeCredential;

class CredentialStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable's value is itself the reason, so it goes into the skip message. A skip in SetUp
    // also keeps the test body from running, so no credential call is made on this path.
    if (const char* why = std::getenv("KESTRUNE_KEYRING_UNAVAILABLE")) GTEST_SKIP() << "no private keyring: " << why;
    if (std::getenv("KESTRUNE_PRIVATE_KEYRING") == nullptr)
      GTEST_SKIP() << "run through with_private_keyring.sh (CTest does), never against the user's own keyring";
  }
};

TEST_F(CredentialStoreTest, ASecretIsReadBackReplacedAndRemovedUnderItsOwnKeyOnly) {
  struct Entry {
    std::string key, secret;
  };
  // The first three keys are near misses of one another: the second differs only in the case of
  // one letter, and the third is the first without its final "m". A store that folded case or
  // matched by prefix would hand back the wrong secret.
  const Entry entries[] = {
      {"a@b.com", "p"},
      {"A@b.com", "other case"},
      {"a@b.co", "shorter key"},
      {"用户@例子.cn", "密码 with spaces, = and \"quotes\""},
  };
  for (const Entry& e : entries) {
    CredentialError error;
    ASSERT_TRUE(storeCredential(e.key, e.secret, &error)) << e.key << ": " << error.text;
  }
  // Reading starts only once all four are stored, so an entry that overwrote a neighbour is
  // noticed here.
  for (const Entry& e : entries) EXPECT_EQ(readCredential(e.key), e.secret) << e.key;

  ASSERT_TRUE(storeCredential("a@b.com", "new password"));
  EXPECT_EQ(readCredential("a@b.com"), "new password");
  EXPECT_EQ(readCredential("A@b.com"), "other case");

  CredentialError error;
  EXPECT_TRUE(deleteCredential("a@b.com", &error)) << error.text;
  // A missing key and a failed lookup both give no value; the empty error text is what tells the
  // first from the second.
  EXPECT_EQ(readCredential("a@b.com", &error), std::nullopt);
  EXPECT_EQ(error.text, "") << "none stored is no failure";
  EXPECT_EQ(readCredential("a@b.co"), "shorter key");
  for (const Entry& e : entries) EXPECT_TRUE(deleteCredential(e.key)) << e.key << " (also when already gone)";
}

TEST_F(CredentialStoreTest, AnEmptyKeyIsRefusedAndStoresNothing) {
  CredentialError error;
  EXPECT_FALSE(storeCredential("", "p", &error));
  EXPECT_EQ(error.text, "empty credential key");
  // Reading and deleting an empty key behave as for a key that was never stored.
  EXPECT_EQ(readCredential(""), std::nullopt);
  EXPECT_TRUE(deleteCredential(""));
}

}  // namespace
