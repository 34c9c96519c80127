// The auto-trade commands through a recording auto-trade manager: the tokenised switches and hand
// orders with their arguments and refusals, the basic and type-specific option records (short
// payloads, unknown ids, auto-trades only in the database, automatic adding without a trailing stop),
// the spread-tier options and the spread quick create with its refusals and its key.

#include "strategy_engine_fixture.h"

#include <sstream>

#include "backend/worker/worker_auto_trade_hosting.h"
#include "db/autotrade_data.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/autotrade_model/zr_auto_trade_tools.h"
#include "strategy/strategy_commands.h"

namespace {

using tillerbay::ZRAutoTrade;

// Keeps the length given to each saveParams call, so a test can see how much text the command
// passed on after checking it against the payload.
struct KindRecorder : ZRAutoTrade {
  std::vector<std::size_t> savedLengths;
  void saveParams(const unsigned char*, std::size_t length) override { savedLengths.push_back(length); }
};

// Stands in for the auto-trade manager: most command methods write their arguments to calls and
// give a preset reply. Methods returning int reply with refuse and fill the error text when it is
// nonzero; methods returning a string reply with answer. A test that wants refusals from both
// sorts must set both.
struct FakeManager : tillerbay::ZRAutoTradeTools {
  std::vector<std::string> calls;
  int refuse = 0;
  std::string answer = "ok";
  bool makeSpread = true;
  tillerbay::SpreadTierSetup lastSetup;
  int spreadSaves = 0;
  void note(const std::string& s) { calls.push_back(s); }
  // Joins contract, id and value with commas, as in "rb2410,71,1". A null contract becomes empty
  // text, since streaming a null char pointer is undefined.
  static std::string args(const char* contract, int64_t id, int value) {
    std::ostringstream o;
    o << (contract ? contract : "") << "," << id << "," << value;
    return o.str();
  }
  void registerAutoTrade(ZRAutoTrade&) override {}
  void initAutotradeSeries(ZRAutoTrade&, std::unique_ptr<tillerbay::AutoTradeBarSeries>) override {}
  void onAutoTradeContractTick(const char*, int64_t, const QKTick&) override {}
  void onAutoTradeTick(ZRAutoTrade&, int64_t) override {}
  int switchAutotradeStatus(const char* c, const char*, const char*, int64_t id, int v, std::string& e) override {
    note("status " + args(c, id, v));
    if (refuse) e = "refused status";
    return refuse;
  }
  // This call receives no contract, so its note has nothing before the first comma: "can_open
  // ,71,1".
  int updateAutotradeSwitch(const char*, const char*, int64_t id, int v, std::string& e) override {
    note("can_open " + args("", id, v));
    if (refuse) e = "无效的算法交易ID";
    return refuse;
  }
  int updateAutotradeDebug(const char* c, const char*, const char*, int64_t id, int v, std::string& e) override {
    note("debug " + args(c, id, v));
    if (refuse) e = "refused debug";
    return refuse;
  }
  std::string handleAutotradeDelete(const char* c, const char*, const char*, int64_t id) override {
    note("delete " + args(c, id, 0));
    return answer;
  }
  // A null info is written as "-", which tells a call without contract information from one with
  // an empty contract name.
  std::string handleAutotradeOpenPosition(int64_t id, int d, const ContractTradeInfo* info) override {
    note("open " + args(info ? info->contract : "-", id, d));
    return answer;
  }
  std::string handleAutotradeClosePosition(int64_t id, int d, const ContractTradeInfo* info) override {
    note("close " + args(info ? info->contract : "-", id, d));
    return answer;
  }
  std::string applySpreadTierOptions(const unsigned char*) override {
    note("spread options");
    return answer;
  }
  // Keeps the setup for inspection and builds a bare auto-trade of type 37. Its contract is leg
  // A's, and the create test later finds it registered under that name.
  std::unique_ptr<ZRAutoTrade> createSpreadTierAutoTrade(const tillerbay::SpreadTierSetup& s) override {
    lastSetup = s;
    if (!makeSpread) return nullptr;
    auto a = std::make_unique<ZRAutoTrade>();
    a->id = s.id;
    a->autotradeType = 37;
    copyFixedText(a->userId, s.userId.c_str());
    copyFixedText(a->accountId, s.accountId.c_str());
    copyFixedText(a->contract, s.contractA.c_str());
    return a;
  }
  void saveSpreadAutotrade(ZRAutoTrade&) override { ++spreadSaves; }
  std::string clearAutotradeStrategies(const char* c, const char*, const char*, int64_t id) override {
    note("clear " + args(c, id, 0));
    return answer;
  }
  std::string handleAutotradeUnload(const char* c, int64_t id) override {
    note("unload " + args(c, id, 0));
    return answer;
  }
  std::string updateDefaultStrategySetting(const char*, const char*, int64_t id, const std::string& text) override {
    note("setting " + args("", id, 0) + " " + text);
    return answer;
  }
};

// Adds a recording manager to the engine fixture. The worker owns it; the raw pointer is for
// inspection only and must not be used once another manager has been set.
struct AutoTradeCommands : EngineFixture {
  AutoTradeCommands() {
    auto m = std::make_unique<FakeManager>();
    manager = m.get();
    worker->autoTrades().setManager(std::move(m));
  }
  // Builds the common command layout: code at 4, auto-trade id at 24, value at 72, user at 96,
  // account at 129 and contract at 162. The text fields start 33 bytes apart. The copies leave out
  // the terminator, so the memset beforehand is what ends each string.
  std::unique_ptr<QKCommand> record(int code, int64_t autoTradeId, int32_t value, const char* contract = "rb2410") {
    auto c = std::make_unique<QKCommand>();
    std::memset(c.get(), 0, sizeof(QKCommand));
    c->code = static_cast<uint16_t>(code);
    c->payloadLength = 6904;
    std::memcpy(c->payload + 4, &code, 4);
    std::memcpy(c->payload + 24, &autoTradeId, 8);
    std::memcpy(c->payload + 72, &value, 4);
    std::memcpy(c->payload + 96, account->user_id, std::strlen(account->user_id));
    std::memcpy(c->payload + 129, account->id, std::strlen(account->id));
    std::memcpy(c->payload + 162, contract, std::strlen(contract));
    return c;
  }
  // Gives a zeroed record with just the code and the claimed length set. The buffer itself keeps
  // its full size, so a test can claim a short payload and still write fields at their offsets.
  std::unique_ptr<QKCommand> raw(int code, std::size_t length) {
    auto c = std::make_unique<QKCommand>();
    std::memset(c.get(), 0, sizeof(QKCommand));
    c->code = static_cast<uint16_t>(code);
    c->payloadLength = static_cast<int32_t>(length);
    return c;
  }
  // The handler's true means that it took the command, not that the command succeeded; a refusal
  // is text in result. Creating commands also fill body.
  std::string run(QKCommand& c, std::string* bodyOut = nullptr) {
    std::string result, body;
    EXPECT_TRUE(handleStrategyCommandRecord(tools(), c, result, body));
    if (bodyOut) *bodyOut = body;
    return result;
  }
  // Writes a row to the database without registering anything with the worker, so a command for
  // this id has to load it. The trailing stop starts at 0, which makes a later 2 in the row
  // traceable to the command.
  void stored(int64_t id, const char* contract = "rb2410") {
    ZRAutoTrade a;
    a.id = id;
    a.autotradeType = 1;
    copyFixedText(a.userId, account->user_id);
    copyFixedText(a.accountId, account->id);
    copyFixedText(a.contract, contract);
    a.trailStopType = 0;
    EXPECT_EQ(addAutotrade(programDatabase(), a), 0);
  }
  FakeManager* manager = nullptr;
};

TEST_F(AutoTradeCommands, SwitchesAndHandOrdersReachTheManagerWithTheirArguments) {
  // The value at offset 72 serves as switch, debug flag or direction depending on the code. The
  // contract zz0000 has no information loaded, and appears only with delete and status, which must
  // work without it.
  struct Case {
    int code;
    int32_t value;
    const char* contract;
    std::string call;
  } cases[] = {
      {733, 1, "rb2410", "status rb2410,71,1"}, {734, 5, "rb2410", "can_open ,71,1"},
      {734, 0, "rb2410", "can_open ,71,0"},     {735, 1, "m2409", "debug m2409,71,1"},
      {730, 0, "zz0000", "delete zz0000,71,0"}, {731, -1, "rb2410", "open rb2410,71,-1"},
      {732, 1, "IF2406", "close IF2406,71,1"},  {733, 0, "zz0000", "status zz0000,71,0"},
  };
  for (const Case& k : cases) {
    auto c = record(k.code, 71, k.value, k.contract);
    EXPECT_EQ(run(*c), "ok") << k.code;
    ASSERT_FALSE(manager->calls.empty());
    EXPECT_EQ(manager->calls.back(), k.call);
  }
  // Opening by hand needs the contract's information; delete and status do without it.
  auto unknown = record(731, 71, 1, "zz0000");
  EXPECT_EQ(run(*unknown), "no contractInfo.");
  // Codes 733 to 735 use the int methods and take their text from the error argument; 731 uses a
  // string method and takes answer. That is why both are set, and why 731 is left out of the check
  // on the worker's last error.
  manager->refuse = -1;
  manager->answer = "信号开关关闭的算法交易不能开仓";
  struct Refusal {
    int code;
    std::string text;
  } refusals[] = {{733, "refused status"}, {734, "无效的算法交易ID"}, {735, "refused debug"},
                  {731, "信号开关关闭的算法交易不能开仓"}};
  for (const Refusal& r : refusals) {
    auto c = record(r.code, 71, 1);
    EXPECT_EQ(run(*c), r.text) << r.code;
    if (r.code != 731) {
      EXPECT_EQ(worker->lastErrorText(), r.text) << "the refusal is the worker's last error";
    }
  }
}

TEST_F(AutoTradeCommands, ClearUnloadAndTheDefaultSettingReachTheManager) {
  for (const auto& [code, call] : {std::pair{740, "clear zz0000,71,0"}, std::pair{741, "unload zz0000,71,0"}}) {
    auto c = record(code, 71, 0, "zz0000");
    EXPECT_EQ(run(*c), "ok") << code << " needs no contract information";
    ASSERT_FALSE(manager->calls.empty());
    EXPECT_EQ(manager->calls.back(), call);
  }
  auto c = record(742, 71, 0, "rb2410");
  const std::string text = "isA0=1,a1=5";
  const int32_t length = static_cast<int32_t>(text.size());
  // The setting text is counted, not terminated: its length of 11 goes to offset 708 and its bytes
  // start at 712.
  std::memcpy(c->payload + 708, &length, sizeof length);
  std::memcpy(c->payload + 712, text.data(), text.size());
  EXPECT_EQ(run(*c), "ok");
  EXPECT_EQ(manager->calls.back(), "setting ,71,0 isA0=1,a1=5");
  manager->answer = "无效的自动交易ID";
  auto refused = record(740, 72, 0);
  EXPECT_EQ(run(*refused), "无效的自动交易ID");
}

TEST_F(AutoTradeCommands, WithoutAnAutoTradeLayerTheCommandsAreRefusedPlainly) {
  // From here on the fixture's manager pointer must not be followed, since the worker has given up
  // the object it points to.
  worker->autoTrades().setManager(nullptr);
  for (int code : {730, 731, 733, 734}) {
    auto c = record(code, 71, 1);
    EXPECT_EQ(run(*c), tillerbay::kAutoTradeManagerMissing) << code;
  }
  std::string body;
  auto create = record(739, 0, 1, "rb2410");
  // Six bytes are the five characters and the terminator, placed in the second leg's field at 195.
  // Both legs are usable, so the refusal comes from the failed creation and not from the leg
  // checks.
  std::memcpy(create->payload + 195, "m2409", 6);
  EXPECT_EQ(run(*create, &body), "创建价差做市对象失败");
}

TEST_F(AutoTradeCommands, BasicOptionsAreCheckedFoundAppliedAndStored) {
  // 1499 bytes is the least this record may have, so 1498 tests the last refused length.
  auto shortOne = raw(736, 1498);
  EXPECT_EQ(run(*shortOne), "bad autotrade basic option payload");
  auto unknown = raw(736, 1499);
  const int64_t missing = 4242;
  std::memcpy(unknown->payload + 16, &missing, 8);
  EXPECT_EQ(run(*unknown), "can't find autotrade");

  // Only in the database: loaded, registered under the record's contract, then applied.
  stored(81);
  // This record has its own layout, unlike the one record() builds: the process type is at 4, the
  // id at 16, the initial positions at 48 and 52, the trailing stop type at 84, the contract at
  // 120 and the profit stop text at 987.
  auto options = raw(736, 1499);
  const int64_t id = 81;
  const int32_t processType = 1, longInit = 3, shortInit = 0, trailType = 2;
  std::memcpy(options->payload + 16, &id, 8);
  std::memcpy(options->payload + 4, &processType, 4);
  std::memcpy(options->payload + 48, &longInit, 4);
  std::memcpy(options->payload + 52, &shortInit, 4);
  std::memcpy(options->payload + 84, &trailType, 4);
  std::memcpy(options->payload + 120, "rb2410", 6);
  std::memcpy(options->payload + 987, "P1", 2);
  // A single bad value does not reject the whole record: the short position of 0 is dropped and 1
  // kept, the other fields are applied, and the reply names the dropped one instead of saying ok.
  EXPECT_EQ(run(*options), "[R7] autotrade 81 shortInitPosition 非法值 0 已拒绝(保留 1)") << "a refused value is named";
  ZRAutoTrade* a = worker->autoTrades().find(81);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->processType, 1);
  EXPECT_EQ(a->longInitPosition, 3);
  EXPECT_EQ(a->shortInitPosition, 1) << "a value of 0 is refused, the old one kept";
  EXPECT_STREQ(a->signalAction, "M");
  EXPECT_EQ(a->profitStopConfig, "P1");

