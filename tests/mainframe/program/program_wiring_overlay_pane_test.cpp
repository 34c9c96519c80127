// The overlay property pane as the program wires it: its type is built, not a stand-in.

#include <gtest/gtest.h>

#include "chart/model/overlays/overlay_property_pane.h"
#include "program_fixture.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

TEST_F(ProgramWiringTest, TheOverlayPropertyPaneTypeIsBuilt) {
  ASSERT_TRUE(start());
  EXPECT_TRUE(ui::docking::paneTypeBuilt(tillerbay::kOverlayPropertyPaneType));
}

}  // namespace
}  // namespace program_wiring_test
