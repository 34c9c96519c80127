// Market data as the program wires it: with no data host in conf/config.json the local service answers
// from the paper CTP's sample in the working folder, one trace line at start names it, and nothing is
// sent over HTTP.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kestrune_app.h"
#include "app/market_data_source.h"
#include "app/md_http_client.h"
#include "backend/backend_bootstrap.h"
#include "chart/engine/series/sample_tick_store.h"
#include "core/code_page.h"
#include "mainframe/program/program_wiring.h"
#include "paperctp/sample_calendar.h"
#include "platform/os/debug_output.h"
#include "program_fixture.h"

namespace program_wiring_test {
namespace {

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST_F(ProgramWiringTest, WithoutADataHostTheLocalServiceServesTheSampleAndTheStartTraceNamesIt) {
  root_.write("data/paperctp/sample.json",
              R"({"seed":7,"history_days":[20240606,20240607],"tick_days":[{"day":20240610,"file":"ticks_20240610.csv"}],)"
              R"("night_products":[]})");
  // The tick day holds no tick: what a replay of an earlier case in this process played stays out.
  root_.write("data/paperctp/ticks_20240610.csv", "");
  root_.write("data/paperctp/history_m1/rb2410.csv",
              "20240606,09:00,3400,3405,3398,3402,100,1000\n"
              "20240606,09:01,3402,3406,3401,3404,80,1000\n"
              "20240607,09:00,3430,3431,3429,3430,40,1000\n");
  const WebServiceHosts savedHosts = webServiceHosts();
  setWebServiceHosts({});
  WorkingDirectory cwd(root_.path());
  platform::os::DebugCapture traces;
  {
    KestruneApp app;
    wireProgram(app);
    decideMarketDataSource();

    const auto bars = fetchKlineBars("rb2410", 6, 0, 4);
    ASSERT_TRUE(bars.has_value());
    ASSERT_EQ(bars->size(), 3u);
    // No replay runs: the sample's first tick day is today's trading day, its history days the two before.
    const int first = tillerbay::sampleFirstReplayDay({});
    EXPECT_EQ(bars->bars[0].time, paperCTP::chinaToUtcSeconds(paperCTP::shiftTradingDays(first, -2), 90100));
    EXPECT_EQ(bars->bars[2].time, paperCTP::chinaToUtcSeconds(paperCTP::shiftTradingDays(first, -1), 90100));
    const auto days = fetchKlineBars("rb2410", 16, 0, 4);
    ASSERT_TRUE(days.has_value());
    EXPECT_EQ(days->size(), 2u);
    EXPECT_EQ(days->bars[0].volume, 180);
  }
  installMarketDataSource(nullptr);
  setWebServiceHosts(savedHosts);

  const std::string log = traces.joined();
  EXPECT_EQ(countOf(log, utf8ToAcp("[行情来源]")), 1u) << log;
  EXPECT_TRUE(traces.contains(utf8ToAcp("本地行情服务"))) << log;
  EXPECT_EQ(log.find("/api/v1/"), std::string::npos) << "no request was sent: " << log;
}

}  // namespace
}  // namespace program_wiring_test
