/*
 * Flips the reversed view through the pane host's callback, and returns false with nothing changed
 * when the callback, focus or main window is absent.
 */
#include "panes/chart/chart_keyboard.h"

#include "panes/chart/chart_pane_host.h"
#include "platform/ui/input.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::chart {

bool onChartReverseViewKey() {
  const auto& flip = chartPaneHost().toggleReversedView;
  const auto& mainWindow = ui::docking::paneBaseServices().mainFrameWindow;
  if (!flip || platform::ui::GetFocus() == nullptr || !mainWindow || mainWindow() == nullptr) return false;
  flip();
  return true;
}

}  // namespace panes::chart
