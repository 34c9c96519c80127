// Multi-leg contracts and the multi-leg commands on a worker of the simulated-CTP kind: contracts
// built from legs, leg edits of a combination and of a strategy, their refusals, the automatic names
// and what is stored.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "core/strategy_trigger_line.h"
#include "db/multileg_contract_data.h"
#include "shared/strategy_model/multileg_contract.h"
#include "strategy/multi_leg_commands.h"
#include "strategy/multi_leg_contracts.h"
#include "strategy_engine_fixture.h"

namespace {

std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }
std::string legUtf8(const char* gbkText) { return acpToUtf8(gbkText); }

struct MultiLeg : EngineFixture {
  MultiLeg() {
    name("rb2410", "螺纹2410", "rb", "螺纹");
    name(addContract("rb2501", "SHFE", 1.0, 10)->contract, "螺纹2501", "rb", "螺纹");
    name("m2409", "豆粕2409", "m", "豆粕");
    option("m2409-C-3000", 1, 3000);
    option("m2409-C-3100", 1, 3100);
  }
  void name(const char* code, const char* display, const char* product, const char* productName) {
    ContractTradeInfo* c = info(code);
    copyFixedText(c->name, gbk(display).c_str());
    copyFixedText(c->product, product);
    copyFixedText(c->productName, gbk(productName).c_str());
    copyFixedText(c->underlying, code);
    copyFixedText(c->underlyingName, gbk(display).c_str());
  }
  void option(const char* code, int callOrPut, double strike) {
    ContractTradeInfo* c = addContract(code, "DCE", 0.5, 10);
    c->kind = 3;
    c->isOption = true;
    c->callOrPut = callOrPut;
    c->strike = strike;
    c->expireDate = 1725000000;
    char display[64];
    std::snprintf(display, sizeof display, "豆粕2409-%s-%d", callOrPut == 1 ? "购" : "沽", static_cast<int>(strike));
    copyFixedText(c->name, gbk(display).c_str());
    copyFixedText(c->product, "m_o");
    copyFixedText(c->productName, gbk("豆粕").c_str());
    copyFixedText(c->underlying, "m2409");
    copyFixedText(c->underlyingName, gbk("豆粕2409").c_str());
  }

