/*
 * Decides whether an edit must wait for another leg's and whether a leg still equals its confirmed
 * copy.
 */
#include "panes/contracts/multileg/leg_edit_state.h"

#include <cstring>

namespace multileg {

bool LegEditState::refuses(int leg) const {
    for (int j = 0; j < kEditableLegs; ++j) {
        if (j != leg && edited[j]) {
            return true;
        }
    }
    return false;
}

bool isLegUnchanged(const tillerbay::ZRContract& working, const tillerbay::ZRContract& confirmed,
                    const LegEditState& state, int i) {
    const auto workingLegs = static_cast<int>(working.legList.size());
    const auto confirmedLegs = static_cast<int>(confirmed.legList.size());
    // With 3 working and 2 confirmed legs, legs 1 and 2 count as changed at once, while leg 0 goes
    // on to the comparison.
    if (workingLegs != confirmedLegs && (i == confirmedLegs - 1 || i == workingLegs - 1)) {
        return false;
    }
    if (i < 0 || i >= workingLegs || i >= confirmedLegs) {
        return false;
    }
    const tillerbay::ZRContractLeg* a = working.legList[i].get();
    const tillerbay::ZRContractLeg* b = confirmed.legList[i].get();
    // Legs beyond the editable slots have no entry in pendingLots, so they count as having no
    // pending change.
    const int pending = i < kEditableLegs ? state.pendingLots[i] : 0;
    return a != nullptr && b != nullptr && std::strcmp(a->contract, b->contract) == 0 &&
           a->direction == b->direction && pending == 0;
}

int lotsFloor(int legCount, bool legHoldsPosition) { return legCount > 1 && legHoldsPosition ? 1 : 0; }

}  // namespace multileg
