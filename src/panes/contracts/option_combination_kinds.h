#pragma once
// The option combination kinds the generator builds from: the catalogue of the combination picker
// (62 kinds, their leg templates with strike ranks and offsets, far-month legs, ratios and flags)
// seen under the names the generator uses, and its lookup by id in table order. Read-only; any
// thread after the first call.

#include <vector>

#include "ui/controls/popups/comb_catalogue.h"

namespace panes::contracts {

using OptionCombinationKind = ui::controls::CombType;
using CombinationLegTemplate = ui::controls::CombLeg;

inline const std::vector<OptionCombinationKind>& OPTION_COMBINATION_KINDS() { return ui::controls::combTypes(); }

// The kind of an id, or null (every id outside 0 to 61).
inline const OptionCombinationKind* findOptionCombinationKind(int id) { return ui::controls::findCombType(id); }

}  // namespace panes::contracts
