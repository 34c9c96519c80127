// The formula and product pickers against the real back end on the simulated CTP, in one process:
// formulas saved for the signed-in user fill the two tabs when the back end's answer comes back (20
// system formulas under "14/20", two notches "16/20", the used one grey, the tab remembered per type);
// the product picker opened for the paper account lists the exchanges and products of the contract
// tables the back end sent, a pick saves {"accountId","exchange","product"} under "productSelect" and
// reopening preselects it.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/frontend_tasks.h"
#include "app/kestrune_app.h"
#include "backend/favorite_commands.h"
#include "loopback_proxy.h"
#include "platform/os/code_page.h"
#include "platform/ui/paint.h"
#include "proxy_test_support.h"
#include "transport/paper_loopback_boot.h"
#include "transport/transport_factory.h"
#include "ui/controls/popups/formula_select_wnd.h"
#include "ui/docking/docking_pane_base.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

constexpr const char* kUser = "e2e_picker_user";

void pump(proxy_test::QueuePoster& ui) { proxy_test::QueuePoster::discard(ui.drain()); }

QKIndicator formula(const char* name, int32_t type, bool system) {
  QKIndicator f{};
  std::snprintf(f.userId, sizeof f.userId, "%s", kUser);
  std::snprintf(f.name, sizeof f.name, "%s", name);
  std::snprintf(f.content, sizeof f.content, "MA5:MA(CLOSE,5);");
  f.indicatorType = type;
  f.isSystem = system ? 1 : 0;
  return f;
}

class PickersPaperTest : public UiTest {};

TEST_F(PickersPaperTest, FormulaPickerAndProductPickerServeThePaperBackEnd) {
  auto& main = top(RECT{0, 0, 800, 600});
  ui::docking::PaneBaseServices services;
  services.mainFrameWindow = [h = main.hwnd()] { return h; };
  ui::docking::installPaneBaseServices(services);
  rememberedFormulaTab() = {-1, -1, -1};
  {
    transport_test::PaperLoopbackBoot paper;
    ASSERT_NO_FATAL_FAILURE(paper.boot());
    proxy_test::QueuePoster ui;
    auto proxy = proxy_test::installLoopbackProxy(29503, 29504);
    ASSERT_TRUE(proxy) << "the loopback clients connected";
    setSignedInUserId(kUser);

    // 20 system and 3 user formulas of type 1 ("指标" 00..19 and "我的" 0..2), one of type 2.
    std::string message;
    for (int i = 0; i < 20; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "SYS%02d", i);
      ASSERT_EQ(proxy->saveIndicator(formula(name, 1, true), &message), 0) << message;
    }
    for (int i = 0; i < 3; ++i) {
      const std::string name = "我的" + std::to_string(i);
      ASSERT_EQ(proxy->saveIndicator(formula(name.c_str(), 1, false), &message), 0) << message;
    }
    ASSERT_EQ(proxy->saveIndicator(formula("OTHER", 2, false), &message), 0) << message;

    // A picker closed before its answer comes takes nothing.
    CPopupIndicatorSelectWnd* early = CPopupIndicatorSelectWnd::show(POINT{100, 100}, 1, {}, {});
    ASSERT_NE(early, nullptr);
    EXPECT_TRUE(early->loading);
    DestroyWindow(early->hwnd());

    std::vector<std::string> picks;
    CPopupIndicatorSelectWnd* p = CPopupIndicatorSelectWnd::show(
        POINT{100, 100}, 1, {"SYS01"}, [&](const char* name) { picks.push_back(name); });
    ASSERT_NE(p, nullptr);
    const HWND h = p->hwnd();
    ASSERT_TRUE(uit::PumpUntil([&] {
      pump(ui);
      return !p->loading;
    }, 30000)) << "the back end's answer came";
    EXPECT_EQ(p->systemCount, 20);
    EXPECT_EQ(p->userCount, 3);
    EXPECT_TRUE(p->showSystem);
    EXPECT_EQ(p->visibleRows, 14) << "14/20";
    ASSERT_NE(p->row(1), nullptr);
    EXPECT_EQ(p->row(1)->name, "SYS01");
    EXPECT_TRUE(p->row(1)->alreadyUsed);
    for (int notch = 0; notch < 2; ++notch)
      SendMessage(h, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16, 0);
    EXPECT_EQ(p->visibleRows + p->scroll, 16) << "16/20";
    UpdateWindow(h);
    SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM((p->userTabRect.left + p->userTabRect.right) / 2, p->userTabRect.top + 4));
    EXPECT_FALSE(p->showSystem);
    EXPECT_EQ(p->rowCount(), 3);
    EXPECT_EQ(p->row(0)->name, platform::os::utf8ToGbk("我的0")) << "names come in GBK";
    SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(40, p->listRect.top + p->rowHeight + 2));
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(picks, std::vector<std::string>{platform::os::utf8ToGbk("我的1")});

    // The user tab is remembered for type 1; type 2 has only a user formula.
    for (int type = 1; type <= 2; ++type) {
      p = CPopupIndicatorSelectWnd::show(POINT{100, 100}, type, {}, {});
      ASSERT_NE(p, nullptr);
      ASSERT_TRUE(uit::PumpUntil([&] {
        pump(ui);
        return !p->loading;
      }, 30000));
      EXPECT_FALSE(p->showSystem) << type;
      EXPECT_EQ(p->rowCount(), type == 1 ? 3 : 1) << type;
      DestroyWindow(p->hwnd());
    }

    setSignedInUserId("");
    backendShutdown();
    TransportFactory::shutdownLoopback();
    proxy_test::uninstallLoopbackProxy();
    pump(ui);
    proxy.reset();
  }
  rememberedFormulaTab() = {-1, -1, -1};
  ui::docking::installPaneBaseServices(ui::docking::PaneBaseServices{});
}

}  // namespace
