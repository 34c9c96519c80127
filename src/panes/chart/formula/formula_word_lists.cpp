/*
 * Defines the five word tables as constant arrays of pointers to string literals, so nothing is
 * allocated, freed or set up at run time. The header has to be included here: its extern
 * declarations give the const arrays external linkage, which they would not have by themselves.
 * Each array takes its size from a count in the header, so a word and its count change together.
 * One word too many does not compile, while one too few compiles and leaves a null pointer at the
 * end for readers to run into.
 */
#include "panes/chart/formula/formula_word_lists.h"

// DRAWNULL stands here and not among the drawing functions. With the 6 drawing functions and 11
// price words, these 149 entries make up the 166 completion words.
const char* const kEditorFunctions[kEditorFunctionCount] = {
    "RRG", "SINE_BOLL", "FSMA", "SINEWAVE", "FISHTRANS", "ELTHER_MAMA", "ELTHER_FAMA", "LINEREG",
    "LENGTH_PIE", "ACCUM_ZF", "SWISS_DSP", "ATR_TRAIL_STOP", "TEST", "EHLER_EMA", "EHLER_EC",
    "EHLER_EC_TRADE", "DAY", "WEEKDAY", "BARPOS", "D1970TODATE", "DATETOD1970", "DAYS1970", "TIME0",
    "MONTH", "YEAR", "DATE", "HOUR", "MINUTE", "TIME", "LDAY", "LMONTH", "LYEAR", "LSOLARTERM",
    "DATEDIFF", "LSOLARTERMDAY", "WEEKOFYEAR", "COUNT", "SUM", "REF", "REFX", "MA", "EMA", "SMA", "DMA",
    "WMA", "TMA", "RMA", "AVG", "ATR", "NZ", "LOWRANGE", "TOPRANGE", "LLV", "HHV", "HHVBARS", "LLVBARS",
    "SUMBARS", "BARSCOUNT", "BARSSINCE", "BARSSINCEN", "BARSLAST", "BACKSET", "FILTER", "CONST",
    "DRAWNULL", "CURRBARSCOUNT", "IF", "CROSS", "NOT", "ISUP", "ISEQUAL", "ISDOWN", "ISLASTBAR",
    "BETWEEN", "RANGE", "EXIST", "EVERY", "LAST", "LONGCROSS", "SIN", "COS", "MOD", "REVERSE", "ROUND",
    "RAND", "SGN", "TAN", "ASIN", "ACOS", "ATAN", "ATAN2", "ABS", "LOG", "CEILING", "FLOOR", "FRACPART",
    "INTPART", "MAX", "MIN", "LN", "POW", "EXP", "SQRT", "XTREND", "REALIZED_VOLATILITY", "PHISMOOTH",
    "STD", "VAR", "AVEDEV", "ZIG", "ZIGA", "PEAK", "FLATZIG", "FLATZIGA", "PEAKA", "PEAKBARS", "TROUGH",
    "TROUGHBARS", "SAR", "DATAPERIOD", "DATACOUNT", "CURRENTDATE", "CURRENTTIME", "MINDIFF", "STKTYPE",
    "LBOUND", "UBOUND", "VOLUNIT", "INDEXO", "INDEXH", "INDEXL", "INDEXC", "INDEXV", "INDEXA",
    "INDEXADV", "INDEXDEC", "CAPITAL", "SPLITDATA", "FINANCE", "STRLEFT", "STRLEN", "STRMID",
    "STRRIGHT", "STRTONUM", "NUMTOSTR", "TREND_LINE_BREAK", "PARTERN_CHANNEL", "STOCKDS",
    "BLOCK_INDICATOR_VALUE",
};

const char* const kEditorDrawFunctions[kEditorDrawFunctionCount] = {
    "PLOYLINE", "DRAWLINE", "STICKLINE", "DRAWICON", "DRAWTEXT", "DRAWNUMBER",
};

// Each line width is a word of its own, so LINETHICK0 to LINETHICK9 take ten of the 25 entries.
const char* const kEditorDrawStyles[kEditorDrawStyleCount] = {
    "DRAWABOVE", "NOFRAME",    "STICK",      "COLORSTICK", "VOLSTICK",   "LINESTICK",  "CROSSDOT",
    "CIRCLEDOT", "POINTDOT",   "DOTLINE",    "LINEDASH",   "AREA",       "NODRAW",     "COLORAREA",
    "FONTSIZE",  "LINETHICK0", "LINETHICK1", "LINETHICK2", "LINETHICK3", "LINETHICK4", "LINETHICK5",
    "LINETHICK6", "LINETHICK7", "LINETHICK8", "LINETHICK9",
};

// The one-letter words and the long ones are separate entries; neither form is derived from the
// other.
const char* const kEditorPriceWords[kEditorPriceWordCount] = {
    "O", "H", "L", "C", "V", "OPEN", "HIGH", "LOW", "CLOSE", "VOL", "AMOUNT",
};

// Stored without the prefix, so TAN here stands for COLORTAN and does not clash with the function
// TAN.
const char* const kEditorColourNames[kEditorColourNameCount] = {
    "PURPLE",    "GREEN",     "BLUE",        "PINK",      "BROWN",       "RED",       "LIGBLUE",
    "TEAL",      "ORANGE",    "LIGGREEN",    "MAGENTA",   "YELLOW",      "SKYBLUE",   "GRAY",
    "LIMEGREEN", "LIGPURPLE", "VIOLET",      "DARKGREEN", "TURQUOISE",   "LAVENDER",  "DARKBLUE",
    "TAN",       "CYAN",      "AQUA",        "FORESTGREEN", "MAUVE",     "DARKPURPLE", "BRIGHTGREEN",
    "MAROON",    "OLIVE",     "SALMON",      "BEIGE",     "ROYALBLUE",   "NAVYBLUE",  "LILAC",
    "BLACK",     "WHITE",
};
