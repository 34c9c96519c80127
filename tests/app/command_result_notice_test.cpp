// Command result notices: which texts a failure shows, which codes count as success, and the sounds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/command_result_notice.h"
#include "core/code_page.h"

namespace {

struct Captured {
  std::vector<int> sounds;
  std::vector<std::unique_ptr<UiNotice>> notices;
};

// Replaces the notice services with recorders, so what notifyCommandResult plays or posts lands in
// captured_. Settings are reset before and after, because a test may change them.
class NoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAppSettingsForTest();
    NoticeServices s;
    s.playNotifySound = [this](int32_t alert) { captured_.sounds.push_back(alert); };
    s.postToMainWindow = [this](std::unique_ptr<UiNotice>& n) {
      captured_.notices.push_back(std::move(n));
      return true;
    };
    installNoticeServices(s);
  }
  void TearDown() override {
    // The installed callbacks hold this fixture's address, so they are taken out before it is
    // destroyed.
    installNoticeServices({});
    resetAppSettingsForTest();
  }
  // Needs at least one captured notice, as back() on an empty vector is undefined.
  std::string lastText() const { return acpToUtf8(captured_.notices.back()->text); }
  Captured captured_;
};

TEST_F(NoticeTest, FailuresShowTheTableTextTheServerTextOrTheFallback) {
  // The table text wins over the server's message (2004); a code without one shows the message
  // (2011, -1); with an empty or null message as well, the fallback carries the code (-5).
  const struct {
    int code;
    const char* message;
    const char* shown;
  } cases[] = {
      {2004, "deadline passed", "操作超时, 结果未知, 请先查看当前状态再决定是否重试"},
      {1001, nullptr, "找不到该多腿组合"},
      {2010, "", "当前配置不允许该操作"},
      {2011, "版本冲突", "版本冲突"},
      {-1, "network", "network"},
      {-5, "", "操作未成功(错误码 -5)"},
      {-5, nullptr, "操作未成功(错误码 -5)"},
  };
  for (const auto& c : cases) {
    notifyCommandResult(c.code, c.message);
    ASSERT_FALSE(captured_.notices.empty());
    EXPECT_EQ(lastText(), c.shown) << c.code;
    EXPECT_EQ(captured_.notices.back()->level, 3);
    EXPECT_GT(captured_.notices.back()->time, 1'600'000'000);
  }
  // One failure sound, 2, per case: seven cases give seven entries.
  EXPECT_EQ(captured_.sounds, std::vector<int>(std::size(cases), 2));
}

TEST_F(NoticeTest, SuccessAndQueuedOnlyPlayTheSuccessSound) {
  notifyCommandResult(0, "ok");
  notifyCommandResult(-121, "queued");
  EXPECT_TRUE(captured_.notices.empty());
  EXPECT_EQ(captured_.sounds, (std::vector<int>{1, 1}));
  // The setting is read at each call and silences the sound alone; the notice below still arrives.
  appSettings().playSoundWhenTrade = 0;
  notifyCommandResult(2003, nullptr);
  EXPECT_EQ(captured_.sounds.size(), 2u) << "sounds off";
  ASSERT_EQ(captured_.notices.size(), 1u) << "the notice is still posted";
  EXPECT_EQ(lastText(), "尚未连接到服务器");
}

TEST_F(NoticeTest, TheTableHasTwentyCodes) {
  int known = 0;
  // Sweeps -200 to 2999, so adding or dropping a code in that range changes the count.
  for (int code = -200; code < 3000; ++code)
    if (commandResultText(code)) ++known;
  EXPECT_EQ(known, 20);
  EXPECT_EQ(commandResultText(0), nullptr);
  EXPECT_EQ(commandResultText(2011), nullptr);
  EXPECT_STREQ(acpToUtf8(commandResultText(1010)), "报单发送失败");
}

TEST_F(NoticeTest, LongTextsAreCutAndNoTargetMeansNoNotice) {
  const std::string longText(3000, 'x');
  notifyCommandResult(-7, longText.c_str());
  EXPECT_EQ(std::string(captured_.notices.back()->text).size(), 1023u);
  // With no services installed the second failure has nowhere to go, so the count stays at the
  // first call's one.
  installNoticeServices({});
  notifyCommandResult(-7, "nobody listens");  // no proxy window and no main frame
  EXPECT_EQ(captured_.notices.size(), 1u);
}

}  // namespace
