// conf/config.json: what a load makes of good and bad files, what a save writes back (merged, atomic,
// only after a load), hot-key conflicts, the NodeOption ranges and the derived UI font size.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/ui_scale.h"
#include "app/json_files.h"
#include "backend/backend_boot_support.h"
#include "backend/backend_bootstrap.h"
#include "backend/backend_test_dirs.h"
#include "core/startup_problems.h"
#include "platform/os/process.h"

namespace {

// Gives the tests a directory of their own and puts the process-wide state (settings, font height
// provider, web service hosts) back around them. dir_ has to stay declared before cwd_, whose
// initialiser reads its path; destruction runs in reverse, so cwd_ ends while the directory object
// still exists.
class AppSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAppSettingsForTest();
    setMessageFontHeightProvider(nullptr);
    // A load can change the hosts from the file, so the values found here are put back in
    // TearDown.
    savedHosts_ = webServiceHosts();
  }
  void TearDown() override {
    resetAppSettingsForTest();
    setMessageFontHeightProvider(nullptr);
    setWebServiceHosts(savedHosts_);
  }
  // Parses the file again, so expectations on it check what reached the disk and not the settings
  // in memory.
  Json::Value saved() const { return readJsonFile(dir_.path() / "conf" / "config.json"); }

  TestDir dir_;
  WorkingDirectory cwd_{dir_.path()};
  WebServiceHosts savedHosts_;
};

TEST_F(AppSettingsTest, BadFilesLoadTheDefaultsAndLoseNothingOnDisk) {
  // A default-constructed object supplies the expected tick count, so the test need not change
  // when that default does.
  const AppSettings defaults;
  const char* files[] = {
      "{ \"m_strategy_init_stop_tick\": 7,",              // broken JSON
      "[1, 2]",                                            // not an object
      "{\"m_strategy_init_stop_tick\": \"seven\"}",        // a text where a number belongs
      "{\"m_strategy_init_stop_tick\": 1e30}",             // beyond 32 bits
      "{\"m_strategy_init_stop_tick\": [], \"m_is_play_sound_when_trade\": {}}",  // empty values
      "{\"m_strategy_init_stop_tick\": null, \"login_last_user_name\": 5}",
      "{\"some_future_key\": {\"x\": 1}}",                 // unknown keys only
  };
  for (const char* text : files) {
    // Without the reset, a value left from the previous text could pass for a default.
    resetAppSettingsForTest();
    dir_.write("conf/config.json", text);
    FontInit();
    const AppSettings& s = appSettings();
    EXPECT_EQ(s.nodeOption.m_strategy_init_stop_tick, defaults.nodeOption.m_strategy_init_stop_tick) << text;
    EXPECT_EQ(s.playSoundWhenTrade, 1) << text;
    EXPECT_EQ(s.loginLastUserName, "") << text;
    EXPECT_EQ(s.displayOutputLevel, 1) << text;
    EXPECT_EQ(dir_.read("conf/config.json"), text) << "a load never writes";
  }
}

// One file mixes an unknown key, hosts, valid values and values out of range; the test loads it,
// changes one setting, saves, and then checks both the settings and the rewritten file. The
// document also holds a comment line, which strict JSON does not allow and the load has to accept.
TEST_F(AppSettingsTest, SaveMergesIntoTheFileAndKeepsForeignKeysAndHosts) {
  dir_.write("conf/config.json", R"({
    // written by a newer version
    "some_future_key": {"x": 1},
    "API_HOST_URL": "https://api.example.test",
    "DATA_HOST_URL": "",
    "m_current_accountId": "PAPERCTP",
    "login_last_user_name": "张三",
    "enable_simulated_backtest": true,
    "option_interest_rate": 0.035,
    "m_ctp_order_resend_retry_count": 11,
    "m_ctp_single_order_position_upepr_limit": -5,
    "m_is_strategy_auto_close_after_zero_position": 7,
    "m_global_window_font_size": 15
  })");
  FontInit();
  AppSettings& s = appSettings();
  EXPECT_EQ(s.currentAccountId, "PAPERCTP");
  EXPECT_EQ(s.loginLastUserName, "张三");
  EXPECT_TRUE(s.simulatedBacktestEnabled);
  EXPECT_DOUBLE_EQ(s.optionInterestRate, 0.035);
  // Numbers out of range are replaced during the load: 11 comes back as 10, -5 as 20 and 7 as 1.
  EXPECT_EQ(s.nodeOption.m_ctp_order_resend_retry_count, 10);
  EXPECT_EQ(s.nodeOption.m_ctp_single_order_position_upepr_limit, 20);
  EXPECT_EQ(s.nodeOption.m_is_strategy_auto_close_after_zero_position, 1);
  EXPECT_EQ(uiFontSize(), 15);
  EXPECT_EQ(webServiceHosts().api, "https://api.example.test");
  EXPECT_EQ(webServiceHosts().data, savedHosts_.data) << "an empty host changes nothing";

  s.displayTradeNumberLimit = 40;
  saveConfigJson();
  const Json::Value doc = saved();
  // The program has no setting for this key, so it survives only if the save starts from the
  // file's content and merges into it.
  EXPECT_EQ(doc["some_future_key"]["x"].asInt(), 1);
  EXPECT_EQ(doc["API_HOST_URL"].asString(), "https://api.example.test");
  EXPECT_EQ(doc["n_display_trade_number_limit"].asInt(), 40);
  // The save writes the corrected 10 over the 11 the file held.
  EXPECT_EQ(doc["m_ctp_order_resend_retry_count"].asInt(), 10);
  EXPECT_EQ(doc["m_global_window_font_size"].asInt(), 15);
  // Guards the stored type: a switch written as 0 or 1 would fail here.
  EXPECT_TRUE(doc["enable_simulated_backtest"].isBool());
  EXPECT_EQ(doc["login_last_user_name"].asString(), "张三");
  // Searches the raw bytes, because an escaped form of the name would parse to the same string and
  // pass the check above.
  EXPECT_NE(dir_.read("conf/config.json").find("张三"), std::string::npos) << "Chinese stays raw UTF-8";
  EXPECT_FALSE(doc.isMember("m_follow_cancel_timeout_millsecond")) << "the copy-trading values have no key";
}

