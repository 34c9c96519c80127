#include "formula/formula_node.h"

#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KS_FORMULA_NODE_POOL 0
#else
#define KS_FORMULA_NODE_POOL 1
#endif

namespace {

#if KS_FORMULA_NODE_POOL
// Free node blocks of this thread, linked through their first bytes; at most kKept are kept.
struct NodeFreeList {
    static constexpr std::size_t kKept = 1 << 16;
    void* head = nullptr;
    std::size_t count = 0;
    ~NodeFreeList() {
        while (head) {
            void* next = *static_cast<void**>(head);
            ::operator delete(head);
            head = next;
        }
    }
};

NodeFreeList& freeList() {
    thread_local NodeFreeList list;
    return list;
}
#endif

}  // namespace

void* ZRFormulaNode::operator new(std::size_t size) {
#if KS_FORMULA_NODE_POOL
    NodeFreeList& list = freeList();
    if (size == sizeof(ZRFormulaNode) && list.head) {
        void* block = list.head;
        list.head = *static_cast<void**>(block);
        --list.count;
        return block;
    }
#endif
    return ::operator new(size);
}

void ZRFormulaNode::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
#if KS_FORMULA_NODE_POOL
    NodeFreeList& list = freeList();
    if (size == sizeof(ZRFormulaNode) && list.count < NodeFreeList::kKept) {
        *static_cast<void**>(p) = list.head;
        list.head = p;
        ++list.count;
        return;
    }
#else
    (void)size;
#endif
    ::operator delete(p);
}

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
    out->drawOrdinal = drawOrdinal;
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
