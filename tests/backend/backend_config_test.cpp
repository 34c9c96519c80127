/*
 * Feeds good and spoiled conf/backend.json files to the configuration loader and checks the
 * values, the log and the notices held for the user. A test writes the file into a temporary root,
 * loads it and reads the result from the global backendConfig(), while the capture keeps what was
 * logged. A wrong value does not fail the load: it is reported and its default stays. Saving goes
 * the other way through save_md_account and needs a load first, which tells it the file to
 * rewrite. The configuration is global, so the fixture resets it before each test.
 */
#include "backend/backend_config.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include <ostream>
#include <json/json.h>

#include "backend_test_dirs.h"
#include "core/code_page.h"
#include "core/startup_problems.h"
#include "platform/os/debug_output.h"

namespace {

class BackendConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { resetBackendConfigForTest(); }
  // Replaces the file of an earlier call, so a test can load several texts in turn. The capture is
  // not cleared here; a test that checks the log of each load clears it itself.
  void load(const std::string& json) {
    dir_.write("conf/backend.json", json);
    loadBackendConfig(dir_.str().c_str());
  }
  bool logged(const char* utf8) const { return capture_.contains(utf8ToAcpString(utf8)); }
  TestDir dir_;
  platform::os::DebugCapture capture_;
};

TEST_F(BackendConfigTest, MissingFileKeepsDefaults) {
  // Called directly, because load() would create the file whose absence is tested.
  loadBackendConfig(dir_.str().c_str());
  const BackendConfig& c = backendConfig();
  EXPECT_EQ(c.loadStatus, BackendConfig::kFileMissing);
  EXPECT_STREQ(c.nodeId, "local");
  EXPECT_EQ(c.mdSwitchAllow, 0);
  EXPECT_DOUBLE_EQ(c.initialBalance, 500000.0);
  EXPECT_EQ(c.tickStart, -1);
  EXPECT_EQ(c.resetOnLogin, 1);
  EXPECT_TRUE(logged("配置文件不存在"));
}

TEST_F(BackendConfigTest, UnparsableFileFallsBackAndIsReported) {
  load("{ \"node_id\": ");
  EXPECT_EQ(backendConfig().loadStatus, BackendConfig::kParseFailed);
  EXPECT_TRUE(logged("配置文件解析失败"));
  // Well-formed JSON, but an array at the top where an object is needed: it counts as a parse
  // failure too.
  load("[1, 2]");
  EXPECT_EQ(backendConfig().loadStatus, BackendConfig::kParseFailed);
}

TEST_F(BackendConfigTest, ReadsEveryKeyWithCommentsAllowed) {
  load(R"({
    // a note
    "_comment": "free",
    "worker_thread_count": 4, "node_id": "n1", "accounts": ["A1", "A2"],
    "sdk_dir": "sdk", "trade_interface": "t", "md_interface": "m", "md_switch_policy": "allow",
    "md_account": {"CTP": {"account_id": "A1"}, "SOPT": {"broker_id": "b", "investor_id": "i"}},
    "paperctp": {"enable": true, "tick_csv": "ticks.csv", "speed_x100": 250, "reset_on_login": false,
                 "initial_balance": 123456.5, "tick_start": "9:05:00"}})");
  const BackendConfig& c = backendConfig();
  EXPECT_EQ(c.loadStatus, BackendConfig::kLoaded);
  EXPECT_EQ(c.workerThreadCount, 4);
  EXPECT_STREQ(c.nodeId, "n1");
  EXPECT_EQ(c.accountCount, 2);
  EXPECT_STREQ(c.accounts[1], "A2");
  EXPECT_STREQ(c.sdkDir, "sdk");
  EXPECT_EQ(c.mdSwitchAllow, 1);
  // The exchange names become array indexes, CTP 0 and SOPT 3. An entry is complete with an
  // account_id alone, or with broker_id and investor_id together.
  EXPECT_EQ(c.mdAccountConfigured[0], 1);
  EXPECT_STREQ(c.mdAccount[0].account_id, "A1");
  EXPECT_EQ(c.mdAccountConfigured[3], 1);
  EXPECT_STREQ(c.mdAccount[3].investor_id, "i");
  EXPECT_EQ(c.paperEnable, 1);
  EXPECT_TRUE(isPaperCtpEnabled());
  EXPECT_STREQ(c.tickCsv, "ticks.csv");
  EXPECT_EQ(c.speedX100, 250);
  EXPECT_EQ(c.resetOnLogin, 0);
  EXPECT_DOUBLE_EQ(c.initialBalance, 123456.5);
  // The time is stored as its digits hhmmss: 9 * 10000 + 5 * 100 + 0 = 90500. The hour may have a
  // single digit.
  EXPECT_EQ(c.tickStart, 90500);
  // "_comment" is in the file as well: a key that starts with an underscore is not reported as
  // unknown.
  EXPECT_FALSE(logged("未知配置项"));
}