TEST_F(AppSettingsTest, NothingIsSavedBeforeALoadAndABrokenFileIsKeptAside) {
  // Runs before the first FontInit, so there are no loaded settings to write.
  saveConfigJson();
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "conf" / "config.json")) << "not loaded: nothing written";

  dir_.write("conf/config.json", "{ broken");
  FontInit();
  saveConfigJson();
  // The save after a failed load makes a new file from the defaults, and the broken one is found
  // under another name below.
  EXPECT_EQ(saved()["m_is_play_sound_when_trade"].asInt(), 1);
  int kept = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path() / "conf")) {
    // rfind with position 0 is a starts-with test; the rest of the name is left open, so the test
    // does not depend on the suffix.
    if (e.path().filename().string().rfind("config.json.unreadable-", 0) == 0) {
      ++kept;
      std::ifstream in(e.path());
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text, "{ broken");
    }
  }
  // Exactly one copy: neither lost nor kept twice by the load and the save.
  EXPECT_EQ(kept, 1);
}

// An add-tick key that equals another hot key becomes 0 and the other key stays. In the third case
// both are 107, so the increase key keeps it and the decrease key is cleared. In the last case the
// file moves the buy key to 107, which clears the increase key and leaves 109 alone: the
// comparison uses the loaded buy key, not its default.
TEST_F(AppSettingsTest, AddTickHotKeysThatRepeatAnotherKeyAreCleared) {
  const struct {
    const char* text;
    int inc, dec;
  } cases[] = {
      {R"({"dom_hotkey_add_tick_inc_vk": 65574})", 0, 0},                                   // equals buy
      {R"({"dom_hotkey_add_tick_dec_vk": 81})", 0, 0},                                      // equals reverse view
      {R"({"dom_hotkey_add_tick_inc_vk": 107, "dom_hotkey_add_tick_dec_vk": 107})", 107, 0},  // equal pair
      {R"({"dom_hotkey_add_tick_inc_vk": 107, "dom_hotkey_add_tick_dec_vk": 109})", 107, 109},
      {R"({"dom_hotkey_buy_vk": 107, "dom_hotkey_add_tick_inc_vk": 107, "dom_hotkey_add_tick_dec_vk": 109})", 0, 109},
  };
  for (const auto& c : cases) {
    resetAppSettingsForTest();
    dir_.write("conf/config.json", c.text);
    FontInit();
    EXPECT_EQ(appSettings().domHotkeyAddTickInc, c.inc) << c.text;
    EXPECT_EQ(appSettings().domHotkeyAddTickDec, c.dec) << c.text;
  }
  // Saves the state of the last case, whose file held 107 for the increase key.
  saveConfigJson();
  EXPECT_EQ(saved()["dom_hotkey_add_tick_inc_vk"].asInt(), 0) << "the cleared key is written as 0";
}

