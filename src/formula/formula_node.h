#pragma once
// The program of a formula: statements chained through `next`, each an expression tree of nodes.
// A node keeps its last result series and the bookkeeping of the incremental runs between runs; the
// result series and state belong to the node and go with it.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tillerbay { class ZRXYDataSeries; }
struct ZRFormulaSymbol;

namespace zrformula {

// Base of the per-call-site state of a stateful built-in function.
class FuncState {
public:
    virtual ~FuncState() = default;
};

}  // namespace zrformula

enum FormulaNodeCategory : int32_t { kNodeStatement = 3, kNodeExpression = 4 };

// Statement kinds (category 3).
enum FormulaStatementKind : int32_t { kStmtOutput = 0, kStmtAssign = 1, kStmtUserCall = 2, kStmtDraw = 3 };

// Expression kinds (category 4).
enum FormulaExpressionKind : int32_t {
    kExprBinary = 0,
    kExprConstant = 1,
    kExprVariable = 3,
    kExprCall = 4,  // also a style word
    kExprEmpty = 5,
    kExprString = 6,
};

inline constexpr int32_t kStatementTokenKind = 31;

struct ZRFormulaNode {
    ZRFormulaNode() = default;
    ~ZRFormulaNode();
    ZRFormulaNode(const ZRFormulaNode&) = delete;
    ZRFormulaNode& operator=(const ZRFormulaNode&) = delete;

    // Nodes are recycled through a per-thread free list, so that compiling a formula again (or
    // another one) takes its nodes from there rather than from the heap. Sanitized builds allocate
    // each node from the heap, so that their lifetimes stay checked.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // A copy of the tree (children, next and style chains, kinds, line and text); the copy has no
    // function id, result, state or recorded values.
    std::unique_ptr<ZRFormulaNode> copy() const;

    // children[0]: the left operand, the argument chain of a call (last argument first) or the
    // output's variable; children[1]: the right operand or the expression of a statement.
    std::unique_ptr<ZRFormulaNode> children[2];
    ZRFormulaNode* parent = nullptr;
    std::unique_ptr<ZRFormulaNode> next;   // the next statement, or the previous argument
    std::unique_ptr<ZRFormulaNode> style;  // a statement's style words, a style word's successor
    int32_t category = kNodeExpression;
    int32_t kind = 0;  // statement kind or expression kind, by category
    uint32_t line = 0;
    int32_t tokenKind = 0;
    std::string text;
    int32_t functionId = -1;
    // A drawing statement's place among the drawings of its function on its line (1 for the first),
    // so that each gets its own output name.
    int32_t drawOrdinal = 1;

    std::shared_ptr<tillerbay::ZRXYDataSeries> result;
    std::unique_ptr<zrformula::FuncState> state;
    int32_t recordedLastTime = 0;
    int32_t recordedCount = -1;
    int32_t recordedFirstValid = -1;
    int32_t recordedParameter = INT32_MAX;
    // The first bar whose value may differ from the last run's (0 after a full computation or a new
    // series); a node reading this one recomputes from there even in an incremental run.
    int32_t changedFrom = 0;
    // On the root of a tree of operators: its last run was fused, so the inner operators' series
    // do not hold their values.
    bool fusedTree = false;
    // What the run plan (formula_plan.h) worked out for this node before the first run of its program.
    struct Plan {
        // A variable's symbol; null where the name had none when planned (the run looks it up).
        ZRFormulaSymbol* symbol = nullptr;
        // A parameter read as a literal (its one value at every bar), the same symbol.
        ZRFormulaSymbol* parameter = nullptr;
        // A call whose pass joins the tree of operators of its first argument: that tree's root.
        ZRFormulaNode* joined = nullptr;
        // A call that is the first argument of an EMA or SMA of literal lengths an operator reads:
        // the recursion waits for the operator's tree, which may run this call's tree before it.
        bool feedsRecursion = false;
        // An assignment worked out where operators read it: its REF call; null when it is written.
        ZRFormulaNode* readInPlaceAs = nullptr;
        // An operator: the root of its tree, which runs the tree's passes.
        bool treeRoot = false;
        // A call of a function of its arguments alone whose arguments are bar fields, numbers and
        // parameters: the same call again in a run reads the first one's values.
        bool pureCall = false;
    } plan;
    // A number's value, read from its text once (the text never changes).
    // A statement's symbol as its last run filed it, good while the parser's symbol generation is
    // filedGeneration.
    mutable ZRFormulaSymbol* filedSymbol = nullptr;
    mutable uint64_t filedGeneration = 0;
    mutable bool numberRead = false;
    mutable double number = 0;
};
