// The direct order pane as the program wires it: the main frame opens one, bound to the contract, that
// stays a floating window; a second contract re-binds the same pane.

#include <gtest/gtest.h>

#include <memory>

#include "contract/zr_contract.h"
#include "mainframe/main_frame.h"
#include "panes/trading/direct/direct_order_pane.h"
#include "program_fixture.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

TEST_F(ProgramWiringTest, TheMainFrameOpensOneDirectOrderPaneAndRebindsIt) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::trading::kDirectOrderPaneType));
  const tillerbay::ZRContract first("rb2410", tillerbay::kContractFuture);
  auto* pane = dynamic_cast<panes::trading::CDockingCTPTradeDirectlyWnd*>(frame->openDirectOrderPane(first));
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->contractCode(), "rb2410");
  EXPECT_EQ(pane->title(), u"CTP下单-rb2410");
  EXPECT_FALSE(pane->dockable());

  const tillerbay::ZRContract second("hc2410", tillerbay::kContractFuture);
  EXPECT_EQ(frame->openDirectOrderPane(second), pane);
  EXPECT_EQ(pane->contractCode(), "hc2410");
  EXPECT_EQ(pane->title(), u"CTP下单-hc2410");
}

}  // namespace
}  // namespace program_wiring_test
