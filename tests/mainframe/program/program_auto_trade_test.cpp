// The auto-trades of the workstation as the program wires it: the paper account's worker runs the
// auto-trade layer's manager, so the front end's auto-trade commands reach it and get its answers.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "program_fixture.h"
#include "contract/frontend_account_list.h"
#include "broker/md_links.h"
#include "core/code_page.h"
#include "paperctp/qk_paper_md_api.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"
#include "shared/autotrade_model/zr_auto_trade_tools.h"
#include "transport/proxy/autotrade_payloads.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/strategy_command_record.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;

struct Answer {
  int32_t result = 0;
  std::string message, body;
};

// Sends through the proxy and pumps the UI thread until the answer's callback ran there.
template <class Send>
std::optional<Answer> answerOf(Send send) {
  std::optional<Answer> answer;
  send([&answer](int32_t result, const char* message, const char* body) {
    answer = Answer{result, message != nullptr ? message : "", body != nullptr ? body : ""};
  });
  if (!uit::PumpUntil([&answer] { return answer.has_value(); }, 30000)) return std::nullopt;
  return answer;
}

TEST_F(ProgramWiringTest, AutoTradeManagerOfThePaperAccountAnswersTheAutoTradeCommands) {
  ASSERT_TRUE(start());
  QKClientProxy* proxy = clientProxy();
  ASSERT_NE(proxy, nullptr);
  auto debug = [proxy](int64_t id) {
    return answerOf([proxy, id](QKClientProxy::ResultCallback cb) {
      proxy->sendAutotradeUpdateIsDebug(kPaperAccountId, id, "rb2410", 1, std::move(cb));
    });
  };

  // The front end lists the account shortly after its login.
  std::optional<Answer> unknown;
  ASSERT_TRUE(uit::PumpUntil([&] {
    unknown = debug(4242);
    return unknown.has_value() && unknown->message.find("算法交易") != std::string::npos;
  }, 30000)) << (unknown ? unknown->message : std::string("no answer"));
  EXPECT_NE(unknown->message, tillerbay::kAutoTradeManagerMissing) << "the program installs the real manager";
  EXPECT_EQ(unknown->message, "算法交易未找到: contract:rb2410 id:4242");

  auto detail = std::make_unique<tillerbay::ZRAutoTradeData>();
  std::memset(detail.get(), 0, sizeof *detail);
  detail->type = 1;
  std::strcpy(detail->accountId, kPaperAccountId);
  std::strcpy(detail->contract, "rb2410");
  const auto added = answerOf([&](QKClientProxy::ResultCallback cb) { proxy->addAutotrade(*detail, std::move(cb)); });
  ASSERT_TRUE(added.has_value());
  const int64_t id = std::atoll(added->body.c_str());
  ASSERT_GT(id, 0) << added->message;

  // The new row is written by the database writer: the worker finds it once it is there.
  std::optional<Answer> taken;
  for (int attempt = 0; attempt < 200; ++attempt) {
    taken = debug(id);
    ASSERT_TRUE(taken.has_value());
    if (taken->result == 0) break;
  }
  EXPECT_EQ(taken->result, 0) << taken->message;
  const auto close = answerOf([&](QKClientProxy::ResultCallback cb) {
    proxy->sendAutotradeClosePosition(kPaperAccountId, 4242, "rb2410", 1, std::move(cb));
  });
  ASSERT_TRUE(close.has_value());
  EXPECT_EQ(close->message, "无效的策略ID");
}

// The replay of the paper CTP started afresh in step mode: the day played at the login is over, the
// next day plays one line at a time while the test waits on the replay's own progress.
std::shared_ptr<paperCTP::QKPaperMdApi> restartReplayStepped() {
  auto replay = std::dynamic_pointer_cast<paperCTP::QKPaperMdApi>(marketDataLink(4));
  if (!replay) return nullptr;
  replay->stopReplay();
  replay->setStepMode(true);
  replay->setFilter("", "rb2410");
  replay->startReplay();
  return replay;
}

// Plays lines until `done` holds or the day ends, pumping the UI thread between them; true when done.
template <class Done>
bool playUntil(paperCTP::QKPaperMdApi& replay, Done done) {
  using Md = paperCTP::QKPaperMdApi;
  while (!done()) {
    if (replay.state.load() == Md::Finished) return done();
    const int64_t played = replay.linesPlayed.load();
    if (!uit::PumpUntil([&] { return replay.state.load() != Md::Running; }, 30000)) return false;
    if (replay.state.load() == Md::Paused) replay.startReplay();
    if (!uit::PumpUntil([&] { return replay.linesPlayed.load() > played || replay.state.load() == Md::Finished; }, 30000))
      return false;
  }
  return true;
}

