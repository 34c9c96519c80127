#pragma once
// What the Greek panel of the multi-leg property pane says: the cells a row shows in the chosen
// display, their number formats, the column headings with their units, the explanations and the
// tool-tips that tell where a value came from or why it is missing. All texts are UTF-8; the pane
// converts them for drawing.

#include <cstdint>
#include <string>

#include "panes/contracts/multileg/greek_valuation.h"

namespace options {
class OptionPayoffModel;
}

namespace multileg {

// How the panel shows its values (saved with the pane's state).
struct GreekDisplay {
    int greekDisplayMode = 0;  // 0 unit Greeks, 1 cash amounts
    int greekCashMode = 0;     // 0 exposure, 1 P&L
    int greekCashUnit = 0;     // 0 ten thousand yuan, 1 yuan

    bool cash() const { return greekDisplayMode == 1; }
};

struct GreekRowCells {
    GreekCell cells[kGreekCells];
    bool simulated = false;
};

struct GreekHeading {
    std::string name;
    std::string unit;
};

// Why a cell is missing, by status; "数据不可用" for any code without a text of its own.
const char* greekStatusText(std::int32_t status);

// "—" for a value that is not finite; else 17 significant digits, -0 as 0.
std::string formatUnrounded(double x);
// x rounded half away from zero to `decimals`; a value that rounds to 0 shows its bound ("<0.0001",
// ">-0.0001"); "—" for a value that is not finite.
std::string formatRounded(double x, int decimals);
std::string formatGreekCell(const GreekDisplay& display, const GreekCell& cell, int index);

// The cells of a row (-1 the combination, 0.. the legs): cash amounts from the cache's active block, unit
// Greeks from the combination's payoff model.
GreekRowCells greekRowCells(const GreekDisplay& display, const GreekValuationCache& cache,
                            const options::OptionPayoffModel& model, int row);

GreekHeading greekHeading(const GreekDisplay& display, int index);
std::string greekExplanation(const GreekDisplay& display, int index);
std::string greekToolTipHead(const GreekDisplay& display, int index);

// "持仓" or "单组", then what is simulated, unknown or only a preview.
std::string valuationBasisLabel(const GreekValuationCache& cache);

std::string greekValueToolTip(const GreekDisplay& display, const GreekCell& cell, int index);

// What the cell tool-tip tells beyond the value: the valuation time and where Q came from.
struct GreekToolTipContext {
    bool usePosition = false;
    std::int64_t valuationTime = 0;  // epoch seconds; 0 when not yet valued
    bool simulatedDate = false;
    int exchangeKind = 0;            // kind 7 dates in UTC, all others in China time
};

std::string greekCellToolTip(const GreekDisplay& display, const GreekValuationCache& cache,
                             const options::OptionPayoffModel& model, const GreekToolTipContext& context,
                             int row, int index);

}  // namespace multileg
