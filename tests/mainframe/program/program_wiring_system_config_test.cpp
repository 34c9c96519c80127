// The system configuration pane as the program wires it: the main frame's "系统参数" command opens it
// on the paper back end, the paper account (the only one logged in) is chosen, and an apply
// reaches the back end (read back with 113) and conf/config.json under the program's root.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app_settings.h"
#include "backend/account_commands.h"
#include "mainframe/main_frame.h"
#include "panes/settings/system/system_config_pane.h"
#include "platform/ui/messages.h"
#include "program_fixture.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;
using panes::settings::CDockingSystemConfigWnd;

TEST_F(ProgramWiringTest, SystemConfigPaneOpensFromTheMenuAndAnApplyReachesTheBackEndAndTheFile) {
  ASSERT_TRUE(start());
  ASSERT_NE(CMainFrame::instance(), nullptr);
  CMainFrame::instance()->executeCommand(10884);  // "系统参数"
  CDockingSystemConfigWnd* p = nullptr;
  ASSERT_TRUE(uit::PumpUntil([&] {
    p = dynamic_cast<CDockingSystemConfigWnd*>(ui::docking::findPaneByType(panes::settings::kSystemConfigPaneType));
    return p != nullptr;
  }, 10000));
  ASSERT_NE(p->grid(), nullptr);
  EXPECT_EQ(p->chosenAccountId(), kPaperAccountId) << "the sole logged-in account is chosen";
  std::vector<QKAccountOption> options;
  const bool answered = clientProxy()->queryAccountOptions(kPaperAccountId, options) == 0;
  EXPECT_EQ(!p->grid()->getValue(101).empty(), answered) << "its limits show exactly when 110 answers";

  for (auto& r : p->grid()->rows)
    if (r.id == 104) r.setValue("25");
  p->grid()->onChange(p->grid());
  NodeTradeOptions back{};
  ASSERT_EQ(clientProxy()->fetchNodeTradeOptions(back), 0);
  EXPECT_EQ(back[4], 10);
  std::ifstream in(root_.path() / "conf" / "config.json", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(file.find("\"m_ctp_order_resend_retry_count\" : 10"), std::string::npos) << file;
}

}  // namespace
}  // namespace program_wiring_test
