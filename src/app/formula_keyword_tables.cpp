#include "app/formula_keyword_tables.h"

#include <string>

const char* const FORMULA_OPERATOR_WORDS[kFormulaOperatorWordCount] = {
    "AND", "OR", ":", "+", "-", "*", "/", "%", "<", ">", "=", "(", ")", ",", ".", ";"};

const FormulaDrawFunction FORMULA_DRAW_FUNCTIONS[kFormulaDrawFunctionCount] = {
    {"PLOYLINE", 2}, {"DRAWLINE", 5}, {"STICKLINE", 5}, {"DRAWICON", 3}, {"DRAWTEXT", 3}, {"DRAWNUMBER", 3}, {"DRAWFLAG", 4}};

// "BLUE" is listed twice with the same value; a lookup finds the first.
const FormulaColor FORMULA_COLORS[kFormulaColorCount] = {
    {"PURPLE", 0x7E1E9C},
    {"GREEN", 0x15B01A},
    {"BLUE", 0x0000FF},
    {"PINK", 0xFF81C0},
    {"BROWN", 0x653700},
    {"RED", 0xFF0000},
    {"LIGBLUE", 0x95D0FC},
    {"TEAL", 0x029386},
    {"ORANGE", 0xF97306},
    {"LIGGREEN", 0x96F97B},
    {"MAGENTA", 0xC20078},
    {"YELLOW", 0xFFFF14},
    {"SKYBLUE", 0x75BBFD},
    {"GRAY", 0x929591},
    {"LIMEGREEN", 0x89FE05},
    {"LIGPURPLE", 0xBF77F6},
    {"VIOLET", 0x9A0EEA},
    {"DARKGREEN", 0x033500},
    {"TURQUOISE", 0x06C2AC},
    {"LAVENDER", 0xC79FEF},
    {"DARKBLUE", 0x00035B},
    {"TAN", 0xD1B26F},
    {"CYAN", 0x00FFFF},
    {"AQUA", 0x13EAC9},
    {"FORESTGREEN", 0x06470C},
    {"MAUVE", 0xAE7181},
    {"DARKPURPLE", 0x35063E},
    {"BRIGHTGREEN", 0x01FF07},
    {"MAROON", 0x650021},
    {"OLIVE", 0x6E750E},
    {"SALMON", 0xFF796C},
    {"BEIGE", 0xE6DAA6},
    {"ROYALBLUE", 0x0504AA},
    {"NAVYBLUE", 0x001146},
    {"LILAC", 0xCEA2FD},
    {"BLACK", 0x000000},
    {"WHITE", 0xFFFFFF},
    {"BLUE", 0x0000FF},
};

