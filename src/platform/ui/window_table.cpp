#include "platform/ui/window_table.h"

#include <algorithm>
#include <mutex>

#include "platform/ui/styles.h"

namespace platform::ui::detail {
namespace {

struct Slot {
    uint32_t generation = 1;
    std::unique_ptr<WindowRecord> record;
};

struct Table {
    std::mutex mutex;
    std::vector<Slot> slots;       // guarded by mutex; slot 0 unused so no handle is null
    std::vector<uint32_t> free;    // guarded by mutex
    int live = 0;                  // guarded by mutex
    std::vector<HWND> order;       // creation order, UI thread
    std::vector<HWND> zorder;      // top-levels front first, UI thread
};

Table& table() {
    static Table* t = new Table;  // outlives every static destructor that might still ask
    return *t;
}

HWND makeHandle(uint32_t slot, uint32_t generation) {
    return reinterpret_cast<HWND>((static_cast<uintptr_t>(generation) << 32) | slot);
}

bool split(HWND h, uint32_t& slot, uint32_t& generation) {
    auto v = reinterpret_cast<uintptr_t>(h);
    slot = static_cast<uint32_t>(v & 0xFFFFFFFFu);
    generation = static_cast<uint32_t>(v >> 32);
    return slot != 0 && generation != 0;
}

}  // namespace

WindowRecord* lookup(HWND h) {
    uint32_t slot, generation;
    if (!split(h, slot, generation)) return nullptr;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    if (slot >= t.slots.size()) return nullptr;
    Slot& s = t.slots[slot];
    if (s.generation != generation || !s.record) return nullptr;
    return s.record.get();
}

bool isLive(HWND h) { return lookup(h) != nullptr; }

WindowRecord& allocate() {
    Table& t = table();
    WindowRecord* rec;
    {
        std::lock_guard lock(t.mutex);
        uint32_t slot;
        if (!t.free.empty()) {
            slot = t.free.back();
            t.free.pop_back();
        } else {
            if (t.slots.empty()) t.slots.emplace_back();
            slot = static_cast<uint32_t>(t.slots.size());
            t.slots.emplace_back();
        }
        Slot& s = t.slots[slot];
        s.record = std::make_unique<WindowRecord>();
        s.record->handle = makeHandle(slot, s.generation);
        ++t.live;
        rec = s.record.get();
    }
    t.order.push_back(rec->handle);
    return *rec;
}

void release(WindowRecord& rec) {
    Table& t = table();
    HWND h = rec.handle;
    t.order.erase(std::remove(t.order.begin(), t.order.end(), h), t.order.end());
    zRemove(h);
    uint32_t slot, generation;
    split(h, slot, generation);
    std::unique_ptr<WindowRecord> doomed;
    {
        std::lock_guard lock(t.mutex);
        Slot& s = t.slots[slot];
        doomed = std::move(s.record);
        if (++s.generation == 0) s.generation = 1;
        t.free.push_back(slot);
        --t.live;
    }
}

int liveCount() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.live;
}

std::vector<HWND> allHandles() { return table().order; }

std::vector<HWND>& topLevels() { return table().zorder; }

void zRemove(HWND h) {
    auto& z = table().zorder;
    z.erase(std::remove(z.begin(), z.end(), h), z.end());
}

void zInsert(WindowRecord& rec, HWND after) {
    auto& z = table().zorder;
    zRemove(rec.handle);
    auto topmost = [](HWND x) {
        WindowRecord* r = lookup(x);
        return r && (r->exStyle & WS_EX_TOPMOST);
    };
    bool isTop = rec.exStyle & WS_EX_TOPMOST;
    // The first place of the window's band and the place after it.
    auto bandBegin = isTop ? z.begin() : std::find_if_not(z.begin(), z.end(), topmost);
    auto bandEnd = isTop ? std::find_if_not(z.begin(), z.end(), topmost) : z.end();
    auto pos = bandBegin;
    if (after == HWND_BOTTOM) {
        pos = bandEnd;
    } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
        auto it = std::find(z.begin(), z.end(), after);
        if (it != z.end()) pos = std::clamp(it + 1, bandBegin, bandEnd);
    }
    // An owned window never sinks below its owner (or the owner's owner) in the same band.
    for (WindowRecord* o = lookup(rec.owner); o != nullptr; o = lookup(o->owner)) {
        auto ownerAt = std::find(z.begin(), z.end(), o->handle);
        if (ownerAt != z.end() && ownerAt < pos && topmost(o->handle) == isTop) pos = ownerAt;
    }
    pos = z.insert(pos, rec.handle);
    // Windows it owns (directly or through others) stay above it, in their order, as on Windows.
    auto ownedByRec = [&](HWND x) {
        for (WindowRecord* r = lookup(x); r != nullptr && r->owner != nullptr; r = lookup(r->owner))
            if (r->owner == rec.handle) return true;
        return false;
    };
    std::vector<HWND> lifted;
    for (auto it = pos + 1; it != z.end();) {
        if (topmost(*it) == isTop && ownedByRec(*it)) {
            lifted.push_back(*it);
            it = z.erase(it);
        } else {
            ++it;
        }
    }
    if (!lifted.empty()) {
        pos = std::find(z.begin(), z.end(), rec.handle);
        z.insert(pos, lifted.begin(), lifted.end());
    }
}

std::vector<HWND> nativeRaiseOrder(HWND h) {
    const auto& z = table().zorder;
    auto at = std::find(z.begin(), z.end(), h);
    if (at == z.end()) return {};
    std::vector<HWND> order{h};
    for (auto it = std::make_reverse_iterator(at); it != z.rend(); ++it) {
        WindowRecord* r = lookup(*it);
        if (r && (r->style & WS_VISIBLE)) order.push_back(*it);
    }
    return order;
}

bool isTopLevel(const WindowRecord& rec) { return !(rec.style & WS_CHILD) || !rec.parent; }

WindowRecord* rootOf(WindowRecord* rec) {
    while (rec && !isTopLevel(*rec)) rec = lookup(rec->parent);
    return rec;
}

POINT clientOriginOnScreen(const WindowRecord& rec) {
    RECT wr = windowRectOnScreen(rec);
    return POINT{wr.left + rec.inset.left, wr.top + rec.inset.top};
}

RECT windowRectOnScreen(const WindowRecord& rec) {
    if (isTopLevel(rec)) return rec.rect;
    WindowRecord* parent = lookup(rec.parent);
    POINT o = parent ? clientOriginOnScreen(*parent) : POINT{};
    return RECT{rec.rect.left + o.x, rec.rect.top + o.y, rec.rect.right + o.x, rec.rect.bottom + o.y};
}

bool visibleChain(const WindowRecord& rec) {
    const WindowRecord* r = &rec;
    while (r) {
        if (!(r->style & WS_VISIBLE)) return false;
        if (isTopLevel(*r)) return true;
        r = lookup(r->parent);
    }
    return false;
}

bool isDescendant(HWND ancestor, HWND h) {
    WindowRecord* rec = lookup(h);
    while (rec && !isTopLevel(*rec)) {
        if (rec->parent == ancestor) return true;
        rec = lookup(rec->parent);
    }
    return false;
}

bool chainEnabled(HWND h) {
    for (WindowRecord* r = lookup(h); r; r = isTopLevel(*r) ? nullptr : lookup(r->parent))
        if (!r->enabled) return false;
    return lookup(h) != nullptr;
}

}  // namespace platform::ui::detail
