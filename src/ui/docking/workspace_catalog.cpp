/*
 * Keeps three things in step: the catalog file, the catalog in the application settings and the
 * live workspace list. At the start data goes from the file to the settings and from there into
 * new workspaces; a save goes the other way, from the list through rebuildCatalogFromList to the
 * settings and then the file. After a read the settings hold at least one entry and a current key
 * that names one of them. The remaining functions find unused keys and default float rectangles,
 * and copy or delete a workspace's files.
 */
#include "ui/docking/workspace_catalog.h"

#include <set>
#include <system_error>

#include "app/app_settings.h"
#include "app/json_files.h"
#include "core/trace_print.h"
#include "platform/ui/geometry.h"
#include "platform/ui/monitors.h"
#include "platform/ui/styles.h"
#include "ui/docking/docking_layout_json.h"
#include "ui/docking/docking_mini_frame.h"
#include "ui/docking/workspace.h"
#include "ui/docking/workspace_layout_file.h"

namespace ui::docking {

namespace fs = std::filesystem;
namespace pui = platform::ui;
using pui::RECT;

namespace {

// A copied pane of this type goes through relinkPatternChart.
constexpr int kPatternPaneType = 66;
// The type asked for when the state file of a linked chart is checked.
constexpr int kChartPaneType = 12;

WorkspaceCatalogEntry defaultEntry() {
    WorkspaceCatalogEntry e;
    e.key = "default";
    e.name = "工作区1";
    return e;
}

bool isPaneStateFileName(const fs::path& p) {
    const std::string name = p.filename().string();
    return name.rfind("window_", 0) == 0 && p.extension() == ".json";
}

// The copy of a pattern-matching pane's state keeps its chart link only when the chart is a pane of
// the source workspace with a valid state file; the link then names the copy's workspace.
void relinkPatternChart(const fs::path& root, const std::string& source, const std::string& target, Json::Value& doc) {
    if (!doc["state"].isObject() || !doc["state"]["pattern"].isObject()) return;
    Json::Value& pattern = doc["state"]["pattern"];
    const Json::Value& chart = pattern["chart"];
    // A chart without a usable state file reads back without "paneId", so its link is dropped.
    const bool linked = chart.isObject() && chart["workspaceKey"].isString() && chart["workspaceKey"].asString() == source &&
                        chart["paneId"].isUInt() && chart["paneId"].asUInt() != 0 &&
                        readPaneStateFile(root, source, chart["paneId"].asUInt(), kChartPaneType).isMember("paneId");
    if (linked) pattern["chart"]["workspaceKey"] = target;
    else pattern.removeMember("chart");
}

// On false some files may already be written; duplicateWorkspaceFiles removes them. A source
// without a folder has nothing to copy and counts as success.
bool copyPaneStateFiles(const fs::path& root, const std::string& source, const std::string& target) {
    const fs::path folder = root / "data" / "window" / source;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return true;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec) || !isPaneStateFileName(entry.path())) continue;
        // This first read only learns the id and type. The file must then lie at the path
        // belonging to that id, and the second read checks it as the state of that pane. A file
        // that fails either test is skipped and does not stop the copy.
        const Json::Value probe = readJsonFile(entry.path());
        if (!probe["paneId"].isUInt() || !probe["paneType"].isInt()) continue;
        const uint32_t id = probe["paneId"].asUInt();
        const int32_t type = probe["paneType"].asInt();
        if (entry.path() != paneStateFilePath(root, source, id)) continue;
        Json::Value doc = readPaneStateFile(root, source, id, type);
        if (!doc.isMember("paneId")) continue;
        if (type == kPatternPaneType) relinkPatternChart(root, source, target, doc);
        if (!writePaneStateFile(root, target, id, type, std::move(doc))) return false;
    }
    return !ec;
}

}  // namespace

fs::path workspaceCatalogPath(const fs::path& root) { return root / "conf" / "workspaces.json"; }