  // A strategy command record of 616 to 619.
  struct Record {
    int64_t strategyId = 0;
    int legIndex = 0, value = 0;
    std::string contract, idText, baseContract;
    int expectedRevision = 0;
    bool check = false;
  };
  std::string send(int code, const Record& r, std::string* bodyOut = nullptr) {
    auto c = std::make_unique<QKCommand>();
    std::memset(c.get(), 0, sizeof *c);
    c->header = 24;
    c->code = static_cast<uint16_t>(code);
    unsigned char* p = c->payload;
    std::memcpy(p + 8, &r.strategyId, 8);
    std::memcpy(p + 72, &r.legIndex, 4);
    std::memcpy(p + 76, &r.value, 4);
    std::snprintf(reinterpret_cast<char*>(p + 96), 33, "%s", "u1");
    std::snprintf(reinterpret_cast<char*>(p + 129), 33, "%s", id.c_str());
    std::snprintf(reinterpret_cast<char*>(p + 162), 33, "%s", r.contract.c_str());
    std::snprintf(reinterpret_cast<char*>(p + 195), 128, "%s", r.idText.c_str());
    std::snprintf(reinterpret_cast<char*>(p + 323), 128, "%s", r.baseContract.c_str());
    std::memcpy(p + 6856, &r.expectedRevision, 4);
    const int32_t check = r.check ? 1 : 0;
    std::memcpy(p + 6860, &check, 4);
    c->payloadLength = 6912;
    std::string result, body;
    EXPECT_TRUE(handleMultilegContractCommand(tools(), *c, result, body));
    if (bodyOut) *bodyOut = body;
    return result;
  }
  MultilegAnswer answerOf(const std::string& body) {
    MultilegAnswer a;
    std::memset(&a, 0, sizeof a);
    EXPECT_EQ(body.size(), sizeof a);
    std::memcpy(&a, body.data(), std::min(body.size(), sizeof a));
    return a;
  }
  // A strategy leg command as the dispatcher hands it over.
  std::string legCommand(const char* name, FutureStrategy* s, std::vector<std::string> args,
                         const std::vector<unsigned char>& blob = {}, std::string* body = nullptr) {
    std::vector<std::string> t = {name, "u1", id, "0", s ? std::to_string(s->id) : "0", "0", "0"};
    for (auto& a : args) t.push_back(a);
    std::string result;
    EXPECT_TRUE(runMultilegStrategyCommand(tools(), t, s, blob.empty() ? nullptr : blob.data(),
                                           static_cast<int>(blob.size()), body, result));
    return result;
  }
  // The 688-byte wire leg a client sends, with foreign ids in it.
  std::vector<unsigned char> wireLeg(const char* contract, int direction, int num, int priceMode) {
    std::vector<unsigned char> w(688, 0);
    const int64_t foreignId = 424242, foreignStrategy = 777;
    std::memcpy(w.data() + 8, &foreignId, 8);
    std::memcpy(w.data() + 16, &foreignStrategy, 8);
    std::memcpy(w.data() + 40, &direction, 4);
    std::memcpy(w.data() + 44, &num, 4);
    std::memcpy(w.data() + 48, &priceMode, 4);
    std::snprintf(reinterpret_cast<char*>(w.data() + 72), 33, "%s", "intruder");
    std::snprintf(reinterpret_cast<char*>(w.data() + 105), 33, "%s", "OTHER");
    std::snprintf(reinterpret_cast<char*>(w.data() + 299), 33, "%s", contract);
    return w;
  }
  int drainEvents(int code) {
    int n = 0;
    while (const StreamEvent* ev = worker->peekOutboundEvent()) {
      if (ev->type == 4 && ev->code == code) ++n;
      worker->popOutboundEvent();
    }
    return n;
  }
  std::unique_ptr<MultilegContract> stored(int64_t contractId) {
    return loadMultilegContract(programDatabase(), "u1", id.c_str(), contractId);
  }
};

TEST_F(MultiLeg, RefusalsOfTheCombinationCommandsChangeNothing) {
  struct Case {
    int code;
    Record record;
    const char* expected;
  } cases[] = {
      {616, {0, 4, 0, "m2409"}, "腿序号越界"},
      {616, {0, 0, 0, ""}, "合约为空"},
      {616, {0, 0, 0, "zz999"}, "合约信息不存在: zz999 (合约池未装完 / 不属本账户交易所)"},
      {616, {12345, 0, 0, "m2409"}, "策略不存在或未装载"},
      {617, {0, -1, 1, "m2409"}, "腿序号越界"},
      {617, {0, 0, -1, "m2409"}, "腿数不能为负"},
      {617, {0, 0, 1, "m2409"}, "组合不存在(改腿数前组合必须已建立)"},
      {617, {0, 0, 1, "m2409", "777"}, "组合未装载"},
      {619, {0, 0, 3, "m2409", "777"}, "取价口径非法(0=收盘 1=买一 2=卖一)"},
      {619, {0, 0, 1, "m2409"}, "组合不存在"},
      {618, {0, 0, 0, "m2409"}, "组合不存在"},
      {618, {0, 0, 0, "m2409", "777"}, "组合未装载"},
  };
  for (const Case& c : cases) EXPECT_EQ(send(c.code, c.record), c.expected) << c.code << " " << c.record.contract;
  EXPECT_EQ(worker->multilegPool().liveCount(), 0u);

  auto empty = std::make_unique<QKCommand>();
  std::memset(empty.get(), 0, sizeof *empty);
  empty->code = 617;
  std::string result, body;
  ASSERT_TRUE(handleMultilegContractCommand(tools(), *empty, result, body));
  EXPECT_EQ(result, "bad multileg_set_leg_num payload");
  empty->code = 620;
  EXPECT_FALSE(handleMultilegContractCommand(tools(), *empty, result, body));
}

