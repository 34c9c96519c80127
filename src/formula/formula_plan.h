#pragma once
// The run plan of a program: a pass over its nodes, made once for the program and its symbols
// before their first run, that works out which fast paths the statements' walk takes (ZRFormulaNode::
// Plan): the symbol of each variable and which of them are parameters read as literals, the roots of
// the trees of operators, the calls whose pass joins the tree of their argument, the calls that read
// only bar fields and literals (the same call again reads the first's values), and the assignments
// worked out where operators read them instead of written as a series of their own.

struct ZRFormulaNode;
class ZRFormulaParser;

namespace zrformula {

// Plans every node from `program` on (statements, their expressions and style words).
void planProgram(ZRFormulaParser& parser, ZRFormulaNode* program);

// A number node's value, read from its text on the first call (the text never changes).
double numberOf(const ZRFormulaNode& number);

}  // namespace zrformula
