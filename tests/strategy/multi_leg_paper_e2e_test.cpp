// The multi-leg commands end to end on the simulated CTP: a client builds a combination from legs
// (616), sets a leg's lots (617) and price basis (619) and renames it (615); a spread added by command
// carries its combination, gains, replaces, re-sizes and loses legs (610 to 613); each command's
// refusals come back as the result text and change nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "paper_backend.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/multileg_contract.h"
#include "strategy/multi_leg_contracts.h"

namespace {

using namespace paper_backend;

// A strategy command record: strategy id, two integer arguments, the contract, two texts and a blob.
struct Cmd {
  int64_t strategyId = 0;
  int int1 = 0, int2 = 0;
  const char* contract = "rb2410";
  std::string text1, text2;
  std::vector<unsigned char> blob;
};

std::vector<unsigned char> record(const CTPAccount& account, int32_t code, const Cmd& c) {
  std::vector<unsigned char> p(6904, 0);
  const int32_t header = 24, blobLength = static_cast<int32_t>(c.blob.size());
  put(p, 0, &header, 4);
  put(p, 4, &code, 4);
  put(p, 8, &c.strategyId, 8);
  put(p, 72, &c.int1, 4);
  put(p, 76, &c.int2, 4);
  putText(p, 96, account.user_id);
  putText(p, 129, account.id);
  putText(p, 162, c.contract);
  putText(p, 195, c.text1.empty() ? "0" : c.text1.c_str());
  putText(p, 323, c.text2.empty() ? "0" : c.text2.c_str());
  put(p, 708, &blobLength, 4);
  if (!c.blob.empty()) put(p, 712, c.blob.data(), c.blob.size());
  return p;
}

// The 688-byte wire form of a leg: contract, direction, lots and price basis.
std::vector<unsigned char> wireLeg(const char* contract, int32_t direction, int32_t num, int32_t priceMode) {
  std::vector<unsigned char> w(688, 0);
  put(w, 40, &direction, 4);
  put(w, 44, &num, 4);
  put(w, 48, &priceMode, 4);
  putText(w, 299, contract);
  return w;
}

struct Answer {
  int result;
  std::string message;
  MultilegAnswer body{};
};

TEST(MultiLegPaperEndToEnd, CombinationsAndStrategyLegsAreEditedThroughTheWorker) {
  Session session;
  ASSERT_TRUE(session.boot("multileg-e2e"));
  CTPAccountWorker& worker = *session.worker;
  const CTPAccount& account = *worker.account();
  auto send = [&](int code, const Cmd& c) {
    const std::vector<unsigned char> p = record(account, code, c);
    const QKResponse r = command(worker, static_cast<uint16_t>(code), p.data(), static_cast<int>(p.size()));
    Answer a{r.result, r.message};
    if (r.result == 0 && r.bodyLength == static_cast<int>(sizeof(MultilegAnswer))) std::memcpy(&a.body, r.body, sizeof a.body);
    return a;
  };

  // A combination from legs: rb2410 as its base, m2409 appended.
  Answer made = send(616, {0, 3, 0, "m2409", "", "rb2410"});
  ASSERT_EQ(made.result, 0) << made.message;
  const int64_t comboId = made.body.id;
  ASSERT_NE(comboId, 0);
  ASSERT_EQ(made.body.legCount, 2);
  EXPECT_STREQ(made.body.legs[0].contract, "rb2410");
  EXPECT_STREQ(made.body.legs[1].contract, "m2409");
  EXPECT_STREQ(made.body.legs[1].exchange, "DCE");
  EXPECT_EQ(made.body.multiLeg, 1);
  const std::string idText = std::to_string(comboId);
  Answer lots = send(617, {0, 1, 2, "m2409", idText});
  ASSERT_EQ(lots.result, 0) << lots.message;
  EXPECT_EQ(lots.body.legs[1].num, 2);
  Answer basis = send(619, {0, 0, 1, "rb2410", idText});
  ASSERT_EQ(basis.result, 0) << basis.message;
  EXPECT_EQ(basis.body.legs[0].priceMode, 1);

  // The refusals of the combination commands, as the user sees them.
  struct Refusal {
    int code;
    Cmd cmd;
    const char* text;
  };
  const std::vector<Refusal> refusals = {
      {616, {0, 4, 0, "m2409", idText}, "腿序号越界"},
      {616, {0, 0, 0, "zz9999", idText}, "合约信息不存在: zz9999"},
      {616, {987654, 0, 0, "m2409"}, "策略不存在或未装载"},
      {617, {0, 1, -1, "m2409", idText}, "腿数不能为负"},
      {617, {0, 3, 1, "m2409", idText}, "组合腿序号越界"},
      {617, {0, 0, 1, "m2409", "424242"}, "组合未装载"},
      {619, {0, 0, 3, "m2409", idText}, "取价口径非法(0=收盘 1=买一 2=卖一)"},
  };
  for (const Refusal& r : refusals) {
    const Answer a = send(r.code, r.cmd);
    EXPECT_NE(a.result, 0) << r.code << " " << r.text;
    EXPECT_EQ(a.message.rfind(r.text, 0), 0u) << r.code << ": " << a.message;
  }
  Answer again = send(617, {0, 1, 2, "m2409", idText});
  ASSERT_EQ(again.result, 0);
  EXPECT_EQ(again.body.legCount, 2) << "the refusals changed nothing";
  EXPECT_EQ(again.body.legs[0].priceMode, 1);

  // A rename, URL-encoded: "%E5%A4%9A+1" is 多, a space and 1.
  ASSERT_EQ(send(615, {0, 0, 0, "rb2410", idText, "%E5%A4%9A+1"}).result, 0);
  const std::string comboName = onWorkerThread(worker, [&] {
    const MultilegContract* combo = worker.multilegPool().find(comboId);
    return combo != nullptr ? std::string(combo->name) : std::string("(none)");
  });
  EXPECT_EQ(comboName, "\xE5\xA4\x9A 1") << "the bytes as they were sent";

  // A spread added by command has its combination from the start.
  const std::vector<unsigned char> spread = spreadRecord(account);
  const QKResponse added = command(worker, 404, spread.data(), static_cast<int>(spread.size()));
  ASSERT_EQ(added.result, 0) << added.message;
  const int64_t sid = std::atoll(reinterpret_cast<const char*>(added.body));
  ASSERT_NE(strategyCopy(worker, sid), nullptr);
  // The strategy as the worker holds it now, and the leg count of its combination (-1 without one).
  auto held = [&] {
    const std::unique_ptr<FutureStrategy> s = strategyCopy(worker, sid);
    EXPECT_NE(s, nullptr) << "the strategy stays in the map";
    return s ? *s : FutureStrategy{};
  };
  auto comboLegs = [&] {
    return onWorkerThread(worker, [&] {
      const FutureStrategy* s = worker.strategyPool().find(sid);
      return s != nullptr && s->multilegContract != nullptr ? s->multilegContract->leg_count : -1;
    });
  };
  ASSERT_TRUE(pollFor([&] { return comboLegs() >= 0; }));
  EXPECT_EQ(held().multileg_contract_id, sid);
  EXPECT_EQ(comboLegs(), 2);

  // Its legs: add, replace, re-size, remove; then the refusals.
  ASSERT_EQ(send(610, {sid, 0, 0, "rb2410", "", "", wireLeg("SR409", 1, 1, 0)}).result, 0);
  ASSERT_EQ(held().leg_count, 3);
  EXPECT_STREQ(held().legs[2].contract, "SR409");
  EXPECT_EQ(held().legs[2].strategy_id, sid) << "identities are the worker's";
  ASSERT_EQ(send(611, {sid, 2, 0, "rb2410", "", "", wireLeg("IF2406", -1, 1, 2)}).result, 0);
  EXPECT_STREQ(held().legs[2].contract, "IF2406");
  EXPECT_EQ(held().legs[2].price_mode, 2);
  ASSERT_EQ(send(613, {sid, 2, 3}).result, 0);
  EXPECT_EQ(held().legs[2].num, 3);
  ASSERT_EQ(send(612, {sid, 2}).result, 0);
  EXPECT_EQ(held().leg_count, 2);
  ASSERT_EQ(send(610, {sid, 0, 0, "rb2410", "", "", wireLeg("SR409", 1, 1, 0)}).result, 0);
  ASSERT_EQ(send(610, {sid, 0, 0, "rb2410", "", "", wireLeg("IF2406", 1, 1, 0)}).result, 0);
  ASSERT_EQ(held().leg_count, 4);

  const std::vector<Refusal> legRefusals = {
      {610, {sid, 0, 0, "rb2410", "", "", wireLeg("sc2407", 1, 1, 0)}, "已达腿数上限 4"},
      {610, {sid, 0, 0, "rb2410", "", "", std::vector<unsigned char>(100, 0)}, "bad leg payload"},
      {613, {sid, 1, 0}, "腿数量不能小于等于0"},
      {613, {sid, 7, 2}, "leg index out of range"},
      {611, {sid, 7, 0, "rb2410", "", "", wireLeg("SR409", 1, 1, 0)}, "leg index out of range"},
      {614, {0, 0, 0, "zz9999", "", "%E5%A4%9A"}, "合约信息缺失(合约已不在合约表): zz9999"},
      {615, {0, 0, 0, "rb2410", "99999", "%E5%A4%9A"}, "多腿合约不存在: 99999"},
  };
  for (const Refusal& r : legRefusals) {
    const Answer a = send(r.code, r.cmd);
    EXPECT_NE(a.result, 0) << r.code << " " << r.text;
    EXPECT_NE(a.message.find(r.text), std::string::npos) << r.code << ": " << a.message;
  }
  EXPECT_EQ(held().leg_count, 4) << "refusals change nothing";
  EXPECT_EQ(held().legs[1].num, 1);
  const Answer outside = send(612, {sid, 7});
  EXPECT_NE(outside.result, 0) << "removing a leg that is not there is refused";
  EXPECT_NE(outside.message.find("leg index out of range"), std::string::npos) << outside.message;
  EXPECT_EQ(held().leg_count, 4);
}

}  // namespace