struct BadValueCase {
  // Becomes part of the test's name in gtest, so it must be unique and hold letters, digits or
  // underscores only.
  const char* name;
  const char* json;
  const char* expectLog;  // UTF-8 fragment
};

// The case as the test list and a failure show it (not its raw bytes).
void PrintTo(const BadValueCase& c, std::ostream* os) { *os << c.name << " " << c.json; }

class BadValues : public BackendConfigTest, public ::testing::WithParamInterface<BadValueCase> {};

// One body serves all cases, so it checks the default of each field below every time, both the one
// a case spoils and the ones its file does not mention.
TEST_P(BadValues, AreReportedAndKeepTheirDefault) {
  load(GetParam().json);
  const BackendConfig& c = backendConfig();
  EXPECT_TRUE(logged(GetParam().expectLog)) << GetParam().expectLog;
  EXPECT_EQ(c.workerThreadCount, 0);
  EXPECT_STREQ(c.nodeId, "local");
  EXPECT_EQ(c.mdSwitchAllow, 0);
  EXPECT_EQ(c.mdAccountConfigured[0], 0);
  EXPECT_EQ(c.tickStart, -1);
  EXPECT_EQ(c.speedX100, 0);
  EXPECT_DOUBLE_EQ(c.initialBalance, 500000.0);
}

// Each case spoils one setting and names the text its report must contain. Some stand right at a
// limit: the long node id has 33 characters where 32 are allowed, and "24:00:00" is one second
// past the last time of a day. Words are compared exactly, so "Allow" is refused although "allow"
// is accepted.
INSTANTIATE_TEST_SUITE_P(
    Config, BadValues,
    ::testing::Values(
        BadValueCase{"NegativeWorkers", R"({"worker_thread_count": -1})", "worker_thread_count=-1 越界(允许 0..32)"},
        BadValueCase{"WorkersNotInt", R"({"worker_thread_count": "4"})", "worker_thread_count 不是整数"},
        BadValueCase{"SpeedText", R"({"paperctp": {"speed_x100": "fast"}})", "paperctp.speed_x100=fast 越界"},
        BadValueCase{"LongNodeId", R"({"node_id": "abcdefghijabcdefghijabcdefghijabc"})", "node_id 超长(>32)"},
        BadValueCase{"EmptyNodeId", R"({"node_id": ""})", "node_id 不是非空字符串"},
        BadValueCase{"PolicyCase", R"({"md_switch_policy": "Allow"})", "md_switch_policy=\"Allow\" 无法识别"},
        BadValueCase{"MdBrokerOnly", R"({"md_account": {"CTP": {"broker_id": "b"}}})", "定位字段不足"},
        BadValueCase{"MdUnknownKey", R"({"md_account": {"XX": {"account_id": "a"}}})", "无法识别的交易所键 \"XX\""},
        BadValueCase{"UnknownKey", R"({"worker_threads": 3})", "未知配置项 \"worker_threads\""},
        BadValueCase{"Hour24", R"({"paperctp": {"tick_start": "24:00:00"}})", "paperctp.tick_start=\"24:00:00\" 非法"},
        BadValueCase{"SpeedRange", R"({"paperctp": {"speed_x100": 100001}})", "paperctp.speed_x100=100001 越界"},
        BadValueCase{"Balance", R"({"paperctp": {"initial_balance": 0}})", "paperctp.initial_balance 非法"},
        BadValueCase{"PaperNotObject", R"({"paperctp": 3})", "paperctp 不是对象"},
        BadValueCase{"EnableText", R"({"paperctp": {"enable": "yes"}})", "paperctp.enable=yes 不是布尔值"},
        BadValueCase{"ResetArray", R"({"paperctp": {"reset_on_login": [0]}})", "paperctp.reset_on_login=[0] 不是布尔值"},
        BadValueCase{"MdEmptyKey", R"({"md_account": {"": {"account_id": "a"}}})", "无法识别的交易所键 \"\""}),
    [](const ::testing::TestParamInfo<BadValueCase>& i) { return std::string(i.param.name); });

