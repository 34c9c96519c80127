#pragma once
// What the formula kind of auto-trade reads of the formula language: a compiled formula run over its
// bar series (only the bars added since the last run are recomputed) and its output lines by name,
// kind (1 plain value line, 2 and 3 drawings) and value by bar index. The program installs the
// formula language's implementation; without one no formula can be made.
//
// One instance is used on one worker thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tillerbay {

class AutoTradeBarSeries;

class AutoTradeFormula {
public:
    virtual ~AutoTradeFormula() = default;
    // Binds the series and runs; false with the error text when the formula does not parse or
    // cannot be evaluated.
    virtual bool run(AutoTradeBarSeries& series, std::string& error) = 0;
    // Forgets the bound series.
    virtual void unbind() = 0;
    virtual int lineCount() const = 0;
    virtual std::string lineName(int line) const = 0;
    virtual int lineKind(int line) const = 0;
    // How many values the line has; 0 when it could not be evaluated.
    virtual std::int32_t valueCount(int line) const = 0;
    virtual double value(int line, std::int32_t index) const = 0;
};

// Makes a formula of a name, a text and a parameter text (system code page).
using AutoTradeFormulaMaker = std::function<std::unique_ptr<AutoTradeFormula>(
    const std::string& name, const std::string& text, const std::string& parameters)>;
void installAutoTradeFormulaMaker(AutoTradeFormulaMaker maker);
// Counts the installs (1 before the first): a formula that could not be made is made again only
// once another language has been installed since.
std::uint64_t autoTradeFormulaMakerGeneration() noexcept;
// A new formula, or null when no maker is installed.
std::unique_ptr<AutoTradeFormula> makeAutoTradeFormula(const std::string& name, const std::string& text,
                                                       const std::string& parameters);

}  // namespace tillerbay
