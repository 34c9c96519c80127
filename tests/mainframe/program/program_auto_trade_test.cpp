// The auto-trades of the workstation as the program wires it: the paper account's worker runs the
// auto-trade layer's manager, so the front end's auto-trade commands reach it and get its answers.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "program_fixture.h"
#include "proxy_answers.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"
#include "shared/autotrade_model/zr_auto_trade_tools.h"
#include "transport/proxy/client_proxy.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;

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

}  // namespace
}  // namespace program_wiring_test
