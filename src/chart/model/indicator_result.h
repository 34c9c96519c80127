#pragma once
// One computed indicator of a chart at one period: its own formula instance (compiled once and run
// incrementally while its texts, period and parameter values stay), and the chart's copies of the
// formula's output lines, put onto the chart's bars. The chart model owns its results.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/zr_formula.h"
#include "formula/formula_output.h"

namespace chart::model {

struct IndicatorResult {
  std::string name;                                      // the indicator (system code page)
  std::unique_ptr<ZRFormula> formula;                    // owned
  int32_t period = 0;                                    // 0: the chart's own period
  std::vector<std::unique_ptr<ZRFormulaOutput>> outputs;  // the chart's copies; their series are owned

  // The output line of that name, or null.
  ZRFormulaOutput* outputNamed(const std::string& lineName) const;
};

using IndicatorResults = std::vector<std::unique_ptr<IndicatorResult>>;

}  // namespace chart::model