TEST_F(MultiLeg, ACombinationIsBuiltFromABaseContractEditedAndStored) {
  worker->setEventSinkAttached(true);
  std::string body;
  ASSERT_EQ(send(616, {0, 3, 0, "m2409-C-3100", "", "m2409-C-3000"}, &body), "ok");
  MultilegAnswer a = answerOf(body);
  ASSERT_NE(a.id, 0);
  ASSERT_EQ(a.legCount, 2);  // the base as leg 0, index 3 appended at position 1
  EXPECT_STREQ(a.legs[0].contract, "m2409-C-3000");
  EXPECT_STREQ(a.legs[1].contract, "m2409-C-3100");
  EXPECT_EQ(a.legs[1].cp, 1);
  EXPECT_EQ(a.legs[1].strike, 3100);
  EXPECT_STREQ(a.legs[1].exchange, "DCE");
  EXPECT_EQ(a.multiLeg, 1);
  MultilegContract* c = tools().findMultilegContract(a.id);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(tools().autoNameOfCombination(*c), c->name);
  EXPECT_STREQ(a.name, c->name);
  EXPECT_EQ(drainEvents(600), 1);
  worker->setEventSinkAttached(false);

  // Lots of 0 are kept; the price basis is set; the stored row reads back with its legs.
  const std::string idText = std::to_string(a.id);
  EXPECT_EQ(send(617, {0, 1, 0, "m2409", idText}, &body), "ok");
  EXPECT_EQ(c->legs[1].num, 0);
  EXPECT_EQ(send(617, {0, 2, 1, "m2409", idText}), "组合腿序号越界");
  EXPECT_EQ(send(619, {0, 0, 2, "m2409", idText}, &body), "ok");
  EXPECT_EQ(answerOf(body).legs[0].priceMode, 2);
  auto row = stored(a.id);
  ASSERT_TRUE(row);
  ASSERT_EQ(row->leg_count, 2);
  EXPECT_STREQ(row->legs[1].contract, "m2409-C-3100");
  EXPECT_EQ(row->legs[1].num, 0);
  EXPECT_EQ(row->legs[0].priceMode, 2);
  EXPECT_STREQ(row->name, c->name);

  // 618 names the pooled contract, or a described one without touching the pool.
  char expected[128];
  std::snprintf(expected, sizeof expected, "%s", c->name);
  EXPECT_EQ(send(618, {0, 0, 0, "m2409", idText}, &body), "ok");
  ASSERT_EQ(body.size(), 128u);
  EXPECT_STREQ(body.c_str(), expected);
}

TEST_F(MultiLeg, AStrategyGainsALegThroughItsCombinationAndTakesTheAutomaticName) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  copyFixedText(s->strategy_name, "x");
  tools().ensureMultilegContract(s);
  ASSERT_NE(s->multilegContract, nullptr);
  EXPECT_EQ(s->multileg_contract_id, s->id);
  EXPECT_EQ(legUtf8(s->strategy_name), "螺纹2410");  // a one-leg combination's name

  const int revision = s->revision;
  std::string body;
  ASSERT_EQ(send(616, {s->id, 3, 0, "rb2501", "", "", revision, true}, &body), "ok");
  ASSERT_EQ(s->leg_count, 2);  // min(index, legs) = 1: appended
  EXPECT_STREQ(s->legs[1].contract, "rb2501");
  EXPECT_EQ(legUtf8(s->legs[1].contract_name), "螺纹2501");
  EXPECT_NE(s->legs[1].id, 0);
  EXPECT_EQ(s->legs[1].strategy_id, s->id);
  EXPECT_EQ(s->is_multi_leg, 1);
  EXPECT_EQ(s->multilegContract->leg_count, 2);
  EXPECT_EQ(legUtf8(s->strategy_name), "螺纹(2410x1+2501x1)");
  EXPECT_EQ(legUtf8(s->multilegContract->name), "螺纹(2410x1+2501x1)");
  EXPECT_EQ(s->revision, revision + 1);
  EXPECT_EQ(s->multilegContract->revision, 1);

  // A client holding the old revision is refused and nothing moves.
  EXPECT_EQ(send(617, {s->id, 1, 3, "rb2501", "", "", revision, true}), "version_conflict");
  EXPECT_EQ(s->legs[1].num, 1);
  ASSERT_EQ(send(617, {s->id, 1, 2, "rb2501", "", "", revision + 1, true}, &body), "ok");
  EXPECT_EQ(s->legs[1].num, 2);
  EXPECT_EQ(legUtf8(s->strategy_name), "螺纹(2410x1+2501x2)");  // a generated name follows the legs
  copyFixedText(s->strategy_name, "my spread");
  ASSERT_EQ(send(617, {s->id, 1, 1, "rb2501"}, &body), "ok");
  EXPECT_STREQ(s->strategy_name, "my spread");  // a typed name stays
}

