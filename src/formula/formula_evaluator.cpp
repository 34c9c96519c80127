// Executing a compiled program over the bound bars: statements file their output records in the
// symbol table; every node evaluates to a series it keeps from run to run and recomputes only from
// the run's start bar (or from the first bar an input changed) when it may.

#include "db/zr_formula.h"
#include "formula/builtins/builtin_catalogue.h"
#include "formula/builtins/handler_protocol.h"
#include "formula/bar_column_view.h"
#include "formula/builtins/literal_series.h"
#include "formula/formula_exception.h"
#include "formula/formula_parser.h"
#include "formula/formula_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

using tillerbay::ZRXYDataSeries;
using zrformula::FormulaRunContext;
using zrformula::SeriesPtr;
using zrformula::numberOf;

namespace {

// The operator sub-codes by token kind; -1 for a token that is no operator.
int32_t operatorSubCode(int32_t tokenKind) {
    switch (tokenKind) {
    case kTokAnd: return 4;
    case kTokOr: return 5;
    case kTokPlus: return 0;
    case kTokMinus: return 1;
    case kTokStar: return 2;
    case kTokSlash: return 3;
    case kTokPercent: return 6;
    case kTokEqual: return 7;
    case kTokNotEqual: return 8;
    case kTokGreaterEqual: return 9;
    case kTokLessEqual: return 10;
    case kTokLess: return 11;
    case kTokGreater: return 12;
    default: return -1;
    }
}

// What evaluate answers for no node.
const SeriesPtr noSeries;

void setResult(ZRFormulaNode& node, SeriesPtr result) {
    if (result != node.result) node.result = std::move(result);
}

// Files an output record under `name`, reusing the symbol's record object (its fields are replaced
// as a new record's would be), so a run that changes nothing allocates nothing.
ZRFormulaSymbol& fileRecord(ZRFormulaParser& parser, const std::string& name, const std::string& text,
                            const SeriesPtr& series, const ZRFormulaNode& statement, int32_t changedFrom) {
    ZRFormulaSymbol* symbol = statement.filedSymbol;
    if (!symbol || statement.filedGeneration != parser.symbolGeneration() || symbol->name != name) {
        symbol = parser.find(name);
        if (!symbol) symbol = parser.declare(name, kSymVariable, text);
        statement.filedSymbol = symbol;
        statement.filedGeneration = parser.symbolGeneration();
    }
    if (!symbol->output) symbol->output = std::make_unique<ZRFormulaOutput>();
    ZRFormulaOutput& record = *symbol->output;
    if (symbol->namedRecord != &record || symbol->namedBy != &statement) {
        if (record.text != text) record.text = text;
        if (record.name != name) record.name = name;
        symbol->namedRecord = &record;
        symbol->namedBy = &statement;
    }
    record.text2.clear();
    record.text3.clear();
    // The same series as the last run's is not taken again (a share costs two atomic steps).
    if (record.mainSeries != series) record.mainSeries = series;
    for (auto& argument : record.arguments) argument.reset();
    record.borrowed = true;
    record.number1 = record.number2 = 0.0;
    record.drawCode = 0;
    record.styleValues[0] = 2;
    record.styleValues[1] = 1;
    if (symbol->valueSeries != series) symbol->valueSeries = series;
    symbol->readInPlaceAs = nullptr;
    symbol->changedFrom = changedFrom;
    symbol->filedRun = parser.runSerial;
    if (symbol->stylesOf != &statement) {
        symbol->styles = statement.style ? statement.style->copy() : nullptr;
        symbol->stylesOf = &statement;
    }
    return *symbol;
}

// A node read by an operator or a call within the run: its series serves that one reading, and
// reaches no output record (a statement's whole expression and a drawing's arguments have the
// statement as parent, and a drawing files copies of its arguments).
bool readInRun(const ZRFormulaNode& node) { return node.parent && node.parent->category == kNodeExpression; }

// A bar field read by an operator, when this run has already made its shared series (the call
// showed it then): the series, read in place without taking a share of it; null otherwise.
const tillerbay::ZRXYDataSeries* fieldOfRun(ZRFormulaParser& parser, ZRFormulaNode& call) {
    if (call.category != kNodeExpression || call.kind != kExprCall) return nullptr;
    const zrformula::BuiltinEntry& entry = zrformula::builtinEntry(call.functionId);
    if (entry.family != zrformula::BuiltinFamily::BarField || entry.subCode < 0 || entry.subCode > 4) return nullptr;
    const ZRFormulaParser::FieldCache& cache = parser.fieldCache[entry.subCode];
    if (cache.run != parser.runSerial || !cache.node.result || call.result != cache.node.result) return nullptr;
    call.changedFrom = cache.node.changedFrom;
    return cache.node.result.get();
}

// The value a parameter read as a literal has in this run, through `value`; false when it has none.
bool parameterValue(const ZRFormulaNode& variable, double& value) {
    const ZRFormulaSymbol* symbol = variable.plan.parameter;
    if (!symbol || !symbol->valueSeries || symbol->valueSeries->count() < 1) return false;
    value = symbol->valueSeries->values[0];
    return true;
}

// A number or a parameter read by an operator stands for its value at every bar: a series of it
// would only be filled and read once per run. Anything else is no literal (literal null).
zrformula::OperatorOperand literalOperand(ZRFormulaNode* node) {
    if (!node || node->category != kNodeExpression) return {};
    if (node->kind == kExprConstant) return zrformula::OperatorOperand{nullptr, node, numberOf(*node)};
    double value = 0;
    if (node->kind == kExprVariable && parameterValue(*node, value)) return zrformula::OperatorOperand{nullptr, node, value};
    return {};
}

// A variable's symbol: the planned one, else (a name that had none when planned) looked up.
ZRFormulaSymbol* symbolOf(const ZRFormulaParser& parser, const ZRFormulaNode& variable) {
    return variable.plan.symbol ? variable.plan.symbol : parser.find(variable.text);
}

// A number's value: the one its kept literal series shows (the text never changes), else read
// from the text.
double literalValue(const ZRFormulaNode& number) {
    if (const zrformula::LiteralSeries* kept = number.result ? zrformula::asLiteral(*number.result) : nullptr)
        return kept->value();
    return numberOf(number);
}

// The identity of a call the plan found pure (a function of its arguments alone, whose arguments are
// bar fields and literals): two such calls give the same values. False for any other call.
bool callIdentity(const ZRFormulaNode& call, ZRFormulaParser::CallMemo& identity) {
    if (!call.plan.pureCall) return false;
    identity.functionId = call.functionId;
    identity.count = 0;
    for (const ZRFormulaNode* a = call.children[0].get(); a; a = a->next.get()) {
        int32_t tag = -1;
        double value = 0;
        if (a->kind == kExprConstant) {
            value = literalValue(*a);
        } else if (a->kind == kExprVariable) {
            if (!parameterValue(*a, value)) return false;
        } else {
            tag = a->functionId;
        }
        identity.tags[identity.count] = tag;
        std::memcpy(&identity.bits[identity.count], &value, sizeof value);
        ++identity.count;
    }
    return true;
}

const ZRFormulaParser::CallMemo* findCall(const ZRFormulaParser& parser, const ZRFormulaParser::CallMemo& identity) {
    for (const auto& memo : parser.callMemos) {
        if (memo.functionId != identity.functionId || memo.count != identity.count) continue;
        if (std::equal(memo.tags, memo.tags + memo.count, identity.tags) &&
            std::equal(memo.bits, memo.bits + memo.count, identity.bits))
            return &memo;
    }
    return nullptr;
}

// Files a variable worked out where it is read (see the run plan): its symbol keeps the REF call
// for this run's reads, and no series.
// False, and nothing filed, for an assignment that is written as its own series. Out of line, so
// that the statements' walk keeps its form.
[[gnu::noinline]] bool fileReadInPlace(ZRFormulaParser& parser, const std::string& name, ZRFormulaNode& statement) {
    if (!statement.plan.readInPlaceAs) return false;
    ZRFormulaSymbol* symbol = parser.find(name);
    if (!symbol) symbol = parser.declare(name, kSymVariable, name);
    symbol->kind = kSymVariable;
    symbol->readInPlaceAs = statement.plan.readInPlaceAs;
    symbol->filedRun = parser.runSerial;
    parser.readInPlaceRun = parser.runSerial;
    symbol->changedFrom = 0;
    return true;
}

// The REF call a variable that an operator reads is worked out as in this run, else null.
ZRFormulaNode* readInPlace(const ZRFormulaParser& parser, const ZRFormulaNode& variable) {
    if (variable.category != kNodeExpression || variable.kind != kExprVariable) return nullptr;
    const ZRFormulaSymbol* symbol = symbolOf(parser, variable);
    return symbol && symbol->readInPlaceAs && symbol->filedRun == parser.runSerial ? symbol->readInPlaceAs : nullptr;
}

// A variable worked out where an operator reads it, `V:=REF(F,k)`: the read's node gets a series
// over F's bars whose values a copy pass of the operator's tree makes (NaN before F's first valid
// bar plus k, then F read k bars back), with the bookkeeping of a REF call of its own.
const tillerbay::ZRXYDataSeries* referenceInTree(ZRFormulaParser& parser, const FormulaRunContext& context,
                                                 ZRFormulaNode& read, ZRFormulaNode& ref) {
    ZRFormulaNode* offset = ref.children[0].get();
    ZRFormulaNode* field = offset->next.get();
    const SeriesPtr x = context.formula->evaluate(field);
    if (!x) return nullptr;
    const int32_t n = x->count();
    const int32_t f = x->firstValidIndex();
    const int32_t from = zrformula::prepareResult(context, read, "WIN", x->period, n, x->times, field->changedFrom);
    if (from < 0) return nullptr;
    const double shift = std::trunc(numberOf(*offset));
    const zrformula::kernels::KernelPass pass{
        zrformula::kernels::BinaryOp::Copy, {x->values, f + shift}, {nullptr, shift}, read.result->values, from, n};
    parser.deferredPasses.push_back(pass);
    zrformula::finishResult(read, n, x->times);
    return read.result.get();
}

// A recursion's call that starts over on the next run, with the element-wise call its first
// argument may be, whose values were left to be made beside it.
[[gnu::noinline]] void dropRecursion(ZRFormulaNode& call) {
    call.recordedCount = -1;
    ZRFormulaNode* x = call.children[0].get();
    while (x && x->next) x = x->next.get();
    if (x && x->plan.joined) x->recordedCount = -1;
}

// What the operators of one tree leave to its root: their passes, and the recursions of the calls
// they read, which the root runs together before the passes that read them. Made on every operator
// (only the root's has work to run); kept out of the evaluator's own frame.
class TreeWork {
public:
    TreeWork(ZRFormulaParser& parser, bool root)
        : parser_(parser), mark_(parser.deferredPasses.size()), recursionMark_(parser.deferredRecursions.size()), root_(root) {}
    ~TreeWork() {
        if (root_) drop();
    }
    TreeWork(const TreeWork&) = delete;
    TreeWork& operator=(const TreeWork&) = delete;

