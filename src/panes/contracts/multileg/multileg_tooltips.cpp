// What the multi-leg property pane's tool-tip says for the point under the pointer: the Greek panel's
// selectors, basis line and cells, the header block's fields and buttons, and the leg table's cells.
// The first match wins; elsewhere there is no tool-tip.

#include <string>

#include "panes/contracts/multileg/greek_panel_texts.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "platform/os/code_page.h"
#include "shared/strategy_model/future_strategy.h"

namespace panes::contracts::multileg_pane {

namespace {

// All four edges are excluded: with left 10 and right 20, x matches from 11 to 19. A rectangle
// without area therefore never matches, so a field whose rectangle is empty gives no tool-tip.
bool inside(const platform::ui::RECT& r, platform::ui::POINT p) {
  return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom;
}

// Put before the texts of the two selectors that have no effect until the cash display is switched
// on.
const char* const kCashPrefix = "切换为现金化后生效。\n";

// Indexed by the column number that legColumnRect takes, so a new column needs an entry at the
// same place here and in kTotalTexts. Null means that toolTipUtf8 builds the text itself, as for
// columns 1 and 10, or that the column has none.
const char* const kLegTexts[multileg::kLegTableColumns] = {
    nullptr,
    nullptr,  // the contract: with its code
    "腿合约的最新价",
    "腿合约的持仓成本价",
    "腿合约在策略中的方向定义\n当买入策略组合时，如果腿合约方向是多，则会买入腿合约，如果腿合约方向是空，则会卖出腿合约\n当卖出策略组合时，如果腿合约方向是多，则会卖出腿合约，如果腿合约方向是空，则会买入腿合约\n左键单击修改方向",
    "腿合约在策略中的数量定义\n当买入策略组合m手时，如果腿合约的数量是n，如果腿合约方向是多，则会买入m*n手腿合约，如果腿合约方向是空，则会卖出m*n手腿合约\n当买入策略组合m手时，如果腿合约的数量是n，如果腿合约方向是空，则会卖出m*n手腿合约，如果腿合约方向是空，则会买入m*n手腿合约\n左键单击选择数量，右键单击恢复成修改前的数量",
    "腿合约的实际持仓数量\n不可修改",
    "腿合约的持仓盈亏",
    "腿合约的浮动盈亏",
    nullptr,
    nullptr,  // the contract-change cell: by position
    nullptr,
    "单击可打开腿合约的行情界面，可以单独交易腿合约",
    "腿合约的Delta",
    "腿合约的Gamma",
    "腿合约的Theta",
    "腿合约的Vega",
    "腿合约的隐含波动率",
    nullptr,
};

// A null entry lets the search go on, and the pointer then ends up without a tool-tip in that cell
// of the total row.
const char* const kTotalTexts[multileg::kLegTableColumns] = {
    nullptr,
    nullptr,
    "组合的最新价 = SUM(腿数量 * 腿方向 * 腿的最新价)\n腿方向为多是1，为空是-1",
    "组合的持仓成本 = SUM(腿数量 * 腿方向 * 腿的持仓成本价)\n腿方向为多是1，为空是-1",
    nullptr,
    nullptr,
    "组合的持仓数量 = MAX(根据腿持仓计算的持仓数量)\n根据腿持仓计算的持仓数量 = CEIL(ABS(腿持仓) / 腿数量)\n 组合持仓数量的正负，取决于根据腿持仓计算的持仓数量的方向",
    "组合的持仓盈亏 = SUM(腿合约的持仓盈亏)",
    "组合的浮动盈亏 = 组合已平仓盈亏 + SUM(腿合约的浮动盈亏)",
    nullptr,
    nullptr,
    nullptr,
    "显示组合模拟面板，修改剩余日期、标的物价格、波动率模拟组合策略曲线",
    "组合的Delta = SUM(腿合约的Delta)",
    "组合的Gamma = SUM(腿合约的Gamma)",
    "组合的Theta = SUM(腿合约的Theta)",
    "组合的Vega = SUM(腿合约的Vega)",
    nullptr,
    nullptr,
};

}  // namespace

// The areas are tested in a fixed order and each match returns at once, so where rectangles
// overlap the earlier test decides. An empty string means no tool-tip.
std::string CDockingMultiLegPropertyWnd::toolTipUtf8(platform::ui::POINT p) const {
  // The Greek texts need the expanded panel and a bound contract, which is dereferenced below for
  // its exchange type.
  if (greeksExpanded && contract_) {
    if (inside(greekSelectorRects[0], p))
      return "字母值：沿用曲线的Delta、Gamma、Theta、Vega和IV。\n现金化：按每腿标的价、乘数和带符号数量换算金额。\n数量复用腿数/持仓；IV始终显示百分比。\n现金风险不随鼠标划过曲线改变。";
    const std::string prefix = greekDisplay.cash() ? "" : kCashPrefix;
    if (inside(greekSelectorRects[1], p))
      return prefix +
             "敞口金额：Delta为等效标的名义敞口；\nGamma为标的+1%引起的纯Gamma敞口变动；\n时间列显示剩余时间价值金额。\n变动损益：Delta/Gamma为标的+1%的一阶/二阶贡献；\n时间列改为日现金Theta，年Theta除以252。\n两种方式的Vega均为隐波+1个百分点损益（20%→21%）。\n跨期情景表示每腿自身标的同时相对上涨1%。";
    if (inside(greekSelectorRects[2], p))
      return prefix +
             "1万元=10,000元；1,000元显示为0.1000万元。\n万元保留4位小数，元取整数；只改变显示尺度。\nIV保留2位百分比，不改变数量、计算方式或风险。\n时间价值单位为元/万元；日Theta另带/交易日。\n小于显示精度的非零量用<或>标记，悬停查看原值。";
    if (inside(greekSummaryRect, p))
      return multileg::valuationBasisLabel(greekCache_) + "\n现金Q=0时金额为0；单组预览仅供曲线展示。";
    multileg::GreekToolTipContext context;
    context.usePosition = usePosition;
    context.valuationTime = valuationTime;
    context.simulatedDate = simulatedDate != 0;
    context.exchangeKind = static_cast<int>(contract_->exchange_type);
    for (int i = 0; i < multileg::kGreekCells; ++i) {
      const int column = multileg::kFirstGreekColumn + i;
      // Each Greek column is tested against the header row, then the leg rows, then the total row.
      // The header text depends only on the display choice, while the cell texts also use the
      // cache, the payoff model and the context.
      if (inside(multileg::legColumnRect(widths, headerRowRect, column), p))
        return multileg::greekToolTipHead(greekDisplay, i);
      for (int k = 0; k < kLegSlots; ++k)
        if (inside(multileg::legColumnRect(widths, legRowRects[k], column), p))
          return multileg::greekCellToolTip(greekDisplay, greekCache_, payoffModel_, context, k, i);
      // Leg index -1 asks for the total of the column instead of one leg.
      if (inside(multileg::legColumnRect(widths, totalRowRect, column), p))
        return multileg::greekCellToolTip(greekDisplay, greekCache_, payoffModel_, context, -1, i);
    }
  }

  const bool withStrategy = static_cast<bool>(strategy_);
  // The entries hold references to the pane's rectangles, so the table is built anew on each call
  // and sees the positions set by the latest layout. The first two texts depend on whether a
  // strategy is bound, since only then can the name and remark be edited.
  const struct {
    const RECT& rect;
    const char* text;
  } fields[] = {
      {nameRect, withStrategy ? "策略名称，单击可以修改" : "多腿合约名称"},
      {remarkRect, withStrategy ? "策略备注，单击可以修改" : "多腿合约备注"},
      {comboChartButtonRect, "单击可以打开组合的K线行情"},
      {underlyingRect, "期权所属标的物合约"},
      {underlyingPriceRect, "期权所属标的物合约当前价格"},
      {expiryRect, "合约到期日和剩余天数"},
      {ivRect, "期权所属标的物合约的实际波动率"},
      {underlyingChartButtonRect, "单击可以打开期权所属标的物合约的K线行情"},
      {groupCountRect,
       "多腿组合的类别，系统自动识别。 \n如果是股票期权，则会按照该类别自动在开平仓后进行自动保证金组合操作。\n后面的\"N组\"为已申报的保证金组合记录数，单击查看逐条明细"},
      {legCountHeaderRect, "使用腿数目计算单手策略组合的盈亏图"},
      {positionHeaderRect, "使用合约实际持仓数目计算整体策略组合的盈亏图"},
      {greeksToggleRect, "显示期权字母值"},
      {simulationResetRect, "重置模拟参数为初始值"},
      {addLegRect, "单击新增一条腿，最多4腿"},
  };
  for (const auto& f : fields)
    if (inside(f.rect, p)) return f.text;

  const int legs = contract_ ? static_cast<int>(contract_->legList.size()) : 0;
  // The rows go one past the last leg but never beyond kLegSlots: two legs give rows 0, 1 and 2.
  // Without a contract only row 0 is tested.
  for (int k = 0; k < kLegSlots && k <= legs; ++k) {
    const RECT& row = legRowRects[k];
    for (int c = 0; c < multileg::kLegTableColumns; ++c) {
      if (!inside(multileg::legColumnRect(widths, row, c), p)) continue;
      if (c == 1) {
        // The test k < legs must come first, because the extra row has no entry in legList and
        // contract_ may be null there. That row, a null leg and an empty code all get the plain
        // text.
        const bool hasCode = k < legs && contract_->legList[k] && contract_->legList[k]->contract[0] != '\0';
        return hasCode ? std::string("腿合约: ") + contract_->legList[k]->contract : std::string("腿合约");
      }
      // A leg with a holding can be neither replaced nor removed, so the text gives that reason
      // instead of the offer to click.
      if (c == 10)
        return legHoldsPosition[k] ? "本腿有持仓，不能更换合约或删除本腿\n请先平掉本腿持仓" : "单击可以更换本腿合约，或删除本腿";
      // A column without a text does not end the search; the loops continue and the total row is
      // still tested.
      if (kLegTexts[c] != nullptr) return kLegTexts[c];
    }
  }
  for (int c = 0; c < multileg::kLegTableColumns; ++c)
    if (kTotalTexts[c] != nullptr && inside(multileg::legColumnRect(widths, totalRowRect, c), p)) return kTotalTexts[c];
  return {};
}

// Turns the UTF-8 text into UTF-16 for display; an empty result stays empty and skips the
// conversion.
std::u16string CDockingMultiLegPropertyWnd::multiLegToolTipText(platform::ui::POINT p) const {
  const std::string utf8 = toolTipUtf8(p);
  return utf8.empty() ? std::u16string() : platform::os::utf8ToUtf16(utf8);
}

}  // namespace panes::contracts::multileg_pane
