// The system configuration pane as the program wires it: the main frame's "系统参数" command opens it
// on the paper back end, the paper account (the only one logged in) is chosen, and an apply
// reaches the back end (read back with 113) and conf/config.json under the program's root; the chosen
// account's take-over switch is stored by the back end (read back with 110).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app_settings.h"
#include "backend/account_commands.h"
#include "db/option_data.h"
#include "mainframe/main_frame.h"
#include "panes/settings/system/system_config_pane.h"
#include "platform/os/code_page.h"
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

// The account's stored take-over switch as the back end answers it (110); "" without the record.
std::string storedTakeOver() {
  std::vector<QKAccountOption> options;
  if (clientProxy()->queryAccountOptions(kPaperAccountId, options) != 0) return "(refused)";
  for (const QKAccountOption& o : options)
    if (std::string(o.optionKey) == kOptionTakeOverExternalOrders) return o.optionValue;
  return "";
}

TEST_F(ProgramWiringTest, TraderWeekTheAccountSettingsStoreTheTakeOverOfOtherTerminalsOrders) {
  ASSERT_TRUE(start());
  CMainFrame::instance()->executeCommand(10884);  // "系统参数"
  CDockingSystemConfigWnd* p = nullptr;
  ASSERT_TRUE(uit::PumpUntil([&] {
    p = dynamic_cast<CDockingSystemConfigWnd*>(ui::docking::findPaneByType(panes::settings::kSystemConfigPaneType));
    return p != nullptr && p->grid() != nullptr;
  }, 10000));
  ASSERT_EQ(p->chosenAccountId(), kPaperAccountId);
  EXPECT_EQ(storedTakeOver(), "0");
  const auto row = [&]() -> ui::controls::PropertyGridItem* {
    for (auto& r : p->grid()->rows)
      if (r.id == 109) return &r;
    return nullptr;
  };
  ASSERT_NE(row(), nullptr) << "the account's settings hold the take-over switch";
  EXPECT_EQ(platform::os::gbkToUtf8(row()->label), "登录时接管其他终端的挂单");
  EXPECT_FALSE(row()->ticked);

  // Ticked: the back end stores it; the rows made again show it ticked.
  row()->ticked = true;
  p->grid()->onChange(p->grid());
  EXPECT_EQ(storedTakeOver(), "1");
  p->buildRows();
  ASSERT_NE(row(), nullptr);
  EXPECT_TRUE(row()->ticked);
  // Another setting applied leaves it as it is; cleared, it is off again.
  p->grid()->onChange(p->grid());
  EXPECT_EQ(storedTakeOver(), "1");
  row()->ticked = false;
  p->grid()->onChange(p->grid());
  EXPECT_EQ(storedTakeOver(), "0");
}

}  // namespace
}  // namespace program_wiring_test
