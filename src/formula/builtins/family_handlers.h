#pragma once
// The computing built-in families, each one handler with its sub-codes (see builtin_catalogue.h).
// Every handler follows the protocol of handler_protocol.h and yields none when an argument it reads
// is none.

#include "formula/builtins/handler_protocol.h"

namespace zrformula {

using Series = tillerbay::ZRXYDataSeries;

// MA, the plain averages, HHV, LLV, REF and COUNT over per-bar windows: "WIN".
SeriesPtr windowFunction(const FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* x,
                         const Series* n);
// REFX: the value N bars later: "REFX".
SeriesPtr forwardReference(const FormulaRunContext& context, ZRFormulaNode& node, const Series* x, const Series* n);

// EMA, SMA, DMA, SUM, BARSSINCE, BARSLAST: "REC".
SeriesPtr recursiveFunction(const FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* x,
                            const Series* b, const Series* c);

// One-argument math: "PWU"; several-argument values: "PWM".
SeriesPtr mathFunction(const FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* x);
SeriesPtr valueFunction(const FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* x,
                        const Series* b, const Series* c);

// Time, calendar and bar position: "PWN"; the last-bar flag: "ISLASTBAR".
SeriesPtr timeFunction(const FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* x);
SeriesPtr lastBarFlag(const FormulaRunContext& context, ZRFormulaNode& node);

// CROSS and LONGCROSS: "XC"; the bar-count windows: "WA"; BACKSET, FILTER, BARSSINCEN.
SeriesPtr crossFunction(const FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* a,
                        const Series* b, const Series* n);
SeriesPtr barCountFunction(const FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* x,
                           const Series* b, const Series* c);
SeriesPtr backSet(const FormulaRunContext& context, ZRFormulaNode& node, const Series* x, const Series* n);
SeriesPtr filterSignals(const FormulaRunContext& context, ZRFormulaNode& node, const Series* x, const Series* n);
SeriesPtr barsSinceN(const FormulaRunContext& context, ZRFormulaNode& node, const Series* x, const Series* n);

// STD, REALIZED_VOLATILITY ("IV") and ATR.
SeriesPtr standardDeviation(const FormulaRunContext& context, ZRFormulaNode& node, const Series* x, const Series* n);
SeriesPtr realizedVolatility(const FormulaRunContext& context, ZRFormulaNode& node, const Series* x, const Series* d);
SeriesPtr averageTrueRange(const FormulaRunContext& context, ZRFormulaNode& node, const Series* n);

// SAR(N, S, M): "SARofCurBar", with its state on the node.
SeriesPtr parabolicSar(const FormulaRunContext& context, ZRFormulaNode& node, const Series* n, const Series* s,
                       const Series* m);

// XTREND, WTBOLL, KAMA, CLUSTERAI, CHANLUN (sub-codes 0 to 4): an indicator core kept between runs.
SeriesPtr statefulFunction(FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* a1,
                           const Series* a2, const Series* a3);

// The largest per-bar length of `n` over bars f .. count-1 (at least 0), carried on the node between
// runs: an incremental run from `from` widens the recorded value with the bars from there on.
int32_t largestLength(ZRFormulaNode& node, const Series& n, int32_t f, int32_t count, bool incremental, int32_t from,
                      bool negated = false);

}  // namespace zrformula