// Returns what loadVersionedJsonFile said about the file, not whether the default entry was
// needed: a usable file without one valid entry still returns Usable.
VersionedFile readWorkspaceCatalog(const fs::path& root) {
    AppSettings& s = appSettings();
    s.workspaceCatalog.clear();
    s.currentWorkspaceKey = "default";
    Json::Value doc;
    const VersionedFile state = loadVersionedJsonFile(workspaceCatalogPath(root), 1, doc);
    if (state == VersionedFile::Usable && doc["workspaces"].isArray()) {
        std::set<std::string> seen;
        for (const Json::Value& w : doc["workspaces"]) {
            // Only accepted entries count towards the limit, and of two entries with the same key
            // the first wins. Types are tested before each conversion because jsoncpp throws on a
            // value it cannot convert.
            if (static_cast<int>(s.workspaceCatalog.size()) == kMaxCatalogEntries) break;
            if (!w.isObject() || !w["key"].isString()) continue;
            const std::string key = w["key"].asString();
            if (!isValidWorkspaceKey(key) || !seen.insert(key).second) continue;
            WorkspaceCatalogEntry e;
            e.key = key;
            e.name = w["name"].isString() ? w["name"].asString() : "工作区";
            e.floatingHost = w["host"].isString() && w["host"].asString() == "float";
            e.maximized = w["maximized"].isBool() && w["maximized"].asBool();
            const Json::Value& r = w["rect"];
            // Four integers or nothing: a partial or mistyped rect leaves the entry's default
            // values.
            if (r.isArray() && r.size() == 4 && r[0].isInt() && r[1].isInt() && r[2].isInt() && r[3].isInt()) {
                e.left = r[0].asInt();
                e.top = r[1].asInt();
                e.right = r[2].asInt();
                e.bottom = r[3].asInt();
            }
            s.workspaceCatalog.push_back(std::move(e));
        }
        if (doc["current"].isString() && seen.count(doc["current"].asString()) != 0)
            s.currentWorkspaceKey = doc["current"].asString();
    }
    if (s.workspaceCatalog.empty()) {
        s.workspaceCatalog.push_back(defaultEntry());
        s.currentWorkspaceKey = "default";
    } else {
        // With the keys ws_1 and ws_2 and a "current" of ws_9, the key is still "default" here;
        // that is not listed either, so ws_1 becomes current.
        bool named = false;
        for (const WorkspaceCatalogEntry& e : s.workspaceCatalog) named = named || e.key == s.currentWorkspaceKey;
        if (!named) s.currentWorkspaceKey = s.workspaceCatalog.front().key;
    }
    return state;
}

bool writeWorkspaceCatalog(const fs::path& root) {
    const AppSettings& s = appSettings();
    Json::Value doc(Json::objectValue);
    // The same number that readWorkspaceCatalog passes to loadVersionedJsonFile, so the two change
    // together.
    doc["version"] = 1;
    doc["current"] = s.currentWorkspaceKey;
    Json::Value list(Json::arrayValue);
    for (const WorkspaceCatalogEntry& e : s.workspaceCatalog) {
        Json::Value w(Json::objectValue);
        w["key"] = e.key;
        w["name"] = e.name;
        w["host"] = e.floatingHost ? "float" : "main";
        w["maximized"] = e.maximized;
        Json::Value r(Json::arrayValue);
        for (int v : {e.left, e.top, e.right, e.bottom}) r.append(v);
        w["rect"] = std::move(r);
        list.append(std::move(w));
    }
    doc["workspaces"] = std::move(list);
    if (writeJsonFileAtomic(workspaceCatalogPath(root), doc)) return true;
    TracePrint("[WINDOW-STATE] workspace catalog save failed\n");
    return false;
}