TEST_F(MultiLeg, LegListsSurviveQuotesAndBackslashesInNames) {
  copyFixedText(info("rb2501")->name, gbk("螺\"纹\\2501").c_str());
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  tools().ensureMultilegContract(s);
  ASSERT_EQ(send(616, {s->id, 1, 0, "rb2501"}), "ok");
  auto row = stored(s->id);
  ASSERT_TRUE(row);
  ASSERT_EQ(row->leg_count, 2);
  EXPECT_STREQ(row->legs[1].contract, "rb2501");
  EXPECT_NE(std::string(row->leg_list).find("\\\""), std::string::npos);
}

TEST_F(MultiLeg, AddingALegKeepsTheWorkersIdentitiesAndStopsAtFour) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  ASSERT_EQ(legCommand("strategy_multileg_add_leg", s, {}, wireLeg("rb2501", -1, 2, 1)), "ok");
  ASSERT_EQ(s->leg_count, 2);
  const FutureStrategyLeg& leg = s->legs[1];
  EXPECT_STREQ(leg.contract, "rb2501");
  EXPECT_EQ(leg.direction, -1);
  EXPECT_EQ(leg.num, 2);
  EXPECT_EQ(leg.price_mode, 1);
  EXPECT_EQ(leg.strategy_id, s->id);
  EXPECT_NE(leg.id, 424242);
  EXPECT_STREQ(leg.user_id, "u1");
  EXPECT_STREQ(leg.account_id, id.c_str());
  EXPECT_EQ(leg.multiplier, 10);
  EXPECT_EQ(legCommand("strategy_multileg_add_leg", s, {}, std::vector<unsigned char>(100, 0)), "bad leg payload");

  FutureStrategy* full = strategy({{"rb2410", 1, 1}, {"rb2501", -1, 1}, {"m2409", 1, 1}, {"IF2406", 1, 1}});
  const std::string refusal = legCommand("strategy_multileg_add_leg", full, {}, wireLeg("rb2501", 1, 1, 0));
  EXPECT_NE(refusal.find("已达腿数上限 4"), std::string::npos) << refusal;
  EXPECT_EQ(full->leg_count, 4);
}

TEST_F(MultiLeg, ReplacingALegResetsTouchPricesOnlyWhenItsBasisChanges) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}, {"rb2501", -1, 1}, {"m2409", 1, 1}});
  StrategyTriggerLine* line = tools().newTriggerLine(55001);
  line->strategy_id = s->id;
  line->lastSeenPrice = 3500;
  s->hhv_price = 3600;
  s->llv_price = 3400;
  ASSERT_EQ(legCommand("strategy_multileg_update_leg", s, {"1"}, wireLeg("rb2501", 1, 3, 0)), "ok");
  EXPECT_EQ(s->legs[1].direction, 1);
  EXPECT_EQ(s->legs[1].num, 3);
  EXPECT_EQ(s->legs[1].id, s->id * 10 + 2);
  EXPECT_EQ(line->lastSeenPrice, 3500);
  EXPECT_EQ(s->hhv_price, 3600);
  ASSERT_EQ(legCommand("strategy_multileg_update_leg", s, {"1"}, wireLeg("rb2501", 1, 3, 2)), "ok");
  EXPECT_TRUE(std::isnan(line->lastSeenPrice));
  EXPECT_EQ(s->hhv_price, 0);
  EXPECT_EQ(s->llv_price, 0);
  EXPECT_EQ(legCommand("strategy_multileg_update_leg", s, {"9"}, wireLeg("rb2501", 1, 3, 2)), "leg index out of range");
  EXPECT_EQ(legCommand("strategy_multileg_update_leg", s, {}, wireLeg("rb2501", 1, 3, 2)), "bad leg payload");
}

