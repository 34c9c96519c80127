// The option combination kinds the generator builds from, row by row against the published table:
// leg templates (type, side, ratio, offset, far month, rank), categories, flags and outlooks.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/code_page.h"
#include "panes/contracts/option_combination_kinds.h"

namespace {

using panes::contracts::CombinationLegTemplate;
using panes::contracts::findOptionCombinationKind;
using panes::contracts::OPTION_COMBINATION_KINDS;

// Holds a second, hand-written copy of the combination kinds and compares the program's table with
// it row by row. Each leg template is turned back into the short notation of the rows, so a
// difference shows up as two readable strings. The outlook is kept apart from the rows, in sets of
// ids. A last test checks lookup by id and the rules that tie hidden rows, futures legs and
// stock-option templates together.
struct Row {
  int id;
  const char* name;  // UTF-8
  int category;
  const char* formula;
  // The signed number counts strikes from the at-the-money one, and r orders the legs by strike
  // from 0 for the lowest. In "S1 P+0 r1; B1 P-2 r0" the bought put is two strikes lower and so
  // has the lower rank. Legs with the same rank share a strike, or for calendars the nearest one
  // in the other month.
  const char* legs;       // "B1 C+0 r0; S1 C+2 r1"; "F" legs have no offset or rank; "far" marks the next month
  // Empty for kinds without a separate template. Where given, it replaces the futures leg by a
  // call and a put at the same strike: "B1 F" becomes "B1 C+0; S1 P+0".
  const char* stockLegs;  // same, for stock-option pages
  int hidden, notForStockOptions, usesUnderlying;
};

// The order matters, because rows are compared with the table by position and not by id. Ids are
// not ascending: 12 comes first and 0 second.
const Row kRows[] = {
      {12, "买入认购", 0, "买1手认购", "B1 C+0 r0", "", 0, 0, 0},
      {0, "认购价差", 0, "买低K购+卖高K购", "B1 C+0 r0; S1 C+2 r1", "", 0, 0, 0},
      {14, "认沽牛市价差", 0, "卖高K沽+买低K沽", "S1 P+0 r1; B1 P-2 r0", "", 0, 0, 0},
      {10, "合成做多期货", 0, "买购+卖沽 同K", "B1 C+0 r0; S1 P+0 r0", "", 0, 0, 0},
      {16, "风险逆转", 0, "买虚购+卖虚沽", "B1 C+2 r1; S1 P-2 r0", "", 0, 0, 0},
      {13, "买入认沽", 1, "买1手认沽", "B1 P+0 r0", "", 0, 0, 0},
      {1, "认沽价差", 1, "买高K沽+卖低K沽", "B1 P+0 r1; S1 P-2 r0", "", 0, 0, 0},
      {15, "认购熊市价差", 1, "卖低K购+买高K购", "S1 C+0 r0; B1 C+2 r1", "", 0, 0, 0},
      {11, "合成做空期货", 1, "卖购+买沽 同K", "S1 C+0 r0; B1 P+0 r0", "", 0, 0, 0},
      {17, "空头风险逆转", 1, "卖虚购+买虚沽", "S1 C+2 r1; B1 P-2 r0", "", 0, 0, 0},
      {18, "现金担保卖沽", 2, "卖沽+备足行权资金", "", "", 1, 0, 0},
      {19, "卖出认沽", 2, "裸卖沽", "S1 P-2 r0", "", 0, 0, 0},
      {20, "卖出认购", 2, "裸卖购", "S1 C+2 r0", "", 0, 0, 0},
      {21, "备兑开仓", 2, "持标的+卖购", "B1 F; S1 C+2 r0", "B1 C+0 r0; S1 P+0 r0; S1 C+2 r1", 0, 0, 1},
      {22, "轮动策略", 2, "卖沽→接货→备兑循环", "S1 P-2 r0", "", 0, 0, 1},
      {23, "穷人版备兑", 2, "买远月深实购+卖近月虚购", "", "", 1, 0, 0},
      {24, "备兑宽跨", 2, "持标的+卖购+卖沽", "B1 F; S1 C+2 r1; S1 P-2 r0", "B1 C+0 r1; S1 P+0 r1; S1 C+2 r2; S1 P-2 r0", 0, 0, 1},
      {25, "保护性认沽", 3, "持标的+买沽", "B1 F; B1 P-2 r0", "B1 C+0 r1; S1 P+0 r1; B1 P-2 r0", 0, 0, 1},
      {26, "合成认沽", 3, "空标的+买购", "S1 F; B1 C+0 r0", "", 0, 1, 1},
      {27, "婚姻认沽", 3, "买标的+同时买沽", "", "", 1, 0, 1},
      {28, "领口", 3, "持标的+买沽+卖购", "B1 F; B1 P-2 r0; S1 C+2 r1", "B1 C+0 r1; S1 P+0 r1; B1 P-2 r0; S1 C+2 r2", 0, 0, 1},
      {29, "股票修复", 3, "持套牢标的+1买2卖购", "B1 F; B1 C+0 r0; S2 C+2 r1", "B2 C+0 r0; S1 P+0 r0; S2 C+2 r1", 0, 0, 1},
      {30, "尾部对冲", 3, "买远月深虚沽", "", "", 1, 0, 0},
      {31, "铁鹰", 4, "卖沽价差+卖购价差", "B1 P-4 r0; S1 P-2 r1; S1 C+2 r2; B1 C+4 r3", "", 0, 0, 0},
      {7, "铁蝶式", 4, "卖跨式+买两翼", "B1 P-2 r0; S1 P+0 r1; S1 C+0 r1; B1 C+2 r2", "", 0, 0, 0},
      {32, "反向铁鹰", 4, "买沽价差+买购价差", "S1 P-4 r0; B1 P-2 r1; B1 C+2 r2; S1 C+4 r3", "", 0, 0, 0},
      {33, "反向铁蝶", 4, "买跨式+卖两翼", "S1 P-2 r0; B1 P+0 r1; B1 C+0 r1; S1 C+2 r2", "", 0, 0, 0},
      {5, "看涨碟式", 4, "购1-2-1 低中高K", "B1 C-2 r0; S2 C+0 r1; B1 C+2 r2", "", 0, 0, 0},
      {6, "看跌碟式", 4, "沽1-2-1 低中高K", "B1 P-2 r0; S2 P+0 r1; B1 P+2 r2", "", 0, 0, 0},
      {34, "断翅蝶", 4, "蝶式一翼外移", "B1 C-2 r0; S2 C+0 r1; B1 C+4 r2", "", 0, 0, 0},
      {35, "玉蜥蜴", 4, "卖沽+卖购价差", "S1 P-2 r0; S1 C+2 r1; B1 C+4 r2", "", 0, 0, 0},
      {36, "买入跨式", 5, "买购+买沽 同K", "B1 C+0 r0; B1 P+0 r0", "", 0, 0, 0},
      {2, "跨式双卖", 5, "卖购+卖沽 同K", "S1 C+0 r0; S1 P+0 r0", "", 0, 0, 0},
      {37, "买入宽跨式", 5, "买虚购+买虚沽", "B1 C+2 r1; B1 P-2 r0", "", 0, 0, 0},
      {38, "卖出宽跨式", 5, "卖虚购+卖虚沽", "S1 C+2 r1; S1 P-2 r0", "", 0, 0, 0},
      {3, "比率偏跌", 5, "买1购+卖2购高K", "B1 C+0 r0; S2 C+2 r1", "", 0, 0, 0},
      {4, "比率偏涨", 5, "买1沽+卖2沽低K", "B1 P+0 r1; S2 P-2 r0", "", 0, 0, 0},
      {8, "双倍看涨跨式", 5, "卖2购+卖1沽 同K", "S2 C+0 r0; S1 P+0 r0", "", 0, 0, 0},
      {9, "双倍看跌跨式", 5, "卖1购+卖2沽 同K", "S1 C+0 r0; S2 P+0 r0", "", 0, 0, 0},
      {39, "看涨反比率", 5, "卖1购+买2购高K", "S1 C+0 r0; B2 C+2 r1", "", 0, 0, 0},
      {40, "看跌反比率", 5, "卖1沽+买2沽低K", "S1 P+0 r1; B2 P-2 r0", "", 0, 0, 0},
      {41, "牛市认购阶梯", 5, "买1购+卖购中K+卖购高K", "B1 C+0 r0; S1 C+2 r1; S1 C+4 r2", "", 0, 0, 0},
      {42, "熊市认购阶梯", 5, "卖1购+买购中K+买购高K", "S1 C+0 r0; B1 C+2 r1; B1 C+4 r2", "", 0, 0, 0},
      {43, "牛市认沽阶梯", 5, "卖1沽+买沽中K+买沽低K", "S1 P+0 r2; B1 P-2 r1; B1 P-4 r0", "", 0, 0, 0},
      {44, "熊市认沽阶梯", 5, "买1沽+卖沽中K+卖沽低K", "B1 P+0 r2; S1 P-2 r1; S1 P-4 r0", "", 0, 0, 0},
      {45, "认购日历", 6, "卖近月购+买远月购 同K", "S1 C+0 r0; B1 C+0 far r0", "", 0, 0, 0},
      {46, "认沽日历", 6, "卖近月沽+买远月沽 同K", "S1 P+0 r0; B1 P+0 far r0", "", 0, 0, 0},
      {47, "反向日历", 6, "买近月+卖远月 同K", "B1 C+0 r0; S1 C+0 far r0", "", 0, 0, 0},
      {48, "看涨对角", 6, "买远月低K购+卖近月高K购", "S1 C+2 r1; B1 C-2 far r0", "", 0, 0, 0},
      {49, "看跌对角", 6, "买远月高K沽+卖近月低K沽", "S1 P-2 r0; B1 P+2 far r1", "", 0, 0, 0},
      {50, "对角价差", 6, "不同K+不同月", "", "", 1, 0, 0},
      {51, "双日历", 6, "购日历+沽日历", "S1 C+2 r1; B1 C+2 far r1; S1 P-2 r0; B1 P-2 far r0", "", 0, 0, 0},
      {52, "双对角", 6, "购对角+沽对角", "S1 C+2 r2; B1 C+4 far r3; S1 P-2 r1; B1 P-4 far r0", "", 0, 0, 0},
      {53, "ZEBRA", 6, "买2实购+卖1平购", "B2 C-2 r0; S1 C+0 r1", "", 0, 0, 0},
      {54, "盒式价差", 6, "牛市购价差+熊市沽价差", "B1 C+0 r0; S1 C+2 r1; S1 P+0 r0; B1 P+2 r1", "", 0, 0, 0},
      {55, "Gamma动态对冲", 7, "买跨式+动态对冲Delta", "", "", 1, 0, 0},
      {56, "平价套利", 8, "标的+合成头寸对锁", "", "", 1, 0, 1},
      {57, "合成基差套利", 8, "合成期货vs实际标的", "", "", 1, 0, 1},
      {58, "转换套利", 8, "买标的+卖购+买沽", "", "", 1, 0, 1},
      {59, "逆转套利", 8, "空标的+买购+卖沽", "", "", 1, 0, 1},
      {60, "内在价值套利", 8, "买低于内在价值的期权", "", "", 1, 0, 0},
      {61, "时间价值低估", 8, "买时间价值异常低的期权", "", "", 1, 0, 0},
};

// Writes a template in the notation of kRows, so the spacing, the separators and the order of the
// parts must match the strings there exactly. No legs give an empty string, which is what hidden
// kinds expect.
std::string written(const std::vector<CombinationLegTemplate>& legs) {
  std::string out;
  for (const CombinationLegTemplate& l : legs) {
    if (!out.empty()) out += "; ";
    out += l.side > 0 ? "B" : "S";
    out += std::to_string(l.quantity) + " " + l.kind;
    if (l.kind == 'F') {
      // An EXPECT and not an ASSERT, since the fatal form returns without a value and does not
      // compile in a function that returns a string. The text is completed even when the rank is
      // wrong.
      EXPECT_LT(l.strikeRank, 0) << "a futures leg takes part in no ordering";
      continue;
    }
    // to_string writes the minus sign itself but no plus, so the plus is added by hand, for 0 too:
    // "C+0", "P-2".
    out += (l.strikeOffset >= 0 ? "+" : "") + std::to_string(l.strikeOffset);
    if (l.expiry == 1) out += " far";
    out += " r" + std::to_string(l.strikeRank);
  }
  return out;
}

// 1 stands for rising, -1 for falling and 2 for a large move either way. An id in none of the sets
// gives 0, so a new kind that is left out here is expected to be neutral.
int outlookOf(int id) {
  static const std::set<int> rising{12, 0, 14, 10, 16, 18, 19, 21, 22, 23, 24, 25, 27, 28, 29, 39, 41, 43, 48, 53};
  static const std::set<int> falling{13, 1, 15, 11, 17, 20, 26, 30, 40, 42, 44, 49};
  static const std::set<int> moves{32, 33, 36, 37, 47, 55};
  return rising.count(id) ? 1 : falling.count(id) ? -1 : moves.count(id) ? 2 : 0;
}

TEST(ComboKindsTest, EveryRowHasItsTemplatesCategoryFlagsAndOutlookInTableOrder) {
  const auto& kinds = OPTION_COMBINATION_KINDS();
  // Fatal on purpose: the loop indexes kRows by the table's size and would read past its end if
  // the table were longer.
  ASSERT_EQ(kinds.size(), std::size(kRows));
  std::set<int> ids;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const Row& r = kRows[i];
    const auto& k = kinds[i];
    SCOPED_TRACE(r.id);
    EXPECT_EQ(k.id, r.id);
    // The table keeps its texts in the program's code page while the rows are UTF-8, so they are
    // converted before comparing.
    EXPECT_EQ(std::string(acpToUtf8(k.name.c_str())), r.name);
    EXPECT_EQ(std::string(acpToUtf8(k.shortFormula.c_str())), r.formula);
    EXPECT_EQ(k.group, r.category);
    EXPECT_EQ(written(k.legTemplate), r.legs);
    EXPECT_EQ(written(k.stockOptionTemplate), r.stockLegs);
    EXPECT_EQ(k.hidden, r.hidden != 0);
    EXPECT_EQ(k.notForStockOptions, r.notForStockOptions != 0);
    EXPECT_EQ(k.needsUnderlying, r.usesUnderlying);
    EXPECT_EQ(k.direction, outlookOf(r.id));
    EXPECT_FALSE(k.description.empty());
    EXPECT_FALSE(k.legText.empty());
    ids.insert(k.id);
  }
  // 62 distinct ids with a lowest of 0 and a highest of 61 leave no gap and no duplicate, although
  // the rows themselves are out of order.
  EXPECT_EQ(ids.size(), 62u);
  EXPECT_EQ(*ids.begin(), 0);
  EXPECT_EQ(*ids.rbegin(), 61);
}

