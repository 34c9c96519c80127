/*
 * Stores multi-leg combinations with command 602 and loads them back with command 600, both
 * through the node command fixture and its database. A store answers with the combination's id as
 * text, and a load finds it by that id together with user and account. The tests cover the round
 * trip, how ids are drawn or reused, the limit on legs, short or missing payloads and a failing
 * save.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "backend/multileg_commands.h"
#include "backend/query_commands.h"
#include "contract/zr_contract.h"
#include "db/id_manager.h"
#include "node_commands_fixture.h"

namespace {

class MultilegCommandTest : public NodeCommandTest {
 protected:
  void SetUp() override {
    NodeCommandTest::SetUp();
    installQueryCommands();
  }

  // The legs differ by index so that swapped or lost legs show up. Leg 0 is rb2410 with direction
  // 1, num 2 and strike 3.5, and leg 1 is rb2411 with direction -1, num 3 and strike 4.5. legCount
  // keeps the number asked for, while the loop stops at the legs the record can hold.
  static std::unique_ptr<MultilegContractWire> combination(const char* guid, int legs) {
    auto w = std::make_unique<MultilegContractWire>();
    std::memset(w.get(), 0, sizeof(MultilegContractWire));
    w->contractClass = 3;
    w->legCount = legs;
    copyFixedText(w->GUID, guid);
    copyFixedText(w->userId, "m1");
    copyFixedText(w->accountId, "acc");
    copyFixedText(w->longName, "spread");
    copyFixedText(w->underlying, "rb");
    copyFixedText(w->underlyingName, "rebar");
    copyFixedText(w->exchange, "SHFE");
    copyFixedText(w->exchangeName, "shfe");
    for (int i = 0; i < legs && i < kMultilegWireLegs; ++i) {
      tillerbay::ZRContractLeg leg;
      leg.sequence = i + 1;
      leg.contractType = 2;
      leg.direction = i % 2 == 0 ? 1 : -1;
      leg.num = i + 2;
      leg.priceMode = 1;
      leg.strike = 3.5 + i;
      leg.multiplier = 10;
      leg.minTick = 0.5;
      copyFixedText(leg.contract, ("rb24" + std::to_string(10 + i)).c_str());
      copyFixedText(leg.contractName, ("leg" + std::to_string(i)).c_str());
      copyMultilegLegToWire(leg, w->legs[i]);
    }
    return w;
  }

  // Returns the id from the reply body. A smaller length sends just the start of the record. The
  // check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  static std::string store(const MultilegContractWire& w, int length = sizeof(MultilegContractWire)) {
    auto c = command(602);
    setPayload(*c, w, length);
    auto r = send(*c);
    EXPECT_EQ(r->result, 0) << r->message;
    return std::string(reinterpret_cast<const char*>(r->body));
  }

  // The user travels in the name field and the id as zero-terminated text in the payload. The
  // defaults match what combination() writes, so a test overrides them to ask as someone else.
  static std::unique_ptr<QKResponse> load(const char* guid, const char* user = "m1", const char* account = "acc") {
    auto c = command(600, account);
    copyFixedText(c->name, user);
    std::strcpy(reinterpret_cast<char*>(c->payload), guid);
    return send(*c);
  }

  static MultilegContractWire bodyOf(const QKResponse& r) {
    MultilegContractWire w;
    // Copied out because the body is raw bytes, which need not be aligned for the record.
    std::memcpy(&w, r.body, sizeof w);
    return w;
  }
};

}  // namespace

TEST_F(MultilegCommandTest, StoredCombinationLoadsBackWithItsLegs) {
  ASSERT_EQ(store(*combination("1234", 2)), "1234");
  auto r = load("1234");
  ASSERT_EQ(r->result, 0) << r->message;
  ASSERT_EQ(r->bodyLength, 1536);
  const MultilegContractWire w = bodyOf(*r);
  EXPECT_EQ(w.contractClass, 3);
  EXPECT_STREQ(w.GUID, "1234");
  EXPECT_STREQ(w.userId, "m1");
  EXPECT_STREQ(w.accountId, "acc");
  EXPECT_STREQ(w.longName, "spread");
  EXPECT_STREQ(w.underlying, "rb");
  EXPECT_STREQ(w.underlyingName, "rebar");
  EXPECT_STREQ(w.exchange, "SHFE");
  EXPECT_STREQ(w.exchangeName, "shfe");
  ASSERT_EQ(w.legCount, 2);
  for (int i = 0; i < 2; ++i) {
    tillerbay::ZRContractLeg leg;
    copyMultilegLegFromWire(leg, w.legs[i]);
    EXPECT_EQ(leg.sequence, i + 1);
    EXPECT_EQ(leg.contractType, 2);
    EXPECT_EQ(leg.direction, i == 0 ? 1 : -1);
    EXPECT_EQ(leg.num, i + 2);
    EXPECT_EQ(leg.priceMode, 1);
    EXPECT_DOUBLE_EQ(leg.strike, 3.5 + i);
    EXPECT_DOUBLE_EQ(leg.multiplier, 10.0);
    EXPECT_DOUBLE_EQ(leg.minTick, 0.5);
    EXPECT_EQ(std::string(leg.contract), "rb24" + std::to_string(10 + i));
    EXPECT_EQ(std::string(leg.contractName), "leg" + std::to_string(i));
  }
  // Another user's or account's combination of that id is not this one.
  EXPECT_EQ(load("1234", "m2")->result, kResultComboNotFound);
  EXPECT_EQ(load("1234", "m1", "other")->result, kResultComboNotFound);
}

// "12ab" is not all digits and an empty GUID has none, so each takes the next number from the
// sequence: before + 1, then before + 2. A GUID made of digits is kept as the id.
TEST_F(MultilegCommandTest, GuidThatIsNotAnIdDrawsANewOneAndADigitGuidReplaces) {
  const int64_t before = IDManager::instance().current(IdSequence::MultilegComb);
  const std::string drawn = store(*combination("12ab", 1));
  EXPECT_EQ(drawn, std::to_string(before + 1));
  EXPECT_EQ(load(drawn.c_str())->result, 0);
  const std::string empty = store(*combination("", 1));
  EXPECT_EQ(empty, std::to_string(before + 2));

  ASSERT_EQ(store(*combination("1234", 2)), "1234");
  // Storing under an existing id replaces the legs as well as the name, so the count drops from 2
  // to 1.
  auto renamed = combination("1234", 1);
  copyFixedText(renamed->longName, "renamed");
  ASSERT_EQ(store(*renamed), "1234");
  const MultilegContractWire w = bodyOf(*load("1234"));
  EXPECT_STREQ(w.longName, "renamed");
  EXPECT_EQ(w.legCount, 1);
}

TEST_F(MultilegCommandTest, SixLegsAreStoredAsFour) {
  auto w = combination("77", 4);
  w->legCount = 6;  // the record has room for four only
  ASSERT_EQ(store(*w), "77");
  const MultilegContractWire back = bodyOf(*load("77"));
  EXPECT_EQ(back.legCount, 4);
}

TEST_F(MultilegCommandTest, BadRequestsAreRefused) {
  auto none = command(602);
  auto r = send(*none);
  EXPECT_EQ(r->result, kResultInvalidArgument);
  EXPECT_STREQ(r->message, "");
  // A negative length is refused in the same way as the zero length above.
  none->payloadLength = -5;
  EXPECT_EQ(send(*none)->result, kResultInvalidArgument);

  auto missing = load("999");
  EXPECT_EQ(missing->result, kResultComboNotFound);
  EXPECT_STREQ(missing->message, "多腿组合不存在");
  EXPECT_EQ(missing->bodyLength, 0);
  EXPECT_EQ(load("")->result, kResultComboNotFound);

  // A short payload reads the missing bytes as zero: the header alone stores a nameless combination.
  auto shortOne = combination("55", 2);
  // The first 16 bytes stop short of the GUID "55", so it reads as empty and a new id is drawn.
  // User and account are empty too, which is why the load has to ask for empty ones.
  const std::string id = store(*shortOne, 16);
  EXPECT_EQ(id, std::to_string(IDManager::instance().current(IdSequence::MultilegComb)));
  EXPECT_EQ(bodyOf(*load(id.c_str(), "", "")).legCount, 0);  // zeroed legs have no contract
}

TEST_F(MultilegCommandTest, AFailedSaveIsReportedAndNoIdIsGiven) {
  // With its table gone the save must fail. The command is sent directly because store() expects
  // result 0. The empty body tells the caller that no id was given.
  pdb.db.execDML("DROP TABLE future_multileg_contract");
  auto c = command(602);
  setPayload(*c, *combination("88", 2), sizeof(MultilegContractWire));
  auto r = send(*c);
  EXPECT_EQ(r->result, -1);
  EXPECT_STREQ(r->message, "多腿组合保存失败");
  EXPECT_STREQ(reinterpret_cast<const char*>(r->body), "");
}