TEST_F(MultiLeg, RemovingLegsFoldsTheirResultAndRenumbers) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}, {"rb2501", -1, 1}, {"m2409", 1, 1}});
  tools().ensureMultilegContract(s);
  s->legs[0].offset_gain_loss = 125.5;
  EXPECT_EQ(legCommand("strategy_multileg_remove_leg", s, {"7"}), "leg index out of range");
  EXPECT_EQ(s->leg_count, 3);
  ASSERT_EQ(legCommand("strategy_multileg_remove_leg", s, {"0"}), "ok");
  EXPECT_EQ(s->final_gain_loss, 125.5);
  ASSERT_EQ(s->leg_count, 2);
  EXPECT_STREQ(s->legs[0].contract, "rb2501");
  EXPECT_EQ(s->legs[0].sequence, 0);
  EXPECT_EQ(s->legs[1].sequence, 1);
  EXPECT_EQ(s->is_multi_leg, 1);
  EXPECT_EQ(s->multilegContract->leg_count, 2);
  EXPECT_STREQ(s->multilegContract->legs[0].contract, "rb2501");

  // A leg that still holds lots stays.
  s->legs[1].accumulate_quantity = 2;
  EXPECT_NE(legCommand("strategy_multileg_remove_leg", s, {"1"}).find("持仓"), std::string::npos);
  EXPECT_EQ(s->leg_count, 2);
  s->legs[1].accumulate_quantity = 0;
  ASSERT_EQ(legCommand("strategy_multileg_remove_leg", s, {"1"}), "ok");
  EXPECT_EQ(s->leg_count, 1);
  EXPECT_EQ(s->is_multi_leg, 0);
  EXPECT_EQ(legCommand("strategy_multileg_remove_leg", s, {}), "error command size");
}

TEST_F(MultiLeg, LegLotsAreCheckedBeforeTheyChange) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}, {"rb2501", -1, 1}});
  EXPECT_EQ(legCommand("strategy_multileg_update_leg_num", s, {"0", "0"}), "腿数量不能小于等于0");
  EXPECT_EQ(legCommand("strategy_multileg_update_leg_num", s, {"4", "2"}), "leg index out of range");
  EXPECT_EQ(legCommand("strategy_multileg_update_leg_num", s, {"1"}), "error command size");
  ASSERT_EQ(legCommand("strategy_multileg_update_leg_num", s, {"1", "3"}), "ok");
  EXPECT_EQ(s->legs[1].num, 3);
}