TEST_F(BackendConfigTest, RemoteModeListenerOnlyFromACompleteBlock) {
  // 64 characters is the length of a SHA-256 digest in hex: 32 bytes of two digits each.
  const std::string digest(64, 'a');
  load(R"({"remote_listen": {"address": "0.0.0.0", "command_port": 18543, "stream_port": 18544,
           "cert_file": "conf/tls/cert.pem", "key_file": "/keys/key.pem", "token_sha256": ")" + digest + R"("}})");
  const BackendConfig& c = backendConfig();
  EXPECT_EQ(c.remoteListen, 1);
  EXPECT_STREQ(c.remoteAddress, "0.0.0.0");
  EXPECT_EQ(c.remoteCommandPort, 18543);
  EXPECT_EQ(c.remoteStreamPort, 18544);
  EXPECT_EQ(std::string(c.remoteCertFile), dir_.str() + "/conf/tls/cert.pem") << "relative to the root";
  // An absolute path is kept as it stands; only a relative one is joined to the root.
  EXPECT_STREQ(c.remoteKeyFile, "/keys/key.pem");
  EXPECT_EQ(std::string(c.remoteTokenSha256), digest);
  EXPECT_FALSE(logged("未知配置项"));

  // Pieces of an object without its braces, so that a case can leave out or replace one of them;
  // the loop adds the braces.
  const std::string good = R"("address": "127.0.0.1", "cert_file": "c.pem", "key_file": "k.pem")";
  const std::string ports = R"("command_port": 1, "stream_port": 2)";
  const std::string token = R"("token_sha256": ")" + digest + R"(")";
  struct Case {
    const char* what;
    std::string block;
    const char* report;
  };
  const Case cases[] = {
      {"not an object", "3", "remote_listen 不是对象"},
      {"no address", ports + ", " + token + R"(, "cert_file": "c.pem", "key_file": "k.pem")", "address"},
      {"same ports", good + R"(, "command_port": 5, "stream_port": 5, )" + token, "command_port / stream_port"},
      {"port out of range", good + R"(, "command_port": 70000, "stream_port": 2, )" + token, "command_port"},
      {"no key file", R"("address": "127.0.0.1", "cert_file": "c.pem", )" + ports + ", " + token, "cert_file / key_file"},
      {"no digest", good + ", " + ports, "token_sha256"},
      {"the token itself", good + ", " + ports + R"(, "token_sha256": "secret")", "token_sha256"},
  };
  for (const Case& k : cases) {
    // Cleared for each case, since a report from an earlier one could otherwise satisfy the
    // checks.
    capture_.clear();
    // The block "3" is meant to be a bare number, so it alone goes in without braces.
    load(std::string(R"({"remote_listen": )") + (k.block == "3" ? k.block : "{" + k.block + "}") + "}");
    // One missing or wrong part switches the whole listener off; the gap is not filled with a
    // default. The log names the part and says that only the local address is listened on.
    EXPECT_EQ(backendConfig().remoteListen, 0) << k.what;
    EXPECT_TRUE(logged(k.report)) << k.what;
    EXPECT_TRUE(logged("只听 127.0.0.1")) << k.what;
  }
}

