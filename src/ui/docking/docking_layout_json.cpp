/*
 * Turns a manager's layout into JSON and back, and into a text dump. Restoring checks the outer
 * shape first, then destroys the present layout and reads the trees from the leaves up, creating
 * panes and pane frames on the way; each float is read into a window of its own. Damaged parts are
 * dropped singly: a bad pane entry is skipped, a tab node without panes disappears, and a split
 * left with one child is replaced by that child.
 */
#include "ui/docking/docking_layout_json.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/monitors.h"
#include "platform/ui/styles.h"
#include "ui/docking/docking_manager.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/pane_type_registry.h"

namespace ui::docking {

namespace {

bool isInt(const Json::Value& v) { return v.isInt(); }
bool isUInt(const Json::Value& v) { return v.isUInt(); }

// Two spaces per level, so depth 2 is indented by four. A missing node gets the line "empty",
// which also shows a manager without a layout.
void dumpNode(const DockLayoutNode* n, int depth, std::string& out) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    if (n == nullptr) {
        out += "empty\n";
        return;
    }
    // Numbers and fixed words go through this buffer; titles, whose length has no limit here, are
    // appended to the string directly.
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s (%d,%d)-(%d,%d)", n->isTabNode ? "tabs" : (n->direction == 0 ? "split h" : "split v"),
                  n->rect.left, n->rect.top, n->rect.right, n->rect.bottom);
    out += buf;
    if (!n->isTabNode) {
        std::snprintf(buf, sizeof buf, " ratio %.2f\n", static_cast<double>(n->ratio));
        out += buf;
        dumpNode(n->first.get(), depth + 1, out);
        dumpNode(n->second.get(), depth + 1, out);
        return;
    }
    out += ":";
    if (n->frame != nullptr) {
        const auto& panes = n->frame->panes();
        for (size_t i = 0; i < panes.size(); ++i) {
            out += ' ';
            if (static_cast<int>(i) == n->frame->activeIndex()) out += '*';
            out += cstringToUtf8(panes[i]->title());
        }
    }
    out += '\n';
}

// The tab a saved index names, through the map of array elements to created tabs.
int translateIndex(int saved, const std::vector<int>& map) {
    // With the map {0, -1, 1}, saved 2 gives tab 1, and saved 1, whose pane was not created, moves
    // on to the next one, also tab 1. With {0, -1}, saved 1 finds nothing after it and falls back
    // to tab 0. The caller must keep negative values out, as they would index before the map.
    const int n = static_cast<int>(map.size());
    if (saved >= n) return 0;
    for (int i = saved; i < n; ++i)
        if (map[i] >= 0) return map[i];
    for (int i = saved - 1; i >= 0; --i)
        if (map[i] >= 0) return map[i];
    return 0;
}

// Moves a floating rectangle into the work area of its nearest monitor (left and top win when it is
// larger than the work area); kept as it is when the monitor cannot be read.
platform::ui::RECT clampToWorkArea(platform::ui::RECT r) {
    namespace pui = platform::ui;
    pui::MONITORINFOEXW mi{};
    if (!pui::GetMonitorInfoW(pui::MonitorFromRect(&r, pui::MONITOR_DEFAULTTONEAREST), &mi)) return r;
    const pui::RECT& wa = mi.rcWork;
    int dx = 0, dy = 0;
    // The rectangle is shifted, not resized. In a work area from 0 to 1000, 900 to 1200 becomes
    // 700 to 1000. A width of 1200 cannot fit, so the left edge test, coming later, overrides the
    // first shift and gives 0 to 1200.
    if (r.right > wa.right) dx = wa.right - r.right;
    if (r.bottom > wa.bottom) dy = wa.bottom - r.bottom;
    if (r.left + dx < wa.left) dx = wa.left - r.left;
    if (r.top + dy < wa.top) dy = wa.top - r.top;
    return pui::RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

void restoreFloat(QKDockingManager& manager, const Json::Value& f, int& total) {
    namespace pui = platform::ui;
    if (!f.isObject() || !isInt(f["l"]) || !isInt(f["t"]) || !isInt(f["r"]) || !isInt(f["b"])) return;
    pui::RECT rect{f["l"].asInt(), f["t"].asInt(), f["r"].asInt(), f["b"].asInt()};
    // 64-bit: a corrupt pair of far-apart edges must not overflow the size check.
    if (int64_t{rect.right} - rect.left <= 49 || int64_t{rect.bottom} - rect.top <= 49) return;
    rect = clampToWorkArea(rect);
    // The window has to exist before the tree is read, since panes and pane frames are created for
    // its hosted manager.
    FloatingFrame* frame = manager.createFloatingFrame(rect);
    if (frame == nullptr) return;
    // Counts this float alone, so a float whose panes all failed is noticed even when the main
    // tree has restored some.
    int counter = 0;
    DockNodePtr tree = readLayoutNode(f["tree"], *frame->hostedManager(), counter);
    if (!tree || counter == 0) {
        pui::DestroyWindow(frame->frameWindow());  // the tree's frames go with the window
        return;
    }
    frame->hostedManager()->insertOrSetRoot(std::move(tree));
    frame->syncCaption();
    total += counter;
    // Shown without being activated. A missing "visible", or one that is not a boolean, counts as
    // true.
    if (!(f["visible"].isBool() && !f["visible"].asBool())) pui::ShowWindow(frame->frameWindow(), pui::SW_SHOWNA);
}

}  // namespace

