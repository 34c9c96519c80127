#pragma once
// The per-leg editing state of the multi-leg property pane: a lots change waiting for the back end's
// confirmation and whether the leg differs from the combination as the back end last confirmed it.
// Only one leg is edited at a time: an edit of a leg is refused while another leg is marked edited,
// so a half-stored change of one leg is never mixed with a change of another.

#include "contract/zr_contract.h"

namespace multileg {

inline constexpr int kEditableLegs = 4;

struct LegEditState {
    int pendingLots[kEditableLegs] = {};  // added to the leg's lots until confirmed
    bool edited[kEditableLegs] = {};
    bool lotsHover[kEditableLegs] = {};   // the pointer was over the leg's lots cell at the last paint

    // Another leg than `leg` is being edited.
    bool refuses(int leg) const;
    void clear() { *this = LegEditState{}; }
};

// Whether leg `i` of the working copy still matches the confirmed copy: same code, same direction, no
// pending lots change, and the leg counts agree when `i` is either copy's last leg.
bool isLegUnchanged(const tillerbay::ZRContract& working, const tillerbay::ZRContract& confirmed,
                    const LegEditState& state, int i);

// A flipped leg direction: 1 becomes -1, anything else 1.
inline int flippedDirection(int direction) { return direction == 1 ? -1 : 1; }

// The fewest lots a leg may be cut to: 0, or 1 for a leg the strategy holds a position in when the
// combination has other legs.
int lotsFloor(int legCount, bool legHoldsPosition);

}  // namespace multileg
