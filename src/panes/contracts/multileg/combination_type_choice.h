#pragma once
// Which combination type the multi-leg property pane names. A combination whose every leg is known is
// named by the shape of its legs alone: a stored type of a strategy (0 until something sets it, and 0
// is a type of its own) never overrides them, so a straddle or a calendar spread is not called a call
// spread. Only legs the pane cannot read leave the word to the strategy's classified type, then its
// stored type, then the contract's class. Answers the type id, or -1 when nothing names a known type.

#include <vector>

namespace panes::contracts {

struct CombinationTypeSources {
  bool legsKnown = false;  // every leg (1 to 4 of them) has a code and contract information
  int legsType = -1;       // the type the legs' shape gives (-1: none)
  std::vector<int> stored; // the strategy's classified and stored types, then the contract's class
};

int chosenCombinationType(const CombinationTypeSources& sources);

}  // namespace panes::contracts
