/*
 * Turns valued Greeks into the panel's texts. greekRowCells picks a row's cells, from the cache's
 * exposure or P&L block in the cash display and from the payoff model otherwise; formatGreekCell
 * prints a cell, and greekCellToolTip fetches its cell through greekRowCells too, so both see the
 * same missing values. Headings and explanations branch on the same display mode and cell index.
 * Nothing here keeps state or revalues, so the cache must be updated before the cash texts are
 * asked for, with its legs in the model's order.
 */
#include "panes/contracts/multileg/greek_panel_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/china_time.h"
#include "options/payoff/payoff_model.h"
#include "options/pricing/black_scholes.h"

namespace multileg {

namespace {

constexpr const char* kDash = "—";
constexpr int kUtcExchangeKind = 7;

std::string fixed(double x, int decimals) {
    if (x == 0.0) {
        x = 0.0;  // no "-0"
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, x);
    std::string out = text;
    // A negative value that prints as zero is still shown without its sign.
    if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) {
        // At two decimals -0.004 prints as -0.00, which has no digit but zero, and becomes 0.00;
        // -0.05 keeps its sign.
        out.erase(0, 1);
    }
    return out;
}

// A model number in the form of a cell: not finite is out of range, -0 is 0; never estimated.
GreekCell modelCell(double x) {
    if (!std::isfinite(x)) {
        return GreekCell{kNaN, kGreekOutOfRange, false};
    }
    return GreekCell{x == 0.0 ? 0.0 : x, kGreekValid, false};
}

const CashGreekBlock& activeBlock(const GreekDisplay& display, const GreekValuationCache& cache) {
    // Any cash mode other than 1 reads as exposure, the same split that the headings and
    // explanations make.
    return display.greekCashMode == 1 ? cache.pnl : cache.exposure;
}

std::string cashUnit(const GreekDisplay& display) { return display.greekCashUnit == 1 ? "元" : "万元"; }

bool isOption(const options::PayoffLeg& leg) { return leg.optionType == 1 || leg.optionType == -1; }

// A volatility solve that failed: the solver's failure value or anything at or below it.
bool refusedVolatility(const options::PayoffLeg& leg) {
    // The finite test is needed for infinity, which would pass the comparison with the failure
    // value.
    return !(std::isfinite(leg.impliedVolatility) && leg.impliedVolatility > options::kImpliedVolFailed);
}

// An option leg with a position whose Greeks were valued at its own refused volatility.
bool valuedAtRefusedVolatility(const options::PayoffLeg& leg) {
    // A leg with zero quantity or on the common volatility does not count here, so it cannot blank
    // its row or the totals.
    return isOption(leg) && leg.quantity != 0 && !leg.useCommonIV && refusedVolatility(leg);
}

}  // namespace

const char* greekStatusText(std::int32_t status) {
    switch (status) {
        case kGreekQuantityUnknown: return "持仓/数量未知，不能当作零仓";
        case kGreekKindUnknown: return "合约类型未知";
        case kGreekNoUnderlyingPrice: return "缺少有效标的价";
        case kGreekNoMultiplier: return "缺少有效合约乘数";
        case kGreekNoUnitGreek: return "单位字母值不可用（检查报价、IV及期限）";
        case kGreekNoOptionPrice: return "选定取价口径的期权价格不可用";
        case kGreekNoStrike: return "缺少有效行权价";
        case kGreekNoVolatility: return "有效IV不可用";
        case kGreekOutOfRange: return "金额超出数值范围";
        default: return "数据不可用";
    }
}

std::string formatUnrounded(double x) {
    if (!std::isfinite(x)) {
        return kDash;
    }
    char text[64];
    // Seventeen digits tell any two doubles apart, at the price of showing 0.1 as
    // 0.10000000000000001.
    std::snprintf(text, sizeof(text), "%.17g", x == 0.0 ? 0.0 : x);
    return text;
}

