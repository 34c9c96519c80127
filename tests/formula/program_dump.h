#pragma once
// A text dump of a parsed program (statement by statement: kinds, token kinds, texts, styles), so a
// test compares whole programs as one string.

#include "formula/formula_node.h"

#include <string>

inline void dumpNode(const ZRFormulaNode* n, std::string& out) {
    if (!n) {
        out += "_";
        return;
    }
    out += "(" + std::to_string(n->category) + "." + std::to_string(n->kind) + "." + std::to_string(n->tokenKind) +
           " " + n->text;
    if (n->functionId >= 0) out += "#" + std::to_string(n->functionId);
    if (n->children[0] || n->children[1]) {
        out += " ";
        // An argument chain is dumped with its next links (last argument first).
        for (const ZRFormulaNode* a = n->children[0].get(); a; a = n->category == kNodeExpression && n->kind == kExprCall ? a->next.get() : nullptr) {
            dumpNode(a, out);
            if (!(n->kind == kExprCall || (n->category == kNodeStatement && n->kind == kStmtDraw))) break;
        }
        if (n->category == kNodeStatement && n->kind == kStmtDraw)
            for (const ZRFormulaNode* a = n->children[0] ? n->children[0]->next.get() : nullptr; a; a = a->next.get())
                dumpNode(a, out);
        out += " ";
        dumpNode(n->children[1].get(), out);
    }
    for (const ZRFormulaNode* s = n->style.get(); s; s = s->style.get()) {
        out += " ," + s->text;
        if (s->children[0]) out += "=" + s->children[0]->text;
    }
    out += ")";
}

inline std::string dumpProgram(const ZRFormulaNode* first) {
    std::string out;
    for (const ZRFormulaNode* s = first; s; s = s->next.get()) {
        dumpNode(s, out);
        out += "\n";
    }
    return out;
}
