// Trader session set-up end to end: the kind's interface library (the scripted front behind
// symbolic links under a temporary program root) is loaded, connected, authenticated, logged in and
// confirmed by init_trader; every failing stage ends with its own message after its wait.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "shared/records/ctp_account.h"
#include "broker/interface_libraries.h"
#include "broker/trader_session.h"
#include "core/code_page.h"
#include "platform/os/debug_output.h"
#include "scripted_front.h"
#include "scripted_program_root.h"

namespace {

using scripted::front;
using scripted::Reply;

TEST(FrontAddress, NormalFormAndRefusals) {
  struct Case { const char* text; bool ok; const char* out; };
  const Case cases[] = {
      {"  10.0.0.1:41205 \r\n", true, "tcp://10.0.0.1:41205"},
      {"tcp://10.0.0.1:41205", true, "tcp://10.0.0.1:41205"},
      {"ssl2://front.example:443", true, "ssl2://front.example:443"},
      {"tcp://10.0.0.1", false, ""},
      {"10.0.0.1:", false, ""},
      {"10.0.0.1:412050", false, ""},
      {"10.0.0.1:41a05", false, ""},
      {"t cp://10.0.0.1:41205", false, ""},
      {"tcp://:41205", false, ""},
      {"tcp://10.0/0.1:41205", false, ""},
      {"10.0.0.1:00000", false, ""},  // ports must be 1..65535
      {"10.0.0.1:65536", false, ""},
      {"10.0.0.1:65535", true, "tcp://10.0.0.1:65535"},
      {"://10.0.0.1:1", false, ""},
      {"   ", false, ""},
  };
  for (const auto& c : cases) {
    char out[64];
    // Old content in the buffer shows that a refusal clears it, so a caller that ignores the
    // result does not go on with a stale address.
    std::strcpy(out, "junk");
    EXPECT_EQ(parseFrontAddress(c.text, out, sizeof out), c.ok) << c.text;
    EXPECT_STREQ(out, c.out) << c.text;
  }
  // The normal form takes 20 characters and a terminator, which 8 bytes cannot hold. The call must
  // fail with an empty string, not return a truncated address.
  char small[8];
  EXPECT_FALSE(parseFrontAddress("10.0.0.1:41205", small, sizeof small));
  EXPECT_STREQ(small, "");
  EXPECT_FALSE(parseFrontAddress(nullptr, small, sizeof small));
}

// The ids become part of a directory name, as the flow path in the login test shows. Dots are
// therefore fine inside an id, but separators and the bare names "." and ".." are refused.
TEST(FlowIds, OnlySafeCharacters) {
  EXPECT_TRUE(isSafeFlowId("9999"));
  EXPECT_TRUE(isSafeFlowId("a-b_c.d"));
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a b", "a\\b"}) EXPECT_FALSE(isSafeFlowId(bad)) << bad;
}

TEST(InterfacePaths, FixedPerKind) {
  auto account = std::make_unique<CTPAccount>();
  // A foreign path is put in first, to show that the kind alone decides and that stored text is
  // overwritten.
  std::strcpy(account->trade_interface, "C:/evil/thosttraderapi_se.dll");
  for (int kind : {0, 2}) {
    account->exchange_type = kind;
    setAccountInterfacePaths(*account);
    EXPECT_STREQ(account->trade_interface, "Interfaces/CTP/libthosttraderapi_se.so");
    EXPECT_STREQ(account->md_interface, "Interfaces/CTP/libthostmduserapi_se.so");
  }
  account->exchange_type = 1;
  setAccountInterfacePaths(*account);
  EXPECT_STREQ(account->trade_interface, "Interfaces/TTS/libthosttraderapi_se.so");
  account->exchange_type = 3;
  setAccountInterfacePaths(*account);
  EXPECT_STREQ(account->md_interface, "Interfaces/SOPT/libsoptthostmduserapi_se.so");
  // Kind 4 has no library of its own, so the path left over from kind 3 has to be emptied.
  account->exchange_type = 4;
  setAccountInterfacePaths(*account);
  EXPECT_STREQ(account->trade_interface, "");
  EXPECT_STREQ(traderFactorySymbol(3), kSoptTraderFactorySymbol);
  EXPECT_STREQ(mdFactorySymbol(1), kMdFactorySymbol);
}

// Each test gets its own program root and account, while the scripted front and the session
// timings are shared by the whole process. SetUp and TearDown therefore have to put those two
// back.
class InitTrader : public ::testing::Test {
 protected:
  void SetUp() override {
    front().reset();
    TraderSessionTimings t;
    // Short waits keep the tests of silent stages quick, because such a stage ends only when its
    // wait runs out.
    t.connectMs = t.authenticateMs = t.loginMs = t.settlementMs = 300;
    t.pauseMs = 5;
    setTraderSessionTimings(t);
    account = std::make_unique<CTPAccount>();
    std::strcpy(account->broker_id, "9999");
    std::strcpy(account->investor_id, "00123");
    std::strcpy(account->password, "s3cret-pass");
    std::strcpy(account->app_id, "client_app");
    std::strcpy(account->auth_code, "AUTH0001");
    std::strcpy(account->trade_address, "10.0.0.1:41205");
  }