std::string formatRounded(double x, int decimals) {
    if (!std::isfinite(x)) {
        return kDash;
    }
    const double step = std::pow(10.0, -decimals);
    // Counts x in units of the last decimal. With 4 decimals 0.00016 is 1.6 steps, rounds to 2 and
    // prints 0.0002; 0.00003 is 0.3 steps, rounds to 0 and prints <0.0001.
    const double steps = x / step;
    // Dividing a huge x by a small step can overflow; x is then used as it is, since rounding
    // could not change it visibly.
    const double r = std::isfinite(steps) ? std::round(steps) * step : x;
    if (x == 0.0 || r != 0.0 || std::isnan(r)) {
        return fixed(r, decimals);
    }
    return (x > 0.0 ? "<" : ">-") + fixed(step, decimals);
}

std::string formatGreekCell(const GreekDisplay& display, const GreekCell& cell, int index) {
    if (!cell.valid()) {
        return kDash;
    }
    const std::string prefix = cell.estimated ? "~" : "";
    if (index == kGreekIv) {
        // The cell holds a fraction, so 0.2345 shows as 23.45%, whatever the cash settings are.
        const double percent = cell.value * 100.0;
        return std::isfinite(percent) ? prefix + formatRounded(percent, 2) + "%" : kDash;
    }
    const bool yuan = display.greekCashUnit == 1;
    // Cash cells are held in yuan. An amount of 123456 shows as 12.3456 in ten thousands or 123456
    // in yuan, where 0.3 shows as <1. Unit Greeks ignore the cash unit, which may still be set to
    // yuan.
    const double shown = display.cash() && !yuan ? cell.value / 10000.0 : cell.value;
    if (!std::isfinite(shown)) {
        return kDash;
    }
    return prefix + formatRounded(shown, display.cash() && yuan ? 0 : 4);
}

GreekRowCells greekRowCells(const GreekDisplay& display, const GreekValuationCache& cache,
                            const options::OptionPayoffModel& model, int row) {
    GreekRowCells out;
    if (display.cash()) {
        const CashGreekBlock& block = activeBlock(display, cache);
        if (row < 0) {
            // Copies the totals with their statuses, so a total voided by one leg arrives here
            // already missing. A row past the last leg matches neither branch and keeps the
            // default cells.
            for (int g = 0; g < kGreekCells; ++g) out.cells[g] = block.totals[g];
            out.simulated = block.anySimulated;
        } else if (static_cast<std::size_t>(row) < block.rows.size()) {
            for (int g = 0; g < kGreekCells; ++g) out.cells[g] = block.rows[row].cells[g];
            out.simulated = block.rows[row].simulated;
        }
        return out;
    }
    const GreekCell noVolatility{kNaN, kGreekNoVolatility, false};
    if (row < 0) {
        // Null legs are skipped here, as the row path below also allows for them.
        const bool anyRefused = std::any_of(model.legs.begin(), model.legs.end(), [](const auto& leg) {
            return leg != nullptr && valuedAtRefusedVolatility(*leg);
        });
        if (anyRefused) {
            // One leg valued at a refused volatility spoils the sums, so all four totals go
            // missing instead of showing the model's numbers. The volatility cell is left at its
            // default because volatilities are not summed.
            for (int g = 0; g < kGreekIv; ++g) out.cells[g] = noVolatility;
            return out;
        }
        out.cells[0] = modelCell(model.totalDelta);
        out.cells[1] = modelCell(model.totalGamma);
        out.cells[2] = modelCell(model.totalTheta);
        out.cells[3] = modelCell(model.totalVega);
        return out;
    }
    if (static_cast<std::size_t>(row) >= model.legs.size() || !model.legs[row]) {
        return out;
    }
    const options::PayoffLeg& leg = *model.legs[row];
    if (valuedAtRefusedVolatility(leg)) {
        // The model may still hold numbers for this leg, but they rest on a volatility that was
        // never found, so the whole row is blanked.
        for (GreekCell& cell : out.cells) cell = noVolatility;
        return out;
    }
    out.cells[0] = modelCell(leg.delta);
    out.cells[1] = modelCell(leg.gamma);
    out.cells[2] = modelCell(leg.theta);
    out.cells[3] = modelCell(leg.vega);
    if (isOption(leg)) {
        // A refused volatility can still reach this line when the leg has no position or uses the
        // common volatility. Its Greeks then stay and only the volatility cell is missing.
        out.cells[kGreekIv] = refusedVolatility(leg) ? noVolatility : modelCell(leg.impliedVolatility);
    }
    return out;
}

