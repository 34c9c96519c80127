#pragma once
// The output record: one per executed output, assignment, expression or drawing statement, filed
// under its name in the formula's symbol table, where the chart model, the indicator auto-trade and
// the self-test read it.

#include "formula/formula_node.h"

#include <cstdint>
#include <memory>
#include <string>

struct ZRFormulaOutput {
    std::string text;   // the source name (empty for an unnamed output)
    std::string name;   // the name it is filed under ("ID_%d" for an unnamed output)
    std::string text2;  // further texts of drawing records
    std::string text3;
    // The output's values. A statement output shares its node's result series (borrowed); a
    // drawing record owns its own. Shared, so a record filed earlier stays readable when the node
    // replaces its result.
    std::shared_ptr<tillerbay::ZRXYDataSeries> mainSeries;
    std::shared_ptr<tillerbay::ZRXYDataSeries> arguments[4];
    bool borrowed = true;
    double number1 = 0.0;
    double number2 = 0.0;
    void* chartData[2] = {nullptr, nullptr};  // filled by the chart model in its own copies
    std::unique_ptr<ZRFormulaNode> styles;     // empty here
    int32_t drawCode = 0;
    int32_t styleValues[2] = {2, 1};
};