TEST_F(BackendConfigTest, AccountsAreCappedAt32AndReportedOnce) {
  std::string json = "{\"accounts\": [";
  // Writes "A0" to "A39" with a comma before each but the first. With the number 5 appended there
  // are nine entries beyond the 32 that are kept, and the limit must be reported once, not for
  // each of them.
  for (int i = 0; i < 40; ++i) json += (i ? ",\"A" : "\"A") + std::to_string(i) + "\"";
  json += ", 5]}";
  load(json);
  EXPECT_EQ(backendConfig().accountCount, 32);
  int reports = 0;
  for (const std::string& t : capture_.texts())
    if (t.find(utf8ToAcpString("accounts 超过上限 32 条")) != std::string::npos) ++reports;
  EXPECT_EQ(reports, 1);
}

TEST_F(BackendConfigTest, SaveMdAccountKeepsOtherMembersAndReplacesAtomically) {
  load(R"({"_note": "keep", "node_id": "n2", "md_account": {"SOPT": {"account_id": "S1"}, "CTP": {"account_id": "C1"}}})");
  // A null entry removes the exchange's block, and kind 3 is the SOPT one.
  ASSERT_TRUE(save_md_account(3, nullptr));  // remove SOPT
  // Zeroed, so broker_id, which is not filled in, is an empty string; the save leaves such a field
  // out of the file.
  MdAccountEntry e{};
  std::strcpy(e.account_id, "Z9");
  std::strcpy(e.investor_id, "inv");
  ASSERT_TRUE(save_md_account(7, &e));
  Json::Value doc;
  Json::CharReaderBuilder b;
  std::string err;
  // Parsed again from the disk, so these checks see what was written and not what the
  // configuration holds in memory.
  std::istringstream in(dir_.read("conf/backend.json"));
  ASSERT_TRUE(Json::parseFromStream(b, in, &doc, &err));
  EXPECT_EQ(doc["_note"].asString(), "keep");
  EXPECT_EQ(doc["node_id"].asString(), "n2");
  EXPECT_FALSE(doc["md_account"].isMember("SOPT"));
  EXPECT_EQ(doc["md_account"]["CTP"]["account_id"].asString(), "C1");
  EXPECT_EQ(doc["md_account"]["BINANCE"]["investor_id"].asString(), "inv");
  EXPECT_FALSE(doc["md_account"]["BINANCE"].isMember("broker_id"));
  // A save updates the loaded configuration along with the file, without another load.
  EXPECT_EQ(backendConfig().mdAccountConfigured[3], 0);
  EXPECT_EQ(backendConfig().mdAccountConfigured[7], 1);
  // The new text goes through a temporary file beside the real one, and that must not be left
  // behind.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "conf/backend.json.tmp"));
}

TEST_F(BackendConfigTest, SaveRefusesKindsWithoutKeyAndNeverOverwritesAnUnreadableFile) {
  load(R"({"node_id": "n3"})");
  MdAccountEntry e{};
  std::strcpy(e.account_id, "P1");
  // Kind 4 has no key under md_account, so there is no place in the file for its entry.
  EXPECT_FALSE(save_md_account(4, &e));
  EXPECT_TRUE(logged("exchange_type=4 无对应配置键"));
  const std::string broken = "{ \"node_id\": \"n3\", oops }";
  // The file is broken after it was loaded. The save reads it again to keep its other members,
  // cannot parse it and gives up, leaving the file's bytes and the entry in memory as they were;
  // writing anyway would lose the user's text.
  dir_.write("conf/backend.json", broken);
  EXPECT_FALSE(save_md_account(0, &e));
  EXPECT_EQ(dir_.read("conf/backend.json"), broken);
  EXPECT_EQ(backendConfig().mdAccountConfigured[0], 0);
}

