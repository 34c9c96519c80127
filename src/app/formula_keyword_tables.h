#pragma once
// The formula language's vocabulary: operator words (position = token kind), drawing functions with
// their argument counts, colour names with their RGB values (red in bits 16-23) and the built-in
// functions. Constant tables, built before the program starts and read without locks.
//
// The built-in functions are one table of (name, id, arity): the id is the position, stored in the
// expression tree and dispatched on by the evaluator. Two names occur twice ("STD" at 121 and 134,
// "INDEXC" at 147 and 190); a lookup by name takes the later entry, so ids 121 and 147 are reachable only
// by id.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr std::size_t kFormulaOperatorWordCount = 16;
inline constexpr std::size_t kFormulaDrawFunctionCount = 7;
inline constexpr std::size_t kFormulaColorCount = 38;
inline constexpr std::size_t kFormulaFunctionCount = 195;

extern const char* const FORMULA_OPERATOR_WORDS[kFormulaOperatorWordCount];

struct FormulaDrawFunction {
  const char* name;
  int32_t arguments;
};
extern const FormulaDrawFunction FORMULA_DRAW_FUNCTIONS[kFormulaDrawFunctionCount];

struct FormulaColor {
  const char* name;
  int32_t rgb;  // 0xRRGGBB
};
extern const FormulaColor FORMULA_COLORS[kFormulaColorCount];

struct FormulaFunction {
  const char* name;
  int32_t id;     // equal to the position
  int32_t arity;  // arguments a call must have; 0 for a series or constant written without them
};
extern const FormulaFunction FORMULA_FUNCTIONS[kFormulaFunctionCount];

// Lookups as the parser builds them: ASCII letters compared without case, at most 32 significant
// characters, the later entry of a repeated name winning.
std::optional<FormulaFunction> findFormulaFunction(std::string_view name);
std::optional<int32_t> findFormulaOperatorWord(std::string_view word);
std::optional<FormulaDrawFunction> findFormulaDrawFunction(std::string_view name);
// The first colour of that exact name (upper case), as the draw-style reader compares them.
std::optional<int32_t> findFormulaColor(std::string_view name);