// The size is the font height plus one, held between 10 and 24: 12 gives 13, 30 gives 31 and is
// cut to 24, 1 gives 2 and is raised to 10. A height of 0 gives 13.
TEST_F(AppSettingsTest, FirstRunDerivesTheFontSizeFromTheMessageFont) {
  const struct {
    int height, size;
  } cases[] = {{12, 13}, {9, 10}, {30, 24}, {1, 10}, {0, 13}};
  // Nothing is saved inside the loop; a stored size would be read by the next round and the
  // provider's height would no longer decide.
  for (const auto& c : cases) {
    resetAppSettingsForTest();
    const int h = c.height;
    setMessageFontHeightProvider([h] { return h; });
    FontInit();
    EXPECT_EQ(uiFontSize(), c.size) << c.height;
  }
  saveConfigJson();
  EXPECT_EQ(saved()["m_global_window_font_size"].asInt(), 13) << "the derived size is written once";
  // An unusable configured size is derived again.
  resetAppSettingsForTest();
  setMessageFontHeightProvider([] { return 12; });
  // With a height of 12 the replaced -4 becomes 13.
  dir_.write("conf/config.json", R"({"m_global_window_font_size": -4})");
  FontInit();
  EXPECT_EQ(uiFontSize(), 13);
}

TEST_F(AppSettingsTest, DrawToolFavoritesRoundTrip) {
  FontInit();
  appSettings().drawToolFavorites = "1,5,9";
  saveDrawToolFavorites();
  // Clears the list in memory, so the value checked next must have come from the disk.
  resetAppSettingsForTest();
  FontInit();
  EXPECT_EQ(appSettings().drawToolFavorites, "1,5,9");
  // The list has a file of its own next to config.json.
  EXPECT_EQ(readJsonFile(dir_.path() / "conf" / "draw_tool_favorites.json")["draw_tool_favorites"].asString(), "1,5,9");
}

}  // namespace

namespace {

// The diagnostic log is off unless conf/config.json's "diagnostic_log" (or KESTRUNE_DEBUG_OUTPUT)
// asks for it; the setting is read before the settings load and kept by a save.
TEST_F(AppSettingsTest, TraderReadsDiagnosticsOnlyWhenAskedFor) {
  // The variable alone can turn the log on, which would make the first expectations fail whatever
  // the file says.
  if (std::getenv("KESTRUNE_DEBUG_OUTPUT") != nullptr) GTEST_SKIP() << "the environment asks for diagnostics";
  // Asked before FontInit and again after the file changes twice; the answers follow the file, so
  // they do not come from loaded settings.
  EXPECT_FALSE(diagnosticLogWanted()) << "no file";
  dir_.write("conf/config.json", R"({"diagnostic_log": 0})");
  EXPECT_FALSE(diagnosticLogWanted());
  dir_.write("conf/config.json", R"({"diagnostic_log": 1})");
  EXPECT_TRUE(diagnosticLogWanted());
  FontInit();
  EXPECT_EQ(appSettings().diagnosticLog, 1);
  saveConfigJson();
  EXPECT_EQ(saved()["diagnostic_log"].asInt(), 1);
}

TEST_F(AppSettingsTest, SaidProblemsAnUnparsableFileIsOneNoticeAndTheFileIsKept) {
  // Notices are held for the whole process, so earlier ones must go before they are counted.
  resetStartupProblemsForTest();
  const char* broken = "{ \"enable_simulated_backtest\": tru";
  dir_.write("conf/config.json", broken);
  FontInit();
  const std::vector<std::string> notices = heldStartupProblemNotices();
  // ASSERT and not EXPECT, because the next line reads notices[0].
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("/conf/config.json: 无法解析, 本次全部使用默认设置"), std::string::npos) << notices[0];
  EXPECT_EQ(dir_.read("conf/config.json"), broken) << "kept as it is";
  // The second half shows that an empty object is a valid file and raises no notice.
  resetStartupProblemsForTest();
  dir_.write("conf/config.json", "{}");
  FontInit();
  EXPECT_TRUE(heldStartupProblemNotices().empty());
}