namespace {

// Replaces the whole catalog: an entry without a live workspace drops out, and the order becomes
// that of the list. Without a current workspace the earlier current key stays.
void rebuildCatalogFromList() {
    AppSettings& s = appSettings();
    QKWorkspaceList& list = QKWorkspaceList::instance();
    s.workspaceCatalog.clear();
    for (const auto& ws : list.workspaces()) {
        WorkspaceCatalogEntry e;
        e.key = ws->key;
        e.name = cstringToUtf8(ws->title);
        QKDockingMiniFrame* frame = ws->floatFrame;
        e.floatingHost = frame != nullptr;
        if (frame != nullptr && frame->hwnd() != nullptr) {
            e.maximized = frame->maximized();
            RECT r = frame->restoreRect();
            // A maximised frame is stored with the rectangle it returns to. The current window
            // rectangle is used when the frame is not maximised or that rectangle is empty.
            if (!e.maximized || pui::IsRectEmpty(r)) pui::GetWindowRect(frame->hwnd(), &r);
            e.left = r.left;
            e.top = r.top;
            e.right = r.right;
            e.bottom = r.bottom;
        }
        s.workspaceCatalog.push_back(std::move(e));
    }
    if (list.current != nullptr) s.currentWorkspaceKey = list.current->key;
}

}  // namespace

bool snapshotWorkspaceCatalog(const fs::path& root) {
    rebuildCatalogFromList();
    return writeWorkspaceCatalog(root);
}

void restoreWorkspacesAtStart(const fs::path& root, pui::HWND mainFrame, const WorkspaceStartHooks& hooks) {
    // The catalog is written back below only when the file was usable, so this function does not
    // replace a missing or unusable one.
    const bool fromFile = readWorkspaceCatalog(root) == VersionedFile::Usable;
    QKWorkspaceList& list = QKWorkspaceList::instance();
    const AppSettings& s = appSettings();
    for (const WorkspaceCatalogEntry& e : s.workspaceCatalog) {
        QKWorkspace* ws = list.createWorkspace(e.key, utf8ToCStringW(e.name), mainFrame, list.nextControlId++);
        if (ws == nullptr) continue;
        if (hooks.installCallbacks) hooks.installCallbacks(*ws);
        // A docked workspace is only created and hidden here; of these the chosen one alone gets
        // its layout, further down.
        if (!e.floatingHost) {
            ws->setVisible(false);
            continue;
        }
        RECT r{e.left, e.top, e.right, e.bottom};
        // The subtraction is done in 64 bits because the file may hold extreme values: 2000000000
        // minus -2000000000 does not fit a 32-bit int. A rectangle narrower than 200 or lower than
        // 150 is replaced.
        if (int64_t{r.right} - r.left < 200 || int64_t{r.bottom} - r.top < 150) r = defaultFloatRect(mainFrame);
        if (!ws->floatOut(mainFrame, r)) {
            ws->setVisible(false);
            continue;
        }
        // The layout is loaded after floatOut, which makes the manager window anew and empty.
        loadWorkspaceLayout(root, *ws);
        if (QKDockingMiniFrame* frame = ws->floatFrame; frame != nullptr && frame->hwnd() != nullptr) {
            frame->recalcLayout();
            frame->fitHostedManager();
            pui::ShowWindow(frame->hwnd(), pui::SW_SHOWNA);
            if (e.maximized && !frame->maximized()) frame->toggleMaximize();
        }
    }
    if (list.workspaces().empty())
        if (QKWorkspace* ws = list.createWorkspace("default", u"工作区1", mainFrame, list.nextControlId++)) ws->setVisible(false);

    QKWorkspace* chosen = list.findByKey(s.currentWorkspaceKey);
    // A docked workspace is preferred as the current one; a floating one named by the catalog
    // stays chosen only when nothing is docked.
    if (chosen != nullptr && chosen->floating != 0) {
        QKWorkspace* docked = nullptr;
        for (const auto& ws : list.workspaces())
            if (ws->floating == 0) {
                docked = ws.get();
                break;
            }
        if (docked != nullptr) chosen = docked;
    } else if (chosen == nullptr) {
        for (const auto& ws : list.workspaces())
            if (ws->floating == 0) {
                chosen = ws.get();
                break;
            }
    }
    // Reached when the key matches no workspace and none is docked.
    if (chosen == nullptr) {
        list.current = nullptr;
        rebuildCatalogFromList();
        if (fromFile) writeWorkspaceCatalog(root);
        return;
    }
    if (chosen->floating == 0) {
        if (!chosen->layoutLoaded) {
            loadWorkspaceLayout(root, *chosen);
            // Hiding collects any float that the load made visible, so that setVisible(true) below
            // shows it again along with the manager.
            chosen->setVisible(false);
            if (hooks.setPaneTimers) hooks.setPaneTimers(*chosen, false);
        }
        if (list.current != nullptr && list.current != chosen) list.current->setVisible(false);
        list.current = chosen;
        chosen->setVisible(true);
    } else if (!chosen->layoutLoaded) {
        loadWorkspaceLayout(root, *chosen);
    }
    if (hooks.setPaneTimers) hooks.setPaneTimers(*chosen, true);
    rebuildCatalogFromList();
    if (fromFile) writeWorkspaceCatalog(root);
}