    // Runs what the tree left, on its root.
    void run(ZRFormulaNode& root);
    // Whether the tree left recursions to run.
    bool leftRecursions() const { return parser_.deferredRecursions.size() > recursionMark_; }
    // Whether the last pass the tree left writes `out`.
    bool lastWrites(const double* out) const {
        return parser_.deferredPasses.size() > mark_ && parser_.deferredPasses.back().out == out;
    }
    // The passes left so far run from bar 0 (their series no longer hold their values).
    void fromStart();
    // The first valid bar of `root`, the tree's root, whose passes have not run: the passes run a
    // stretch at a time from bar 0 into their own series until the root has a value; the tree's
    // count when it has none.
    int32_t firstValidOf(const ZRFormulaNode& root);
    // Leaves the tree's passes, which end with the pass of `call` (an element-wise call whose
    // values an EMA or SMA reads), to the tree that reads that recursion, which runs them before
    // the recursion, beside it where it can (see runTreeByStretch): the tree's values and the
    // call's stay in the cache. The call's series is made up to its first valid bar now, which the
    // recursion's call reads.
    void handOver(ZRFormulaNode& call);

private:
    void drop();

    ZRFormulaParser& parser_;
    std::size_t mark_, recursionMark_;
    bool root_;
    bool ran_ = false;
};

void TreeWork::run(ZRFormulaNode& root) {
    std::vector<zrformula::kernels::KernelPass>& passes = parser_.deferredPasses;
    std::vector<zrformula::RecursionPass>& recursions = parser_.deferredRecursions;
    ran_ = true;
    if (passes.size() == mark_ && recursions.size() == recursionMark_) return;
    zrformula::kernels::KernelPass* tree = passes.data() + mark_;
    const std::size_t count = passes.size() - mark_;
    const tillerbay::ZRXYDataSeries* rootSeries = root.result.get();
    double* scratch = zrformula::fuseOperatorTree(tree, count, rootSeries ? rootSeries->values : nullptr, root.fusedTree,
                                                  parser_.passScratch);
    if (recursions.size() > recursionMark_)
        zrformula::runTreeByStretch(recursions.data() + recursionMark_, recursions.size() - recursionMark_, tree, count,
                                    zrformula::kOperatorStretch, scratch);
    else
        zrformula::kernels::runPassesByStretch(tree, count, zrformula::kOperatorStretch,
                                               zrformula::kernels::KernelPath::Auto, scratch);
}

void TreeWork::fromStart() {
    for (std::size_t k = mark_; k < parser_.deferredPasses.size(); ++k) parser_.deferredPasses[k].from = 0;
}

int32_t TreeWork::firstValidOf(const ZRFormulaNode& root) {
    const tillerbay::ZRXYDataSeries& series = *root.result;
    const int32_t n = series.dataCount;
    std::vector<zrformula::kernels::KernelPass>& passes = parser_.deferredPasses;
    if (passes.size() == mark_) return series.firstValidIndex();
    std::vector<zrformula::kernels::KernelPass>& probe = parser_.probePasses;
    probe.assign(passes.begin() + static_cast<std::ptrdiff_t>(mark_), passes.end());
    std::int64_t end = 0;
    for (auto& pass : probe) {
        // A call's pass keeps NaN before its own first bar.
        if (!pass.keepsFrom) pass.from = 0;
        end = std::max(end, pass.to);
    }
    const double* values = series.values;
    // The first value is mostly within the first few bars: the stretches start short.
    std::int64_t stretch = 16;
    for (std::int64_t at = 0; at < end; at += stretch, stretch = std::min(stretch * 2, zrformula::kOperatorStretch)) {
        const std::int64_t stop = std::min(end, at + stretch);
        zrformula::kernels::runPassesOver(probe.data(), probe.size(), at, stop, stretch);
        for (std::int64_t i = at; i < std::min<std::int64_t>(stop, n); ++i)
            if (values[i] == values[i]) return static_cast<int32_t>(i);
    }
    // The root's bars past its passes hold NaN.
    return n;
}

void TreeWork::handOver(ZRFormulaNode& call) {
    firstValidOf(call);
    // The tree's series do not hold their values once it runs inside the other.
    call.fusedTree = true;
    // The passes are the other tree's now; this one has none to drop.
    mark_ = parser_.deferredPasses.size();
    ran_ = true;
}

void TreeWork::drop() {
    std::vector<zrformula::RecursionPass>& recursions = parser_.deferredRecursions;
    parser_.deferredPasses.resize(mark_);
    if (recursions.size() == recursionMark_) return;
    // A run stopped before the recursions ran: their calls start over on the next run, and so do
    // the element-wise calls whose passes were left to run before them (see handOver).
    if (!ran_)
        for (std::size_t k = recursionMark_; k < recursions.size(); ++k) dropRecursion(*recursions[k].node);
    recursions.resize(recursionMark_);
}

// Runs an element-wise call whose pass joins the tree of its first argument (see the run plan),
// and the tree with it; the tree runs as a root of its own, before the call, when the call cannot
// join it (MAX and MIN need their argument's first valid bar, which a tree whose recursions have not
// run cannot give).
SeriesPtr joinArgumentTree(ZRFormulaParser& parser, TreeWork& work, ZRFormulaNode& call, ZRFormulaNode& tree,
                           FormulaRunContext& context, const SeriesPtr& first, const SeriesPtr& second,
                           const SeriesPtr& third) {
    const bool needsFirstValid = zrformula::builtinEntry(call.functionId).family == zrformula::BuiltinFamily::MathN;
    const bool joins = first && first == tree.result && !(needsFirstValid && work.leftRecursions());
    SeriesPtr result;
    if (joins) {
        // The tree's series no longer hold their values when its last run was fused on its own.
        if (tree.fusedTree) {
            call.fusedTree = true;
            tree.fusedTree = false;
        }
        context.passes = &parser.deferredPasses;
        if (needsFirstValid) context.argumentFirstValid = work.firstValidOf(tree);
        result = zrformula::dispatchBuiltin(context, call, first, second, third);
        if (result && work.lastWrites(result->values)) {
            // A call that feeds an EMA or SMA waiting for the tree that reads it hands its tree over.
            const bool feeds = call.plan.feedsRecursion && context.bars && result->count() == context.bars->count();
            if (feeds && !work.leftRecursions()) work.handOver(call);
            else work.run(call);
            return result;
        }
    }
    // After a run that joined the tree, its series are made again.
    if (call.fusedTree) {
        work.fromStart();
        tree.fusedTree = true;
        call.fusedTree = false;
    }
    work.run(tree);
    if (!joins) result = zrformula::dispatchBuiltin(context, call, first, second, third);
    return result;
}

// A call whose pass joins the tree of its first argument (see the run plan): the arguments, the
// call and the tree; out of line, so that the evaluator's walk keeps its form.
[[gnu::noinline]] SeriesPtr joinedCall(ZRFormula& formula, ZRFormulaParser& parser, ZRFormulaNode& call,
                                       ZRFormulaNode& tree) {
    TreeWork work(parser, true);
    // The chain starts at the last argument; arguments are evaluated from the last to the first.
    const SeriesPtr* chain[3];
    int32_t given = 0;
    for (ZRFormulaNode* a = call.children[0].get(); a && given < 3; a = a->next.get()) chain[given++] = &formula.evaluate(a);
    const SeriesPtr& first = given >= 1 ? *chain[given - 1] : noSeries;
    const SeriesPtr& second = given >= 2 ? *chain[given - 2] : noSeries;
    FormulaRunContext context{formula.bars, formula.start, &formula};
    const ZRFormulaNode* parent = call.parent;
    if (parent && parent->category == kNodeExpression && parent->kind == kExprBinary)
        context.recursions = &parser.deferredRecursions;
    SeriesPtr result = joinArgumentTree(parser, work, call, tree, context, first, second, noSeries);
    formula.start = context.start;
    return result;
}

// A variable an operator reads that is worked out where it is read (its copy pass joins the tree);
// null for any other.
[[gnu::noinline]] const tillerbay::ZRXYDataSeries* variableInPlace(ZRFormula& formula, ZRFormulaParser& parser,
                                                                   ZRFormulaNode& child) {
    ZRFormulaNode* ref = readInPlace(parser, child);
    if (!ref) return nullptr;
    const FormulaRunContext context{formula.bars, formula.start, &formula};
    const tillerbay::ZRXYDataSeries* series = referenceInTree(parser, context, child, *ref);
    if (!series) child.changedFrom = 0;
    return series;
}

}  // namespace

