#include "ui/docking/pane_type_registry.h"

#include <set>

#include "core/trace_print.h"
#include "ui/docking/docking_pane.h"

namespace ui::docking {

namespace {

// While both lookups are null, every workspace key compares equal, so a pane id must then be
// unique among all live panes.
const void* (*g_workspaceOfHost)(platform::ui::HWND) = nullptr;
const void* (*g_workspaceOfPane)(QKDockingPane*) = nullptr;

struct ProgramPaneType {
    int type;
    const char* className;
    bool dockable;
    bool restoreExcluded;
};

constexpr ProgramPaneType kProgramPaneTypes[] = {
    {11, "CDockingContractSelectWnd", false, false},
    {12, "CDockingContractChartWnd", true, false},
    {13, "CDockingContractDOMWnd", true, false},
    {14, "CDockingCTPAccountBalanceWnd", true, false},
    {15, "CDockingCTPPositionWnd", true, false},
    {16, "CDockingCTPOrderWnd", true, false},
    {17, "CDockingCTPStrategyWnd", true, false},
    {18, "CDockingTriggerLineConfigWnd", true, false},
    {20, "CDockingMultiLegPropertyWnd", true, false},
    {21, "CDockingOptionUnderlyingOverviewWnd", true, false},
    {30, "CDockingCTPAutotradeWnd", true, false},
    {31, "CDockingCTPAutotradeHistoryWnd", true, false},
    {32, "CDockingCTPAutotradeLogWnd", true, false},
    {33, "CDockingCTPStrategyOrderHistoryWnd", true, false},
    {34, "CDockingStrategyPositionReportWnd", true, false},
    {35, "CDockingCTPTradeDirectlyWnd", true, false},
    {36, "CDockingCTPAccountPerformanceReportWnd", true, false},
    {37, "CDockingCTPStockOptionCombManagerWnd", true, false},
    {38, "CDockingCTPAutotradePropertyWnd", false, false},
    {39, "CDockingSystemConfigWnd", false, false},
    {40, "CDockingOutputWnd", true, false},
    {41, "CDockingCTPSettlementWnd", true, false},
    {50, "CDockingPerformanceTestWnd", false, false},
    {52, "CDockingMultiAccountBalanceWnd", true, false},
    {53, "CDockingAccountConnectionWnd", true, false},
    {54, "CDockingOverlayShapePropertyWnd", false, false},
    {55, "CDockingIndicatorManagerWnd", false, false},
    {56, "CDockingRiskLimitWnd", true, false},
    {57, "CDockingMessageVolumeWnd", true, false},
    {58, "CDockingChangePasswordWnd", false, false},
    {59, "CDockingTriggerLineListWnd", true, false},
    {62, "CDockingPaperCtpReplayWnd", false, true},
    {64, "CDockingNoticeWnd", true, false},
    {65, "CDockingNoticeWnd", true, false},
    {66, "CDockingPatternMatchWnd", true, false},
    {67, "CDockingToolbarQuickSettingWnd", false, false},
    {68, "CDockingAccountGroupSettingWnd", false, false},
    {69, "CDockingWebViewWnd", true, false},
    {70, "CDockingFollowDeviationWnd", true, false},
    {71, "CDockingAccountAnalysisWnd", true, false},
    {72, "CDockingRRGWnd", true, false},
    {73, "CDockingIndicatorSettingWnd", false, false},
    {74, "CDockingPaperCtpCsvMappingWnd", false, true},
};
// Adding or dropping a row stops the build until the count is adjusted. It does not notice a
// repeated id; the registration loop would keep the first such row.
static_assert(std::size(kProgramPaneTypes) == 43);

}  // namespace

// A function-local static, because registrations run during static initialisation: a
// namespace-scope map could still be unconstructed when another source file registers its pane.
std::map<int, PaneTypeEntry>& PaneTypeRegistry() {
    static std::map<int, PaneTypeEntry> registry;
    return registry;
}

// A plain flag, not a count: clearing it once ends the restore state, however often it was set.
bool& layoutRestoreInProgress() {
    static bool inProgress = false;
    return inProgress;
}

void setPaneWorkspaceLookups(const void* (*ofHost)(platform::ui::HWND), const void* (*ofPane)(QKDockingPane*)) {
    g_workspaceOfHost = ofHost;
    g_workspaceOfPane = ofPane;
}

// The types whose factory is still the stand-in.
static std::set<int>& standInTypes() {
    // Built on first use for the same reason as the registry, since registerPaneType touches both.
    static std::set<int> types;
    return types;
}

void registerPaneType(int type, PaneFactory factory, bool dockable, bool restoreExcluded) {
    if (!factory) return;
    standInTypes().erase(type);
    PaneTypeEntry& e = PaneTypeRegistry()[type];
    e.factory = std::move(factory);
    e.dockable = dockable;
    e.restoreExcluded = restoreExcluded;
}

QKDockingPane* createPaneByType(int type, const char16_t* title, int paneId, platform::ui::HWND host) {
    auto& registry = PaneTypeRegistry();
    // Looked up with find, since operator[] would add an empty entry for an unknown type and make
    // it look registered.
    auto it = registry.find(type);
    if (it == registry.end() || paneId == 0) return nullptr;
    const void* workspace = g_workspaceOfHost != nullptr ? g_workspaceOfHost(host) : nullptr;
    // Ids are unique per workspace only: id 5 may live in two workspaces at once. If the host has
    // no workspace, the id clashes with panes that have none either.
    for (QKDockingPane* p : livePanes()) {
        if (p->paneId() != paneId) continue;
        const void* other = g_workspaceOfPane != nullptr ? g_workspaceOfPane(p) : nullptr;
        if (other == workspace) return nullptr;
    }
    if (it->second.restoreExcluded && layoutRestoreInProgress()) return nullptr;
    QKDockingPane* pane = it->second.factory();
    if (pane == nullptr) return nullptr;
    // Type and flag are set before create(), so they are already in place while the window is
    // being made.
    pane->setPaneType(type);
    pane->setDockable(it->second.dockable);
    if (!pane->create(title, host, paneId)) {
        // A failed create() may leave a window behind; it is destroyed while its pane object still
        // exists, and only then is the object deleted.
        if (pane->hwnd() != nullptr) pane->destroyWindow();
        delete pane;
        return nullptr;
    }
    // Runs only for a pane whose window, type and id are in place.
    pane->onPaneCreated();
    return pane;
}

void registerProgramPaneTypes() {
    for (const ProgramPaneType& t : kProgramPaneTypes) {
        if (PaneTypeRegistry().count(t.type) != 0) continue;  // the pane's own factory is in already
        const int type = t.type;
        // The lambda copies the type and the pointer; the name is a string literal, so it outlives
        // the loop.
        const char* name = t.className;
        registerPaneType(
            type,
            [type, name]() -> QKDockingPane* {
                TracePrint("pane type %d (%s) is not built yet; no pane created\n", type, name);
                return nullptr;
            },
            t.dockable, t.restoreExcluded);
        standInTypes().insert(type);
    }
}

bool paneTypeBuilt(int type) { return PaneTypeRegistry().count(type) != 0 && standInTypes().count(type) == 0; }

}  // namespace ui::docking