TEST(ComboKindsTest, LookupByIdAndTheRulesTheGeneratorReliesOn) {
  const auto* ironButterfly = findOptionCombinationKind(7);
  ASSERT_NE(ironButterfly, nullptr);
  EXPECT_EQ(std::string(acpToUtf8(ironButterfly->name.c_str())), "铁蝶式");
  // The lookup goes by id, not by position: id 7 stands at index 24. The subtraction also relies
  // on the result pointing into the table itself and not at a copy.
  EXPECT_EQ(ironButterfly - OPTION_COMBINATION_KINDS().data(), 24);
  // One below the lowest id, one above the highest and one far outside; each must give null, so
  // callers have to test the result.
  for (int id : {-1, 62, 99}) EXPECT_EQ(findOptionCombinationKind(id), nullptr) << id;

  int notForStockOptions = 0;
  for (const auto& k : OPTION_COMBINATION_KINDS()) {
    SCOPED_TRACE(k.id);
    // Hidden kinds have no legs on either kind of page, so there is nothing to build from even if
    // such an id reaches the generator, as 18 does in its tests.
    if (k.hidden) {
      EXPECT_TRUE(k.legTemplate.empty() && k.stockOptionTemplate.empty());
    }
    if (!k.stockOptionTemplate.empty()) {
      // The rule holds in one direction only. Kind 26 has a futures leg but no stock-option
      // template, so the reverse is not required.
      bool futuresLeg = false;
      for (const auto& l : k.legTemplate) futuresLeg = futuresLeg || l.kind == 'F';
      EXPECT_TRUE(futuresLeg) << "a stock-option template stands in for a futures leg";
    }
    if (k.notForStockOptions) {
      ++notForStockOptions;
      EXPECT_EQ(std::string(acpToUtf8(k.name.c_str())), "合成认沽");
    }
  }
  // Counted as well as named, because the name check inside the loop would pass unnoticed if no
  // row carried the flag.
  EXPECT_EQ(notForStockOptions, 1);
}

}  // namespace