// Numbers and null count by their truth value without a report: 1 is on, 0 and null are off. A
// string or an object is reported and leaves the default, which is off for enable and on for
// reset_on_login.
TEST_F(BackendConfigTest, PaperSwitchesTakeTheirTruthValueAndOnlyThatIsReported) {
  const struct {
    const char* json;
    int enable, reset;
    bool reported;
  } cases[] = {
      {R"({"paperctp": {"enable": 1, "reset_on_login": 0}})", 1, 0, false},
      {R"({"paperctp": {"enable": true, "reset_on_login": null}})", 1, 0, false},
      {R"({"paperctp": {"enable": "true", "reset_on_login": {}}})", 0, 1, true},
  };
  for (const auto& c : cases) {
    capture_.clear();
    load(c.json);
    EXPECT_EQ(backendConfig().paperEnable, c.enable) << c.json;
    EXPECT_EQ(backendConfig().resetOnLogin, c.reset) << c.json;
    EXPECT_EQ(logged("不是布尔值"), c.reported) << c.json;
  }
}

// The fixture's reset is all that has run, so no root directory is known yet.
TEST_F(BackendConfigTest, SaveBeforeAnyLoadIsRefused) {
  MdAccountEntry e{};
  std::strcpy(e.account_id, "P1");
  EXPECT_FALSE(save_md_account(0, &e));
  EXPECT_TRUE(logged("save_md_account: 尚未 load(), 不知道该写哪个文件")) << "refused with its reason";
}

// The override has three states: 1 and 0 force the switch either way, and -1 leaves it to the
// file.
TEST_F(BackendConfigTest, PaperOverrideWinsOverTheFile) {
  load(R"({"paperctp": {"enable": false}})");
  EXPECT_FALSE(isPaperCtpEnabled());
  setPaperCtpOverride(1);
  EXPECT_TRUE(isPaperCtpEnabled());
  setPaperCtpOverride(0);
  EXPECT_FALSE(isPaperCtpEnabled());
  loadBackendConfig(dir_.str().c_str());  // loading resets the override to follow the file
  EXPECT_EQ(backendConfig().paperCtpOverride.load(), -1);
}

}  // namespace

namespace {

// A conf/backend.json that is there but cannot be opened (a loop of links) or read (a folder) is
// reported as such, loads the defaults and is never replaced by a save.
TEST_F(BackendConfigTest, AFileThatExistsButCannotBeReadIsReportedAndKept) {
  std::filesystem::create_directories(dir_.path() / "conf");
  const auto file = dir_.path() / "conf/backend.json";
  // The target is taken relative to the link's own folder, so the link names itself. Opening it
  // fails for every user, root included, which a permission bit would not ensure.
  std::filesystem::create_symlink("backend.json", file);  // a link to itself: open fails
  loadBackendConfig(dir_.str().c_str());
  EXPECT_EQ(backendConfig().loadStatus, BackendConfig::kReadFailed);
  EXPECT_STREQ(backendConfigLoadStatusText(BackendConfig::kReadFailed), "读取失败");
  EXPECT_TRUE(logged("配置文件存在但无法读取"));
  EXPECT_FALSE(logged("配置文件不存在"));
  MdAccountEntry e{};
  std::strcpy(e.account_id, "P1");
  EXPECT_FALSE(save_md_account(0, &e));
  // symlink_status looks at the link itself; following it would only run into the loop.
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(file)));
  MdAccountEntry read{};
  EXPECT_FALSE(readMdAccount(0, read));

  std::filesystem::remove(file);
  // On Linux a folder can be opened for reading and fails at the first read, so this reaches the
  // step after the open.
  std::filesystem::create_directories(file);
  loadBackendConfig(dir_.str().c_str());
  EXPECT_EQ(backendConfig().loadStatus, BackendConfig::kReadFailed);
  EXPECT_FALSE(save_md_account(0, &e));
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

