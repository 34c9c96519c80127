#pragma once
// The formula parser: turns the tokens of one formula text into a program (statements chained
// through `next`, each an expression tree) and the formula's symbol table, declaring outputs and
// variables as it reads them. Also the source formatter that writes a formula in its stored form and
// the check that a trading formula defines its four signals.
//
// Every error throws zrformula::ZRFormulaException naming the line; parsing stops at the first one.
// Call and parenthesis nesting deeper than 200 levels is an error, so no text can exhaust the stack.

#include "formula/builtins/recursion_passes.h"
#include "formula/builtins/series_kernels.h"
#include "formula/builtins/shared_keys.h"
#include "formula/formula_lexer.h"
#include "formula/formula_node.h"
#include "formula/formula_output.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum FormulaSymbolKind : int32_t { kSymParameter = 0, kSymOutput = 1, kSymVariable = 2, kSymDrawing = 3 };

inline constexpr std::size_t kFormulaNameMax = 64;
inline constexpr int kFormulaNestingMax = 200;

struct ZRFormulaSymbol {
    std::string name;        // at most 64 bytes; upper case for names read from the text
    std::string sourceText;  // the identifier or drawing-function name it came from
    // A parameter's one-value series, or the main series of the output record.
    std::shared_ptr<tillerbay::ZRXYDataSeries> valueSeries;
    std::unique_ptr<ZRFormulaOutput> output;  // the last record filed under this name
    int32_t kind = kSymVariable;
    int32_t outputNumber = -1;
    std::unique_ptr<ZRFormulaNode> styles;  // copy of the style words of the statement that set it
    const ZRFormulaNode* stylesOf = nullptr; // the statement whose style words `styles` copies
    int32_t changedFrom = 0;                 // first bar of valueSeries that changed in the last run
    uint64_t filedRun = 0;                   // the run (runSerial) that last filed valueSeries
    // The output record whose name and text the statement `namedBy` set last (so that its next
    // filing of the same record leaves them as they are without comparing them).
    const ZRFormulaOutput* namedRecord = nullptr;
    const ZRFormulaNode* namedBy = nullptr;
    // A variable worked out where operators read it instead of written (see the evaluator): its
    // assignment's REF call, good in the run `filedRun`; valueSeries then holds nothing of it.
    ZRFormulaNode* readInPlaceAs = nullptr;
};

// The output name of a drawing: "%s-%d" of function and line, then "-2", "-3" ... for the further
// drawings of that function on that line.
std::string drawingOutputName(const std::string& lineName, int32_t ordinal);

class ZRFormulaParser {
public:
    explicit ZRFormulaParser(const char* text);
    ~ZRFormulaParser();
    ZRFormulaParser(const ZRFormulaParser&) = delete;
    ZRFormulaParser& operator=(const ZRFormulaParser&) = delete;

    // Parses the whole text from its beginning; the first statement (null for an empty program).
    ZRFormulaNode* parseProgram();
    ZRFormulaNode* program() const { return program_.get(); }

    // Adds a symbol unless one of that name exists; the symbol of that name either way. A name
    // longer than 64 bytes throws (with the line of the current token).
    ZRFormulaSymbol* declare(const std::string& name, int32_t kind, const std::string& sourceText);
    bool isDeclared(std::string_view name) const { return symbolIndex_.count(std::string(name)) != 0; }
    ZRFormulaSymbol* find(std::string_view name) const;
    const std::vector<std::unique_ptr<ZRFormulaSymbol>>& symbols() const { return symbols_; }

    void clearSymbols();
    // Changes whenever symbols are cleared, so that a symbol pointer kept with it can be trusted
    // while it is the same.
    uint64_t symbolGeneration() const { return symbolGeneration_; }
    void clearProgram() {
        program_.reset();
        planned = false;
    }
    void clear();

    // The text in stored form; the lexer's error text instead when the text does not lex.
    std::string formatSource() const;
    // Empty when the outputs ENTERLONG, EXITLONG, ENTERSHORT and EXITSHORT all exist; else the message.
    std::string checkTradingSignals() const;

