// The contract helpers' services as the program installs them: snapshots come from the configured data
// service, jobs run on the front-end task pool, and the interest rate is the system setting's.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/http_client.h"
#include "app/https_test_server.h"
#include "app/kestrune_app.h"
#include "app/md_http_client.h"
#include "backend/backend_bootstrap.h"
#include "contract/frontend_services.h"
#include "mainframe/program/program_wiring.h"
#include "frame_bytes.h"
#include "program_fixture.h"
#include "support/poll_for.h"

namespace program_wiring_test {
namespace {

// Runs the contract helpers' hooks as wireProgram leaves them, without starting the workstation. A
// local HTTPS server stands in for the data service, so the CA file and the host list have to be
// set before the first fetch. The test then takes the installed hooks and drives three of them: a
// snapshot request, a posted job and the interest rate. The settings it changes are shared by the
// process and are put back at the end.
TEST_F(ProgramWiringTest, ContractHelpersTakeSnapshotsJobsAndTheInterestRateFromTheProgram) {
  std::filesystem::create_directories(root_.path() / "https");
  test_http::HttpsTestServer server((root_.path() / "https").string());
  setHttpCaFile(server.caFile());
  setWebServiceHosts({"https://api.invalid", "", server.base()});
  server.route("/api/v1/hqmarket", [](const test_http::Request&) {
    std::string frame;
    put<std::uint32_t>(frame, kMarketFrameTag);
    put<std::int32_t>(frame, 1);
    put<std::int32_t>(frame, 288);
    // The record goes into the reply as raw bytes, so the struct's layout is the wire layout here.
    // Zeroing it first keeps unset fields from carrying stray values.
    tillerbay::MarketSnapshotRecord s{};
    std::snprintf(s.code, sizeof s.code, "%s", "rb2410");
    s.lastPrice = 3561;
    frame.append(reinterpret_cast<const char*>(&s), sizeof s);
    return test_http::Reply::text(200, frame, "application/octet-stream");
  });

  KestruneApp app;
  wireProgram(app);
  const tillerbay::ContractAppServices services = tillerbay::contractAppServices();
  ASSERT_TRUE(services.fetchMarketSnapshots && services.postFrontendTask && services.loadKlineSeries &&
              services.optionInterestRate);

  std::vector<tillerbay::MarketSnapshotRecord> out;
  ASSERT_TRUE(services.fetchMarketSnapshots({"rb2410"}, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_STREQ(out[0].code, "rb2410");
  EXPECT_EQ(out[0].lastPrice, 3561);

  // Atomic because the job may run on another thread while this one polls the flag.
  std::atomic<bool> ran{false};
  ASSERT_TRUE(services.postFrontendTask([&ran] { ran = true; }));
  EXPECT_TRUE(pollFor([&] { return ran.load(); }));

  appSettings().optionInterestRate = 0.035;
  EXPECT_DOUBLE_EQ(services.optionInterestRate(), 0.035);

  server.stop();
  setHttpCaFile({});
  resetAppSettingsForTest();
}

}  // namespace
}  // namespace program_wiring_test
