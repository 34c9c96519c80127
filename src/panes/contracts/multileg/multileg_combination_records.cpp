// The bound strategy's declared margin combinations, listed at the cursor from a click on the
// combination's type.

#include <algorithm>
#include <memory>

#include "panes/contracts/multileg/multileg_property_pane.h"
#include "platform/ui/input.h"
#include "shared/strategy_model/future_strategy.h"
#include "ui/controls/popups/strategy_comb_list_wnd.h"

namespace panes::contracts::multileg_pane {

void CDockingMultiLegPropertyWnd::showCombinationRecords() {
  const std::shared_ptr<FutureStrategy> s = liveStrategy();
  if (!s || s->combCount <= 0) return;
  platform::ui::POINT at{};
  platform::ui::GetCursorPos(&at);
  const int count = std::min(s->combCount, kStrategyMaxCombs);
  ui::controls::CPopupStrategyCombListWnd* list =
      ui::controls::CPopupStrategyCombListWnd::show(at, s->sequence, s->combs, count);
  combinationRecordsWindow_ = list != nullptr ? list->hwnd() : nullptr;
}

}  // namespace panes::contracts::multileg_pane
