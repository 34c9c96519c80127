/*
 * Runs a formula of the formula language behind the auto-trade interface. A run compiles when
 * there is no program, binds the bars, evaluates, and then gathers the output and drawing symbols
 * as numbered lines. The line readers work on symbols borrowed from the formula's parser, so they
 * describe the last successful run.
 */
#include "formula/auto_trade_formula_run.h"

#include <vector>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "db/zr_formula.h"
#include "formula/formula_exception.h"
#include "formula/formula_parser.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"
#include "shared/autotrade_model/auto_trade_formula.h"

namespace tillerbay {

namespace {

class FormulaRun final : public AutoTradeFormula {
public:
    FormulaRun(const std::string& name, const std::string& text, const std::string& parameters)
        : formula_(name.c_str(), text.c_str(), parameters.c_str()) {
        // Kind 2 is the trading signal. setType drops the parser and program, so it comes before
        // the first compile.
        formula_.setType(2);
    }

    bool run(AutoTradeBarSeries& series, std::string& error) override {
        auto* bars = dynamic_cast<ZROHLCDataSerial*>(&series);
        if (bars == nullptr) {
            error = "bar series of another kind";
            return false;
        }
        // Later runs reuse the program. While it is still null after a failed compile, the next
        // run tries again and reports the error anew.
        if (formula_.program == nullptr) {
            try {
                formula_.compile();
            } catch (const zrformula::ZRFormulaException& e) {
                error = e.what();
                return false;
            }
        }
        formula_.bars = bars;
        if (!formula_.run()) {
            error = "evaluation failed";
            return false;
        }
        collectLines();
        return true;
    }
    // A run leaves its series bound, and the pointer is not owned, so this lets go of the bars
    // before they are freed.
    void unbind() override { formula_.bars = nullptr; }
    int lineCount() const override { return static_cast<int>(lines_.size()); }
    // The line number is not checked here or in the other readers: it must lie in 0 to lineCount()
    // - 1.
    std::string lineName(int line) const override { return lines_[static_cast<std::size_t>(line)]->name; }
    int lineKind(int line) const override {
        return lines_[static_cast<std::size_t>(line)]->kind == kSymDrawing ? 2 : 1;
    }
    std::int32_t valueCount(int line) const override {
        const ZRXYDataSeries* s = valuesOf(line);
        return s ? s->count() : 0;
    }
    // The index must be below valueCount(line). A line without a series counts 0 values, so no
    // index is valid for it.
    double value(int line, std::int32_t index) const override { return valuesOf(line)->valueAt(index); }

private:
    // The values of the line's last output record, else of its symbol.
    const ZRXYDataSeries* valuesOf(int line) const {
        const ZRFormulaSymbol* symbol = lines_[static_cast<std::size_t>(line)];
        if (symbol->output && symbol->output->mainSeries) return symbol->output->mainSeries.get();
        return symbol->valueSeries.get();
    }
    void collectLines() {
        // Cleared before the parser test, so a formula without a parser reports no lines. The
        // order of the parser's symbols becomes the line numbering.
        lines_.clear();
        if (formula_.parser() == nullptr) return;
        for (const auto& symbol : formula_.parser()->symbols())
            if (symbol && (symbol->kind == kSymOutput || symbol->kind == kSymDrawing)) lines_.push_back(symbol.get());
    }

    // Owns, through its parser, the symbols that lines_ points to.
    ZRFormula formula_;
    std::vector<const ZRFormulaSymbol*> lines_;
};

}  // namespace

void installAutoTradeFormulaRuns() {
    installAutoTradeFormulaMaker([](const std::string& name, const std::string& text, const std::string& parameters) {
        return std::unique_ptr<AutoTradeFormula>(new FormulaRun(name, text, parameters));
    });
}

}  // namespace tillerbay
