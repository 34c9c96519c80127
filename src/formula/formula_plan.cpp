#include "formula/formula_plan.h"

#include "formula/builtins/builtin_catalogue.h"
#include "formula/formula_parser.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace zrformula {

double numberOf(const ZRFormulaNode& number) {
    if (!number.numberRead) {
        number.number = std::strtod(number.text.c_str(), nullptr);
        number.numberRead = true;
    }
    return number.number;
}

namespace {

bool isExpression(const ZRFormulaNode* node, int32_t kind) {
    return node && node->category == kNodeExpression && node->kind == kind;
}

// A number or a parameter, which an operator reads by its value at every bar.
bool isLiteral(const ZRFormulaNode* node) {
    return isExpression(node, kExprConstant) || (isExpression(node, kExprVariable) && node->plan.parameter);
}

bool isBarField(const ZRFormulaNode& node, int32_t lastSubCode) {
    if (node.category != kNodeExpression || node.kind != kExprCall || node.children[0]) return false;
    const BuiltinEntry& entry = builtinEntry(node.functionId);
    return entry.family == BuiltinFamily::BarField && entry.subCode >= 0 && entry.subCode <= lastSubCode;
}

// The tree of operators an element-wise call's pass joins: ABS of a tree, or MAX or MIN of a tree
// and a number or parameter. The tree then runs with the call as its root, so that its values stay
// in the cache instead of going to its series. Null for any other call.
ZRFormulaNode* joinedArgument(const ZRFormulaNode& call) {
    if (!isExpression(&call, kExprCall)) return nullptr;
    const BuiltinEntry& entry = builtinEntry(call.functionId);
    // The chain starts at the last argument.
    ZRFormulaNode* last = call.children[0].get();
    if (!last) return nullptr;
    ZRFormulaNode* first = nullptr;
    if (entry.family == BuiltinFamily::Math1 && entry.subCode == 1) {
        if (last->next) return nullptr;
        first = last;
    } else if (entry.family == BuiltinFamily::MathN && (entry.subCode == 1 || entry.subCode == 2)) {
        first = last->next.get();
        if (!first || first->next || !isLiteral(last)) return nullptr;
    } else {
        return nullptr;
    }
    return isExpression(first, kExprBinary) ? first : nullptr;
}

// Whether an operator is the root of its tree: its parent is no operator, and no call whose pass
// joins the tree.
bool treeRoot(const ZRFormulaNode& node) {
    const ZRFormulaNode* parent = node.parent;
    if (!parent || parent->category != kNodeExpression) return true;
    if (parent->kind == kExprBinary) return false;
    return parent->kind != kExprCall || parent->plan.joined != &node;
}

// Whether `call` is the first argument of an EMA or SMA of literal lengths that an operator reads:
// that EMA or SMA leaves its recursion to the operator's tree (see FormulaRunContext::recursions),
// which may then run the passes of `call` and its tree too, before the recursion.
bool feedsRecursion(const ZRFormulaNode& call) {
    const ZRFormulaNode* parent = call.parent;
    if (!isExpression(parent, kExprCall) || !isExpression(parent->parent, kExprBinary)) return false;
    const BuiltinEntry& entry = builtinEntry(parent->functionId);
    if (entry.family != BuiltinFamily::Recursive || (entry.subCode != 0 && entry.subCode != 1)) return false;
    // The chain starts at the last argument: SMA(X,N,M) is M, N, X; EMA(X,N) is N, X.
    const int32_t lengths = entry.subCode == 1 ? 2 : 1;
    const ZRFormulaNode* a = parent->children[0].get();
    for (int32_t k = 0; k < lengths; ++k, a = a->next.get())
        if (!isLiteral(a)) return false;
    return a == &call && !call.next;
}

// Whether a call depends on its arguments alone and its arguments are bar fields and literals, so
// that two such calls with the same arguments give the same values.
bool pureCall(const ZRFormulaNode& call) {
    switch (builtinEntry(call.functionId).family) {
    case BuiltinFamily::Window:
    case BuiltinFamily::ForwardRef:
    case BuiltinFamily::Recursive:
    case BuiltinFamily::Math1:
    case BuiltinFamily::MathN:
    case BuiltinFamily::Std: break;
    default: return false;
    }
    int32_t count = 0;
    for (const ZRFormulaNode* a = call.children[0].get(); a; a = a->next.get()) {
        if (count++ == 3) return false;
        if (!isLiteral(a) && !isBarField(*a, 4)) return false;
    }
    return true;
}

// Calls `visit` on every node from `node` on: its chain, operands, arguments and style words. A
// stack of its own, not recursion, so that a chain of thousands of operators needs no frame each.
template <typename Node, typename Visit>
void forEachNode(Node* node, std::vector<Node*>& stack, Visit&& visit) {
    stack.clear();
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        Node* at = stack.back();
        stack.pop_back();
        visit(*at);
        for (Node* more : {at->next.get(), at->style.get(), at->children[1].get(), at->children[0].get()})
            if (more) stack.push_back(more);
    }
}