void ZRFormula::executeProgram(ZRFormulaNode* first) {
    if (!parser_->planned) zrformula::planProgram(*parser_, first);
    ++parser_->runSerial;
    parser_->callMemos.clear();
    parser_->sharedKeys.refresh(bars, start);
    // A drawing with bad arguments stops the run before any statement has changed its output.
    for (const ZRFormulaNode* statement = first; statement; statement = statement->next.get())
        if (statement->category == kNodeStatement && statement->kind == kStmtDraw) checkDrawStatement(*statement);
    int32_t index = 0;
    for (ZRFormulaNode* statement = first; statement; statement = statement->next.get()) executeStatement(statement, index++);
    int32_t number = 1;
    for (const auto& symbol : parser_->symbols())
        if (symbol->kind == kSymOutput || symbol->kind == kSymDrawing) symbol->outputNumber = number++;
}

void ZRFormula::executeStatement(ZRFormulaNode* statement, int32_t index) {
    if (!statement) return;
    if (statement->category == kNodeStatement) {
        switch (statement->kind) {
        case kStmtOutput:
        case kStmtAssign: {
            const std::string& name = statement->children[0]->text;
            if (statement->kind == kStmtAssign && fileReadInPlace(*parser_, name, *statement)) return;
            ZRFormulaNode* expression = statement->children[1].get();
            SeriesPtr value = evaluate(expression);
            const int32_t changed = expression ? expression->changedFrom : 0;
            if (statement->kind == kStmtOutput) {
                if (!value) return;
                value->setName(name.c_str());
                ZRFormulaSymbol& symbol = fileRecord(*parser_, name, name, value, *statement, changed);
                symbol.outputNumber = index;
                symbol.kind = kSymOutput;
            } else {
                ZRFormulaSymbol& symbol = fileRecord(*parser_, name, name, value, *statement, changed);
                symbol.kind = kSymVariable;
            }
            return;
        }
        case kStmtDraw:
            executeDrawStatement(statement);
            return;
        case kStmtUserCall:
            throw zrformula::ZRFormulaException("unimplement call " + statement->text + " at line " +
                                                std::to_string(statement->line));
        default:
            throw zrformula::ZRFormulaException("Unkown node kind " + statement->text + " at line " +
                                                std::to_string(statement->line));
        }
    }
    if (statement->category == kNodeExpression) {
        char name[32];
        std::snprintf(name, sizeof name, "ID_%d", index);
        SeriesPtr value = evaluate(statement);
        // The values go by the output's name, not by the name of the function that made them.
        if (value) value->setName(name);
        ZRFormulaSymbol& symbol = fileRecord(*parser_, name, std::string(), value, *statement, statement->changedFrom);
        symbol.outputNumber = index;
        symbol.kind = kSymOutput;
    }
}