  // Automatic adding without a trailing stop: refused before anything is applied or stored.
  const int32_t on = 1, volume = 2, noTrail = 0, longAgain = 5;
  std::memcpy(options->payload + 96, &on, 4);
  std::memcpy(options->payload + 100, &volume, 4);
  std::memcpy(options->payload + 84, &noTrail, 4);
  // The value 5 is a probe: it is acceptable by itself, so if options were applied before the
  // trailing-stop check, longInitPosition would read 5 and no longer 3.
  std::memcpy(options->payload + 48, &longAgain, 4);
  EXPECT_EQ(run(*options), "自动加仓未设置移动止损");
  EXPECT_EQ(a->increaseVolume, 0);
  EXPECT_EQ(a->longInitPosition, 3);
  // Reads the row back from the database, since checking the object in memory would not show
  // whether a refused command had been stored anyway.
  auto row = loadAutotrade(programDatabase(), account->user_id, account->id, 81);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->increaseVolume, 0);
  EXPECT_EQ(row->trailStopType, 2) << "the first options were stored with the values taken";
  EXPECT_EQ(row->longInitPosition, 3);
}

TEST_F(AutoTradeCommands, KindOptionsLowerAClaimedTextLengthToWhatArrived) {
  auto kind = std::make_unique<KindRecorder>();
  // The worker takes ownership of the object below, so this pointer is kept to read the lengths
  // and is good only while the auto-trade stays registered.
  KindRecorder* recorder = kind.get();
  kind->id = 91;
  worker->autoTrades().registerForContract("rb2410", std::move(kind));
  auto shortOne = raw(737, 1255);
  EXPECT_EQ(run(*shortOne), "bad autotrade special option payload");
  // The text begins after the 4-byte length at 1252, that is at 1256. A payload of 1300 therefore
  // holds 1300 - 1256 = 44 bytes of text, and the claimed 500 must come down to 44, or the reader
  // would run past what arrived. A length of 1255 cuts into the fixed part and is refused.
  auto options = raw(737, 1300);
  const int64_t id = 91;
  const int32_t claimed = 500;
  std::memcpy(options->payload + 8, &id, 8);
  std::memcpy(options->payload + 1252, &claimed, 4);
  EXPECT_EQ(run(*options), "ok");
  ASSERT_EQ(recorder->savedLengths.size(), 1u);
  EXPECT_EQ(recorder->savedLengths[0], 44u);
  const int64_t other = 92;
  std::memcpy(options->payload + 8, &other, 8);
  EXPECT_EQ(run(*options), "can't find autotrade");
}