std::string cstringToUtf8(const std::u16string& text) { return platform::os::utf16ToUtf8(text); }
std::u16string utf8ToCStringW(const std::string& text) { return platform::os::utf8ToUtf16(text); }

Json::Value writeLayoutNode(const DockLayoutNode* node) {
    // An empty main area is saved as null, which restoreDockingLayout accepts for "main".
    if (node == nullptr) return Json::Value(Json::nullValue);
    Json::Value v(Json::objectValue);
    if (node->isTabNode) {
        v["kind"] = "tabs";
        QKDockingPaneFrame* f = node->frame;
        v["active"] = f != nullptr ? f->activeIndex() : 0;
        v["first"] = f != nullptr ? f->firstVisibleTab() : 0;
        Json::Value panes(Json::arrayValue);
        if (f != nullptr)
            for (QKDockingPane* p : f->panes()) {
                // A tab node can end up with an empty "panes" array here; reading it back yields
                // no node.
                if (p->hwnd() == nullptr || !p->isSavedInLayout()) continue;
                Json::Value e(Json::objectValue);
                e["type"] = p->paneType();
                e["id"] = static_cast<Json::UInt>(p->paneId());
                e["group"] = p->linkGroup();
                e["title"] = cstringToUtf8(p->title());
                panes.append(e);
            }
        v["panes"] = panes;
        return v;
    }
    v["kind"] = "split";
    v["dir"] = node->direction == 1 ? "v" : "h";
    v["ratio"] = static_cast<double>(node->ratio);
    v["a"] = writeLayoutNode(node->first.get());
    v["b"] = writeLayoutNode(node->second.get());
    return v;
}

Json::Value saveDockingLayout(const QKDockingManager& manager, const std::vector<FloatingFrame*>& hiddenWithWorkspace) {
    Json::Value v(Json::objectValue);
    v["version"] = 3;
    v["main"] = writeLayoutNode(manager.root());
    Json::Value floats(Json::arrayValue);
    for (FloatingFrame* mini : manager.floats()) {
        // A float without a window or a tree has nothing to restore and is not written.
        if (mini->frameWindow() == nullptr || mini->hostedManager()->root() == nullptr) continue;
        Json::Value tree = writeLayoutNode(mini->hostedManager()->root());
        if (tree.isNull()) continue;
        platform::ui::RECT r;
        platform::ui::GetWindowRect(mini->frameWindow(), &r);
        Json::Value f(Json::objectValue);
        f["l"] = r.left;
        f["t"] = r.top;
        f["r"] = r.right;
        f["b"] = r.bottom;
        f["visible"] = platform::ui::IsWindowVisible(mini->frameWindow()) ||
                       std::find(hiddenWithWorkspace.begin(), hiddenWithWorkspace.end(), mini) != hiddenWithWorkspace.end();
        f["tree"] = std::move(tree);
        floats.append(std::move(f));
    }
    v["floats"] = std::move(floats);
    return v;
}