const FormulaFunction FORMULA_FUNCTIONS[kFormulaFunctionCount] = {
    {"RRG", 0, 3},
    {"SINE_BOLL", 1, 2},
    {"FSMA", 2, 2},
    {"SINEWAVE", 3, 3},
    {"FISHTRANS", 4, 1},
    {"ELTHER_MAMA", 5, 1},
    {"ELTHER_FAMA", 6, 1},
    {"LINEREG", 7, 2},
    {"LENGTH_PIE", 8, 1},
    {"ACCUM_ZF", 9, 1},
    {"SWISS_DSP", 10, 4},
    {"ATR_TRAIL_STOP", 11, 3},
    {"TEST", 12, 2},
    {"EHLER_EMA", 13, 2},
    {"EHLER_EC", 14, 3},
    {"EHLER_EC_TRADE", 15, 3},
    {"O", 16, 0},
    {"H", 17, 0},
    {"L", 18, 0},
    {"C", 19, 0},
    {"V", 20, 0},
    {"OPEN", 21, 0},
    {"HIGH", 22, 0},
    {"LOW", 23, 0},
    {"CLOSE", 24, 0},
    {"VOL", 25, 0},
    {"AMOUNT", 26, 0},
    {"DAY", 27, 0},
    {"WEEKDAY", 28, 0},
    {"BARPOS", 29, 0},
    {"D1970TODATE", 30, 1},
    {"DATETOD1970", 31, 1},
    {"DAYS1970", 32, 0},
    {"TIME0", 33, 0},
    {"MONTH", 34, 0},
    {"YEAR", 35, 0},
    {"DATE", 36, 0},
    {"HOUR", 37, 0},
    {"MINUTE", 38, 0},
    {"TIME", 39, 0},
    {"LDAY", 40, 0},
    {"LMONTH", 41, 0},
    {"LYEAR", 42, 0},
    {"LSOLARTERM", 43, 1},
    {"DATEDIFF", 44, 2},
    {"LSOLARTERMDAY", 45, 1},
    {"WEEKOFYEAR", 46, 0},
    {"COUNT", 47, 2},
    {"SUM", 48, 2},
    {"REF", 49, 2},
    {"REFX", 50, 2},
    {"MA", 51, 2},
    {"EMA", 52, 2},
    {"SMA", 53, 3},
    {"DMA", 54, 2},
    {"WMA", 55, 2},
    {"TMA", 56, 3},
    {"RMA", 57, 2},
    {"AVG", 58, 2},
    {"ATR", 59, 1},
    {"NZ", 60, 2},
    {"LOWRANGE", 61, 1},
    {"TOPRANGE", 62, 1},
    {"LLV", 63, 2},
    {"HHV", 64, 2},
    {"HHVBARS", 65, 2},
    {"LLVBARS", 66, 2},
    {"SUMBARS", 67, 2},
    {"BARSCOUNT", 68, 1},
    {"BARSSINCE", 69, 1},
    {"BARSSINCEN", 70, 2},
    {"BARSLAST", 71, 1},
    {"BACKSET", 72, 2},
    {"FILTER", 73, 2},
    {"CONST", 74, 1},
    {"DRAWNULL", 75, 0},
    {"CURRBARSCOUNT", 76, 0},
    {"IF", 77, 3},
    {"CROSS", 78, 2},
    {"NOT", 79, 1},
    {"ISUP", 80, 0},
    {"ISEQUAL", 81, 0},
    {"ISDOWN", 82, 0},
    {"ISLASTBAR", 83, 0},
    {"BETWEEN", 84, 3},
    {"RANGE", 85, 3},
    {"EXIST", 86, 2},
    {"EVERY", 87, 2},
    {"LAST", 88, 3},
    {"LONGCROSS", 89, 3},
    {"SIN", 90, 1},
    {"COS", 91, 1},
    {"MOD", 92, 2},
    {"REVERSE", 93, 1},
    {"ROUND", 94, 1},
    {"RAND", 95, 1},
    {"SGN", 96, 1},
    {"TAN", 97, 1},
    {"ASIN", 98, 1},
    {"ACOS", 99, 1},
    {"ATAN", 100, 1},
    {"ATAN2", 101, 2},
    {"ABS", 102, 1},
    {"LOG", 103, 1},
    {"CEILING", 104, 1},
    {"FLOOR", 105, 1},
    {"FRACPART", 106, 1},
    {"INTPART", 107, 1},
    {"MAX", 108, 2},
    {"MIN", 109, 2},
    {"LN", 110, 1},
    {"POW", 111, 2},
    {"EXP", 112, 1},
    {"SQRT", 113, 1},
    {"XTREND", 114, 3},
    {"REALIZED_VOLATILITY", 115, 2},
    {"PHISMOOTH", 116, 2},
    {"WTBOLL", 117, 2},
    {"KAMA", 118, 3},
    {"CLUSTERAI", 119, 2},
    {"CHANLUN", 120, 2},
    {"STD", 121, 2},
    {"VAR", 122, 2},
    {"AVEDEV", 123, 2},
    {"ZIG", 124, 2},
    {"ZIGA", 125, 2},
    {"PEAK", 126, 3},
    {"FLATZIG", 127, 2},
    {"FLATZIGA", 128, 2},
    {"PEAKA", 129, 3},
    {"PEAKBARS", 130, 3},
    {"TROUGH", 131, 3},
    {"TROUGHBARS", 132, 3},
    {"SAR", 133, 3},
    {"STD", 134, 2},
    {"DATAPERIOD", 135, 0},
    {"DATACOUNT", 136, 0},
    {"CURRENTDATE", 137, 0},
    {"CURRENTTIME", 138, 0},
    {"MINDIFF", 139, 0},
    {"STKTYPE", 140, 0},
    {"LBOUND", 141, 0},
    {"UBOUND", 142, 0},
    {"VOLUNIT", 143, 0},
    {"INDEXO", 144, 0},
    {"INDEXH", 145, 0},
    {"INDEXL", 146, 0},
    {"INDEXC", 147, 0},
    {"INDEXV", 148, 0},
    {"INDEXA", 149, 0},
    {"INDEXADV", 150, 1},
    {"INDEXDEC", 151, 1},
    {"CAPITAL", 152, 0},
    {"SPLITDATA", 153, 1},
    {"FINANCE", 154, 1},
    {"DZGX", 155, 0},
    {"DZXH", 156, 0},
    {"GANZHI", 157, 0},
    {"KGUA", 158, 0},
    {"NUMBERSUM", 159, 2},
    {"WUXING", 160, 0},
    {"WXGX", 161, 0},
    {"WXLD", 162, 0},
    {"WXSS", 163, 0},
    {"ZQDMNUM", 164, 0},
    {"ZQDMSUM", 165, 0},
    {"BLKNAME", 166, 0},
    {"LOWERSTR", 167, 1},
    {"MARKETLABEL", 168, 0},
    {"MARKETNAME", 169, 0},
    {"NUMTOSTR", 170, 2},
    {"SELFSTRING", 171, 1},
    {"STKCOUNT", 172, 1},
    {"STKINBLOCK", 173, 1},
    {"INBLOCK", 174, 1},
    {"STKLABEL", 175, 0},
    {"STKNAME", 176, 0},
    {"STKNAMEEX", 177, 1},
    {"STRCMP", 178, 2},
    {"STKFROMBLK", 179, 2},
    {"STRFIND", 180, 3},
    {"STRLEFT", 181, 2},
    {"STRLEN", 182, 1},
    {"STRMID", 183, 3},
    {"STRNCMP", 184, 3},
    {"STRRIGHT", 185, 2},
    {"STRTONUM", 186, 1},
    {"LTRIM", 187, 1},
    {"RTRIM", 188, 1},
    {"UPPERSTR", 189, 1},
    {"INDEXC", 190, 0},
    {"TREND_LINE_BREAK", 191, 2},
    {"PARTERN_CHANNEL", 192, 3},
    {"STOCKDS", 193, 2},
    {"BLOCK_INDICATOR_VALUE", 194, 3},
};

