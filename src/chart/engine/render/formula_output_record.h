#pragma once
// What the chart reads of a formula's output: the style attributes of an output line and the record a
// drawing function left (its name, series and numbers). The formula library fills it; the chart engine
// never includes the formula library. Series are shared, so a renderer never reads one that was freed.

#include <memory>
#include <string>
#include <vector>

namespace tillerbay {
class ZRXYDataSeries;
}

namespace chart::engine {

struct FormulaAttribute {
  enum Kind { Style = 0, Other = 1 };
  int32_t kind = Style;
  std::string text;      // "COLORSTICK", "COLOR", "LINETHICK", ...
  std::string argument;  // "16711680", "2", ...
};

struct ZRFormulaOutput {
  std::vector<FormulaAttribute> attributes;
  std::string functionName;  // of a drawing function: "DRAWTEXT", "STICKLINE-2", ...
  std::shared_ptr<const tillerbay::ZRXYDataSeries> cond, cond2, price, price2;
  double number1 = 0, number2 = 0;
  std::string text;  // system code page
};

}  // namespace chart::engine
