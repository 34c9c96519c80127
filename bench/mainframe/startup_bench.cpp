// The start-up a trader waits through: from the confirmation of the login list ("连接", which logs the
// paper account in) to a main frame whose chart of rb2410 draws bars. The workstation runs offscreen
// exactly as the program wires it, on the paper CTP, in a scratch working folder holding a small sample
// market (earlier minute bars and the repository's replay day); its market data comes from the local
// service. The goal is 2 s; the figure is the counter "startup_ms" (manual time, one start a run).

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

// The working folder as the set-up lays it out: the back end on the paper CTP replaying the
// repository's day of ticks, the contract list, and a sample with 20 earlier days of rb2410 minutes.
fs::path makeWorkingFolder() {
    const fs::path root = fs::temp_directory_path() /
                          ("startup_bench_" + std::to_string(Clock::now().time_since_epoch().count()));
    const fs::path source = KS_SOURCE_DIR;
    fs::create_directories(root / "data" / "paperctp");
    fs::copy_file(source / "data" / "paperctp" / "ticks_20240610.csv", root / "data" / "paperctp" / "ticks_20240610.csv");
    fs::copy_file(source / "data" / "instrument_list_0.csv", root / "data" / "instrument_list_0.csv");
    writeFile(root / "conf" / "backend.json",
              R"({"node_id": "startup-bench", "paperctp": {"enable": true, "tick_csv": "data/paperctp/ticks_20240610.csv", )"
              R"("speed_x100": 100, "reset_on_login": true, "initial_balance": 1000000}})");
    writeFile(root / "conf" / "config.json", R"({"m_global_window_font_size": 13})");
    std::string days, bars;
    int day = 20240510;
    for (int d = 0; d < 20; ++d, ++day) {
        days += (d ? "," : "") + std::to_string(day);
        double price = 3400 + d * 3;
        for (int minute = 0; minute < 225; ++minute) {
            const int hhmm = minute < 75 ? 900 + minute / 60 * 100 + minute % 60 : 1330 + (minute - 75) / 60 * 100 + (minute - 75) % 60;
            char line[128];
            const double close = price + ((minute * 7 + d) % 5) - 2;
            std::snprintf(line, sizeof line, "%d,%02d:%02d,%.0f,%.0f,%.0f,%.0f,%d,100000\n", day, hhmm / 100, hhmm % 100,
                          price, std::max(price, close) + 1, std::min(price, close) - 1, close, 10 + minute);
            bars += line;
            price = close;
        }
    }
    writeFile(root / "data" / "paperctp" / "sample.json",
              R"({"seed":1,"history_days":[)" + days +
                  R"(],"tick_days":[{"day":20240610,"file":"ticks_20240610.csv"}],"night_products":[]})");
    writeFile(root / "data" / "paperctp" / "history_m1" / "rb2410.csv", bars);
    return root;
}

// The time from the login list's confirmation to the first drawn bars of a chart of rb2410; 0 when the
// start-up did not get there.
double oneStartup() {
    const fs::path root = makeWorkingFolder();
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
                tillerbay::ZRContract rb("rb2410", tillerbay::kContractFuture);
                std::strcpy(rb.accountId, kPaperAccountId);
                std::snprintf(rb.userId, sizeof rb.userId, "%s", paper->user_id);
                rb.exchange_type = 4;
                chart->setContract(&rb, 0, -1);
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
        if (ms <= 0) {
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