GreekHeading greekHeading(const GreekDisplay& display, int index) {
    if (index == kGreekIv) {
        return {"IV", "%"};
    }
    if (!display.cash()) {
        static const char* const names[] = {"Delta", "Gamma", "Theta", "Vega"};
        return {index >= 0 && index < 4 ? names[index] : "", "字母值"};
    }
    const std::string u = cashUnit(display);
    const bool pnl = display.greekCashMode == 1;
    switch (index) {
        case 0: return pnl ? GreekHeading{"Delta损益", "+1%·" + u} : GreekHeading{"Delta敞口", u};
        case 1: return pnl ? GreekHeading{"Gamma损益", "+1%·" + u} : GreekHeading{"Gamma敞口变动", "+1%·" + u};
        case 2: return pnl ? GreekHeading{"日Theta", u + "/交易日"} : GreekHeading{"时间价值", u};
        case 3: return {"Vega", "+1点·" + u};
        default: return {};
    }
}

std::string greekExplanation(const GreekDisplay& display, int index) {
    if (index == kGreekIv) {
        return "IV为波动率小数×100%，不随方向/数量加权。\n期货腿和汇总IV均为—，不做加总。";
    }
    if (!display.cash()) {
        return "沿用组合曲线的字母值与腿数/持仓口径（可能含鼠标情景）。\n显示保留4位小数；以下为格式化前原值。";
    }
    // Cash Vega has one formula on both bases, so it is answered before the split by cash mode.
    // The unit display has to return earlier, or its Vega would get this cash text.
    if (index == 3) {
        return "单位Vega×0.01×M×Q；隐波+1个百分点（20%→21%）。";
    }
    const bool pnl = display.greekCashMode == 1;
    switch (index) {
        case 0:
            return pnl ? "单位Delta×(S×1%)×M×Q：标的+1%一阶损益贡献。\n各腿自身标的同时相对上涨1%。"
                       : "单位Delta×S×M×Q：等效标的名义敞口。\n正负表示方向，不表示盈利/亏损。";
        case 1:
            return pnl ? "0.5×单位Gamma×(S×1%)²×M×Q：二阶损益贡献。\n与Delta贡献相加才是该价格情景的局部估算。"
                       : "单位Gamma×S²×0.01×M×Q。\n纯Gamma引起的Delta变动，按当前标的价换算。\n"
                         "各腿自身标的同时相对上涨1%。";
        case 2:
            return pnl ? "单位年Theta÷252×M×Q：流逝一个模型交易日的局部损益。\n"
                         "不等同于跨周末或下一自然日的完整重估价差。"
                       : "(P−普通内在价值)×M×Q：剩余时间价值金额。\n认购内在价值=max(S−K,0)，认沽=max(K−S,0)。\n"
                         "允许负时间价值，不等于日Theta×剩余天数。";
        default: return "";
    }
}

std::string greekToolTipHead(const GreekDisplay& display, int index) {
    const GreekHeading heading = greekHeading(display, index);
    return heading.name + "（" + heading.unit + "）\n" + greekExplanation(display, index);
}