  // The kind must be set before the paths, which are derived from it, and the paths before
  // init_trader, which receives one of them. The caller owns the adapter; a failed set-up gives an
  // empty pointer and leaves its reason in error.
  std::unique_ptr<QKTraderApi> run(int kind, std::string* error) {
    account->exchange_type = kind;
    setAccountInterfacePaths(*account);
    return std::unique_ptr<QKTraderApi>(init_trader(account.get(), account->trade_interface, error));
  }

  void TearDown() override { setTraderSessionTimings(TraderSessionTimings{}); }  // the defaults for later tests

  scripted::ScriptedProgramRoot root{"init_trader"};
  std::unique_ptr<CTPAccount> account;
};

TEST_F(InitTrader, EachLibraryKindLogsInAndConfirms) {
  for (int kind : {0, 1, 2, 3}) {
    // The checks below read request [0] and expect exactly one flow path, so what the previous
    // kind recorded must be cleared first. That kind's adapter is already gone, as it was local to
    // the loop body.
    front().reset();
    platform::os::DebugCapture capture;
    std::string error;
    auto adapter = run(kind, &error);
    ASSERT_NE(adapter, nullptr) << kind << ": " << error;
    EXPECT_FALSE(adapter->onError);  // the set-up callbacks are removed
    EXPECT_FALSE(adapter->onLogin);
    const auto flows = front().flowPaths();
    ASSERT_EQ(flows.size(), 1u);
    // The flow directory is named from the broker and investor ids, which keeps the files of
    // different accounts apart under data/ctpflow.
    EXPECT_EQ(flows[0], root.path().generic_string() + "/data/ctpflow/9999_00123_trader");
    EXPECT_STREQ(front().requests("RegisterFront")[0].bytes.data(), "tcp://10.0.0.1:41205");
    const auto auth = front().requests("ReqAuthenticate")[0].as<CThostFtdcReqAuthenticateField>();
    EXPECT_STREQ(auth.AppID, "client_app");
    EXPECT_STREQ(auth.AuthCode, "AUTH0001");
    EXPECT_STREQ(front().requests("ReqUserLogin")[0].as<CThostFtdcReqUserLoginField>().Password, "s3cret-pass");
    EXPECT_EQ(front().requests("ReqSettlementInfoConfirm").size(), 1u);
    EXPECT_TRUE(capture.contains("RegisterFront tradeAddr=tcp://10.0.0.1:41205 brokerId=9999 investorId=00123"));
    // The login request above carried the password, but the debug output must not.
    EXPECT_FALSE(capture.contains("s3cret-pass"));
  }
}

// The path passed in lies outside the program root. The login still succeeds against the scripted
// front, so the library was chosen by exchange_type and not by this argument.
TEST_F(InitTrader, StoredLibraryPathIsReplacedByTheKindsOwn) {
  account->exchange_type = 0;
  std::string error;
  auto adapter = std::unique_ptr<QKTraderApi>(init_trader(account.get(), "/tmp/elsewhere/libevil.so", &error));
  ASSERT_NE(adapter, nullptr) << error;
}

// A message starts with the text of its stage, and the front's error follows after " | " when
// there is one. Refusing authentication with 63 and "bad app" adds "[63] bad app", whereas silence
// leaves the stage text alone. A login request that fails to send is reported under the login
// timeout text with its code, here -3. The seconds quoted are fixed text and do not follow the
// shortened waits.
TEST_F(InitTrader, EveryFailingStageHasItsMessage) {
  struct Case {
    const char* name;
    std::function<void(scripted::Script&)> script;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"connect", [](auto& s) { s.connect.reply = Reply::Withhold; },
       "WaitConnected 超时(交易前置未连上, 检查 tradeAddress/网络)"},
      {"auth send", [](auto& s) { s.sendResults["ReqAuthenticate"] = {-2}; }, "ReqAuthenticate 发送失败"},
      {"auth refused", [](auto& s) { s.authenticate = {Reply::Refuse, 63, "bad app"}; }, "认证失败/超时 | [63] bad app"},
      {"auth silent", [](auto& s) { s.authenticate.reply = Reply::Withhold; }, "认证失败/超时"},
      {"login send", [](auto& s) { s.sendResults["ReqUserLogin"] = {-3}; },
       "登录超时(10s 内无 OnRspUserLogin 回调) | [-3] ReqUserLogin 发送失败(-1网络/-2未处理请求超许可/-3每秒请求数超许可)"},
      {"login refused", [](auto& s) { s.login = {Reply::Refuse, 3, "wrong password"}; },
       "登录超时(10s 内无 OnRspUserLogin 回调) | Trader login failed: [3] wrong password"},
      {"login silent", [](auto& s) { s.login.reply = Reply::Withhold; }, "登录超时(10s 内无 OnRspUserLogin 回调)"},
      {"confirm send", [](auto& s) { s.sendResults["ReqSettlementInfoConfirm"] = {-1}; },
       "ReqSettlementInfoConfirm 发送失败"},
      {"confirm silent", [](auto& s) { s.settlement.reply = Reply::Withhold; },
       "结算确认超时(30s 仍无 OnRspSettlementInfoConfirm 回调)"},
  };
  for (const auto& c : cases) {
    // The reset has to come before the script is changed, or it would wipe out the fault just set
    // up.
    front().reset();
    c.script(front().script());
    platform::os::DebugCapture capture;
    std::string error;
    EXPECT_EQ(run(0, &error), nullptr) << c.name;
    EXPECT_EQ(error, c.message) << c.name;
    // The error string is UTF-8 but the debug output is in the ANSI code page, so the expected
    // text is converted before the search.
    EXPECT_TRUE(capture.contains(utf8ToAcp(("[init_trader-DIAG] FAIL: " + c.message + "\n").c_str()))) << c.name;
    EXPECT_EQ(front().liveInstances(), 0) << c.name;  // the API instance was released
  }
}

