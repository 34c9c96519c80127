#include "formula/formula_node.h"

#include <vector>

// Trees and statement chains can be thousands of nodes long; they are taken apart iteratively so that
// no chain costs a stack frame per node.
ZRFormulaNode::~ZRFormulaNode() {
    if (!children[0] && !children[1] && !next && !style) return;
    std::vector<std::unique_ptr<ZRFormulaNode>> pending;
    auto take = [&pending](ZRFormulaNode& n) {
        for (auto& child : n.children)
            if (child) pending.push_back(std::move(child));
        if (n.next) pending.push_back(std::move(n.next));
        if (n.style) pending.push_back(std::move(n.style));
    };
    take(*this);
    while (!pending.empty()) {
        std::unique_ptr<ZRFormulaNode> n = std::move(pending.back());
        pending.pop_back();
        take(*n);
    }
}

std::unique_ptr<ZRFormulaNode> ZRFormulaNode::copy() const {
    auto out = std::make_unique<ZRFormulaNode>();
    out->category = category;
    out->kind = kind;
    out->line = line;
    out->tokenKind = tokenKind;
    out->text = text;
    for (int i = 0; i < 2; ++i) {
        if (children[i]) {
            out->children[i] = children[i]->copy();
            out->children[i]->parent = out.get();
        }
    }
    // Style chains and argument chains are short; statement chains are never copied.
    if (next) out->next = next->copy();
    if (style) out->style = style->copy();
    return out;
}