TEST_F(AutoTradeCommands, SpreadTierOptionsNeedTheWholeRecordOfVersionOne) {
  // The length is checked first, at 472 bytes, and then the version in the first four bytes, so a
  // short record is refused before its version matters.
  auto shortOne = raw(738, 471);
  EXPECT_EQ(run(*shortOne), "bad spread option payload");
  auto wrong = raw(738, 472);
  const int32_t two = 2, one = 1;
  std::memcpy(wrong->payload, &two, 4);
  EXPECT_EQ(run(*wrong), "bad spread option version");
  std::memcpy(wrong->payload, &one, 4);
  EXPECT_EQ(run(*wrong), "ok");
  // One note for three commands shows that the two refused ones did not reach the manager.
  EXPECT_EQ(manager->calls, (std::vector<std::string>{"spread options"}));
}

TEST_F(AutoTradeCommands, SpreadQuickCreateRefusesBadLegsAndBuildsTheCombinationAndItsMarketMaker) {
  addContract("rb2501", "SHFE", 0, 10);  // loaded, but no tick yet
  // Each row breaks one rule, or shows which comes first. A basis of 3 with the unknown zz0000 is
  // refused for the basis, so that check precedes the contract lookup. A basis of 0 is accepted
  // for one leg but not for both. The last two rows give the same refusal for an unknown contract
  // and for one without a tick.
  struct Case {
    const char* legA;
    const char* legB;
    int32_t basisA, basisB;
    std::string refusal;
  } cases[] = {
      {"", "m2409", 1, 1, "两腿合约不能为空"},
      {"rb2410", "rb2410", 1, 1, "两腿合约不能相同"},
      {"rb2410", "zz0000", 3, 1, "取价口径非法(bid/ask/close)"},
      {"rb2410", "m2409", 0, -1, "取价口径非法(bid/ask/close)"},
      {"rb2410", "m2409", 0, 0, "至少一腿口径须为 bid/ask(价差做市前提)"},
      {"zz0000", "m2409", 1, 0, "合约不存在或元数据未就绪: zz0000"},
      {"rb2410", "rb2501", 1, 0, "合约不存在或元数据未就绪: rb2501"},
  };
  for (const Case& k : cases) {
    auto c = record(739, 0, k.basisA, k.legA);
    // For this command the value at 72 is leg A's basis and the next four bytes, at 76, are leg
    // B's.
    std::memcpy(c->payload + 76, &k.basisB, 4);
    std::memcpy(c->payload + 195, k.legB, std::strlen(k.legB) + 1);
    std::string body;
    EXPECT_EQ(run(*c, &body), k.refusal) << k.legA << " " << k.legB;
    EXPECT_TRUE(body.empty());
  }
  EXPECT_TRUE(worker->autoTrades().map().empty()) << "nothing is made before the checks pass";
  auto empty = raw(739, 0);
  EXPECT_EQ(run(*empty), "bad spread quick create payload");

  auto c = record(739, 0, 1, "rb2410");
  std::memcpy(c->payload + 195, "m2409", 6);
  std::string body;
  ASSERT_EQ(run(*c, &body), "ok");
  // The reply has the form contract id, auto-trade id and a last part, split by bars. If no bar is
  // found, npos + 1 wraps to 0 and the second search fails as well, so the one check on bar2
  // covers both before stoll runs.
  const std::size_t bar1 = body.find('|'), bar2 = body.find('|', bar1 + 1);
  ASSERT_NE(bar2, std::string::npos) << body;
  const int64_t contractId = std::stoll(body.substr(0, bar1)), autoTradeId = std::stoll(body.substr(bar1 + 1, bar2 - bar1 - 1));
  EXPECT_FALSE(body.substr(bar2 + 1).empty());
  MultilegContract* combination = tools().findMultilegContract(contractId);
  ASSERT_NE(combination, nullptr);
  ASSERT_EQ(combination->leg_count, 2);
  EXPECT_STREQ(combination->legs[0].contract, "rb2410");
  // The legs get opposite directions, 1 for A and -1 for B. The price modes come from the payload:
  // 1 was written at 72, and 76 was left at zero.
  EXPECT_EQ(combination->legs[0].direction, 1);
  EXPECT_EQ(combination->legs[0].priceMode, 1);
  EXPECT_STREQ(combination->legs[1].contract, "m2409");
  EXPECT_EQ(combination->legs[1].direction, -1);
  EXPECT_EQ(combination->legs[1].priceMode, 0);
  EXPECT_EQ(manager->lastSetup.multilegContractId, contractId);
  EXPECT_EQ(manager->lastSetup.contractB, "m2409");
  // The test writes no ratio into the zeroed record, so a ratio of 1 here shows that leaving it
  // out does not give a leg of zero size.
  EXPECT_EQ(manager->lastSetup.ratioA, 1);
  EXPECT_EQ(manager->spreadSaves, 1);
  ZRAutoTrade* made = worker->autoTrades().find(autoTradeId);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(worker->autoTrades().map().at("rb2410").size(), 1u);
  // The fake's saveSpreadAutotrade merely counts, so this row must have been written by the
  // command's own path; both saves are needed for a spread auto-trade.
  EXPECT_TRUE(loadAutotrade(programDatabase(), account->user_id, account->id, autoTradeId)) << "its row is stored";
}

}  // namespace