// The steps share one account, and each changes only what it needs. A field spoiled by one step
// must be restored before the next, or the wrong refusal would be seen.
TEST_F(InitTrader, SetUpRefusalsBeforeAnyConnection) {
  std::string error;
  EXPECT_EQ(init_trader(nullptr, "", &error), nullptr);
  EXPECT_EQ(error, "account 为空");

  {
    platform::os::DebugCapture capture;
    EXPECT_EQ(run(5, &error), nullptr);
    EXPECT_EQ(error, "QKCreateTraderApi 失败(exchange_type 不支持)");
    // An unknown kind is turned down before the diagnostic lines begin, so only the error string
    // tells of it.
    EXPECT_FALSE(capture.contains("[init_trader-DIAG]"));
  }
  account->exchange_type = 4;
  // This path loads for kind 0, yet kind 4 must still refuse it.
  EXPECT_EQ(init_trader(account.get(), "Interfaces/CTP/libthosttraderapi_se.so", &error), nullptr);
  EXPECT_EQ(error, "加载交易 DLL 失败");

  account->exchange_type = 0;
  EXPECT_EQ(init_trader(account.get(), "", &error), nullptr);
  EXPECT_EQ(error, "Init(flow) 失败");

  std::strcpy(account->trade_address, "10.0.0.1");
  EXPECT_EQ(run(0, &error), nullptr);
  EXPECT_EQ(error, "交易前置地址格式错误: '10.0.0.1', 应为 tcp://IP:端口 (请在账户编辑里修改)");

  std::strcpy(account->trade_address, "10.0.0.1:41205");
  std::strcpy(account->investor_id, "../../etc");
  EXPECT_EQ(run(0, &error), nullptr);
  // Only the start of the message is compared, as more detail may follow it. The address was made
  // valid again above, so the investor id is what is being refused.
  EXPECT_EQ(error.rfind("Init(flow) 失败", 0), 0u) << error;
  EXPECT_EQ(front().liveInstances(), 0);

  // The file is removed from this test's temporary root only. Kinds 0 and 1 use different
  // directories, so kind 1 now fails at loading.
  std::filesystem::remove(root.path() / "Interfaces/TTS/libthosttraderapi_se.so");
  std::strcpy(account->investor_id, "00123");
  EXPECT_EQ(run(1, &error), nullptr);
  EXPECT_EQ(error, "加载交易 DLL 失败");
}

TEST_F(InitTrader, PaperKindUsesTheInstalledFactory) {
  // The installed function receives the account and returns the factory that creates the API. Here
  // that is the scripted front's own, so neither a library path nor a trade address is needed.
  setPaperTraderSetup([](const CTPAccount&) -> TraderApiFactory { return &CThostFtdcTraderApi::CreateFtdcTraderApi; });
  std::strcpy(account->trade_address, "");
  account->exchange_type = 4;
  platform::os::DebugCapture capture;
  std::string error;
  auto adapter = std::unique_ptr<QKTraderApi>(init_trader(account.get(), "", &error));
  // The setup is global and must be removed before the ASSERT below, which leaves the test on
  // failure and would let the factory leak into later tests.
  setPaperTraderSetup(nullptr);
  ASSERT_NE(adapter, nullptr) << error;
  EXPECT_TRUE(capture.contains(utf8ToAcp("[init_trader-DIAG] PAPERCTP: 进程内工厂注入(vendor 撮合)\n")));
}

}  // namespace