const SeriesPtr& ZRFormula::evaluate(ZRFormulaNode* node) {
    if (!node) return noSeries;
    if (node->category == kNodeStatement) {
        if (node->kind == kStmtUserCall)
            throw zrformula::ZRFormulaException("unimplement call " + node->text + " at line " + std::to_string(node->line));
        throw zrformula::ZRFormulaException("Unkown node kind\r\n");
    }
    FormulaRunContext context{bars, start, this};
    switch (node->kind) {
    case kExprBinary: {
        // The left spine of a chain of operators is walked without recursion, so a long chain such as
        // 1+1+...+1 costs no stack frame per operator.
        // Short chains are kept on the stack, so that a run allocates nothing.
        ZRFormulaNode* shortSpine[32];
        std::vector<ZRFormulaNode*> longSpine;
        std::size_t length = 0;
        ZRFormulaNode* leftmost = node;
        while (leftmost && leftmost->category == kNodeExpression && leftmost->kind == kExprBinary) {
            if (length < std::size(shortSpine)) {
                shortSpine[length] = leftmost;
            } else {
                if (longSpine.empty()) longSpine.assign(shortSpine, shortSpine + length);
                longSpine.push_back(leftmost);
            }
            ++length;
            leftmost = leftmost->children[0].get();
        }
        ZRFormulaNode* const* spine = longSpine.empty() ? shortSpine : longSpine.data();
        // A literal operand (a number or a parameter) is read by its value.
        auto operand = [this](ZRFormulaNode* child) {
            zrformula::OperatorOperand read = literalOperand(child);
            if (!read.literal && child) read.series = fieldOfRun(*parser_, *child);
            if (!read.literal && !read.series && child && child->kind == kExprVariable &&
                parser_->readInPlaceRun == parser_->runSerial)
                read.series = variableInPlace(*this, *parser_, *child);
            if (!read.literal && !read.series) read.series = evaluate(child).get();
            return read;
        };
        // The operators of one tree (this node, unless its parent is an operator too) leave their
        // passes to the tree's root, which runs them all a stretch of bars at a time once every
        // node of the tree has its result series; nothing in the tree reads an operator's values
        // before then (a call's arguments are trees of their own).
        // A tree that an element-wise call's pass joins has that call as its root.
        const bool root = node->plan.treeRoot;
        TreeWork work(*parser_, root);
        zrformula::OperatorOperand leftOperand = operand(leftmost);
        for (std::size_t at = length; at-- > 0;) {
            ZRFormulaNode& op = *spine[at];
            const zrformula::OperatorOperand rightOperand = operand(op.children[1].get());
            const int32_t subCode = operatorSubCode(op.tokenKind);
            // The operator's result stays held by its node alone: no share of it is taken here.
            tillerbay::ZRXYDataSeries* made = nullptr;
            if (subCode >= 0) made = zrformula::binaryOperator(context, op, leftOperand, rightOperand, subCode, &parser_->deferredPasses);
            if (!made) {
                op.changedFrom = 0;
                op.result.reset();
            }
            leftOperand = zrformula::OperatorOperand{made};
        }
        // The last operator of the spine is this node.
        if (root) work.run(*node);
        return node->result;
    }
    case kExprConstant: {
        const double value = literalValue(*node);
        SeriesPtr result = readInRun(*node) ? zrformula::literalArgument(context, *node, value)
                                            : zrformula::constantSeries(context, *node, value);
        setResult(*node, std::move(result));
        return node->result;
    }
    case kExprVariable: {
        const ZRFormulaSymbol* symbol = symbolOf(*parser_, *node);
        SeriesPtr result;
        if (symbol && symbol->kind == kSymParameter && symbol->valueSeries && symbol->valueSeries->count() >= 1) {
            const double value = symbol->valueSeries->values[0];
            result = readInRun(*node) ? zrformula::literalArgument(context, *node, value)
                                      : zrformula::constantSeries(context, *node, value);
        } else if (symbol && symbol->valueSeries && readInRun(*node) && symbol->filedRun == parser_->runSerial) {
            // Filed by an earlier statement of this run, which is done with it: read in place.
            result = zrformula::sharedSeries(context, *node, symbol->valueSeries, symbol->changedFrom);
        } else if (symbol && symbol->valueSeries) {
            result = zrformula::copiedSeries(context, *node, symbol->valueSeries.get(), symbol->changedFrom);
        }
        if (!result) node->changedFrom = 0;
        setResult(*node, std::move(result));
        return node->result;
    }
    case kExprCall: {
        ZRFormulaParser::CallMemo identity;
        const bool pure = callIdentity(*node, identity);
        // Whether the memos were searched for this call (and it was not there): its arguments are
        // fields and literals, so running it files no memo of the same call.
        const bool searched = pure && readInRun(*node);
        if (searched) {
            // The same call made earlier in this run: its result, read in place.
            if (const ZRFormulaParser::CallMemo* earlier = findCall(*parser_, identity)) {
                SeriesPtr result = zrformula::sharedSeries(context, *node, earlier->result, earlier->changedFrom);
                setResult(*node, std::move(result));
                return node->result;
            }
        }
        const std::size_t recursionsBefore = parser_->deferredRecursions.size();
        SeriesPtr result = callBuiltin(node);
        if (!result) node->changedFrom = 0;
        setResult(*node, std::move(result));
        // A call whose values wait for its tree is not read elsewhere before they are made.
        const bool waiting = parser_->deferredRecursions.size() > recursionsBefore;
        if (pure && node->result && !waiting && (searched || !findCall(*parser_, identity))) {
            identity.result = node->result;
            identity.changedFrom = node->changedFrom;
            parser_->callMemos.push_back(std::move(identity));
        }
        return node->result;
    }
    case kExprEmpty:
        setResult(*node, nullptr);
        return node->result;
    case kExprString: {
        SeriesPtr result;
        if (bars) {
            const int32_t n = bars->count();
            result = std::make_shared<ZRXYDataSeries>(node->text.c_str(), bars->period, n, bars->times, bars->closes);
        }
        node->changedFrom = 0;
        setResult(*node, std::move(result));
        return node->result;
    }
    default:
        throw zrformula::ZRFormulaException("Unkown node kind\r\n");
    }
}

