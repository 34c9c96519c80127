// The drawing statements: PLOYLINE, DRAWLINE, STICKLINE, DRAWICON, DRAWTEXT, DRAWNUMBER and
// DRAWFLAG. Each run checks the arguments by position, evaluates them and files a fresh drawing
// record that owns copies of its series.

#include "chart/engine/series/zr_xy_data_series.h"
#include "db/zr_formula.h"
#include "formula/formula_exception.h"
#include "formula/formula_lexer.h"
#include "formula/formula_parser.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using tillerbay::ZRXYDataSeries;
using zrformula::gbk;

namespace {

enum class ArgKind { Expression, Number, String, ExpressionOrNumber };

// Where an argument goes in the record.
enum class Slot { Condition, Condition2, Price, Price2, Number1, Number2, Text };

struct ArgSpec {
    ArgKind kind;
    Slot slot;
};

// How mainSeries is made: CopyOfPrice selects from the price alone, ChooseByCondition also hands
// select the second price, so it needs all three series.
enum class MainRule { CopyOfPrice, ChooseByCondition };

struct DrawSpec {
    const char* name;
    const char* messageName;  // the name the messages give
    int32_t count;
    // In source order; only the first count entries are meaningful, as the rest are zero-filled
    // and would read as Expression and Condition.
    ArgSpec args[5];
    MainRule main;
};

constexpr ArgSpec E(Slot s) { return {ArgKind::Expression, s}; }
constexpr ArgSpec N(Slot s) { return {ArgKind::Number, s}; }

// Position and slot are independent: the third argument of DRAWLINE goes to Condition2, that of
// STICKLINE to Price2.
const DrawSpec kDrawings[] = {
    {"PLOYLINE", "POLYLINE", 2, {E(Slot::Condition), E(Slot::Price)}, MainRule::CopyOfPrice},
    {"DRAWLINE", "DRAWLINE", 5,
     {E(Slot::Condition), E(Slot::Price), E(Slot::Condition2), E(Slot::Price2), N(Slot::Number1)},
     MainRule::ChooseByCondition},
    {"STICKLINE", "STICKLINE", 5,
     {E(Slot::Condition), E(Slot::Price), E(Slot::Price2), N(Slot::Number1), N(Slot::Number2)},
     MainRule::ChooseByCondition},
    {"DRAWICON", "DRAWICON", 3, {E(Slot::Condition), E(Slot::Price), N(Slot::Number1)}, MainRule::CopyOfPrice},
    {"DRAWTEXT", "DRAWTEXT", 3, {E(Slot::Condition), E(Slot::Price), {ArgKind::String, Slot::Text}},
     MainRule::CopyOfPrice},
    {"DRAWNUMBER", "DRAWNUMBER", 3,
     {E(Slot::Condition), E(Slot::Price), {ArgKind::ExpressionOrNumber, Slot::Price2}}, MainRule::CopyOfPrice},
    {"DRAWFLAG", "DRAWFLAG", 4,
     {E(Slot::Condition), E(Slot::Price), {ArgKind::ExpressionOrNumber, Slot::Price2}, N(Slot::Number1)},
     MainRule::CopyOfPrice},
};

const DrawSpec* specOf(const std::string& name) {
    for (const DrawSpec& spec : kDrawings)
        if (name == spec.name) return &spec;
    return nullptr;
}

const char* kindWords(ArgKind kind) {
    switch (kind) {
    case ArgKind::Number: return "数字";
    case ArgKind::String: return "字符串";
    case ArgKind::ExpressionOrNumber: return "表达式或者数字";
    default: return "表达式";
    }
}

// Both expression kinds take any expression node, a bare number included, and differ only in the
// message's words. A missing argument, passed as null, fits no kind.
bool fits(const ZRFormulaNode* node, ArgKind kind) {
    if (!node || node->category != kNodeExpression) return false;
    switch (kind) {
    case ArgKind::Number: return node->kind == kExprConstant && node->tokenKind == kTokNumber;
    case ArgKind::String: return node->kind == kExprConstant && node->tokenKind == kTokSingleQuoted;
    default: return true;
    }
}

// The arguments in source order; the chain starts at the last one. Positions before the first
// given argument are null.
void argumentsOf(const ZRFormulaNode& statement, const DrawSpec& spec, const ZRFormulaNode* out[5]) {
    for (int32_t p = 0; p < 5; ++p) out[p] = nullptr;
    int32_t position = spec.count - 1;
    // Filled from the back: DRAWTEXT with two arguments sets out[2], then out[1], and leaves
    // out[0] null.
    for (const ZRFormulaNode* a = statement.children[0].get(); a && position >= 0; a = a->next.get()) out[position--] = a;
}

void checkArguments(const ZRFormulaNode& statement, const DrawSpec& spec, const ZRFormulaNode* args[5]) {
    argumentsOf(statement, spec, args);
    // Runs from the last position down, so with several bad arguments the message names the
    // highest one.
    for (int32_t p = spec.count - 1; p >= 0; --p) {
        if (fits(args[p], spec.args[p].kind)) continue;
        throw zrformula::ZRFormulaException(gbk(spec.messageName) + gbk("第") + std::to_string(p + 1) +
                                            gbk("个参数应该是") + gbk(kindWords(spec.args[p].kind)) + gbk(" 行:") +
                                            std::to_string(statement.line) + "\r\n");
    }
}

// Nodes keep their series and recompute them in later runs, so a record sharing one would see its
// values change. A null series stays null.
std::shared_ptr<ZRXYDataSeries> copyOf(const std::shared_ptr<ZRXYDataSeries>& series) {
    return series ? std::shared_ptr<ZRXYDataSeries>(series->clone()) : nullptr;
}

}  // namespace

