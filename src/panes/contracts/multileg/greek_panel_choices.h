#pragma once
// The Greek panel's three selectors (display, cash basis, cash unit) and the colour a Greek cell is
// drawn in. The cash basis and unit only apply to the cash display, so they are disabled and ignore
// picks while the unit Greeks are shown.

#include "panes/contracts/multileg/greek_panel_texts.h"
#include "platform/gfx/win_types.h"

namespace multileg {

inline constexpr int kDisplaySelector = 0;
inline constexpr int kCashModeSelector = 1;
inline constexpr int kCashUnitSelector = 2;

bool greekSelectorEnabled(const GreekDisplay& display, int selector);
// The item a selector shows.
int greekSelectorItem(const GreekDisplay& display, int selector);
// Applies a pick of `item` on `selector`; false (nothing changed) for a disabled selector, an item
// other than 0 or 1, or the item already chosen.
bool pickGreekSelector(GreekDisplay& display, int selector, int item);

// Grey for a missing value; in the cash display red for a positive amount and green for a negative
// one; white otherwise.
platform::gfx::COLORREF greekCellColour(const GreekDisplay& display, const GreekCell& cell, int index);

}  // namespace multileg