SeriesPtr ZRFormula::callBuiltin(ZRFormulaNode* call) {
    // A call whose pass joins the tree of its first argument runs that tree, as its root.
    if (ZRFormulaNode* joined = call->plan.joined) return joinedCall(*this, *parser_, *call, *joined);
    // The chain starts at the last argument; arguments are evaluated from the last to the first.
    // Each argument's series is held by its node, which nothing else in this call changes.
    const SeriesPtr* chain[4];
    int32_t given = 0;
    for (ZRFormulaNode* a = call->children[0].get(); a && given < 4; a = a->next.get()) chain[given++] = &evaluate(a);
    const SeriesPtr& first = given >= 1 ? *chain[given - 1] : noSeries;
    const SeriesPtr& second = given >= 2 ? *chain[given - 2] : noSeries;
    const SeriesPtr& third = given >= 3 ? *chain[given - 3] : noSeries;
    FormulaRunContext context{bars, start, this};
    // A call only an operator reads may leave its recursion to the operator's tree.
    const ZRFormulaNode* parent = call->parent;
    if (parent && parent->category == kNodeExpression && parent->kind == kExprBinary)
        context.recursions = &parser_->deferredRecursions;
    SeriesPtr result = zrformula::dispatchBuiltin(context, *call, first, second, third);
    start = context.start;
    return result;
}

