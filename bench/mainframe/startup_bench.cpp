// The start-up a trader waits through: from the confirmation of the login list ("连接", which logs the
// paper account in) to a main frame whose chart of a sample contract draws bars. The workstation runs
// offscreen exactly as the program wires it, on the paper CTP, in a scratch working folder laid out as
// scripts/run lays it out over the sample market the set-up generated; its market data comes from the
// local service. The goal is 2 s; the figure is the counter "startup_ms" (manual time, one start a run).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/kestrune_app.h"
#include "app/shell_services.h"
#include "backend/account_lifecycle.h"
#include "backend/backend_bootstrap.h"
#include "backend/backend_config.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "core/trace_print.h"
#include "mainframe/pane_openers.h"
#include "mainframe/program/program_wiring.h"
#include "paperctp/sample_calendar.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "ui/docking/pane_type_registry.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The working folder as the set-up lays it out (scripts/run): the contract list, the market closures
// and the sample market the set-up generated into the tree's data/ (linked, not copied), the back end
// on the paper CTP replaying the sample's days in play order. Empty when the tree holds no sample.
struct WorkingFolder {
    fs::path root;
    std::string chartCode;  // a contract with earlier bars
};

WorkingFolder makeWorkingFolder() {
    const fs::path data = fs::path(KS_SOURCE_DIR) / "data";
    paperCTP::SampleManifest manifest;
    std::string error;
    if (!paperCTP::loadSampleManifest((data / "paperctp" / "sample.json").string(), manifest, error) ||
        manifest.tickDays.empty())
        return {};
    WorkingFolder folder;
    for (const auto& entry : fs::directory_iterator(data / "paperctp" / "history_m1"))
        if (folder.chartCode.empty() || entry.path().stem().string() < folder.chartCode)
            folder.chartCode = entry.path().stem().string();
    if (folder.chartCode.empty()) return {};
    folder.root = fs::temp_directory_path() / ("startup_bench_" + std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(folder.root / "data");
    fs::copy_file(data / "instrument_list_0.csv", folder.root / "data" / "instrument_list_0.csv");
    if (fs::exists(data / "market_holidays.txt"))
        fs::copy_file(data / "market_holidays.txt", folder.root / "data" / "market_holidays.txt");
    fs::create_directory_symlink(data / "paperctp", folder.root / "data" / "paperctp");
    std::string days;
    for (const auto& [day, file] : manifest.tickDays) days += (days.empty() ? "\"" : ", \"") + ("data/paperctp/" + file) + "\"";
    writeFile(folder.root / "conf" / "backend.json",
              std::string(R"({"node_id": "startup-bench", "paperctp": {"enable": true, "tick_csv": "data/paperctp/)") +
                  manifest.tickDays.front().second + R"(", "tick_days": [)" + days +
                  R"(], "speed_x100": 100, "reset_on_login": true, "initial_balance": 1000000}})");
    // As scripts/work_folder writes it: the simulated back-test on, the local user signed in.
    writeFile(folder.root / "conf" / "config.json",
              R"({"enable_simulated_backtest": true, "login_local_user": 1, "m_global_window_font_size": 13})");
    return folder;
}

// The time from the login list's confirmation to the first drawn bars of the chart; 0 when the
// start-up did not get there, -1 without a sample market.
double oneStartup() {
    const WorkingFolder folder = makeWorkingFolder();
    if (folder.root.empty()) return -1;
    const fs::path& root = folder.root;
    const fs::path previous = fs::current_path();
    fs::current_path(root);
    KestruneApp::resetProcessStateForTest();
    resetBackendConfigForTest();
    double ms = 0;
    {
        KestruneApp::Options options;
        options.endpointPath = (root / "endpoint.json").string();
        KestruneApp app(options);
        wireProgram(app);
        // "连接" in the login list: the clock starts as the list is confirmed.
        ShellServices services = shellServices();
        Clock::time_point connected{};
        const auto login = services.runLoginList;
        services.runLoginList = [login, &connected](const std::vector<CTPAccount*>& accounts) {
            connected = Clock::now();
            return login(accounts);
        };
        installShellServices(std::move(services));
        if (app.initInstance({"kestrune"}) &&
            platform::ui::testing::PumpUntil([] { return getAccountRunState(kPaperAccountId) == 2; }, 30000)) {
            auto* chart = dynamic_cast<panes::chart::CDockingContractChartWnd*>(
                openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
            const CTPAccount* paper = tillerbay::findAccountById(kPaperAccountId);
            if (chart != nullptr && paper != nullptr) {
                tillerbay::ZRContract shown(folder.chartCode.c_str(), tillerbay::kContractFuture);
                std::strcpy(shown.accountId, kPaperAccountId);
                std::snprintf(shown.userId, sizeof shown.userId, "%s", paper->user_id);
                shown.exchange_type = 4;
                chart->setContract(&shown, 0, -1);
                const bool drawn = platform::ui::testing::PumpUntil(
                    [&] {
                        const auto* bars = chart->chartModel()->baseSeries.get();
                        return chart->chartView()->plot != nullptr && bars != nullptr && bars->count() > 0;
                    },
                    30000);
                if (drawn) ms = std::chrono::duration<double, std::milli>(Clock::now() - connected).count();
            }
        }
        if (platform::ui::IsWindow(app.mainWindow()))
            platform::ui::SendMessage(app.mainWindow(), platform::ui::WM_CLOSE, 0, 0);
        platform::ui::RunMessageLoop();
        app.exitInstance();
    }
    KestruneApp::resetProcessStateForTest();
    fs::current_path(previous);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return ms;
}

void BM_ConnectToChartBars(benchmark::State& state) {
    setenv("KESTRUNE_DB_PASSPHRASE", "startup-bench-passphrase", 1);
    traceFileEnabled = false;
    platform::ui::testing::StartOffscreen();
    double total = 0;
    for (auto _ : state) {
        const double ms = oneStartup();
        if (ms < 0) {
            state.SkipWithError("no sample market in the tree's data/ (scripts/setup generates it)");
            break;
        }
        if (ms == 0) {
            state.SkipWithError("the start-up did not reach a chart with bars");
            break;
        }
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    if (state.iterations() > 0) state.counters["startup_ms"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ConnectToChartBars)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