std::string autoTradeLogText(const std::filesystem::path& root, int sequence) {
  std::ifstream in(root / "logs" / "autotrade" / (std::to_string(sequence) + ".log"), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(ProgramWiringTest, FormulaAutoTradeTradesTheReplayedDayOnThePaperAccount) {
  ASSERT_TRUE(start());
  QKClientProxy* proxy = clientProxy();
  ASSERT_NE(proxy, nullptr);
  std::optional<Answer> listed;
  ASSERT_TRUE(uit::PumpUntil([&] {
    listed = answerOf([proxy](QKClientProxy::ResultCallback cb) {
      proxy->sendAutotradeUpdateIsDebug(kPaperAccountId, 4242, "rb2410", 1, std::move(cb));
    });
    return listed.has_value() && listed->message.find("算法交易") != std::string::npos;
  }, 30000));
  const auto replay = restartReplayStepped();
  ASSERT_TRUE(replay);

  auto detail = std::make_unique<tillerbay::ZRAutoTradeData>();
  std::memset(detail.get(), 0, sizeof *detail);
  detail->type = 1;
  std::strcpy(detail->accountId, kPaperAccountId);
  std::strcpy(detail->contract, "rb2410");
  std::strcpy(detail->autotradeGroup, "A");
  detail->periodType = 6;  // one minute
  detail->isRealTrade = 1;
  detail->longInitPosition = 2;
  detail->shortInitPosition = 2;
  detail->openOrderAddTick = 1;
  detail->isCanOpen = 1;
  const auto added = answerOf([&](QKClientProxy::ResultCallback cb) { proxy->addAutotrade(*detail, std::move(cb)); });
  ASSERT_TRUE(added.has_value());
  detail->id = std::atoll(added->body.c_str());
  ASSERT_GT(detail->id, 0) << added->message;

  // The options as the auto-trade panes send them, then the formula: the day's one-minute closes are
  // 3479, 3460, 3456, 3447, so the open holds at the second bar only and the close at the fourth.
  // A new row is written by the database writer: the worker finds it once it is there.
  const auto answered = [](auto send) {
    std::optional<Answer> answer;
    for (int attempt = 0; attempt < 200; ++attempt) {
      answer = answerOf(send);
      if (!answer.has_value() || answer->result == 0) break;
    }
    return answer;
  };
  const auto basic = answered([&](QKClientProxy::ResultCallback cb) { proxy->sendAutotradeBasicOption(*detail, std::move(cb)); });
  ASSERT_TRUE(basic.has_value());
  ASSERT_EQ(basic->result, 0) << basic->message;
  AutoTradeSpecialInput formula;
  formula.indicatorName = "E2E";
  formula.formula = "ENTERLONG:C>3457 AND C<3470;EXITLONG:C<3450;";
  const auto set = answered([&](QKClientProxy::ResultCallback cb) { proxy->sendAutotradeSpecialOption(*detail, formula, std::move(cb)); });
  ASSERT_TRUE(set.has_value());
  ASSERT_EQ(set->result, 0) << set->message;
  // The account's contract table is filled by the query that follows the login.
  std::optional<Answer> started;
  ASSERT_TRUE(uit::PumpUntil([&] {
    started = answerOf([&](QKClientProxy::ResultCallback cb) {
      proxy->sendAutotradeUpdateStatus(kPaperAccountId, detail->id, "rb2410", 1, std::move(cb));
    });
    return started.has_value() && started->result == 0;
  }, 30000)) << (started ? started->message : std::string("no answer"));

  // The chart pane's switch of the opening (734), in the strategy command record.
  StrategyCommandRecord canOpen = makeStrategyCommandRecord(734);
  const CTPAccount* account = tillerbay::findAccountById(kPaperAccountId);
  ASSERT_NE(account, nullptr);
  std::snprintf(canOpen.userId, sizeof canOpen.userId, "%s", account->user_id);
  std::strcpy(canOpen.accountId, kPaperAccountId);
  std::strcpy(canOpen.contract, "rb2410");
  canOpen.idArg1 = detail->id;
  canOpen.intArg1 = 1;
  const auto opened = answerOf([&](QKClientProxy::ResultCallback cb) { proxy->sendStrategyCommand(canOpen, std::move(cb)); });
  ASSERT_TRUE(opened.has_value());
  ASSERT_EQ(opened->result, 0) << opened->message;

  // The open's batch of 2 fills on the paper CTP, then the close at the fourth bar sends its sale.
  const fs::path root = root_.path();
  const int sequence = static_cast<int>(detail->id & 0xffffffff);
  const auto logged = [&](const char* utf8) {
    return autoTradeLogText(root, sequence).find(utf8ToAcpString(utf8)) != std::string::npos;
  };
  char openFilled[96], closeAsked[96];
  std::snprintf(openFilled, sizeof openFilled, "【多头开仓：买开委托成交！】策略[%d] ", sequence);
  std::snprintf(closeAsked, sizeof closeAsked, "【触发多头平仓】策略[%d] 数量[2]", sequence);
  EXPECT_TRUE(playUntil(*replay, [&] { return logged(closeAsked); }))
      << acpToUtf8(autoTradeLogText(root, sequence).c_str());
  EXPECT_TRUE(logged(openFilled)) << acpToUtf8(autoTradeLogText(root, sequence).c_str());
  EXPECT_FALSE(logged("观察模式跳过")) << "the opening is on";
}

}  // namespace
}  // namespace program_wiring_test
