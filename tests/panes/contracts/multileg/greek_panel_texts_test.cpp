/*
 * Checks the strings built from Greek values: cell texts, column headings, tool-tips and the line
 * naming the valuation basis. Legs go through GreekValuationCache::update, which fills the
 * exposure and P&L blocks; greekRowCells then picks a row from one of those blocks for a cash
 * display, or from the payoff model for the unit display. The formatters turn its cells into text,
 * with a dash for a missing value. Row -1 stands for the combination, and column indices run
 * Delta, Gamma, Theta or time value, Vega, IV.
 */
#include "panes/contracts/multileg/greek_panel_texts.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "options/payoff/payoff_model.h"

namespace {

using multileg::GreekCell;
using multileg::GreekDisplay;
using multileg::GreekValuationCache;
using multileg::kNaN;
using multileg::LegValuationInput;

// The three numbers are the display mode (0 unit, 1 cash), the cash mode (0 exposure, 1 P&L) and
// the cash unit (0 for 万元, 1 for 元). The last two have no effect on the unit display.
constexpr GreekDisplay kUnit{0, 0, 0};
constexpr GreekDisplay kExposureWan{1, 0, 0};
constexpr GreekDisplay kExposureYuan{1, 0, 1};
constexpr GreekDisplay kPnlYuan{1, 1, 1};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(GreekValuationTexts, CellsAreFormattedByDisplayAndIndex) {
    struct Case {
        GreekDisplay display;
        GreekCell cell;
        int index;
        const char* text;
    };
    // Yuan amounts are rounded to whole numbers and 万元 amounts to four decimals: 987.6 gives 988,
    // or 987.6 / 10000 = 0.09876, shown as 0.0988. A nonzero value smaller than the last shown
    // digit becomes a bound instead of a misleading zero, so -0.4 yuan reads >-1. Volatility is
    // stored as a fraction and shown as a percentage in both displays. A nonzero status hides the
    // number even when it is finite, as the last row does with 1.0.
    const Case cases[] = {
        {kExposureYuan, {987.6, 0, false}, 0, "988"},
        {kExposureWan, {987.6, 0, false}, 0, "0.0988"},
        {kExposureYuan, {-987.4, 0, true}, 3, "~-987"},
        {kUnit, {0.25318, 0, false}, 4, "25.32%"},
        {kUnit, {0.25318, 0, true}, 4, "~25.32%"},
        {kExposureYuan, {0.25318, 0, false}, 4, "25.32%"},
        {kUnit, {0.00004, 0, false}, 1, "<0.0001"},
        {kUnit, {-0.00004, 0, false}, 1, ">-0.0001"},
        {kUnit, {0.0, 0, false}, 1, "0.0000"},
        {kUnit, {-0.0, 0, false}, 1, "0.0000"},
        {kExposureYuan, {-0.4, 0, false}, 0, ">-1"},  // below a yuan in size
        {kUnit, {kNaN, 0, false}, 0, "—"},
        {kUnit, {1.0, 4, false}, 0, "—"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(multileg::formatGreekCell(c.display, c.cell, c.index), c.text) << "case " << i;
    }
    // Seventeen significant digits are enough to recover the exact double, which is why 0.1 shows
    // its binary error here.
    EXPECT_EQ(multileg::formatUnrounded(0.1), "0.10000000000000001");
    EXPECT_EQ(multileg::formatUnrounded(-0.0), "0");
    EXPECT_EQ(multileg::formatUnrounded(kNaN), "—");
    // Halves round away from zero. Plain printf rounding takes an exact tie to the even digit and
    // would give 2 and -2.
    EXPECT_EQ(multileg::formatRounded(2.5, 0), "3");
    EXPECT_EQ(multileg::formatRounded(-2.5, 0), "-3");
}

TEST(GreekValuationTexts, HeadingsNameTheBasisAndUnit) {
    struct Case {
        GreekDisplay display;
        int index;
        const char* name;
        const char* unit;
    };
    // The same index changes its meaning with the display: index 2 is Theta per unit, time value
    // as exposure and daily Theta as P&L. A test of index 2 therefore has to state its display.
    const Case cases[] = {
        {kUnit, 2, "Theta", "字母值"},
        {kExposureWan, 0, "Delta敞口", "万元"},
        {kExposureWan, 1, "Gamma敞口变动", "+1%·万元"},
        {kExposureYuan, 2, "时间价值", "元"},
        {kPnlYuan, 0, "Delta损益", "+1%·元"},
        {kPnlYuan, 2, "日Theta", "元/交易日"},
        {kPnlYuan, 3, "Vega", "+1点·元"},
        {kPnlYuan, 4, "IV", "%"},
    };
    for (const Case& c : cases) {
        const multileg::GreekHeading heading = multileg::greekHeading(c.display, c.index);
        EXPECT_EQ(heading.name, c.name);
        EXPECT_EQ(heading.unit, c.unit) << c.name;
    }
    EXPECT_EQ(multileg::greekToolTipHead(kExposureYuan, 3), "Vega（+1点·元）\n单位Vega×0.01×M×Q；隐波+1个百分点（20%→21%）。");
}

// Builds a call with M = 10 and Q = 2, so cash amounts are unit values times 20. Either price may
// be NaN to stand for a missing quote. The net position is left unset, which the position basis
// reads as unknown.
LegValuationInput call(double optionPrice, double underlyingPrice) {
    LegValuationInput in;
    in.code = "m2701-C-100";
    in.underlyingCode = "m2701";
    in.kind = multileg::kLegCall;
    in.hasContractInfo = true;
    in.multiplier = 10;
    in.strike = 100;
    in.underlyingPrice = underlyingPrice;
    in.optionPrice = optionPrice;
    in.timeToExpiry = 0.25;
    in.carryEqualsRate = true;
    in.units = 2;
    return in;
}

// The tool-tip of each missing value ends with the reason, by its status.
TEST(GreekValuationTexts, ToolTipsExplainMissingValuesAndTheirSources) {
    LegValuationInput noSpot = call(12, kNaN);
    LegValuationInput noPrice = call(kNaN, 110);
    LegValuationInput flat = call(12, kNaN);
    flat.units = 0;
    GreekValuationCache cache;
    // The order of the legs fixes the row numbers used below: 0 is complete, 1 lacks the
    // underlying price, 2 lacks the option price, and 3 has zero units as well as no underlying
    // price.
    cache.update({call(12, 110), noSpot, noPrice, flat}, false, {});
    options::OptionPayoffModel model;
    // The instant is 20:00 UTC, so clocks at UTC+8 already show the next day. That is why this
    // context, with exchange kind 0, expects a date one day later than the UTC context further
    // down.
    const multileg::GreekToolTipContext context{false, 1797451200, true, 0};

    struct Case {
        int row;
        int index;
        const char* part;
    };
    // Row 3 counts as an exact zero rather than a gap, because a quantity of zero makes the
    // missing price irrelevant. The combination's tool-tip therefore lists only legs 2 and 3,
    // numbered from one, which are rows 1 and 2 here.
    const Case cases[] = {
        {1, 0, "\n缺少有效标的价\n单组"},
        {2, 0, "\n单位字母值不可用（检查报价、IV及期限）"},
        {2, 4, "\n有效IV不可用"},
        {3, 0, "\n未舍入值：0 元\n万元值：0"},
        {3, 0, "\n已确认Q=0：本腿现金风险为0，即使行情缺失。"},
        {0, 2, "\nS=110  M=10  Q=2\nP=12  K=100\nQ=配置方向×(腿数+模拟增量)"},
        {-1, 0, "\n合计不完整，缺失腿：2 3 "},
        {-1, 4, "IV（%）"},
        {-1, 0, "\n估值日期：2026-12-17（模拟）"},
    };
    for (const Case& c : cases) {
        const std::string tip = multileg::greekCellToolTip(kExposureYuan, cache, model, context, c.row, c.index);
        EXPECT_TRUE(contains(tip, c.part)) << c.row << "/" << c.index << ":\n" << tip;
    }
    // Row 0 holds two units, so the sentence explaining a confirmed zero quantity must not appear.
    EXPECT_FALSE(contains(multileg::greekCellToolTip(kExposureYuan, cache, model, context, 0, 0), "Q=0"));
    // Exchange kind 7 dates its valuation in UTC.
    const multileg::GreekToolTipContext utc{true, 1797451200, false, 7};
    const std::string utcTip = multileg::greekCellToolTip(kExposureYuan, cache, model, utc, 0, 0);
    EXPECT_TRUE(contains(utcTip, "\n估值日期：2026-12-16")) << utcTip;
    EXPECT_TRUE(contains(utcTip, "\nQ=实际净持仓+模拟增量"));
    // The unit display tells nothing of the cash basis.
    EXPECT_FALSE(contains(multileg::greekCellToolTip(kUnit, cache, model, context, 1, 0), "单组"));
}

TEST(GreekValuationTexts, RowsComeFromTheCashBlockOrTheModel) {
    GreekValuationCache cache;
    cache.update({call(12, 110)}, false, {});
    options::OptionPayoffModel model;
    auto leg = std::make_unique<options::PayoffLeg>();
    leg->optionType = 1;
    leg->delta = 0.6;
    leg->gamma = -0.0;
    leg->theta = kNaN;
    leg->impliedVolatility = 0.3;
    model.legs.push_back(std::move(leg));
    model.totalDelta = 1.2;

    // The unit display reads the model's leg, not the cache. Its negative zero Gamma prints
    // without a sign, and its NaN Theta becomes an out-of-range status rather than a number.
    const multileg::GreekRowCells unitLeg = multileg::greekRowCells(kUnit, cache, model, 0);
    EXPECT_DOUBLE_EQ(unitLeg.cells[0].value, 0.6);
    EXPECT_EQ(multileg::formatGreekCell(kUnit, unitLeg.cells[1], 1), "0.0000");
    EXPECT_EQ(unitLeg.cells[2].status, multileg::kGreekOutOfRange);
    EXPECT_EQ(multileg::formatGreekCell(kUnit, unitLeg.cells[4], 4), "30.00%");
    const multileg::GreekRowCells unitTotal = multileg::greekRowCells(kUnit, cache, model, -1);
    EXPECT_DOUBLE_EQ(unitTotal.cells[0].value, 1.2);
    // Volatilities of different legs do not add up, so the combination's IV cell stays a dash
    // although its Delta is shown.
    EXPECT_EQ(multileg::formatGreekCell(kUnit, unitTotal.cells[4], 4), "—");
    EXPECT_EQ(multileg::greekRowCells(kUnit, cache, model, 3).cells[0].status, multileg::kGreekUnavailable);

    // P&L and exposure blocks differ; a leg beyond the block is untouched.
    EXPECT_EQ(multileg::greekRowCells(kPnlYuan, cache, model, 0).cells[0].value, cache.pnl.rows[0].cells[0].value);
    // The intrinsic value is 110 - 100 = 10, which leaves a time value of 12 - 10 = 2 per unit;
    // times M = 10 and Q = 2 that is 40 yuan.
    EXPECT_EQ(multileg::greekRowCells(kExposureYuan, cache, model, 0).cells[2].value, 40.0);
    EXPECT_EQ(multileg::greekRowCells(kExposureYuan, cache, model, 2).cells[0].status, multileg::kGreekUnavailable);
    EXPECT_EQ(multileg::formatGreekCell(kExposureYuan, multileg::greekRowCells(kExposureYuan, cache, model, -1).cells[4], 4),
              "—");
}

// A leg whose volatility solve was refused (the solver's failure value or below) shows no volatility and
// no Greek valued at it, in its row or in the totals; a leg valued at the common volatility keeps its
// Greeks and loses only its own IV.
TEST(GreekValuationTexts, ARefusedVolatilityIsNeverShownOrValuedAt) {
    // The cache is left empty because the unit display takes these rows from the model alone.
    const GreekValuationCache cache;
    auto optionLeg = [](double iv, double delta, bool common) {
        auto leg = std::make_unique<options::PayoffLeg>();
        leg->optionType = -1;
        leg->quantity = 2;
        leg->impliedVolatility = iv;
        leg->useCommonIV = common;
        leg->delta = delta;
        leg->gamma = 0.01;
        leg->theta = -3.0;
        leg->vega = 0.2;
        return leg;
    };
    const struct {
        double iv;
        bool common;
        bool greeks;  // the leg's and the combination's Greeks are shown
    } cases[] = {
        {0.0002, false, false}, {0.0001, false, false}, {0.0, false, false},
        {0.0002, true, true},   {0.00021, false, true},
    };
    for (const auto& c : cases) {
        options::OptionPayoffModel model;
        model.legs.push_back(optionLeg(c.iv, -1.9, c.common));
        model.legs.push_back(optionLeg(0.25, 0.5, false));
        // The totals are finite and already include the first leg (-1.9 + 0.5 = -1.4). A dash in
        // the total row can therefore come only from the check on that leg's volatility, not from
        // a NaN in the model.
        model.totalDelta = -1.4;
        model.totalGamma = 0.02;
        model.totalTheta = -6.0;
        model.totalVega = 0.4;
        const multileg::GreekRowCells leg = multileg::greekRowCells(kUnit, cache, model, 0);
        const multileg::GreekRowCells total = multileg::greekRowCells(kUnit, cache, model, -1);
        const multileg::GreekRowCells other = multileg::greekRowCells(kUnit, cache, model, 1);
        const bool ivShown = c.iv > 0.0002;
        EXPECT_EQ(multileg::formatGreekCell(kUnit, leg.cells[4], 4), ivShown ? "0.02%" : "—") << c.iv;
        for (int g = 0; g < 4; ++g) {
            EXPECT_EQ(leg.cells[g].valid(), c.greeks) << c.iv << "/" << c.common << " Greek " << g;
            EXPECT_EQ(total.cells[g].valid(), c.greeks) << c.iv << "/" << c.common << " total " << g;
            EXPECT_TRUE(other.cells[g].valid());
        }
        EXPECT_EQ(multileg::formatGreekCell(kUnit, other.cells[4], 4), "25.00%");
        if (!c.greeks) {
            EXPECT_EQ(multileg::formatGreekCell(kUnit, leg.cells[0], 0), "—");
            EXPECT_EQ(multileg::formatGreekCell(kUnit, total.cells[0], 0), "—");
            const multileg::GreekToolTipContext context{};
            // The Delta tool-tip must name the volatility as the cause, since the leg's own Delta
            // is a finite number.
            EXPECT_TRUE(contains(multileg::greekCellToolTip(kUnit, cache, model, context, 0, 0), "\n有效IV不可用"));
        }
    }
}

TEST(GreekValuationTexts, BasisLineTellsWhatTheValuesRestOn) {
    LegValuationInput held = call(12, 110);
    held.netPosition = 0;
    LegValuationInput unknown = call(12, 110);
    unknown.simConfigIncrement = 1;
    struct Case {
        std::vector<LegValuationInput> legs;
        bool positionBasis;
        const char* label;
    };
    // The simulation mark follows the increment on the configured quantity. On the position basis
    // one leg of unknown position is enough to call the whole position unknown, even beside a leg
    // known to be flat.
    const Case cases[] = {
        {{call(12, 110)}, false, "单组"},
        {{unknown}, false, "单组 · 模拟"},
        {{held}, true, "持仓 · 空仓单组预览（仅曲线）"},
        {{held, unknown}, true, "持仓 · 持仓未知"},
    };
    for (const Case& c : cases) {
        GreekValuationCache cache;
        cache.update(c.legs, c.positionBasis, {});
        EXPECT_EQ(multileg::valuationBasisLabel(cache), c.label);
    }
}

}  // namespace