std::string makeUniqueWorkspaceKey(std::time_t now) {
    const AppSettings& s = appSettings();
    // For the time 100 the keys tried are ws_100, ws_100_1, ws_100_2 and so on. Both the live list
    // and the settings are searched, as either may hold a key the other lacks.
    for (int n = 0;; ++n) {
        const std::string key = "ws_" + std::to_string(static_cast<long long>(now)) + (n == 0 ? "" : "_" + std::to_string(n));
        bool taken = QKWorkspaceList::instance().findByKey(key) != nullptr;
        for (const WorkspaceCatalogEntry& e : s.workspaceCatalog) taken = taken || e.key == key;
        if (!taken) return key;
    }
}

RECT defaultFloatRect(pui::HWND host) {
    pui::HMONITOR m = host != nullptr ? pui::MonitorFromWindow(host, pui::MONITOR_DEFAULTTONULL) : nullptr;
    if (m == nullptr) m = pui::MonitorFromPoint(pui::POINT{0, 0}, pui::MONITOR_DEFAULTTOPRIMARY);
    pui::MONITORINFOEXW mi{};
    // Stands in when no monitor information is available. It gives w2 = 1024 and h2 = 640, so the
    // result is 128, 80, 1152, 720.
    RECT area{0, 0, 1280, 800};
    if (pui::GetMonitorInfoW(m, &mi)) area = mi.rcWork;
    const int w = pui::Width(area), h = pui::Height(area);
    const int w2 = w * 4 / 5, h2 = h * 4 / 5;
    const int left = area.left + (w - w2) / 2, top = area.top + (h - h2) / 2;
    return RECT{left, top, left + w2, top + h2};
}

bool duplicateWorkspaceFiles(const fs::path& root, const std::string& source, const std::string& target) {
    if (!isValidWorkspaceKey(source) || !isValidWorkspaceKey(target) || source == target) return false;
    const fs::path targetLayout = layoutFilePath(root, target);
    const fs::path targetFolder = root / "data" / "window" / target;
    std::error_code ec;
    // The clean-up below relies on this test: the target's layout and folder did not exist before,
    // so what is removed there was made by this call.
    if (fs::exists(targetLayout, ec) || fs::exists(targetFolder, ec)) return false;
    const Json::Value layout = readJsonFile(layoutFilePath(root, source));
    if (!layout["version"].isInt() || layout["version"].asInt() != 3) return false;
    // The layout is written after the pane files, so a failed pane copy leaves no layout behind.
    // It is copied unchanged because the copied panes keep their ids.
    if (copyPaneStateFiles(root, source, target) && writeJsonFileAtomic(targetLayout, layout)) return true;
    fs::remove_all(targetFolder, ec);
    fs::remove(targetLayout, ec);
    fs::path tmp = targetLayout;
    tmp += ".tmp";
    fs::remove(tmp, ec);
    return false;
}

void deletePaneStateFolder(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file(ec) && entry.path().extension() == ".json") fs::remove(entry.path(), ec);
    // Removes an empty folder only: if anything but .json files was inside, the folder stays with
    // it and the error is ignored.
    fs::remove(folder, ec);
}

}  // namespace ui::docking