SeriesPtr ZRFormula::priceSeries(ZRFormulaNode* call, int32_t field) {
    if (!bars) return nullptr;
    static const char* const kNames[] = {"OPEN", "HIGH", "LOW", "CLOSE", "VOLUME"};
    if (field < 0 || field > 4) return nullptr;
    // A field read by an operator or a call shares the run's one series of that field; a field that
    // is a statement's whole expression gets its own, as the statement names it.
    const bool operand = call->parent && call->parent->category == kNodeExpression;
    ZRFormulaParser::FieldCache* cache = operand ? &parser_->fieldCache[field] : nullptr;
    if (cache && cache->run == parser_->runSerial && cache->node.result) {
        call->changedFrom = cache->node.changedFrom;
        return cache->node.result;
    }
    const int32_t n = bars->count();
    double* column = field == 0   ? bars->opens
                     : field == 1 ? bars->highs
                     : field == 2 ? bars->lows
                     : field == 3 ? bars->closes
                                  : nullptr;
    if (cache && column) {
        // The shared series reads the bars in place; what may have changed since the last run are
        // the bars from the run's start on, as for a copy.
        ZRFormulaNode& shared = cache->node;
        if (!shared.result) shared.result = std::make_shared<zrformula::BarColumnView>(kNames[field], bars->period);
        static_cast<zrformula::BarColumnView&>(*shared.result).show(*bars, column);
        const int32_t r = shared.recordedCount;
        shared.changedFrom = start >= 0 && r >= 0 && start <= r && r <= n ? start : 0;
        zrformula::finishResult(shared, n, bars->times);
        cache->run = parser_->runSerial;
        call->changedFrom = shared.changedFrom;
        return shared.result;
    }
    ZRFormulaNode& target = cache ? cache->node : *call;
    FormulaRunContext context{bars, start, this};
    const int32_t from = zrformula::prepareResult(context, target, kNames[field], bars->period, n, bars->times);
    if (from < 0) return nullptr;
    if (cache) {
        cache->run = parser_->runSerial;
        call->changedFrom = target.changedFrom;
    }
    double* out = target.result->values;
    if (column) {
        if (n > from) std::memcpy(out + from, column + from, sizeof(double) * (n - from));
    } else {
        for (int32_t i = from; i < n; ++i) out[i] = static_cast<double>(bars->volumes[i]);
    }
    zrformula::finishResult(target, n, bars->times);
    return target.result;
}