TEST_F(MultiLeg, AContractBecomesACombinationAndIsRenamed) {
  std::string body;
  // Without a contract of the table nothing is built, and the command says so.
  EXPECT_EQ(legCommand("multi_contract_convert_to_multileg", nullptr, {"0", "rb"}, {}, &body),
            "合约信息缺失(合约已不在合约表): 0");
  EXPECT_TRUE(body.empty());
  // The contract of the command sits in token 6.
  std::vector<std::string> t = {"multi_contract_convert_to_multileg", "u1", id, "0", "0", "0", "rb2410", "0", "%E8%9E%BA"};
  std::string result;
  ASSERT_TRUE(runMultilegStrategyCommand(tools(), t, nullptr, nullptr, 0, &body, result));
  ASSERT_EQ(result, "ok");
  const int64_t cid = std::stoll(body);
  auto row = stored(cid);
  ASSERT_TRUE(row);
  EXPECT_EQ(std::string(row->underlying), "rb2410");
  EXPECT_NE(std::string(row->leg_list).find("\"contract\":\"rb2410\""), std::string::npos);

  t = {"multi_contract_update_name", "u1", id, "0", "0", "0", "0", std::to_string(cid), "%E5%A4%9A+1"};
  ASSERT_TRUE(runMultilegStrategyCommand(tools(), t, nullptr, nullptr, 0, nullptr, result));
  ASSERT_EQ(result, "ok");
  EXPECT_STREQ(tools().findMultilegContract(cid)->name, "\xE5\xA4\x9A 1");
  t[7] = "99999";
  ASSERT_TRUE(runMultilegStrategyCommand(tools(), t, nullptr, nullptr, 0, nullptr, result));
  EXPECT_EQ(result, "多腿合约不存在: 99999") << "an id the database lacks renames nothing";
  t.resize(8);
  ASSERT_TRUE(runMultilegStrategyCommand(tools(), t, nullptr, nullptr, 0, nullptr, result));
  EXPECT_EQ(result, "error command size");
}

}  // namespace

namespace {

TEST_F(MultiLeg, AStrategyReadBackTakesItsStoredCombinationOrOneBuiltFromItsLegs) {
  auto readBack = [&](int64_t sid, int64_t contractId) {
    auto* heap = new FutureStrategy{};
    heap->id = sid;
    heap->multileg_contract_id = contractId;
    copyFixedText(heap->user_id, "u1");
    copyFixedText(heap->account_id, id.c_str());
    heap->leg_count = 2;
    copyFixedText(heap->legs[0].contract, "rb2410");
    copyFixedText(heap->legs[1].contract, "rb2501");
    heap->legs[0].direction = 1;
    heap->legs[1].direction = -1;
    heap->legs[0].num = heap->legs[1].num = 1;
    heap->is_multi_leg = 1;
    FutureStrategy* s = heap;
    tools().adoptStrategyIntoPool(s);
    return s;
  };
  // Stored under another id: that row, its name kept.
  storeCombination(424242, "rb2410", "rb2501", "kept");
  FutureStrategy* s = readBack(71001, 424242);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->multilegContract, nullptr);
  EXPECT_EQ(s->multilegContract, tools().findMultilegContract(424242));
  EXPECT_STREQ(s->multilegContract->name, "kept");

  // Nothing stored: built from its legs under its own id.
  FutureStrategy* t = readBack(71002, 0);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->multilegContract, nullptr);
  EXPECT_EQ(t->multileg_contract_id, 71002);
  EXPECT_EQ(t->multilegContract->leg_count, 2);
  EXPECT_TRUE(stored(71002)) << "and stored";
}

}  // namespace

namespace {

TEST_F(MultiLeg, ALegOperationReadsItsStoredContractBackAndKeepsTheType) {
  storeCombination(525252, "rb2410", "rb2501", "kept");
  FutureStrategy* s = strategy({{"rb2410", 1, 1}, {"rb2501", -1, 1}});
  s->multileg_contract_id = 525252;
  s->multileg_contract_class = 7;
  for (const char* code : {"rb2410", "rb2501"}) tick(code, 3500, 3501, 3500);
  tools().routes().rebuildRoutes();
  for (const char* code : {"rb2410", "rb2501"}) deliver(code);
  EXPECT_NE(tools().openLegPosition(*s, nullptr, s->legs[1].id, -1, 1, 0), "") << tools().lastError();
  ASSERT_NE(s->multilegContract, nullptr);
  EXPECT_EQ(s->multilegContract, tools().findMultilegContract(525252));
  EXPECT_STREQ(s->multilegContract->name, "kept");
  EXPECT_EQ(s->multileg_contract_class, 7) << "a futures account keeps the type";
}

}  // namespace
