#pragma once
// The formula language's vocabulary as the formula editor colours and completes it: the built-in
// functions, drawing functions, drawing styles, price and volume words and colour names, each list in
// the order its words are offered. Constant tables, read without locks.

#include <cstddef>

inline constexpr std::size_t kEditorFunctionCount = 149;
inline constexpr std::size_t kEditorDrawFunctionCount = 6;
inline constexpr std::size_t kEditorDrawStyleCount = 25;
inline constexpr std::size_t kEditorPriceWordCount = 11;
inline constexpr std::size_t kEditorColourNameCount = 37;
// Functions, drawing functions and price words are completed; styles and colours only coloured.
inline constexpr std::size_t kEditorCompletionWordCount =
    kEditorFunctionCount + kEditorDrawFunctionCount + kEditorPriceWordCount;

extern const char* const kEditorFunctions[kEditorFunctionCount];
extern const char* const kEditorDrawFunctions[kEditorDrawFunctionCount];
extern const char* const kEditorDrawStyles[kEditorDrawStyleCount];
extern const char* const kEditorPriceWords[kEditorPriceWordCount];
// Colour constants are "COLOR" joined with these (COLORRED).
extern const char* const kEditorColourNames[kEditorColourNameCount];
