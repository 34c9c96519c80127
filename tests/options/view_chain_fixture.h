#pragma once
// The overview views' tests without a pane: a hand-built chain of one expiry over consecutive day
// bars, its options in the contract tables (price tick as given), and the view attached to no pane
// on the offscreen UI (its surface has no device and keeps the points it is given).

#include <cstdint>
#include <vector>

#include "chain_fixture.h"
#include "contract/contract_fixture.h"
#include "platform/ui/testing.h"

inline std::vector<std::int64_t> consecutiveDays(int n) {
    std::vector<std::int64_t> out;
    for (int i = 0; i < n; ++i) out.push_back(chain_fixture::dayBar(2025, 3, 3) + 86400 * i);
    return out;
}

template <class View>
class ChainViewTest : public tillerbay::testing::ContractTablesTest {
protected:
    ChainViewTest(int bars, double tick) : fixture(3100, 100, 9, 3500, consecutiveDays(bars)), tick_(tick) {}
    static void SetUpTestSuite() { platform::ui::testing::StartOffscreen(); }
    void SetUp() override {
        for (const auto* list : {&fixture.chain.callsByKey["2504"], &fixture.chain.putsByKey["2504"]})
            for (const auto& o : *list) add(0, o->contract, 3, 10, tick_);
        view.attach(nullptr);
        view.chain = &fixture.chain;
    }

    chain_fixture::Chain fixture;
    View view;

private:
    double tick_;
};