namespace {

constexpr std::size_t kSignificantChars = 32;

// The name as the parser keys it: at most 32 characters, ASCII letters upper-cased (bytes of 0x80
// and above kept as they are).
std::string formulaKey(std::string_view name) {
  std::string key(name.substr(0, kSignificantChars));
  for (char& ch : key)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return key;
}

}  // namespace

std::optional<FormulaFunction> findFormulaFunction(std::string_view name) {
  const std::string key = formulaKey(name);
  for (std::size_t i = kFormulaFunctionCount; i-- > 0;)
    if (key == FORMULA_FUNCTIONS[i].name) return FORMULA_FUNCTIONS[i];
  return std::nullopt;
}

std::optional<int32_t> findFormulaOperatorWord(std::string_view word) {
  const std::string key = formulaKey(word);
  for (std::size_t i = kFormulaOperatorWordCount; i-- > 0;)
    if (key == FORMULA_OPERATOR_WORDS[i]) return static_cast<int32_t>(i);
  return std::nullopt;
}

std::optional<FormulaDrawFunction> findFormulaDrawFunction(std::string_view name) {
  const std::string key = formulaKey(name);
  for (std::size_t i = kFormulaDrawFunctionCount; i-- > 0;)
    if (key == FORMULA_DRAW_FUNCTIONS[i].name) return FORMULA_DRAW_FUNCTIONS[i];
  return std::nullopt;
}

std::optional<int32_t> findFormulaColor(std::string_view name) {
  for (const FormulaColor& c : FORMULA_COLORS)
    if (name == c.name) return c.rgb;
  return std::nullopt;
}
