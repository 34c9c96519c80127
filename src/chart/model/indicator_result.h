#pragma once
// One computed indicator of a chart at one period: its own formula instance (compiled once and run
// incrementally while its texts, period and parameter values stay), and the chart's copies of the
// formula's output lines, put onto the chart's bars. The chart model owns its results.
//
// Besides, what a new bar needs so that its cost follows what changed: the name's key for the list's
// lookups and, per symbol of the formula, the chart's line it feeds (resolved once per compiled
// program and whenever the formula declares further symbols; dropped with the formula).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/zr_formula.h"
#include "formula/formula_output.h"

struct ZRFormulaSymbol;

namespace chart::model {

struct IndicatorResult {
  std::string name;                                      // the indicator (system code page)
  std::unique_ptr<ZRFormula> formula;                    // owned
  int32_t period = 0;                                    // 0: the chart's own period
  std::vector<std::unique_ptr<ZRFormulaOutput>> outputs;  // the chart's copies; their series are owned

  // The output line of that name, or null.
  ZRFormulaOutput* outputNamed(const std::string& lineName) const;

  // One symbol of the formula and the line of `outputs` it feeds (null until it first feeds one);
  // the style words last copied into that line and the statement they came from.
  struct OutputSlot {
    const ZRFormulaSymbol* symbol = nullptr;
    ZRFormulaOutput* line = nullptr;
    const void* stylesCopied = nullptr;
    const void* stylesStatement = nullptr;
  };
  std::uint64_t nameKey = 0;           // a key of `name` for the lists' lookups; 0 until first needed
  std::uint64_t sourceRevision = 0;    // the revision and kind of the list's formula `formula` was
  int32_t sourceKind = 0;              // built from
  std::vector<OutputSlot> slots;       // in the order of the formula's symbols
  const void* slotsProgram = nullptr;  // the compiled program the slots belong to; null: none
  std::size_t slotsSymbols = 0;        // how many symbols the formula had when they were resolved
};

using IndicatorResults = std::vector<std::unique_ptr<IndicatorResult>>;

}  // namespace chart::model
