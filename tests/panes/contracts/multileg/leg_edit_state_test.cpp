/*
 * Checks the rules that decide which leg of a combination counts as edited and which edits may go
 * ahead, on plain data without a window. Two equal copies, a working and a confirmed one, are
 * built and then made to differ, and the verdict is read leg by leg. Pending lots and edited flags
 * sit in a LegEditState passed beside the copies, so a case clears it before the next relies on
 * it.
 */
#include "panes/contracts/multileg/leg_edit_state.h"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

namespace {

void addLeg(tillerbay::ZRContract& c, const char* code, int direction) {
    auto leg = std::make_unique<tillerbay::ZRContractLeg>();
    std::strcpy(leg->contract, code);
    leg->direction = direction;
    leg->num = 1;
    c.addLeg(std::move(leg));
}

struct Copies {
    tillerbay::ZRContract working{"m2705", tillerbay::kContractFutureOption};
    tillerbay::ZRContract confirmed{"m2705", tillerbay::kContractFutureOption};
    Copies() {
        // Clearing first leaves exactly the two test legs, whatever the constructor put in the
        // list.
        for (tillerbay::ZRContract* c : {&working, &confirmed}) {
            c->clearLegs();
            addLeg(*c, "m2705-C-3000", 1);
            addLeg(*c, "m2705-P-2900", -1);
        }
    }
};

TEST(MultiLegPaneLegEdits, LegIsUnchangedUntilItsCodeDirectionLotsOrCountDiffer) {
    multileg::LegEditState state;
    {
        Copies c;
        EXPECT_TRUE(multileg::isLegUnchanged(c.working, c.confirmed, state, 0));
        EXPECT_TRUE(multileg::isLegUnchanged(c.working, c.confirmed, state, 1));
        c.working.legList[1]->num = 5;  // lots show only through the pending change
        EXPECT_TRUE(multileg::isLegUnchanged(c.working, c.confirmed, state, 1));
        c.working.legList[0]->direction = multileg::flippedDirection(1);
        EXPECT_FALSE(multileg::isLegUnchanged(c.working, c.confirmed, state, 0));
        std::strcpy(c.working.legList[1]->contract, "m2705-P-2800");
        EXPECT_FALSE(multileg::isLegUnchanged(c.working, c.confirmed, state, 1));
    }
    {
        Copies c;
        // The copies still agree here, so the non-zero pending change alone marks leg 1; leg 0 has
        // none and stays unchanged.
        state.pendingLots[1] = -1;
        EXPECT_FALSE(multileg::isLegUnchanged(c.working, c.confirmed, state, 1));
        EXPECT_TRUE(multileg::isLegUnchanged(c.working, c.confirmed, state, 0));
        state.clear();
    }
    {
        // An added leg is edited, and so is the confirmed copy's last leg, whose place it takes.
        Copies c;
        addLeg(c.working, "m2705", 1);
        EXPECT_FALSE(multileg::isLegUnchanged(c.working, c.confirmed, state, 2));
        EXPECT_FALSE(multileg::isLegUnchanged(c.working, c.confirmed, state, 1));
        EXPECT_TRUE(multileg::isLegUnchanged(c.working, c.confirmed, state, 0));
        // A removed leg: the new last leg is edited.
        Copies d;
        // One leg is left against two confirmed ones, so leg 0, now the last, counts as edited
        // although its own fields are equal.
        d.working.legList.pop_back();
        EXPECT_FALSE(multileg::isLegUnchanged(d.working, d.confirmed, state, 0));
    }
}

TEST(MultiLegPaneLegEdits, OnlyOneLegIsEditedAtATime) {
    multileg::LegEditState state;
    EXPECT_FALSE(state.refuses(2));
    state.edited[0] = true;
    EXPECT_TRUE(state.refuses(2));
    EXPECT_FALSE(state.refuses(0));  // the edited leg itself may go on
    state.clear();
    EXPECT_FALSE(state.refuses(2));

    EXPECT_EQ(multileg::flippedDirection(-1), 1);
    EXPECT_EQ(multileg::flippedDirection(0), 1);
    struct Case {
        int legs;
        bool held;
        int floor;
    };
    // The floor is one lot when the leg is held and the combination has other legs; a held single
    // leg may go to 0.
    const Case floors[] = {{1, true, 0}, {2, true, 1}, {2, false, 0}, {4, true, 1}};
    for (const Case& f : floors) {
        EXPECT_EQ(multileg::lotsFloor(f.legs, f.held), f.floor) << f.legs << " " << f.held;
    }
}

}  // namespace