// A reader running while md_account entries are saved sees one whole entry or the other.
TEST_F(BackendConfigTest, SavedEntriesArePublishedWhole) {
  // The same entry as a below, so a read that comes before the first save already matches one of
  // the two known entries.
  load(R"({"md_account": {"CTP": {"account_id": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}}})");
  MdAccountEntry a{}, b{};
  // The two entries differ in all three fields, so a mixture of old and new matches neither of
  // them.
  std::memset(a.account_id, 'A', 32);
  std::memset(b.account_id, 'B', 32);
  std::memset(b.broker_id, 'b', 15);
  std::memset(b.investor_id, 'i', 127);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    while (!done.load()) {
      MdAccountEntry seen{};
      if (!readMdAccount(0, seen)) continue;
      ++reads;
      // memcmp also compares the bytes behind the texts, which is why a, b and seen all start
      // zeroed.
      const bool isA = std::memcmp(&seen, &a, sizeof seen) == 0, isB = std::memcmp(&seen, &b, sizeof seen) == 0;
      if (!isA && !isB) ++torn;
    }
  });
  // Even rounds save b and odd ones a, so each save, the first included, changes the entry.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(save_md_account(0, i % 2 ? &a : &b));
  done = true;
  reader.join();
  // Without a single successful read, the count of torn entries would be 0 and prove nothing.
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(torn.load(), 0);
}

// A node id or an account id that starts with a NUL is no name: reported and left out, never kept
// as an empty one.
TEST_F(BackendConfigTest, NamesThatStartWithANulAreRefused) {
  load(R"({"node_id": "\u0000n", "accounts": ["A1", "\u0000A2", "A3"]})");
  const BackendConfig& c = backendConfig();
  EXPECT_STREQ(c.nodeId, "local");
  EXPECT_TRUE(logged("node_id 不是非空字符串"));
  // The refused entry leaves no gap: A3 moves up to index 1. The report still gives the position
  // in the file, which is also 1.
  ASSERT_EQ(c.accountCount, 2);
  EXPECT_STREQ(c.accounts[0], "A1");
  EXPECT_STREQ(c.accounts[1], "A3");
  EXPECT_TRUE(logged("accounts[1] 不是非空字符串"));
}

}  // namespace

TEST(BackendConfigPaperAccounts, FurtherSimulatedAccountsAreTakenWhenPlainAndDistinct) {
  TestDir dir;
  platform::os::DebugCapture capture;
  // PAPERCTP comes first whether it is listed or not. The third list adds only B: the repeats, the
  // empty text, the number, the ids with a blank or path characters and the one of 33 characters
  // are dropped. The last list shows the limit of eight accounts with PAPERCTP counted, so "8" no
  // longer fits. An empty list is no mistake, while a string in place of a list is.
  const struct {
    const char* list;
    std::vector<std::string> kept;
    bool reported;
  } cases[] = {
      {R"(["PAPERCTP2", "P_3-x"])", {"PAPERCTP", "PAPERCTP2", "P_3-x"}, false},
      {R"([])", {"PAPERCTP"}, false},
      {R"(["PAPERCTP", "B", "B", "", 7, "a b", "../x", "123456789012345678901234567890123"])", {"PAPERCTP", "B"}, true},
      {R"("PAPERCTP2")", {"PAPERCTP"}, true},
      {R"(["1","2","3","4","5","6","7","8"])", {"PAPERCTP", "1", "2", "3", "4", "5", "6", "7"}, true},
  };
  for (const auto& c : cases) {
    resetBackendConfigForTest();
    capture.clear();
    dir.write("conf/backend.json", std::string(R"({"paperctp": {"enable": true, "more_accounts": )") + c.list + "}}");
    loadBackendConfig(dir.str().c_str());
    EXPECT_EQ(configuredPaperAccounts(), c.kept) << c.list;
    EXPECT_EQ(capture.contains(utf8ToAcpString("paperctp.more_accounts")), c.reported) << c.list;
    for (const std::string& id : c.kept) EXPECT_TRUE(isConfiguredPaperAccount(id.c_str())) << id;
    EXPECT_FALSE(isConfiguredPaperAccount("paperctp")) << "ids are compared exactly";
  }
  // This test has no fixture, so it clears the global configuration itself for the tests that
  // follow.
  resetBackendConfigForTest();
}

