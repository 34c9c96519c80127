// The formula instance: compiling with the parameters declared first, and runs that recompute only
// the bars that changed since the last run.

#include "db/zr_formula.h"
#include "formula/formula_exception.h"
#include "formula/formula_parser.h"

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "core/trace_print.h"

#include <cstring>

using zrformula::gbk;

namespace {

void deleteParser(ZRFormulaParser* parser) { delete parser; }

}  // namespace

// Types 1 and 2 are the ones compile accepts. Dropping program and parser_ makes the next run
// compile again, and lastCount = -1 makes it cover the whole series.
void ZRFormula::setType(int32_t type) {
    program = nullptr;
    parser_.reset();
    indicator_type = type;
    revision_ = nextRevision();
    languageKind_ = type == 1 || type == 2;
    lastCount = -1;
}

// Limits count bytes, and a text exactly at its limit passes. A throw from declare or parseProgram
// leaves program null, so the next run tries to compile again.
void ZRFormula::compile() {
    if (!languageKind_) return;
    if (content_.size() > kFormulaContentMax)
        throw zrformula::ZRFormulaException(gbk("公式内容超过8192字节: ") + std::to_string(content_.size()));
    if (name.size() > kFormulaNameBytesMax)
        throw zrformula::ZRFormulaException(gbk("公式名称超过64字节: ") + name);
    if (paramContent_.size() > kFormulaParamsMax)
        throw zrformula::ZRFormulaException(gbk("公式参数超过1023字节: ") + std::to_string(paramContent_.size()));
    if (!parser_ || parser_->source() != content_) parser_ = Owned<ZRFormulaParser>(new ZRFormulaParser(content_.c_str()), deleteParser);
    program = nullptr;
    // The parser is kept while content_ is unchanged, so what an earlier compile left in it must
    // go before the parameters are declared again.
    parser_->clearProgram();
    parser_->clearSymbols();
    for (const ZRFormulaParam& row : parameters) {
        // strnlen stops at the field's size, so a name that fills the field without a terminator
        // is still read correctly.
        const std::string rowName(row.name, ::strnlen(row.name, sizeof row.name));
        ZRFormulaSymbol* symbol = parser_->declare(rowName, kSymParameter, rowName);
        symbol->valueSeries = std::make_shared<tillerbay::ZRXYDataSeries>(rowName.c_str(), parser_->parameterPeriod, 1, row.value);
    }
    program = parser_->parseProgram();
}

bool ZRFormula::run() {
    bool compiling = false;
    try {
        if (!program) {
            compiling = true;
            compile();
            compiling = false;
            // Nothing to execute: the bar state is still recorded, and the result is true just for
            // types 1 and 2.
            if (!program) {
                lastCount = bars ? bars->count() : 0;
                lastTime = bars && bars->count() > 0 ? bars->times[bars->count() - 1] : 0;
                lastBars = bars;
                return languageKind_;
            }
        }
        const int32_t n = bars ? bars->count() : 0;
        const int32_t t = n > 0 ? bars->times[n - 1] : 0;
        // -1 asks for a full pass. With lastCount 100, an unchanged count and last time give start
        // 99, as does a 101st bar when times[99] still equals lastTime; 102 bars give -1.
        if (!bars || lastCount < 0 || bars != lastBars || n < lastCount) {
            start = -1;
        } else if (n == lastCount) {
            start = t == lastTime ? (n > 0 ? n - 1 : 0) : -1;
        } else if (n == lastCount + 1 && lastCount > 0 && bars->times[lastCount - 1] == lastTime) {
            // One bar appended: the old last bar may have taken ticks since the last run.
            start = lastCount - 1;
        } else {
            start = -1;
        }
        executeProgram(program);
        lastCount = n;
        lastTime = t;
        lastBars = bars;
        errorLogged_ = false;
        return true;
    } catch (const zrformula::ZRFormulaException& e) {
        // Forces a full pass next time, as this run may have stopped halfway. A compile error
        // repeated for the same text and type is logged once; run-time errors are logged each
        // time.
        lastCount = -1;
        const bool repeated = compiling && errorLogged_ && loggedContent_ == content_ && loggedType_ == indicator_type;
        if (!repeated) TracePrint("%s\n", (std::string("executeFormula error: ") + e.what()).c_str());
        if (compiling) {
            errorLogged_ = true;
            loggedContent_ = content_;
            loggedType_ = indicator_type;
        }
        return false;
    }
}
