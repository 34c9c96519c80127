/*
 * Picks the first id the type table knows: the legs' type alone when the legs are known, else the
 * stored ids in order.
 */
#include "panes/contracts/multileg/combination_type_choice.h"

#include "strategy/option_comb_types.h"

namespace panes::contracts {

namespace {

bool known(int id) { return id >= 0 && findOptionCombType(id) != nullptr; }

}  // namespace

int chosenCombinationType(const CombinationTypeSources& sources) {
  if (sources.legsKnown) return known(sources.legsType) ? sources.legsType : -1;
  for (int id : sources.stored)
      if (known(id)) return id;
  return -1;
}

}  // namespace panes::contracts
