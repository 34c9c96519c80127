/*
 * Turns a workspace's docking layout into a JSON document and back, together with the pool of pane
 * ids the workspace has used. A load takes the document from the file or builds the default one,
 * fills the pool from it and then restores the docking tree. A save goes the other way: pane
 * states first, then the layout, the ids and the write. The load sets layoutLoaded and the save
 * refuses to run without it, so a layout that was never loaded cannot replace the file.
 */
#include "ui/docking/workspace_layout_file.h"

#include <algorithm>

#include "app/json_files.h"
#include "core/trace_print.h"
#include "platform/ui/monitors.h"
#include "ui/docking/docking_layout_json.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/kept_aside_json.h"
#include "ui/docking/window_state_document.h"
#include "ui/docking/workspace.h"
#include "ui/docking/workspace_panes.h"

namespace ui::docking {

namespace fs = std::filesystem;

fs::path layoutFilePath(const fs::path& root, const std::string& key) { return root / "conf" / (key + "_layout.json"); }

Json::Value makeLayoutTabsJson(int type, unsigned id, const char* titleUtf8) {
    Json::Value pane(Json::objectValue);
    pane["type"] = type;
    pane["id"] = id;
    pane["group"] = 0;
    pane["title"] = titleUtf8;
    Json::Value node(Json::objectValue);
    node["kind"] = "tabs";
    node["active"] = 0;
    node["first"] = 0;
    node["panes"] = Json::Value(Json::arrayValue);
    node["panes"].append(pane);
    return node;
}

Json::Value makeLayoutSplitJson(const char* dir, double ratio, Json::Value a, Json::Value b) {
    Json::Value node(Json::objectValue);
    node["kind"] = "split";
    node["dir"] = dir;
    node["ratio"] = ratio;
    node["a"] = std::move(a);
    node["b"] = std::move(b);
    return node;
}

// The five panes take ids 1001 to 1005, and loadPaneIdState does not let the high-water mark start
// below that last one.
Json::Value buildDefaultLayout(int screenW, int screenH) {
    Json::Value v(Json::objectValue);
    v["version"] = 3;
    v["main"] = makeLayoutSplitJson(
        "v", 0.75,
        makeLayoutSplitJson("h", 0.8, makeLayoutTabsJson(12, 1001, "行情"),
                            makeLayoutTabsJson(13, 1002, "交易面板-未选合约-未选策略")),
        makeLayoutSplitJson("h", 0.8, makeLayoutTabsJson(17, 1003, "策略列表"), makeLayoutTabsJson(40, 1004, "操作日志")));
    Json::Value f(Json::objectValue);
    // The float is 1000 by 400 and centred: a 1920 x 1080 screen gives 460, 340, 1460, 740. An
    // 800-wide screen gives a left edge of -100.
    const int l = (screenW - 1000) / 2, t = (screenH - 400) / 2;
    f["l"] = l;
    f["t"] = t;
    f["r"] = l + 1000;
    f["b"] = t + 400;
    f["visible"] = true;
    f["tree"] = makeLayoutTabsJson(11, 1005, "选择合约");
    v["floats"] = Json::Value(Json::arrayValue);
    v["floats"].append(f);
    return v;
}

// Marks an id as taken: the high-water mark rises to it if it is larger, and an inactive entry
// with that id goes, so a caller can append a fresh one without making a duplicate.
void reservePaneId(PaneIdPool& pool, unsigned id) {
    if (id > static_cast<unsigned>(pool.highWater)) pool.highWater = static_cast<int>(std::min<unsigned>(id, 0x7FFFFFFF));
    pool.inactive.erase(std::remove_if(pool.inactive.begin(), pool.inactive.end(),
                                       [&](const auto& e) { return static_cast<unsigned>(e.first) == id; }),
                        pool.inactive.end());
}

// Recurses into a and loops along b, so the stack depth grows with the nesting of a alone. A
// missing child reads as a null value, which isObject rejects, and that ends the walk.
void reservePaneIdsInTree(PaneIdPool& pool, const Json::Value& start) {
    const Json::Value* node = &start;
    while (node->isObject()) {
        const Json::Value& panes = (*node)["panes"];
        if (panes.isArray())
            for (const Json::Value& p : panes)
                if (p.isObject() && p["id"].isUInt()) reservePaneId(pool, p["id"].asUInt());
        reservePaneIdsInTree(pool, (*node)["a"]);
        node = &(*node)["b"];
    }
}

void loadPaneIdState(PaneIdPool& pool, const Json::Value& doc) {
    pool.highWater = 1005;
    pool.inactive.clear();
    if (!doc.isObject()) return;
    // Clamped so that it fits the int: 12 becomes 1005 and 4000000000 becomes 2147483647.
    if (doc["paneIdHighWater"].isUInt()) pool.highWater = static_cast<int>(std::clamp<unsigned>(doc["paneIdHighWater"].asUInt(), 1005u, 0x7FFFFFFFu));
    const Json::Value& inactive = doc["inactivePanes"];
    if (inactive.isArray())
        for (const Json::Value& e : inactive) {
            if (!e.isObject() || !e["id"].isUInt() || !e["type"].isInt()) continue;
            const unsigned id = e["id"].asUInt();
            const int type = e["type"].asInt();
            if (id == 0 || type <= 1 || id > 0x7FFFFFFFu) continue;
            // Drops an earlier entry with the same id first, so of two entries for 1010 the later
            // type stays.
            reservePaneId(pool, id);
            pool.inactive.emplace_back(static_cast<int>(id), type);
        }
    // Runs after the inactive list is read, so a pane found in the layout is taken off that list.
    reservePaneIdsInTree(pool, doc["main"]);
    if (doc["floats"].isArray())
        for (const Json::Value& f : doc["floats"])
            if (f.isObject()) reservePaneIdsInTree(pool, f["tree"]);
}

bool loadWorkspaceLayout(const fs::path& root, QKWorkspace& ws) {
    waitForUiWriterIdle();  // a pane-state write of this workspace still queued finishes first
    if (ws.beingDeleted || ws.manager.hwnd() == nullptr) return false;
    const fs::path path = layoutFilePath(root, ws.key);
    Json::Value doc;
    const bool fromFile = loadVersionedJsonFile(path, 3, doc) == VersionedFile::Usable;
    const int sw = platform::ui::GetSystemMetrics(platform::ui::SM_CXSCREEN);
    const int sh = platform::ui::GetSystemMetrics(platform::ui::SM_CYSCREEN);
    if (!fromFile) doc = buildDefaultLayout(sw, sh);  // written with the next save only
    loadPaneIdState(ws.paneIds, doc);
    bool ok = restoreDockingLayout(ws.manager, doc);
    if (!ok && fromFile) {
        keepJsonFileAside(path, ".unreadable");  // the default written over it later loses nothing
        doc = buildDefaultLayout(sw, sh);
        // Starts the pool afresh, so ids from the rejected document do not linger.
        loadPaneIdState(ws.paneIds, doc);
        ok = restoreDockingLayout(ws.manager, doc);
    }
    // Set whatever the restore returned, so saveWorkspaceLayout may write from here on.
    ws.layoutLoaded = true;
    return ok;
}

bool saveWorkspaceLayout(const fs::path& root, QKWorkspace& ws) {
    if (ws.beingDeleted || ws.manager.hwnd() == nullptr || !ws.layoutLoaded) return false;
    if (!checkpointWorkspacePanes(ws)) return false;  // the old layout file stays
    Json::Value doc = saveDockingLayout(ws.manager, ws.hiddenFloats);
    // Live panes outside the layout are added to a copy, so ws.paneIds stays as it was and
    // repeated saves do not pile up entries.
    PaneIdPool copy = ws.paneIds;
    for (QKDockingPane* p : livePanes()) {
        if (QKWorkspaceList::instance().findPaneWorkspace(p) != &ws) continue;
        if (p->isSavedInLayout() || p->paneId() == 0 || p->paneType() <= 1) continue;
        reservePaneId(copy, static_cast<unsigned>(p->paneId()));
        copy.inactive.emplace_back(p->paneId(), p->paneType());
    }
    doc["paneIdHighWater"] = static_cast<Json::UInt>(copy.highWater);
    Json::Value inactive(Json::arrayValue);
    for (const auto& [id, type] : copy.inactive) {
        Json::Value e(Json::objectValue);
        e["id"] = static_cast<Json::UInt>(id);
        e["type"] = type;
        inactive.append(e);
    }
    doc["inactivePanes"] = inactive;
    return writeJsonFileAtomic(layoutFilePath(root, ws.key), doc);
}

}  // namespace ui::docking