    const std::string& source() const { return source_; }
    int32_t parameterPeriod = 16;

    // The bar fields that operators and calls read, one series per field computed once per run
    // (the evaluator numbers its runs), so that C in ten places copies the closes once.
    struct FieldCache {
        ZRFormulaNode node;
        uint64_t run = 0;
    };
    FieldCache fieldCache[5];
    uint64_t runSerial = 0;
    // Whether the program and its symbols as they are have their run plan (formula_plan.h); cleared
    // when either is made anew.
    bool planned = false;
    // The calls of this run that read only bar fields and literals, by function and arguments, with
    // their results: the same call again within an expression reads the first one's result (kept
    // from run to run without its entries, so that a run allocates nothing).
    struct CallMemo {
        int32_t functionId = -1;
        int32_t count = 0;
        int32_t tags[3] = {};   // per argument: the field's function id, or -1 for a literal
        uint64_t bits[3] = {};  // a literal's value as bits
        std::shared_ptr<tillerbay::ZRXYDataSeries> result;
        int32_t changedFrom = 0;
    };
    std::vector<CallMemo> callMemos;
    // The operator passes the evaluator has put off until their tree is complete (kept from run to
    // run, so that a run allocates nothing).
    std::vector<zrformula::kernels::KernelPass> deferredPasses;
    // The recursions of the calls inside those trees, put off likewise: a tree's root runs them
    // together before its passes (kept from run to run).
    std::vector<zrformula::RecursionPass> deferredRecursions;
    // A copy of a tree's passes run ahead from bar 0 to find its first valid bar (kept from run to
    // run).
    std::vector<zrformula::kernels::KernelPass> probePasses;
    // The last run that worked out a variable where it is read (so that runs without one look for
    // none).
    uint64_t readInPlaceRun = 0;
    // The stretch-sized slots of the inner operators of a fused tree (kept from run to run).
    std::vector<double> passScratch;
    // The bars' keys the result series of a run show, refreshed as the run starts.
    zrformula::SharedKeys sharedKeys;

private:
    // One token of look-ahead (two after an identifier that starts a statement), line ends and
    // comments skipped.
    const ZRFormulaToken& peek();
    ZRFormulaToken take();
    void pushBack(const ZRFormulaToken& t) { pushed_.push_back(t); }
    uint32_t line() const;

    std::unique_ptr<ZRFormulaNode> parseStatement(const ZRFormulaToken& first);
    std::unique_ptr<ZRFormulaNode> parseDrawing(ZRFormulaToken first);
    std::unique_ptr<ZRFormulaNode> parseOr();
    std::unique_ptr<ZRFormulaNode> parseAnd();
    std::unique_ptr<ZRFormulaNode> parseComparison();
    std::unique_ptr<ZRFormulaNode> parseSum();
    std::unique_ptr<ZRFormulaNode> parseProduct();
    std::unique_ptr<ZRFormulaNode> parsePrimary();
    std::unique_ptr<ZRFormulaNode> parseCall(const ZRFormulaToken& name);
    std::unique_ptr<ZRFormulaNode> parseStyles();
    void expectSemicolon(bool drawing);
    std::unique_ptr<ZRFormulaNode> makeNode(int32_t category, int32_t kind, int32_t tokenKind, std::string text) const;
    void enterNesting();
    [[noreturn]] void fail(const std::string& message) const;

    std::string source_;
    std::unique_ptr<ZRFormulaLexer> lexer_;
    std::vector<ZRFormulaToken> pushed_;
    std::unique_ptr<ZRFormulaNode> program_;
    std::vector<std::unique_ptr<ZRFormulaSymbol>> symbols_;
    std::unordered_map<std::string, ZRFormulaSymbol*> symbolIndex_;
    uint64_t symbolGeneration_ = 1;
    int nesting_ = 0;
};