// What the user hears of a spoiled file: one notice naming it and what was used instead, the values
// printed as they were read.
class SaidProblemsOfTheBackendFile : public BackendConfigTest {
 protected:
  // The held notices belong to the process, not to the configuration, so they are reset on their
  // own, before the test and after it.
  void SetUp() override {
    BackendConfigTest::SetUp();
    resetStartupProblemsForTest();
  }
  void TearDown() override { resetStartupProblemsForTest(); }
  std::string path() const { return dir_.str() + "/conf/backend.json"; }
};

TEST_F(SaidProblemsOfTheBackendFile, EveryWrongKeyIsInOneNoticeWithTheValueAsRead) {
  load(R"({"worker_thread_count": 1e12, "md_account": 3,
           "paperctp": {"enable": true, "tick_csv": "t.csv", "speed_x100": "fast", "initial_balance": "1000000"}})");
  const std::vector<std::string> notices = heldStartupProblemNotices();
  // Four settings are wrong, yet the file gets one notice that holds them all.
  ASSERT_EQ(notices.size(), 1u);
  const std::string& n = notices[0];
  EXPECT_EQ(n.rfind("文件问题 " + path() + ": ", 0), 0u) << n;
  EXPECT_NE(n.find("worker_thread_count=1000000000000"), std::string::npos) << n;
  // 1e12 cut to 32 bits would come out as -727379968; the notice has to show the number from the
  // file instead.
  EXPECT_EQ(n.find("-727379968"), std::string::npos) << n;
  EXPECT_NE(n.find("paperctp.speed_x100=fast 越界"), std::string::npos) << n;
  EXPECT_NE(n.find("paperctp.initial_balance 非法(须>0), 用默认 500000"), std::string::npos) << n;
  EXPECT_NE(n.find("md_account 不是对象, 整段忽略"), std::string::npos) << n;
  EXPECT_TRUE(logged("[BACKEND-CFG] [!] worker_thread_count=1000000000000"));
  EXPECT_EQ(backendConfig().workerThreadCount, 0);
  EXPECT_EQ(backendConfig().speedX100, 0);
}

// A misspelt key of the paperctp block is said as a misspelt top-level key is; "_" keys are comments.
TEST_F(SaidProblemsOfTheBackendFile, UnknownKeysOfThePaperBlockAreSaidLikeUnknownTopLevelKeys) {
  load(R"({"nodeid": "n", "paperctp": {"enable": true, "tick_csv": "t.csv", "initial_balanse": 2000000,
           "speedx100": 100, "_note": "mine"}})");
  const std::vector<std::string> notices = heldStartupProblemNotices();
  ASSERT_EQ(notices.size(), 1u);
  const std::string& n = notices[0];
  // A key inside the block is reported with its path, "paperctp." in front, so the user can tell
  // it from a top-level key.
  for (const char* key : {"\"nodeid\"", "\"paperctp.initial_balanse\"", "\"paperctp.speedx100\""})
    EXPECT_NE(n.find(std::string("未知配置项 ") + key + " —— **本程序不读它**"), std::string::npos) << key << "\n" << n;
  EXPECT_EQ(n.find("_note"), std::string::npos) << n;
  EXPECT_TRUE(logged("[BACKEND-CFG] [!] 未知配置项 \"paperctp.speedx100\""));
  // The value under the misspelt key is not used: the balance stays at its default and does not
  // become 2000000.
  EXPECT_EQ(backendConfig().initialBalance, 500000.0);
}