// Evaluates and files nothing, so executeProgram can run it over the drawings before any statement
// executes.
void ZRFormula::checkDrawStatement(const ZRFormulaNode& statement) {
    const DrawSpec* spec = specOf(statement.text);
    if (!spec)
        throw zrformula::ZRFormulaException("Unimplment draw function " + statement.text + gbk(" at 行:") +
                                            std::to_string(statement.line) + "\r\n");
    const ZRFormulaNode* args[5];
    checkArguments(statement, *spec, args);
}

ZRFormulaOutput* ZRFormula::executeDrawStatement(ZRFormulaNode* statement) {
    // Throws for an unknown name, which is why the result of specOf can be dereferenced next.
    checkDrawStatement(*statement);
    const DrawSpec& spec = *specOf(statement->text);
    const ZRFormulaNode* args[5];
    argumentsOf(*statement, spec, args);

    // Built apart from the symbol, so an evaluation that throws leaves the previous run's output
    // in place.
    auto record = std::make_unique<ZRFormulaOutput>();
    record->text = spec.name;
    record->name = drawingOutputName(spec.name + std::string("-") + std::to_string(statement->line), statement->drawOrdinal);
    record->borrowed = false;
    for (int32_t p = 0; p < spec.count; ++p) {
        // The cast is needed because evaluate stores the result and its bookkeeping in the node.
        ZRFormulaNode* node = const_cast<ZRFormulaNode*>(args[p]);
        switch (spec.args[p].slot) {
        case Slot::Condition: record->arguments[0] = copyOf(evaluate(node)); break;
        case Slot::Condition2: record->arguments[1] = copyOf(evaluate(node)); break;
        case Slot::Price: record->arguments[2] = copyOf(evaluate(node)); break;
        // A bare number here is evaluated like any expression, so the record holds a series, not
        // number1 or number2.
        case Slot::Price2: record->arguments[3] = copyOf(evaluate(node)); break;
        // Numbers keep their fraction: a width of 0.8 stays 0.8.
        case Slot::Number1: record->number1 = std::strtod(node->text.c_str(), nullptr); break;
        case Slot::Number2: record->number2 = std::strtod(node->text.c_str(), nullptr); break;
        case Slot::Text: record->text2 = node->text; break;
        }
    }
    const auto& condition = record->arguments[0];
    const auto& price = record->arguments[2];
    const auto& price2 = record->arguments[3];
    // When a needed series is null, mainSeries stays empty but the record is still filed.
    if (spec.main == MainRule::CopyOfPrice) {
        if (condition && price) record->mainSeries.reset(condition->select(*price, nullptr));
    } else if (condition && price && price2) {
        record->mainSeries.reset(condition->select(*price, price2.get()));
    }
    record->drawCode = 12;

    ZRFormulaSymbol* symbol = parser_->find(record->name);
    // The name and mainSeries must be read before record is moved into the symbol below.
    if (!symbol) symbol = parser_->declare(record->name, kSymDrawing, record->name);
    symbol->valueSeries = record->mainSeries;
    // The series are new in each run, so readers must treat every bar from 0 on as changed.
    symbol->changedFrom = 0;
    symbol->styles = statement->style ? statement->style->copy() : nullptr;
    symbol->stylesOf = statement;
    // Set again for a symbol that find returned, since declare gives the kind only to a new one.
    symbol->kind = kSymDrawing;
    // Destroys the symbol's previous record, so pointers returned by earlier runs end here.
    symbol->output = std::move(record);
    // fileRecord compares this address to skip renaming; a later record could reuse a freed
    // address and wrongly keep its old names.
    symbol->namedRecord = nullptr;
    // The symbol owns the record; the caller must not delete it.
    return symbol->output.get();
}