std::string valuationBasisLabel(const GreekValuationCache& cache) {
    std::string out = cache.positionBasis ? "持仓" : "单组";
    // One simulated leg marks the whole combination, and the break keeps the mark from repeating
    // for further legs.
    for (const LegGreeks& leg : cache.legs) {
        if (leg.simulated) {
            out += " · 模拟";
            break;
        }
    }
    // The cache works out positionKnown on either basis, but it only matters when quantities come
    // from positions.
    if (cache.positionBasis && !cache.positionKnown) {
        out += " · 持仓未知";
    }
    if (cache.flatPreview) {
        out += " · 空仓单组预览（仅曲线）";
    }
    return out;
}

std::string greekValueToolTip(const GreekDisplay& display, const GreekCell& cell, int index) {
    std::string out = greekToolTipHead(display, index);
    if (!cell.valid()) {
        return out + "\n" + greekStatusText(cell.status);
    }
    out += "\n未舍入值：" + formatUnrounded(cell.value);
    // Cash amounts are given in both units whichever one is selected. Volatility is left out of
    // this and shows its raw fraction, so 20% reads 0.2.
    if (display.cash() && index >= 0 && index < kGreekIv) {
        out += " 元\n万元值：" + formatUnrounded(cell.value / 10000.0);
    }
    if (cell.estimated) {
        out += "\n~ 估算：反解失败后采用同标的有效腿的加权IV。";
    }
    return out;
}

std::string greekCellToolTip(const GreekDisplay& display, const GreekValuationCache& cache,
                             const options::OptionPayoffModel& model, const GreekToolTipContext& context,
                             int row, int index) {
    const GreekRowCells cells = greekRowCells(display, cache, model, row);
    // An index outside the cells gets a default cell, which keeps the array access in range.
    const GreekCell cell = index >= 0 && index < kGreekCells ? cells.cells[index] : GreekCell{};
    std::string out = greekValueToolTip(display, cell, index);
    // The lines below describe the cache's valuation, which the unit Greeks do not come from.
    if (!display.cash()) {
        return out;
    }
    out += "\n" + valuationBasisLabel(cache);
    const CashGreekBlock& block = activeBlock(display, cache);
    // Rows and legs are separate vectors of the cache, so the row is checked against both before
    // cache.legs is indexed.
    if (row >= 0 && static_cast<std::size_t>(row) < block.rows.size() &&
        static_cast<std::size_t>(row) < cache.legs.size()) {
        const LegGreeks& leg = cache.legs[row];
        out += "\nS=" + formatUnrounded(leg.underlyingPrice) + "  M=" + formatUnrounded(leg.multiplier) +
               "  Q=" + formatUnrounded(leg.quantity);
        out += "\nP=" + formatUnrounded(leg.optionPrice) + "  K=" + formatUnrounded(leg.strike);
        out += context.usePosition ? "\nQ=实际净持仓+模拟增量" : "\nQ=配置方向×(腿数+模拟增量)";
        // Explains the valid zeros that legCashGreeks gives a zero quantity before it looks at any
        // price.
        if (leg.quantity == 0.0) {
            out += "\n已确认Q=0：本腿现金风险为0，即使行情缺失。";
        }
    } else if (row < 0 && index >= 0 && index < kGreekIv && !block.missing[index].empty()) {
        out += "\n合计不完整，缺失腿：";
        // Leg indexes are stored from 0 and shown from 1, so missing legs 0 and 2 read "1 3".
        for (int leg : block.missing[index]) {
            out += std::to_string(leg + 1) + " ";
        }
    }
    if (context.valuationTime > 0) {
        // China time, except for exchange kind 7 whose dates are UTC.
        const std::int64_t shift = context.exchangeKind == kUtcExchangeKind ? -kChinaZoneOffset : 0;
        out += std::string("\n估值日期：") + formatDate(static_cast<std::int32_t>(context.valuationTime + shift));
        if (context.simulatedDate) {
            out += "（模拟）";
        }
    }
    return out;
}

}  // namespace multileg
