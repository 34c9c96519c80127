// The auto-trades' log lines as the program wires the front end: the client proxy posts each line
// to the main frame (message 3073) with a record the receiver frees; the main frame frees every
// line it takes, and a line whose window died first is freed by the releaser the wiring installs
// (the sanitized build's leak check fails otherwise). The lines reach the auto-trade log panes first.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "program_fixture.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/proxy_messages.h"

namespace program_wiring_test {
namespace {

namespace pui = platform::ui;

std::unique_ptr<ProxyLogMessage> logLine(int64_t autoTradeId, int i) {
  auto line = std::make_unique<ProxyLogMessage>();
  std::memset(line.get(), 0, sizeof *line);
  line->autotradeId = autoTradeId;
  line->level = 1;
  std::snprintf(line->text, sizeof line->text, "autrade [%lld] line %d", static_cast<long long>(autoTradeId), i);
  return line;
}

TEST_F(ProgramWiringTest, TheMainFrameFreesTheAutoTradeLogLinesItIsPosted) {
  ASSERT_TRUE(start());
  QKClientProxy* proxy = clientProxy();
  ASSERT_NE(proxy, nullptr);
  // Posted from another thread, as the stream thread's push handler posts them.
  std::thread stream([] {
    for (int i = 0; i < 200; ++i) {
      std::unique_ptr<ProxyLogMessage> line = logLine(6400, i);
      if (postProxyMessage(kMsgAutotradeLog, 0, line.get())) line.release();
    }
  });
  stream.join();
  // Messages are taken in order: once a function posted after the lines ran, every line was taken.
  std::atomic<bool> after{false};
  proxy->postToUiThread([&after] { after = true; });
  ASSERT_TRUE(pui::testing::PumpUntil([&after] { return after.load(); }, 30000));

  // A line still queued when its window goes is freed without being dispatched.
  std::unique_ptr<ProxyLogMessage> late = logLine(6400, -1);
  ASSERT_TRUE(pui::PostMessage(mainWindow(), kMsgAutotradeLog, 0, reinterpret_cast<pui::LPARAM>(late.get())));
  late.release();
}

}  // namespace
}  // namespace program_wiring_test