TEST_F(SaidProblemsOfTheBackendFile, NumbersBeyondSixtyFourBitsAreRefusedNotConverted) {
  // 1e19 is above the largest signed 64-bit integer, about 9.22e18. Converting such a double to an
  // integer type is undefined in C++, so the range has to be checked before any conversion.
  load(R"({"worker_thread_count": 1e19})");
  EXPECT_EQ(backendConfig().workerThreadCount, 0);
  ASSERT_EQ(heldStartupProblemNotices().size(), 1u);
  EXPECT_NE(heldStartupProblemNotices()[0].find("越界(允许 0..32)"), std::string::npos);
}

TEST_F(SaidProblemsOfTheBackendFile, AFileThatCannotBeUsedIsSaidWithTheDefaultsUsed) {
  load("{ \"paperctp\": ");
  ASSERT_EQ(heldStartupProblemNotices().size(), 1u);
  EXPECT_NE(heldStartupProblemNotices()[0].find(path() + ": 配置文件解析失败, 全部使用默认值"), std::string::npos)
      << heldStartupProblemNotices()[0];
  // Notices are held until they are reset, so each step starts from none and can count its own.
  resetStartupProblemsForTest();
  // The file has to go first: a folder cannot be created where a file of that name stands.
  std::filesystem::remove(dir_.path() / "conf/backend.json");
  std::filesystem::create_directories(dir_.path() / "conf/backend.json");  // there, but no file to read
  loadBackendConfig(dir_.str().c_str());
  EXPECT_EQ(backendConfig().loadStatus, BackendConfig::kReadFailed);
  ASSERT_EQ(heldStartupProblemNotices().size(), 1u);
  EXPECT_NE(heldStartupProblemNotices()[0].find("无法读取, 全部使用默认值"), std::string::npos);

  // A missing file is a first start, and the accounts the single-machine program never reads from
  // here are no problem either.
  resetStartupProblemsForTest();
  // remove() also deletes an empty folder, so the next load finds nothing at that path. Neither
  // that load nor the good file after it may add a notice, so one check at the end covers both.
  std::filesystem::remove(dir_.path() / "conf/backend.json");
  loadBackendConfig(dir_.str().c_str());
  load(R"({"node_id": "n"})");
  EXPECT_TRUE(heldStartupProblemNotices().empty());
}

TEST_F(SaidProblemsOfTheBackendFile, ASimulatedIdThatIsARealAccountsStaysReal) {
  load(R"({"paperctp": {"enable": true, "tick_csv": "t.csv", "more_accounts": ["P2", "REAL1", "P3"]}})");
  // The load alone finds nothing wrong, since the list is well formed; the clash shows only when
  // the ids are compared with the real accounts.
  ASSERT_TRUE(heldStartupProblemNotices().empty());
  // The callback says whether an id is a real account. Such an id is taken out of the simulated
  // ones, the others keep their order, and the user is told which id was dropped.
  keepRealAccountsOutOfPaper([](const char* id) { return std::string(id) == "REAL1"; });
  EXPECT_EQ(configuredPaperAccounts(), (std::vector<std::string>{"PAPERCTP", "P2", "P3"}));
  EXPECT_FALSE(isConfiguredPaperAccount("REAL1"));
  EXPECT_TRUE(isConfiguredPaperAccount("P3"));
  ASSERT_EQ(heldStartupProblemNotices().size(), 1u);
  EXPECT_NE(heldStartupProblemNotices()[0].find("paperctp.more_accounts 里的 REAL1 也是实盘账户"), std::string::npos)
      << heldStartupProblemNotices()[0];
}