// Whether the nodes from `node` on read the variable `name` only as an operator's operand; counts
// those reads.
bool readByOperatorsOnly(const ZRFormulaNode* node, const std::string& name, int32_t& reads,
                         std::vector<const ZRFormulaNode*>& stack) {
    bool operands = true;
    forEachNode(node, stack, [&](const ZRFormulaNode& read) {
        if (!isExpression(&read, kExprVariable) || read.text != name) return;
        if (isExpression(read.parent, kExprBinary)) ++reads;
        else operands = false;
    });
    return operands;
}

// The REF call an assignment is worked out as where operators read its variable, instead of
// written as a series of its own: `V:=REF(F,k)` of a price field and a number k >= 0, where V is
// assigned nowhere else, is no parameter, and is read only by operators of later statements. Each
// read then copies the stretch of the field its tree runs over, in the tree. Null otherwise.
ZRFormulaNode* readInPlaceAs(const ZRFormulaParser& parser, const ZRFormulaNode* program,
                             const ZRFormulaNode& statement, std::vector<const ZRFormulaNode*>& stack) {
    if (statement.category != kNodeStatement || statement.kind != kStmtAssign || !statement.children[0]) return nullptr;
    ZRFormulaNode* call = statement.children[1].get();
    if (!isExpression(call, kExprCall)) return nullptr;
    const BuiltinEntry& entry = builtinEntry(call->functionId);
    if (entry.family != BuiltinFamily::Window || entry.subCode != 4) return nullptr;
    // The chain starts at the last argument: the offset, then the field.
    const ZRFormulaNode* offset = call->children[0].get();
    const ZRFormulaNode* field = offset ? offset->next.get() : nullptr;
    if (!field || field->next || !isExpression(offset, kExprConstant)) return nullptr;
    const double k = numberOf(*offset);
    if (!(k >= 0 && k < 2147483648.0)) return nullptr;
    if (!isBarField(*field, 3)) return nullptr;
    const std::string& name = statement.children[0]->text;
    if (const ZRFormulaSymbol* symbol = parser.find(name); symbol && symbol->kind == kSymParameter) return nullptr;
    int32_t reads = 0;
    bool after = false;
    for (const ZRFormulaNode* other = program; other; other = other->next.get()) {
        if (other == &statement) {
            after = true;
            continue;
        }
        const bool names = other->category == kNodeStatement &&
                           (other->kind == kStmtOutput || other->kind == kStmtAssign) && other->children[0];
        if (names && other->children[0]->text == name) return nullptr;
        // A bare expression is its statement's output: a read of it is no operator's operand.
        if (isExpression(other, kExprVariable) && other->text == name) return nullptr;
        const int32_t before = reads;
        // The statement's parts, each with the chains it starts; the output's name is none of them.
        for (const ZRFormulaNode* part : {names ? nullptr : other->children[0].get(), other->children[1].get(),
                                          other->style.get()})
            if (!readByOperatorsOnly(part, name, reads, stack)) return nullptr;
        // A read before the assignment reads the last run's values.
        if (!after && reads > before) return nullptr;
    }
    return reads > 0 ? call : nullptr;
}

}  // namespace

void planProgram(ZRFormulaParser& parser, ZRFormulaNode* program) {
    std::vector<ZRFormulaNode*> stack;
    // The variables' symbols first, which the calls' plans read, then the calls, which the
    // operators' read.
    forEachNode(program, stack, [&](ZRFormulaNode& node) {
        node.plan = ZRFormulaNode::Plan{};
        if (!isExpression(&node, kExprVariable)) return;
        ZRFormulaSymbol* symbol = parser.find(node.text);
        node.plan.symbol = symbol;
        if (symbol && symbol->kind == kSymParameter && symbol->valueSeries && symbol->valueSeries->count() >= 1)
            node.plan.parameter = symbol;
    });
    forEachNode(program, stack, [](ZRFormulaNode& node) {
        if (!isExpression(&node, kExprCall)) return;
        node.plan.joined = joinedArgument(node);
        node.plan.pureCall = pureCall(node);
        node.plan.feedsRecursion = feedsRecursion(node);
    });
    forEachNode(program, stack, [](ZRFormulaNode& node) {
        if (isExpression(&node, kExprBinary)) node.plan.treeRoot = treeRoot(node);
    });
    std::vector<const ZRFormulaNode*> reads;
    for (ZRFormulaNode* statement = program; statement; statement = statement->next.get())
        statement->plan.readInPlaceAs = readInPlaceAs(parser, program, *statement, reads);
    parser.planned = true;
}

}  // namespace zrformula