// A settings file the program cannot open (no read permission, a link to a file not there) is not a
// missing one: it is said, the defaults serve this run, and it is never written over, not even once
// it can be read again.
TEST_F(AppSettingsTest, SettingsKeptAFileThatCannotBeOpenedIsSaidAndNeverWrittenOver) {
  // The lambdas below capture this path by reference, so it must outlive the table.
  const auto conf = dir_.path() / "conf";
  const std::string text = R"({"m_strategy_init_stop_tick": 7, "login_last_user_name": "张三"})";
  const struct {
    const char* name;
    bool needsPermissions;  // the superuser opens any file
    std::function<void()> spoil, mend;
  } cases[] = {
      {"no read permission", true,
       [&] { std::filesystem::permissions(conf / "config.json", std::filesystem::perms::none); },
       [&] {
         std::filesystem::permissions(conf / "config.json",
                                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
       }},
      {"a link to a file not there", false,
       [&] {
         // The text moves to settings.json and config.json becomes a link whose target does not
         // exist. The mend step points the link at settings.json, so reading config.json then
         // yields the same text.
         std::filesystem::rename(conf / "config.json", conf / "settings.json");
         std::filesystem::create_symlink("elsewhere/settings.json", conf / "config.json");
       },
       [&] {
         std::filesystem::remove(conf / "config.json");
         std::filesystem::create_symlink("settings.json", conf / "config.json");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Skips this case alone; the link case still runs for the superuser.
    if (c.needsPermissions && platform::os::runsAsSuperUser()) continue;
    resetAppSettingsForTest();
    resetStartupProblemsForTest();
    // Removes the previous case's files and links, which would otherwise be in the way of the new
    // ones.
    std::filesystem::remove_all(conf);
    dir_.write("conf/config.json", text);
    c.spoil();
    FontInit();
    EXPECT_EQ(appSettings().nodeOption.m_strategy_init_stop_tick, AppSettings{}.nodeOption.m_strategy_init_stop_tick);
    const std::vector<std::string> notices = heldStartupProblemNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("/conf/config.json: 无法读取"), std::string::npos) << notices[0];
    // Makes the settings differ from the file, so a save that did write would show in the
    // comparison.
    appSettings().loginLastUserName = "changed";
    saveConfigJson();
    // The file has to be readable again before its content can be compared.
    c.mend();
    EXPECT_EQ(dir_.read("conf/config.json"), text) << "not written while it cannot be read";
    // The file can be opened now, yet the settings still come from the failed load; writing them
    // would replace the user's 7 and name with defaults.
    saveConfigJson();
    EXPECT_EQ(dir_.read("conf/config.json"), text) << "the load never read it: still not written";
  }
  resetStartupProblemsForTest();
}

// A key whose value is of a type the program does not read is said with the value used, and the
// user's text stays in the file at the save; a value the user then changes in the program is written.
TEST_F(AppSettingsTest, SettingsKeptAWrongTypeIsSaidPerKeyAndTheUsersTextStays) {
  resetStartupProblemsForTest();
  // Five keys hold a value of the wrong type and the sixth a valid 4, which must load, stay out of
  // the notice and survive the save.
  dir_.write("conf/config.json",
             R"({"enable_simulated_backtest": "yes", "login_local_user": [1], "m_is_play_sound_when_trade": "on",
                 "option_interest_rate": "3%", "login_last_user_name": 5, "m_strategy_init_stop_tick": 4})");
  FontInit();
  const std::vector<std::string> notices = heldStartupProblemNotices();
  ASSERT_EQ(notices.size(), 1u) << "one notice for the file";
  const struct {
    const char* key;
    const char* said;
  } cases[] = {
      {"enable_simulated_backtest", R"(enable_simulated_backtest="yes" 类型不对(须为true/false), 使用 false)"},
      {"login_local_user", "login_local_user=[1] 类型不对(须为整数或 true/false), 使用 0"},
      {"m_is_play_sound_when_trade", R"(m_is_play_sound_when_trade="on" 类型不对(须为整数或 true/false), 使用 1)"},
      {"option_interest_rate", R"(option_interest_rate="3%" 类型不对(须为数字), 使用)"},
      {"login_last_user_name", R"(login_last_user_name=5 类型不对(须为文本), 使用 "")"},
  };
  // All five messages are looked for in the one notice. The text for the interest rate stops
  // before the value used, so that number is not checked.
  for (const auto& c : cases) EXPECT_NE(notices[0].find(c.said), std::string::npos) << c.key << "\n" << notices[0];
  EXPECT_EQ(notices[0].find("m_strategy_init_stop_tick"), std::string::npos) << "a sound key is no problem";

  // The load replaced "on" with 1, so 0 is a real change; the four other keys keep the default and
  // therefore the user's text.
  appSettings().playSoundWhenTrade = 0;  // changed in the program: written
  saveConfigJson();
  const Json::Value doc = saved();
  EXPECT_EQ(doc["enable_simulated_backtest"].asString(), "yes");
  // Stops here if the array was lost, since indexing a value that is not an array is an error in
  // jsoncpp.
  ASSERT_TRUE(doc["login_local_user"].isArray());
  EXPECT_EQ(doc["login_local_user"][0].asInt(), 1);
  EXPECT_EQ(doc["option_interest_rate"].asString(), "3%");
  EXPECT_EQ(doc["login_last_user_name"].asInt(), 5);
  EXPECT_EQ(doc["m_is_play_sound_when_trade"].asInt(), 0);
  EXPECT_EQ(doc["m_strategy_init_stop_tick"].asInt(), 4);
  resetStartupProblemsForTest();
}

}  // namespace
