#pragma once
// A chart on the paper CTP: its contract stamped with the paper account, the one-minute bars of
// minute_bar_frame.h served by the application tests' local HTTPS server, a fixed chart clock, and the
// chart's picture against a kept reference.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/http_client.h"
#include "app/https_test_server.h"
#include "app/md_http_client.h"
#include "backend/account_lifecycle.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "backend/backend_bootstrap.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "gfx_test_support.h"
#include "minute_bar_frame.h"
#include "test_data_host.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {

// rb2410 stamped with the paper account (its id and its user); null while the account is not listed.
inline std::unique_ptr<tillerbay::ZRContract> stampedPaperRb2410() {
  const CTPAccount* paper = tillerbay::findAccountById(kPaperAccountId);
  if (paper == nullptr) return nullptr;
  auto rb = std::make_unique<tillerbay::ZRContract>("rb2410", tillerbay::kContractFuture);
  std::strcpy(rb->accountId, kPaperAccountId);
  std::snprintf(rb->userId, sizeof rb->userId, "%s", paper->user_id);
  rb->exchange_type = 4;
  return rb;
}

// The chart's clock held at 2024-06-07 11:00 China time (the served bars' day) while it lives.
struct FixedChartClock {
  FixedChartClock() { chart::engine::setChartClock([] { return int64_t{1717729200}; }); }
  ~FixedChartClock() { chart::engine::setChartClock(nullptr); }
  FixedChartClock(const FixedChartClock&) = delete;
  FixedChartClock& operator=(const FixedChartClock&) = delete;
};

// Serves minuteBarFrame(120, base, start) as every kline answer and is trusted while it lives; the
// market-data hosts are set to it by useForMarketData() (after the program's start, which sets its own).
class PaperBarServer {
 public:
  PaperBarServer(const std::filesystem::path& folder, float base, int64_t start = 1717722000)
      : server_((createFolder(folder), folder.string())), host_(server_.base()) {
    server_.route("/api/v1/kline", [base, start](const test_http::Request&) {
      return test_http::Reply::text(200, minuteBarFrame(120, base, start), "application/octet-stream");
    });
    setHttpCaFile(server_.caFile());
  }
  ~PaperBarServer() { setHttpCaFile({}); }
  PaperBarServer(const PaperBarServer&) = delete;
  PaperBarServer& operator=(const PaperBarServer&) = delete;
  void useForMarketData() { setWebServiceHosts({"https://api.invalid", "", server_.base()}); }
  test_http::HttpsTestServer& server() { return server_; }

 private:
  static void createFolder(const std::filesystem::path& folder) { std::filesystem::create_directories(folder); }
  test_http::HttpsTestServer server_;
  TestDataHost host_;  // the program's configured data host while the server stands
};

// The chart's picture as it stands, against the kept reference of the name: the default layout's
// contract list closed (it covers the chart), the cursor far away, a fresh frame. The picture and the
// chart's screen origin in it go to `taken` when given.
struct ChartPicture {
  platform::gfx::Image image{1, 1, platform::gfx::PixelFormat::Argb32Premultiplied};
  int originX = 0, originY = 0;  // where the chart's client (0, 0) is in the picture
};
inline void expectChartPicture(panes::chart::CDockingContractChartWnd& chart, platform::ui::HWND mainWindow,
                               const std::string& name, ChartPicture* taken = nullptr) {
  constexpr int kContractSelectPane = 11;
  if (ui::docking::CDockingWndZRBase* list = ui::docking::findPaneByType(kContractSelectPane)) list->closePane();
  platform::ui::SetCursorPos(3000, 3000);
  const uint64_t frames = chart.composedFrames();
  chart.markAllLayersDirty();
  platform::ui::InvalidateRect(chart.hwnd(), nullptr, false);
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return chart.composedFrames() > frames; }, 30000));
  platform::ui::UpdateWindow(mainWindow);
  platform::ui::RECT shown{};
  platform::ui::GetWindowRect(chart.hwnd(), &shown);
  const std::string shotPath = platform::ui::testing::OutputPath(name + ".png");
  ASSERT_TRUE(platform::ui::SaveDesktopPng(shotPath.c_str(), shown));
  const auto shot = platform::gfx::Image::loadPng(shotPath);
  ASSERT_TRUE(shot.has_value());
  expectMatchesReference(*shot, name, 40, 1500);
  std::filesystem::remove(shotPath);
  if (taken != nullptr) {
    platform::ui::POINT origin{0, 0};
    platform::ui::ClientToScreen(chart.hwnd(), &origin);
    *taken = ChartPicture{*shot, origin.x - shown.left, origin.y - shown.top};
  }
}

}  // namespace program_wiring_test