// Creates windows while it reads, so the caller must place the returned tree or destroy the window
// hosting it. `counter` grows by one for each pane put into a frame in the whole subtree. Null
// means that nothing in the subtree could be made.
DockNodePtr readLayoutNode(const Json::Value& value, QKDockingManager& manager, int& counter) {
    if (!value.isObject() || !value["kind"].isString()) return nullptr;
    const std::string kind = value["kind"].asString();
    if (kind == "split") {
        DockNodePtr a = readLayoutNode(value["a"], manager, counter);
        DockNodePtr b = readLayoutNode(value["b"], manager, counter);
        if (!a) return b;
        if (!b) return a;
        const int dir = value["dir"].isString() && value["dir"].asString() == "v" ? 1 : 0;
        // A missing ratio becomes 0.5, and makeSplitNode limits the rest: 0.02 turns into 0.1.
        const float ratio = value["ratio"].isNumeric() ? static_cast<float>(value["ratio"].asDouble()) : 0.5f;
        return makeSplitNode(dir, ratio, std::move(a), std::move(b));
    }
    if (kind != "tabs" || !value["panes"].isArray()) return nullptr;
    const Json::Value& panes = value["panes"];
    // Maps array elements to tabs. If the second of three panes cannot be made, the map ends as
    // {0, -1, 1}.
    std::vector<int> map(panes.size(), -1);
    QKDockingPaneFrame* frame = nullptr;
    int tab = 0;
    for (Json::ArrayIndex i = 0; i < panes.size(); ++i) {
        const Json::Value& e = panes[i];
        // Ids are passed on as int, so zero and values above the int range are refused; 3000000000
        // would turn negative in the cast.
        if (!e.isObject() || !isInt(e["type"]) || !isUInt(e["id"]) || e["id"].asUInt() == 0 ||
            e["id"].asUInt() > static_cast<unsigned>(std::numeric_limits<int>::max()))
            continue;
        const std::u16string title = e["title"].isString() ? utf8ToCStringW(e["title"].asString()) : std::u16string();
        QKDockingPane* p = createPaneByType(e["type"].asInt(), title.c_str(), static_cast<int>(e["id"].asUInt()), manager.hwnd());
        if (p == nullptr) continue;
        p->setLinkGroup(isInt(e["group"]) ? e["group"].asInt() : 0);
        // The frame is made with the first pane that works, so a node without usable panes leaves
        // no empty frame behind.
        if (frame == nullptr) frame = QKDockingPaneFrame::createInManager(&manager);
        // No frame holds this pane, so it is destroyed here. The next entry tries to make the
        // frame again.
        if (frame == nullptr) {
            p->destroyWindow();
            continue;
        }
        frame->addPane(p, false);
        map[i] = tab++;
        ++counter;
    }
    if (frame == nullptr) return nullptr;
    // The indices can be translated only now that the map is complete.
    const Json::Value& active = value["active"];
    const int a = isInt(active) ? active.asInt() : 0;
    frame->selectTab(a < 0 ? 0 : translateIndex(a, map));
    const Json::Value& first = value["first"];
    const int f = isInt(first) ? first.asInt() : 0;
    frame->setFirstVisibleTab(f < 0 ? 0 : translateIndex(f, map));  // limited to the tabs there are
    frame->layoutPanes();
    return makeTabNode(frame);
}

bool restoreDockingLayout(QKDockingManager& manager, const Json::Value& layout) {
    // The checks come before destroyAllPanes, so a refused layout leaves the present one standing.
    if (!layout.isObject() || !isInt(layout["version"]) || layout["version"].asInt() != 3) return false;
    if (!layout.isMember("main") || !(layout["main"].isNull() || layout["main"].isObject())) return false;
    if (!layout["floats"].isArray()) return false;
    manager.destroyAllPanes();
    // Set while the main tree and the floats are rebuilt; the function has no return between here
    // and the reset.
    layoutRestoreInProgress() = true;
    int counter = 0;
    // A null tree is allowed and leaves the main area empty, while the floats are still restored.
    manager.setRoot(readLayoutNode(layout["main"], manager, counter));
    for (const Json::Value& f : layout["floats"]) restoreFloat(manager, f, counter);
    layoutRestoreInProgress() = false;
    return true;
}

std::string dumpDockTree(const QKDockingManager& manager) {
    std::string out;
    dumpNode(manager.root(), 0, out);
    for (FloatingFrame* mini : manager.floats()) {
        if (mini->frameWindow() == nullptr) continue;
        platform::ui::RECT r;
        platform::ui::GetWindowRect(mini->frameWindow(), &r);
        char buf[160];
        std::snprintf(buf, sizeof buf, "float (%d,%d)-(%d,%d)%s\n", r.left, r.top, r.right, r.bottom,
                      platform::ui::IsWindowVisible(mini->frameWindow()) ? "" : " hidden");
        out += buf;
        // Depth 1 places the float's tree under its own line.
        dumpNode(mini->hostedManager()->root(), 1, out);
    }
    return out;
}

}  // namespace ui::docking
