// The option combination catalogue: 62 unique ids in 9 groups, the hidden set and its empty templates,
// agreement with the strategy engine's type table for every id, the stock-option variants and the
// selectable rule (id 26 not in stock-option mode, id 21 by its synthetic variant).

#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/code_page.h"
#include "strategy/option_comb_types.h"
#include "ui/controls/popups/comb_catalogue.h"

namespace {

using namespace ui::controls;

TEST(CombCatalogueTest, CombCatalogueHolds62UniqueIdsAndTheHiddenSet) {
  const std::vector<CombType>& types = combTypes();
  ASSERT_EQ(types.size(), 62u);
  std::set<int32_t> ids, hidden, groupsShown;
  for (const CombType& t : types) {
    ids.insert(t.id);
    if (t.hidden) {
      hidden.insert(t.id);
      EXPECT_TRUE(t.legTemplate.empty() && t.stockOptionTemplate.empty()) << t.id;
    } else {
      groupsShown.insert(t.group);
      EXPECT_FALSE(t.legTemplate.empty()) << t.id;
    }
    ASSERT_GE(t.payoffPoints.size(), 2u) << t.id;
    EXPECT_EQ(t.payoffPoints.front().first, 0.0f) << t.id;
    EXPECT_EQ(t.payoffPoints.back().first, 1.0f) << t.id;
    for (size_t i = 1; i < t.payoffPoints.size(); ++i) EXPECT_GT(t.payoffPoints[i].first, t.payoffPoints[i - 1].first) << t.id;
    EXPECT_FALSE(t.description.empty()) << t.id;
    EXPECT_FALSE(t.legText.empty()) << t.id;
  }
  EXPECT_EQ(ids.size(), 62u);
  EXPECT_EQ(*ids.begin(), 0);
  EXPECT_EQ(*ids.rbegin(), 61);
  EXPECT_EQ(types[0].id, 12) << "position and id differ";
  EXPECT_EQ(hidden, (std::set<int32_t>{18, 23, 27, 30, 50, 55, 56, 57, 58, 59, 60, 61}));
  EXPECT_EQ(groupsShown, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6})) << "groups 7 and 8 hold only hidden types";
  ASSERT_EQ(combGroups().size(), 9u);
  EXPECT_EQ(combGroups()[8].name, platform::os::utf8ToGbk("套利/定价边界"));
  EXPECT_EQ(combColourRef(combGroups()[0].colour), 0x5454DCu);
  EXPECT_EQ(findCombType(99), nullptr);
  EXPECT_EQ(findCombType(31)->legText,
            platform::os::utf8ToGbk("买入1手更低行权价认沽; 卖出1手较低行权价认沽; 卖出1手较高行权价认购; 买入1手更高行权价认购"));
}

TEST(CombCatalogueTest, CombCatalogueAgreesWithTheStrategyEngineForEveryId) {
  for (const OptionCombType& e : optionCombTypes()) {
    const CombType* t = findCombType(e.code);
    ASSERT_NE(t, nullptr) << e.code;
    EXPECT_EQ(t->name, platform::os::utf8ToGbk(e.name)) << e.code;
    EXPECT_EQ(t->shortFormula, platform::os::utf8ToGbk(e.formula)) << e.code;
    EXPECT_EQ(t->direction, e.view) << e.code;
    EXPECT_EQ(t->profitLimited, e.profitLimited) << e.code;
    EXPECT_EQ(t->riskLimited, e.lossLimited) << e.code;
    EXPECT_EQ(t->combClass, e.group) << e.code;
    EXPECT_EQ(t->hidden, !e.matched) << e.code;
    const struct {
      const std::vector<CombLeg>& legs;
      const std::vector<CombPatternLeg>& pattern;
    } sets[] = {{t->legTemplate, e.legs}, {t->stockOptionTemplate, e.stockOptLegs}};
    for (const auto& s : sets) {
      if (t->hidden) continue;
      ASSERT_EQ(s.legs.size(), s.pattern.size()) << e.code << ": a strike offset per leg";
      for (size_t i = 0; i < s.legs.size(); ++i) {
        EXPECT_EQ(s.legs[i].kind, s.pattern[i].kind) << e.code;
        EXPECT_EQ(s.legs[i].side, s.pattern[i].direction) << e.code;
        EXPECT_EQ(s.legs[i].quantity, s.pattern[i].lots) << e.code;
        EXPECT_EQ(s.legs[i].expiry, s.pattern[i].expiryRank) << e.code;
        const int wantRank = s.legs[i].kind == 'F' ? -1 : s.pattern[i].strikeRank;
        EXPECT_EQ(s.legs[i].strikeRank, wantRank) << e.code;
      }
    }
  }
}

TEST(CombCatalogueTest, CombCatalogueStockOptionVariantsAndTheSelectableRule) {
  std::set<int32_t> withVariant, notForStock, underlying;
  for (const CombType& t : combTypes()) {
    if (t.needsUnderlying != 0) underlying.insert(t.id);
    for (const CombLeg& l : t.legTemplate) {
      if (l.kind == 'F') {
        EXPECT_EQ(t.needsUnderlying, 1) << t.id;
      }
    }
    if (!t.stockOptionTemplate.empty()) withVariant.insert(t.id);
    if (t.notForStockOptions) notForStock.insert(t.id);
  }
  EXPECT_EQ(withVariant, (std::set<int32_t>{21, 24, 25, 28, 29}));
  EXPECT_EQ(notForStock, (std::set<int32_t>{26}));
  EXPECT_EQ(underlying, (std::set<int32_t>{21, 22, 24, 25, 26, 27, 28, 29, 56, 57, 58, 59}));
  for (const int32_t id : withVariant) {
    const CombType* t = findCombType(id);
    bool synthetic = false;
    for (size_t i = 0; i + 1 < t->stockOptionTemplate.size(); ++i) {
      const CombLeg& a = t->stockOptionTemplate[i];
      const CombLeg& b = t->stockOptionTemplate[i + 1];
      synthetic = synthetic || (a.kind == 'C' && a.side == 1 && b.kind == 'P' && b.side == -1 && a.strikeRank == b.strikeRank);
    }
    EXPECT_TRUE(synthetic) << id << ": the underlying leg becomes a synthetic long";
    for (const CombLeg& l : t->stockOptionTemplate) EXPECT_NE(l.kind, 'F') << id;
  }
  const struct {
    int32_t id;
    bool stockMode, selectable;
  } cases[] = {{26, false, true}, {26, true, false}, {21, true, true}, {12, true, true}, {18, false, false}};
  for (const auto& c : cases) EXPECT_EQ(isCombTypeSelectable(*findCombType(c.id), c.stockMode), c.selectable) << c.id;
}

}  // namespace
