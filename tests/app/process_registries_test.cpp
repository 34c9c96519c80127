// What the program finds in place before the application starts: the settings at their defaults, the
// back end's configuration with the simulated CTP off, no service address (none is built in) and no web token.

#include <gtest/gtest.h>

#include "app/app_settings.h"
#include "app/service_endpoints.h"
#include "backend/backend_bootstrap.h"
#include "backend/backend_config.h"

namespace {

TEST(ProcessRegistries, ProgramStartState) {
  resetAppSettingsForTest();
  resetBackendConfigForTest();
  const AppSettings& s = appSettings();
  EXPECT_EQ(s.currentWorkspaceKey, "default");
  EXPECT_EQ(s.nodeOption.m_follow_cancel_timeout_millsecond, 300);
  EXPECT_EQ(s.nodeOption.m_follow_resend_retry_count, 5);
  EXPECT_EQ(s.nodeOption.m_follow_giveup_deviation_tick, 0);
  EXPECT_EQ(s.domHotkeyBuy, 65574);
  EXPECT_FALSE(configJsonLoaded());

  const BackendConfig& c = backendConfig();
  EXPECT_FALSE(isPaperCtpEnabled()) << "the simulated CTP is off until conf/backend.json says otherwise";
  EXPECT_DOUBLE_EQ(c.initialBalance, 500000.0);
  EXPECT_STREQ(c.nodeId, "local");

  const WebServiceHosts saved = webServiceHosts();
  setWebServiceHosts({});
  EXPECT_TRUE(webServiceHosts().api.empty()) << "no host of the maker's service is built in";
  EXPECT_TRUE(webServiceHosts().auth.empty());
  EXPECT_TRUE(webServiceHosts().data.empty());
  setWebServiceHosts(saved);
  setWebToken("");
  EXPECT_TRUE(webToken().empty());
}

}  // namespace
